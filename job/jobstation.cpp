#include "job/jobstation.h"

#include <QFileInfo>
#include <QSysInfo>

JobStation::JobStation(const JobDownload &download, const QString &reportPath) : job(download)
{
    if (const std::optional<SerialNumber> &serial = job.job().serialNumber)
        counter = std::make_unique<SerialCounter>(serial->counter, serial->start, serial->step,
                                                  serial->maxValue());
    if (!reportPath.isEmpty())
        report = std::make_unique<JobReport>(reportPath);
    for (const JobDownload::ImageFile &file : job.files())
        images.append({QFileInfo(file.path).fileName(), file.sha256});
}

bool JobStation::check(QString *error) const
{
    quint64 next = 0;
    QList<quint64> unused;
    return (!counter || counter->peek(&next, &unused, error)) && (!report || report->check(error));
}

JobStation::Device JobStation::begin(const QString &port, const QString &usbSerial,
                                     const QString &usbLocation)
{
    Device device;
    device.clock.start();
    device.port = port;
    device.usbSerial = usbSerial;
    device.usbLocation = usbLocation;
    if (counter) {
        QString error;
        device.serialNumber = counter->take(&error);
        if (!device.serialNumber) {
            device.plan.error = error;
            return device;
        }
        device.serialData =
            job.job().serialNumber->bytes(*device.serialNumber).value_or(QByteArray());
    }
    device.plan = job.plan(device.serialNumber);
    return device;
}

QString JobStation::finish(const Device &device, int exitCode, const QString &outcome,
                           const QString &message, int retries, int retryLimit)
{
    QStringList problems;
    QString error;
    if (counter && device.serialNumber && exitCode != 0 &&
        !counter->giveBack(*device.serialNumber, &error))
        problems << error;

    if (report) {
        JobRecord record;
        record.time = QDateTime::currentDateTimeUtc();
        record.station = QSysInfo::machineHostName();
        record.port = device.port;
        record.usbSerial = device.usbSerial;
        record.usbLocation = device.usbLocation;
        record.job = job.path();
        record.jobSha256 = job.sha256();
        record.images = images;
        record.serialNumber = device.serialNumber;
        record.serialData = device.serialData;
        record.retryLimit = retryLimit >= 0 ? retryLimit : job.job().retries;
        record.retries = retries;
        record.outcome = outcome;
        record.exitCode = exitCode;
        record.message = message;
        record.elapsedMs = device.clock.elapsed();
        if (!report->append(record, &error))
            problems << error;
    }
    return problems.join(QLatin1Char('\n'));
}
