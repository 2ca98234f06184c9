#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class QFile;
class QJsonObject;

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

// A report file that several devices and processes append to, in the format its name's suffix
// says: CSV (a header line first) for .csv; an SQLite database for .sqlite or .db; else one JSON
// object a line (.jsonl, .ndjson). The three hold the same columns. A CSV or JSON-lines record is
// appended under a lock file beside the report and in one write, every byte checked; a write
// that falls short (a full disk) is cut off again, so the file never holds half a record. A CSV
// report begun by an older version gets records in the columns its header names. A database
// takes each record in a transaction of its own, under SQLite's locking (ReportDatabase). Only a
// regular file is a report, and only an SQLite database (or an empty file) is written as one.
class JobReport
{
public:
    static constexpr int LockWaitMs = 10000; // longest wait for the lock before giving up

    enum class Format { Csv, JsonLines, Database };

    explicit JobReport(const QString &path);

    QString path() const { return file; }
    Format format() const { return formatOf(file); }
    // The format a report's name asks for (its suffix, in any case).
    static Format formatOf(const QString &path);
    // Whether the name ends in a report's suffix: .csv, .jsonl, .ndjson, .sqlite or .db.
    static bool knownSuffix(const QString &path);

    // Whether records can be appended (creates the file when it does not exist); lockWaitMs: how
    // long a database locked elsewhere is waited for.
    bool check(QString *error, int lockWaitMs = LockWaitMs) const;
    // Appends record; the lock as SerialCounter::take has it.
    bool append(const JobRecord &record, QString *error, int lockWaitMs = LockWaitMs,
                bool *busy = nullptr) const;

    // "报告文件 NAME：reason".
    QString failure(const QString &reason) const;

    // The columns of every format, in the order of a CSV line (JSON lines hold the images and
    // their digests together, as "images": [{"file", "sha256"}]).
    static QStringList columns();
    // Whether a column holds a whole number (JSON numbers, SQLite integers).
    static bool integerColumn(const QString &column);
    // The record's fields as texts, in the order of columns().
    static QStringList fields(const JobRecord &record);

    static QByteArray csvHeader();
    static QByteArray csvLine(const JobRecord &record);
    // The record in the columns given, in their order (a column not known: an empty field).
    static QByteArray csvLine(const JobRecord &record, const QStringList &columns);
    static QByteArray jsonLine(const JobRecord &record);
    static QJsonObject jsonObject(const JobRecord &record);
    // A JSON-lines record's fields as the texts fields() gives (the reverse of jsonObject); a
    // value of the wrong type stays as a text that does not read as its column's.
    static QHash<QString, QString> fieldTexts(const QJsonObject &object);

private:
    bool appendToFile(const JobRecord &record, QString *error, int lockWaitMs, bool *busy) const;
    // The columns an existing CSV report's header names (empty for an empty file); false with
    // the reason when the file has no report's header.
    bool csvColumns(QStringList *columns, QString *error) const;
    // Opens the report for appending; false with the refusal.
    bool open(QFile &report, QString *error) const;

    QString file;
};
