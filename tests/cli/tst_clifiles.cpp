// bootldr and the files and streams around it: a dump onto a full disk, a stdout that takes
// nothing, inputs that are no regular files, outputs that are never waited for, two ports whose
// names end alike, and a signal before the program is under way. Against the virtual target on
// real pseudo-terminals; the cases about the process itself run the program.

#include "clirunner.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "tests/support/fulldisk.h"
#include "tests/support/testfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

constexpr int EndsWithinMs = 5000; // a program that has not ended by then hangs

QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program run to its end (or killed after waitMs), with what it said.
struct Ended {
    bool inTime = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

Ended finish(QProcess &process, int waitMs = EndsWithinMs)
{
    Ended ended;
    ended.inTime = process.waitForFinished(waitMs);
    if (!ended.inTime) {
        process.kill();
        process.waitForFinished();
    }
    ended.status = process.exitStatus();
    ended.exitCode = process.exitCode();
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

} // namespace

class TestCliFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpOntoAFullDisk_data();
    void dumpOntoAFullDisk();
    void standardOutputThatTakesNothing_data();
    void standardOutputThatTakesNothing();
    void inputsThatAreNoFiles_data();
    void inputsThatAreNoFiles();
    void signalEndsAWriteNobodyReads();
    void portsWhoseNamesEndAlike();
    void signalBeforeTheHandler();

private:
    // bootldr itself, with stdout to outFile (when given).
    void start(QProcess &process, const QStringList &arguments, const QString &outFile = {});

    QTemporaryDir dir;
    CliRunner runner;
};

void TestCliFiles::initTestCase()
{
    QVERIFY(dir.isValid());
}

void TestCliFiles::start(QProcess &process, const QStringList &arguments, const QString &outFile)
{
    process.setProcessEnvironment(QProcessEnvironment());
    if (!outFile.isEmpty())
        process.setStandardOutputFile(outFile, QIODevice::Append);
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE), arguments);
    QVERIFY(process.waitForStarted(30000));
}

void TestCliFiles::dumpOntoAFullDisk_data()
{
    QTest::addColumn<int>("bytes");
    // Below and above the 16 KiB that a buffered writer kept to itself and lost.
    QTest::newRow("16 KiB") << 16 * 1024;
    QTest::newRow("17 KiB") << 17 * 1024;
}

void TestCliFiles::dumpOntoAFullDisk()
{
    QFETCH(int, bytes);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    const QString old = writeTestFile(disk.path(QStringLiteral("old.bin")), "the old dump");
    QVERIFY(disk.fill());
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run(
        {"-p", sim.slavePath(), "read", "0x10000000", QString::number(bytes), "-o", old});
    QVERIFY2(run.exitCode == 6, qPrintable(run.err));
    QVERIFY2(run.err.contains(old) && run.err.contains("No space left on device"),
             qPrintable(run.err));
    QCOMPARE(contents(old), QByteArray("the old dump"));
    QCOMPARE(disk.names(), QStringList{"old.bin"});
}

void TestCliFiles::standardOutputThatTakesNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("hex dump") << QStringList();
    QTest::newRow("JSON events") << QStringList{"--json"};
}

void TestCliFiles::standardOutputThatTakesNothing()
{
    // bootldr read ... > FILE on a full disk: the result did not get out, and the exit code says
    // so.
    QFETCH(QStringList, options);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    QVERIFY(disk.fill());
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcess process;
    start(process, options + QStringList{"-p", sim.slavePath(), "read", "0x10000000", "4k"},
          disk.path(QStringLiteral("out.txt")));
    const Ended ended = finish(process);
    QVERIFY2(ended.inTime && ended.status == QProcess::NormalExit, qPrintable(ended.err));
    QVERIFY2(ended.exitCode == 6, qPrintable(ended.err));
    QVERIFY2(ended.err.contains("cannot write to standard output: No space left on device"),
             qPrintable(ended.err));
}

void TestCliFiles::inputsThatAreNoFiles_data()
{
    QTest::addColumn<QString>("input");   // fifo, device
    QTest::addColumn<QString>("as");      // what the command takes it as
    QTest::addColumn<QString>("refusal"); // what the error says

    QTest::newRow("job: a character device") << "device"
                                             << "job"
                                             << "not a regular file";
    QTest::newRow("job: a pipe") << "fifo"
                                 << "job"
                                 << "not a regular file";
    QTest::newRow("--key-file: a pipe") << "fifo"
                                        << "key-file"
                                        << "not a regular file";
    QTest::newRow("a job's key file: a pipe") << "fifo"
                                              << "job key"
                                              << "not a regular file";
    QTest::newRow("read -o: a pipe without a reader") << "fifo"
                                                      << "output"
                                                      << "no reader";
}

void TestCliFiles::inputsThatAreNoFiles()
{
    // Read forever, or waited on for a writer or reader that never comes, a signal unheard: now
    // refused at once, before anything is sent.
    QFETCH(QString, input);
    QFETCH(QString, as);
    QFETCH(QString, refusal);
    const QString node = dir.filePath(QStringLiteral("node-%1").arg(QTest::currentDataTag()));
    if (input == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(node).constData(), 0600), 0);
    } else if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
        // The test's own node, with the numbers of an endless source (zeros).
        QSKIP("no device node of the test's own here (mknod needs root)");
    }
    const QString image = writeTestFile(dir.filePath(QStringLiteral("small.bin")), pattern(64));
    QStringList arguments;
    if (as == QLatin1String("job")) {
        arguments = QStringList{"run", node};
    } else if (as == QLatin1String("key-file")) {
        arguments = QStringList{"write", image + "@0x10000000", "--key-file", node};
    } else if (as == QLatin1String("job key")) {
        arguments = QStringList{
            "run", writeTestFile(dir.filePath(QStringLiteral("keyed.bljob")),
                                 QStringLiteral("{\"bootldr_job\": 1, \"images\": "
                                                "[{\"file\": \"small.bin\", \"address\": "
                                                "\"0x10000000\"}], \"key\": {\"file\": "
                                                "\"%1\"}}")
                                     .arg(node)
                                     .toUtf8())};
    } else {
        arguments = QStringList{"read", "0x10000000", "16", "-o", node};
    }
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcess process;
    start(process, QStringList{"-p", sim.slavePath()} + arguments);
    const Ended ended = finish(process);
    QVERIFY2(ended.inTime, "still running: it waits, or reads without end");
    QVERIFY2(ended.exitCode == 2, qPrintable(ended.err));
    QVERIFY2(ended.err.contains(refusal), qPrintable(ended.err));
    QVERIFY(requestsSeen(sim).isEmpty());
}

void TestCliFiles::signalEndsAWriteNobodyReads()
{
    // read -o FIFO whose reader reads nothing: the bytes wait for room that never comes, and
    // SIGTERM ends the program at once all the same.
    const QString fifo = dir.filePath(QStringLiteral("unread"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcess process;
    start(process, {"-p", sim.slavePath(), "read", "0x10000000", "256k", "-o", fifo});
    // The pipe is full: the program waits for room.
    int queued = 0;
    QVERIFY(QTest::qWaitFor(
        [&] { return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 64 * 1024; }, 30000));
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    const Ended ended = finish(process);
    ::close(reader);
    QVERIFY2(ended.inTime && clock.elapsed() < 2000, qPrintable(ended.err));
    QCOMPARE(ended.status, QProcess::NormalExit);
    QVERIFY2(ended.exitCode == 143, qPrintable(ended.err));
}

void TestCliFiles::portsWhoseNamesEndAlike()
{
    // -p a/port -p b/port read ... -o two.bin: each port's bytes in a file of its own.
    SimPort a;
    SimPort b;
    QVERIFY(startTarget(a));
    QVERIFY(startTarget(b));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a")) &&
            QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString portA = dir.filePath(QStringLiteral("a/port"));
    const QString portB = dir.filePath(QStringLiteral("b/port"));
    QVERIFY(a.makeLink(portA) && b.makeLink(portB));
    const QByteArray bytesA = pattern(600, 1);
    const QByteArray bytesB = pattern(600, 2);
    a.withTarget([&](SimTarget &t) { return t.writeMemory(FlashBaseAddress, bytesA); });
    b.withTarget([&](SimTarget &t) { return t.writeMemory(FlashBaseAddress, bytesB); });
    const QString output = dir.filePath(QStringLiteral("two.bin"));
    const CliRun run =
        runner.run({"-p", portA, "-p", portB, "read", "0x10000000", "600", "-o", output});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList written =
        QDir(dir.path()).entryList({QStringLiteral("two.*")}, QDir::Files, QDir::Name);
    QCOMPARE(written.size(), 2);
    QByteArrayList found;
    for (const QString &name : written)
        found << contents(dir.filePath(name));
    QVERIFY(found.contains(bytesA) && found.contains(bytesB));
}

void TestCliFiles::signalBeforeTheHandler()
{
    // SIGTERM that comes before the program is under way (here: held back from its start, as if
    // it came in its first milliseconds) ends it as one later does, 143, and not by the signal.
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QByteArray program = BOOTLDR_EXECUTABLE;
    const QByteArray port = QFile::encodeName(sim.slavePath());
    char *arguments[] = {const_cast<char *>(program.constData()),
                         const_cast<char *>("-p"),
                         const_cast<char *>(port.constData()),
                         const_cast<char *>("read"),
                         const_cast<char *>("0x10000000"),
                         const_cast<char *>("64k"),
                         nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    posix_spawnattr_setsigmask(&attributes, &held);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, devNull, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, devNull, STDERR_FILENO);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.constData(), &files, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ::close(devNull);
    QCOMPARE(spawned, 0);
    QCOMPARE(::kill(child, SIGTERM), 0);
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    pid_t done = 0;
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < 30000)
        QThread::msleep(10);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    QVERIFY2(WIFEXITED(status), "ended by the signal, not by the program");
    QCOMPARE(WEXITSTATUS(status), 143);
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_clifiles.moc"
