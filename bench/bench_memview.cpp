// The memory viewer at its largest read, in the real main window (offscreen unless
// QT_QPA_PLATFORM says otherwise): how long the GUI thread is held at a time while a read's
// bytes are shown, and how long until all of them are in; a keystroke; a resize that changes the
// bytes a line; a second read arriving while the first is still being put in. The main window has
// its run log open. Goal: no event costs the GUI thread over 16 ms (one frame at 60 Hz), counted in
// the thread's own CPU time, so that other programs on a busy machine do not count; the longest
// wall-clock gap between two ticks of a 1 ms timer is printed beside it, with the same gap while
// nothing happens.
#include "app/bootldrtool.h"
#include "app/dialogs/hextextedit.h"
#include "app/dialogs/memview.h"
#include "bench/benchutil.h"
#include "bench/timedapplication.h"
#include "protocol/commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

constexpr double StallGoalMs = 16; // one frame at 60 Hz
constexpr int Repeats = 7;

// Runs step from the event loop with a tick every millisecond, until done() (and the paint
// that follows); returns the longest gap between two ticks and the time until done.
struct Stall {
    double longestMs = 0; // wall clock, between two ticks
    double totalMs = 0;
    double eventMs = 0; // the costliest event, in the GUI thread's CPU time
};

Stall measured(const std::function<void()> &step, const std::function<bool()> &done)
{
    auto *app = static_cast<TimedApplication *>(QCoreApplication::instance());
    GapTicker ticks;
    bool started = false;
    app->longestEventMs = 0;
    QTimer::singleShot(2, [&] {
        ticks.reset();
        step();
        started = true;
    });
    while (!started || !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 doneAt = ticks.nowNs();
    // The paint of the result, and a few ticks after it (an event loop of its own: QTest's
    // waits sleep between their passes, which the ticker would count).
    QEventLoop settle;
    QTimer::singleShot(20, &settle, &QEventLoop::quit);
    settle.exec();
    return {ticks.longestMs(), doneAt / 1e6, app->longestEventMs};
}

void report(QTextStream &out, const char *what, std::vector<Stall> runs)
{
    std::vector<double> events;
    std::vector<double> gaps;
    std::vector<double> totals;
    for (const Stall &run : runs) {
        events.push_back(run.eventMs);
        gaps.push_back(run.longestMs);
        totals.push_back(run.totalMs);
    }
    std::sort(events.begin(), events.end());
    std::sort(gaps.begin(), gaps.end());
    std::sort(totals.begin(), totals.end());
    const double worst = events.back();
    out << what << ": costliest event median " << events.at(events.size() / 2) << " ms, worst "
        << worst << " ms of GUI-thread CPU (goal: at most " << StallGoalMs << " ms, "
        << (worst <= StallGoalMs ? "MET" : "NOT MET") << "); longest gap between ticks median "
        << gaps.at(gaps.size() / 2) << " ms; all in after " << totals.at(totals.size() / 2)
        << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // never the user's settings
    QTextStream out(stdout);

    BootldrTool window;
    window.setLogShown(true);
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("memoryBtn"))->click();
    auto *view = window.findChild<MemView *>();
    auto *text = view->findChild<HexTextEdit *>(QStringLiteral("memText"));
    if (!QTest::qWaitForWindowExposed(view)) {
        out << "the viewer was not shown\n";
        return 1;
    }
    const auto filled = [text] { return !text->isFilling(); };

    // What the machine itself costs: the same measure while nothing happens.
    std::vector<Stall> idle;
    for (int i = 0; i < Repeats; ++i) {
        bool waited = false;
        idle.push_back(measured([&] { QTimer::singleShot(100, [&] { waited = true; }); },
                                [&] { return waited; }));
    }
    std::sort(idle.begin(), idle.end(),
              [](const Stall &a, const Stall &b) { return a.longestMs < b.longestMs; });
    out << "idle: longest gap between ticks median " << idle.at(idle.size() / 2).longestMs
        << " ms, worst " << idle.back().longestMs << " ms (the machine, not the viewer)\n";

    for (const int words : {1024, int(MaxMemoryReadWords)}) {
        const QByteArray bytes(words * 4, '\x5a');
        out << words << " words (" << bytes.size() << " bytes), " << text->lineBytes()
            << " bytes a line:\n";
        std::vector<Stall> runs;
        for (int i = 0; i < Repeats; ++i)
            runs.push_back(measured(
                [&] {
                    // A different block each time, as from a new read, as the engine hands it.
                    emit window.memReady(QByteArray(bytes.size(), char(i)));
                },
                filled));
        report(out, "  display", runs);

        // A second read while the first is still going in (or, for a small one, just in): the
        // text it replaces is a full view.
        runs.clear();
        for (int i = 0; i < Repeats; ++i) {
            bool second = false;
            runs.push_back(measured(
                [&] {
                    emit window.memReady(QByteArray(bytes.size(), char(i)));
                    QTimer::singleShot(8, [&] {
                        emit window.memReady(QByteArray(bytes.size(), char(i + 1)));
                        second = true;
                    });
                },
                [&] { return second && filled(); }));
        }
        report(out, "  second read while filling", runs);

        // Type into the middle of the text, as a user correcting one digit would.
        QTextCursor cursor(text->document());
        cursor.setPosition(text->document()->characterCount() / 2);
        text->setTextCursor(cursor);
        text->setFocus();
        runs.clear();
        for (int i = 0; i < Repeats; ++i)
            runs.push_back(measured([&] { QTest::keyClick(text, Qt::Key_A); }, filled));
        report(out, "  keystroke", runs);

        // Wider and back: the bytes a line change (8, 16 or 32) and the text is laid out again.
        const QSize size = view->size();
        const int narrow = text->lineBytes();
        bool resized = true;
        bool relaid = true;
        runs.clear();
        for (int i = 0; i < Repeats; ++i)
            runs.push_back(measured(
                [&] {
                    const QSize next = size + QSize(i % 2 ? 0 : 480, 0);
                    view->resize(next);
                    resized = resized && view->size() == next;
                },
                [&] {
                    if (!filled())
                        return false;
                    relaid = relaid && (i % 2 == 1 || text->lineBytes() != narrow);
                    return true;
                }));
        report(out, "  resize", runs);
        if (!resized || !relaid)
            out << "  (the viewer was not resized, or its bytes a line stayed: the resize figure "
                   "means nothing)\n";
        view->resize(size);
        if (!QTest::qWaitFor(filled))
            out << "  (the last resize's text did not come in)\n";
    }
    return 0;
}
