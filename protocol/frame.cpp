#include "protocol/frame.h"

quint32 byteSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    for (char c : bytes)
        sum += static_cast<quint8>(c);
    return sum;
}

void appendLe16(QByteArray &out, quint16 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void appendLe32(QByteArray &out, quint32 value)
{
    appendLe16(out, static_cast<quint16>(value & 0xFFFF));
    appendLe16(out, static_cast<quint16>(value >> 16));
}

quint16 readLe16(const char *p)
{
    const auto *u = reinterpret_cast<const quint8 *>(p);
    return static_cast<quint16>(u[0] | (u[1] << 8));
}

quint32 readLe32(const char *p)
{
    return readLe16(p) | (static_cast<quint32>(readLe16(p + 2)) << 16);
}

Frame encodeFrame(quint8 code, const QByteArray &payload, quint16 parameter)
{
    if (payload.size() > MaxPayloadSize)
        return Frame();

    Frame frame;
    frame.reserve(HeaderSize + (payload.isEmpty() ? 0 : BodyChecksumSize + payload.size()));
    appendLe32(frame, FrameMagic);
    frame.append(static_cast<char>(FrameMarker));
    frame.append(static_cast<char>(code & CommandMask));
    appendLe16(frame, parameter);
    appendLe16(frame,
               payload.isEmpty() ? 0 : static_cast<quint16>(payload.size() + BodyChecksumSize));
    appendLe16(frame, static_cast<quint16>(byteSum(frame)));
    if (!payload.isEmpty()) {
        appendLe32(frame, byteSum(payload));
        frame.append(payload);
    }
    return frame;
}

bool checksumsValid(const Frame &frame)
{
    if (frame.size() < HeaderSize)
        return false;
    const quint16 length = readLe16(frame.constData() + LengthOffset);
    if (frame.size() != HeaderSize + length)
        return false;
    if (readLe16(frame.constData() + HeaderChecksumOffset) !=
        static_cast<quint16>(byteSum(frame.left(HeaderChecksumOffset))))
        return false;
    if (length == 0)
        return true;
    if (length < BodyChecksumSize)
        return false;
    return readLe32(frame.constData() + HeaderSize) == byteSum(frame.mid(DataOffset));
}
