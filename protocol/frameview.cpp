/*
 * Reads fields out of frame bytes that may be cut short, testing the size before each access and
 * giving false, 0, an empty array or nullopt when the bytes are missing.
 */
#include "protocol/frameview.h"

bool FrameView::hasHeader() const
{
    return bytes.size() >= HeaderSize && readLe32(bytes.constData()) == FrameMagic;
}

quint8 FrameView::byteAt(int offset) const
{
    return offset < bytes.size() ? static_cast<quint8>(bytes.at(offset)) : 0;
}

quint16 FrameView::parameter() const
{
    return bytes.size() >= ParameterOffset + 2 ? readLe16(bytes.constData() + ParameterOffset) : 0;
}

quint16 FrameView::length() const
{
    return bytes.size() >= LengthOffset + 2 ? readLe16(bytes.constData() + LengthOffset) : 0;
}

QByteArray FrameView::data() const
{
    return bytes.size() > DataOffset ? bytes.mid(DataOffset) : QByteArray();
}

std::optional<quint32> FrameView::word(int index) const
{
    const int offset = DataOffset + 4 * index;
    // word(1) lies in bytes 20 to 23, so the frame needs at least 24 bytes.
    if (index < 0 || bytes.size() < offset + 4)
        return std::nullopt;
    return readLe32(bytes.constData() + offset);
}
