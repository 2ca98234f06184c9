/*
 * Runs the simulator program as a child process and checks it from outside: its output, exit
 * codes, signals, files and the serial answers it gives. Most tests call startSim(), take the
 * terminal's path from the first output line, open it as a QSerialPort and pass request frames
 * through exchange(). The running process is held in the sim member, which cleanup() ends after
 * each test, while tests that expect the program to exit at once use a QProcess of their own.
 * Signals and log writes take effect in the other process at a time of its choosing, so their
 * results are polled for with waitFor() and not read straight away.
 */
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

// Returns whatever has arrived, which can be shorter than want after a timeout or longer if more
// bytes came in one read. A want larger than the real answer costs the whole timeout, so callers
// pass the exact size: 12 for a bare header, or 12 + 4 checksum bytes + the data.
QByteArray exchange(QSerialPort &port, const QByteArray &request, int want, int timeoutMs = 3000)
{
    port.write(request);
    port.waitForBytesWritten(1000);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    // Waiting in slices of 100 ms lets the clock be looked at between them, so the timeout is
    // overrun by about one slice at most.
    while (got.size() < want && clock.elapsed() < timeoutMs)
        if (port.bytesAvailable() || port.waitForReadyRead(100))
            got += port.readAll();
    return got;
}

// The condition is tried before the clock is read, so it runs at least once. It may have side
// effects: logLines() fills its list from inside it.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // qWait() keeps the event loop running between two tries, which a plain sleep would not.
        QTest::qWait(20);
    }
    return true;
}

// The log's lines once it holds at least count of them.
QList<QByteArray> logLines(const QString &path, int count)
{
    // Filled anew on each try, so after a timeout the caller gets the last state read and has to
    // compare the size itself.
    QList<QByteArray> lines;
    waitFor([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // Splitting "a\nb\n" gives three entries, the last one empty; dropping the empty ones
        // makes the count equal the number of lines.
        lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines.size() >= count;
    });
    return lines;
}

} // namespace

class TestSimExe : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void firstLineIsPath();
    void linkMadeAndRemoved();
    void badOptionsExit2_data();
    void badOptionsExit2();
    void helpDescribesOptions();
    void handshakeAnswered();
    void dumpOnSigusr1AndLog();
    void faultOptionsApply();
    void behaviourOptionsApply();
    void volatileRamOnSigusr2();

private:
    // Starts the program and returns the first line of its output.
    QString startSim(const QStringList &arguments);

    // Null until startSim() is called and again after cleanup(), so tests with a process of their
    // own leave it untouched.
    std::unique_ptr<QProcess> sim;
};

// An empty result means that the program did not start or printed no full line within 5 s. Later
// output stays in the process's buffer, where volatileRamOnSigusr2() reads a second path from it.
QString TestSimExe::startSim(const QStringList &arguments)
{
    sim = std::make_unique<QProcess>();
    sim->setProcessChannelMode(QProcess::SeparateChannels);
    sim->start(QStringLiteral(BOOTLDR_SIM_EXE), arguments);
    if (!sim->waitForStarted(5000))
        return QString();
    QElapsedTimer clock;
    clock.start();
    // canReadLine() needs the line's end, so a path that has arrived in part is not taken.
    // waitForReadyRead() fetches the output here, as no event loop is running.
    while (!sim->canReadLine() && clock.elapsed() < 5000)
        sim->waitForReadyRead(100);
    return QString::fromLocal8Bit(sim->readLine()).trimmed();
}

void TestSimExe::cleanup()
{
    // The process may have ended already, since several tests stop it themselves to look at its
    // exit code.
    if (sim && sim->state() != QProcess::NotRunning) {
        sim->terminate();
        if (!sim->waitForFinished(5000))
            sim->kill();
    }
    sim.reset();
}

void TestSimExe::firstLineIsPath()
{
    const QString path = startSim({});
    QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
    QVERIFY(QFileInfo::exists(path));
    sim->terminate();
    QVERIFY(sim->waitForFinished(5000));
    // NormalExit shows that the program handled the termination signal and left by itself; a
    // process killed by the signal would report CrashExit.
    QCOMPARE(sim->exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim->exitCode(), 0);
}

void TestSimExe::linkMadeAndRemoved()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("bootldr");
    const QString path = startSim({"--link", link});
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    ::kill(pid_t(sim->processId()), SIGINT);
    QVERIFY(sim->waitForFinished(5000));
    QCOMPARE(sim->exitCode(), 0);
    // isSymLink() is also true for a link whose target is gone, so a link left behind would be
    // noticed. exists() follows the link and would miss it.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimExe::badOptionsExit2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--no-such-option"};
    QTest::newRow("positional") << QStringList{"extra"};
    QTest::newRow("baud not a rate") << QStringList{"--baud", "57600"};
    QTest::newRow("baud text") << QStringList{"--baud", "fast"};
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"};
    QTest::newRow("error command 64") << QStringList{"--error-command", "64"};
    QTest::newRow("error status 256") << QStringList{"--error-status", "256"};
    QTest::newRow("missing value") << QStringList{"--split-at"};
    // This address lies in no memory area of the target.
    QTest::newRow("dump outside") << QStringList{"--dump", "0x20000000:16:/tmp/x"};
    QTest::newRow("dump malformed") << QStringList{"--dump", "0x1000:16"};
    // RAM starts at 0x1000, so with 0x10000 bytes it ends before 0x11000. Eight bytes from 0x10FFC
    // reach 0x11004, four too many.
    QTest::newRow("dump past the RAM the target has")
        << QStringList{"--ram-size", "0x10000", "--dump", "0x10FFC:8:/tmp/x"};
    QTest::newRow("answer data 1025") << QStringList{"--answer-data", "1025"};
    QTest::newRow("short reads negative") << QStringList{"--short-reads", "-1"};
    QTest::newRow("RAM larger than the target holds") << QStringList{"--ram-size", "0x10000000"};
    QTest::newRow("OTP size text") << QStringList{"--otp-size", "big"};
}

void TestSimExe::badOptionsExit2()
{
    QFETCH(QStringList, arguments);
    QProcess p;
    p.start(QStringLiteral(BOOTLDR_SIM_EXE), arguments);
    // A program that accepted the arguments would keep running, so the wait would time out and
    // fail the row.
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!p.readAllStandardError().trimmed().isEmpty());
    // Standard output has to stay empty because its first line is read as the terminal's path.
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestSimExe::helpDescribesOptions()
{
    QProcess p;
    p.start(QStringLiteral(BOOTLDR_SIM_EXE), {"--help"});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray text = p.readAllStandardOutput();
    for (const char *option : {"--link",
                               "--baud",
                               "--any-rate",
                               "--ignore-handshakes",
                               "--silent-request",
                               "--stray-bytes",
                               "--split-at",
                               "--split-pause",
                               "--error-command",
                               "--error-status",
                               "--delay",
                               "--log",
                               "--dump",
                               "--answer-data",
                               "--short-reads",
                               "--flash-ms",
                               "--first-chunk-erases",
                               "--volatile-ram",
                               "--ram-size",
                               "--otp-size",
                               "SIGUSR2"})
        QVERIFY2(text.contains(option), option);
}

void TestSimExe::handshakeAnswered()
{
    const QString path = startSim({});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    // The frame is spelled out in bytes, so the test does not depend on the request encoder. Its
    // last two bytes are the sum of the ten before them, low byte first: D4 + C3 + B2 + A1 + EE =
    // 0x03D8.
    const QByteArray response = exchange(port, QByteArray::fromHex("D4C3B2A1EE0000000000D803"), 12);
    QCOMPARE(response.size(), 12);
    QVERIFY(FrameView(response).hasHeader());
    QCOMPARE(FrameView(response).status(), quint8(0));
}

void TestSimExe::dumpOnSigusr1AndLog()
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("ram.bin");
    const QString flashDump = dir.filePath("flash.bin");
    const QString log = dir.filePath("sim.log");
    // One dump address is given in hexadecimal and the other in decimal, so both notations are
    // covered, as is repeating the option.
    const QString path =
        startSim({"--dump", "0x1000:8:" + dump, "--dump",
                  QString::number(FlashBaseAddress) + ":4:" + flashDump, "--log", log});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray download = downloadChunkRequest(Ram, true, RamBaseAddress + 2, "abc");
    const QByteArray response = exchange(port, download, 12);
    QCOMPARE(FrameView(response).status(), quint8(0));

    // The dump is written on the signal, not at the start or after a download.
    QVERIFY(!QFileInfo::exists(dump));
    ::kill(pid_t(sim->processId()), SIGUSR1);
    QVERIFY(waitFor([&] { return QFileInfo(dump).size() == 8; }));
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The dump starts at the RAM base and the chunk was loaded two bytes further on, which leaves
    // two zeros before "abc" and three after it.
    QCOMPARE(file.readAll(), QByteArray("\0\0abc\0\0\0", 8));
    QVERIFY(waitFor([&] { return QFileInfo(flashDump).size() == 4; }));

    const QList<QByteArray> lines = logLines(log, 2);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "> " + download.toHex().toUpper());
    QCOMPARE(lines[1], "< " + response.toHex().toUpper());
}

void TestSimExe::faultOptionsApply()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("sim.log");
    const QString path = startSim(
        {"--ignore-handshakes", "1", "--error-command", "4", "--error-status", "5", "--log", log});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    // Proving silence uses up the whole timeout, hence the short 300 ms.
    QVERIFY(exchange(port, handshakeRequest(), 12, 300).isEmpty());
    QCOMPARE(FrameView(exchange(port, handshakeRequest(), 12)).status(), quint8(0));
    QCOMPARE(FrameView(exchange(port, bootRequest(0x1000), 12)).status(), quint8(5));
    // Three exchanges give two lines each, since an ignored request also gets an answer line, with
    // a note in place of the bytes.
    const QList<QByteArray> lines = logLines(log, 6);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines[1].startsWith("< (no answer:"), lines[1].constData());
}

void TestSimExe::behaviourOptionsApply()
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("ram.bin");
    // With 0x40000 bytes RAM reaches 0x41000, so the dump address 0x20000 is valid, which it would
    // not be with the default 64 KiB.
    const QString path = startSim({"--answer-data", "4", "--short-reads", "2", "--flash-ms", "150",
                                   "--first-chunk-erases", "--ram-size", "0x40000", "--otp-size",
                                   "0x8000", "--dump", "0x20000:4:" + dump});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray handshake = exchange(port, handshakeRequest(), 20);
    QCOMPARE(FrameView(handshake).status(), quint8(0));
    QCOMPARE(FrameView(handshake).data(), QByteArray("\x00\x01\x02\x03", 4));
    // This is the last word of a 0x8000-byte OTP area. Its 4 bytes are cut to 2 by the short
    // reads, so the answer has 12 + 4 + 2 = 18 bytes; the word after it is refused below.
    const QByteArray read = exchange(port, memoryReadRequest(0x1F807FFC, 1), 18);
    QCOMPARE(FrameView(read).status(), quint8(0));
    QCOMPARE(FrameView(read).data(), QByteArray(2, char(0xFF)));
    QCOMPARE(FrameView(exchange(port, memoryReadRequest(0x1F808000, 1), 20)).status(), quint8(3));
    QCOMPARE(
        FrameView(exchange(port, downloadChunkRequest(Ram, true, 0x20000, "ram!"), 20)).status(),
        quint8(0));

    // The Flash chunk erases its block and takes its programming time.
    QCOMPARE(FrameView(exchange(port, downloadChunkRequest(Flash, true, FlashBaseAddress, "x"), 20))
                 .status(),
             quint8(0));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(
        FrameView(exchange(port, downloadChunkRequest(Flash, true, FlashBaseAddress + 8, "y"), 20))
            .status(),
        quint8(0));
    // The clock covers the second Flash chunk only; the limit leaves 10 ms of slack below the 150
    // ms set.
    QVERIFY2(clock.elapsed() >= 140, qPrintable(QString::number(clock.elapsed())));
    // The second first chunk erased the block again, so the "x" written before it is gone.
    QCOMPARE(FrameView(exchange(port, memoryReadRequest(FlashBaseAddress, 1), 18)).data(),
             QByteArray("\xFF\xFF", 2));

    ::kill(pid_t(sim->processId()), SIGUSR1);
    QVERIFY(waitFor([&] { return QFileInfo(dump).size() == 4; }));
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("ram!"));
}

// SIGUSR2 pulls the board out and plugs it in again behind the same link; a volatile board
// comes back with its RAM cleared.
void TestSimExe::volatileRamOnSigusr2()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyBOOT");
    const QString first = startSim({"--volatile-ram", "--link", link});
    QVERIFY(!first.isEmpty());
    {
        QSerialPort port(link);
        port.setBaudRate(115200);
        QVERIFY(port.open(QIODevice::ReadWrite));
        QCOMPARE(
            FrameView(exchange(port, downloadChunkRequest(Ram, true, RamBaseAddress, "ram!"), 12))
                .status(),
            quint8(0));
    }
    ::kill(pid_t(sim->processId()), SIGUSR2);
    // The output has to be pumped inside the condition, or canReadLine() would never see the new
    // path.
    QVERIFY(waitFor([&] {
        sim->waitForReadyRead(50);
        return sim->canReadLine();
    }));
    const QString second = QString::fromLocal8Bit(sim->readLine()).trimmed();
    QVERIFY2(second.startsWith("/dev/"), qPrintable(second));
    QCOMPARE(QFileInfo(link).symLinkTarget(), second);
    QSerialPort port(link);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(FrameView(exchange(port, memoryReadRequest(RamBaseAddress, 1), 20)).data(),
             QByteArray(4, '\0'));
}

QTEST_GUILESS_MAIN(TestSimExe)
#include "tst_simexe.moc"
