#pragma once

#include <QByteArray>
#include <QString>

// Two upper-case hexadecimal digits a byte, in byte order, with nothing between them.
QString encodeHexText(const QByteArray &bytes);

// Reads the hexadecimal digits of a text (either case) as bytes; every other character is
// skipped. Digits are paired from the end, so with an odd count the first digit alone is the low
// half of the first byte ("ABC" gives 0A BC).
QByteArray decodeHexText(const QString &text);

// An address as upper-case hexadecimal digits without "0x": eight digits, more when it needs
// them (0x1000 gives 00001000).
QString hexAddressText(quint64 address);
