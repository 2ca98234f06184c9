/*
 * Converts bytes to hexadecimal or printable text, hexadecimal text back to bytes, and addresses
 * to padded digits.
 */
#include "operations/hextext.h"

QString encodeHexText(const QByteArray &bytes, int bytesPerLine)
{
    static const char digits[] = "0123456789ABCDEF";
    // A width below 1 could divide by zero in the line-break test.
    bytesPerLine = qMax(1, bytesPerLine);
    // Two digits a byte plus the separators between bytes: 3 bytes need 8 characters, which the
    // loop fills exactly; qMax covers empty input, where the formula gives -1.
    QString text(qMax(0, bytes.size() * 3 - 1), Qt::Uninitialized);
    QChar *out = text.data();
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            *out++ = QLatin1Char(i % bytesPerLine == 0 ? '\n' : ' ');
        // Unsigned, so that the shift cannot bring in sign bits and index outside digits.
        const auto byte = static_cast<quint8>(bytes.at(i));
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0F]);
    }
    return text;
}

QByteArray decodeHexText(const QString &text)
{
    QByteArray digits;
    digits.reserve(text.size() + 1);
    for (const QChar c : text) {
        const auto u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
            digits.append(static_cast<char>(u));
    }
    if (digits.size() % 2 != 0)
        digits.prepend('0');
    return QByteArray::fromHex(digits);
}

QString printableText(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<quint8>(bytes.at(i));
        text[i] = byte >= 0x20 && byte < 0x7F ? QLatin1Char(char(byte)) : QLatin1Char('.');
    }
    return text;
}

QString hexAddressText(quint64 address)
{
    return QString::number(address, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
