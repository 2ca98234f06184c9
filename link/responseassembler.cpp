#include "link/responseassembler.h"

#include "protocol/frame.h"

namespace
{

constexpr int MagicSize = 4; // bytes

QByteArray magicBytes()
{
    QByteArray magic;
    appendLe32(magic, FrameMagic);
    return magic;
}

} // namespace

ResponseAssembler::Outcome ResponseAssembler::takeResponse(QByteArray &buffer, QByteArray &response)
{
    if (buffer.size() < HeaderSize)
        return Outcome::NeedMore;

    static const QByteArray magic = magicBytes();
    const auto start = buffer.indexOf(magic);
    if (start < 0) {
        // The last bytes may still be the beginning of a magic; everything before them is not.
        buffer.remove(0, buffer.size() - MagicSize);
        return Outcome::Searching;
    }
    buffer.remove(0, start);

    // Skipping stray bytes can leave less than a header behind.
    if (buffer.size() < HeaderSize)
        return Outcome::NeedMore;

    const auto total = HeaderSize + readLe16(buffer.constData() + LengthOffset);
    if (buffer.size() < total)
        return Outcome::NeedMore;

    response = buffer.left(total);
    buffer.remove(0, total);
    return Outcome::Complete;
}
