/*
 * Reads images back from the target and, where they differ or were interrupted, sends them again,
 * in frames slotted between the run's own. Images wait in one queue, and the frames of its head
 * fill a second queue that is worked off one answer at a time. When that empties without a
 * failure, the image's address range is remembered as verified and the next image starts. Later
 * writes that overlap a remembered range drop it.
 */
#include "engine/imagechecks.h"

#include "engine/readbacks.h"

void ImageChecks::startRun(const FrameList &runFrames)
{
    frames = runFrames;
    resumedLast.clear();
    clear();
    verified.clear();
    // A run that is what is left of an earlier one may begin in the middle of an image.
    if (!frames.isEmpty()) {
        const std::optional<FrameList::ImageSpan> span = frames.imageSpan(0);
        if (span && span->startsResumed)
            resumedLast.insert(span->last);
    }
}

// Drops the checks under way and waiting, but keeps the verified ranges and the marks of resumed
// images, which startRun empties itself.
void ImageChecks::clear()
{
    checks.clear();
    side.clear();
}

void ImageChecks::resumed(int index)
{
    const std::optional<FrameList::ImageSpan> span = frames.imageSpan(index);
    // A first chunk sent again as it was is the image's own beginning.
    if (span && (index > span->first || span->startsResumed))
        resumedLast.insert(span->last);
}

// The mark is used up here, so one resumption leads to one check. With chunks at 3 to 7,
// resumed(5) marks 7 and only dueAfter(7) starts the read-back.
bool ImageChecks::dueAfter(int index)
{
    if (!resumedLast.remove(index))
        return false;
    const std::optional<FrameList::ImageSpan> span = frames.imageSpan(index);
    if (!span)
        return false;
    checks.append(Check{*span, false, 1});
    startNext();
    return true;
}

int ImageChecks::deviceBack(int index)
{
    std::optional<FrameList::ImageSpan> interrupted;
    const int underCheck = checks.isEmpty() ? -1 : checks.first().span.first;
    if (!checks.isEmpty()) {
        // A check was under way: it starts again, this time from the image's first chunk.
        Check again = checks.first();
        // The attempt count is kept: an image already on its second attempt gets no further one
        // because the device went away.
        again.resend = true;
        checks.first() = again;
        side.clear();
    } else if (index < frames.size()) {
        interrupted = frames.imageSpan(index);
    }
    // Every image written whole before, read back; the one under way, sent again.
    QList<Check> earlier;
    // Steps image by image. With images at 0 to 1 and 3 to 7 and index 5, the first is read back,
    // the second is sent again, and 8 is returned.
    for (int i = 0; i < qMin(index, frames.size());) {
        const std::optional<FrameList::ImageSpan> span = frames.imageSpan(i);
        if (!span) {
            ++i;
            continue;
        }
        if (span->last < index && span->first != underCheck)
            earlier.append(Check{*span, false, 1});
        i = span->last + 1;
    }
    checks = earlier + checks;
    int next = index;
    if (interrupted) {
        checks.append(Check{*interrupted, true, 1});
        // The full resend ends in a read-back of its own, so the mark has nothing left to ask for.
        resumedLast.remove(interrupted->last);
        next = interrupted->last + 1;
    }
    startNext();
    return next;
}

void ImageChecks::writing(int index)
{
    if (verified.isEmpty())
        return;
    const std::optional<FrameList::ImageSpan> span = frames.imageSpan(index);
    if (!span || span->first != index)
        return;
    const quint64 begin = span->source->imageAddress();
    const quint64 end = begin + quint64(span->source->imageWireSize());
    // Ranges are half-open, so an image starting exactly where a verified one ends leaves it
    // alone. Going backwards keeps the remaining indices valid after a removal.
    for (int i = verified.size() - 1; i >= 0; --i)
        if (verified.at(i).begin < end && begin < verified.at(i).end)
            verified.removeAt(i);
}

Frame ImageChecks::current(bool restart) const
{
    if (side.isEmpty())
        return Frame();
    const SideFrame &f = side.first();
    if (f.chunk < 0)
        return f.read;
    return restart ? f.source->restartFrame(f.chunk) : f.source->frame(f.chunk);
}

std::optional<RunAnswers::Failure> ImageChecks::answered(const QByteArray &response, bool *again)
{
    *again = false;
    const SideFrame f = side.takeFirst();
    std::optional<RunAnswers::Failure> failure;
    // Only reads have content to compare; an answered chunk just moves the check on.
    if (f.chunk < 0) {
        const TaskRun::ReadBack check{-1, quint32(f.source->imageAddress() + f.offset),
                                      f.source->imageWireBytes(f.offset, f.size), f.skip};
        failure = RunAnswers::check(f.read, response, &check);
    }
    if (failure && failure->outcome == RunOutcome::VerifyFailed && checks.first().attempt == 1) {
        // What the target made of the image is its own: it goes again from its first chunk.
        *again = true;
        Check &check = checks.first();
        check.resend = true;
        check.attempt = 2;
        side.clear();
        queueFrames(check);
        return failure;
    }
    if (!failure && side.isEmpty()) {
        passed(checks.takeFirst());
        startNext();
    }
    return failure;
}

void ImageChecks::startNext()
{
    // Does nothing while frames are still queued, so frames of two checks never mix.
    if (side.isEmpty() && !checks.isEmpty())
        queueFrames(checks.first());
}

void ImageChecks::queueFrames(const Check &check)
{
    const std::shared_ptr<const FrameSource> source = check.span.source;
    // Starts at the source's chunk 0, not the span's firstChunk, so an image the run holds only in
    // part is still sent whole. The reads follow the chunks.
    if (check.resend)
        for (int i = 0; i < source->count(); ++i)
            side.append(SideFrame{source, i, Frame(), 0, 0, 0});
    const quint32 address = source->imageAddress();
    for (const ReadBacks::Read &read : ReadBacks::covering(address, source->imageWireSize()))
        side.append(SideFrame{source, -1, read.request, qint64(read.address) - address, read.size,
                              read.skip});
}

void ImageChecks::passed(const Check &check)
{
    const quint64 begin = check.span.source->imageAddress();
    verified.append(Range{begin, begin + quint64(check.span.source->imageWireSize())});
}

bool ImageChecks::covers(quint32 address, int size) const
{
    // One range must hold the whole read; two adjacent ranges do not add up. For a range 0x100 to
    // 0x200, 16 bytes at 0x1F0 are covered, 20 are not.
    for (const Range &range : verified)
        if (address >= range.begin && quint64(address) + quint64(size) <= range.end)
            return true;
    return false;
}
