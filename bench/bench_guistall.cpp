// The GUI thread during a 16 MiB download from the real window (offscreen) with its run log open,
// through the real engine and link to a peer that acknowledges every frame at once: the time the
// click handler takes, the longest stretch in which the GUI thread could not run its event loop,
// and how often the progress was reported, and the peak memory above the idle window; then the
// same download once more with the log recording the frame trace. Goal: no stall over 16 ms, at
// most 30 reports a second, at most 1.5 times the image's size in memory.
#include "app/bootldrtool.h"
#include "app/runlogpanel.h"
#include "bench/ackpeer.h"
#include "bench/benchutil.h"
#include "bench/timedapplication.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    AckPeer peer;
    qputenv("BOOTLDR_PORTS", QFile::encodeName(peer.slavePath()));
    TimedApplication app(argc, argv);
    QTextStream out(stdout);

    constexpr int ImageSize = 16 * 1024 * 1024; // bytes
    const QString image = dir.filePath(QStringLiteral("big.bin"));
    {
        // Written a MiB at a time, so that the peak memory below is the window's alone.
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        for (int written = 0; written < ImageSize; written += bytes.size()) {
            for (int i = 0; i < bytes.size(); i += 4)
                *reinterpret_cast<quint32 *>(bytes.data() + i) =
                    QRandomGenerator::global()->generate();
            if (file.write(bytes) != bytes.size())
                return 1;
        }
    }

    BootldrTool window;
    window.setLogShown(true);
    window.show();
    QCoreApplication::processEvents();
    const qint64 idleKiB = procStatusKiB("VmRSS:");
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("portCombo"));
    ports->setCurrentIndex(ports->findData(peer.slavePath()));
    // RAM: the peer keeps nothing, and RAM images have no area check in the window.
    window.findChild<QPushButton *>(QStringLiteral("ramBtn"))->click();
    window.openFileNames = [image](QWidget *, const QString &, const QString &, const QString &) {
        return QStringList{image};
    };
    window.findChild<QPushButton *>(QStringLiteral("binAddBtn"))->click();

    QList<qint64> progressNs; // when each progress report came
    QElapsedTimer runClock;
    int statusLines = 0;
    bool done = false;
    QString end;
    QObject::connect(window.taskEngine(), &TaskEngine::progressChanged,
                     [&] { progressNs << runClock.nsecsElapsed(); });
    QObject::connect(&window, &BootldrTool::showMessage, [&] { ++statusLines; });
    QObject::connect(window.taskEngine(), &TaskEngine::runFinished,
                     [&](RunOutcome, const QString &text) {
                         end = text;
                         done = true;
                     });

    for (const bool traced : {false, true}) {
        window.runLog()->setTraceWanted(traced);
        progressNs.clear();
        statusLines = 0;
        done = false;
        // A tick every millisecond: the longest gap between two ticks is the longest stall.
        GapTicker ticks;
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();

        const qint64 clickStart = ticks.nowNs();
        runClock.start();
        window.findChild<QPushButton *>(QStringLiteral("binWriteBtn"))->click();
        const qint64 clickNs = ticks.nowNs() - clickStart;
        ticks.reset();
        app.longestEventMs = 0;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The run's end: its log line, and the trace put into the panel.
        if (traced)
            window.runLog()->showTrace(true);
        QEventLoop after;
        QTimer::singleShot(300, &after, &QEventLoop::quit);
        after.exec();
        const qint64 runNs = ticks.nowNs() - clickStart;

        const double gapMs = ticks.longestMs();
        out << "16 MiB download from the window, the run log open"
            << (traced ? " and recording the frames" : "") << ": ended with \"" << end
            << "\" after " << runNs / 1e9 << " s\n";
        out << "  (the longest stall ended " << (ticks.longestAtNs() - clickStart) / 1e6
            << " ms after the click)\n";
        out << "  (in it the GUI thread ran " << ticks.longestRanMs() << " ms and waited "
            << ticks.longestWaitedMs() << " ms for a CPU)\n";
        out << "  click handler: " << clickNs / 1e6 << " ms\n";
        out << "  longest GUI-thread stall" << (traced ? ", frames recorded" : "") << ": " << gapMs
            << " ms (goal: at most 16 ms, " << (gapMs <= 16 ? "MET" : "NOT MET") << ")\n";
        out << "  costliest event on the GUI thread" << (traced ? ", frames recorded" : "") << ": "
            << app.longestEventMs << " ms of its CPU (" << app.longestEvent
            << "; goal: at most 16 ms, " << (app.longestEventMs <= 16 ? "MET" : "NOT MET") << ")\n";
        // At most 30 reports a second: no second of the run holds more than 30 of them, the
        // last aside (the end of the run is always reported). Counted where they arrive, after
        // crossing to the GUI thread.
        int mostInASecond = 0;
        for (int i = 0; i + 1 < progressNs.size(); ++i) {
            int inSecond = 0;
            for (int j = i;
                 j + 1 < progressNs.size() && progressNs.at(j) - progressNs.at(i) < 1000000000; ++j)
                ++inSecond;
            mostInASecond = qMax(mostInASecond, inSecond);
        }
        // The rate between the first report and the last but one.
        const int paced = progressNs.size() - 1;
        const double perSecond =
            paced > 1 ? (paced - 1) / ((progressNs.at(paced - 1) - progressNs.first()) / 1e9) : 0;
        out << "  progress reports: " << progressNs.size() << ", " << perSecond
            << " a second; the most within one second, the last aside: " << mostInASecond
            << " (goal: at most 30): " << (mostInASecond <= 30 ? "MET" : "NOT MET")
            << "; status lines: " << statusLines << "\n";
        if (traced)
            break;
        // One copy of the image: the peak above the idle window within 1.5 times the image (the
        // run without the trace, which keeps frames of its own).
        const double aboveMiB = (procStatusKiB("VmHWM:") - idleKiB) / 1024.0;
        const double times = aboveMiB / (ImageSize / (1024.0 * 1024.0));
        out << "  peak resident memory: " << procStatusKiB("VmHWM:") / 1024.0 << " MiB, "
            << aboveMiB << " MiB above the idle window: " << times
            << " times the image (goal: at most 1.5, " << (times <= 1.5 ? "MET" : "NOT MET")
            << ")\n";
    }
    return 0;
}
