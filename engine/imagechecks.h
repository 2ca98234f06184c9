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

// Images that went on after a lost answer are checked in place before they count: what a first
// chunk in the middle of an image does is the target's choice (it may erase the block it falls
// in, or start a new image), so an image resumed that way is read back whole once its last chunk
// is answered. When it differs it goes again from its first chunk and is read back again; only a
// second difference fails the run. The frames of a check go between the run's own frames, which
// keep their indices. A check also covers a later verification read of the same bytes, as long
// as no other image has been written over them since.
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
    // The image of the run's frame at index (or the one under check, with -1) goes again from its
    // first chunk and is read back; the frames of the run up to its last chunk are left out then.
    void again(int index);

    // A check is under way: its frames go before the run's next one.
    bool checking() const { return !side.isEmpty(); }
    // The check's frame in flight (restart: a chunk as the first of the rest of its image).
    Frame current(bool restart = false) const;
    // Its answer with status 0: nothing when the check goes on; the failure that ends the run
    // otherwise. again says when the image goes again from its first chunk.
    std::optional<RunAnswers::Failure> answered(const QByteArray &response, bool *again);
    void clear() { side.clear(); }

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

    void queueReads(const FrameList::ImageSpan &span);
    void passed();

    FrameList frames;
    QSet<int> resumedLast;                    // the last chunk indices of resumed images
    std::optional<FrameList::ImageSpan> open; // the image under check
    int attempt = 0;
    QList<SideFrame> side; // the check's frames, the first in flight
    QList<Range> verified;
};
