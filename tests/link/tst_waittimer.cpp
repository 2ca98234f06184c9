// The link's answer wait: started once per frame, it must still end exactly as a fresh timer
// would: never early, moved by a later start, brought forward by an earlier end, silent once
// stopped.
#include "link/waittimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestWaitTimer : public QObject
{
    Q_OBJECT

private slots:
    void endsAsTheLastStartSays_data();
    void endsAsTheLastStartSays();
    void stoppedWaitStaysSilent();
};

void TestWaitTimer::endsAsTheLastStartSays_data()
{
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("afterMs"); // when the second start comes
    QTest::addColumn<int>("secondMs");
    QTest::addColumn<int>("endMs");    // from the first start
    QTest::addColumn<int>("beforeMs"); // it has ended by then, on any machine

    QTest::newRow("once") << 40 << -1 << 0 << 40 << 5000;
    QTest::newRow("moved later") << 40 << 20 << 60 << 80 << 5000;
    QTest::newRow("brought forward") << 400 << 10 << 30 << 40 << 300;
    QTest::newRow("again and again") << 30 << 25 << 30 << 55 << 5000;
}

void TestWaitTimer::endsAsTheLastStartSays()
{
    QFETCH(int, firstMs);
    QFETCH(int, afterMs);
    QFETCH(int, secondMs);
    QFETCH(int, endMs);
    QFETCH(int, beforeMs);

    WaitTimer wait;
    QSignalSpy spy(&wait, &WaitTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    wait.start(firstMs);
    if (afterMs >= 0) {
        QTest::qSleep(afterMs); // no event loop: the first wait cannot end meanwhile
        wait.start(secondMs);
    }
    QVERIFY(spy.wait(beforeMs));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= endMs, qPrintable(QStringLiteral("ended after %1 ms").arg(elapsed)));
    QVERIFY(!wait.isActive());
    // Once only, also past the end of the first start.
    QVERIFY(!spy.wait(qMax(1, qMin(firstMs, beforeMs) + 20 - int(clock.elapsed()))));
    QCOMPARE(spy.count(), 1);
}

void TestWaitTimer::stoppedWaitStaysSilent()
{
    WaitTimer wait;
    QSignalSpy spy(&wait, &WaitTimer::timeout);
    wait.start(20);
    wait.stop();
    QVERIFY(!wait.isActive());
    QVERIFY(!spy.wait(80));
    // And a wait started after a stop ends as its own start says.
    QElapsedTimer clock;
    clock.start();
    wait.start(30);
    QVERIFY(spy.wait(5000));
    QVERIFY(clock.elapsed() >= 30);
}

QTEST_GUILESS_MAIN(TestWaitTimer)
#include "tst_waittimer.moc"
