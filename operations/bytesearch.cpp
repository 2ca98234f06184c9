/*
 * Turns typed hex or text into the bytes to look for, finds them in a block on either side of an
 * offset, and maps an address to such an offset. The parsers give no value for unusable input,
 * while the search reports a miss as offset -1.
 */
#include "operations/bytesearch.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<QByteArray> ByteSearch::hexBytes(const QString &text)
{
    QString digits;
    const QString trimmed = text.trimmed();
    for (const QString &part :
         trimmed.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
        QString piece = part;
        if (piece.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            piece = piece.mid(2);
        digits += piece;
    }
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so a typo would shorten the needle unless
    // refused here.
    for (const QChar c : qAsConst(digits)) {
        const auto u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits.toLatin1());
}

std::optional<QByteArray> ByteSearch::textBytes(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text.toUtf8();
}

ByteSearch::Found ByteSearch::find(const QByteArray &block, const QByteArray &needle, int from,
                                   bool forward)
{
    Found found;
    if (needle.isEmpty() || needle.size() > block.size())
        return found;
    const int last = int(block.size() - needle.size()); // the last offset the bytes fit at
    if (forward) {
        // Starting one past from keeps a match at from itself from being found again at once.
        const int start = qMax(0, from + 1);
        if (start <= last)
            found.offset = int(block.indexOf(needle, start));
        if (found.offset < 0 && from >= 0) {
            // From the start again, up to the place searched from.
            const int again = int(block.indexOf(needle, 0));
            if (again >= 0 && again <= from) {
                found.offset = again;
                found.wrapped = true;
            }
        }
        return found;
    }
    // lastIndexOf counts a negative start from the end, so from = 0 must skip this search and go
    // straight to the wrap.
    const int start = qMin(last, from - 1);
    if (start >= 0)
        found.offset = int(block.lastIndexOf(needle, start));
    if (found.offset < 0) {
        // From the end again, down to the place searched from.
        const int again = int(block.lastIndexOf(needle, last));
        if (again >= 0 && again >= from) {
            found.offset = again;
            found.wrapped = true;
        }
    }
    return found;
}

std::optional<int> ByteSearch::offsetOf(quint32 base, int size, quint64 address)
{
    // The lower bound is tested first because the unsigned subtraction would wrap below base. With
    // base 0x100 and size 16, 0x10F gives 15 and 0x110 gives nothing.
    if (address < base || address - base >= quint64(qMax(0, size)))
        return std::nullopt;
    return int(address - base);
}
