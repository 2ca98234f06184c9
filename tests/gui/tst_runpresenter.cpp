// How a run shows in the main window: the progress inside a long frame, the engine's status lines
// beside the progress line in bytes, a stop said at once and shown as no failure, a neutral bar
// at every start, and the outcome that stays in the status line.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/runpresenter.h"
#include "app/spinimage.h"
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
    void progressInsideLongRead();
    void statusAndProgressApart();
    void stopSaysAtOnceHowLongTheFrameTakes();
    void everyRunStartsNeutral();
    void stopIsNoFailure();
    void outcomeStaysUntilTheNextRun();

private:
    QTemporaryDir settingsDir;
};

void TestRunPresenter::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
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
    presenter->runStarting(run, RunRecord());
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
    presenter->runStarting(run, RunRecord());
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

// Stop during one long frame: said at once, with the time the frame in flight still needs on
// the line, not when the frame ends.
void TestRunPresenter::stopSaysAtOnceHowLongTheFrameTakes()
{
    BootldrTool w;
    auto *presenter = w.findChild<RunPresenter *>();
    TaskEngine *engine = w.taskEngine();
    auto *status = part<QStatusBar>(w, "statusbar");
    TaskRun run;
    run.frames = {memoryReadRequest(RamBaseAddress, MaxMemoryReadWords)};
    run.baud = 115200;
    presenter->runStarting(run, RunRecord());
    emit engine->progressStarted(1);
    emit engine->indicatorChanged(TaskEngine::Indicator::Connected);
    presenter->showProgress(0, 1000);

    presenter->requestCancel();
    // (65528 - 1000) bytes of 10 bits at 115200 bit/s.
    QCOMPARE(status->currentMessage(), QStringLiteral("正在停止…（当前帧还需约 5.6 s）"));
    // Its progress goes on under the line that says it is stopping.
    presenter->showProgress(0, 30000);
    QCOMPARE(status->currentMessage(), QStringLiteral("正在停止…（当前帧还需约 5.6 s）"));
    emit engine->runFinished(RunOutcome::Cancelled, QStringLiteral("已中断：0/1 帧已完成"));
    QVERIFY(!presenter->isBusy());
}

// A failed run leaves its bar red; the next run, of one frame or many, starts with a neutral one.
void TestRunPresenter::everyRunStartsNeutral()
{
    BootldrTool w;
    auto *presenter = w.findChild<RunPresenter *>();
    TaskEngine *engine = w.taskEngine();
    auto *bar = w.findChild<QProgressBar *>();
    TaskRun download;
    for (int i = 0; i < 3; ++i)
        download.frames << downloadChunkRequest(Ram, i == 0, RamBaseAddress, QByteArray(1024, 'x'));
    presenter->runStarting(download, RunRecord());
    emit engine->progressStarted(3);
    emit engine->progressChanged(1);
    emit engine->progressFailed();
    emit engine->runFinished(RunOutcome::TimedOut, QStringLiteral("操作超时"));
    QVERIFY(bar->styleSheet().contains(QStringLiteral("#f82020")));
    QVERIFY(bar->isVisibleTo(&w));

    TaskRun read;
    read.frames = {memoryReadRequest(RamBaseAddress, 16)};
    presenter->runStarting(read, RunRecord());
    emit engine->progressStarted(1);
    QVERIFY2(bar->styleSheet().isEmpty(), qPrintable(bar->styleSheet()));
    QVERIFY(!bar->isVisibleTo(&w));
    presenter->showProgress(0, 32);
    QVERIFY(bar->isVisibleTo(&w));
    QVERIFY(bar->styleSheet().isEmpty());
}

// A stop shows a neutral stopped state; a failure after a stop was asked for is a failure.
void TestRunPresenter::stopIsNoFailure()
{
    BootldrTool w;
    auto *presenter = w.findChild<RunPresenter *>();
    TaskEngine *engine = w.taskEngine();
    auto *bar = w.findChild<QProgressBar *>();
    SpinImage *indicator = presenter->indicator();
    TaskRun run;
    for (int i = 0; i < 3; ++i)
        run.frames << downloadChunkRequest(Ram, i == 0, RamBaseAddress, QByteArray(1024, 'x'));

    for (const bool failsFirst : {false, true}) {
        presenter->runStarting(run, RunRecord());
        emit engine->progressStarted(3);
        emit engine->indicatorChanged(TaskEngine::Indicator::Connecting);
        emit engine->indicatorChanged(TaskEngine::Indicator::Connected);
        presenter->requestCancel();
        emit engine->indicatorChanged(TaskEngine::Indicator::Disconnected);
        emit engine->progressFailed();
        if (failsFirst)
            emit engine->runFinished(RunOutcome::TimedOut, QStringLiteral("操作超时"));
        else
            emit engine->runFinished(RunOutcome::Cancelled, QStringLiteral("已中断：1/3 帧已完成"));
        QCOMPARE(indicator->accessibleDescription(),
                 failsFirst ? QStringLiteral("连接失败") : QStringLiteral("已停止"));
        QCOMPARE(bar->styleSheet().contains(QStringLiteral("#f82020")), failsFirst);
    }
}

// The outcome of a run stays in the status line until the next run starts; lines of the moment
// come and go over it.
void TestRunPresenter::outcomeStaysUntilTheNextRun()
{
    BootldrTool w;
    auto *presenter = w.findChild<RunPresenter *>();
    TaskEngine *engine = w.taskEngine();
    auto *status = part<QStatusBar>(w, "statusbar");
    TaskRun run;
    run.frames = {eraseRequest(FlashBaseAddress, 1)};
    run.portName = QStringLiteral("/dev/ttyX");
    RunRecord record;
    record.kind = RunRecord::Kind::Erase;
    QSignalSpy ended(presenter, &RunPresenter::runEnded);
    presenter->runStarting(run, record);
    emit engine->progressStarted(1);
    emit engine->showMessage(QStringLiteral("任务运行完成"));
    emit engine->runFinished(RunOutcome::Completed, QStringLiteral("任务运行完成"));
    QCOMPARE(ended.count(), 1);
    const QString outcome = status->currentMessage();
    QVERIFY2(outcome.startsWith(QStringLiteral("擦除完成，")), qPrintable(outcome));
    QCOMPARE(w.lastOutcome(), outcome);

    emit w.showMessage(QStringLiteral("请先选择 App 类型"));
    QCOMPARE(status->currentMessage(), QStringLiteral("请先选择 App 类型"));
    status->clearMessage(); // as its 15 s end it
    QCOMPARE(status->currentMessage(), outcome);
}

QTEST_MAIN(TestRunPresenter)
#include "tst_runpresenter.moc"
