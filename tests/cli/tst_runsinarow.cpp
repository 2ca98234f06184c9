// bootldr run after run against one target, as a shell script or a production station runs it:
// each run is a new program that knows nothing of what the one before asked, while the target
// may still be answering it. Judged from the target's own request log: a run that reports
// success must have had every one of its frames answered with status 0, and one whose frames
// the target refused must fail.

#include "clirunner.h"

#include "link/portlock.h"
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <unistd.h>

namespace
{

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) & 0xFF);
    return bytes;
}

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The exchanges of the target's log whose request is one of frames, in log order.
QList<SimExchange> exchangesOf(const SimPort &sim, const QList<QByteArray> &frames)
{
    QList<SimExchange> found;
    for (const SimExchange &e : sim.exchanges())
        if (frames.contains(e.request))
            found << e;
    return found;
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestRunsInARow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lockFileOfAnotherProgram_data();
    void lockFileOfAnotherProgram();
    void aDownloadAfterATimedOutRead_data();
    void aDownloadAfterATimedOutRead();
    void duplicatedAnswersWithVerification();
    void copiesAfterAGap_data();
    void copiesAfterAGap();
    void targetRefusingReadsAfterSilentHandshakes();
    void oneProgramPerDevice();

private:
    QString imageFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    CliRunner runner;
};

void TestRunsInARow::initTestCase()
{
    QVERIFY(dir.isValid());
}

QString TestRunsInARow::imageFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestRunsInARow::aDownloadAfterATimedOutRead_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("refused"); // the target refuses every download with status 4

    // A register read waits about 24 ms at 115200 baud: its answer comes before, around or
    // after that, while the next program is starting or already connecting.
    for (int delay : {15, 30, 40, 65}) {
        QTest::addRow("%d ms late", delay) << delay << false;
        QTest::addRow("%d ms late, downloads refused", delay) << delay << true;
    }
}

void TestRunsInARow::aDownloadAfterATimedOutRead()
{
    QFETCH(int, delayMs);
    QFETCH(bool, refused);
    SimFaults faults;
    faults.delayMs = delayMs;
    if (refused) {
        faults.errorCommand = Download;
        faults.errorStatus = 4;
    }
    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    const QString port = sim.slavePath();
    const QByteArray image = pattern(900, delayMs);
    const QString file = imageFile(QStringLiteral("one-chunk.bin"), image);
    const QList<QByteArray> chunks =
        buildDownloadFrames(LoadedImage{Flash, FlashBaseAddress, image}, 0);

    // Six times in a row: a read that may time out, then a download in a new program.
    for (int round = 0; round < 6; ++round) {
        const CliRun read = runner.run({"-p", port, "reg-read", "0x40000000"});
        // A register read whose answer comes after its wait is not sent again (exit code 7).
        QVERIFY2(read.exitCode == 0 || read.exitCode == 3 || read.exitCode == 7,
                 qPrintable(read.err));
        const CliRun write = runner.run({"-p", port, "write", file});
        const qint64 endedNs = steadyNs();

        // The target's word on the chunk decides, whatever came late around it.
        QTest::qWait(delayMs + 20);
        const QList<SimExchange> answered = exchangesOf(sim, chunks);
        bool confirmed = !answered.isEmpty();
        for (const SimExchange &e : answered)
            confirmed = confirmed && e.answered() && FrameView(e.response).status() == 0;
        if (write.exitCode == 0) {
            QVERIFY2(confirmed, qPrintable(write.err));
            QVERIFY2(!refused, "a refused download reported success");
            // Reported only after the target's answer to the chunk, not on an earlier one.
            QVERIFY2(answered.last().answeredNs < endedNs, "success before the target answered");
        }
        if (refused) {
            QVERIFY2(write.exitCode == 1 || write.exitCode == 3, qPrintable(write.err));
        } else if (delayMs < 20) {
            // Answers in time: nothing may fail.
            QVERIFY2(write.exitCode == 0, qPrintable(write.err));
        }
        sim.clearExchanges();
    }
    if (!refused) {
        const QByteArray flashed =
            sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, image.size()); });
        QCOMPARE(flashed, image);
    }
}

void TestRunsInARow::duplicatedAnswersWithVerification()
{
    // Every answer comes twice, its copy a few milliseconds behind it: a copy must never pass
    // for the answer of the next frame (a read-back without data is no difference), and the run
    // ends only once every answer of its own has come.
    SimFaults faults;
    faults.duplicateAnswers = true;
    faults.splitAt = 12;
    faults.splitPauseMs = 5;
    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    const QByteArray image = pattern(3000, 3);
    const QString file = imageFile(QStringLiteral("dup.bin"), image);

    for (int round = 0; round < 3; ++round) {
        const CliRun run = runner.run({"-p", sim.slavePath(), "write", "--verify", file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 3000); }), image);

    // A refusal behind a copy: the last chunk is refused, and no copy hides it.
    faults.errorCommand = Download;
    faults.errorStatus = 4;
    sim.setFaults(faults);
    const CliRun refused = runner.run({"-p", sim.slavePath(), "write", file});
    QVERIFY2(refused.exitCode == 1, qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("Error [4]")), qPrintable(refused.err));
}

void TestRunsInARow::copiesAfterAGap_data()
{
    QTest::addColumn<int>("gapMs");
    // The copy comes before the next request's answer is due, or after the next request went out.
    QTest::newRow("copy 1 ms behind") << 1;
    QTest::newRow("copy 5 ms behind") << 5;
}

void TestRunsInARow::copiesAfterAGap()
{
    // Every answer comes twice, the copy a few milliseconds after it: no run may succeed on an
    // answer taken for another frame's. A read of 128 KiB (two reads) returns the target's bytes,
    // a refused start is reported refused, a verification never finds a false difference.
    QFETCH(int, gapMs);
    SimFaults faults;
    faults.duplicateAnswers = true;
    faults.duplicateGapMs = gapMs;
    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    QByteArray ram(128 * 1024, '\0');
    for (int i = 0; i < ram.size(); ++i)
        ram[i] = char((i * 31 + i / 4096) & 0xFF);
    SimBehaviour big;
    big.ramSize = 256 * 1024;
    sim.setBehaviour(big);
    QVERIFY(sim.withTarget([&](SimTarget &t) { return t.writeMemory(0x2000, ram); }));

    const QString out = dir.filePath(QStringLiteral("copies-%1.bin").arg(gapMs));
    for (int round = 0; round < 2; ++round) {
        const CliRun read =
            runner.run({"-p", sim.slavePath(), "read", "0x2000", "128k", "-o", out});
        QVERIFY2(read.exitCode == 0 || read.exitCode == 1, qPrintable(read.err));
        if (read.exitCode == 0) {
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == ram); // the target's bytes, never a copy's
        }
    }
    const QString image = imageFile(QStringLiteral("copies.bin"), pattern(3000, 4));
    const CliRun verify = runner.run({"-p", sim.slavePath(), "write", "--verify", image});
    QVERIFY2(verify.exitCode == 0 || verify.exitCode == 1, qPrintable(verify.err));
    QVERIFY2(!verify.err.contains("Verification failed"), qPrintable(verify.err));

    faults.errorCommand = Boot;
    sim.setFaults(faults);
    const CliRun boot = runner.run({"-p", sim.slavePath(), "boot", "0x10000000"});
    QVERIFY2(boot.exitCode == 1, qPrintable(boot.err));
    QVERIFY(sim.withTarget([](SimTarget &t) { return !t.bootAddress().has_value(); }));
}

void TestRunsInARow::targetRefusingReadsAfterSilentHandshakes()
{
    // The barrier is a read; a target that refuses reads still answers it in order, after
    // every late answer: the run goes on.
    SimFaults faults;
    faults.ignoreHandshakes = 3;
    faults.errorCommand = Read;
    faults.errorStatus = 1;
    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    const QByteArray image = pattern(2000, 5);
    const CliRun run =
        runner.run({"-p", sim.slavePath(), "write", imageFile(QStringLiteral("r.bin"), image)});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 2000); }), image);
}

void TestRunsInARow::oneProgramPerDevice()
{
    // Two programs on one device, the second through a symbolic link to it: the second is
    // refused (exit code 4) naming the holder, and sends nothing into the first one's download.
    SimFaults faults;
    faults.delayMs = 2;
    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    const QString link = dir.filePath(QStringLiteral("ttyLink"));
    QVERIFY(QFile::link(sim.slavePath(), link));
    const QString file = imageFile(QStringLiteral("big.bin"), pattern(64 * 1024, 9));

    CliRun second;
    runner.whileRunning = [&](BootldrCli &) {
        QTimer::singleShot(100, [&] {
            CliRunner other;
            second = other.run({"-p", link, "ping"});
        });
    };
    const CliRun first = runner.run({"-p", sim.slavePath(), "write", file});
    runner.whileRunning = nullptr;
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY2(second.exitCode == 4, qPrintable(second.err));
    // The holder is this very process (both programs run in it here).
    QVERIFY2(second.err.contains(QStringLiteral("in use by another program")),
             qPrintable(second.err));
    QVERIFY2(second.err.contains(QString::number(::getpid())), qPrintable(second.err));
    // Only the first program's handshake ever reached the target.
    int handshakes = 0;
    for (const QByteArray &request : requestsSeen(sim))
        handshakes += FrameView(request).code() == Handshake ? 1 : 0;
    QCOMPARE(handshakes, 1);
}

void TestRunsInARow::lockFileOfAnotherProgram_data()
{
    QTest::addColumn<bool>("holdsDevice");
    QTest::newRow("named by it, holding the device") << true;
    QTest::newRow("named by it, not holding the device") << false;
}

void TestRunsInARow::lockFileOfAnotherProgram()
{
    // The lock file QSerialPort keeps names a live process (a number reused after a crash, or a
    // program that holds the port). One that holds the device is named; one that does not is
    // not let to keep the port: its lock file is taken over.
    QFETCH(bool, holdsDevice);
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QString lock = PortLock::lockFilePath(sim.slavePath());
    if (lock.isEmpty())
        QSKIP("no folder for QSerialPort's lock files here");
    QProcess other;
    if (holdsDevice)
        other.setStandardInputFile(sim.slavePath());
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(other.waitForStarted());
    const QString pid = QString::number(other.processId());
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((pid + "\nsleep\n" + QSysInfo::machineHostName() + "\n").toUtf8());
    }
    const CliRun first = runner.run({"-p", sim.slavePath(), "ping"});
    const CliRun second = runner.run({"-p", sim.slavePath(), "ping"});
    const bool lockLeft = QFile::exists(lock);
    QFile::remove(lock);
    other.kill();
    other.waitForFinished();

    if (holdsDevice) {
        QVERIFY2(first.exitCode == 4, qPrintable(first.err));
        QVERIFY2(first.err.contains("in use by another program (process " + pid + " sleep)"),
                 qPrintable(first.err));
        QVERIFY(lockLeft);
        QCOMPARE(second.exitCode, 4);
        QVERIFY(requestsSeen(sim).isEmpty());
    } else {
        // Taken over before the port is opened: the first run goes through.
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    }
}

QTEST_GUILESS_MAIN(TestRunsInARow)
#include "tst_runsinarow.moc"
