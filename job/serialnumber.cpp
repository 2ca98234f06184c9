/*
 * Turns a serial number into the bytes its format writes and tells how large a number that format
 * can hold. Each question is a switch on the format; width counts only for the two text formats.
 * bytes() rests on maxValue() for its range check and on size() for the buffer of the binary
 * formats, so the three have to agree on every format.
 */
#include "job/serialnumber.h"

#include <QtEndian>

#include <limits>

namespace
{

constexpr int U32Size = 4; // bytes
constexpr int U64Size = 8; // bytes

// The largest number of width digits in a base: base^width - 1, or 2^64 - 1 when that is less.
quint64 largestOfWidth(int width, quint64 base)
{
    quint64 largest = 1;
    for (int i = 0; i < width; ++i) {
        // Dividing first keeps the product from wrapping. Base 10 with width 4 ends at 10000 - 1 =
        // 9999; with width 20, largest is 10^19 before the last round, above the quotient, so the
        // cap is returned.
        if (largest > std::numeric_limits<quint64>::max() / base)
            return std::numeric_limits<quint64>::max();
        largest *= base;
    }
    return largest - 1;
}

} // namespace

QString SerialNumber::formatName(Format format)
{
    switch (format) {
    case Format::U32Le:
        return QStringLiteral("u32le");
    case Format::U64Le:
        return QStringLiteral("u64le");
    case Format::Decimal:
        return QStringLiteral("decimal");
    case Format::Hex:
        return QStringLiteral("hex");
    }
    return QString();
}

std::optional<SerialNumber::Format> SerialNumber::formatNamed(const QString &name)
{
    // Goes through formatName(), so both directions share one spelling; the match is
    // case-sensitive.
    for (Format format : {Format::U32Le, Format::U64Le, Format::Decimal, Format::Hex})
        if (formatName(format) == name)
            return format;
    return std::nullopt;
}

int SerialNumber::size() const
{
    switch (format) {
    case Format::U32Le:
        return U32Size;
    case Format::U64Le:
        return U64Size;
    case Format::Decimal:
    case Format::Hex:
        return width;
    }
    return 0;
}

quint64 SerialNumber::maxValue() const
{
    switch (format) {
    case Format::U32Le:
        return std::numeric_limits<quint32>::max();
    case Format::U64Le:
        return std::numeric_limits<quint64>::max();
    case Format::Decimal:
        return largestOfWidth(width, 10);
    case Format::Hex:
        return largestOfWidth(width, 16);
    }
    return 0;
}

std::optional<QByteArray> SerialNumber::bytes(quint64 value) const
{
    // This check makes the quint32 cast below lossless and keeps the text within width:
    // rightJustified() pads but does not cut a longer number.
    if (value > maxValue())
        return std::nullopt;
    QByteArray out(size(), '\0');
    switch (format) {
    case Format::U32Le:
        qToLittleEndian(quint32(value), out.data());
        break;
    case Format::U64Le:
        qToLittleEndian(value, out.data());
        break;
    case Format::Decimal:
        out = QByteArray::number(value).rightJustified(width, '0');
        break;
    case Format::Hex:
        // With width 4, 255 becomes "ff", then "FF", then "00FF".
        out = QByteArray::number(value, 16).toUpper().rightJustified(width, '0');
        break;
    }
    return out;
}
