#include "operations/srecord.h"

#include "operations/recordfilereader.h"

#include <QCoreApplication>

namespace
{

constexpr int TypeChars = 2;     // "S" and the type digit
constexpr int ChecksumBytes = 1; // after the data

// Address bytes of each record type S0 to S9; 0 for the reserved S4.
constexpr int AddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

} // namespace

QString parseSRecord(const QByteArray &text, const QString &fileName, ImageData &data)
{
    RecordFileReader reader(text, fileName);
    quint64 dataRecords = 0;
    bool countedAll = false; // the last record was a count that confirmed every data record
    QByteArray record;
    while (reader.nextLine()) {
        const QByteArray &line = reader.line();
        if (line.size() < TypeChars || line.at(0) != 'S' || line.at(1) < '0' || line.at(1) > '9')
            return reader.malformed();
        const int type = line.at(1) - '0';
        if (AddressBytes[type] == 0)
            return reader.unsupportedType(QString::fromLatin1(line.left(TypeChars)));

        // The count byte counts the address, data and checksum bytes that follow it.
        const int addressBytes = AddressBytes[type];
        if (!reader.decodeHex(TypeChars, record) || record.size() < 1 + addressBytes + 1 ||
            record.size() != 1 + static_cast<quint8>(record.at(0)))
            return reader.malformed();

        quint8 sum = 0;
        for (int i = 0; i < record.size() - ChecksumBytes; ++i)
            sum += static_cast<quint8>(record.at(i));
        if (quint8(~sum) != static_cast<quint8>(record.at(record.size() - 1)))
            return reader.badChecksum();

        quint64 address = 0;
        for (int i = 0; i < addressBytes; ++i)
            address = address << 8 | static_cast<quint8>(record.at(1 + i));
        const QByteArray payload =
            record.mid(1 + addressBytes, record.size() - 1 - addressBytes - ChecksumBytes);

        switch (type) {
        case 0:
            break;
        case 1:
        case 2:
        case 3: {
            const QString refusal = reader.addData(data, address, payload);
            if (!refusal.isEmpty())
                return refusal;
            ++dataRecords;
            countedAll = false;
            break;
        }
        case 5:
        case 6:
            if (!payload.isEmpty())
                return reader.malformed();
            if (address != dataRecords)
                return reader.refuse(
                    QCoreApplication::translate("ImageLoader", "记录数为 %1，实际有 %2 条数据记录")
                        .arg(address)
                        .arg(dataRecords));
            countedAll = true;
            break;
        default: // 7, 8 and 9 end the file
            if (!payload.isEmpty())
                return reader.malformed();
            return reader.nextLine() ? reader.afterEnd() : QString();
        }
    }
    // Without an end record (srec_cat writes none when it knows no start address) only a count
    // after the last data record shows that nothing was cut off.
    return countedAll ? QString() : reader.missingEnd();
}
