#include "engine/imagechecks.h"

#include "engine/readbacks.h"

void ImageChecks::startRun(const FrameList &runFrames)
{
    frames = runFrames;
    resumedLast.clear();
    open.reset();
    attempt = 0;
    side.clear();
    verified.clear();
    // A run that is what is left of an earlier one may begin in the middle of an image.
    if (!frames.isEmpty()) {
        const std::optional<FrameList::ImageSpan> span = frames.imageSpan(0);
        if (span && span->startsResumed)
            resumedLast.insert(span->last);
    }
}

void ImageChecks::resumed(int index)
{
    const std::optional<FrameList::ImageSpan> span = frames.imageSpan(index);
    // A first chunk sent again as it was is the image's own beginning.
    if (span && (index > span->first || span->startsResumed))
        resumedLast.insert(span->last);
}

bool ImageChecks::dueAfter(int index)
{
    if (!resumedLast.remove(index))
        return false;
    open = frames.imageSpan(index);
    if (!open)
        return false;
    attempt = 1;
    queueReads(*open);
    return true;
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
    for (int i = verified.size() - 1; i >= 0; --i)
        if (verified.at(i).begin < end && begin < verified.at(i).end)
            verified.removeAt(i);
}

void ImageChecks::again(int index)
{
    if (index >= 0) {
        open = frames.imageSpan(index);
        attempt = 1;
    }
    if (!open)
        return;
    ++attempt;
    side.clear();
    const std::shared_ptr<const FrameSource> source = open->source;
    for (int i = 0; i < source->count(); ++i)
        side.append(SideFrame{source, i, Frame(), 0, 0, 0});
    // The chunks of the run still to come are sent here, with the rest of the image.
    resumedLast.remove(open->last);
    queueReads(*open);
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
    if (f.chunk >= 0)
        return std::nullopt;
    const TaskRun::ReadBack check{-1, quint32(f.source->imageAddress() + f.offset),
                                  f.source->imageWireBytes(f.offset, f.size), f.skip};
    std::optional<RunAnswers::Failure> failure = RunAnswers::check(f.read, response, &check);
    if (failure && failure->outcome == RunOutcome::VerifyFailed && attempt == 1) {
        // What a first chunk in the middle of an image did is the target's: the image goes
        // again from its first chunk.
        *again = true;
        this->again(-1);
        return failure;
    }
    if (!failure && side.isEmpty())
        passed();
    return failure;
}

void ImageChecks::passed()
{
    if (!open)
        return;
    const quint64 begin = open->source->imageAddress();
    verified.append(Range{begin, begin + quint64(open->source->imageWireSize())});
    open.reset();
    attempt = 0;
}

bool ImageChecks::covers(quint32 address, int size) const
{
    for (const Range &range : verified)
        if (address >= range.begin && quint64(address) + quint64(size) <= range.end)
            return true;
    return false;
}

void ImageChecks::queueReads(const FrameList::ImageSpan &span)
{
    const std::shared_ptr<const FrameSource> source = span.source;
    const quint32 address = source->imageAddress();
    for (const ReadBacks::Read &read : ReadBacks::covering(address, source->imageWireSize()))
        side.append(SideFrame{source, -1, read.request, qint64(read.address) - address, read.size,
                              read.skip});
}
