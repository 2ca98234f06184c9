// bootldr against targets that use the freedoms the protocol leaves them: answers that carry
// data of their own, memory reads answered short, Flash that takes its time to program, a first
// chunk that erases the block it falls in. The main paths on each, judged from the target's own
// memory: a success only where the target holds what was sent, a failure that says why.

#include "clirunner.h"
#include "tests/support/testfiles.h"

#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "sim/simbehaviour.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

constexpr quint32 Key = 0x5A5AA5A5;

QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

int countDownloads(const SimPort &sim)
{
    int n = 0;
    for (const QByteArray &request : allRequestsSeen(sim))
        n += FrameView(request).code() == Download ? 1 : 0;
    return n;
}

} // namespace

Q_DECLARE_METATYPE(SimBehaviour)

class TestTargetFreedoms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainPaths_data();
    void mainPaths();
    void slowFlashIsNotOverdue();
    void silentTargetTimesOut();

private:
    // A target of this behaviour, started; false when it cannot be.
    bool start(SimPort &sim, const SimBehaviour &behaviour, const SimFaults &faults = {});
    CliRun run(SimPort &sim, QStringList arguments);

    QTemporaryDir dir;
    CliRunner runner;
};

void TestTargetFreedoms::initTestCase()
{
    QVERIFY(dir.isValid());
}

bool TestTargetFreedoms::start(SimPort &sim, const SimBehaviour &behaviour, const SimFaults &faults)
{
    sim.setBehaviour(behaviour);
    return startTarget(sim, faults);
}

CliRun TestTargetFreedoms::run(SimPort &sim, QStringList arguments)
{
    return runner.run(QStringList{"-p", sim.slavePath()} + arguments);
}

void TestTargetFreedoms::mainPaths_data()
{
    QTest::addColumn<SimBehaviour>("behaviour");
    QTest::newRow("as the virtual target answers") << SimBehaviour();
    SimBehaviour data;
    data.answerData = 4; // a version word, a count or a checksum in every answer
    QTest::newRow("answers with data of their own") << data;
    SimBehaviour shortReads;
    shortReads.shortReads = 0; // memory reads answered with no data
    QTest::newRow("memory reads answered with no data") << shortReads;
    SimBehaviour slow;
    slow.flashChunkMs = 30;
    QTest::newRow("Flash programmed in 30 ms a chunk") << slow;
    SimBehaviour erases;
    erases.firstChunkErases = true;
    QTest::newRow("a first chunk erases its block") << erases;
    SimBehaviour all = data;
    all.flashChunkMs = 30;
    all.firstChunkErases = true;
    QTest::newRow("all of these but short reads") << all;
}

void TestTargetFreedoms::mainPaths()
{
    QFETCH(SimBehaviour, behaviour);
    const bool readsShort = behaviour.shortReads.has_value();
    SimPort sim;
    QVERIFY(start(sim, behaviour));

    // Connect, and a register written and read back.
    CliRun r = run(sim, {"ping"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = run(sim, {"reg-write", "0x40000004", "0x1234"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = run(sim, {"reg-read", "0x40000004"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("0x1234\n"));

    // A Flash image verified by reading it back: a target that answers reads short can never
    // pass a verification, nor show a difference.
    const QByteArray image = pattern(5000, 1);
    const QString flashFile = writeTestFile(dir.filePath("flash.bin"), image);
    r = run(sim, {"write", "--verify", flashFile});
    if (readsShort) {
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains("short"), qPrintable(r.err));
        QVERIFY(!r.err.contains("Verification"));
    } else {
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 5000); }), image);

    // A keyed RAM image and the OTP test.
    const QByteArray ramImage = pattern(3000, 2);
    const QString ramFile = writeTestFile(dir.filePath("ram.bin"), ramImage);
    r = run(sim, {"write", "--key", QString::number(Key, 16), ramFile + "@0x00002000"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(0x2000, 3000); }),
             xorChunk(ramImage, Key).left(3000));
    r = run(sim, {"otp-test", "0x1F800000", "16"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // A memory read: what came is shown and said to be short.
    const QString readFile =
        dir.filePath(QStringLiteral("read-%1.bin").arg(QTest::currentDataTag()));
    r = run(sim, {"read", "0x10000000", "64", "-o", readFile});
    if (readsShort) {
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains("short"), qPrintable(r.err));
        QVERIFY(!QFile::exists(readFile));
    } else {
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile read(readFile);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), image.left(64));
    }

    // An erase.
    r = run(sim, {"erase", "0x10000000", "1"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 4096); }),
             QByteArray(4096, char(0xFF)));

    // An answer lost mid-download (the chunk was written): the image goes on as a first chunk
    // with its own address, and counts only once it is read back whole; a target whose first
    // chunk erases its block gets it again from its first chunk. 10 chunks; the eighth request
    // is the sixth chunk (after the handshake and the barrier).
    SimPort lossy;
    SimFaults lost;
    lost.lostAnswer = 8;
    QVERIFY(start(lossy, behaviour, lost));
    const QByteArray big = pattern(10 * 1024, 3);
    const QString bigFile = writeTestFile(dir.filePath("big.bin"), big);
    r = run(lossy, {"write", bigFile});
    const QByteArray held =
        lossy.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, big.size()); });
    if (readsShort) {
        // Nothing can show the image in place: no success.
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
    } else {
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(held, big);
        QVERIFY2(countDownloads(lossy) >= 11, qPrintable(QString::number(countDownloads(lossy))));
    }
}

void TestTargetFreedoms::slowFlashIsNotOverdue()
{
    // RAM chunks answered at once teach nothing about Flash chunks, which take 150 ms each: every
    // chunk goes once, and nothing else is written while the target programs.
    SimBehaviour slow;
    slow.flashChunkMs = 150;
    SimPort sim;
    QVERIFY(start(sim, slow));
    const QString ram = writeTestFile(dir.filePath("ram8k.bin"), pattern(8 * 1024, 4));
    const QString flash = writeTestFile(dir.filePath("flash3k.bin"), pattern(3 * 1024, 5));
    const CliRun r = run(sim, {"write", ram + "@0x00001000", flash + "@0x10000000"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains("Retry"), qPrintable(r.err));
    QCOMPARE(countDownloads(sim), 11);
    int handshakes = 0;
    for (const QByteArray &request : allRequestsSeen(sim))
        handshakes += FrameView(request).code() == Handshake ? 1 : 0;
    QCOMPARE(handshakes, 1);
}

void TestTargetFreedoms::silentTargetTimesOut()
{
    // A target that answered well and falls silent mid-download: after the retries the run says
    // it timed out, not that the rate is wrong (the bytes it sent earlier formed frames).
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true)); // line timing: the download takes 0.6 s
    const QString file = writeTestFile(dir.filePath("silent.bin"), pattern(6 * 1024, 6));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (allRequestsSeen(sim).size() >= 4) {
            sim.stop(); // the terminal stays, nothing answers
            watch.stop();
        }
    });
    runner.whileRunning = [&watch](BootldrCli &) { watch.start(1); };
    const CliRun r = run(sim, {"--retries", "1", "write", file});
    runner.whileRunning = nullptr;
    QVERIFY2(r.exitCode == 3, qPrintable(r.err));
    QVERIFY2(r.err.contains("Timed out"), qPrintable(r.err));
    QVERIFY2(!r.err.contains("rate"), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestTargetFreedoms)
#include "tst_targetfreedoms.moc"
