/*
 * Turns a report file back into job records. read() picks the format, and each format's path
 * produces the same thing: rows of texts by column name. CSV and JSON lines also fill lines, one
 * entry for each row, so that a malformed record can be named by its line; the database leaves it
 * empty. record() then converts the rows, and the filter sees only converted records, so one
 * malformed record refuses the report even if the filter would have dropped it.
 */
#include "job/reportreader.h"

#include "job/csvreader.h"
#include "job/reportdatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

QString lineFailure(int line, const QString &why)
{
    return QCoreApplication::translate("Job", "第 %1 行：%2").arg(line).arg(why);
}

// An empty or unknown name gives None, so a report without this column still reads.
JobRecord::SerialUse serialUse(const QString &name)
{
    for (JobRecord::SerialUse use : {JobRecord::SerialUse::Used, JobRecord::SerialUse::Spent,
                                     JobRecord::SerialUse::Returned, JobRecord::SerialUse::Lost})
        if (JobRecord::serialUseName(use) == name)
            return use;
    return JobRecord::SerialUse::None;
}

} // namespace

ReportReader::ReportReader(const QString &path) : file(path) {}

// Only the time, the serial number and the whole numbers can refuse a record; a missing text
// column just gives an empty text.
bool ReportReader::record(const QHash<QString, QString> &fields, JobRecord *r, QString *why)
{
    auto text = [&fields](const char *column) { return fields.value(QLatin1String(column)); };
    auto refuse = [why](const char *column, const QString &value) {
        *why = QCoreApplication::translate("Job", "%1 的值“%2”无法读取")
                   .arg(QLatin1String(column), value);
        return false;
    };
    *r = JobRecord();
    r->time = QDateTime::fromString(text("time"), Qt::ISODateWithMs);
    if (!r->time.isValid())
        return refuse("time", text("time"));
    r->station = text("station");
    r->port = text("port");
    r->usbSerial = text("usb_serial");
    r->usbLocation = text("usb_location");
    r->job = text("job");
    r->jobSha256 = QByteArray::fromHex(text("job_sha256").toLatin1());
    const QStringList names = text("images").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList digests = text("images_sha256").split(QLatin1Char(';'));
    // Names and digests pair up by position, which is why the split above keeps empty digests:
    // images "a;b" with digests ";ff" leave a without a digest and give ff to b. Past the end of
    // the list, value(i) gives an empty text.
    for (int i = 0; i < names.size(); ++i)
        r->images.append({names.at(i), QByteArray::fromHex(digests.value(i).toLatin1())});
    // An empty text is skipped, not parsed, since toULongLong would fail on it and refuse the
    // record.
    if (!text("serial_number").isEmpty()) {
        bool ok = false;
        r->serialNumber = text("serial_number").toULongLong(&ok);
        if (!ok)
            return refuse("serial_number", text("serial_number"));
    }
    r->serialData = QByteArray::fromHex(text("serial_data").toLatin1());
    // The whole numbers; empty (a column an older report lacks) is 0.
    auto integer = [&text](const char *column, qint64 *value) {
        // ok starts true for an empty text, otherwise the parse sets it: "" gives 0, "12" gives
        // 12, and "x" refuses the record.
        bool ok = text(column).isEmpty();
        *value = ok ? 0 : text(column).toLongLong(&ok);
        return ok;
    };
    qint64 retryLimit = 0;
    qint64 retries = 0;
    qint64 exitCode = 0;
    for (const auto &[column, value] :
         {std::pair<const char *, qint64 *>{"retry_limit", &retryLimit},
          {"retries", &retries},
          {"exit_code", &exitCode},
          {"elapsed_ms", &r->elapsedMs}})
        if (!integer(column, value))
            return refuse(column, text(column));
    r->retryLimit = int(retryLimit);
    r->retries = int(retries);
    r->exitCode = int(exitCode);
    r->outcome = text("outcome");
    r->message = text("message");
    r->serialUse = serialUse(text("serial_use"));
    r->operatorName = text("operator");
    r->batch = text("batch");
    r->workOrder = text("work_order");
    r->deviceId = QByteArray::fromHex(text("device_id").toLatin1());
    return true;
}

bool ReportReader::readCsv(const QByteArray &text, QList<QHash<QString, QString>> *rows,
                           QList<int> *lines, QString *error) const
{
    CsvReader reader(text);
    QStringList header;
    if (!reader.next(&header)) {
        if (!reader.failure().isEmpty())
            *error = lineFailure(1, reader.failure());
        // next() returns false at the end of the text and on a failure alike; failure() tells
        // which it was.
        return reader.failure().isEmpty(); // an empty file: no records
    }
    // record() refuses a row without a time, so a header that lacks the column cannot be a
    // report's.
    if (!header.contains(QStringLiteral("time"))) {
        *error = QCoreApplication::translate("Job", "第一行不是报告的表头");
        return false;
    }
    QStringList fields;
    while (reader.next(&fields)) {
        // Skipped before the field count is checked, which would refuse the line under a wider
        // header.
        if (fields == QStringList{QString()})
            continue; // an empty line
        if (fields.size() != header.size()) {
            *error = lineFailure(reader.line(),
                                 QCoreApplication::translate("Job", "有 %1 个字段，表头有 %2 个")
                                     .arg(fields.size())
                                     .arg(header.size()));
            return false;
        }
        QHash<QString, QString> row;
        // Values are stored by header name, not by position, so the columns may stand in another
        // order.
        for (int i = 0; i < header.size(); ++i)
            row.insert(header.at(i), fields.at(i));
        rows->append(row);
        lines->append(reader.line());
    }
    if (!reader.failure().isEmpty()) {
        *error = lineFailure(reader.line(), reader.failure());
        return false;
    }
    return true;
}

bool ReportReader::readJsonLines(const QByteArray &text, QList<QHash<QString, QString>> *rows,
                                 QList<int> *lines, QString *error) const
{
    const QList<QByteArray> all = text.split('\n');
    for (int i = 0; i < all.size(); ++i) {
        // This also removes the carriage return of a CRLF line end.
        const QByteArray line = all.at(i).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
        // A failed parse yields a null document, so this catches broken JSON as well as valid JSON
        // that is no object, such as [1]; parse.error picks the message.
        if (!document.isObject()) {
            *error = lineFailure(i + 1, parse.error != QJsonParseError::NoError
                                            ? parse.errorString()
                                            : QCoreApplication::translate("Job", "不是 JSON 对象"));
            return false;
        }
        rows->append(JobReport::fieldTexts(document.object()));
        // i counts the empty lines too, so the number is the line's place in the file.
        lines->append(i + 1);
    }
    return true;
}

bool ReportReader::read(const ReportFilter &filter, QList<JobRecord> *matching, int *total,
                        QString *error) const
{
    const JobReport report(file);
    QList<QHash<QString, QString>> rows;
    QList<int> lines; // where each row begins (CSV and JSON lines)
    QString reason;
    bool read = false;
    if (report.format() == JobReport::Format::Database) {
        read = ReportDatabase(file, JobReport::LockWaitMs, true).read(&rows, &reason);
    } else {
        QFile in(file);
        if (QFileInfo(file).isDir()) {
            reason = QCoreApplication::translate("Job", "不是普通文件");
        } else if (!in.open(QIODevice::ReadOnly)) {
            reason = in.errorString();
        } else {
            const QByteArray text = in.readAll();
            read = report.format() == JobReport::Format::Csv
                       ? readCsv(text, &rows, &lines, &reason)
                       : readJsonLines(text, &rows, &lines, &reason);
        }
    }
    if (!read) {
        *error = report.failure(reason);
        return false;
    }
    // Cleared only once the file has been read, so an unreadable report leaves the caller's list
    // and total as they were.
    matching->clear();
    *total = rows.size();
    for (int i = 0; i < rows.size(); ++i) {
        JobRecord record;
        // The class name is needed because the local variable record hides the method.
        if (!ReportReader::record(rows.at(i), &record, &reason)) {
            *error = report.failure(lines.isEmpty() ? reason : lineFailure(lines.at(i), reason));
            return false;
        }
        if (filter.matches(record))
            matching->append(record);
    }
    return true;
}
