#pragma once

#include <QByteArray>
#include <QString>

// Two upper-case hexadecimal digits a byte, in byte order, with nothing between them.
QString encodeHexText(const QByteArray &bytes);

// Reads the hexadecimal digits of a text (either case) as bytes; every other character is
// skipped. Digits are paired from the end, so with an odd count the first digit alone is the low
// half of the first byte ("ABC" gives 0A BC).
QByteArray decodeHexText(const QString &text);
