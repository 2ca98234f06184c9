/*
 * Decides the notation of a typed text by regular expressions, then converts its digits in that
 * base. The notation constants double as the base handed to the conversion. A length has its unit
 * suffix cut off first and leaves the rest to parseNumber.
 */
#include "operations/numberparser.h"

#include <QRegularExpression>

namespace
{
// PCRE's "$" also matches before a final newline, so a match must cover the whole text.
bool matchesWhole(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() && m.capturedStart(0) == 0 && m.capturedLength(0) == text.size();
}
} // namespace

// The order settles texts that fit several patterns: 10 is decimal, 010 is binary because a
// decimal has no leading zero, and 012 falls through to hexadecimal, giving 18.
int classifyNumber(const QString &clean)
{
    static const QRegularExpression decimal(QStringLiteral("^0$|^[1-9][0-9]*$"));
    static const QRegularExpression binary(QStringLiteral("^(?:0b|0B)?[10 ]{1,32}$"));
    static const QRegularExpression hex(QStringLiteral("^(?:0x|0X)?[0-9a-fA-F]{1,8}$"));
    if (matchesWhole(decimal, clean))
        return DecimalNumber;
    if (matchesWhole(binary, clean))
        return BinaryNumber;
    if (matchesWhole(hex, clean))
        return HexNumber;
    return NotANumber;
}

quint32 parseNumber(const QString &text, bool *ok)
{
    bool good = false;
    quint32 value = 0;
    QString clean = text;
    clean.remove(QLatin1Char(' '));
    const int base = classifyNumber(clean);
    if (base != NotANumber) {
        QString digits = clean;
        // The prefix goes only when it fits the base found: 0b12 is hexadecimal, so its 0b stays
        // as digits and the value is 2834.
        if ((base == BinaryNumber && digits.startsWith(QLatin1String("0b"), Qt::CaseInsensitive)) ||
            (base == HexNumber && digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
            digits.remove(0, 2);
        const qulonglong number = digits.toULongLong(&good, base);
        // The decimal pattern sets no limit on digits, so 4294967296 converts but is refused here.
        if (good && number <= 0xFFFFFFFFull)
            value = static_cast<quint32>(number);
        else
            good = false;
    }
    if (ok)
        *ok = good;
    return value;
}

quint32 parseLength(const QString &text, bool *ok)
{
    constexpr quint64 KiB = 1024;        // bytes
    constexpr quint64 MiB = 1024 * 1024; // bytes
    QString number = text;
    quint64 unit = 1;
    if (number.endsWith(QLatin1Char('k')) || number.endsWith(QLatin1Char('K')))
        unit = KiB;
    else if (number.endsWith(QLatin1Char('M')))
        unit = MiB;
    if (unit != 1)
        number.chop(1);
    bool good = false;
    // The 64-bit product cannot overflow, so the range check below sees the true length: 4096M is
    // 4294967296 and fails.
    const quint64 length = quint64(parseNumber(number, &good)) * unit;
    good = good && length <= 0xFFFFFFFFull;
    if (ok)
        *ok = good;
    return good ? quint32(length) : 0;
}
