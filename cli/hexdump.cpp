/*
 * Formats a byte array as hex dump rows; a short last row is padded so that its text column stays
 * aligned, and empty input gives an empty list.
 */
#include "cli/hexdump.h"

#include "operations/hextext.h"

QStringList HexDump::lines(quint32 address, const QByteArray &bytes)
{
    constexpr int GroupSize = 8; // bytes before the wider gap
    QStringList out;
    for (int offset = 0; offset < bytes.size(); offset += BytesPerLine) {
        const QByteArray row = bytes.mid(offset, BytesPerLine);
        QString hex;
        QString text;
        for (int i = 0; i < BytesPerLine; ++i) {
            // Tested before the row's length, so a short row gets the gap too.
            if (i == GroupSize)
                hex += QLatin1Char(' ');
            if (i < row.size()) {
                const auto byte = quint8(row.at(i));
                hex += QStringLiteral(" %1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
                text += byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
            } else {
                hex += QStringLiteral("   ");
            }
        }
        // Summed in 64 bits: 0xFFFFFFF0 plus 16 does not wrap to 0.
        out << hexAddressText(quint64(address) + quint64(offset)) + QLatin1Char(' ') + hex +
                   QStringLiteral("  |") + text + QLatin1Char('|');
    }
    return out;
}
