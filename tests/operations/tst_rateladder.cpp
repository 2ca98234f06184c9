/*
 * Checks how a download picks its next rate once a faster one fails. A ladder is built from the
 * starting and the fast rate, and its list, its single steps down and its probing order are
 * compared with fixed expectations. Whether a run's end calls for a step at all is a static
 * question, asked without a ladder. The table-driven slots run once per row of their _data
 * function.
 */
#include "operations/rateladder.h"
#include "protocol/status.h"

#include <QtTest>

// The rates a download at a faster rate steps down through, and which ends call for a step.
class TestRateLadder : public QObject
{
    Q_OBJECT

private slots:
    void rungs_data();
    void rungs();
    void probeOrder();
    void badLine_data();
    void badLine();
};

void TestRateLadder::rungs_data()
{
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("fast");
    QTest::addColumn<QList<qint32>>("rungs");

    QTest::newRow("1500000 from 115200")
        << 115200 << 1500000 << QList<qint32>{1500000, 1000000, 512000, 230400, 115200};
    QTest::newRow("never below the start")
        << 230400 << 1500000 << QList<qint32>{1500000, 1000000, 512000, 230400};
    // 115200 lies below this start and is left out; 128000 itself is added at the end, so the list
    // still finishes at the rate the link began with.
    QTest::newRow("a start off the common rates stays the bottom rung")
        << 128000 << 512000 << QList<qint32>{512000, 230400, 128000};
    QTest::newRow("one step") << 115200 << 230400 << QList<qint32>{230400, 115200};
}

void TestRateLadder::rungs()
{
    QFETCH(qint32, start);
    QFETCH(qint32, fast);
    QFETCH(QList<qint32>, rungs);

    const RateLadder ladder(start, fast);
    QCOMPARE(ladder.rungs(), rungs);
    // Stepping down one rung at a time must walk the same list; the loop stops before the last
    // rung, which has nothing below it.
    for (int i = 0; i + 1 < rungs.size(); ++i)
        QCOMPARE(ladder.below(rungs.at(i)), std::optional<qint32>(rungs.at(i + 1)));
    // No value here is what ends the stepping down.
    QCOMPARE(ladder.below(start), std::nullopt);
}

void TestRateLadder::probeOrder()
{
    const RateLadder ladder(115200, 1500000);
    // The first argument leads, the second follows, and the starting rate comes last. In the
    // second call the start is already in front and is not repeated.
    QCOMPARE(ladder.probeOrder(1000000, 1500000), (QList<qint32>{1000000, 1500000, 115200}));
    // Switching back: the rate asked for is the starting one, looked at once.
    QCOMPARE(ladder.probeOrder(115200, 512000), (QList<qint32>{115200, 512000}));
}

void TestRateLadder::badLine_data()
{
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bad");

    QTest::newRow("time-out") << RunOutcome::TimedOut << QString() << true;
    QTest::newRow("no answer to the handshakes") << RunOutcome::NoAnswer << QString() << true;
    // Statuses 1, 2 and 4 share one outcome, so only the status text can tell a damaged frame from
    // a target's refusal.
    QTest::newRow("status 1: header damaged") << RunOutcome::ErrorStatus << statusText(1) << true;
    QTest::newRow("status 2: body damaged") << RunOutcome::ErrorStatus << statusText(2) << true;
    QTest::newRow("status 4: the target's answer")
        << RunOutcome::ErrorStatus << statusText(4) << false;
    QTest::newRow("read-back differs") << RunOutcome::VerifyFailed << QString() << false;
    QTest::newRow("port lost") << RunOutcome::PortLost << QString() << false;
    QTest::newRow("cancelled") << RunOutcome::Cancelled << QString() << false;
}

void TestRateLadder::badLine()
{
    QFETCH(RunOutcome, outcome);
    QFETCH(QString, text);
    QFETCH(bool, bad);
    QCOMPARE(RateLadder::showsBadLine(outcome, text), bad);
}

QTEST_GUILESS_MAIN(TestRateLadder)
#include "tst_rateladder.moc"
