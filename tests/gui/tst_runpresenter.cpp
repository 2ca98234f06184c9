// How a run shows in the main window: the progress line's words and units, the progress inside
// a long frame, and the engine's status lines beside the progress line in bytes.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/runpresenter.h"
#include "protocol/commands.h"
#include "protocol/requests.h"
#include "tests/support/testsupport.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

class TestRunPresenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressText_data();
    void progressText();
    void bytesText_data();
    void bytesText();
    void progressInsideLongRead();
    void statusAndProgressApart();

private:
    QTemporaryDir settingsDir;
};

void TestRunPresenter::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestRunPresenter::progressText_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate"); // bytes a second; 0 while unknown
    QTest::addColumn<double>("left"); // seconds; negative while unknown
    QTest::addColumn<QString>("text");

    QTest::newRow("download under way")
        << "write" << qint64(256 * 1024) << qint64(512 * 1024) << 11200.0 << 23.0
        << "烧录 256/512 KiB · 11.2 KB/s · 剩余 0:23";
    QTest::newRow("rate not yet known")
        << "write" << qint64(0) << qint64(512 * 1024) << 0.0 << -1.0 << "烧录 0/512 KiB";
    QTest::newRow("read-back") << "verify" << qint64(3 * 1024 * 1024) << qint64(16 * 1024 * 1024)
                               << 146000.0 << 90.4 << "校验 3/16 MiB · 146.0 KB/s · 剩余 1:30";
    QTest::newRow("memory read") << "read" << qint64(1000) << qint64(65528) << 11520.0 << 5.6
                                 << "读取 0.9/64.0 KiB · 11.5 KB/s · 剩余 0:06";
    QTest::newRow("start after the images") << "run" << qint64(3000) << qint64(3000) << 300000.0
                                            << 0.0 << "运行 2.9/2.9 KiB · 300.0 KB/s · 剩余 0:00";
}

void TestRunPresenter::progressText()
{
    QFETCH(QString, phase);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(double, left);
    QFETCH(QString, text);

    ProgressSnapshot s;
    s.phase = phase;
    s.doneBytes = done;
    s.totalBytes = total;
    s.bytesPerSecond = rate;
    s.secondsLeft = left;
    QCOMPARE(RunPresenter::progressText(s), text);
    QCOMPARE(RunPresenter::cancelledText(s),
             QStringLiteral("已中断：") + text.section(QStringLiteral(" · "), 0, 0));
}

void TestRunPresenter::bytesText_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");

    QTest::newRow("bytes") << qint64(3) << qint64(700) << "3/700 B";
    QTest::newRow("whole KiB") << qint64(100 * 1024) << qint64(512 * 1024) << "100/512 KiB";
    QTest::newRow("never rounded up to the end")
        << qint64(512 * 1024 - 1) << qint64(512 * 1024) << "511/512 KiB";
    QTest::newRow("a part of a KiB") << qint64(1536) << qint64(4000) << "1.5/3.9 KiB";
    QTest::newRow("MiB, not whole") << qint64(1024 * 1024) << qint64(1536 * 1024) << "1.0/1.5 MiB";
    QTest::newRow("done") << qint64(4000) << qint64(4000) << "3.9/3.9 KiB";
}

void TestRunPresenter::bytesText()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(RunPresenter::bytesText(done, total), text);
}

// Bytes received of a long answer move the bar and the line before the frame is complete.
void TestRunPresenter::progressInsideLongRead()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *presenter = w.findChild<RunPresenter *>();
    QVERIFY(presenter);
    auto *bar = w.findChild<QProgressBar *>();
    auto *status = part<QStatusBar>(w, "statusbar");

    TaskRun run;
    run.frames = {memoryReadRequest(RamBaseAddress, MaxMemoryReadWords)};
    presenter->runStarting(run);
    TaskEngine *engine = w.taskEngine();
    emit engine->progressStarted(1);
    emit engine->indicatorChanged(TaskEngine::Indicator::Connected);
    QCOMPARE(bar->maximum(), MaxMemoryReadWords * 4);

    presenter->showProgress(0, 32764);
    QCOMPARE(bar->value(), 32764);
    QVERIFY2(status->currentMessage().startsWith(QStringLiteral("读取 31.9/64.0 KiB")),
             qPrintable(status->currentMessage()));
    presenter->showProgress(1);
    QCOMPARE(bar->value(), MaxMemoryReadWords * 4);
}

// The engine's status lines reach the status line as they are, and its progress comes through
// its progress signals alone: in frames for a run of someone else's, in bytes (inside a frame
// too) for a run this window started, whose stop says how far it got.
void TestRunPresenter::statusAndProgressApart()
{
    BootldrTool w;
    auto *presenter = w.findChild<RunPresenter *>();
    TaskEngine *engine = w.taskEngine();
    QSignalSpy shown(&w, &BootldrTool::showMessage);
    auto *bar = w.findChild<QProgressBar *>();

    emit engine->progressStarted(3);
    emit engine->showMessage(QStringLiteral("连接成功"));
    QCOMPARE(shown.count(), 1);
    emit engine->progressChanged(2);
    QCOMPARE(bar->value(), 2);
    QCOMPARE(shown.count(), 1);
    emit engine->runFinished(RunOutcome::Completed, QStringLiteral("任务运行完成"));

    TaskRun run;
    const QByteArray chunk(1024, 'x');
    for (int i = 0; i < 3; ++i)
        run.frames << downloadChunkRequest(Ram, i == 0, RamBaseAddress, chunk);
    presenter->runStarting(run);
    emit engine->progressStarted(3);
    emit engine->indicatorChanged(TaskEngine::Indicator::Connected);
    shown.clear();
    emit engine->showMessage(QStringLiteral("连接成功"));
    QCOMPARE(shown.count(), 1);
    emit engine->progressChanged(2);
    QCOMPARE(bar->value(), 2048);
    QVERIFY2(shown.last().first().toString().startsWith(QStringLiteral("烧录 2.0/3.0 KiB")),
             qPrintable(shown.last().first().toString()));
    // The engine's end of the run, then how far the run got in bytes.
    emit engine->showMessage(QStringLiteral("已中断：2/3 帧已完成"));
    emit engine->runFinished(RunOutcome::Cancelled, QStringLiteral("已中断：2/3 帧已完成"));
    QCOMPARE(shown.last().first().toString(), QStringLiteral("已中断：烧录 2.0/3.0 KiB"));
    QVERIFY(!presenter->isBusy());
}

QTEST_MAIN(TestRunPresenter)
#include "tst_runpresenter.moc"
