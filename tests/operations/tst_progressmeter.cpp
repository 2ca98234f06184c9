#include "operations/download.h"
#include "operations/progressmeter.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QtTest>

// Progress of a run in bytes: what each frame carries, the bytes of a frame in flight, and the
// time left as the front ends print it.
class TestProgressMeter : public QObject
{
    Q_OBJECT

private slots:
    void bytesOfFrames_data();
    void bytesOfFrames();
    void bytesInFlight_data();
    void bytesInFlight();
    void rateAndTimeLeft();
    void durationText_data();
    void durationText();
};

namespace
{

// A download of 2.5 chunks to Flash, a read-back of the same 2560 bytes, then a boot.
QList<Frame> downloadWithReadBack()
{
    const QByteArray chunk(ChunkSize, '\x5a');
    return {downloadChunkRequest(Flash, true, FlashBaseAddress, chunk),
            downloadChunkRequest(Flash, false, FlashBaseAddress, chunk),
            downloadChunkRequest(Flash, false, FlashBaseAddress, chunk.left(512)),
            memoryReadRequest(FlashBaseAddress, 2560 / 4), bootRequest(FlashBaseAddress)};
}

} // namespace

void TestProgressMeter::bytesOfFrames_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("percent");

    // The first chunk counts its image bytes, not the load address in front of them.
    QTest::newRow("none answered") << 0 << qint64(0) << "write" << 0;
    QTest::newRow("first chunk") << 1 << qint64(1024) << "write" << 20;
    QTest::newRow("last chunk") << 3 << qint64(2560) << "verify" << 50;
    QTest::newRow("read-back") << 4 << qint64(5120) << "run" << 100;
    QTest::newRow("all") << 5 << qint64(5120) << "run" << 100;
    QTest::newRow("more than sent") << 9 << qint64(5120) << "run" << 100;
}

void TestProgressMeter::bytesOfFrames()
{
    QFETCH(int, done);
    QFETCH(qint64, bytes);
    QFETCH(QString, phase);
    QFETCH(int, percent);

    const QList<Frame> frames = downloadWithReadBack();
    const ProgressMeter meter(frames, {{3, FlashBaseAddress, QByteArray(2560, '\x5a')}});
    QVERIFY(meter.worthShowing());
    QCOMPARE(meter.totalBytes(), qint64(5120));
    const ProgressSnapshot s = meter.at(done);
    QCOMPARE(s.doneBytes, bytes);
    QCOMPARE(s.totalBytes, qint64(5120));
    QCOMPARE(s.phase, phase);
    QCOMPARE(s.percent, percent);
    QCOMPARE(s.totalFrames, 5);
}

void TestProgressMeter::bytesInFlight_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<qint64>("inFlight");
    QTest::addColumn<qint64>("bytes");

    // One memory read of 16382 words: only the bytes in flight move the figure.
    QTest::newRow("read begun") << 0 << qint64(1000) << qint64(1000);
    QTest::newRow("read nearly done") << 0 << qint64(65527) << qint64(65527);
    QTest::newRow("more than the frame carries") << 0 << qint64(70000) << qint64(65528);
    QTest::newRow("answered: nothing more in flight") << 1 << qint64(500) << qint64(65528);
    QTest::newRow("nothing in flight") << 0 << qint64(0) << qint64(0);
}

void TestProgressMeter::bytesInFlight()
{
    QFETCH(int, done);
    QFETCH(qint64, inFlight);
    QFETCH(qint64, bytes);

    const ProgressMeter meter({memoryReadRequest(RamBaseAddress, MaxMemoryReadWords)}, {});
    QVERIFY(!meter.worthShowing());
    const ProgressSnapshot s = meter.at(done, inFlight);
    QCOMPARE(s.doneBytes, bytes);
    QCOMPARE(s.phase, QStringLiteral("read"));
}

void TestProgressMeter::rateAndTimeLeft()
{
    ProgressMeter meter(downloadWithReadBack(), {});
    // Before the target answers there is no speed, and so no time left.
    QCOMPARE(meter.at(1).bytesPerSecond, 0.0);
    QVERIFY(meter.at(1).secondsLeft < 0);
    QVERIFY(!meter.clockStarted());

    meter.startClock();
    QVERIFY(meter.clockStarted());
    QTest::qSleep(50);
    const ProgressSnapshot s = meter.at(2);
    QVERIFY(s.bytesPerSecond > 0);
    // 2048 of 5120 bytes: three halves of the time taken so far are left.
    const double elapsed = s.doneBytes / s.bytesPerSecond;
    QVERIFY(qAbs(s.secondsLeft - elapsed * 1.5) < 1e-6);
}

void TestProgressMeter::durationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("unknown") << -1.0 << "--:--";
    QTest::newRow("none") << 0.0 << "0:00";
    QTest::newRow("rounded down") << 23.4 << "0:23";
    QTest::newRow("rounded up") << 59.5 << "1:00";
    QTest::newRow("minutes") << 83.0 << "1:23";
    QTest::newRow("past an hour") << 3725.0 << "62:05";
}

void TestProgressMeter::durationText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(ProgressMeter::durationText(seconds), text);
}

QTEST_APPLESS_MAIN(TestProgressMeter)
#include "tst_progressmeter.moc"
