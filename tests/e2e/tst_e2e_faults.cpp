// Task runs against a target that answers late, twice, damaged or not at all, that goes away,
// and against images that cannot be read: the real window offscreen, its real link on a
// pseudo-terminal and the virtual target, judged from the target's own request log. No answer
// may count for another frame than its own, nothing may go out after a failure, and "任务运行完成"
// may only follow a run whose every frame the target answered with status 0.

#include "e2efixture.h"
#include "tests/support/barriers.h"

#include "engine/framelist.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>

namespace
{

const QString RunDone = QStringLiteral("任务运行完成");
const QString TimedOut = QStringLiteral("操作超时");
const QString Busy = QStringLiteral("任务运行中，请稍候");

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Handshakes and the barrier reads that drain late answers are the engine's own; every other
// request belongs to the operation.
bool isTaskFrame(const QByteArray &request)
{
    const FrameView view(request);
    if (!view.hasHeader() || view.code() == Handshake)
        return false;
    return !isBarrier(request);
}

// Where a run that went on again after a lost answer went back to, when request is a frame of
// frames at or up to 3 before sent (the chunks of a 4 KiB block), as it was or as a restart;
// -1 otherwise.
int goesBackTo(const FrameList &frames, int sent, const QByteArray &request)
{
    for (int k = qMin(sent, frames.size() - 1); k >= qMax(0, sent - 4); --k)
        if ((k < sent && request == frames.at(k)) || request == frames.restartFrame(k))
            return k;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestE2eFaults : public QObject
{
    Q_OBJECT

private slots:
    void runsStayTrue_data();
    void runsStayTrue();

private:
    // Clicks the download button; true when its run ended (with any line) within the wait.
    bool download(E2eFixture &fx, int endsBefore);
    // Checks the target's log against the frames the window queued for its runs.
    // completed: for each run, whether it completed.
    void checkLog(E2eFixture &fx, const QList<QList<QByteArray>> &runs,
                  const QList<bool> &completed);

    QList<QPair<QString, qint64>> shown; // status lines with the time they were shown
};

bool TestE2eFaults::download(E2eFixture &fx, int endsBefore)
{
    fx.click(QStringLiteral("binWriteBtn"));
    return QTest::qWaitFor(
        [&] {
            int ends = 0;
            for (const auto &line : qAsConst(shown))
                ends += E2eFixture::isRunningLine(line.first) ? 0 : 1;
            return ends > endsBefore;
        },
        60000);
}

void TestE2eFaults::runsStayTrue_data()
{
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("end"); // the line that ends the (first) run; empty: completes

    SimFaults split;
    split.splitAt = 5;
    split.splitPauseMs = 600;
    SimFaults late;
    late.delayMs = 100;
    SimFaults lateRefused = late;
    lateRefused.errorCommand = Download;
    lateRefused.errorStatus = 4;
    SimFaults veryLate;
    veryLate.delayMs = 1500;
    SimFaults lateRead;
    lateRead.delayMs = 300;
    SimFaults twice;
    twice.duplicateAnswers = true;
    SimFaults chunkAfterTimeout;
    chunkAfterTimeout.lateRequest = 4; // the handshake, the barrier, the first chunk, then this one
    chunkAfterTimeout.lateMs = 1500;
    SimFaults noise;
    noise.badChecksums = true;
    SimFaults otherRate;
    otherRate.garbledAnswers = true;

    // Every answer comes in two pieces 600 ms apart, longer than a handshake waits even for an
    // answer that has begun: no whole answer ever arrives within a wait, and no two pieces of
    // different waits make one.
    QTest::newRow("split answers")
        << split << "download"
        << QStringLiteral("操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 115200）");
    // Answers of earlier handshakes still come while the run goes on: drained, never taken
    // for a chunk's.
    QTest::newRow("late answers") << late << "download" << QString();
    // A start, which never goes twice, is given time for a slow reply.
    QTest::newRow("late answers, automatic start") << late << "download and start" << QString();
    QTest::newRow("late answers, a chunk refused")
        << lateRefused << "download" << QStringLiteral("错误[4]：下载写入校验和错误");
    QTest::newRow("very late answers") << veryLate << "download" << TimedOut;
    // A read, and a write clicked 30 ms later while the read's run is under way. The read's
    // answer comes after its wait: it may have been read (a FIFO), so it does not go again.
    QTest::newRow("a write during a late read")
        << lateRead << "read, then write"
        << QStringLiteral("无应答：读取可能已在目标上执行（寄存器读取不会重复）");
    // A few milliseconds per answer leave the download under way for a second.
    SimFaults steady;
    steady.delayMs = 5;
    QTest::newRow("target killed mid-download")
        << steady << "download, target killed" << QStringLiteral("串口已断开：");
    QTest::newRow("second image deleted after adding")
        << SimFaults() << "download, second image deleted" << QStringLiteral("无法读取镜像文件：");
    QTest::newRow("every answer sent twice") << twice << "download" << QString();
    // The chunk's answer comes after the tool gave up on it, while it reconnects to send the chunk
    // again: drained, never taken for another frame's.
    QTest::newRow("a chunk answered after its time-out")
        << chunkAfterTimeout << "download" << QString();
    QTest::newRow("noise on the line")
        << noise << "download" << QStringLiteral("操作超时：收到校验和错误的帧，线路可能有干扰");
    QTest::newRow("target at another rate")
        << otherRate << "download"
        << QStringLiteral("操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 115200）");
}

void TestE2eFaults::runsStayTrue()
{
    QFETCH(SimFaults, faults);
    QFETCH(QString, operation);
    QFETCH(QString, end);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    E2eFixture fx(faults);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    shown.clear();
    connect(&fx.window(), &BootldrTool::showMessage, &fx, [this](const QString &text) {
        shown.append({text, steadyNs()});
    });
    auto lines = [this] {
        QStringList texts;
        for (const auto &line : qAsConst(shown))
            texts << line.first;
        return texts;
    };

    // Three chunks of Flash image (and a second image for the deletion case).
    auto image = [&](const QString &name, int size) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, char(0xA5))) != size)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    };
    const bool killed = operation.contains(QLatin1String("killed"));
    QStringList files = {image(QStringLiteral("app.bin"), killed ? 200 * ChunkSize : 3000)};
    if (operation.contains(QLatin1String("deleted")))
        files << image(QStringLiteral("second_0x8000.bin"), 2000);
    fx.window().openFileNames = [files](QWidget *, const QString &, const QString &,
                                        const QString &) { return files; };
    fx.click(QStringLiteral("binAddBtn"));
    auto *autoStart = fx.widget<QCheckBox>(QStringLiteral("autoBootCheck"));
    if (autoStart->isChecked() != operation.contains(QLatin1String("start")))
        fx.click(QStringLiteral("autoBootCheck"));

    QList<QList<QByteArray>> runs;
    if (operation.startsWith(QLatin1String("read"))) {
        fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
        fx.typeInto(QStringLiteral("regValEdit"), QStringLiteral("0x1234"));
        fx.click(QStringLiteral("regReadBtn"));
        QTest::qWait(30);
        // The write button is disabled while the read's run is under way; a route around it
        // (here the button's slot called by name) is refused with a line of its own.
        QVERIFY(!fx.widget<QPushButton>(QStringLiteral("regWriteBtn"))->isEnabled());
        fx.click(QStringLiteral("regWriteBtn"));
        QVERIFY(QMetaObject::invokeMethod(&fx.window(), "on_regWriteBtn_clicked"));
        QVERIFY(QTest::qWaitFor([&] { return lines().contains(end); }, 60000));
        // Only the read went out.
        QCOMPARE(lines().count(Busy), 1);
        runs << QList<QByteArray>{registerReadRequest(0x40000000, 31, 0)};
    } else {
        QTimer killer;
        if (killed) {
            connect(&killer, &QTimer::timeout, &fx, [&] {
                if (fx.exchanges().size() >= 6) {
                    fx.target().vanish();
                    killer.stop();
                }
            });
            killer.start(1);
        }
        if (operation.contains(QLatin1String("deleted")))
            QVERIFY(QFile::remove(files.last()));
        QVERIFY2(download(fx, 0), qPrintable(lines().join(QStringLiteral(" | "))));
        runs << fx.window().queuedFrames();
    }
    QTest::qWait(300); // anything sent after the end would reach the target meanwhile

    const QStringList texts = lines();
    if (end.isEmpty()) {
        QVERIFY2(texts.count(RunDone) == 1, qPrintable(texts.join(QStringLiteral(" | "))));
        QCOMPARE(texts.last(), RunDone);
    } else {
        QCOMPARE(texts.count(RunDone), 0);
    }
    if (!end.isEmpty()) {
        // Reported once.
        QStringList ends;
        for (const QString &text : texts)
            if (text.startsWith(end))
                ends << text;
        QVERIFY2(ends.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
        if (killed)
            QVERIFY2(ends.first().startsWith(end + fx.portPath()), qPrintable(ends.first()));
        if (operation.contains(QLatin1String("deleted"))) {
            QCOMPARE(ends.first(), end + QFileInfo(files.last()).fileName());
            QVERIFY(fx.requests().isEmpty()); // nothing at all went out
            return;
        }
        QCOMPARE(texts.last(), ends.first());
    }
    checkLog(fx, runs, QList<bool>{end.isEmpty()});
}

void TestE2eFaults::checkLog(E2eFixture &fx, const QList<QList<QByteArray>> &runs,
                             const QList<bool> &completed)
{
    const QList<SimExchange> log = fx.exchanges();
    QList<int> taskExchanges;
    for (int i = 0; i < log.size(); ++i)
        if (isTaskFrame(log.at(i).request))
            taskExchanges << i;

    // The operation's frames reached the target in queue order, run after run: a prefix of each
    // run's queue, the whole queue of a run that completed. A frame may go again after its
    // answer was lost (a retry, after a new handshake and barrier), as it was or as the first
    // chunk of the rest of its image, from the chunk that begins its 4 KiB block.
    int at = 0;
    for (int r = 0; r < runs.size(); ++r) {
        const QList<QByteArray> &queue = runs.at(r);
        const FrameList frames(queue);
        int sent = 0;
        QList<int> counted; // the exchange that answered each frame of the queue
        while (at < taskExchanges.size()) {
            const QByteArray &request = log.at(taskExchanges.at(at)).request;
            if (sent < queue.size() && request == queue.at(sent)) {
                counted << taskExchanges.at(at);
                ++sent;
            } else if (const int back = goesBackTo(frames, sent, request); back >= 0) {
                // Sent again from there: the last sending counts.
                counted = counted.mid(0, back);
                counted << taskExchanges.at(at);
                sent = back + 1;
            } else if (FrameView(request).code() == Read && !queue.contains(request)) {
                // The engine reads back an image that went on after a lost answer.
            } else {
                break;
            }
            ++at;
        }
        if (completed.at(r)) {
            QCOMPARE(sent, queue.size());
            // Every frame of a completed run was answered with status 0, and only then was the
            // run reported complete.
            for (int k : qAsConst(counted)) {
                const SimExchange &e = log.at(k);
                QVERIFY2(e.answered(), qPrintable(e.note));
                QCOMPARE(FrameView(e.response).status(), quint8(0));
            }
            const qint64 lastAnswer = log.at(counted.last()).answeredNs;
            bool reported = false;
            for (const auto &line : qAsConst(shown))
                reported = reported || (line.first == RunDone && line.second > lastAnswer);
            QVERIFY(reported);
        } else if (sent > 0) {
            // Nothing of the run went out after the frame that failed but the engine's own
            // frames (handshakes, barriers) and that frame again; then the next run's handshake.
            const int failed = taskExchanges.at(at - 1);
            if (r + 1 < runs.size()) {
                int next = failed + 1;
                while (next < log.size() && !isTaskFrame(log.at(next).request))
                    ++next;
                QVERIFY(next == log.size() || log.at(next).request == runs.at(r + 1).value(0));
            }
        }
    }
    QCOMPARE(at, taskExchanges.size()); // no frame that no run queued

    // No answer could count for another frame: by the time each of the operation's frames
    // reached the target, every earlier answer had gone out already.
    for (int j : qAsConst(taskExchanges)) {
        for (int k = 0; k < j; ++k) {
            if (log.at(k).answered())
                QVERIFY2(log.at(k).answeredNs < log.at(j).receivedNs,
                         qPrintable(QStringLiteral("the answer to request %1 came while request "
                                                   "%2 was in flight")
                                        .arg(k)
                                        .arg(j)));
        }
    }
}

QTEST_MAIN(TestE2eFaults)
#include "tst_e2e_faults.moc"
