/*
 * Parses Intel HEX text record by record into an ImageData, with RecordFileReader supplying the
 * lines and the refusals. Each record must pass its length and checksum tests before its type is
 * acted on. Extended address records set a base that stays in force for the data records after
 * them. Success needs an end-of-file record with no line after it.
 */
#include "operations/intelhex.h"

#include "operations/recordfilereader.h"

namespace
{

enum RecordType : quint8 {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegmentAddress = 0x02,
    StartSegmentAddress = 0x03,
    ExtendedLinearAddress = 0x04,
    StartLinearAddress = 0x05,
};

constexpr int HeaderBytes = 4;   // count, address (2 bytes), type
constexpr int ChecksumBytes = 1; // after the data

quint8 byteAt(const QByteArray &bytes, int index)
{
    return static_cast<quint8>(bytes.at(index));
}

} // namespace

QString parseIntelHex(const QByteArray &text, const QString &fileName, ImageData &data)
{
    RecordFileReader reader(text, fileName);
    quint64 base = 0; // from the last extended address record
    QByteArray record;
    while (reader.nextLine()) {
        // Order matters: the record must have at least 5 bytes before byteAt reads its count. A
        // count of 16 then needs 4 + 16 + 1 = 21 bytes.
        if (!reader.line().startsWith(':') || !reader.decodeHex(1, record) ||
            record.size() < HeaderBytes + ChecksumBytes ||
            record.size() != HeaderBytes + byteAt(record, 0) + ChecksumBytes)
            return reader.malformed();

        // The checksum makes all bytes add up to 0 modulo 256: 02 00 00 04 08 00 sums to 0E, and
        // F2 completes 100.
        quint8 sum = 0;
        for (const char byte : record)
            sum += static_cast<quint8>(byte);
        if (sum != 0)
            return reader.badChecksum();

        const int count = byteAt(record, 0);
        const quint16 offset = quint16(byteAt(record, 1) << 8 | byteAt(record, 2));
        const quint8 type = byteAt(record, 3);
        const QByteArray payload = record.mid(HeaderBytes, count);
        // Reads two payload bytes, so count must be checked before each call.
        const auto word16 = [&payload] {
            return quint64(static_cast<quint8>(payload.at(0)) << 8 |
                           static_cast<quint8>(payload.at(1)));
        };

        switch (type) {
        case Data: {
            const QString refusal = reader.addData(data, base + offset, payload);
            if (!refusal.isEmpty())
                return refusal;
            break;
        }
        case EndOfFile:
            if (count != 0)
                return reader.malformed();
            return reader.nextLine() ? reader.afterEnd() : QString();
        case ExtendedSegmentAddress:
            if (count != 2)
                return reader.malformed();
            // A segment counts 16-byte units: 0x1000 gives base 0x10000.
            base = word16() << 4;
            break;
        case ExtendedLinearAddress:
            if (count != 2)
                return reader.malformed();
            base = word16() << 16;
            break;
        // Start addresses are checked for length only; they add no data.
        case StartSegmentAddress:
        case StartLinearAddress:
            if (count != 4)
                return reader.malformed();
            break;
        default:
            return reader.unsupportedType(
                QStringLiteral("%1").arg(type, 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return reader.missingEnd();
}
