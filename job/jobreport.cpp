#include "job/jobreport.h"

#include "job/filelock.h"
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

#include <cstring>

namespace
{

const QStringList CsvColumns = {
    QStringLiteral("time"),          QStringLiteral("station"),
    QStringLiteral("port"),          QStringLiteral("usb_serial"),
    QStringLiteral("usb_location"),  QStringLiteral("job"),
    QStringLiteral("job_sha256"),    QStringLiteral("images"),
    QStringLiteral("images_sha256"), QStringLiteral("serial_number"),
    QStringLiteral("serial_data"),   QStringLiteral("retry_limit"),
    QStringLiteral("retries"),       QStringLiteral("outcome"),
    QStringLiteral("exit_code"),     QStringLiteral("message"),
    QStringLiteral("elapsed_ms"),    QStringLiteral("serial_use"),
    QStringLiteral("operator"),      QStringLiteral("batch"),
    QStringLiteral("work_order"),    QStringLiteral("device_id"),
};

// A CSV field: quoted when it holds a separator, a quote or a line break (RFC 4180).
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString hex(const QByteArray &bytes)
{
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

bool JobReport::csv() const
{
    return QFileInfo(file).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

QString JobReport::failure(const QString &reason) const
{
    return QCoreApplication::translate("Job", "报告文件 %1：%2")
        .arg(QDir::toNativeSeparators(file), SystemErrorText::forFile(file, reason));
}

bool JobReport::open(QFile &report, QString *error) const
{
    // Never a pipe or a device: opening one may wait for a reader, and a record written there
    // could not be taken back.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        *error = failure(QCoreApplication::translate("Job", "不是普通文件"));
        return false;
    }
    report.setFileName(file);
    if (!report.open(QIODevice::Append | QIODevice::Unbuffered)) {
        *error = failure(report.errorString());
        return false;
    }
    return true;
}

bool JobReport::check(QString *error) const
{
    QFile report;
    return open(report, error);
}

QByteArray JobReport::csvHeader()
{
    return CsvColumns.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray JobReport::csvLine(const JobRecord &r)
{
    QStringList names;
    QStringList digests;
    for (const JobRecord::Image &image : r.images) {
        names << image.name;
        digests << QString::fromLatin1(image.sha256.toHex());
    }
    const QStringList fields = {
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
    QStringList line;
    for (const QString &field : fields)
        line << csvField(field);
    return line.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QByteArray JobReport::jsonLine(const JobRecord &r)
{
    QJsonArray images;
    for (const JobRecord::Image &image : r.images)
        images.append(
            QJsonObject{{QStringLiteral("file"), image.name},
                        {QStringLiteral("sha256"), QString::fromLatin1(image.sha256.toHex())}});
    // The serial number as text: JSON readers keep numbers exact only up to 2^53.
    const QJsonObject record{
        {QStringLiteral("time"), timeText(r.time)},
        {QStringLiteral("station"), r.station},
        {QStringLiteral("port"), r.port},
        {QStringLiteral("usb_serial"), r.usbSerial},
        {QStringLiteral("usb_location"), r.usbLocation},
        {QStringLiteral("job"), r.job},
        {QStringLiteral("job_sha256"), QString::fromLatin1(r.jobSha256.toHex())},
        {QStringLiteral("images"), images},
        {QStringLiteral("serial_number"),
         r.serialNumber ? QJsonValue(QString::number(*r.serialNumber)) : QJsonValue()},
        {QStringLiteral("serial_data"), hex(r.serialData)},
        {QStringLiteral("retry_limit"), r.retryLimit},
        {QStringLiteral("retries"), r.retries},
        {QStringLiteral("outcome"), r.outcome},
        {QStringLiteral("exit_code"), r.exitCode},
        {QStringLiteral("message"), r.message},
        {QStringLiteral("elapsed_ms"), r.elapsedMs},
        {QStringLiteral("serial_use"), JobRecord::serialUseName(r.serialUse)},
        {QStringLiteral("operator"), r.operatorName},
        {QStringLiteral("batch"), r.batch},
        {QStringLiteral("work_order"), r.workOrder},
        {QStringLiteral("device_id"), hex(r.deviceId)},
    };
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

bool JobReport::append(const JobRecord &record, QString *error, int lockWaitMs, bool *busy) const
{
    const QString lockPath = file + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    QString reason;
    if (!lockFileWithin(lock, lockPath, lockWaitMs, &reason, busy)) {
        *error = failure(reason);
        return false;
    }
    QFile report;
    if (!open(report, error))
        return false;
    const qint64 before = report.size();
    QByteArray bytes = csv() ? csvLine(record) : jsonLine(record);
    if (csv() && before == 0)
        bytes.prepend(csvHeader());
    const int failed = SavedFile::writeAll(int(report.handle()), bytes.constData(), bytes.size());
    if (failed != 0) {
        report.resize(before); // never half a record
        *error = failure(QString::fromLocal8Bit(std::strerror(failed)));
        return false;
    }
    return true;
}
