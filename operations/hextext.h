#pragma once

#include <QByteArray>
#include <QString>

// Two upper-case hexadecimal digits a byte, in byte order, a space between two bytes of a line
// and a line break after every bytesPerLine bytes (none after the last line).
QString encodeHexText(const QByteArray &bytes, int bytesPerLine);

// Reads the hexadecimal digits of a text (either case) as bytes; every other character, line
// breaks included, is skipped. Digits are paired from the end, so with an odd count the first
// digit alone is the low half of the first byte ("ABC" gives 0A BC).
QByteArray decodeHexText(const QString &text);

// The bytes as characters: printable ASCII as it is, every other byte as '.'.
QString printableText(const QByteArray &bytes);

// An address as upper-case hexadecimal digits without "0x": eight digits, more when it needs
// them (0x1000 gives 00001000).
QString hexAddressText(quint64 address);
