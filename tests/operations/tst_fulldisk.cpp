// Every file the programs write, on a disk that has no room for it (a small file system of the
// test's own): the write fails with the system's reason, the file keeps what it held, and no
// temporary file is left, whatever the size; never an empty or cut-off file that says success.

#include "job/jobfile.h"
#include "job/jobreport.h"
#include "job/serialcounter.h"
#include "operations/lastrates.h"
#include "operations/outputfile.h"
#include "operations/savedfile.h"
#include "operations/systemerrortext.h"
#include "tests/support/fulldisk.h"
#include "tests/support/testfiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace
{

const QString NoRoom = QString::fromLocal8Bit(std::strerror(ENOSPC));

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + 3);
    return bytes;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void replacedWholeOrNotAtAll_data();
    void replacedWholeOrNotAtAll();
    void everyWriter_data();
    void everyWriter();
    void reportKeepsItsRecords_data();
    void reportKeepsItsRecords();
};

void TestFullDisk::replacedWholeOrNotAtAll_data()
{
    QTest::addColumn<int>("room"); // bytes left free
    QTest::addColumn<int>("size"); // bytes written

    // Sizes that Qt's own buffered writer kept in its buffer (16 KiB and below) and lost there,
    // and sizes above; with no room at all, and with room for a part.
    QTest::newRow("1 byte, no room") << 0 << 1;
    QTest::newRow("16 KiB, no room") << 0 << 16 * 1024;
    QTest::newRow("16 KiB, room for 8") << 8 * 1024 << 16 * 1024;
    QTest::newRow("17 KiB, room for 8") << 8 * 1024 << 17 * 1024;
    QTest::newRow("40 KiB, room for 12") << 12 * 1024 << 40 * 1024;
}

void TestFullDisk::replacedWholeOrNotAtAll()
{
    // The memory dump of both front ends (read -o, the viewer's save), and the writer behind
    // every other file.
    QFETCH(int, room);
    QFETCH(int, size);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    const QString dump = writeTestFile(disk.path(QStringLiteral("old.bin")), "old bytes");
    const QString saved = writeTestFile(disk.path(QStringLiteral("saved")), "old text");
    QVERIFY(disk.fill(room));

    OutputFile file(dump);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY(!file.write(pattern(size)));
    QCOMPARE(file.errorString(), NoRoom);
    QCOMPARE(contents(dump), QByteArray("old bytes"));

    QCOMPARE(SavedFile::save(saved, pattern(size)), NoRoom);
    QCOMPARE(contents(saved), QByteArray("old text"));
    QCOMPARE(disk.names(), QStringList({"old.bin", "saved"}));
}

void TestFullDisk::everyWriter_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("serial counter") << "counter";
    QTest::newRow("job file") << "job";
    QTest::newRow("rates file") << "rates";
}

void TestFullDisk::everyWriter()
{
    QFETCH(QString, writer);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    QString path;
    QString error;
    if (writer == QLatin1String("counter")) {
        path = writeTestFile(disk.path(QStringLiteral("serial.counter")), "next=41\n");
        QVERIFY(disk.fill());
        SerialCounter counter(path, 1, 1, 1000);
        QVERIFY(!counter.take(&error)); // a number never handed out unless the file says so
        QVERIFY2(error.contains(NoRoom), qPrintable(error));
    } else if (writer == QLatin1String("job")) {
        path = writeTestFile(disk.path(QStringLiteral("line.bljob")), "{\"bootldr_job\": 1}\n");
        QVERIFY(disk.fill());
        Job job;
        job.images.append(JobImage{});
        job.images.first().file = disk.path(QStringLiteral("firmware.hex"));
        error = JobFile::save(job, path);
        QVERIFY2(error.contains(NoRoom), qPrintable(error));
    } else {
        path = writeTestFile(disk.path(QStringLiteral("rates.json")),
                             QJsonDocument(QJsonObject{{"ports", QJsonObject{}}}).toJson());
        QVERIFY(disk.fill());
        QVERIFY(!LastRates(path).remember(QStringLiteral("/dev/ttyUSB0"), 115200));
    }
    QVERIFY(!contents(path).isEmpty());
    QCOMPARE(disk.names(), QStringList{QFileInfo(path).fileName()});
}

void TestFullDisk::reportKeepsItsRecords_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("JSON lines") << "line.jsonl";
    QTest::newRow("SQLite") << "line.sqlite";
}

void TestFullDisk::reportKeepsItsRecords()
{
    // A report is appended to: a record that does not fit is cut off again (or rolled back),
    // whole.
    QFETCH(QString, name);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    const QString path = disk.path(name);
    JobReport report(path);
    JobRecord record;
    record.port = QStringLiteral("/dev/ttyUSB0");
    record.message = QString(3000, QLatin1Char('m')); // more than the room left
    QString error;
    QVERIFY2(report.append(record, &error), qPrintable(error));
    const QByteArray before = contents(path);
    QVERIFY(disk.fill()); // the rest of the report's last page is all there is
    QVERIFY(!report.append(record, &error));
    // The database's reason comes through the catalogue (not loaded here: its Chinese).
    QVERIFY2(error.contains(NoRoom) || error.contains(SystemErrorText::forCode(ENOSPC)),
             qPrintable(error));
    QCOMPARE(contents(path), before);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
