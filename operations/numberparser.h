#pragma once

#include <QString>
#include <QtGlobal>

// Notation classes returned by classifyNumber.
constexpr int DecimalNumber = 10;
constexpr int BinaryNumber = 2;
constexpr int HexNumber = 16;
constexpr int NotANumber = 255;

// Decides the notation of a text from which the blanks were already removed.
int classifyNumber(const QString &clean);

// Reads a typed number (decimal, base 2 with optional "0b", hexadecimal with optional "0x") as an
// unsigned 32-bit value. On failure *ok is false and the result 0.
quint32 parseNumber(const QString &text, bool *ok);

// Reads a length in bytes: a number by parseNumber's rules, optionally followed by k (1024 bytes)
// or M (1048576 bytes), as in 64k or 0x10M. On failure, or when the length does not fit 32 bits,
// *ok is false and the result 0.
quint32 parseLength(const QString &text, bool *ok);
