#include "cli/terminaltext.h"

#include <QList>

namespace
{

constexpr int LineWidth = 79; // columns of a line

// Characters that take two columns on a terminal (CJK and full-width forms).
bool isWide(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

// Punctuation that never starts a line.
bool isClosing(QChar c)
{
    static const QString closing = QStringLiteral("，。、；：！？）」』”’》】");
    return closing.contains(c);
}

int columnsOf(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += isWide(c) ? 2 : 1;
    return width;
}

// A paragraph's pieces that a line may break between: words, and single wide characters (with
// the closing punctuation after them). spaceBefore: a blank stood before the piece.
struct Piece {
    QString text;
    bool spaceBefore = false;
};

QList<Piece> pieces(const QString &paragraph)
{
    QList<Piece> list;
    bool space = false;
    for (int i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph.at(i);
        if (c == QLatin1Char(' ')) {
            space = true;
            continue;
        }
        const bool startsPiece =
            list.isEmpty() || space || isWide(c) || isWide(list.last().text.back());
        if (isClosing(c) && !list.isEmpty() && !space)
            list.last().text += c;
        else if (startsPiece)
            list.append({QString(c), space});
        else
            list.last().text += c;
        space = false;
    }
    return list;
}

} // namespace

int displayWidth(const QString &text)
{
    return columnsOf(text);
}

QString padded(const QString &text, int width)
{
    return text + QString(qMax(0, width - displayWidth(text)), QLatin1Char(' '));
}

QString wrappedText(const QString &text, int indent)
{
    QString out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (!out.isEmpty())
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
        int column = indent;
        bool first = true;
        for (const Piece &piece : pieces(paragraph)) {
            const int width = displayWidth(piece.text);
            const int space = !first && piece.spaceBefore ? 1 : 0;
            if (!first && column + space + width > LineWidth) {
                out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
                column = indent;
            } else if (space) {
                out += QLatin1Char(' ');
                ++column;
            }
            out += piece.text;
            column += width;
            first = false;
        }
    }
    return out;
}
