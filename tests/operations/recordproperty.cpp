/*
 * Checks the reading of Intel HEX and S-record text by reading arbitrary bytes, inspecting the
 * runs that come out, and writing them back for a second reading. The two entry points differ only
 * in the parser, the writer and the format flag they pass on. Each input goes through the check
 * twice, as it is and with repaired records, and the second pass is reached only when the first
 * found no problem. Problems travel up as text, with an empty string for success.
 */
#include "recordproperty.h"

#include "imagewriter.h"
#include "operations/imagedata.h"
#include "operations/intelhex.h"
#include "operations/srecord.h"

#include <algorithm>
#include <cctype>

namespace
{

using Parser = QString (*)(const QByteArray &, const QString &, ImageData &);
using Writer = QByteArray (*)(const QMap<quint64, QByteArray> &);

// Lines that are hexadecimal digits after the record's prefix get the count and checksum that
// fit them, so that inputs reach the record semantics past the checksum test.
QByteArray repairRecords(const QByteArray &text, bool hex)
{
    const int prefix = hex ? 1 : 2;  // ":" or "S" and the type digit
    // The HEX minimum is count, two address bytes, type and checksum. It also keeps the writes to
    // the first and last byte below within bounds.
    const int minimum = hex ? 5 : 2; // bytes: header and checksum, or count and checksum
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        const bool cr = line.endsWith('\r');
        const QByteArray digits = line.mid(prefix, line.size() - prefix - (cr ? 1 : 0));
        // The prefix characters themselves are not examined, so a line with a wrong start is
        // repaired too and still tests how the parser takes it. Lines with odd or other digits
        // stay as they are.
        if (line.size() < prefix || digits.size() % 2 != 0 ||
            !std::all_of(digits.cbegin(), digits.cend(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
            continue;
        QByteArray bytes = QByteArray::fromHex(digits);
        if (bytes.size() < minimum)
            continue;
        // HEX counts the data alone, so 5 bytes are taken off; S-records count all that follows
        // the count. The new count must be in place before the sum is taken, since the checksum
        // covers it.
        bytes[0] = static_cast<char>(bytes.size() - (hex ? 5 : 1));
        quint8 sum = 0;
        for (int i = 0; i < bytes.size() - 1; ++i)
            sum += static_cast<quint8>(bytes.at(i));
        bytes[bytes.size() - 1] = static_cast<char>(hex ? quint8(0x100 - sum) : quint8(~sum));
        line = line.left(prefix) + bytes.toHex().toUpper() + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

// Returns an empty string when the text keeps the properties. A refusal by the parser is a valid
// result, as long as its message starts with the file name.
QString checkText(Parser parse, Writer write, const QByteArray &text)
{
    const QString name = QStringLiteral("fuzz.txt");
    ImageData image;
    const QString refusal = parse(text, name, image);
    if (!refusal.isEmpty())
        return refusal.startsWith(name) ? QString()
                                        : QStringLiteral("refusal without file name: ") + refusal;

    const QMap<quint64, QByteArray> runs = image.runs();
    quint64 nextFree = 0;
    qint64 total = 0;
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        if (run.value().isEmpty())
            return QStringLiteral("empty run at 0x%1").arg(run.key(), 0, 16);
        // Equality fails as well: after a run of 16 bytes at 0x100, nextFree is 0x110, and a run
        // starting there should have been joined to it. 0x111 is the first start allowed.
        if (run != runs.cbegin() && run.key() <= nextFree)
            return QStringLiteral("run at 0x%1 touches the one before").arg(run.key(), 0, 16);
        nextFree = run.key() + quint64(run.value().size());
        // nextFree is one past the last byte, so exactly 2^32 is still accepted: the run then ends
        // at 0xFFFFFFFF.
        if (nextFree > (quint64(1) << 32))
            return QStringLiteral("run at 0x%1 passes 32 bits").arg(run.key(), 0, 16);
        total += run.value().size();
    }
    // A data byte takes two hex digits, so more bytes than half the characters means that the
    // parser made some up.
    if (total > text.size() / 2)
        return QStringLiteral("%1 data bytes from %2 characters").arg(total).arg(text.size());

    // A fresh image, so that data from the first reading cannot hide bytes lost on the way through
    // the writer.
    ImageData again;
    const QString second = parse(write(runs), name, again);
    if (!second.isEmpty())
        return QStringLiteral("written back, refused: ") + second;
    if (again.runs() != runs)
        return QStringLiteral("written back, read to other data");
    return QString();
}

// The input as it is, then with its records' counts and checksums made right.
QString checkProperty(Parser parse, Writer write, bool hex, const std::uint8_t *data,
                      std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QString problem = checkText(parse, write, text);
    if (!problem.isEmpty())
        return problem;
    // Random changes mostly break a checksum and end in a refusal; the repaired text gets further,
    // to addresses and record types.
    return checkText(parse, write, repairRecords(text, hex));
}

} // namespace

QString checkIntelHexProperty(const std::uint8_t *data, std::size_t size)
{
    return checkProperty(parseIntelHex, writeIntelHex, true, data, size);
}

// Parser, writer and flag must belong to the same format; false selects the two-character prefix
// and the S-record checksum for the repair.
QString checkSRecordProperty(const std::uint8_t *data, std::size_t size)
{
    return checkProperty(parseSRecord, writeSRecord, false, data, size);
}
