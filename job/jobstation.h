#pragma once

#include "job/jobdownload.h"
#include "job/jobreport.h"
#include "job/serialcounter.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

// A job as a station runs it on device after device, several at once and in several processes:
// each device gets its number from the counter and its own plan as it starts; when it ends, its
// number is consumed if the run succeeded (verification included, when the job verifies) and
// given back otherwise, and a record goes into the report. Front ends run the plans.
class JobStation
{
public:
    // One device's run.
    struct Device {
        QString port;
        QString usbSerial;   // when known
        QString usbLocation; // when known
        std::optional<quint64> serialNumber;
        QByteArray serialData; // the serial number's bytes as the device is sent them
        DownloadPlan plan;     // refused (plan.error) when the device cannot be run: send nothing
        QElapsedTimer clock;
    };

    // report: the report file, empty for none.
    JobStation(const JobDownload &download, const QString &report);

    const JobDownload &download() const { return job; }
    QString reportPath() const { return report ? report->path() : QString(); }
    // Whether the counter can be read and the report written: before the first device.
    bool check(QString *error) const;

    Device begin(const QString &port, const QString &usbSerial = QString(),
                 const QString &usbLocation = QString());
    // Ends a device's run with its exit code (0: success) and bootldr's name for its outcome,
    // the retries it used and allowed a frame (-1: the job's). Returns what went wrong with the
    // counter or the report, empty when nothing did.
    QString finish(const Device &device, int exitCode, const QString &outcome,
                   const QString &message, int retries = 0, int retryLimit = -1);

private:
    JobDownload job;
    std::unique_ptr<SerialCounter> counter;
    std::unique_ptr<JobReport> report;
    QList<JobRecord::Image> images;
};
