// bootldr detect, -b auto, and the modem-line sequences of --before and --after, in-process
// against the virtual target on a pseudo-terminal. The target answers only when the port's rate
// is its own: bytes sent at another rate are line garbage to it, as on a real line.

#include "clirunner.h"

#include "operations/lastrates.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

void setTargetRate(SimPort &sim, qint32 baud)
{
    sim.withTarget([baud](SimTarget &target) {
        target.setUartRate(baud);
        return 0;
    });
}

// The handshakes the target saw, whether it took them for garbage or answered.
int handshakesSeen(const SimPort &sim)
{
    int count = 0;
    for (const QByteArray &request : allRequestsSeen(sim))
        if (request.size() == HeaderSize && FrameView(request).code() == Handshake)
            ++count;
    return count;
}

} // namespace

class TestCliDetect : public QObject
{
    Q_OBJECT

private slots:
    void detectFindsTheTargetsRate_data();
    void detectFindsTheTargetsRate();
    void lastRateIsTriedFirst();
    void autoRateThenRunsTheCommand();
    void nothingAnswers();
    void badSequenceIsRefusedByItsToken_data();
    void badSequenceIsRefusedByItsToken();
    void traceSaysEachLineStep();

private:
    CliRunner runner;
};

void TestCliDetect::detectFindsTheTargetsRate_data()
{
    QTest::addColumn<qint32>("rate");
    QTest::newRow("115200, tried first") << 115200;
    QTest::newRow("1500000, the fastest") << 1500000;
    QTest::newRow("1200, tried last") << 1200;
}

void TestCliDetect::detectFindsTheTargetsRate()
{
    QFETCH(qint32, rate);
    SimPort sim;
    QVERIFY(startTarget(sim));
    setTargetRate(sim, rate);

    const CliRun text = runner.run({"-p", sim.slavePath(), "detect"});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(text.out, QStringLiteral("target answers at %1 baud\n").arg(rate));
    // Each rate tried is said, the last one being the target's.
    const QStringList tries = text.errLines().filter(QStringLiteral("trying "));
    QVERIFY2(!tries.isEmpty() && tries.last().contains(QString::number(rate)),
             qPrintable(text.err));
    QVERIFY(handshakesSeen(sim) <= tries.size() * 3);

    bool ok = false;
    const QList<QJsonObject> events =
        runner.run({"--json", "-p", sim.slavePath(), "detect"}).events(&ok);
    QVERIFY(ok);
    QCOMPARE(events.last().value("event").toString(), QStringLiteral("result"));
    QCOMPARE(events.last().value("baud").toInt(), rate);
    QCOMPARE(events.last().value("exit_code").toInt(), 0);
}

void TestCliDetect::lastRateIsTriedFirst()
{
    // A successful run keeps its rate in the state file; the next search tries it first.
    QTemporaryDir state;
    QVERIFY(state.isValid());
    runner.environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    SimPort sim;
    QVERIFY(startTarget(sim));
    setTargetRate(sim, 19200);
    const CliRun ping = runner.run({"-p", sim.slavePath(), "-b", "19200", "ping"});
    sim.clearExchanges();
    const CliRun detect = runner.run({"-p", sim.slavePath(), "detect"});
    const std::optional<qint32> kept =
        LastRates(LastRates::defaultPath(runner.environment)).rate(sim.slavePath());
    runner.environment.clear();
    QCOMPARE(ping.exitCode, 0);
    QCOMPARE(kept, std::optional<qint32>(19200));
    QCOMPARE(detect.exitCode, 0);
    QCOMPARE(detect.errLines().filter(QStringLiteral("trying ")).size(), 1);
    // Nothing went at another rate: every handshake was answered or taken as meant.
    for (const SimExchange &exchange : sim.exchanges())
        QVERIFY2(!exchange.note.contains(QLatin1String("garbage")), qPrintable(exchange.note));
}

void TestCliDetect::autoRateThenRunsTheCommand()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    setTargetRate(sim, 230400);
    bool ok = false;
    const CliRun run =
        runner.run({"--json", "-p", sim.slavePath(), "-b", "auto", "reg-read", "0x40000000"});
    const QList<QJsonObject> events = run.events(&ok);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(ok);
    QCOMPARE(events.last().value("event").toString(), QStringLiteral("result"));
    QCOMPARE(events.last().value("value").toInt(), 0xABCD);
    QCOMPARE(events.first().value("event").toString(), QStringLiteral("connected"));
    QCOMPARE(events.first().value("baud").toInt(), 230400);
    // The read itself went at the rate found.
    const QList<SimExchange> exchanges = sim.exchanges();
    QVERIFY(!exchanges.isEmpty());
    QCOMPARE(FrameView(exchanges.last().request).code(), quint8(Read));
    QVERIFY(exchanges.last().answered());
}

void TestCliDetect::nothingAnswers()
{
    // A target that ignores every handshake: each rate gets its few, and the search gives up.
    SimPort sim;
    SimFaults faults;
    faults.ignoreHandshakes = 1000;
    QVERIFY(startTarget(sim, faults));
    const CliRun run = runner.run({"-p", sim.slavePath(), "detect"});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.errLines().filter(QStringLiteral("trying ")).size(), 12);
    QCOMPARE(handshakesSeen(sim), 12 * 3);
    QVERIFY2(run.err.contains(QLatin1String("no answer at any rate")), qPrintable(run.err));
}

void TestCliDetect::badSequenceIsRefusedByItsToken_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("before, bad level")
        << QStringList{"--before", "dtr=1,rts=2", "ping"} << "--before: 'rts=2'";
    QTest::newRow("after, unknown preset")
        << QStringList{"--after", "reset-all", "ping"} << "--after: 'reset-all'";
    QTest::newRow("before, wait too long")
        << QStringList{"--before", "wait=20000", "detect"} << "--before: 'wait=20000'";
}

void TestCliDetect::badSequenceIsRefusedByItsToken()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run(QStringList{"-p", sim.slavePath()} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(QStringLiteral("bootldr: ") + says), qPrintable(run.err));
    // Nothing was sent.
    QVERIFY(allRequestsSeen(sim).isEmpty());
}

void TestCliDetect::traceSaysEachLineStep()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run({"--trace", "-p", sim.slavePath(), "--before",
                                   "rts-reset-dtr-boot", "--after", "dtr-reset", "ping"});
    QCOMPARE(run.exitCode, 0);
    const QStringList steps = run.errLines().filter(QRegularExpression("-- line step "));
    const QStringList expected = {"dtr=1", "rts=1", "wait=100", "rts=0", "wait=50",
                                  "dtr=0", "dtr=1", "wait=100", "dtr=0"};
    QCOMPARE(steps.size(), expected.size());
    for (int i = 0; i < steps.size(); ++i) {
        QVERIFY2(steps.at(i).contains(QStringLiteral("line step ") + expected.at(i) + ':'),
                 qPrintable(steps.at(i)));
        // A pseudo-terminal has no modem lines: said, not fatal.
        if (!expected.at(i).startsWith(QLatin1String("wait")))
            QVERIFY2(steps.at(i).contains(QLatin1String("refused")), qPrintable(steps.at(i)));
    }
    // The first handshake comes after the last step before, the last step after behind it all.
    const QStringList lines = run.errLines();
    const int firstHandshake = lines.indexOf(QRegularExpression(".*-> handshake .*"));
    QVERIFY(firstHandshake > lines.indexOf(steps.at(5)));
    QVERIFY(lines.lastIndexOf(QRegularExpression(".* (->|<-) .*")) < lines.indexOf(steps.at(6)));
}

QTEST_GUILESS_MAIN(TestCliDetect)
#include "tst_clidetect.moc"
