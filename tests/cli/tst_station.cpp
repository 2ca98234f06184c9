// bootldr run end to end against virtual targets on real pseudo-terminals: a job on several
// targets at once with serial numbers, counter and report; a failed device's number given
// back; the same requests as bootldr write; malformed jobs refused before anything is sent; the
// station loop board after board; a counter that cannot be used ending the station, a signal
// while it waits for a lock; ports by identity; the digests in the records; boards swapped
// faster than a look at the port, mid-download too; a number whose bytes were sent never
// handed out again.

#include "clirunner.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "tests/operations/imagewriter.h"
#include "tests/support/fulldisk.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

constexpr quint32 SerialAddress = FlashBaseAddress + 0x180; // inside the HEX file's Flash run
constexpr int SerialWidth = 8;                              // decimal digits
constexpr quint32 CalibrationAddress = OtpBaseAddress + 0x100;

QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

QList<QByteArray> withoutHandshakes(const QList<QByteArray> &requests)
{
    QList<QByteArray> rest;
    for (const QByteArray &request : requests)
        if (FrameView(request).code() != Handshake)
            rest << request;
    return rest;
}

int countCode(const QList<QByteArray> &requests, quint8 code)
{
    return int(std::count_if(requests.begin(), requests.end(),
                             [code](const QByteArray &r) { return FrameView(r).code() == code; }));
}

// The serial number a target holds, or -1.
qint64 serialIn(SimPort &sim)
{
    const QByteArray digits =
        sim.withTarget([](SimTarget &t) { return t.memory(SerialAddress, SerialWidth); });
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : -1;
}

int lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count('\n');
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestStation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void threeTargetsAtOnce();
    void failedDeviceGivesItsNumberBack();
    void sameRequestsAsWrite();
    void malformedJobSendsNothing();
    void loopBoardAfterBoard_data();
    void loopBoardAfterBoard();
    void quickSwapsEachGetAVerdict_data();
    void quickSwapsEachGetAVerdict();
    void numberSentIsSpent();
    void interruptFinishesTheBoardInFlight();
    void interruptStopsASingleRun();
    void unusableCounterEndsTheStation_data();
    void unusableCounterEndsTheStation();
    void signalWhileWaitingForTheLock_data();
    void signalWhileWaitingForTheLock();
    void unwritableReportStopsTheStation();
    void devicesByIdentity();
    void recordsTheBytesSent();

private:
    QString file(const QString &name, const QByteArray &bytes);
    // A job of the HEX and the raw image, verified, with serial numbers from counter.
    QString serialJob(const QString &name, const QString &counter, const QString &extra = {});
    // Whether a target holds both images, apart from the serial number's bytes.
    bool holdsImages(SimPort &sim);
    // bootldr itself on the target's port, with arguments after -p; started, or a failed check.
    void startProgram(QProcess &process, SimPort &sim, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment());

    QTemporaryDir dir;
    CliRunner runner;
    QByteArray hexRam;
    QByteArray hexFlash;
    QByteArray calibration;
};

QString TestStation::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TestStation::serialJob(const QString &name, const QString &counter, const QString &extra)
{
    return file(name, QStringLiteral("{\n"
                                     "    \"bootldr_job\": 1,\n"
                                     "    \"images\": [\n"
                                     "        {\"file\": \"fw.hex\"},\n"
                                     "        {\"file\": \"cal.bin\", \"address\": \"0x%1\"}\n"
                                     "    ],\n"
                                     "    \"verify\": true,\n"
                                     "    \"serial_number\": {\"address\": \"0x%2\", \"format\": "
                                     "\"decimal\", \"width\": %3, \"start\": 5000, \"step\": 3, "
                                     "\"counter\": \"%4\"}%5\n"
                                     "}\n")
                          .arg(CalibrationAddress, 0, 16)
                          .arg(SerialAddress, 0, 16)
                          .arg(SerialWidth)
                          .arg(counter, extra)
                          .toUtf8());
}

bool TestStation::holdsImages(SimPort &sim)
{
    return sim.withTarget([this](SimTarget &t) {
        QByteArray flash = t.memory(FlashBaseAddress + 0x100, hexFlash.size());
        flash.replace(int(SerialAddress - FlashBaseAddress - 0x100), SerialWidth,
                      hexFlash.mid(int(SerialAddress - FlashBaseAddress - 0x100), SerialWidth));
        return t.memory(RamBaseAddress, hexRam.size()) == hexRam && flash == hexFlash &&
               t.memory(CalibrationAddress, calibration.size()) == calibration;
    });
}

void TestStation::initTestCase()
{
    QVERIFY(dir.isValid());
    hexRam = pattern(40, 1);
    hexFlash = pattern(1500, 2);
    calibration = pattern(300, 3);
    file("fw.hex", writeIntelHex({{RamBaseAddress, hexRam}, {FlashBaseAddress + 0x100, hexFlash}}));
    file("cal.bin", calibration);
}

void TestStation::threeTargetsAtOnce()
{
    const QString job = serialJob("three.bljob", "three.counter");
    const QString report = dir.filePath("three.csv");
    SimPort targets[3];
    QStringList arguments;
    for (SimPort &sim : targets) {
        QVERIFY(startTarget(sim));
        arguments << "-p" << sim.slavePath();
    }
    const CliRun run = runner.run(arguments + QStringList{"run", job, "--report", report});
    QCOMPARE(run.exitCode, 0);

    // Three distinct numbers in the targets' memories, each next to the whole images.
    QSet<qint64> numbers;
    for (SimPort &sim : targets) {
        numbers.insert(serialIn(sim));
        QVERIFY(holdsImages(sim));
    }
    QCOMPARE(numbers, (QSet<qint64>{5000, 5003, 5006}));
    QCOMPARE(contents(dir.filePath("three.counter")), QByteArray("next=5009\n"));

    // One PASS line each; three records after the header, each with its port and number.
    QCOMPARE(run.out.count("======== PASS ======== "), 3);
    const QList<QByteArray> lines = contents(report).split('\n');
    QCOMPARE(lines.size(), 5);
    for (SimPort &sim : targets) {
        const QByteArray number = QByteArray::number(serialIn(sim));
        const auto record = std::find_if(lines.begin(), lines.end(), [&sim](const QByteArray &l) {
            return l.contains(',' + sim.slavePath().toUtf8() + ',');
        });
        QVERIFY(record != lines.end());
        QVERIFY2(record->contains(',' + number + ',') && record->contains(",completed,0,"),
                 record->constData());
    }
}

void TestStation::failedDeviceGivesItsNumberBack()
{
    const QString job = serialJob("failing.bljob", "failing.counter");
    const QString report = dir.filePath("failing.jsonl");
    SimPort good;
    SimPort refusing;
    SimFaults faults;
    faults.errorCommand = Download;
    faults.errorStatus = 4;
    // The good one loses an answer (its first frame after the handshake and barrier): one retry.
    SimFaults lossy;
    lossy.silentRequest = 3;
    QVERIFY(startTarget(good, lossy));
    QVERIFY(startTarget(refusing, faults));
    const CliRun run = runner.run(
        {"-p", good.slavePath(), "-p", refusing.slavePath(), "run", job, "--report", report});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(serialIn(good), 5000);
    QVERIFY2(run.out.contains(
                 QStringLiteral("######## FAIL ######## %1: The target refused the download "
                                "chunk to 0x00001000: Error [4]: Download checksum error; "
                                "serial number 00005003 given back")
                     .arg(refusing.slavePath())),
             qPrintable(run.out));
    QCOMPARE(contents(dir.filePath("failing.counter")), QByteArray("next=5006\nunused=5003\n"));

    // The report has both, with the number each one tried.
    const QList<QByteArray> lines = contents(report).split('\n');
    QCOMPARE(lines.size(), 3);
    for (const QByteArray &line : lines.mid(0, 2)) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const bool failed = record.value("port").toString() == refusing.slavePath();
        QCOMPARE(record.value("serial_number").toString(), failed ? "5003" : "5000");
        QCOMPARE(record.value("outcome").toString(), failed ? "error-status" : "completed");
        QCOMPARE(record.value("exit_code").toInt(), failed ? 1 : 0);
        QCOMPARE(record.value("retries").toInt(), failed ? 0 : 1);
        QCOMPARE(record.value("retry_limit").toInt(), 2);
        QCOMPARE(
            record.value("serial_data").toString(),
            QString::fromLatin1(QByteArray(failed ? "00005003" : "00005000").toHex().toUpper()));
    }

    // The next device gets the number back.
    SimPort next;
    QVERIFY(startTarget(next));
    QCOMPARE(runner.run({"-p", next.slavePath(), "run", job, "--report", report}).exitCode, 0);
    QCOMPARE(serialIn(next), 5003);
    QCOMPARE(contents(dir.filePath("failing.counter")), QByteArray("next=5006\n"));
}

void TestStation::sameRequestsAsWrite()
{
    // A job is one more way to fill the download plan: the target sees what write sends.
    const QString job =
        file("plain.bljob", QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": "
                                           "\"fw.hex\"}, {\"file\": \"cal.bin\", \"address\": "
                                           "%1}], \"verify\": true, \"start\": \"0x10000000\", "
                                           "\"key\": {\"env\": \"LINE_KEY\"}}")
                                .arg(CalibrationAddress)
                                .toUtf8());
    runner.environment.insert("LINE_KEY", "1A2B3C4D");
    runner.environment.insert("BOOTLDR_KEY", "1A2B3C4D"); // write's own source
    SimPort byJob;
    SimPort byWrite;
    QVERIFY(startTarget(byJob));
    QVERIFY(startTarget(byWrite));
    QCOMPARE(runner.run({"-p", byJob.slavePath(), "run", job}).exitCode, 0);
    QCOMPARE(runner
                 .run({"-p", byWrite.slavePath(), "write", dir.filePath("fw.hex"),
                       dir.filePath("cal.bin") + "@" + QString::number(CalibrationAddress),
                       "--verify", "--boot=0x10000000"})
                 .exitCode,
             0);
    runner.environment.clear();
    const QList<QByteArray> requests = withoutHandshakes(requestsSeen(byJob));
    QCOMPARE(requests, withoutHandshakes(requestsSeen(byWrite)));
    QCOMPARE(countCode(requests, Download), 1 + 2 + 1);
    QCOMPARE(FrameView(requests.last()).code(), quint8(Boot));
}

void TestStation::malformedJobSendsNothing()
{
    const QString job = serialJob("malformed.bljob", "malformed.counter", ",\n    \"retries\": 99");
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run({"-p", sim.slavePath(), "run", job});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("malformed.bljob line 9: retries")),
             qPrintable(run.err));
    QVERIFY(!QFile::exists(dir.filePath("malformed.counter")));
    QTest::qWait(50);
    QVERIFY(requestsSeen(sim).isEmpty());

    bool ok = false;
    const QList<QJsonObject> events =
        runner.run({"--json", "-p", sim.slavePath(), "run", job}).events(&ok);
    QVERIFY(ok);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("outcome").toString(), QStringLiteral("usage"));

    // A report in a folder that does not exist yet (reports/line1.csv in a fresh folder): the
    // whole path, and what is missing.
    const QString elsewhere = serialJob("elsewhere.bljob", "elsewhere.counter",
                                        ",\n    \"report\": \"reports/line1.csv\"");
    const CliRun missing = runner.run({"-p", sim.slavePath(), "run", elsewhere});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.startsWith(
                 QStringLiteral("bootldr: Report file %1: the folder %2 does "
                                "not exist")
                     .arg(dir.filePath("reports/line1.csv"), dir.filePath("reports"))),
             qPrintable(missing.err));
    QTest::qWait(50);
    QVERIFY(requestsSeen(sim).isEmpty());
}

void TestStation::loopBoardAfterBoard_data()
{
    QTest::addColumn<bool>("portGoes"); // else the board stops answering on a port that stays
    QTest::newRow("port removed") << true;
    QTest::newRow("board silent") << false;
}

void TestStation::loopBoardAfterBoard()
{
    QFETCH(bool, portGoes);
    const QString tag = portGoes ? "gone" : "silent";
    const QString job = serialJob("loop-" + tag + ".bljob", "loop-" + tag + ".counter");
    const QString report = dir.filePath("loop-" + tag + ".csv");
    const QString link = dir.filePath("ttyStation-" + tag);

    auto first = std::make_unique<SimPort>();
    QVERIFY(startTarget(*first));
    QVERIFY(first->makeLink(link));
    std::unique_ptr<SimPort> second;
    int firstDownloads = -1;
    qint64 firstNumber = -1;
    QElapsedTimer clock;
    clock.start();
    int stage = 0;
    runner.whileRunning = [&](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&] {
            if (clock.elapsed() > 60000) {
                cli.interrupt(SIGINT); // the checks below say what did not happen
                return;
            }
            if (stage == 0 && lineCount(report) == 2) {
                // The first board is done: take it away.
                firstNumber = serialIn(*first);
                firstDownloads = countCode(requestsSeen(*first), Download);
                if (portGoes) {
                    first->vanish();
                } else {
                    SimFaults silent;
                    silent.ignoreHandshakes = 1000000;
                    first->setFaults(silent);
                }
                stage = 1;
            } else if (stage == 1 && runner.errSoFar().contains("board removed")) {
                // The next board.
                if (portGoes) {
                    second = std::make_unique<SimPort>();
                    if (!startTarget(*second) || !second->makeLink(link))
                        cli.interrupt(SIGINT);
                } else {
                    first->withTarget([](SimTarget &t) {
                        return t.writeMemory(SerialAddress, QByteArray(SerialWidth, '\xFF'));
                    });
                    first->setFaults(SimFaults());
                }
                stage = 2;
            } else if (stage == 2 && lineCount(report) == 3) {
                cli.interrupt(SIGINT);
                stage = 3;
            }
        });
        timer->start(20);
    };
    const CliRun run = runner.run({"-p", link, "run", "--loop", job, "--report", report});
    runner.whileRunning = nullptr;
    QVERIFY2(stage == 3, qPrintable(run.err));
    QVERIFY2(!run.out.contains("FAIL"), qPrintable(run.out + run.err));
    QCOMPARE(run.exitCode, 0);

    // Each board once, with numbers of its own; the first not programmed again while present.
    SimPort &next = portGoes ? *second : *first;
    QCOMPARE(firstNumber, 5000);
    QCOMPARE(serialIn(next), 5003);
    QVERIFY(holdsImages(next));
    const int downloadsPerBoard =
        1 + 2 + 1; // the RAM run, the Flash run's two chunks, the raw image
    QCOMPARE(firstDownloads, downloadsPerBoard);
    if (portGoes)
        QCOMPARE(countCode(requestsSeen(*second), Download), downloadsPerBoard);
    QCOMPARE(run.out.count("======== PASS ========"), 2);
    QVERIFY2(run.out.contains("2 passed, 0 failed here"), qPrintable(run.out));
    QCOMPARE(contents(dir.filePath("loop-" + tag + ".counter")), QByteArray("next=5006\n"));
    QCOMPARE(lineCount(report), 3);
}

void TestStation::quickSwapsEachGetAVerdict_data()
{
    QTest::addColumn<bool>("midDownload"); // else after the first board's record
    QTest::addColumn<bool>("portGoes");    // else the first board stops answering, port stays
    QTest::addColumn<int>("swapMs");       // from the first board's removal to the next one
    // Else pulled once its record is written; with it, while its record waits for the report's
    // lock (after its run, before the station watches it).
    QTest::addColumn<bool>("whileRecording");
    QTest::newRow("pulled, next in 0.05 s") << false << true << 50 << false;
    QTest::newRow("pulled, next at once") << false << true << 0 << false;
    QTest::newRow("pulled as its record waits, next at once") << false << true << 0 << true;
    QTest::newRow("pulled mid-download, next in 0.05 s") << true << true << 50 << false;
    QTest::newRow("silent 0.5 s on a port that stays") << false << false << 500 << false;
}

void TestStation::quickSwapsEachGetAVerdict()
{
    QFETCH(bool, midDownload);
    QFETCH(bool, portGoes);
    QFETCH(int, swapMs);
    QFETCH(bool, whileRecording);
    const QString tag =
        QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^a-z0-9]+"), "-");
    const QString job = serialJob("swap-" + tag + ".bljob", "swap-" + tag + ".counter");
    const QString report = dir.filePath("swap-" + tag + ".jsonl");
    const QString link = dir.filePath("ttySwap-" + tag);

    SimPort sim;
    SimFaults slow;
    slow.delayMs = 20; // a download long enough to be pulled in its middle
    QVERIFY(startTarget(sim, midDownload ? slow : SimFaults()));
    QVERIFY(sim.makeLink(link));
    std::unique_ptr<QLockFile> held;
    if (whileRecording) {
        held = std::make_unique<QLockFile>(report + QStringLiteral(".lock"));
        QVERIFY(held->tryLock(0));
    }
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer removed;
    QElapsedTimer still; // since the target last saw a request
    still.start();
    int seen = 0;
    int stage = 0;
    runner.whileRunning = [&](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&] {
            if (clock.elapsed() > 30000) {
                cli.interrupt(SIGINT); // the checks below say what did not happen
                return;
            }
            const QList<QByteArray> requests = requestsSeen(sim);
            if (requests.size() != seen) {
                seen = requests.size();
                still.restart();
            }
            // The first board is done with: its run over, or its record written.
            const bool firstDone = whileRecording
                                       ? countCode(requests, Download) == 4 && still.elapsed() > 150
                                   : midDownload ? countCode(requests, Download) >= 2
                                                 : lineCount(report) == 1;
            if (stage == 0 && firstDone) {
                if (portGoes) {
                    sim.unplug();
                } else {
                    SimFaults silent;
                    silent.ignoreHandshakes = 1000000;
                    sim.setFaults(silent);
                }
                removed.start();
                stage = 1;
            }
            if (stage == 1 && removed.elapsed() >= swapMs) {
                if (portGoes) {
                    QString error;
                    if (!sim.replug(&error, SimPort::Replug::NewBoard))
                        cli.interrupt(SIGINT);
                } else {
                    // Another board: blank where the number goes, answering again.
                    sim.withTarget([](SimTarget &t) {
                        return t.writeMemory(SerialAddress, QByteArray(SerialWidth, '\xFF'));
                    });
                    sim.setFaults(SimFaults());
                }
                stage = 2;
            } else if (stage == 2 && held && removed.elapsed() >= 100) {
                held.reset(); // the record goes in once the station has seen the port go
            } else if (stage == 2 && lineCount(report) == 2) {
                cli.interrupt(SIGINT);
                stage = 3;
            }
        });
        timer->start(5);
    };
    const CliRun run = runner.run({"-p", link, "run", "--loop", job, "--report", report});
    runner.whileRunning = nullptr;
    QVERIFY2(stage == 3, qPrintable(run.out + run.err));

    // The board in the socket now has its own number, after the one pulled out.
    QVERIFY(holdsImages(sim));
    QCOMPARE(serialIn(sim), 5003);
    QCOMPARE(run.out.count("======== PASS ========"), midDownload ? 1 : 2);
    QCOMPARE(run.out.count("######## FAIL ########"), midDownload ? 1 : 0);
    QCOMPARE(contents(dir.filePath("swap-" + tag + ".counter")), QByteArray("next=5006\n"));
    const QList<QByteArray> lines = contents(report).split('\n');
    QCOMPARE(lines.size(), 3);
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1)).object();
    QCOMPARE(first.value("serial_number").toString(), "5000");
    // Pulled after its number went out: spent on it, never handed out again.
    QCOMPARE(first.value("serial_use").toString(), midDownload ? "spent" : "used");
    QCOMPARE(second.value("serial_number").toString(), "5003");
    QCOMPARE(second.value("serial_use").toString(), "used");
}

void TestStation::numberSentIsSpent()
{
    // Verified, then the start refused: the board holds its number, which is never reissued.
    const QString job =
        serialJob("spent.bljob", "spent.counter", ",\n    \"start\": \"0x10000100\"");
    const QString report = dir.filePath("spent.csv");
    SimPort refusing;
    SimFaults faults;
    faults.errorCommand = Boot;
    QVERIFY(startTarget(refusing, faults));
    const CliRun run = runner.run({"-p", refusing.slavePath(), "run", job, "--report", report});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(serialIn(refusing), 5000);
    QVERIFY2(run.out.contains("serial number 00005000 spent on this board, never issued again"),
             qPrintable(run.out));
    QCOMPARE(contents(dir.filePath("spent.counter")), QByteArray("next=5003\n"));
    QVERIFY2(contents(report).contains(",error-status,1,") &&
                 contents(report).trimmed().endsWith(",spent,,,,"),
             contents(report).constData());

    SimPort next;
    QVERIFY(startTarget(next));
    QCOMPARE(runner
                 .run({"-p", next.slavePath(), "run", serialJob("spent2.bljob", "spent.counter"),
                       "--report", report})
                 .exitCode,
             0);
    QCOMPARE(serialIn(next), 5003);
    QCOMPARE(contents(dir.filePath("spent.counter")), QByteArray("next=5006\n"));
}

void TestStation::interruptFinishesTheBoardInFlight()
{
    // Ctrl-C while a board is being programmed: the board is finished, then the loop ends.
    const QString job = serialJob("inflight.bljob", "inflight.counter");
    const QString report = dir.filePath("inflight.jsonl");
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true)); // at line speed: the download takes a while
    runner.whileRunning = [&](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&sim, &cli, timer] {
            if (countCode(requestsSeen(sim), Download) > 0) {
                cli.interrupt(SIGINT);
                timer->stop();
            }
        });
        timer->start(5);
    };
    const CliRun run =
        runner.run({"-p", sim.slavePath(), "run", "--loop", job, "--report", report});
    runner.whileRunning = nullptr;
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count("======== PASS ========"), 1);
    QVERIFY(holdsImages(sim));
    QCOMPARE(serialIn(sim), 5000);
    QCOMPARE(lineCount(report), 1);
    QCOMPARE(contents(dir.filePath("inflight.counter")), QByteArray("next=5003\n"));
}

void TestStation::interruptStopsASingleRun()
{
    // Without --loop, Ctrl-C stops after the frame in flight, as for every command; the device's
    // number goes back.
    file("big.bin", pattern(20 * 1024, 4));
    const QString job =
        file("single.bljob", "{\"bootldr_job\": 1, \"images\": [{\"file\": \"big.bin\", "
                             "\"address\": \"0x10000000\"}], \"serial_number\": {\"address\": "
                             "\"0x1007F000\", \"format\": \"u32le\", \"start\": 7, "
                             "\"counter\": \"single.counter\"}}");
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    runner.whileRunning = [&sim](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&sim, &cli, timer] {
            if (countCode(requestsSeen(sim), Download) > 0) {
                cli.interrupt(SIGINT);
                timer->stop();
            }
        });
        timer->start(5);
    };
    const CliRun run = runner.run({"-p", sim.slavePath(), "run", job});
    runner.whileRunning = nullptr;
    QCOMPARE(run.exitCode, 130);
    QVERIFY2(run.out.contains("serial number 7 given back"), qPrintable(run.out));
    QVERIFY(countCode(requestsSeen(sim), Download) < 20);
    QCOMPARE(contents(dir.filePath("single.counter")), QByteArray("next=8\nunused=7\n"));
}

void TestStation::startProgram(QProcess &process, SimPort &sim, const QStringList &arguments,
                               const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE),
                  QStringList{"-p", sim.slavePath()} + arguments);
    QVERIFY(process.waitForStarted(30000));
}

void TestStation::unusableCounterEndsTheStation_data()
{
    QTest::addColumn<QString>("counter");
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    // A station that cannot hand out a number ends with the reason (a looping one stops that
    // port), whether the counter has no room, sits in a read-only or missing folder, is locked
    // by another process for longer than the wait, or has no numbers left.
    for (const bool loop : {false, true}) {
        const QString mode = loop ? QStringLiteral(", looping") : QString();
        QTest::newRow(qPrintable("no room" + mode)) << "full" << loop << 6 << "No space left";
        QTest::newRow(qPrintable("read-only folder" + mode))
            << "read-only" << loop << 6 << "Read-only file system";
        QTest::newRow(qPrintable("missing folder" + mode))
            << "missing" << loop << 6 << "does not exist";
        QTest::newRow(qPrintable("lock held" + mode)) << "held" << loop << 6 << "300 ms";
        QTest::newRow(qPrintable("numbers used up" + mode))
            << "used-up" << loop << 2 << "every serial number is used";
    }
}

void TestStation::unusableCounterEndsTheStation()
{
    QFETCH(QString, counter);
    QFETCH(bool, loop);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    FullDisk disk;
    QString counterPath = dir.filePath(QStringLiteral("station-%1.counter").arg(counter));
    std::unique_ptr<QLockFile> held;
    if (counter == QLatin1String("full") || counter == QLatin1String("read-only")) {
        if (!disk.isMounted())
            QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
        counterPath = disk.path(QStringLiteral("station.counter"));
        QFile old(counterPath);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("next=5000\n") > 0);
        old.close();
        QVERIFY(counter == QLatin1String("full") ? disk.fill() : disk.makeReadOnly());
    } else if (counter == QLatin1String("missing")) {
        counterPath = dir.filePath(QStringLiteral("no-such-folder/station.counter"));
    } else if (counter == QLatin1String("held")) {
        held = std::make_unique<QLockFile>(counterPath + QStringLiteral(".lock"));
        QVERIFY(held->tryLock(0)); // this process, alive: never taken for a stale lock
    } else {
        file(QFileInfo(counterPath).fileName(), "next=none\n");
    }
    const QByteArray before = contents(counterPath);
    const QString job = serialJob("station-" + counter + ".bljob", counterPath);
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("BOOTLDR_LOCK_WAIT_MS"), QStringLiteral("300"));
    QProcess process;
    startProgram(process, sim, loop ? QStringList{"run", "--loop", job} : QStringList{"run", job},
                 environment);
    const bool ended = process.waitForFinished(15000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(ended, qPrintable(out + err));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(out + err));
    // Said on the board's FAIL line, with the counter's path and the reason.
    QVERIFY2(out.contains("######## FAIL ######## " + sim.slavePath() +
                          ": Serial number counter file " + counterPath) &&
                 out.contains(reason),
             qPrintable(out));
    if (loop)
        QVERIFY2(err.contains("port stops"), qPrintable(err));
    QCOMPARE(countCode(requestsSeen(sim), Download), 0);
    QCOMPARE(contents(counterPath), before);
}

void TestStation::signalWhileWaitingForTheLock_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("once, Ctrl-C") << false << int(SIGINT) << 130;
    QTest::newRow("looping, SIGTERM") << true << int(SIGTERM) << 0;
}

void TestStation::signalWhileWaitingForTheLock()
{
    // Another process holds the counter's lock (for longer than the 10 s a station waits): a
    // signal ends the station at once, not after the wait.
    QFETCH(bool, loop);
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    const QString counter = dir.filePath(loop ? "waiting-loop.counter" : "waiting.counter");
    QLockFile held(counter + QStringLiteral(".lock"));
    QVERIFY(held.tryLock(0));
    const QString job = serialJob(loop ? "waiting-loop.bljob" : "waiting.bljob", counter);
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcess process;
    startProgram(process, sim, loop ? QStringList{"run", "--loop", job} : QStringList{"run", job});
    // It waits once the target has answered (the loop's look for a board), or at once.
    QVERIFY(QTest::qWaitFor([&] { return !loop || !requestsSeen(sim).isEmpty(); }, 10000));
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
    const bool ended = process.waitForFinished(5000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const QString said =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(ended && clock.elapsed() < 2000, qPrintable(said));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(said));
    QCOMPARE(countCode(requestsSeen(sim), Download), 0);
    QVERIFY(!QFile::exists(counter)); // no number taken
}

void TestStation::unwritableReportStopsTheStation()
{
    // A board programmed, its record with no room in the report: the board passes as it did,
    // and the looping port stops rather than program boards whose records are lost.
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    const QString report = disk.path(QStringLiteral("line.csv"));
    QVERIFY(disk.fill());
    const QString job = file("reported.bljob", "{\"bootldr_job\": 1, \"images\": [{\"file\": "
                                               "\"cal.bin\", \"address\": \"0x10000000\"}]}");
    SimPort sim;
    QVERIFY(startTarget(sim));
    QProcess process;
    startProgram(process, sim, {"run", "--loop", job, "--report", report});
    const bool ended = process.waitForFinished(15000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(ended, qPrintable(out + err));
    QVERIFY2(process.exitCode() == 6, qPrintable(out + err));
    QCOMPARE(out.count("======== PASS ========"), 1);
    QVERIFY2(err.contains("Report file " + report + ": ") &&
                 err.contains("No space left on device") && err.contains("port stops"),
             qPrintable(err));
    QCOMPARE(countCode(requestsSeen(sim), Download), 1);
    QCOMPARE(contents(report), QByteArray());
}

void TestStation::devicesByIdentity()
{
    SimPort a;
    SimPort b;
    QVERIFY(startTarget(a));
    QVERIFY(startTarget(b));
    runner.systemPorts = {
        {"ttyA", a.slavePath(), "FT232R USB UART", true, true, "A1", "1-1.2:1.0"},
        {"ttyB", b.slavePath(), "FT232R USB UART", true, true, "B2", "1-1.3:1.0"},
        {"ttyS0", dir.filePath("no-such-uart"), "", true, false, "", ""},
    };
    // The list says what identifies each adapter.
    const CliRun ports = runner.run({"ports"});
    QVERIFY2(ports.out.contains(a.slavePath()) &&
                 ports.out.contains("FT232R USB UART, usb-serial:A1, usb-path:1-1.2:1.0\n"),
             qPrintable(ports.out));

    // One adapter by its serial number, another by where it is plugged in.
    QCOMPARE(runner.run({"-p", "usb-serial:B2", "ping"}).exitCode, 0);
    QCOMPARE(requestsSeen(a).size(), 0);
    QVERIFY(!requestsSeen(b).isEmpty());
    QCOMPARE(runner.run({"-p", "usb-path:1-1.2", "ping"}).exitCode, 0);
    QVERIFY(!requestsSeen(a).isEmpty());
    const CliRun missing = runner.run({"-p", "usb-serial:C3", "ping"});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY2(missing.err.contains("usb-serial:C3"), qPrintable(missing.err));

    // Every adapter: both targets, their records with what identifies them.
    const QString job = serialJob("usb.bljob", "usb.counter");
    const QString report = dir.filePath("usb.jsonl");
    QCOMPARE(runner.run({"-p", "all-usb", "run", job, "--report", report}).exitCode, 0);
    runner.systemPorts.clear();
    QCOMPARE(QSet<qint64>({serialIn(a), serialIn(b)}), (QSet<qint64>{5000, 5003}));
    const QList<QByteArray> lines = contents(report).split('\n');
    QCOMPARE(lines.size(), 3);
    for (const QByteArray &line : lines.mid(0, 2)) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const bool isA = record.value("port").toString() == a.slavePath();
        QCOMPARE(record.value("usb_serial").toString(), isA ? "A1" : "B2");
        QCOMPARE(record.value("usb_location").toString(), isA ? "1-1.2:1.0" : "1-1.3:1.0");
    }
}

void TestStation::recordsTheBytesSent()
{
    // The report's digest of an image is that of the bytes loaded and sent, never of the file
    // read once more: here a file whose content changes at every read (the process's own I/O
    // counts), as a file replaced while the station runs would.
    const QString changing = QStringLiteral("/proc/self/io");
    if (QFile(changing).open(QIODevice::ReadOnly) == false)
        QSKIP("no /proc/self/io here");
    const QString job = file("changing.bljob",
                             QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"%1\", "
                                            "\"address\": \"0x10000000\"}]}")
                                 .arg(changing)
                                 .toUtf8());
    const QString report = dir.filePath("changing.jsonl");
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run({"-p", sim.slavePath(), "run", job, "--report", report});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QByteArray sent;
    for (const QByteArray &request : requestsSeen(sim)) {
        const FrameView frame(request);
        if (frame.code() == Download)
            sent += (frame.parameter() & FirstChunkFlag) ? frame.data().mid(4) : frame.data();
    }
    QVERIFY(!sent.isEmpty());
    const QJsonObject record =
        QJsonDocument::fromJson(contents(report).split('\n').first()).object();
    QCOMPARE(
        record.value("images").toArray().first().toObject().value("sha256").toString(),
        QString::fromLatin1(QCryptographicHash::hash(sent, QCryptographicHash::Sha256).toHex()));
}

QTEST_GUILESS_MAIN(TestStation)
#include "tst_station.moc"
