#include "operations/hextext.h"

QString encodeHexText(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size() * 2 + bytes.size() / HexLineBytes);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % HexLineBytes == 0)
            text.append(QLatin1Char('\n'));
        const auto byte = static_cast<quint8>(bytes.at(i));
        text.append(QLatin1Char(digits[byte >> 4]));
        text.append(QLatin1Char(digits[byte & 0x0F]));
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

QString hexAddressText(quint64 address)
{
    return QString::number(address, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
