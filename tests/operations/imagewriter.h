#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

// Test-side writers of Intel HEX and S-record text, independent of the parsers under test.

// One Intel HEX record line (without line end), its count and checksum computed.
QByteArray intelHexRecord(quint16 offset, quint8 type, const QByteArray &data = QByteArray());

// One S-record line (without line end) of type 0 to 9, its count, address width and checksum
// chosen by the type.
QByteArray sRecord(int type, quint32 address, const QByteArray &data = QByteArray());

// Whole files holding runs of data (address to bytes, every address below 2^32): 16 data bytes a
// record, lines ended by "\n". The HEX file sets the upper address bits with type 04 records and
// never lets a record cross a 64 KiB boundary; the S-record file uses S0, S3, S5 (when the count
// fits) and S7.
QByteArray writeIntelHex(const QMap<quint64, QByteArray> &runs);
QByteArray writeSRecord(const QMap<quint64, QByteArray> &runs);
