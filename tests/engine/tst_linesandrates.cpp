// Modem-line sequences and the search for the target's rate: parsing, the order of the steps
// through the real link on a pseudo-terminal (which refuses every modem line), the rates a search
// tries, and the file that remembers the last rate of each port.

#include "engine/taskengine.h"
#include "link/linesequence.h"
#include "operations/lastrates.h"
#include "operations/ratesearch.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kind = LineSequence::Step::Kind;

// QTest::addColumn and QFETCH keep a cell by its meta type, so the two column types Qt does not
// know are declared here, ahead of the data functions that use them.
Q_DECLARE_METATYPE(QList<LineSequence::Step>)
Q_DECLARE_METATYPE(std::optional<qint32>)

namespace
{

// Shortens the rows of expected steps. The value is a level, 0 or 1, for Dtr and Rts, and a time
// in milliseconds for Wait.
LineSequence::Step step(Kind kind, int value)
{
    return LineSequence::Step{kind, value};
}

// The notes the link traced about modem lines, in order.
QStringList lineNotes(const QList<LinkEvent> &events)
{
    // The prefix "line " matches both the heading of a sequence ("line sequence ...") and its
    // steps ("line step ..."); frames and other notes are dropped.
    QStringList notes;
    for (const LinkEvent &event : events)
        if (event.kind == LinkEvent::Kind::Note && event.note.startsWith(QLatin1String("line ")))
            notes << event.note;
    return notes;
}

} // namespace

// The class has no fields: a test that needs an engine, a port or a directory builds its own, so
// the tests do not depend on the order they run in.
class TestLinesAndRates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its data by name: X_data fills the table, then X runs once for
    // each row. Renaming one without the other breaks the pair.
    void parsesSequences_data();
    void parsesSequences();
    void refusesBadSequences_data();
    void refusesBadSequences();
    void presetsParse();
    void stepsGoInOrderAroundTheRun();
    void anUnopenablePortDrivesNothing();
    void candidatesPutTheLikelyFirst_data();
    void candidatesPutTheLikelyFirst();
    void searchFindsTheTargetsRate();
    void lastRatesAreKeptPerPort();
    void lastRatesFileFollowsTheEnvironment();
};

void TestLinesAndRates::parsesSequences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<LineSequence::Step>>("steps");
    QTest::newRow("example") << "dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0"
                             << QList<LineSequence::Step>{
                                    step(Kind::Dtr, 1), step(Kind::Rts, 1),   step(Kind::Wait, 100),
                                    step(Kind::Rts, 0), step(Kind::Wait, 50), step(Kind::Dtr, 0)};
    // Spaces around names, signs and values are ignored, and so is case. A wait of 0 is a step
    // like any other, kept in the list.
    QTest::newRow("spaces and case")
        << " DTR = 0 , Wait=0 "
        << QList<LineSequence::Step>{step(Kind::Dtr, 0), step(Kind::Wait, 0)};
    // The upper limit itself is accepted; wait=10001 in the table of refusals is the first value
    // beyond it.
    QTest::newRow("longest wait") << "wait=10000"
                                  << QList<LineSequence::Step>{step(Kind::Wait, 10000)};
    // "none" is a valid sequence without steps, which is not the same as the empty text: that one
    // is refused.
    QTest::newRow("none") << "none" << QList<LineSequence::Step>{};
    // A preset's name stands for its steps, so what comes back is the expanded list and not the
    // name.
    QTest::newRow("preset") << "dtr-reset"
                            << QList<LineSequence::Step>{step(Kind::Dtr, 1), step(Kind::Wait, 100),
                                                         step(Kind::Dtr, 0)};
}

void TestLinesAndRates::parsesSequences()
{
    QFETCH(QString, text);
    QFETCH(QList<LineSequence::Step>, steps);
    QString bad;
    const std::optional<LineSequence> sequence = LineSequence::parse(text, &bad);
    QVERIFY2(sequence, qPrintable(bad));
    QCOMPARE(sequence->steps, steps);
    // What text() gives reads back the same.
    QCOMPARE(LineSequence::parse(sequence->text())->steps, steps);
}

// The second column is the piece of the text that parse hands back as the bad one. In
// "dtr=1,rts=2" that is "rts=2", not the valid step ahead of it.
void TestLinesAndRates::refusesBadSequences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("token");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("level 2") << "dtr=1,rts=2"
                             << "rts=2";
    QTest::newRow("unknown line") << "dtr=1,cts=1"
                                  << "cts=1";
    QTest::newRow("no value") << "dtr=1,wait="
                              << "wait=";
    QTest::newRow("no equals") << "dtr1"
                               << "dtr1";
    QTest::newRow("negative wait") << "wait=-5"
                                   << "wait=-5";
    QTest::newRow("wait too long") << "wait=10001"
                                   << "wait=10001";
    // Waits are plain decimal numbers; a 0x prefix is not read as hexadecimal.
    QTest::newRow("hex") << "wait=0x10"
                         << "wait=0x10";
    // Nothing stands between the two commas, so the step is refused and the reported piece is
    // empty. The trailing comma below leaves an empty last step in the same way.
    QTest::newRow("empty step") << "dtr=1,,dtr=0"
                                << "";
    QTest::newRow("trailing comma") << "dtr=1,"
                                    << "";
    QTest::newRow("unknown preset") << "dtr-boot"
                                    << "dtr-boot";
    // MaxSteps copies of "dtr=1," and one more step make MaxSteps + 1. Each step is valid by
    // itself, so only their number can cause the refusal.
    QTest::newRow("too many steps")
        << QString(QStringLiteral("dtr=1,")).repeated(LineSequence::MaxSteps).append("dtr=1")
        << "dtr=1";
}

void TestLinesAndRates::refusesBadSequences()
{
    QFETCH(QString, text);
    QFETCH(QString, token);
    // Starts with a text no row expects. In the rows whose token is empty, this shows that parse
    // really wrote the empty string and did not just leave the variable alone.
    QString bad = QStringLiteral("unset");
    QVERIFY(!LineSequence::parse(text, &bad));
    QCOMPARE(bad, token);
}

void TestLinesAndRates::presetsParse()
{
    const QStringList names = LineSequence::presetNames();
    QVERIFY(names.contains(QStringLiteral("none")));
    QVERIFY(names.contains(QStringLiteral("dtr-reset-rts-boot")));
    QVERIFY(names.contains(QStringLiteral("rts-reset-dtr-boot")));
    for (const QString &name : names) {
        const std::optional<LineSequence> sequence = LineSequence::parse(name);
        QVERIFY2(sequence, qPrintable(name));
        // text() spells out the steps of a preset, not its name. The sequence without steps is the
        // exception: it reads "none", since an empty text would not parse again.
        QCOMPARE(sequence->text(), name == QLatin1String("none") ? QStringLiteral("none")
                                                                 : LineSequence::presetSteps(name));
    }
    // The boot pin is held while the reset line lets go, and let go after it.
    QCOMPARE(LineSequence::presetSteps(QStringLiteral("rts-reset-dtr-boot")),
             QStringLiteral("dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0"));
    // The same pattern with the two lines swapped: rts is set first and let go last, 50 ms after
    // dtr.
    QCOMPARE(LineSequence::presetSteps(QStringLiteral("dtr-reset-rts-boot")),
             QStringLiteral("rts=1,dtr=1,wait=100,dtr=0,wait=50,rts=0"));
}

void TestLinesAndRates::stepsGoInOrderAroundTheRun()
{
    SimPort sim;
    QVERIFY(sim.open());
    sim.start();
    TaskEngine engine;
    engine.setTracing(true);
    QList<LinkEvent> events;
    QList<int> runEndsAfter; // the number of traces when the run's end arrived
    // With the engine as context object the lambda runs in the thread the engine lives in, the
    // test's own, so events needs no lock whichever thread emits the signal.
    connect(&engine, &TaskEngine::traced, &engine,
            [&events](const LinkEvent &event) { events << event; });
    QSignalSpy finished(&engine, &TaskEngine::runFinished);
    connect(&engine, &TaskEngine::runFinished, &engine,
            [&events, &runEndsAfter] { runEndsAfter << events.size(); });

    TaskRun run;
    run.portName = sim.slavePath();
    run.baud = 115200;
    run.frames = {registerReadRequest(0x40000000, 31, 0)};
    // The result of parse is dereferenced unchecked, so the text here must be a valid sequence:
    // for a bad one the optional is empty.
    run.linesBefore = *LineSequence::parse(QStringLiteral("dtr=1,rts=1,wait=40,rts=0,dtr=0"));
    run.linesAfter = *LineSequence::parse(QStringLiteral("rts=1,wait=10,rts=0"));
    engine.startTaskRun(run);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().value<RunOutcome>(), RunOutcome::Completed);

    // Every step said, in order, each refused: a pseudo-terminal has no modem lines.
    const QStringList notes = lineNotes(events);
    // Ten notes: a heading and five steps for linesBefore, a heading and three steps for
    // linesAfter. A refused step does not stop the ones behind it, and the run still completes.
    const QStringList expected = {QStringLiteral("line sequence dtr=1,rts=1,wait=40,rts=0,dtr=0"),
                                  QStringLiteral("line step dtr=1: refused"),
                                  QStringLiteral("line step rts=1: refused"),
                                  QStringLiteral("line step wait=40: waiting"),
                                  QStringLiteral("line step rts=0: refused"),
                                  QStringLiteral("line step dtr=0: refused"),
                                  QStringLiteral("line sequence rts=1,wait=10,rts=0"),
                                  QStringLiteral("line step rts=1: refused"),
                                  QStringLiteral("line step wait=10: waiting"),
                                  QStringLiteral("line step rts=0: refused")};
    // The sizes are compared first because the loop below uses the indexes of notes to read
    // expected. Only the start of a note is compared, so more text may follow it.
    QCOMPARE(notes.size(), expected.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(notes.at(i).startsWith(expected.at(i)), qPrintable(notes.at(i)));

    // Before: every step ahead of the first handshake, the wait kept; after: every step behind
    // the last frame, and before the run's end was told.
    int firstSent = -1;
    int lastSent = -1;
    int waitAt = -1;
    int afterWait = -1;
    for (int i = 0; i < events.size(); ++i) {
        if (events.at(i).kind == LinkEvent::Kind::Sent) {
            if (firstSent < 0)
                firstSent = i;
            lastSent = i;
        }
        if (events.at(i).note.startsWith(QLatin1String("line step wait=40")))
            waitAt = i;
        // Finds the first step note behind the wait, which is rts=0. The check i > waitAt matters:
        // in the pass that sets waitAt, the wait's own note also starts with "line step" and would
        // be taken for the next step, making the measured time 0.
        if (waitAt >= 0 && afterWait < 0 && i > waitAt &&
            events.at(i).note.startsWith(QLatin1String("line step")))
            afterWait = i;
    }
    // Index 0 would mean that a frame went out with no line note ahead of it; -1, that no frame
    // was sent at all.
    QVERIFY(firstSent > 0);
    QCOMPARE(FrameView(events.at(firstSent).bytes).code(), quint8(Handshake));
    QVERIFY(afterWait > 0 && afterWait < firstSent);
    // The wait's note is traced as the waiting begins and the next step's once it is over, so the
    // two times lie at least 40 ms apart, here in nanoseconds.
    QVERIFY(events.at(afterWait).steadyNs - events.at(waitAt).steadyNs >= 40 * 1000000LL);
    // From the last sent frame on there are exactly four line notes, the heading and three steps
    // of linesAfter, so none of them came while frames were still going out.
    QCOMPARE(lineNotes(events.mid(lastSent)).size(), 4);
    QVERIFY(events.last().note.startsWith(QLatin1String("line step rts=0")));
    // One entry means the run ended once; its value, equal to the final number of events, means
    // that no trace arrived after that end.
    QCOMPARE(runEndsAfter, QList<int>{int(events.size())});
}

// The lines belong to an open port, so when opening fails neither the sequence before the run nor
// the one after it is driven, and the run ends with PortError.
void TestLinesAndRates::anUnopenablePortDrivesNothing()
{
    TaskEngine engine;
    engine.setTracing(true);
    QList<LinkEvent> events;
    connect(&engine, &TaskEngine::traced, &engine,
            [&events](const LinkEvent &event) { events << event; });
    QSignalSpy finished(&engine, &TaskEngine::runFinished);
    TaskRun run;
    run.portName = QStringLiteral("/nonexistent/tty");
    run.baud = 115200;
    run.linesBefore = *LineSequence::parse(QStringLiteral("dtr-reset"));
    run.linesAfter = *LineSequence::parse(QStringLiteral("rts-reset"));
    engine.startTaskRun(run);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().value<RunOutcome>(), RunOutcome::PortError);
    const QStringList notes = lineNotes(events);
    // Two sequences were given, but a single note covers both, and no step is reported.
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes.first().startsWith(QLatin1String("line sequence not driven")),
             qPrintable(notes.first()));
}

void TestLinesAndRates::candidatesPutTheLikelyFirst_data()
{
    QTest::addColumn<std::optional<qint32>>("usedLast");
    QTest::addColumn<QList<qint32>>("likely");
    QTest::newRow("nothing kept") << std::optional<qint32>() << QList<qint32>{115200};
    QTest::newRow("kept 9600") << std::optional<qint32>(9600) << QList<qint32>{9600, 115200};
    // The kept rate is also the default first guess, and it is listed once, not twice.
    QTest::newRow("kept 115200") << std::optional<qint32>(115200) << QList<qint32>{115200};
    // 2000000 is not in the table of rates, so it is left out and the list is the same as with
    // nothing kept.
    QTest::newRow("kept a rate off the table")
        << std::optional<qint32>(2000000) << QList<qint32>{115200};
}

void TestLinesAndRates::candidatesPutTheLikelyFirst()
{
    QFETCH(std::optional<qint32>, usedLast);
    QFETCH(QList<qint32>, likely);
    // The likely ones, then the rest of the table fastest first, each rate once.
    QList<qint32> expected = likely;
    // For a kept 9600 this gives 9600, 115200, 1500000, 1000000, 512000, 256000, 230400, 128000,
    // 56000, 19200, 4800, 1200: the two likely ones are skipped where the table reaches them.
    for (qint32 rate :
         {1500000, 1000000, 512000, 256000, 230400, 128000, 115200, 56000, 19200, 9600, 4800, 1200})
        if (!expected.contains(rate))
            expected << rate;
    const QList<qint32> rates = RateSearch::candidates(usedLast);
    QCOMPARE(rates, expected);
    // Bounds the whole search, for the case that no rate is answered, below five seconds in each
    // row.
    QVERIFY(RateSearch::worstCaseMs(rates) < 5000);
}

void TestLinesAndRates::searchFindsTheTargetsRate()
{
    SimPort sim;
    QVERIFY(sim.open());
    // The target's rate is set before the port starts serving, so the first handshake already
    // meets it.
    sim.withTarget([](SimTarget &target) { target.setUartRate(56000); });
    sim.start();
    TaskEngine engine;
    RateSearch search(&engine);
    QSignalSpy found(&search, &RateSearch::found);
    QSignalSpy tried(&search, &RateSearch::trying);
    TaskRun base;
    // Only the port is given; the rates come from the list passed to start.
    base.portName = sim.slavePath();
    const QList<qint32> rates = RateSearch::candidates(std::nullopt);
    search.start(base, rates);
    QVERIFY(found.wait(10000));
    QCOMPARE(found.first().first().toInt(), 56000);
    // The search stops at the rate that answers. With nothing kept the order is 115200, 1500000,
    // 1000000, 512000, 256000, 230400, 128000, 56000, so 56000 has index 7 and eight rates are
    // tried.
    QCOMPARE(tried.size(), rates.indexOf(56000) + 1);
    // At most a few handshakes a rate, each seen by the target as garbage.
    int handshakes = 0;
    // A handshake is a bare header without data, so requests of exactly HeaderSize bytes are the
    // ones counted.
    for (const SimExchange &exchange : sim.exchanges())
        if (exchange.request.size() == HeaderSize)
            ++handshakes;
    QVERIFY2(handshakes <= tried.size() * RateSearch::HandshakesPerRate,
             qPrintable(QString::number(handshakes)));
}

void TestLinesAndRates::lastRatesAreKeptPerPort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither folder of this path exists yet, so the first remember has to create them. The object
    // is const: what it remembers lives in the file, not in a field.
    const LastRates rates(dir.filePath(QStringLiteral("state/bootldr/rates.json")));
    // A file that does not exist yet gives no rate, just as an unknown port does.
    QVERIFY(!rates.rate(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(rates.remember(QStringLiteral("/dev/ttyUSB0"), 9600));
    QVERIFY(rates.remember(QStringLiteral("/dev/ttyUSB1"), 1500000));
    // A second rate for the same port replaces the first, and the entry of ttyUSB1 has to survive
    // the rewriting of the file.
    QVERIFY(rates.remember(QStringLiteral("/dev/ttyUSB0"), 230400));
    QCOMPARE(rates.rate(QStringLiteral("/dev/ttyUSB0")), std::optional<qint32>(230400));
    QCOMPARE(rates.rate(QStringLiteral("/dev/ttyUSB1")), std::optional<qint32>(1500000));
    // A damaged file is taken for empty, and written afresh.
    QFile file(dir.filePath(QStringLiteral("state/bootldr/rates.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    // The same object returned 230400 before the damage, so rate() must read the file again on a
    // call and not answer from memory.
    QVERIFY(!rates.rate(QStringLiteral("/dev/ttyUSB0")));
    QVERIFY(rates.remember(QStringLiteral("/dev/ttyUSB0"), 9600));
    QCOMPARE(rates.rate(QStringLiteral("/dev/ttyUSB0")), std::optional<qint32>(9600));
}

void TestLinesAndRates::lastRatesFileFollowsTheEnvironment()
{
    // The environment is passed in as a value, so the test leaves the process's own variables
    // alone. It starts empty, and without HOME or XDG_STATE_HOME there is no path: the result is
    // an empty string.
    QProcessEnvironment environment;
    QCOMPARE(LastRates::defaultPath(environment), QString());
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    QCOMPARE(LastRates::defaultPath(environment),
             QStringLiteral("/home/u/.local/state/bootldr/rates.json"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("/s"));
    // HOME is still set here, so an absolute XDG_STATE_HOME takes precedence over it.
    QCOMPARE(LastRates::defaultPath(environment), QStringLiteral("/s/bootldr/rates.json"));
    // A relative one is not to be used.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("s"));
    // insert replaced the earlier "/s", and the relative "s" counts as unset: the path falls back
    // to the one under HOME.
    QCOMPARE(LastRates::defaultPath(environment),
             QStringLiteral("/home/u/.local/state/bootldr/rates.json"));
}

// Creates the application object, which the event loops inside QSignalSpy::wait need. The class
// with Q_OBJECT is defined in a .cpp, so its moc output is included below, after the definition.
QTEST_MAIN(TestLinesAndRates)
#include "tst_linesandrates.moc"
