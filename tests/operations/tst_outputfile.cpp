// Output files as the user names them: a regular file is replaced whole or not at all; a device or
// a pipe is written into and stays what it is, and never waited for; a write the device refuses
// is an error; names that cannot be written are refused when opened, before any work.

#include "operations/outputfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace
{

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isCharacterDevice(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + 7);
    return bytes;
}

} // namespace

class TestOutputFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void regularFile_data();
    void regularFile();
    void refusedWhenOpened_data();
    void refusedWhenOpened();
    void terminalWrittenInto();
    void pipeWrittenInto();
    void pipeNeverWaitedFor();
    void readerGoneIsAnError();
    void refusingDeviceIsAnError();
    void unwrittenFileLeavesTheOldOne();

private:
    QTemporaryDir dir;
};

void TestOutputFile::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestOutputFile::regularFile_data()
{
    QTest::addColumn<QByteArray>("before"); // the file's bytes before; null: no file
    QTest::newRow("new file") << QByteArray();
    QTest::newRow("longer file replaced") << QByteArray(9000, 'x');
    QTest::newRow("empty file replaced") << QByteArray("");
}

void TestOutputFile::regularFile()
{
    QFETCH(QByteArray, before);
    const QString path = dir.filePath(QStringLiteral("dump-%1.bin").arg(QTest::currentDataTag()));
    if (!before.isNull()) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    const QByteArray bytes = pattern(4096);
    OutputFile file(path);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY2(file.write(bytes), qPrintable(file.errorString()));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
}

void TestOutputFile::refusedWhenOpened_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QTest::newRow("a folder") << dir.filePath(QStringLiteral("folder")) << reason(EISDIR);
    QTest::newRow("missing folder")
        << dir.filePath(QStringLiteral("none/dump.bin")) << reason(ENOENT);
    QTest::newRow("a file as folder")
        << dir.filePath(QStringLiteral("plain/dump.bin")) << reason(ENOTDIR);
    QTest::newRow("no name") << QString() << reason(ENOENT);
}

void TestOutputFile::refusedWhenOpened()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    OutputFile file(path);
    QVERIFY(!file.open());
    QCOMPARE(file.errorString(), reason);
    QVERIFY(!file.write("x"));
}

void TestOutputFile::terminalWrittenInto()
{
    // A pseudo-terminal's slave is a character device node: written into, never replaced.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    // Raw, so that the bytes arrive as they were written.
    const int keep = ::open(QFile::encodeName(slave).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(keep >= 0);
    struct termios raw = {};
    ::tcgetattr(keep, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(keep, TCSANOW, &raw);

    const QByteArray bytes = pattern(300);
    OutputFile file(slave);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY2(file.write(bytes), qPrintable(file.errorString()));
    QVERIFY(isCharacterDevice(slave));
    QByteArray arrived;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QElapsedTimer waited;
    waited.start();
    while (arrived.size() < bytes.size() && waited.elapsed() < 5000) {
        char buffer[512];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            arrived.append(buffer, int(n));
        else
            QThread::msleep(5);
    }
    QCOMPARE(arrived, bytes);
    ::close(keep);
    ::close(master);
}

void TestOutputFile::pipeWrittenInto()
{
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader is there first, as a shell's pipeline has it.
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    OutputFile file(fifo);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QByteArray arrived;
    std::thread reader([&arrived, readEnd] {
        ::fcntl(readEnd, F_SETFL, 0); // the writer is there: reads until it closes
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0)
            arrived.append(buffer, int(n));
        ::close(readEnd);
    });
    const QByteArray bytes = pattern(200000); // more than a pipe holds
    const bool written = file.write(bytes);
    reader.join();
    QVERIFY2(written, qPrintable(file.errorString()));
    QCOMPARE(arrived, bytes);
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

void TestOutputFile::pipeNeverWaitedFor()
{
    // Without a reader a pipe is refused at once, not waited on; with one that reads nothing the
    // write ends when it is stopped (a signal), not when the reader reads.
    const QString fifo = dir.filePath(QStringLiteral("fifo-unread"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    OutputFile alone(fifo);
    QVERIFY(!alone.open());
    QVERIFY2(alone.errorString().contains(QStringLiteral("管道没有读取端")),
             qPrintable(alone.errorString()));

    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    OutputFile file(fifo);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QElapsedTimer writing;
    file.setStopped([&writing] { return writing.elapsed() > 100; });
    writing.start();
    QVERIFY(!file.write(pattern(200000)));
    QCOMPARE(file.errorString(), reason(EINTR));
    QVERIFY(clock.elapsed() < OutputFile::StallMs / 2);
    ::close(readEnd);
}

void TestOutputFile::readerGoneIsAnError()
{
    // The reader closes before the bytes come: the write gets EPIPE (and the program lives on).
    const QString fifo = dir.filePath(QStringLiteral("fifo-gone"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int readEnd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(readEnd >= 0);
    OutputFile file(fifo);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    ::close(readEnd);
    QVERIFY(!file.write(pattern(200000)));
    QCOMPARE(file.errorString(), reason(EPIPE));
}

void TestOutputFile::refusingDeviceIsAnError()
{
    // A device that takes nothing more (a terminal whose far end has gone: every write fails
    // with EIO) is an error, said with the system's reason. The test's own terminal, never a
    // device node of the machine's: a mistake here must not replace one of those.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(::ptsname(master));
    OutputFile file(slave);
    QVERIFY2(file.open(), qPrintable(file.errorString()));
    QVERIFY(isCharacterDevice(slave)); // opened as the device it is
    ::close(master);
    QVERIFY(!file.write(pattern(100)));
    QCOMPARE(file.errorString(), reason(EIO));
}

void TestOutputFile::unwrittenFileLeavesTheOldOne()
{
    // Opened and never written (the work failed): the file keeps its bytes, and no stray file is
    // left beside it.
    const QString path = dir.filePath(QStringLiteral("kept.bin"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const int before = QDir(dir.path()).count();
    {
        OutputFile file(path);
        QVERIFY(file.open());
    }
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
    QCOMPARE(int(QDir(dir.path()).count()), before);
}

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
