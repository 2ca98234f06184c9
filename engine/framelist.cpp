#include "engine/framelist.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

namespace
{

// What is left of a frame list from one frame on, the first as it goes when a run starts again.
class FrameListTail : public FrameSource
{
public:
    FrameListTail(FrameList frames, int offset) : frames(std::move(frames)), offset(offset) {}

    int count() const override { return frames.size() - offset; }
    Frame frame(int index) const override
    {
        return index == 0 ? frames.restartFrame(offset) : frames.at(offset + index);
    }
    Frame restartFrame(int index) const override { return frames.restartFrame(offset + index); }
    int carriedBytes(int index) const override { return frames.carriedBytes(offset + index); }

private:
    FrameList frames;
    int offset = 0;
};

} // namespace

FrameList::FrameList(const QList<Frame> &frames)
{
    if (!frames.isEmpty()) {
        parts.append(Part{frames, nullptr});
        total = frames.size();
    }
}

FrameList::FrameList(std::initializer_list<Frame> frames) : FrameList(QList<Frame>(frames)) {}

const FrameList::Part &FrameList::partAt(int index, int *within) const
{
    Q_ASSERT(index >= 0 && index < total);
    for (const Part &part : parts) {
        const int size = part.size();
        if (index < size) {
            *within = index;
            return part;
        }
        index -= size;
    }
    Q_UNREACHABLE();
}

Frame FrameList::at(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    return part.source ? part.source->frame(within) : part.frames.at(within);
}

Frame FrameList::restartFrame(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    if (part.source)
        return part.source->restartFrame(within);
    // A chunk given by itself continues the chunks before it: it goes as the first of the rest,
    // at the address its image's first chunk gave plus the bytes sent since.
    const Frame frame = part.frames.at(within);
    const FrameView view(frame);
    if (view.code() != Download || (view.parameter() & FirstChunkFlag))
        return frame;
    qint64 offset = 0;
    for (int i = within - 1; i >= 0; --i) {
        const FrameView earlier(part.frames.at(i));
        if (earlier.code() != Download)
            break;
        if (earlier.parameter() & FirstChunkFlag) {
            const std::optional<quint32> address = earlier.word(0);
            if (!address)
                break;
            offset += carriedBytes(index - (within - i));
            return downloadChunkRequest(quint8(view.parameter() >> 8), true,
                                        quint32(*address + offset), view.data());
        }
        offset += carriedBytes(index - (within - i));
    }
    return frame; // no first chunk before it here: sent as it is
}

int FrameList::carriedBytes(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    if (part.source)
        return part.source->carriedBytes(within);
    const FrameView view(part.frames.at(within));
    if (view.code() != Download)
        return 0;
    // A first chunk carries its load address before the image bytes.
    const int skip = (view.parameter() & FirstChunkFlag) ? 4 : 0;
    return qMax(0, view.data().size() - skip);
}

FrameList FrameList::from(int index) const
{
    FrameList rest;
    if (index <= 0)
        return *this;
    if (index < total)
        rest.append(std::make_shared<FrameListTail>(*this, index));
    return rest;
}

void FrameList::append(const Frame &frame)
{
    if (parts.isEmpty() || parts.last().source)
        parts.append(Part{});
    parts.last().frames.append(frame);
    ++total;
}

void FrameList::append(const FrameList &frames)
{
    for (const Part &part : frames.parts) {
        if (part.source)
            append(part.source);
        else
            for (const Frame &frame : part.frames)
                append(frame);
    }
}

void FrameList::append(std::shared_ptr<const FrameSource> source)
{
    if (!source || source->count() == 0)
        return;
    total += source->count();
    parts.append(Part{{}, std::move(source)});
}

QList<Frame> FrameList::toList() const
{
    QList<Frame> list;
    list.reserve(total);
    for (int i = 0; i < total; ++i)
        list.append(at(i));
    return list;
}
