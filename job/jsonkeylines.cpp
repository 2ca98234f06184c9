/*
 * Walks a JSON text once, in the constructor, and records the line on which each key and array
 * element starts. The read methods form a recursive descent that shares one cursor: pos only moves
 * forward, and currentLine counts the newlines that skipBlanks passes. A read method leaves pos
 * just after its piece, which is where its caller carries on. Afterwards line() answers from the
 * hash alone, so the text is dropped.
 */
#include "job/jsonkeylines.h"

#include <algorithm>

namespace
{

constexpr int HexDigitsOfEscape = 4; // \uXXXX

} // namespace

JsonKeyLines::JsonKeyLines(const QByteArray &json) : text(json)
{
    lines.insert(QString(), 1);
    skipBlanks();
    // The root has the empty path and the line of its first character: for "\n\n{" that is 3.
    lines.insert(QString(), currentLine);
    readValue(QString());
    text.clear();
}

int JsonKeyLines::line(const QString &path) const
{
    QString at = path;
    for (;;) {
        const auto found = lines.constFind(at);
        if (found != lines.constEnd())
            return found.value();
        if (at.isEmpty())
            return 1;
        // Up one level: "a.b[2]" to "a.b", "a.b" to "a".
        const int cut = qMax(at.lastIndexOf(QLatin1Char('.')), at.lastIndexOf(QLatin1Char('[')));
        // With no separator left the path becomes empty, the root, and the loop ends on its next
        // turn.
        at = cut < 0 ? QString() : at.left(cut);
    }
}

QString JsonKeyLines::child(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString JsonKeyLines::element(const QString &path, int index)
{
    return QStringLiteral("%1[%2]").arg(path).arg(index);
}

int JsonKeyLines::lineAt(const QByteArray &text, qint64 offset)
{
    const qint64 end = qBound<qint64>(0, offset, text.size());
    // The newline at the offset itself is not counted, so it belongs to the line it ends: in
    // "a\nb" offset 1 gives 1 and offset 2 gives 2.
    return 1 + int(std::count(text.constBegin(), text.constBegin() + end, '\n'));
}

void JsonKeyLines::skipBlanks()
{
    while (pos < text.size()) {
        const char c = text.at(pos);
        if (c == '\n')
            ++currentLine;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++pos;
    }
}

// JSON allows no raw newline inside a string, so currentLine needs no update here.
QString JsonKeyLines::readString()
{
    QString decoded;
    QByteArray run; // raw UTF-8 bytes since the last escape
    ++pos;          // the opening quote
    while (pos < text.size() && text.at(pos) != '"') {
        if (text.at(pos) != '\\') {
            run += text.at(pos++);
            continue;
        }
        // Bytes are decoded as a run, not one by one, since a UTF-8 character may span several of
        // them.
        decoded += QString::fromUtf8(run);
        run.clear();
        const char escaped = pos + 1 < text.size() ? text.at(pos + 1) : '\0';
        pos += 2;
        switch (escaped) {
        case 'b':
            decoded += QLatin1Char('\b');
            break;
        case 'f':
            decoded += QLatin1Char('\f');
            break;
        case 'n':
            decoded += QLatin1Char('\n');
            break;
        case 'r':
            decoded += QLatin1Char('\r');
            break;
        case 't':
            decoded += QLatin1Char('\t');
            break;
        case 'u':
            // Surrogate pairs come as two escapes, each one UTF-16 unit.
            decoded += QChar(ushort(text.mid(pos, HexDigitsOfEscape).toUShort(nullptr, 16)));
            pos += HexDigitsOfEscape;
            break;
        default:
            decoded += QLatin1Char(escaped);
        }
    }
    ++pos; // the closing quote
    return decoded + QString::fromUtf8(run);
}

void JsonKeyLines::readValue(const QString &path)
{
    skipBlanks();
    if (pos >= text.size())
        return;
    switch (text.at(pos)) {
    case '{':
        readObject(path);
        break;
    case '[':
        readArray(path);
        break;
    case '"':
        readString();
        break;
    default:
        skipScalar();
    }
}

void JsonKeyLines::readObject(const QString &path)
{
    QHash<QString, bool> seen;
    ++pos; // {
    for (;;) {
        skipBlanks();
        if (pos >= text.size() || text.at(pos) == '}')
            break;
        if (text.at(pos) == ',') {
            ++pos;
            continue;
        }
        // Taken before the key is read, because the blanks around the colon may move currentLine
        // on.
        const int keyLine = currentLine;
        const QString key = readString();
        const QString keyPath = child(path, key);
        if (seen.contains(key) && duplicate.isEmpty()) {
            duplicate = keyPath;
            duplicateAt = keyLine;
        }
        seen.insert(key, true);
        // For a repeated key line() keeps giving the first occurrence; duplicateAt holds the line
        // of the first repeat found.
        if (!lines.contains(keyPath))
            lines.insert(keyPath, keyLine);
        skipBlanks();
        ++pos; // :
        readValue(keyPath);
    }
    ++pos; // }
}

void JsonKeyLines::readArray(const QString &path)
{
    ++pos; // [
    int index = 0;
    for (;;) {
        skipBlanks();
        if (pos >= text.size() || text.at(pos) == ']')
            break;
        if (text.at(pos) == ',') {
            ++pos;
            continue;
        }
        // The index grows per element, not per comma: [10,20] under "a" gives a[0] and a[1].
        const QString elementPath = element(path, index++);
        lines.insert(elementPath, currentLine);
        readValue(elementPath);
    }
    ++pos; // ]
}

void JsonKeyLines::skipScalar()
{
    // A number, true, false or null: up to the next delimiter.
    while (pos < text.size()) {
        const char c = text.at(pos);
        // The delimiter is left unread, for readObject or readArray to act on.
        if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return;
        ++pos;
    }
}
