#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// How a serial number is written into a target's memory: its format, and where it goes.
struct SerialNumber {
    enum class Format {
        U32Le,   // 4 bytes, little-endian
        U64Le,   // 8 bytes, little-endian
        Decimal, // width ASCII digits, zero-padded on the left
        Hex,     // width ASCII upper-case hexadecimal digits, zero-padded on the left
    };

    quint32 address = 0;
    Format format = Format::U32Le;
    int width = 0;     // characters of the text formats; unused by the binary ones
    quint64 start = 0; // the first number, when the counter file does not exist yet
    quint64 step = 1;  // from one number to the next
    QString counter;   // the counter file (absolute once the job is loaded)

    static constexpr int MaxDecimalWidth = 20; // digits of 2^64 - 1
    static constexpr int MaxHexWidth = 16;     // digits of 2^64 - 1

    // The name a job file gives the format ("u32le", "u64le", "decimal", "hex"), and back.
    static QString formatName(Format format);
    static std::optional<Format> formatNamed(const QString &name);
    static bool isText(Format format) { return format == Format::Decimal || format == Format::Hex; }

    // Bytes that the format writes.
    int size() const;
    // The largest number the format and width can write.
    quint64 maxValue() const;
    // The bytes of value; none when value is above maxValue().
    std::optional<QByteArray> bytes(quint64 value) const;

    bool operator==(const SerialNumber &other) const
    {
        return address == other.address && format == other.format && width == other.width &&
               start == other.start && step == other.step && counter == other.counter;
    }
    bool operator!=(const SerialNumber &other) const { return !(*this == other); }
};
