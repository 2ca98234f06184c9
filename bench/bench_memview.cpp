// The memory viewer at its largest read, in the real main window offscreen: the time from the
// data's arrival until it is painted, and the time of a keystroke and of a resize afterwards.
#include "app/bootldrtool.h"
#include "app/dialogs/memview.h"
#include "protocol/commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

constexpr double DisplayGoalMs = 100; // the read's text shown
constexpr double InputGoalMs = 16;    // a keystroke or a resize: one frame at 60 Hz
constexpr int Repeats = 15;

// Lets every posted event and the paint of view run, as the event loop would before the next frame.
void settle(QWidget *view)
{
    QCoreApplication::processEvents();
    view->repaint();
}

// Milliseconds that step takes up to the painted result, over Repeats runs.
std::vector<double> timed(QWidget *view, const std::function<void(int)> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        step(i);
        settle(view);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void report(QTextStream &out, const char *what, const std::vector<double> &ms, double goal)
{
    const double median = ms[ms.size() / 2];
    const double worst = ms.back();
    out << what << ": median " << median << " ms, worst " << worst << " ms (goal " << goal
        << " ms): " << (worst <= goal ? "met" : "MISSED") << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // never the user's settings
    QTextStream out(stdout);

    BootldrTool window;
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("memoryBtn"))->click();
    auto *view = window.findChild<MemView *>();
    auto *text = view->findChild<QPlainTextEdit *>(QStringLiteral("memText"));
    if (!QTest::qWaitForWindowExposed(view)) {
        out << "the viewer was not shown\n";
        return 1;
    }

    for (const int words : {1024, int(MaxMemoryReadWords)}) {
        const QByteArray bytes(words * 4, '\x5a');
        out << words << " words (" << bytes.size() << " bytes):\n";
        report(out, "  display",
               timed(text,
                     [&](int i) {
                         // A different block each time, as from a new read.
                         view->onMemReady(QByteArray(bytes.size(), char(i)));
                     }),
               DisplayGoalMs);

        // Type into the middle of the text, as a user correcting one digit would.
        QTextCursor cursor(text->document());
        cursor.setPosition(text->document()->characterCount() / 2);
        text->setTextCursor(cursor);
        text->setFocus();
        report(out, "  keystroke", timed(text, [&](int) { QTest::keyClick(text, Qt::Key_A); }),
               InputGoalMs);

        const QSize size = view->size();
        bool resized = true;
        report(out, "  resize",
               timed(text,
                     [&](int i) {
                         const QSize next = size + QSize(i % 2 ? 0 : 40, i % 2 ? 0 : 20);
                         view->resize(next);
                         resized = resized && view->size() == next;
                     }),
               InputGoalMs);
        if (!resized)
            out << "  (the platform did not resize the viewer: the resize figure means nothing)\n";
        view->resize(size);
    }
    return 0;
}
