#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;

// One device's run of a job, as the report keeps it.
struct JobRecord {
    struct Image {
        QString name; // the file's name, without its folder
        QByteArray sha256;
    };

    QDateTime time;  // when the run ended
    QString station; // the host's name
    QString port;
    QString usbSerial;   // the adapter's USB serial number, when known
    QString usbLocation; // where the adapter is plugged in (usb-path), when known
    QString job;         // the job file
    QByteArray jobSha256;
    QList<Image> images;
    std::optional<quint64> serialNumber; // the number tried, whether or not it was consumed
    QByteArray serialData;               // the bytes it was written as
    // What became of the number: on a device that passed; spent on one that failed after its
    // bytes were sent (never handed out again); back in the counter for the next device; or
    // meant to go back but the counter could not take it (a gap).
    enum class SerialUse { None, Used, Spent, Returned, Lost };
    SerialUse serialUse = SerialUse::None;
    // The report's name of each ("used", "spent", "returned", "lost"; empty for None).
    static QString serialUseName(SerialUse use);
    int retryLimit = 0; // retries of a frame the run allowed
    int retries = 0;    // retries the run used, over all its frames
    QString outcome;    // as bootldr's JSON events name it: "completed", ...
    int exitCode = 0;
    QString message; // the last word on the run: why it failed
    qint64 elapsedMs = 0;
    // Who ran it and for what, as the station was told (empty when not).
    QString operatorName;
    QString batch;
    QString workOrder;
    QByteArray deviceId; // what the job's identity read returned from the device, when it has one
};

// A report file that several devices and processes append to: CSV (a header line first) when
// its name ends in .csv, else one JSON object a line. A record is appended under a lock file
// beside it and in one write, every byte checked; a write that falls short (a full disk) is cut
// off again, so the file never holds half a record. Only a regular file is a report.
class JobReport
{
public:
    static constexpr int LockWaitMs = 10000; // longest wait for the lock before giving up

    explicit JobReport(const QString &path);

    QString path() const { return file; }
    // Whether records can be appended (creates the file when it does not exist).
    bool check(QString *error) const;
    // Appends record; the lock as SerialCounter::take has it.
    bool append(const JobRecord &record, QString *error, int lockWaitMs = LockWaitMs,
                bool *busy = nullptr) const;

    // "报告文件 NAME：reason".
    QString failure(const QString &reason) const;

    static QByteArray csvHeader();
    static QByteArray csvLine(const JobRecord &record);
    static QByteArray jsonLine(const JobRecord &record);

private:
    bool csv() const;
    // Opens the report for appending; false with the refusal.
    bool open(QFile &report, QString *error) const;

    QString file;
};
