#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

// Memory as text: one line per 16 bytes, with the address of the first, the bytes in upper-case
// hexadecimal (a wider gap after the eighth) and the printable characters at the end.
class HexDump
{
public:
    static constexpr int BytesPerLine = 16;

    static QStringList lines(quint32 address, const QByteArray &bytes);
};
