/*
 * Turns runs of bytes, keyed by address, into Intel HEX or S-record text. The two file writers cut
 * each run into pieces and hand them to the record builders, which put count, address and data
 * together as raw bytes, add the checksum over them and only then convert to hex digits. Nothing
 * is kept between calls. The map hands out its runs by rising address, so the records come out in
 * that order.
 */
#include "imagewriter.h"

namespace
{

constexpr int BytesPerRecord = 16;

QByteArray hexDigits(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The sum wraps at 256, which is what both checksums are built on.
quint8 byteSum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char b : bytes)
        sum += static_cast<quint8>(b);
    return sum;
}

} // namespace

// The checksum brings the sum of all the bytes to 0 modulo 256. The end record has the bytes 00 00
// 00 01, so it gets FF: ":00000001FF". The count is one byte, so data may hold at most 255 bytes.
QByteArray intelHexRecord(quint16 offset, quint8 type, const QByteArray &data)
{
    QByteArray record;
    record.append(static_cast<char>(data.size()));
    record.append(bigEndian(offset, 2));
    record.append(static_cast<char>(type));
    record.append(data);
    record.append(static_cast<char>(quint8(0x100 - byteSum(record))));
    return ':' + hexDigits(record);
}

// The type indexes the width table and must be 0 to 9. The count covers address, data and
// checksum: sRecord(5, 3) has count 2 + 0 + 1 = 3, sum 03 + 00 + 03 = 6 and checksum ~6 = F9,
// giving "S5030003F9".
QByteArray sRecord(int type, quint32 address, const QByteArray &data)
{
    static const int addressBytes[10] = {2, 2, 3, 4, 2, 2, 3, 4, 3, 2};
    const int width = addressBytes[type];
    QByteArray record;
    record.append(static_cast<char>(width + data.size() + 1));
    record.append(bigEndian(address, width));
    record.append(data);
    record.append(static_cast<char>(quint8(~byteSum(record))));
    return 'S' + QByteArray::number(type) + hexDigits(record);
}

QByteArray writeIntelHex(const QMap<quint64, QByteArray> &runs)
{
    QByteArray text;
    // No upper half equals -1, so the first data record is preceded by a type 04 record even at
    // address 0.
    qint64 upper = -1;
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        int done = 0;
        while (done < run.value().size()) {
            const quint32 address = quint32(run.key() + quint64(done));
            if (qint64(address >> 16) != upper) {
                upper = address >> 16;
                text += intelHexRecord(0, 0x04, bigEndian(quint32(upper), 2)) + '\n';
            }
            // At 0x1FFF8 the room is 8, so 8 bytes are written; the next round starts at 0x20000
            // and first sets the upper half to 2.
            const int room = int(0x10000 - (address & 0xFFFF));
            const int size = qMin(qMin(BytesPerRecord, room), run.value().size() - done);
            text += intelHexRecord(quint16(address), 0x00, run.value().mid(done, size)) + '\n';
            done += size;
        }
    }
    return text + intelHexRecord(0, 0x01) + '\n';
}

QByteArray writeSRecord(const QMap<quint64, QByteArray> &runs)
{
    QByteArray text = sRecord(0, 0, "test") + '\n';
    quint32 records = 0;
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        for (int done = 0; done < run.value().size(); done += BytesPerRecord) {
            text += sRecord(3, quint32(run.key() + quint64(done)),
                            run.value().mid(done, BytesPerRecord)) +
                    '\n';
            ++records;
        }
    }
    // S5 carries the count in its two address bytes, so from 65536 records on it is left out.
    if (records <= 0xFFFF)
        text += sRecord(5, records) + '\n';
    return text + sRecord(7, 0) + '\n';
}
