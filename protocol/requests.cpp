/*
 * Lays out request payloads as little-endian fields, with the address first where there is one,
 * and passes them to encodeFrame for the header and checksums. The frame's parameter field
 * separates variants of a command: register from memory reads, the OTP test mode, and for
 * downloads the memory type with the first-chunk flag. requestText in protocol/status.cpp reads
 * these layouts back, so a moved field must be moved there too.
 */
#include "protocol/requests.h"

#include "protocol/commands.h"

#include <cstring>

Frame handshakeRequest()
{
    return encodeFrame(Handshake, QByteArray(), 0);
}

Frame registerReadRequest(quint32 address, quint8 msb, quint8 lsb)
{
    QByteArray payload;
    appendLe32(payload, address);
    payload.append(static_cast<char>(msb));
    payload.append(static_cast<char>(lsb));
    return encodeFrame(Read, payload, ReadRegister);
}

Frame registerWriteRequest(quint32 address, quint32 value, quint8 msb, quint8 lsb)
{
    QByteArray payload;
    appendLe32(payload, address);
    appendLe32(payload, value);
    payload.append(static_cast<char>(msb));
    payload.append(static_cast<char>(lsb));
    return encodeFrame(Write, payload, 0);
}

Frame memoryReadRequest(quint32 address, quint16 words)
{
    QByteArray payload;
    appendLe32(payload, address);
    appendLe16(payload, words);
    return encodeFrame(Read, payload, ReadMemory);
}

Frame eraseRequest(quint32 address, quint32 blocks)
{
    QByteArray payload;
    appendLe32(payload, address);
    appendLe32(payload, blocks);
    return encodeFrame(Erase, payload, 0);
}

Frame bootRequest(quint32 address)
{
    QByteArray payload;
    appendLe32(payload, address);
    return encodeFrame(Boot, payload, 0);
}

Frame otpTestRequest(quint16 mode, quint32 address, quint16 words)
{
    QByteArray payload;
    appendLe32(payload, address);
    appendLe16(payload, words);
    return encodeFrame(OtpTest, payload, mode);
}

Frame uartSettingRequest(quint32 settingWord)
{
    return registerWriteRequest(UartConfigAddress, settingWord, 0, 0);
}

Frame downloadChunkRequest(quint8 memoryType, bool first, quint32 loadAddress,
                           const QByteArray &chunk)
{
    // Only the first chunk carries the address: the others are their own payload, uncopied.
    QByteArray payload = chunk;
    if (first) {
        // The address takes four bytes of the payload limit: a first chunk can hold 65527 bytes, a
        // later one 65531. Beyond that encodeFrame returns an empty frame.
        payload = QByteArray(4 + chunk.size(), Qt::Uninitialized);
        writeLe32(payload.data(), loadAddress);
        std::memcpy(payload.data() + 4, chunk.constData(), size_t(chunk.size()));
    }
    // The memory type fills the high byte: type 2 gives 0x0200 before the flag is added.
    const quint16 parameter =
        static_cast<quint16>((memoryType & 0xFF) << 8) | (first ? FirstChunkFlag : 0);
    return encodeFrame(Download, payload, parameter);
}
