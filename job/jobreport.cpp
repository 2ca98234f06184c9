/*
 * Turns the record of a finished run into one entry of a CSV, JSON-lines or SQLite report and
 * appends it. One column table serves all three formats: fields() renders the record as texts in
 * the table's order, and the writers pair those texts with the columns by index and type them by
 * kind. append() hands database reports to ReportDatabase and the rest to appendToFile(), which
 * must lock, open and measure the file, in that order, before it writes. The object itself holds
 * only the path, so each call looks at the file afresh.
 */
#include "job/jobreport.h"

#include "job/csvreader.h"
#include "job/filelock.h"
#include "job/reportdatabase.h"
#include "operations/savedfile.h"
#include "operations/systemerrortext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStringList>
#include <QVariant>

#include <cstring>

namespace
{

// What a column holds, for the formats that type their values.
enum class Kind {
    Text,
    Integer,
    SerialNumber, // a whole number of up to 64 bits: text in JSON (and SQLite), null when none
    Images,       // in JSON the list of images, with their digests
    ImageDigests, // in JSON inside the images' list
};

struct Column {
    QString name;
    Kind kind;
};

// The one list of a record's columns, in the order of a CSV line.
const QList<Column> &columnList()
{
    // fields() lists its texts in this same order and the two are matched by index, so a column
    // added here needs its text at the same place there.
    static const QList<Column> list = {
        {QStringLiteral("time"), Kind::Text},
        {QStringLiteral("station"), Kind::Text},
        {QStringLiteral("port"), Kind::Text},
        {QStringLiteral("usb_serial"), Kind::Text},
        {QStringLiteral("usb_location"), Kind::Text},
        {QStringLiteral("job"), Kind::Text},
        {QStringLiteral("job_sha256"), Kind::Text},
        {QStringLiteral("images"), Kind::Images},
        {QStringLiteral("images_sha256"), Kind::ImageDigests},
        {QStringLiteral("serial_number"), Kind::SerialNumber},
        {QStringLiteral("serial_data"), Kind::Text},
        {QStringLiteral("retry_limit"), Kind::Integer},
        {QStringLiteral("retries"), Kind::Integer},
        {QStringLiteral("outcome"), Kind::Text},
        {QStringLiteral("exit_code"), Kind::Integer},
        {QStringLiteral("message"), Kind::Text},
        {QStringLiteral("elapsed_ms"), Kind::Integer},
        {QStringLiteral("serial_use"), Kind::Text},
        {QStringLiteral("operator"), Kind::Text},
        {QStringLiteral("batch"), Kind::Text},
        {QStringLiteral("work_order"), Kind::Text},
        {QStringLiteral("device_id"), Kind::Text},
    };
    return list;
}

// The suffixes are in lower case and without the dot, as they are compared with a lowered
// QFileInfo::suffix().
const QStringList CsvSuffixes = {QStringLiteral("csv")};
const QStringList DatabaseSuffixes = {QStringLiteral("sqlite"), QStringLiteral("db")};
// Used by knownSuffix() alone: formatOf() takes any suffix outside the two lists above as JSON
// lines.
const QStringList JsonSuffixes = {QStringLiteral("jsonl"), QStringLiteral("ndjson")};

// A CSV field: quoted when it holds a separator, a quote or a line break (RFC 4180).
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on, so the outer pair stays single: 5"
    // disk, big becomes "5"" disk, big".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString timeText(const QDateTime &time)
{
    // UTC keeps records from stations in different time zones comparable. An invalid time gives an
    // empty text.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString hex(const QByteArray &bytes)
{
    // The bytes 0A FF give "0AFF", and no bytes give an empty text. Image and job digests do not
    // pass through here and stay in lower case.
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

QString JobRecord::serialUseName(SerialUse use)
{
    switch (use) {
    case SerialUse::Used:
        return QStringLiteral("used");
    case SerialUse::Spent:
        return QStringLiteral("spent");
    case SerialUse::Returned:
        return QStringLiteral("returned");
    case SerialUse::Lost:
        return QStringLiteral("lost");
    case SerialUse::None:
        break;
    }
    return QString();
}

JobReport::JobReport(const QString &path) : file(path) {}

JobReport::Format JobReport::formatOf(const QString &path)
{
    // Only what follows the last dot counts, so "run.csv.bak" is not a CSV report, while "RUN.CSV"
    // is.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (CsvSuffixes.contains(suffix))
        return Format::Csv;
    if (DatabaseSuffixes.contains(suffix))
        return Format::Database;
    return Format::JsonLines;
}

bool JobReport::knownSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return CsvSuffixes.contains(suffix) || DatabaseSuffixes.contains(suffix) ||
           JsonSuffixes.contains(suffix);
}

QStringList JobReport::columns()
{
    QStringList names;
    for (const Column &column : columnList())
        names << column.name;
    return names;
}

bool JobReport::integerColumn(const QString &name)
{
    // A serial number answers false although it is a whole number, because it is kept as text. So
    // does a name that is no column.
    for (const Column &column : columnList())
        if (column.name == name)
            return column.kind == Kind::Integer;
    return false;
}

QString JobReport::failure(const QString &reason) const
{
    // Both values go in with one arg() call, so a file name that holds "%2" is not itself filled
    // in.
    return QCoreApplication::translate("Job", "报告文件 %1：%2")
        .arg(QDir::toNativeSeparators(file), SystemErrorText::forFile(file, reason));
}

bool JobReport::open(QFile &report, QString *error) const
{
    // Never a pipe or a device: opening one may wait for a reader, and a record written there
    // could not be taken back.
    const QFileInfo info(file);
    // A path that does not exist passes, since opening it below creates the file.
    if (info.exists() && !info.isFile()) {
        *error = failure(QCoreApplication::translate("Job", "不是普通文件"));
        return false;
    }
    report.setFileName(file);
    // Append puts each write at the file's end. Unbuffered keeps no bytes back in the QFile, which
    // matters because appendToFile() writes through the file's descriptor.
    if (!report.open(QIODevice::Append | QIODevice::Unbuffered)) {
        *error = failure(report.errorString());
        return false;
    }
    return true;
}

bool JobReport::csvColumns(QStringList *names, QString *error) const
{
    names->clear();
    QFile report(file);
    if (!report.open(QIODevice::ReadOnly)) {
        *error = failure(report.errorString());
        return false;
    }
    // The header is the first line: column names never hold line breaks.
    const QByteArray header = report.readLine(64 * 1024);
    // No header yet: true with no names, and the first record appended brings the header with it.
    if (header.isEmpty())
        return true;
    QStringList fields;
    CsvReader reader(header);
    // The time column alone marks a report's header. Other columns may be absent or in another
    // order, as csvLine() places values by name.
    if (!reader.next(&fields) || !fields.contains(QStringLiteral("time"))) {
        *error = failure(QCoreApplication::translate("Job", "第一行不是报告的表头"));
        return false;
    }
    *names = fields;
    return true;
}

bool JobReport::check(QString *error, int lockWaitMs) const
{
    // A database waits for locks held elsewhere; the text formats below are checked without taking
    // their lock file, so lockWaitMs plays no part there.
    if (format() == Format::Database) {
        QString reason;
        if (ReportDatabase(file, lockWaitMs).prepare(&reason))
            return true;
        *error = failure(reason);
        return false;
    }
    QFile report;
    QStringList names;
    // A new file is left empty here and passes as CSV too. The header is read through a second
    // QFile, because this one is open for appending only.
    return open(report, error) && (format() != Format::Csv || csvColumns(&names, error));
}

QStringList JobReport::fields(const JobRecord &r)
{
    // Names and digests are gathered in one loop, so the nth digest belongs to the nth name: two
    // images give "a.bin;b.bin" and two digests joined likewise.
    QStringList names;
    QStringList digests;
    for (const JobRecord::Image &image : r.images) {
        names << image.name;
        digests << QString::fromLatin1(image.sha256.toHex());
    }
    // A run without a number gives an empty text, which jsonObject() and append() turn into null;
    // the number 0 gives "0" and stays distinct from it.
    const QStringList texts = {
        timeText(r.time),
        r.station,
        r.port,
        r.usbSerial,
        r.usbLocation,
        r.job,
        QString::fromLatin1(r.jobSha256.toHex()),
        names.join(QLatin1Char(';')),
        digests.join(QLatin1Char(';')),
        r.serialNumber ? QString::number(*r.serialNumber) : QString(),
        hex(r.serialData),
        QString::number(r.retryLimit),
        QString::number(r.retries),
        r.outcome,
        QString::number(r.exitCode),
        r.message,
        QString::number(r.elapsedMs),
        JobRecord::serialUseName(r.serialUse),
        r.operatorName,
        r.batch,
        r.workOrder,
        hex(r.deviceId),
    };
    // Catches a text or column left out, in debug builds, but not two texts that changed places.
    Q_ASSERT(texts.size() == columnList().size());
    return texts;
}

QByteArray JobReport::csvHeader()
{
    return columns().join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray JobReport::csvLine(const JobRecord &record)
{
    return csvLine(record, columns());
}

QByteArray JobReport::csvLine(const JobRecord &record, const QStringList &names)
{
    const QStringList all = columns();
    const QStringList texts = fields(record);
    QStringList line;
    // A column this code does not know still takes its place in the line, or the later values
    // would shift: the names time, note, port give three fields with the second empty.
    for (const QString &name : names) {
        const int index = all.indexOf(name);
        line << (index < 0 ? QString() : csvField(texts.at(index)));
    }
    return line.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QJsonObject JobReport::jsonObject(const JobRecord &r)
{
    const QStringList texts = fields(r);
    QJsonObject object;
    for (int i = 0; i < columnList().size(); ++i) {
        const Column &column = columnList().at(i);
        switch (column.kind) {
        case Kind::Text:
            object.insert(column.name, texts.at(i));
            break;
        case Kind::Integer:
            // Nothing is lost on the way through text, as fields() made it from a whole number.
            object.insert(column.name, texts.at(i).toLongLong());
            break;
        case Kind::SerialNumber:
            // As text: JSON readers keep numbers exact only up to 2^53.
            object.insert(column.name,
                          texts.at(i).isEmpty() ? QJsonValue() : QJsonValue(texts.at(i)));
            break;
        // Built from the record and not from the joined text, so an image name with a semicolon in
        // it stays one entry.
        case Kind::Images: {
            QJsonArray images;
            for (const JobRecord::Image &image : r.images)
                images.append(QJsonObject{
                    {QStringLiteral("file"), image.name},
                    {QStringLiteral("sha256"), QString::fromLatin1(image.sha256.toHex())}});
            object.insert(column.name, images);
            break;
        }
        // The digests already stand beside their files in the images' list, so the object gets no
        // key for this column.
        case Kind::ImageDigests:
            break;
        }
    }
    return object;
}

QHash<QString, QString> JobReport::fieldTexts(const QJsonObject &object)
{
    QHash<QString, QString> texts;
    for (const Column &column : columnList()) {
        const QJsonValue value = object.value(column.name);
        switch (column.kind) {
        case Kind::Text:
        case Kind::SerialNumber:
            // A missing key reads as empty just as null does, so a line without the column is
            // still accepted. A number or a list where text belongs becomes "?".
            texts.insert(column.name, value.isString() || value.isNull() || value.isUndefined()
                                          ? value.toString()
                                          : QStringLiteral("?"));
            break;
        case Kind::Integer:
            // Fixed notation without decimals keeps large values readable as integers: 1500000
            // would otherwise become "1.5e+06".
            texts.insert(column.name, value.isDouble() ? QString::number(value.toDouble(), 'f', 0)
                                                       : value.toVariant().toString());
            break;
        case Kind::Images: {
            QStringList names;
            QStringList digests;
            // A value that is no array gives two empty texts. An entry that is no object adds an
            // empty name and an empty digest, so the pairs stay aligned.
            for (const QJsonValue &image : value.toArray()) {
                names << image.toObject().value(QStringLiteral("file")).toString();
                digests << image.toObject().value(QStringLiteral("sha256")).toString();
            }
            texts.insert(column.name, names.join(QLatin1Char(';')));
            texts.insert(QStringLiteral("images_sha256"), digests.join(QLatin1Char(';')));
            break;
        }
        // Filled in by the images' case above.
        case Kind::ImageDigests:
            break;
        }
    }
    return texts;
}

QByteArray JobReport::jsonLine(const JobRecord &record)
{
    // Compact output escapes line breaks inside texts, so the one added here is the only one and
    // ends the record.
    return QJsonDocument(jsonObject(record)).toJson(QJsonDocument::Compact) + '\n';
}

bool JobReport::append(const JobRecord &record, QString *error, int lockWaitMs, bool *busy) const
{
    if (format() != Format::Database)
        return appendToFile(record, error, lockWaitMs, busy);
    QHash<QString, QVariant> values;
    const QStringList texts = fields(record);
    for (int i = 0; i < columnList().size(); ++i) {
        const Column &column = columnList().at(i);
        // Integers are bound as numbers. A serial number stays text because SQLite's integers are
        // signed: 18446744073709551615 is beyond their maximum of 9223372036854775807.
        if (column.kind == Kind::Integer)
            values.insert(column.name, texts.at(i).toLongLong());
        else if (column.kind == Kind::SerialNumber && texts.at(i).isEmpty())
            values.insert(column.name, QVariant()); // NULL: no number
        else
            values.insert(column.name, texts.at(i));
    }
    QString reason;
    if (ReportDatabase(file, lockWaitMs).append(values, &reason, busy))
        return true;
    *error = failure(reason);
    return false;
}

bool JobReport::appendToFile(const JobRecord &record, QString *error, int lockWaitMs,
                             bool *busy) const
{
    const QString lockPath = file + QStringLiteral(".lock");
    // Declared before the report file, so on every return the file is closed first and the lock
    // released after it.
    QLockFile lock(lockPath);
    QString reason;
    if (!lockFileWithin(lock, lockPath, lockWaitMs, &reason, busy)) {
        *error = failure(reason);
        return false;
    }
    QFile report;
    if (!open(report, error))
        return false;
    // Must be read under the lock: it is both the test for a new file and the point a failed write
    // is cut back to. If 60 of 200 bytes reach a file of 1000, it returns to 1000; a record
    // another process added in between would be cut off too.
    const qint64 before = report.size();
    QByteArray bytes;
    if (format() == Format::Csv) {
        // A report begun by an older version keeps its own columns, so that no line is shifted.
        QStringList names;
        if (before > 0 && !csvColumns(&names, error))
            return false;
        // In an empty file the header and first record go out in one write, so a failure leaves
        // neither. Otherwise the record follows the header already there, in full or in that
        // header's columns.
        bytes = before == 0          ? csvHeader() + csvLine(record)
                : names == columns() ? csvLine(record)
                                     : csvLine(record, names);
    } else {
        bytes = jsonLine(record);
    }
    // The result is zero once all bytes are written, else the system's error number, which
    // strerror() below puts into words.
    const int failed = SavedFile::writeAll(int(report.handle()), bytes.constData(), bytes.size());
    if (failed != 0) {
        report.resize(before); // never half a record
        *error = failure(QString::fromLocal8Bit(std::strerror(failed)));
        return false;
    }
    return true;
}
