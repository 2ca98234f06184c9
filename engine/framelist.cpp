/*
 * A FrameList is a row of parts, each holding either frames given one by one or a shared
 * FrameSource with the offset it starts from. Access by index first finds the part through
 * partAt() and then asks the frames or the source. from() cuts the list so that sending can resume
 * inside an image: the chunk at the cut becomes a first chunk carrying its own load address. total
 * has to match the sum of the part sizes after each change.
 */
#include "engine/framelist.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

namespace
{

// The chunks of one image given frame by frame, seen as the source that would have made them.
class GivenChunks : public FrameSource
{
public:
    explicit GivenChunks(QList<Frame> chunks) : chunks(std::move(chunks))
    {
        // this-> is needed here: the plain name is the constructor's parameter, which has already
        // been moved from.
        for (int i = 0; i < this->chunks.size(); ++i)
            wire += payload(i);
    }

    int count() const override { return chunks.size(); }
    Frame frame(int index) const override { return chunks.at(index); }
    Frame restartFrame(int index) const override
    {
        if (index == 0)
            return chunks.first();
        // The address moves on by the payloads before this chunk: with a load address of
        // 0x80000000 and two chunks of 1024 bytes ahead, chunk 2 restarts at 0x80000800.
        qint64 offset = 0;
        for (int i = 0; i < index; ++i)
            offset += payload(i).size();
        const FrameView view(chunks.at(index));
        return downloadChunkRequest(quint8(view.parameter() >> 8), true,
                                    quint32(imageAddress() + offset), view.data());
    }
    int carriedBytes(int index) const override { return payload(index).size(); }
    bool writesImage() const override { return true; }
    quint32 imageAddress() const override { return FrameView(chunks.first()).word(0).value_or(0); }
    qint64 imageWireSize() const override { return wire.size(); }
    QByteArray imageWireBytes(qint64 from, int size) const override
    {
        return wire.mid(int(from), size);
    }

private:
    // The image bytes alone: a first chunk's data begins with a 4-byte load address, which is
    // dropped so that offsets count only what lands in the image.
    QByteArray payload(int index) const
    {
        const FrameView view(chunks.at(index));
        return view.data().mid((view.parameter() & FirstChunkFlag) ? 4 : 0);
    }

    QList<Frame> chunks;
    QByteArray wire;
};

bool isChunk(const Frame &frame, bool first)
{
    const FrameView view(frame);
    return view.code() == Download && bool(view.parameter() & FirstChunkFlag) == first;
}

} // namespace

FrameList::FrameList(const QList<Frame> &frames)
{
    if (!frames.isEmpty()) {
        parts.append(Part{frames, nullptr, 0});
        total = frames.size();
    }
}

FrameList::FrameList(std::initializer_list<Frame> frames) : FrameList(QList<Frame>(frames)) {}

// Sets within to the place inside the part and, if asked, start to the list index of the part's
// first frame. With parts of 3 and 5 frames, index 4 gives within 1 and start 3. The index must
// lie in the list, and the reference holds only while parts is unchanged.
const FrameList::Part &FrameList::partAt(int index, int *within, int *start) const
{
    Q_ASSERT(index >= 0 && index < total);
    int first = 0;
    for (const Part &part : parts) {
        const int size = part.size();
        if (index < size) {
            *within = index;
            if (start)
                *start = first;
            return part;
        }
        index -= size;
        first += size;
    }
    Q_UNREACHABLE();
}

Frame FrameList::at(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    if (!part.source)
        return part.frames.at(within);
    // A source cut at offset 5 gives restartFrame(5) for its first place and the ordinary frame(6)
    // for the next.
    return within == 0 && part.offset > 0 ? part.source->restartFrame(part.offset)
                                          : part.source->frame(part.offset + within);
}

Frame FrameList::restartFrame(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    if (part.source)
        return part.source->restartFrame(part.offset + within);
    return restartGiven(part, within, index);
}

Frame FrameList::restartGiven(const Part &part, int within, int index) const
{
    // A chunk given by itself continues the chunks before it: it goes as the first of the rest,
    // at the address its image's first chunk gave plus the bytes sent since.
    const Frame frame = part.frames.at(within);
    const FrameView view(frame);
    if (view.code() != Download || (view.parameter() & FirstChunkFlag))
        return frame;
    qint64 offset = 0;
    // Walks back to the image's first chunk, adding up the bytes on the way. A frame that is not a
    // download ends the search, as the chunks before it belong to another image.
    for (int i = within - 1; i >= 0; --i) {
        const FrameView earlier(part.frames.at(i));
        if (earlier.code() != Download)
            break;
        // Turns the part's index i into a list index: with within 4 and index 10, i = 3 is frame
        // 9.
        offset += carriedBytes(index - (within - i));
        if (earlier.parameter() & FirstChunkFlag) {
            const std::optional<quint32> address = earlier.word(0);
            if (!address)
                break;
            return downloadChunkRequest(quint8(view.parameter() >> 8), true,
                                        quint32(*address + offset), view.data());
        }
    }
    return frame; // no first chunk before it here: sent as it is
}

int FrameList::carriedBytes(int index) const
{
    int within = 0;
    const Part &part = partAt(index, &within);
    if (part.source)
        return part.source->carriedBytes(part.offset + within);
    const FrameView view(part.frames.at(within));
    if (view.code() != Download)
        return 0;
    // A first chunk carries its load address before the image bytes.
    const int skip = (view.parameter() & FirstChunkFlag) ? 4 : 0;
    // Data shorter than the address counts as 0 bytes, not as a negative number.
    return qMax(0, view.data().size() - skip);
}

std::optional<FrameList::ImageSpan> FrameList::imageSpan(int index) const
{
    int within = 0;
    int start = 0;
    const Part &part = partAt(index, &within, &start);
    if (!part.source) {
        // Given chunks: from the first chunk before to the last one of the same image.
        const QList<Frame> &frames = part.frames;
        if (FrameView(frames.at(within)).code() != Download)
            return std::nullopt;
        int first = within;
        // Steps back over following chunks only; any other frame before a first chunk is found
        // means there is no whole image to describe.
        while (first >= 0 && !isChunk(frames.at(first), true)) {
            if (!isChunk(frames.at(first), false))
                return std::nullopt;
            --first;
        }
        if (first < 0)
            return std::nullopt;
        // Ends before the next first chunk, which opens another image. For first, next, next,
        // first and within 1, the span covers places 0 to 2.
        int last = within;
        while (last + 1 < frames.size() && isChunk(frames.at(last + 1), false))
            ++last;
        ImageSpan span;
        span.first = start + first;
        span.last = start + last;
        span.source = std::make_shared<GivenChunks>(frames.mid(first, last - first + 1));
        return span;
    }
    if (!part.source->writesImage())
        return std::nullopt;
    ImageSpan span;
    span.first = start;
    span.last = start + part.size() - 1;
    // A part cut by from() begins mid-image; firstChunk tells which chunk of the source its first
    // frame is.
    span.startsResumed = part.offset > 0;
    span.firstChunk = part.offset;
    span.source = part.source;
    return span;
}

FrameList FrameList::from(int index) const
{
    if (index <= 0)
        return *this;
    FrameList rest;
    if (index >= total)
        return rest;
    int within = 0;
    int start = 0;
    const Part &cut = partAt(index, &within, &start);
    bool past = false;
    for (const Part &part : parts) {
        // Compared by address, which works because partAt() returned a reference into this same
        // list.
        if (&part == &cut) {
            past = true;
            if (part.source) {
                // The source is shared, not copied, and offsets add up: cutting at 2 in a part
                // that starts from 3 gives 5.
                rest.parts.append(Part{{}, part.source, part.offset + within});
            } else {
                QList<Frame> frames = part.frames.mid(within);
                // Rebuilt from the uncut part, since the shortened copy lacks the earlier chunks
                // that give the address. The rest then begins with a first chunk, so it can be cut
                // again.
                frames.first() = restartGiven(part, within, index);
                rest.parts.append(Part{frames, nullptr, 0});
            }
            rest.total += rest.parts.last().size();
            continue;
        }
        if (past) {
            rest.parts.append(part);
            rest.total += part.size();
        }
    }
    return rest;
}

void FrameList::append(const Frame &frame)
{
    // Neighbouring given frames share one part, because restartGiven() and imageSpan() look for an
    // image's other chunks only within a part.
    if (parts.isEmpty() || parts.last().source)
        parts.append(Part{});
    parts.last().frames.append(frame);
    ++total;
}

void FrameList::append(const FrameList &frames)
{
    for (const Part &part : frames.parts) {
        if (part.source) {
            if (part.size() > 0) {
                parts.append(part);
                total += part.size();
            }
        } else {
            // Added one by one so that they join a last part of given frames instead of opening a
            // new one.
            for (const Frame &frame : part.frames)
                append(frame);
        }
    }
}

void FrameList::append(std::shared_ptr<const FrameSource> source)
{
    // A missing or empty source adds no part.
    if (!source || source->count() == 0)
        return;
    // Counted before the pointer is moved away in the next line.
    total += source->count();
    parts.append(Part{{}, std::move(source), 0});
}

QList<Frame> FrameList::toList() const
{
    QList<Frame> list;
    list.reserve(total);
    // Goes through at(), so a resumed source contributes its restart frame here too.
    for (int i = 0; i < total; ++i)
        list.append(at(i));
    return list;
}
