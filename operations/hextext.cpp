#include "operations/hextext.h"

QString encodeHexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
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
