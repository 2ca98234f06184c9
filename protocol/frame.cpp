/*
 * Builds wire frames and checks them, on top of little-endian readers and writers and a 32-bit
 * byte sum. encodeFrame fills a single buffer front to back and sums the header once its fields
 * are in place; checksumsValid recomputes the same two sums over the same ranges, so the two
 * functions must change together. The functions share no state, and the pointer-based helpers
 * leave it to the caller that enough bytes are there.
 */
#include "protocol/frame.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

quint32 byteSum(const QByteArray &bytes)
{
    return byteSum(bytes.constData(), bytes.size());
}

quint32 byteSum(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const quint8 *>(data);
    quint32 sum = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen bytes at a time: psadbw adds each half's eight bytes into a 64-bit lane.
    __m128i lanes = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; size >= 16; size -= 16, p += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(block, zero));
    }
    // The low 32 bits of each lane suffice because the sum is modulo 2^32. Sixteen bytes of 0xFF
    // give 2040 per lane and 4080 together.
    sum = quint32(_mm_cvtsi128_si32(lanes)) +
          quint32(_mm_cvtsi128_si32(_mm_unpackhi_epi64(lanes, lanes)));
#endif
    // Adds the 0 to 15 bytes left over, or the whole buffer in a build without SSE2.
    for (; size > 0; --size)
        sum += *p++;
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

void writeLe16(char *p, quint16 value)
{
    p[0] = static_cast<char>(value & 0xFF);
    p[1] = static_cast<char>(value >> 8);
}

void writeLe32(char *p, quint32 value)
{
    writeLe16(p, static_cast<quint16>(value & 0xFFFF));
    writeLe16(p + 2, static_cast<quint16>(value >> 16));
}

quint16 readLe16(const char *p)
{
    // Unsigned bytes keep a low byte such as 0xFF from being sign-extended into the high one.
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

    // Made in place, in one allocation: a download's frame is built between an answer and the
    // next request.
    const quint16 length =
        payload.isEmpty() ? 0 : static_cast<quint16>(payload.size() + BodyChecksumSize);
    // The buffer starts uninitialized, so the writes below must cover it completely. Six payload
    // bytes give length 10 and 22 bytes in total.
    Frame frame(HeaderSize + length, Qt::Uninitialized);
    char *p = frame.data();
    writeLe32(p, FrameMagic);
    p[4] = static_cast<char>(FrameMarker);
    p[CommandOffset] = static_cast<char>(code & CommandMask);
    writeLe16(p + ParameterOffset, parameter);
    writeLe16(p + LengthOffset, length);
    // Sums bytes 0 to 9, so it must follow the writes to them; their sum is at most 2550 and fits
    // 16 bits.
    writeLe16(p + HeaderChecksumOffset, static_cast<quint16>(byteSum(p, HeaderChecksumOffset)));
    if (length > 0) {
        writeLe32(p + HeaderSize, byteSum(payload));
        std::memcpy(p + DataOffset, payload.constData(), size_t(payload.size()));
    }
    return frame;
}

bool checksumsValid(const Frame &frame)
{
    if (frame.size() < HeaderSize)
        return false;
    const quint16 length = readLe16(frame.constData() + LengthOffset);
    // Extra bytes fail here as well as missing ones.
    if (frame.size() != HeaderSize + length)
        return false;
    if (readLe16(frame.constData() + HeaderChecksumOffset) !=
        static_cast<quint16>(byteSum(frame.constData(), HeaderChecksumOffset)))
        return false;
    if (length == 0)
        return true;
    if (length < BodyChecksumSize)
        return false;
    return readLe32(frame.constData() + HeaderSize) ==
           byteSum(frame.constData() + DataOffset, frame.size() - DataOffset);
}
