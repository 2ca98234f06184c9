#pragma once

#include <QByteArray>
#include <QtGlobal>

// The wire frame shared by requests and responses: a 12-byte header, then an optional body.
using Frame = QByteArray;

constexpr quint32 FrameMagic = 0xA1B2C3D4; // written little-endian: D4 C3 B2 A1
constexpr quint8 FrameMarker = 0xEE;
constexpr int HeaderSize = 12;   // bytes
constexpr int CommandOffset = 5; // command byte of a request, status of a response
constexpr int ParameterOffset = 6;
constexpr int LengthOffset = 8;
constexpr int HeaderChecksumOffset = 10;
constexpr int DataOffset = 16;      // first payload byte, after the body checksum
constexpr int BodyChecksumSize = 4; // bytes
constexpr int MaxPayloadSize =
    0xFFFF - BodyChecksumSize; // 65531 bytes: the length field is 16 bits
constexpr quint8 CommandMask = 0x3F;

// Sum of all bytes, each taken as unsigned, modulo 2^32.
quint32 byteSum(const QByteArray &bytes);
quint32 byteSum(const char *data, qsizetype size);

// Builds one request frame. A payload longer than MaxPayloadSize cannot be described by the
// 16-bit length field; such a payload is refused and an empty frame returned.
Frame encodeFrame(quint8 code, const QByteArray &payload = QByteArray(), quint16 parameter = 0);

// True when a whole frame's header checksum, and its body checksum when it has a body, match its
// bytes. A frame whose length field is 1 to 3 has no room for a body checksum and fails.
bool checksumsValid(const Frame &frame);

// Little-endian field helpers shared by the request builders, the engine and the virtual target.
void appendLe16(QByteArray &out, quint16 value);
void appendLe32(QByteArray &out, quint32 value);
void writeLe16(char *p, quint16 value);
void writeLe32(char *p, quint32 value);
quint16 readLe16(const char *p);
quint32 readLe32(const char *p);
