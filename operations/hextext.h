#pragma once

#include <QByteArray>
#include <QString>

// Bytes a line of the memory viewer's text holds (two digits each).
constexpr int HexLineBytes = 32;

// Two upper-case hexadecimal digits a byte, in byte order, with nothing between them but a line
// break after every HexLineBytes bytes (none after the last line). Short lines keep the viewer
// fast: a text edit lays out a line again as a whole on every change.
QString encodeHexText(const QByteArray &bytes);

// Reads the hexadecimal digits of a text (either case) as bytes; every other character, line
// breaks included, is skipped. Digits are paired from the end, so with an odd count the first
// digit alone is the low half of the first byte ("ABC" gives 0A BC).
QByteArray decodeHexText(const QString &text);

// An address as upper-case hexadecimal digits without "0x": eight digits, more when it needs
// them (0x1000 gives 00001000).
QString hexAddressText(quint64 address);
