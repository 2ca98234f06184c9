// What a station keeps across devices and processes: serial numbers and their counter file,
// and report records in each format.

#include "job/jobreport.h"
#include "job/jobstation.h"
#include "job/reportfilter.h"
#include "job/reportreader.h"
#include "job/serialcounter.h"
#include "job/serialnumber.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

// QTest keeps column values in QVariants, so the enum has to be a registered metatype for
// addColumn and QFETCH to accept it.
Q_DECLARE_METATYPE(SerialNumber::Format)

class TestJobStation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs private slots in the order they are declared and pairs each function with the
    // one of the same name ending in _data. A failure in initTestCase keeps the rest from running.
    void initTestCase();
    void serialNumberBytes_data();
    void serialNumberBytes();
    void counterHandsOutAndTakesBack();
    void counterUnderContention();
    void counterRefusesWhatItCannotRead();
    void reportRecords_data();
    void reportRecords();
    void reportUnderContention_data();
    void reportUnderContention();
    void reportRefusesWhatIsNotOne_data();
    void reportRefusesWhatIsNotOne();
    void olderCsvHeaderKeepsItsColumns();
    void databaseLockedElsewhere();
    void stationConsumesOnlyOnSuccess_data();
    void stationConsumesOnlyOnSuccess();
    void stationWaitsWithoutBlocking_data();
    void stationWaitsWithoutBlocking();

private:
    QString file(const QString &name, const QByteArray &bytes);
    QByteArray read(const QString &path) const;

    // Shared by all functions and all data rows, so report and counter names must differ between
    // them: a report left by an earlier row would add its records to the next one's totals.
    QTemporaryDir dir;
};

QString TestJobStation::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // Opening for writing truncates, so a second call with the same name replaces the contents. A
    // failure ends the run with qFatal, since QVERIFY returns without a value and cannot be used
    // in a function that returns a path.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TestJobStation::read(const QString &path) const
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a caller expecting contents fails its
    // comparison; a missing file and an empty one look the same here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestJobStation::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestJobStation::serialNumberBytes_data()
{
    QTest::addColumn<SerialNumber::Format>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QByteArray>("bytes"); // empty: the format cannot write the value

    using F = SerialNumber::Format;
    // The low byte comes first: 0x12345678 becomes 78 56 34 12. The binary formats are given width
    // 0 and must still report their own size, 4 or 8 bytes.
    QTest::newRow("u32le") << F::U32Le << 0 << quint64(0x12345678)
                           << QByteArray::fromHex("78563412");
    // One more than the largest 32-bit value, 0xFFFFFFFF: refused, not cut to its low four bytes.
    QTest::newRow("u32le too large") << F::U32Le << 0 << quint64(0x100000000) << QByteArray();
    QTest::newRow("u64le largest")
        << F::U64Le << 0 << quint64(0xFFFFFFFFFFFFFFFFULL) << QByteArray(8, char(0xFF));
    QTest::newRow("decimal padded") << F::Decimal << 8 << quint64(1000) << QByteArray("00001000");
    // 999 just fills three digits; 1000 in the next row needs a fourth and is refused instead of
    // losing a digit.
    QTest::newRow("decimal full width") << F::Decimal << 3 << quint64(999) << QByteArray("999");
    QTest::newRow("decimal too wide") << F::Decimal << 3 << quint64(1000) << QByteArray();
    // 18446744073709551615 is the largest u64 and has 20 digits, so no value needs a wider decimal
    // field.
    QTest::newRow("decimal of 20 digits")
        << F::Decimal << 20 << quint64(0xFFFFFFFFFFFFFFFFULL) << QByteArray("18446744073709551615");
    QTest::newRow("hex upper case") << F::Hex << 6 << quint64(0xABC) << QByteArray("000ABC");
    QTest::newRow("hex too wide") << F::Hex << 2 << quint64(0x100) << QByteArray();
}

void TestJobStation::serialNumberBytes()
{
    QFETCH(SerialNumber::Format, format);
    QFETCH(int, width);
    QFETCH(quint64, value);
    QFETCH(QByteArray, bytes);
    SerialNumber serial;
    serial.format = format;
    serial.width = width;
    const std::optional<QByteArray> written = serial.bytes(value);
    QCOMPARE(written.has_value(), !bytes.isEmpty());
    if (written) {
        QCOMPARE(*written, bytes);
        // size() is asked without a value, so it must agree with what bytes() really writes.
        QCOMPARE(written->size(), serial.size());
    }
}

void TestJobStation::counterHandsOutAndTakesBack()
{
    const QString path = dir.filePath("basic.counter");
    // Start 1000, step 10, limit 1030: the numbers are 1000, 1010, 1020 and 1030, four in all.
    SerialCounter counter(path, 1000, 10, 1030);
    QString error;
    QCOMPARE(counter.take(&error), std::optional<quint64>(1000)); // no file yet: the start
    QCOMPARE(counter.take(&error), std::optional<quint64>(1010));
    QCOMPARE(read(path), QByteArray("next=1020\n"));
    // A number given back goes out again first, the smallest first.
    QVERIFY(counter.giveBack(1010, &error));
    // Given back as 1010, then 1000, yet the file lists 1000 first: the order is the counter's
    // doing and not that of the calls.
    QVERIFY(counter.giveBack(1000, &error));
    QCOMPARE(read(path), QByteArray("next=1020\nunused=1000,1010\n"));
    QCOMPARE(counter.take(&error), std::optional<quint64>(1000));
    QCOMPARE(counter.take(&error), std::optional<quint64>(1010));
    QCOMPARE(counter.take(&error), std::optional<quint64>(1020));
    // The following number would be 1040, past the limit of 1030, so the file says next=none from
    // here on, and the next take fails without changing it.
    QCOMPARE(counter.take(&error), std::optional<quint64>(1030)); // the largest the format holds
    QVERIFY(!counter.take(&error));
    QVERIFY2(error.contains(QStringLiteral("序列号已用完")), qPrintable(error));
    QCOMPARE(read(path), QByteArray("next=none\n"));
    // Handed out again once one comes back.
    QVERIFY(counter.giveBack(1020, &error));
    // next=none stops only new numbers; the unused ones are still handed out.
    QCOMPARE(counter.take(&error), std::optional<quint64>(1020));

    // The largest u64 is handed out once, without wrapping round.
    SerialCounter top(dir.filePath("top.counter"), 0xFFFFFFFFFFFFFFFEULL, 1, 0xFFFFFFFFFFFFFFFFULL);
    QCOMPARE(top.take(&error), std::optional<quint64>(0xFFFFFFFFFFFFFFFEULL));
    QCOMPARE(top.take(&error), std::optional<quint64>(0xFFFFFFFFFFFFFFFFULL));
    QVERIFY(!top.take(&error));
}

void TestJobStation::counterUnderContention()
{
    // Devices of several processes at once: every number once, the counter advanced by all.
    constexpr int Threads = 4;
    constexpr int TakesEach = 25;
    const QString path = dir.filePath("busy.counter");
    std::vector<std::thread> workers;
    // Sized before the threads start, and each thread touches only its own list, so the lists need
    // no mutex. They are read only after the joins.
    std::vector<QList<quint64>> taken(Threads);
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&path, &taken, t] {
            // A counter object for each thread, all on one path, so the threads meet only through
            // the file and its lock, as separate processes would.
            SerialCounter counter(path, 1, 2, 1000000);
            for (int i = 0; i < TakesEach; ++i) {
                QString error;
                const std::optional<quint64> value = counter.take(&error);
                if (value)
                    taken[size_t(t)] << *value;
                // Every fifth one fails and gives its number back.
                if (value && i % 5 == 4 && counter.giveBack(*value, &error))
                    taken[size_t(t)].removeLast();
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    QSet<quint64> all;
    int count = 0;
    for (const QList<quint64> &list : taken) {
        for (quint64 value : list)
            all.insert(value);
        count += list.size();
    }
    QCOMPARE(count, Threads * TakesEach * 4 / 5);
    QCOMPARE(all.size(), count); // no number twice
    quint64 next = 0;
    QList<quint64> unused;
    QString error;
    QVERIFY(SerialCounter(path, 1, 2, 1000000).peek(&next, &unused, &error));
    // Handed out (kept or still unused) and consumed add up to what the counter advanced.
    QCOMPARE(quint64(count + unused.size()), (next - 1) / 2);
    for (quint64 value : unused)
        QVERIFY(!all.contains(value));
}

void TestJobStation::counterRefusesWhatItCannotRead()
{
    // The value begins with digits, so a lenient parser would read 12 and carry on from there; the
    // whole value has to be a number.
    const QString path = file("garbled.counter", "next=12x\n");
    SerialCounter counter(path, 1, 1, 100);
    QString error;
    QVERIFY(!counter.take(&error));
    QVERIFY2(error.contains("garbled.counter"), qPrintable(error));
    QCOMPARE(read(path), QByteArray("next=12x\n")); // left as it was

    // A lock held elsewhere is waited for; the counter is changed once it is free.
    const QString held = dir.filePath("held.counter");
    // The lock file is the counter's path with .lock added. Taking it here plays the part of
    // another process.
    QLockFile lock(held + ".lock");
    QVERIFY(lock.tryLock(0));
    // The lock is released from a second thread because take() blocks this one; it has to be still
    // waiting after 200 ms.
    std::thread release([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        lock.unlock();
    });
    QCOMPARE(SerialCounter(held, 7, 1, 100).take(&error), std::optional<quint64>(7));
    release.join();
}

void TestJobStation::reportRecords_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "records.csv";
    QTest::newRow("JSON lines") << "records.jsonl";
    QTest::newRow("SQLite") << "records.SQLite"; // the suffix in any case
}

void TestJobStation::reportRecords()
{
    QFETCH(QString, name);
    const QString path = dir.filePath(name);
    JobReport report(path);
    JobRecord record;
    // The 10 ms have to appear as .010 in the CSV text checked below.
    record.time = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    record.station = "bench-1";
    record.port = "/dev/ttyUSB0";
    record.usbSerial = "A9XK2";
    record.usbLocation = "1-1.2:1.0";
    // The comma and the quotes make the CSV writer quote this field and double the quotes inside
    // it.
    record.job = "/line/fw, \"final\".bljob";
    record.jobSha256 = QByteArray(32, '\x01');
    record.images = {{"fw.hex", QByteArray(32, '\x02')}, {"cal.bin", QByteArray(32, '\x03')}};
    record.serialNumber = 1000;
    record.serialData = "00001000";
    record.retryLimit = 2;
    record.retries = 5;
    record.outcome = "error-status";
    record.exitCode = 1;
    // Text outside ASCII and a line break: in CSV the break stays inside the quoted field, and in
    // JSON lines it must be escaped or the record would take two lines.
    record.message = "错误[4]：下载写入校验和错误\nsecond line";
    record.elapsedMs = 1234;
    record.serialUse = JobRecord::SerialUse::Spent;
    record.operatorName = "王工";
    record.deviceId = QByteArray::fromHex("DEADBEEF");
    QString error;
    QVERIFY2(report.check(&error), qPrintable(error));
    QVERIFY2(report.append(record, &error), qPrintable(error));
    // Copied before the number is reset, so that written is the first record and record the
    // second, which has no serial number.
    const JobRecord written = record;
    record.serialNumber.reset();
    QVERIFY(report.append(record, &error));

    // Read back whole, whatever the format.
    QList<JobRecord> back;
    int total = 0;
    QVERIFY2(ReportReader(path).read(ReportFilter(), &back, &total, &error), qPrintable(error));
    QCOMPARE(total, 2);
    // Comparing the two as JSON lines checks every field that jsonLine writes in one go.
    QCOMPARE(JobReport::jsonLine(back.at(0)), JobReport::jsonLine(written));
    QCOMPARE(JobReport::jsonLine(back.at(1)), JobReport::jsonLine(record));

    if (report.format() == JobReport::Format::Database) {
        // One table whose columns are the CSV's; no number is NULL.
        const QString connection = QStringLiteral("reportRecords");
        {
            // The block ends the life of the database and the query before removeDatabase is
            // called; Qt warns of a connection still in use if any of them is left.
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", connection);
            database.setDatabaseName(path);
            QVERIFY(database.open());
            QSqlQuery query(database);
            // rowid grows as rows are inserted, so the record with the number comes first.
            QVERIFY(query.exec("SELECT * FROM records ORDER BY rowid"));
            QVERIFY(query.next());
            QStringList columns;
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.record().fieldName(i);
            QCOMPARE(columns, JobReport::columns());
            QCOMPARE(query.value("serial_number").toString(), QStringLiteral("1000"));
            QCOMPARE(query.value("elapsed_ms").toLongLong(), 1234);
            QCOMPARE(query.value("message").toString(), written.message);
            QVERIFY(query.next());
            QVERIFY(query.value("serial_number").isNull());
            QVERIFY(!query.next());
        }
        QSqlDatabase::removeDatabase(connection);
        return;
    }
    const QByteArray text = read(path);
    if (name.endsWith(".csv")) {
        QVERIFY(text.startsWith(JobReport::csvHeader())); // the header once, first
        // The second append found the header in place and did not write it again.
        QCOMPARE(text.count("time,station"), 1);
        // record has lost its number by now, so this is the line of the second append, and the
        // file has to end with it.
        const QByteArray first = JobReport::csvLine(record);
        QVERIFY(text.endsWith(first));
        QVERIFY(first.contains("\"/line/fw, \"\"final\"\".bljob\""));
        QVERIFY(first.contains("fw.hex;cal.bin,"));
        QVERIFY(first.startsWith("2024-05-06T07:08:09.010Z,bench-1,/dev/ttyUSB0,A9XK2,1-1.2:1.0,"));
        // The empty field before 3030303031303030 is the missing serial number. The digits are the
        // serial data in hex: "00001000" is 30 for each 0 and 31 for the 1.
        QVERIFY(
            first.contains(",,3030303031303030,2,5,error-status,1,\"错误[4]"
                           "：下载写入校验和错误\nsecond line\",1234,spent,王工,,,DEADBEEF\r\n"));
        return;
    }
    const QList<QByteArray> lines = text.split('\n');
    // Two records, each ended by a line feed, split into three parts with the last one empty. The
    // line break in the message would make a fourth if it were not escaped.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.last().isEmpty());
    const QJsonObject object = QJsonDocument::fromJson(lines.first()).object();
    // The number is a string in JSON: read as a double it would be exact only up to 2^53, far
    // below the largest u64.
    QCOMPARE(object.value("serial_number").toString(), QStringLiteral("1000"));
    QCOMPARE(object.value("usb_location").toString(), QStringLiteral("1-1.2:1.0"));
    QCOMPARE(object.value("images").toArray().at(1).toObject().value("sha256").toString(),
             QStringLiteral("03").repeated(32));
    QCOMPARE(object.value("elapsed_ms").toInt(), 1234);
    QCOMPARE(object.value("retry_limit").toInt(), 2);
    QCOMPARE(object.value("retries").toInt(), 5);
    // isNull() is false for a key that is not there, so the key has to be present with the value
    // null.
    QVERIFY(QJsonDocument::fromJson(lines.at(1)).object().value("serial_number").isNull());
}

void TestJobStation::reportUnderContention_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("recordsEach");
    QTest::newRow("CSV") << "shared.csv" << 50;
    // Each record a transaction, synced: fewer.
    QTest::newRow("SQLite") << "shared.sqlite" << 15;
}

void TestJobStation::reportUnderContention()
{
    // Several processes append at once (threads, each with a report and connection of its own):
    // every record whole, on a line of its own.
    QFETCH(QString, name);
    QFETCH(int, recordsEach);
    constexpr int Threads = 4;
    const QString path = dir.filePath(name);
    std::vector<std::thread> workers;
    // Failures are counted and checked after the joins, because QVERIFY in a worker would only
    // return from the lambda.
    QAtomicInt failures = 0;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&path, &failures, recordsEach, t] {
            JobReport report(path);
            JobRecord record;
            record.time = QDateTime::currentDateTimeUtc();
            record.port = QStringLiteral("port-%1").arg(t);
            record.message = QString(2000, QLatin1Char('x')); // longer than a pipe's atomic write
            for (int i = 0; i < recordsEach; ++i) {
                // The index travels in the record, so that the order of each thread's records can
                // be checked when they are read back.
                record.elapsedMs = i;
                QString error;
                if (!report.append(record, &error))
                    failures.fetchAndAddRelaxed(1);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    QCOMPARE(failures.loadRelaxed(), 0);
    if (name.endsWith(".csv")) {
        const QList<QByteArray> lines = read(path).split('\n');
        // The header, 4 x 50 records and the empty part after the last line feed: 202.
        QCOMPARE(lines.size(), 1 + Threads * recordsEach + 1);
        // 22 columns make 21 commas, and no value here holds a comma or a line break, so two
        // interleaved records would show as a wrong count or a broken run of x.
        for (int i = 1; i < lines.size() - 1; ++i)
            QVERIFY2(lines.at(i).count(',') == 21 && lines.at(i).contains(QByteArray(2000, 'x')),
                     lines.at(i).left(80).constData());
    }
    QList<JobRecord> records;
    int total = 0;
    QString error;
    QVERIFY2(ReportReader(path).read(ReportFilter(), &records, &total, &error), qPrintable(error));
    QCOMPARE(total, Threads * recordsEach);
    QMap<QString, int> perPort;
    for (const JobRecord &record : qAsConst(records)) {
        QCOMPARE(record.message, QString(2000, QLatin1Char('x')));
        // The records of different ports may mix, but each port has its own count, starting at 0
        // when first seen, and its records must run 0, 1, 2 and so on.
        QCOMPARE(record.elapsedMs, qint64(perPort[record.port]++)); // in order, none missing
    }
    QCOMPARE(perPort.size(), Threads);
}

void TestJobStation::reportRefusesWhatIsNotOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text named .sqlite")
        << "notes.sqlite" << QByteArray("line 1\nline 2\n") << "SQLite";
    // One byte is less than the 16-byte string every SQLite database file begins with, so the
    // check must cope with a file too short to compare.
    QTest::newRow("short text named .db") << "tiny.db" << QByteArray("x") << "SQLite";
    QTest::newRow("CSV without a report's header")
        << "table.csv" << QByteArray("a,b,c\r\n1,2,3\r\n") << "";
}

void TestJobStation::reportRefusesWhatIsNotOne()
{
    // A file that is not a report of its format is never written into.
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString path = file(name, contents);
    JobReport report(path);
    QString error;
    QVERIFY(!report.check(&error));
    QVERIFY2(error.contains(name) && error.contains(reason), qPrintable(error));
    JobRecord record;
    record.time = QDateTime::currentDateTimeUtc();
    // Cleared so that the next check cannot pass on the text that check() left.
    error.clear();
    QVERIFY(!report.append(record, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    QCOMPARE(read(path), contents);
    QList<JobRecord> records;
    int total = 0;
    QVERIFY(!ReportReader(path).read(ReportFilter(), &records, &total, &error));
    // Reading must not change the file either; it is compared again after the reader has refused
    // it.
    QCOMPARE(read(path), contents);
}

void TestJobStation::olderCsvHeaderKeepsItsColumns()
{
    // A report begun before the last four columns were added: records go in its own columns.
    const QByteArray header = "time,station,port,usb_serial,usb_location,job,job_sha256,images,"
                              "images_sha256,serial_number,serial_data,retry_limit,retries,"
                              "outcome,exit_code,message,elapsed_ms,serial_use\r\n";
    const QByteArray old = "2024-05-06T07:08:09.010Z,b1,/dev/ttyUSB0,,,j,,,,7,,2,0,completed,0,"
                           ",99,used\r\n";
    const QString path = file("old.csv", header + old);
    JobRecord record;
    record.time = QDateTime(QDate(2024, 5, 7), QTime(1, 2, 3), Qt::UTC);
    record.port = "/dev/ttyUSB1";
    record.serialNumber = 8;
    record.outcome = "verify-failed";
    record.message = "a, \"b\"";
    record.elapsedMs = 42;
    record.serialUse = JobRecord::SerialUse::Spent;
    // The older header has no column for the operator or the device id, so these two values must
    // be dropped and not added at the end of the line.
    record.operatorName = "op";
    record.deviceId = "\x01";
    QString error;
    QVERIFY2(JobReport(path).check(&error), qPrintable(error));
    // A new JobReport, so append has to take the column layout from the file's own header and not
    // from what the object above saw.
    QVERIFY2(JobReport(path).append(record, &error), qPrintable(error));
    const QByteArray text = read(path);
    QVERIFY(text.startsWith(header + old));
    // Eighteen fields, as in the header, and the last is serial_use. What was in the file before
    // must be untouched, so only the bytes after it are compared.
    QCOMPARE(text.mid(header.size() + old.size()),
             QByteArray("2024-05-07T01:02:03.000Z,,/dev/ttyUSB1,,,,,,,8,,0,0,verify-failed,0,"
                        "\"a, \"\"b\"\"\",42,spent\r\n"));
    QList<JobRecord> records;
    int total = 0;
    QVERIFY2(ReportReader(path).read(ReportFilter(), &records, &total, &error), qPrintable(error));
    QCOMPARE(total, 2);
    QCOMPARE(records.at(0).serialNumber, std::optional<quint64>(7));
    QCOMPARE(records.at(0).elapsedMs, qint64(99));
    QCOMPARE(records.at(1).message, record.message);
    QCOMPARE(records.at(1).serialUse, JobRecord::SerialUse::Spent);
    QVERIFY(records.at(1).operatorName.isEmpty()); // no column for it
}

void TestJobStation::databaseLockedElsewhere()
{
    // Another station holds the database: a writer waits up to its lock wait, then says so and
    // leaves nothing behind; once the lock is free the record goes in.
    const QString path = dir.filePath("locked.sqlite");
    JobReport report(path);
    QString error;
    QVERIFY2(report.check(&error), qPrintable(error));
    const QString connection = QStringLiteral("holder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", connection);
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        QSqlQuery lock(holder);
        // Takes the lock at once, without waiting for a first write, and holds it until COMMIT.
        QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
        JobRecord record;
        record.time = QDateTime::currentDateTimeUtc();
        bool busy = false;
        QElapsedTimer clock;
        clock.start();
        // With a wait of 0 there is one attempt. busy tells a lock held elsewhere from other
        // failures, so a caller knows that trying again can help.
        QVERIFY(!report.append(record, &error, 0, &busy)); // a try: at once
        QVERIFY(busy);
        QVERIFY(!report.append(record, &error, 100, &busy));
        QVERIFY(busy && clock.elapsed() >= 100);
        QVERIFY2(error.contains("locked.sqlite") && error.contains("100"), qPrintable(error));
        QVERIFY(lock.exec("COMMIT"));
        QVERIFY2(report.append(record, &error, 100, &busy), qPrintable(error));
    }
    QSqlDatabase::removeDatabase(connection);
    QList<JobRecord> records;
    int total = 0;
    QVERIFY2(ReportReader(path).read(ReportFilter(), &records, &total, &error), qPrintable(error));
    // Only the append after the COMMIT counts; the two refused ones left no record.
    QCOMPARE(total, 1);
}

void TestJobStation::stationConsumesOnlyOnSuccess_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("JSON lines") << "station.jsonl";
    QTest::newRow("SQLite") << "station.sqlite";
}

void TestJobStation::stationConsumesOnlyOnSuccess()
{
    QFETCH(QString, report);
    const QString counter = report + ".counter";
    file("img.bin", QByteArray(64, '\x11'));
    // The 64 image bytes cover 0x1000 to 0x103F, and the four digits of the number go over 0x1008
    // to 0x100B. The counter and the report are bare names, found beside the job file.
    const QString jobPath = file(
        report + ".bljob",
        QStringLiteral(
            "{\"bootldr_job\": 1, \"images\": [{\"file\": \"img.bin\", \"address\": \"0x1000\"}],"
            " \"verify\": true, \"serial_number\": {\"address\": \"0x1008\", \"format\": "
            "\"decimal\", \"width\": 4, \"start\": 1, \"step\": 1, \"counter\": \"%1\"},"
            " \"report\": \"%2\"}")
            .arg(counter, report)
            .toUtf8());
    const JobDownload download = JobDownload::load(jobPath, QProcessEnvironment());
    QVERIFY2(download.ok(), qPrintable(download.error()));
    JobStation station(download, download.job().report);
    QString error;
    QVERIFY(station.check(&error));

    // Three devices at once, the second failing.
    QList<JobStation::Device> devices;
    // All three devices hold a number before any of them finishes, so each must get one of its
    // own.
    for (const char *port : {"a", "b", "c"})
        devices << station.begin(port);
    QCOMPARE(devices.at(0).serialNumber, std::optional<quint64>(1));
    QCOMPARE(devices.at(1).serialNumber, std::optional<quint64>(2));
    QCOMPARE(devices.at(2).serialNumber, std::optional<quint64>(3));
    QCOMPARE(devices.at(1).serialData, QByteArray("0002"));
    // The image is filled with 0x11, so the text 0002 can only come from the number written over
    // it.
    QVERIFY(devices.at(1).plan.frames.first().contains("0002"));
    // finish() returns what went wrong while recording the device; an empty text means nothing
    // did. The device's own failure is not reported this way, as the next call shows.
    QCOMPARE(station.finish(devices.at(0), 0, "completed", QString()), QString());
    QCOMPARE(station.finish(devices.at(1), 5, "verify-failed", "校验失败：0x00001008"), QString());
    QCOMPARE(station.finish(devices.at(2), 0, "completed", QString()), QString());

    // The failed device was sent its number (a verification comes after every chunk): spent on
    // it. A device that fails before the frame with its number's bytes gives it back, for the
    // next device.
    QCOMPARE(station.serialFrame(), 0);
    JobStation::Device early = station.begin("d");
    QCOMPARE(early.serialNumber, std::optional<quint64>(4));
    QString trouble;
    QVERIFY(station.tryFinish(early, {3, "no-answer", "没有应答", 0, -1, 0}, &trouble));
    QCOMPARE(trouble, QString());
    // Only 4 is unused: the number 2 of the failed device is not listed, as it was spent. The
    // unused line goes away once 4 is taken again.
    QCOMPARE(read(dir.filePath(counter)), QByteArray("next=5\nunused=4\n"));
    const JobStation::Device next = station.begin("b");
    QCOMPARE(next.serialNumber, std::optional<quint64>(4));
    QCOMPARE(station.finish(next, 0, "completed", QString()), QString());
    QCOMPARE(read(dir.filePath(counter)), QByteArray("next=5\n"));

    QList<JobRecord> records;
    int total = 0;
    QVERIFY2(ReportReader(dir.filePath(report)).read(ReportFilter(), &records, &total, &error),
             qPrintable(error));
    // Devices a, b and c, the early failure and the one that took over its number. Records stand
    // in the order of finishing, so index 1 is b and index 3 is the early one.
    QCOMPARE(total, 5);
    const JobRecord &failed = records.at(1);
    QCOMPARE(failed.port, QStringLiteral("b"));
    QCOMPARE(failed.serialNumber, std::optional<quint64>(2));
    QCOMPARE(failed.serialUse, JobRecord::SerialUse::Spent);
    QCOMPARE(failed.outcome, QStringLiteral("verify-failed"));
    QCOMPARE(failed.exitCode, 5);
    QCOMPARE(failed.jobSha256, download.sha256());
    QCOMPARE(records.at(0).serialUse, JobRecord::SerialUse::Used);
    QCOMPARE(records.at(3).serialUse, JobRecord::SerialUse::Returned);
}

void TestJobStation::stationWaitsWithoutBlocking_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("CSV") << "waiting.csv";
    QTest::newRow("SQLite") << "waiting.sqlite";
}

void TestJobStation::stationWaitsWithoutBlocking()
{
    // A lock another process holds: the steps that need it say "not yet" at once, go on when it
    // is free, and fail with the reason once the wait is over.
    QFETCH(QString, report);
    const QString counter = report + ".counter";
    file("img2.bin", QByteArray(64, '\x22'));
    const QString jobPath = file(
        report + ".bljob",
        QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"img2.bin\", \"address\": "
                       "\"0x1000\"}], \"serial_number\": {\"address\": \"0x1008\", \"format\": "
                       "\"u32le\", \"start\": 9, \"counter\": \"%1\"}, \"report\": \"%2\"}")
            .arg(counter, report)
            .toUtf8());
    const JobDownload download = JobDownload::load(jobPath, QProcessEnvironment());
    QVERIFY2(download.ok(), qPrintable(download.error()));
    constexpr int WaitMs = 150;
    JobStation station(download, download.job().report, WaitMs);

    QString error;
    QVERIFY2(station.check(&error), qPrintable(error));
    // Held by pointer so that reset() can drop it: the destructor of QLockFile unlocks.
    auto counterLock = std::make_unique<QLockFile>(dir.filePath(counter + ".lock"));
    QVERIFY(counterLock->tryLock(0));
    // device() takes no number yet; tryBegin() does, and the same object is passed again until it
    // returns true.
    JobStation::Device device = station.device("a");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!station.tryBegin(device));
    QVERIFY(clock.elapsed() < WaitMs / 2); // a try, not a wait
    counterLock.reset();
    QVERIFY(station.tryBegin(device));
    QCOMPARE(device.serialNumber, std::optional<quint64>(9));
    QVERIFY(device.plan.ok());

    // The report's lock held longer than the wait (its lock file, or the database locked by
    // another connection): the device ends, and says what it lost.
    const bool database = report.endsWith(".sqlite");
    QLockFile reportLock(dir.filePath(report + ".lock"));
    // Only the CSV row takes the lock file; the SQLite row is locked through the second connection
    // instead.
    QVERIFY(database || reportLock.tryLock(0));
    const QString connection = QStringLiteral("holder");
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", connection);
    holder.setDatabaseName(dir.filePath(report));
    // The transaction belongs to the connection, so the lock outlasts the temporary query.
    QVERIFY(!database || (holder.open() && QSqlQuery(holder).exec("BEGIN EXCLUSIVE")));
    const JobStation::Ending ended{5, "verify-failed", "x", 0, -1, 0}; // nothing sent
    QString trouble;
    int tries = 0;
    // false means "not yet". When the wait runs out tryFinish returns true with the reason in
    // trouble, so the loop ends although the record was never written.
    while (!station.tryFinish(device, ended, &trouble)) {
        ++tries;
        QThread::msleep(5);
    }
    QVERIFY(tries > 0 && clock.elapsed() >= WaitMs);
    QVERIFY2(trouble.contains(report) && trouble.contains(QString::number(WaitMs)),
             qPrintable(trouble));
    // The number goes back even though the report could not be written: 9 is unused and the next
    // new one is 10, the job giving no step.
    QCOMPARE(read(dir.filePath(counter)), QByteArray("next=10\nunused=9\n"));
    // Closing ends the open transaction, and assigning an empty handle lets go of the connection,
    // so that it can be removed.
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);

    // The counter's lock held throughout: the device is refused, as the counter's failure.
    QLockFile again(dir.filePath(counter + ".lock"));
    QVERIFY(again.tryLock(0));
    JobStation::Device refused = station.device("b");
    // true means that the matter is settled, not that it went well: the plan and counterFailed
    // tell the outcome.
    while (!station.tryBegin(refused))
        QThread::msleep(5);
    QVERIFY(!refused.plan.ok() && refused.counterFailed && !refused.serialNumber);
    QVERIFY2(refused.plan.error.contains(counter), qPrintable(refused.plan.error));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestJobStation)
#include "tst_jobstation.moc"
