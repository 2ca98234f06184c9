#pragma once

#include <QByteArray>
#include <QtGlobal>

// The CRC-32 of bytes as zip, PNG and Ethernet compute it (polynomial 0x04C11DB7, reflected,
// starting at and finished with 0xFFFFFFFF): "123456789" gives 0xCBF43926.
quint32 crc32(const QByteArray &bytes);
