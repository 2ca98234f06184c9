// A run as the user controls it in the real window, against the virtual target: the controls
// that are disabled while it runs, the stop button and Escape, and the lines that say how far it
// got or why it could not start.

#include "e2efixture.h"

#include "app/dialogs/memview.h"
#include "app/spinimage.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace
{

const QString RunDone = QStringLiteral("任务运行完成");
const QString Connected = QStringLiteral("连接成功");
constexpr int Chunks = 100; // of the image that the stop tests download

// The controls that would start another run or change its port or rate.
const QStringList BusyControls = {"portCombo",   "baudCombo",   "baudBtn",
                                  "regReadBtn",  "regWriteBtn", "binWriteBtn",
                                  "binEraseBtn", "binBootBtn",  "otpTestBtn"};

} // namespace

class TestE2eRunControl : public QObject
{
    Q_OBJECT

private slots:
    void busyWhileRunning();
    void stopMidDownload_data();
    void stopMidDownload();
    void stopWhileConnecting();
    void stopWhilePreparing();
    void portThatDoesNotOpen();
    void progressInsideALongRead();
    void terminationStopsAndCloses();
    void closeDuringARunAsks();

private:
    // Adds an image of size random bytes to the Flash list; returns its bytes.
    QByteArray addImage(E2eFixture &fx, int size);
    // Which of the busy controls are enabled, by name.
    static QStringList enabledControls(E2eFixture &fx);

    QTemporaryDir dir;
};

QByteArray TestE2eRunControl::addImage(E2eFixture &fx, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    const QString path = dir.filePath(QStringLiteral("app%1.bin").arg(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    fx.window().openFileNames = [path](QWidget *, const QString &, const QString &,
                                       const QString &) { return QStringList{path}; };
    fx.click(QStringLiteral("binAddBtn"));
    auto *autoStart = fx.widget<QAbstractButton>(QStringLiteral("autoBootCheck"));
    if (autoStart->isChecked())
        autoStart->click();
    return bytes;
}

QStringList TestE2eRunControl::enabledControls(E2eFixture &fx)
{
    QStringList enabled;
    for (const QString &name : BusyControls)
        if (fx.widget(name)->isEnabled())
            enabled << name;
    return enabled;
}

// While a run is active, nothing can start another one or change its port or rate, the stop
// button shows; everything comes back when it ends. The list stays usable.
void TestE2eRunControl::busyWhileRunning()
{
    SimFaults steady;
    steady.delayMs = 5;
    E2eFixture fx(steady);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    addImage(fx, 40 * ChunkSize);
    QCOMPARE(enabledControls(fx), BusyControls);
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isHidden());

    // The port box's own ground, beside its text, as drawn.
    auto *ports = fx.widget(QStringLiteral("portCombo"));
    const auto ground = [ports] {
        return QColor(ports->grab().toImage().pixel(4, ports->height() / 2));
    };
    QCOMPARE(ground(), QColor("#f8f8f8"));

    fx.click(QStringLiteral("binWriteBtn"));
    // Disabled from the click on, before the target has answered anything, and seen to be.
    QCOMPARE(enabledControls(fx), QStringList());
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isVisible());
    QCOMPARE(ground(), QColor("#f0f0f0"));
    QVERIFY(fx.waitForMessage(Connected));
    // A viewer opened during the run cannot start a read either.
    fx.click(QStringLiteral("memoryBtn"));
    auto *viewer = fx.window().findChild<MemView *>();
    QVERIFY(viewer);
    auto *read = viewer->findChild<QPushButton *>(QStringLiteral("readBtn"));
    QVERIFY(!read->isEnabled());
    for (const char *name : {"memoryBtn", "binAddBtn", "ramBtn", "flashBtn", "otpBtn"})
        QVERIFY2(fx.widget(QString::fromLatin1(name))->isEnabled(), name);
    QCOMPARE(enabledControls(fx), QStringList());

    QVERIFY(fx.waitForMessage(RunDone));
    QCOMPARE(enabledControls(fx), BusyControls);
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isHidden());
    QVERIFY(read->isEnabled());
    QCOMPARE(ground(), QColor("#f8f8f8"));
}

void TestE2eRunControl::stopMidDownload_data()
{
    QTest::addColumn<bool>("escape");

    QTest::newRow("stop button") << false;
    QTest::newRow("Escape") << true;
}

// A stop ends the run after the frame in flight: nothing more is sent, the target keeps what
// was answered, the status line says how far the run got, in the progress line's words, and
// nothing shows a failure.
void TestE2eRunControl::stopMidDownload()
{
    QFETCH(bool, escape);

    SimFaults steady;
    steady.delayMs = 5;
    E2eFixture fx(steady);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    const QByteArray image = addImage(fx, Chunks * ChunkSize);
    fx.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fx.window()));

    fx.clearMessages();
    fx.click(QStringLiteral("binWriteBtn"));
    QVERIFY(fx.waitForRequests(12));
    if (escape)
        QTest::keyClick(&fx.window(), Qt::Key_Escape);
    else
        fx.click(QStringLiteral("stopBtn"));
    const int seenAtStop = fx.exchanges().size();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !fx.messages().isEmpty() && !E2eFixture::isRunningLine(fx.messages().last());
        },
        E2eFixture::DefaultWaitMs));
    QTest::qWait(200); // anything sent after the stop would reach the target meanwhile

    // At most the frame that was being written as the stop came, and it was answered.
    const QList<SimExchange> log = fx.exchanges();
    QVERIFY2(log.size() - seenAtStop <= 1,
             qPrintable(QStringLiteral("%1 requests after the stop").arg(log.size() - seenAtStop)));
    QVERIFY(log.last().answered());
    int chunks = 0;
    for (const SimExchange &exchange : log)
        chunks += FrameView(exchange.request).code() == Download ? 1 : 0;
    QVERIFY(chunks >= 10 && chunks < Chunks);

    const QString line = fx.messages().last();
    QCOMPARE(line, QStringLiteral("已中断：") + E2eFixture::progressPrefix(QStringLiteral("write"),
                                                                           chunks * ChunkSize,
                                                                           image.size()));
    QVERIFY(!fx.messages().contains(RunDone));
    QProgressBar *bar = fx.progressBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), chunks * ChunkSize);
    // Stopped as asked: grey where it stopped, and the indicator neutral, never a failure's red.
    QVERIFY2(bar->styleSheet().contains(QStringLiteral("#a0a0a0")), qPrintable(bar->styleSheet()));
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/stopped.svg")));
    QCOMPARE(fx.indicator()->accessibleDescription(), QStringLiteral("已停止"));
    QCOMPARE(enabledControls(fx), BusyControls);
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isHidden());
    const QByteArray kept = fx.target().withTarget(
        [&](SimTarget &target) { return target.memory(FlashBaseAddress, image.size()); });
    QCOMPARE(kept.left(chunks * ChunkSize), image.left(chunks * ChunkSize));
    QCOMPARE(kept.mid(chunks * ChunkSize), QByteArray(image.size() - chunks * ChunkSize, '\xff'));
}

// Stopped while the target does not answer the handshakes: the handshakes stop too.
void TestE2eRunControl::stopWhileConnecting()
{
    SimFaults deaf;
    deaf.ignoreHandshakes = 1000;
    E2eFixture fx(deaf);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(fx.waitForRequests(2));
    fx.click(QStringLiteral("stopBtn"));
    QVERIFY(fx.waitForMessage(QStringLiteral("已中断：设备尚未连接")));
    const int sent = fx.requests().size();
    QTest::qWait(200);
    QCOMPARE(fx.requests().size(), sent);
    QVERIFY(sent < 10);
    for (const QByteArray &request : fx.requests())
        QCOMPARE(int(FrameView(request).code()), int(Handshake));
    QCOMPARE(enabledControls(fx), BusyControls);
}

// Stopped while the download's frames are still being built: the run never starts.
void TestE2eRunControl::stopWhilePreparing()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    addImage(fx, Chunks * ChunkSize);

    fx.clearMessages();
    // The frames come back to the window from another thread, through its event loop: not before
    // the stop, which is clicked before the event loop runs again.
    fx.click(QStringLiteral("binWriteBtn"));
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isVisible());
    fx.click(QStringLiteral("stopBtn"));
    QVERIFY(fx.waitForMessage(QStringLiteral("已中断：未发送任何数据")));
    QTest::qWait(200);
    QVERIFY(fx.requests().isEmpty());
    QCOMPARE(enabledControls(fx), BusyControls);
    QVERIFY(fx.widget(QStringLiteral("stopBtn"))->isHidden());
}

// A port that cannot be opened ends the run with the engine's line, shown as it is, and leaves
// the window ready for the next run.
void TestE2eRunControl::portThatDoesNotOpen()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    const QString missing = dir.filePath(QStringLiteral("no-such-tty"));
    auto *ports = fx.widget<QComboBox>(QStringLiteral("portCombo"));
    ports->addItem(missing, missing);
    ports->setCurrentIndex(ports->count() - 1);
    QSignalSpy ends(fx.engine(), &TaskEngine::runFinished);

    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(ends.wait(E2eFixture::DefaultWaitMs));
    QCOMPARE(ends.first().at(0).value<RunOutcome>(), RunOutcome::PortError);
    const QString text = ends.first().at(1).toString();
    QVERIFY(!text.isEmpty());
    QTRY_COMPARE(fx.messages().last(), text);
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/disconnected.svg")));
    QCOMPARE(enabledControls(fx), BusyControls);
    QVERIFY(fx.requests().isEmpty());
}

// A read of 16 KiB from the memory viewer, with the line's real timing (about 1.4 s at 115200
// bits/s): the progress line and the bar move several times before its one frame is complete.
void TestE2eRunControl::progressInsideALongRead()
{
    E2eFixture fx(SimFaults(), true);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    constexpr int Words = 4096;
    fx.click(QStringLiteral("memoryBtn"));
    auto *viewer = fx.window().findChild<MemView *>();
    QVERIFY(viewer);
    viewer->findChild<QSpinBox *>(QStringLiteral("addrSpin"))->setValue(int(FlashBaseAddress));
    viewer->findChild<QSpinBox *>(QStringLiteral("lenSpin"))->setValue(Words);

    QSignalSpy ready(&fx.window(), &BootldrTool::memReady);
    QStringList linesBefore; // progress lines shown before the read's answer was whole
    QList<int> barBefore;
    QProgressBar *bar = fx.progressBar();
    connect(&fx.window(), &BootldrTool::showMessage, this, [&](const QString &text) {
        if (ready.isEmpty() && text.startsWith(QStringLiteral("读取 "))) {
            linesBefore << text;
            barBefore << bar->value();
        }
    });
    viewer->findChild<QPushButton *>(QStringLiteral("readBtn"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, E2eFixture::DefaultWaitMs);
    QCOMPARE(ready.first().first().toByteArray().size(), Words * 4);
    QVERIFY(fx.waitForMessage(RunDone));

    linesBefore.removeDuplicates();
    qInfo("%d progress lines before the answer was whole", int(linesBefore.size()));
    QVERIFY2(linesBefore.size() >= 3, qPrintable(linesBefore.join(QStringLiteral(" | "))));
    QVERIFY2(linesBefore.first().startsWith(QStringLiteral("读取 ")) &&
                 linesBefore.first().contains(QStringLiteral("/16 KiB")),
             qPrintable(linesBefore.first()));
    QVERIFY(std::is_sorted(barBefore.begin(), barBefore.end()));
    QVERIFY(barBefore.last() > barBefore.first());
    QVERIFY(barBefore.last() < Words * 4);
}

// A termination signal (what closeAfterRun answers) mid-download: the run stops after the frame
// in flight, the window closes once it has ended, and the program may end.
void TestE2eRunControl::terminationStopsAndCloses()
{
    SimFaults steady;
    steady.delayMs = 5;
    E2eFixture fx(steady);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    addImage(fx, Chunks * ChunkSize);
    QSignalSpy closed(&fx.window(), &BootldrTool::closedAfterRun);
    QSignalSpy finished(fx.engine(), &TaskEngine::runFinished);

    fx.click(QStringLiteral("binWriteBtn"));
    QVERIFY(fx.waitForRequests(12));
    QVERIFY(fx.window().isVisible());
    fx.window().closeAfterRun();
    const int seenAtStop = fx.exchanges().size();
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, E2eFixture::DefaultWaitMs);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<RunOutcome>(), RunOutcome::Cancelled);
    QVERIFY(!fx.window().isVisible());
    QTest::qWait(200);
    QVERIFY(fx.exchanges().size() - seenAtStop <= 1);

    // Idle: it closes at once.
    E2eFixture idle;
    QVERIFY2(idle.isReady(), qPrintable(idle.failure()));
    QSignalSpy closedIdle(&idle.window(), &BootldrTool::closedAfterRun);
    idle.window().closeAfterRun();
    QCOMPARE(closedIdle.count(), 1);
    QVERIFY(!idle.window().isVisible());
}

// Closing the window during a run asks first: "keep running" goes on as if nothing happened;
// "stop and close" stops after the frame in flight, then closes. Nothing is closed half-written
// without a word.
void TestE2eRunControl::closeDuringARunAsks()
{
    SimFaults steady;
    steady.delayMs = 5;
    E2eFixture fx(steady);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    addImage(fx, Chunks * ChunkSize);
    QSignalSpy closed(&fx.window(), &BootldrTool::closedAfterRun);
    QSignalSpy finished(fx.engine(), &TaskEngine::runFinished);

    fx.click(QStringLiteral("binWriteBtn"));
    QVERIFY(fx.waitForRequests(6));
    const auto keep = E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject);
    fx.click(QStringLiteral("btnClose"));
    QVERIFY(fx.window().isVisible());
    QTRY_VERIFY(keep->answered);
    QCOMPARE(keep->objectName, QStringLiteral("closeQuestion"));
    const int goingOn = fx.exchanges().size();
    QVERIFY(fx.waitForRequests(goingOn + 3));
    QVERIFY(fx.window().isVisible());
    QVERIFY(finished.isEmpty());

    const auto stop = E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept);
    fx.window().close();
    QTRY_VERIFY(stop->answered);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, E2eFixture::DefaultWaitMs);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).value<RunOutcome>(), RunOutcome::Cancelled);
    QVERIFY(!fx.window().isVisible());
    int chunks = 0;
    for (const SimExchange &exchange : fx.exchanges())
        chunks += FrameView(exchange.request).code() == Download ? 1 : 0;
    QVERIFY2(chunks < Chunks, qPrintable(QString::number(chunks)));
}

QTEST_MAIN(TestE2eRunControl)
#include "tst_e2e_runcontrol.moc"
