/*
 * Turns QSettings maps into INI-style text and back, and checks after every watched save that the
 * file really holds what was meant. text() and parse() are a pair: each escape or tag one side
 * writes, the other has to undo, so a change to one needs its counterpart. Once install() has
 * registered the format, QSettings calls read() and write() itself; watch() has to come after
 * install(), or it does nothing. From then on eventFilter() does the delayed save in place of
 * QSettings, compares through written(), and signals a failure with the reason that write() left
 * in a shared variable.
 */
#include "app/settingsformat.h"

#include "operations/savedfile.h"

#include <QDataStream>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace
{

// Stays InvalidFormat until install() registers the format, and for good where install() is
// compiled empty; watch() then leaves settings alone.
QSettings::Format registered = QSettings::InvalidFormat;
// QSettings takes only a bool from write(), so the reason travels to eventFilter() through this
// variable.
QString writeFailure; // why the last write failed, until a watcher has said it

const char HexDigits[] = "0123456789ABCDEF";

// A key or section name: letters, digits and "_-." as they are, '/' as '\', others as %XX or
// %UXXXX.
void appendKey(QByteArray &out, const QString &key)
{
    // A backslash in the name itself becomes %5C and a percent sign %25, so in the file a bare
    // backslash can only mean '/'. For example, U+00E9 gives %E9 and U+4E2D gives %U4E2D.
    for (const QChar c : key) {
        const ushort ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                   (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += HexDigits[ch >> 4];
            out += HexDigits[ch & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HexDigits[(ch >> shift) & 0xF];
        }
    }
}

// Undoes appendKey(). An escape that is cut short or not hexadecimal, such as "%4" at the end or
// "%ZZ", is kept as literal text instead of failing.
QString keyFrom(const QByteArray &text)
{
    QString key;
    for (int i = 0; i < text.size(); ++i) {
        const char ch = text.at(i);
        if (ch == '\\') {
            key += QLatin1Char('/');
            continue;
        }
        if (ch == '%' && i + 1 < text.size()) {
            const bool wide = text.at(i + 1) == 'U';
            const int digits = wide ? 4 : 2;
            const int first = i + (wide ? 2 : 1);
            bool ok = false;
            const uint value =
                first + digits <= text.size() ? text.mid(first, digits).toUInt(&ok, 16) : 0;
            if (ok) {
                key += QChar(ushort(value));
                // Stops on the last digit, as the loop's own ++i steps past it: for "%E9" at 0,
                // first is 1 and i becomes 2.
                i = first + digits - 1;
                continue;
            }
        }
        key += QLatin1Char(ch);
    }
    return key;
}

// A value's text: escapes for controls, quotes, backslashes and everything beyond ASCII (which
// every reader of the format takes), in quotes when it holds ',', ';' or '=' or starts or ends
// with a space.
void appendText(QByteArray &out, const QString &text)
{
    // out already holds the key and perhaps earlier list items, and whether quotes are needed is
    // known only at the end, so the opening quote is inserted back here.
    const int start = out.size();
    bool quoted = false;
    bool escapeHexDigit = false; // after \x..., a hex digit would be read as part of it
    for (const QChar c : text) {
        const ushort ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            quoted = true;
        const bool hexDigit =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        // The reader takes as many hex digits as follow \x, so U+00E9 and then 'a' is written
        // \xe9\x61. The flag stays set, since this escape too would swallow a hex digit after it.
        if (escapeHexDigit && hexDigit) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            // The reader takes \0 as the start of an octal number, so a '1' right after it would
            // turn the pair into character 1.
            escapeHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Works on UTF-16 units: a character beyond U+FFFF goes out as two escapes, one per
            // surrogate, and the reader joins them again simply by appending both.
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeHexDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    // The size check keeps at(start) off an empty text. Outer spaces need quotes because
    // valueFrom() drops unquoted blanks at both ends; a tab is already escaped by now.
    if (quoted || (out.size() > start && (out.at(start) == ' ' || out.endsWith(' ')))) {
        out.insert(start, '"');
        out += '"';
    }
}

// Plain types become bare text and lose their type: an int 5 is read back as the string "5", which
// QVariant converts on request. Other types get an "@Name(...)" tag that variantFrom() recognises.
QString variantText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Latin-1 maps each byte to the character of the same number, so binary data passes
        // through the string unchanged and appendText() escapes what is not printable.
        return QStringLiteral("@ByteArray(") +
               QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        QString text = value.toString();
        // Doubling a leading '@' keeps text from being taken for a tag: "@home" is stored as
        // "@@home", and variantFrom() removes one again.
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default:
        break;
    }
    // The tag also tells variantFrom() which stream version to use. Both sides must agree on it,
    // or the bytes are decoded wrongly.
    const bool dateTime = value.userType() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") +
           QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// open is the index of the '(' and the text must end in ')'. For "@Size(640 480)", 14 characters
// with open 5, mid(6, 7) gives "640 480". A part that is no number counts as 0.
QList<int> numbersIn(const QString &text, int open)
{
    QList<int> numbers;
    for (const QString &part : text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(' ')))
        numbers << part.toInt();
    return numbers;
}

// Undoes variantText(). Text with an unknown tag, or with the wrong count of numbers in a known
// one, comes back as the plain string it is.
QVariant variantFrom(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    // Must come before the tags are tried: "@@Size(1 2)" is the text "@Size(1 2)", not a size.
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    if (!text.endsWith(QLatin1Char(')')))
        return text;
    // 11 is the length of "@ByteArray(" and 12 adds the closing parenthesis, so "@ByteArray(ab)"
    // gives the two bytes "ab".
    if (text.startsWith(QLatin1String("@ByteArray(")))
        return text.mid(11, text.size() - 12).toLatin1();
    const bool dateTime = text.startsWith(QLatin1String("@DateTime("));
    if (dateTime || text.startsWith(QLatin1String("@Variant("))) {
        // Skips only the tag. The closing parenthesis stays behind the streamed value, where the
        // stream does not get to read it.
        QByteArray bytes = text.mid(dateTime ? 10 : 9).toLatin1();
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        QVariant value;
        stream >> value;
        return value;
    }
    if (text.startsWith(QLatin1String("@Rect("))) {
        const QList<int> n = numbersIn(text, 5);
        if (n.size() == 4)
            return QRect(n.at(0), n.at(1), n.at(2), n.at(3));
    } else if (text.startsWith(QLatin1String("@Size("))) {
        const QList<int> n = numbersIn(text, 5);
        if (n.size() == 2)
            return QSize(n.at(0), n.at(1));
    } else if (text.startsWith(QLatin1String("@Point("))) {
        const QList<int> n = numbersIn(text, 6);
        if (n.size() == 2)
            return QPoint(n.at(0), n.at(1));
    } else if (text == QLatin1String("@Invalid()")) {
        return QVariant();
    }
    return text;
}

void appendValue(QByteArray &out, const QVariant &value)
{
    // A list is recognised on reading by its commas, which one item does not have. A one-item
    // QVariantList therefore goes out as a single @Variant; a one-item QStringList is written as
    // its bare text, which toStringList() turns back into a list.
    const bool list = value.userType() == QMetaType::QStringList ||
                      (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        appendText(out, variantText(value));
        return;
    }
    const QVariantList items = value.toList();
    // Keeps an empty list apart from a list holding one empty string, which is written as nothing.
    // It is read back as an invalid value, whose toStringList() is empty.
    if (items.isEmpty()) {
        out += "@Invalid()";
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendText(out, variantText(items.at(i)));
    }
}

// A value's text back: its escapes undone, its quotes taken off, and split at the commas that
// stand outside quotes (a list).
QVariant valueFrom(const QByteArray &text)
{
    QStringList items;
    QString current;
    // Bytes are gathered and decoded together, because decoding them singly would break multi-byte
    // UTF-8 characters. Each escape, quote or separator flushes them first, so that the text stays
    // in order.
    QByteArray raw; // bytes as they stand, read as UTF-8 (ASCII in files of Qt 5)
    bool list = false;
    bool inQuotes = false;
    bool wasQuoted = false;
    int chopLimit = 0; // trailing blanks after this are dropped from an unquoted item
    auto flushRaw = [&] {
        current += QString::fromUtf8(raw);
        raw.clear();
    };
    // Only blanks that stood bare in the file go. Those from an escape or from inside quotes lie
    // before chopLimit and are kept.
    auto chopBlanks = [&] {
        while (current.size() > chopLimit &&
               (current.endsWith(QLatin1Char(' ')) || current.endsWith(QLatin1Char('\t'))))
            current.chop(1);
    };
    int i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        const char ch = text.at(i);
        if (ch == '\\') {
            flushRaw();
            ++i;
            // A backslash as the very last character has nothing to escape and is dropped.
            if (i >= text.size())
                break;
            const char escaped = text.at(i++);
            static const char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                             {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                             {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto &pair : simple) {
                if (escaped == pair[0]) {
                    current += QLatin1Char(pair[1]);
                    done = true;
                    break;
                }
            }
            // Takes digits for as long as they fit the base: \101 is octal 65, 'A', and an '8'
            // would end it. Each digit is parsed as hexadecimal and then checked against the base.
            if (!done && (escaped == 'x' || (escaped >= '0' && escaped <= '7'))) {
                const int base = escaped == 'x' ? 16 : 8;
                uint value = escaped == 'x' ? 0 : uint(escaped - '0');
                while (i < text.size()) {
                    bool ok = false;
                    const uint digit = QByteArray(1, text.at(i)).toUInt(&ok, 16);
                    if (!ok || digit >= uint(base))
                        break;
                    value = value * uint(base) + digit;
                    ++i;
                }
                // Only the low 16 bits are kept, however many digits were given.
                current += QChar(ushort(value));
            } else if (!done && (escaped == '\n' || escaped == '\r')) {
                // A line continued: \n, \r, \r\n and \n\r end a line.
                if (i < text.size() && (text.at(i) == '\n' || text.at(i) == '\r') &&
                    text.at(i) != escaped)
                    ++i;
            }
            // Also reached by an escape that matched nothing, such as \q, which adds no text.
            chopLimit = current.size();
            continue;
        }
        if (ch == '"') {
            flushRaw();
            ++i;
            wasQuoted = true;
            // Quotes only switch the mode and do not end the item, so "a"b reads as ab. Inside
            // them a comma is ordinary text.
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
            chopLimit = current.size();
            continue;
        }
        // Even one comma makes the value a list, so "a," gives two items, the second one empty.
        if (ch == ',' && !inQuotes) {
            flushRaw();
            if (!wasQuoted)
                chopBlanks();
            list = true;
            items << current;
            current.clear();
            wasQuoted = false;
            chopLimit = 0;
            ++i;
            skipBlanks();
            continue;
        }
        raw += ch;
        ++i;
    }
    flushRaw();
    if (!wasQuoted)
        chopBlanks();
    if (!list)
        return variantFrom(current);
    // The last item has no comma after it to store it.
    items << current;
    // A list of texts, unless an item is of another type.
    QStringList texts;
    // Both lists are built side by side, as only the last item settles which is wanted: "a, @@b"
    // gives the texts a and @b, while "1, @Size(2 3)" gives a variant list with a QSize in it.
    QVariantList values;
    bool typed = false;
    for (const QString &item : qAsConst(items)) {
        typed =
            typed || (item.startsWith(QLatin1Char('@')) && !item.startsWith(QLatin1String("@@")));
        texts << (item.startsWith(QLatin1String("@@")) ? item.mid(1) : item);
        values << variantFrom(item);
    }
    return typed ? QVariant(values) : QVariant(texts);
}

// The logical lines of the text: blank lines and comments (';' at a line's start) dropped, a
// line continued after a backslash or inside quotes, a ';' outside quotes ending it.
QList<QByteArray> logicalLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first line.
    int i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size()) {
        while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\n' ||
                                   text.at(i) == '\r'))
            ++i;
        if (i >= text.size())
            break;
        const int start = i;
        bool inQuotes = false;
        int end = -1;
        while (i < text.size() && end < 0) {
            const char ch = text.at(i);
            if (ch == '\\') {
                // Steps over the escaped character too, so \" does not toggle the quotes and a
                // backslash before a line break joins the lines. For a two-character line break,
                // the second half is skipped below.
                i += 2;
                if (i - 1 < text.size() && i < text.size()) {
                    const char first = text.at(i - 1);
                    const char second = text.at(i);
                    if ((first == '\n' && second == '\r') || (first == '\r' && second == '\n'))
                        ++i;
                }
            } else if (ch == '"') {
                inQuotes = !inQuotes;
                ++i;
            } else if ((ch == '\n' || ch == '\r') && !inQuotes) {
                end = i;
            } else if (ch == ';' && !inQuotes) {
                // The line ends at the ';' while i runs on to the line break, so the comment's
                // text is not taken for a new line.
                end = i;
                while (i < text.size() && text.at(i) != '\n' && text.at(i) != '\r')
                    ++i;
            } else {
                ++i;
            }
        }
        // The text ran out before a line break. After a final backslash i can be one past the end,
        // hence the qMin.
        if (end < 0)
            end = qMin(i, int(text.size()));
        // A comment line has its ';' at start, so end equals start and nothing is added.
        if (end > start)
            lines << text.mid(start, end - start);
    }
    return lines;
}

} // namespace

void SettingsFormat::install()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Registers once only: every registerFormat() call makes a new format, and settings already
    // opened with the first would no longer match in watch().
    if (registered == QSettings::InvalidFormat)
        registered = QSettings::registerFormat(QStringLiteral("conf"), &SettingsFormat::read,
                                               &SettingsFormat::write);
    // Applies to QSettings objects created from now on without a format of their own, so this
    // belongs before the first of them.
    QSettings::setDefaultFormat(registered);
#endif
}

QSettings::Format SettingsFormat::format()
{
    return registered;
}

SettingsFormat *SettingsFormat::instance()
{
    // Created at first use and shared by all watched settings, so one connection to writeFailed
    // hears about each of them.
    static SettingsFormat *reporter = new SettingsFormat;
    return reporter;
}

QByteArray SettingsFormat::text(const QSettings::SettingsMap &settings)
{
    // Sections by the key's first part; the keys without one in [General].
    QMap<QString, QSettings::SettingsMap> sections;
    // Only the first '/' splits: "window/main/size" goes to section "window" as "main/size",
    // written main\size. The maps are sorted, so equal settings give equal bytes, which written()
    // relies on; the empty section sorts first.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        sections[section].insert(slash < 0 ? it.key() : it.key().mid(slash + 1), it.value());
    }
    QByteArray text;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!text.isEmpty())
            text += '\n';
        // [General] stands for keys without a section, so a real section of that name, in any
        // letter case, gets a '%' in front, which parse() takes off again.
        QByteArray name;
        appendKey(name, section.key());
        if (name.isEmpty())
            name = "General";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            name.prepend('%');
        text += '[' + name + "]\n";
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            appendKey(text, it.key());
            text += '=';
            appendValue(text, it.value());
            text += '\n';
        }
    }
    return text;
}

QSettings::SettingsMap SettingsFormat::parse(const QByteArray &text)
{
    QSettings::SettingsMap settings;
    // Holds the prefix for the keys that follow, with its '/' included; empty for [General].
    QString section;
    for (const QByteArray &line : logicalLines(text)) {
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            // For "[window]" close is 7 and the name is the 6 characters between the brackets.
            // Without a ']' the rest of the line is the name.
            const QByteArray name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
            else
                section = keyFrom(name) + QLatin1Char('/');
            continue;
        }
        // The first '=' outside quotes.
        int equals = -1;
        bool inQuotes = false;
        for (int i = 0; i < line.size() && equals < 0; ++i) {
            if (line.at(i) == '\\')
                ++i;
            else if (line.at(i) == '"')
                inQuotes = !inQuotes;
            else if (line.at(i) == '=' && !inQuotes)
                equals = i;
        }
        // A line without '=' or with nothing before it is ignored, not treated as an error.
        if (equals <= 0)
            continue;
        // Blanks around the name are dropped. If a key occurs twice, the later line wins, as
        // insert() replaces the value.
        const QString key = keyFrom(line.left(equals).trimmed());
        if (!key.isEmpty())
            settings.insert(section + key, valueFrom(line.mid(equals + 1)));
    }
    return settings;
}

bool SettingsFormat::read(QIODevice &device, QSettings::SettingsMap &settings)
{
    // Parsing has no failure case: a damaged file yields whatever lines can be read.
    settings = parse(device.readAll());
    return true;
}

bool SettingsFormat::write(QIODevice &device, const QSettings::SettingsMap &settings)
{
    const QByteArray bytes = text(settings);
    int error = 0;
    auto *file = qobject_cast<QFileDevice *>(&device);
    // The flush sends out anything QFileDevice still buffers before the descriptor is written
    // directly, or the two could end up out of order. Devices without a descriptor take the branch
    // below.
    if (file && file->handle() >= 0 && file->flush()) {
        // Straight into the descriptor, every byte checked, and synced before QSettings renames
        // the file into place.
        error = SavedFile::writeAll(file->handle(), bytes.constData(), bytes.size());
#ifdef Q_OS_UNIX
        // EINVAL means that this kind of file cannot be synced at all, which says nothing against
        // the data written.
        if (error == 0 && ::fsync(file->handle()) != 0 && errno != EINVAL)
            error = errno;
#endif
    } else if (device.write(bytes) != bytes.size() || (file && !file->flush())) {
        // This path gives no errno to rely on, so a general I/O error stands in.
        error = EIO;
    }
    if (error == 0)
        return true;
    // QSettings does not put the file in place after this: the old one stays.
    writeFailure = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

void SettingsFormat::watch(QSettings *settings)
{
    if (registered != QSettings::InvalidFormat && settings->format() == registered)
        settings->installEventFilter(instance());
}

bool SettingsFormat::written(QSettings &settings)
{
    // What the file should hold: this program's keys, without the organisation's and the
    // system's that QSettings falls back on.
    QSettings own(settings.format(), settings.scope(), settings.organizationName(),
                  settings.applicationName());
    // Otherwise allKeys() would list fallback keys that were never meant for this file, and the
    // comparison would fail.
    own.setFallbacksEnabled(false);
    QSettings::SettingsMap meant;
    for (const QString &key : own.allKeys())
        meant.insert(key, own.value(key));
    QFile file(settings.fileName());
    // A file that cannot be opened counts as empty, which matches only when no keys are meant to
    // be stored.
    const QByteArray onDisk = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Compares the written form, not the maps: parsing loses types, so an int 5 and the "5" read
    // back differ as variants but give the same text.
    return text(parse(onDisk)) == text(meant);
}

bool SettingsFormat::eventFilter(QObject *watched, QEvent *event)
{
    // QSettings posts itself an UpdateRequest after a change and saves when it arrives; other
    // events pass through.
    if (event->type() != QEvent::UpdateRequest)
        return QObject::eventFilter(watched, event);
    // What QSettings would do here, and then a look at the file.
    auto *settings = static_cast<QSettings *>(watched);
    // Drops a reason left by an earlier save, so that the one found after sync() belongs to this
    // file.
    writeFailure.clear();
    settings->sync();
    if (!written(*settings)) {
        QString reason = writeFailure;
        // No reason means that write() reported no failure, perhaps because it was never reached,
        // so the folder is examined next and a general I/O error is the last resort.
        if (reason.isEmpty())
            reason = SavedFile::folderProblem(settings->fileName());
        if (reason.isEmpty())
            reason = QString::fromLocal8Bit(std::strerror(EIO));
        emit writeFailed(reason);
    }
    writeFailure.clear();
    // Consumes the event, as the save has been done here and QSettings need not repeat it.
    return true;
}
