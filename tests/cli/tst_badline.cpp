// bootldr on a bad line, end to end against the virtual target on real pseudo-terminals: answers
// lost at random, a line that damages frames above a rate, a lost switch answer, an error status,
// and retries turned off. Every download is checked byte by byte in the target's memory and by
// the JSON events that said what happened.

#include "clirunner.h"
#include "tests/support/testfiles.h"

#include "link/localport.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simbehaviour.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

constexpr quint32 Key = 0x5A5AA5A5;

// Bytes that differ from one position to the next, so that a byte in the wrong place shows.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

QList<QJsonObject> eventsOf(const CliRun &run, const QString &kind)
{
    bool ok = false;
    QList<QJsonObject> found;
    for (const QJsonObject &event : run.events(&ok))
        if (event.value(QStringLiteral("event")).toString() == kind)
            found << event;
    return found;
}

// The result or error event of a run on one port.
QJsonObject endOf(const CliRun &run)
{
    const QList<QJsonObject> results = eventsOf(run, QStringLiteral("result"));
    return results.isEmpty() ? eventsOf(run, QStringLiteral("error")).value(0) : results.first();
}

int countCode(const QList<QByteArray> &requests, quint8 code)
{
    return int(std::count_if(requests.begin(), requests.end(),
                             [code](const QByteArray &r) { return FrameView(r).code() == code; }));
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestBadLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lostAnswersKeyedHalfMegabyte();
    void noisyAboveRateStepsDown();
    void lostSwitchAnswerRecovers();
    void retriesOrNot_data();
    void retriesOrNot();
    void adapterPulledOutAndBack_data();
    void adapterPulledOutAndBack();

private:
    QString file(const QString &name, const QByteArray &bytes);
    CliRun runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults);
    QByteArray flash(SimPort &sim, int size)
    {
        return sim.withTarget([size](SimTarget &t) { return t.memory(FlashBaseAddress, size); });
    }

    QTemporaryDir dir;
    CliRunner runner;
};

QString TestBadLine::file(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

CliRun TestBadLine::runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults)
{
    if (!startTarget(sim, faults))
        return CliRun();
    return runner.run(QStringList{QStringLiteral("-p"), sim.slavePath(), QStringLiteral("--json")} +
                      arguments);
}

void TestBadLine::initTestCase()
{
    QVERIFY(dir.isValid());
    file(QStringLiteral("half.bin"), pattern(512 * 1024, 3));
    file(QStringLiteral("small.bin"), pattern(8 * 1024, 4));
}

void TestBadLine::lostAnswersKeyedHalfMegabyte()
{
    // About one answer in a hundred lost (the download's 512 chunks lose a few): each chunk goes
    // again from its own address, transformed with the key from its own start.
    SimFaults faults;
    faults.loseAnswers = 0.01;
    faults.seed = 23;
    SimPort sim;
    const CliRun run = runOn(sim,
                             {"write", "--key", QString::number(Key, 16), "--fast-baud", "1500000",
                              dir.filePath("half.bin")},
                             faults);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(flash(sim, 512 * 1024), xorChunk(pattern(512 * 1024, 3), Key));

    const QList<QJsonObject> retries = eventsOf(run, QStringLiteral("retry"));
    const QJsonObject result = endOf(run);
    QVERIFY(!retries.isEmpty());
    QCOMPARE(result.value("retries").toInt(), retries.size());
    QCOMPARE(result.value("retry_limit").toInt(), 2);
    QCOMPARE(result.value("carried_baud").toInt(), 1500000);
    for (const QJsonObject &retry : retries) {
        QCOMPARE(retry.value("limit").toInt(), 2);
        QVERIFY(retry.value("attempt").toInt() >= 1);
        QVERIFY(retry.value("frame").toInt() >= 0);
        QVERIFY(!retry.value("cause").toString().isEmpty());
        QVERIFY2(retry.value("message").toString().startsWith("Retry "),
                 qPrintable(retry.value("message").toString()));
    }
}

void TestBadLine::noisyAboveRateStepsDown()
{
    // Three frames in ten damaged above 512000 baud: 1500000 and 1000000 fail, 512000 carries the
    // rest of the download from its first unanswered chunk, and the rate goes back at the end.
    SimFaults faults;
    faults.noiseAboveRate = 512000;
    faults.noise = 0.3;
    faults.seed = 5;
    SimPort sim;
    const CliRun run =
        runOn(sim, {"write", "--fast-baud", "1500000", dir.filePath("small.bin")}, faults);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(flash(sim, 8 * 1024), pattern(8 * 1024, 4));
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.uartRate(); }), 115200);

    const QJsonObject result = endOf(run);
    QCOMPARE(result.value("carried_baud").toInt(), 512000);
    QCOMPARE(result.value("done_frames").toInt(), result.value("total_frames").toInt());
    bool steppedDown = false;
    for (const QJsonObject &warning : eventsOf(run, QStringLiteral("warning")))
        steppedDown =
            steppedDown || warning.value("message").toString().contains("stepping down to 512000");
    QVERIFY2(steppedDown, qPrintable(run.out));

    // Text mode says it too.
    SimPort again;
    startTarget(again, faults);
    const CliRun text = runner.run(
        {"-p", again.slavePath(), "write", "--fast-baud", "1500000", dir.filePath("small.bin")});
    QVERIFY2(text.exitCode == 0, qPrintable(text.err));
    QVERIFY2(text.err.contains("512000 baud carried the download"), qPrintable(text.err));
    // Each retry is a warning that names the port.
    QVERIFY2(
        text.err.contains(QStringLiteral("bootldr: warning: %1: Retry ").arg(again.slavePath())),
        qPrintable(text.err));
}

void TestBadLine::lostSwitchAnswerRecovers()
{
    // Every switch takes effect with its answer lost: the handshakes find the target at the rate
    // asked for, both up and back.
    SimFaults faults;
    faults.loseSwitchAnswer = true;
    SimPort sim;
    const CliRun run =
        runOn(sim, {"write", "--fast-baud", "1500000", dir.filePath("small.bin")}, faults);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(flash(sim, 8 * 1024), pattern(8 * 1024, 4));
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.uartRate(); }), 115200);
    QCOMPARE(endOf(run).value("carried_baud").toInt(), 1500000);
    QCOMPARE(countCode(requestsSeen(sim), Write), 2); // each switch went once
}

void TestBadLine::retriesOrNot_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("downloads"); // download requests the target saw

    // The third request is the download's first chunk (after the handshake and the barrier read
    // that a port new to the program starts with).
    SimFaults lost;
    lost.silentRequest = 3;
    SimFaults refused;
    refused.errorCommand = Download;
    refused.errorStatus = 4;
    SimFaults damaged;
    damaged.errorCommand = Download;
    damaged.errorStatus = 2;

    QTest::newRow("a lost answer: retried") << QStringList() << lost << 0 << 2 << 1 << 9;
    QTest::newRow("--retries 0: the first lost answer ends the run")
        << QStringList{"--retries", "0"} << lost << 3 << 0 << 0 << 1;
    QTest::newRow("error status 4: the target's answer, never retried")
        << QStringList() << refused << 1 << 2 << 0 << 1;
    QTest::newRow("status 2 (damaged): retried up to the limit")
        << QStringList{"--retries", "3"} << damaged << 1 << 3 << 3 << 4;
    QTest::newRow("--retries 11: refused")
        << QStringList{"--retries", "11"} << SimFaults() << 2 << 0 << 0 << 0;
}

void TestBadLine::retriesOrNot()
{
    QFETCH(QStringList, options);
    QFETCH(SimFaults, faults);
    QFETCH(int, exitCode);
    QFETCH(int, limit);
    QFETCH(int, retries);
    QFETCH(int, downloads);

    SimPort sim;
    const CliRun run =
        runOn(sim, options + QStringList{"write", dir.filePath("small.bin")}, faults);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    QCOMPARE(countCode(requestsSeen(sim), Download), downloads);
    QCOMPARE(eventsOf(run, QStringLiteral("retry")).size(), retries);
    if (exitCode == 2)
        return; // nothing was sent
    QCOMPARE(endOf(run).value("retries"), QJsonValue(retries));
    QCOMPARE(endOf(run).value("retry_limit"), QJsonValue(limit));
    if (exitCode == 0)
        QCOMPARE(flash(sim, 8 * 1024), pattern(8 * 1024, 4));
}

QTEST_GUILESS_MAIN(TestBadLine)
void TestBadLine::adapterPulledOutAndBack_data()
{
    QTest::addColumn<bool>("identified");
    // A pseudo-terminal has no USB serial number: what comes back under its name may be another
    // board, and here it is one. An adapter that proves to be the same one gets the rest of the
    // run; its board was reset (its RAM lost) meanwhile.
    QTest::newRow("another board, nothing proves the same adapter") << false;
    QTest::newRow("the same adapter's serial number, the board reset") << true;
}

void TestBadLine::adapterPulledOutAndBack()
{
    // The adapter drops off in the middle of a download and is back under the same name soon
    // after.
    QFETCH(bool, identified);
    SimPort sim;
    SimBehaviour volatileRam;
    volatileRam.volatileRam = true;
    sim.setBehaviour(volatileRam);
    QVERIFY(startTarget(sim, SimFaults(), true)); // line timing: 20 KiB take about 1.8 s
    const QString link = dir.filePath(QStringLiteral("ttyAdapter"));
    QVERIFY(sim.makeLink(link));
    if (identified)
        LocalPort::setIdentityLookup([link](const QString &name) {
            return name == link ? QStringLiteral("A1B2C3") : QString();
        });
    const QByteArray ram = pattern(4 * 1024, 6);
    const QByteArray image = pattern(16 * 1024, 5);
    const QString ramPath = file(QStringLiteral("ram.bin"), ram);
    const QString path = file(QStringLiteral("sixteen.bin"), image);
    // Timers of this test's own, so that none outlives it.
    QTimer pull;
    QTimer back;
    pull.setSingleShot(true);
    back.setSingleShot(true);
    QObject::connect(&pull, &QTimer::timeout, [&sim] { sim.unplug(); });
    QObject::connect(&back, &QTimer::timeout, [&sim, identified] {
        QString error;
        QVERIFY2(
            sim.replug(&error, identified ? SimPort::Replug::SameBoard : SimPort::Replug::NewBoard),
            qPrintable(error));
    });
    runner.whileRunning = [&pull, &back](BootldrCli &) {
        pull.start(700);
        back.start(1100);
    };
    const CliRun run = runner.run({"-p", link, "--json", "write", ramPath + "@0x00001000", path});
    runner.whileRunning = nullptr;
    LocalPort::setIdentityLookup(nullptr);
    if (!identified) {
        // The run ends at once; the board that appears under the name later gets nothing, the
        // first one holds half an image, and no success says otherwise.
        QVERIFY2(run.exitCode == 4, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("\"port-lost\"")), qPrintable(run.out));
        QTRY_VERIFY(!back.isActive());
        QTest::qWait(200);
        QCOMPARE(flash(sim, image.size()), QByteArray(image.size(), char(0xFF)));
        QVERIFY(sim.previousTarget());
        QVERIFY(sim.previousTarget()->memory(FlashBaseAddress, image.size()) != image);
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(flash(sim, image.size()), image);
    // The reset lost the RAM image written before: read back, found wanting, sent again.
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(RamBaseAddress, ram.size()); }),
             ram);
    QVERIFY2(endOf(run).value("retries").toInt() >= 1, qPrintable(run.out));
    // The image under way went again from its first chunk and was read back whole.
    const QList<QByteArray> sent = requestsSeen(sim);
    const Frame firstChunk = downloadChunkRequest(Flash, true, FlashBaseAddress, image.left(1024));
    QCOMPARE(sent.count(firstChunk), 2);
    QVERIFY(sent.contains(memoryReadRequest(FlashBaseAddress, quint16(image.size() / 4))));
}

#include "tst_badline.moc"
