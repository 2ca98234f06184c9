#include "engine/imagechecks.h"

#include "engine/readbacks.h"

TaskRun::ReadBack ImageChecks::SideFrame::check() const
{
    return TaskRun::ReadBack{-1, quint32(source->imageAddress() + offset),
                             source->imageWireBytes(offset, size), skip};
}

void ImageChecks::startRun(const FrameList &runFrames)
{
    frames = runFrames;
    resumedLast.clear();
    open.reset();
    attempt = 0;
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

QList<ImageChecks::SideFrame> ImageChecks::dueAfter(int index)
{
    if (!resumedLast.remove(index))
        return {};
    const std::optional<FrameList::ImageSpan> span = frames.imageSpan(index);
    if (!span)
        return {};
    open = span;
    attempt = 1;
    return reads(*span);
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

QList<ImageChecks::SideFrame> ImageChecks::again(int index)
{
    if (index >= 0) {
        open = frames.imageSpan(index);
        attempt = 1;
    }
    if (!open)
        return {};
    ++attempt;
    QList<SideFrame> side;
    const std::shared_ptr<const FrameSource> source = open->source;
    for (int i = 0; i < source->count(); ++i) {
        SideFrame chunk;
        chunk.source = source;
        chunk.chunk = i;
        side.append(chunk);
    }
    // The chunks of the run still to come are sent here, with the rest of the image.
    resumedLast.remove(open->last);
    side += reads(*open);
    return side;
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

QList<ImageChecks::SideFrame> ImageChecks::reads(const FrameList::ImageSpan &span)
{
    QList<SideFrame> side;
    const std::shared_ptr<const FrameSource> source = span.source;
    const quint32 address = source->imageAddress();
    for (const ReadBacks::Read &read : ReadBacks::covering(address, source->imageWireSize())) {
        SideFrame frame;
        frame.source = source;
        frame.read = read.request;
        frame.offset = qint64(read.address) - address;
        frame.size = read.size;
        frame.skip = read.skip;
        side.append(frame);
    }
    return side;
}
