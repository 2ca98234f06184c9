#pragma once

#include "engine/framelist.h"
#include "engine/runanswers.h"
#include "engine/taskrun.h"
#include "protocol/frame.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>
#include <optional>

// Images are checked in place before they count whenever the run cannot know what the target
// made of them: what a first chunk in the middle of an image does is the target's choice (it may
// erase the block it falls in, or start a new image), so an image resumed that way is read back
// whole once its last chunk is answered; a device that comes back after its port was lost may
// have been reset, so every image written before is read back and the one under way goes again
// from its first chunk. An image that differs goes again from its first chunk and is read back
// again; only a second difference fails the run. The frames of a check go between the run's own
// frames, which keep their indices. A check also covers a later verification read of the same
// bytes, as long as no other image has been written over them since.
class ImageChecks
{
public:
    void startRun(const FrameList &frames);
    // The image of the run's frame at index goes on in its middle: it is read back whole after
    // its last chunk.
    void resumed(int index);
    // The run's frame at index is about to go: an image that starts there is written over what
    // was checked before.
    void writing(int index);
    // The run's frame at index was answered: true when the check of an image starts.
    bool dueAfter(int index);
    // The device came back while the run's frame at index was under way (or a check's): every
    // image written before it is read back, the one it belongs to goes again from its first chunk.
    // The index of the run's next frame after that: the rest of the image is left out of the run.
    int deviceBack(int index);

    // A check is under way: its frames go before the run's next one.
    bool checking() const { return !side.isEmpty(); }
    // The check's frame in flight (restart: a chunk as the first of the rest of its image).
    Frame current(bool restart = false) const;
    // Its answer with status 0: nothing when the check goes on; the failure that ends the run
    // otherwise. again says when the image goes again from its first chunk.
    std::optional<RunAnswers::Failure> answered(const QByteArray &response, bool *again);
    void clear();

    // Whether a verification read of these bytes is covered by a check that passed.
    bool covers(quint32 address, int size) const;

private:
    struct Range {
        quint64 begin = 0;
        quint64 end = 0;
    };
    // A frame of a check, made when it is due.
    struct SideFrame {
        std::shared_ptr<const FrameSource> source; // the image's
        int chunk = -1;                            // the index of the chunk in source; -1: a read
        Frame read;                                // a read's request
        qint64 offset = 0;                         // a read's range in the image
        int size = 0;
        int skip = 0; // bytes of the answer before the range
    };
    // One image to check: read back, or sent again first.
    struct Check {
        FrameList::ImageSpan span;
        bool resend = false;
        int attempt = 1; // the second difference fails the run
    };

    // The next check's frames, when one waits.
    void startNext();
    void queueFrames(const Check &check);
    void passed(const Check &check);

    FrameList frames;
    QSet<int> resumedLast; // the last chunk indices of resumed images
    QList<Check> checks;   // the first is under way while side holds its frames
    QList<SideFrame> side; // the frames of the check under way, the first in flight
    QList<Range> verified;
};
