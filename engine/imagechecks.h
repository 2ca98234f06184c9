#pragma once

#include "engine/framelist.h"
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
    // A frame of a check, made when it is due.
    struct SideFrame {
        std::shared_ptr<const FrameSource> source; // the image's
        int chunk = -1;                            // the index of the chunk in source; -1: a read
        Frame read;                                // a read's request
        qint64 offset = 0;                         // a read's range in the image
        int size = 0;
        int skip = 0; // bytes of the answer before the range
        bool isChunk() const { return chunk >= 0; }
        // What a read must return (made when its answer has come).
        TaskRun::ReadBack check() const;
    };

    void startRun(const FrameList &frames);
    // The image of the run's frame at index goes on in its middle: it is read back whole after
    // its last chunk.
    void resumed(int index);
    // The run's frame at index was answered: the frames of the checks due now.
    QList<SideFrame> dueAfter(int index);
    // The run's frame at index is about to go: an image that starts there is written over what
    // was checked before.
    void writing(int index);
    // The frames that send the image of the run's frame at index again from its first chunk and
    // read it back; index is -1 for the image under check.
    QList<SideFrame> again(int index);
    // The image under check after again (false: its first check).
    bool secondAttempt() const { return attempt > 1; }
    // A check's reads all matched: its range counts as verified.
    void passed();
    // Whether a verification read of these bytes is covered by a check that passed.
    bool covers(quint32 address, int size) const;

private:
    struct Range {
        quint64 begin = 0;
        quint64 end = 0;
    };

    QList<SideFrame> reads(const FrameList::ImageSpan &span);

    FrameList frames;
    QSet<int> resumedLast;                    // the last chunk indices of resumed images
    std::optional<FrameList::ImageSpan> open; // the image under check
    int attempt = 0;
    QList<Range> verified;
};
