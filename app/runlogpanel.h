#pragma once

#include "link/linkevent.h"
#include "operations/runlog.h"
#include "operations/runrecord.h"
#include "operations/runtrace.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTimer;
class TaskEngine;

// The run log panel of the main window: one line per run (its summary, port and rate, retries,
// and a download's images with their sizes and CRC-32) and per notable event, kept to a bounded
// size; and, when it is being recorded, the frame trace of the last run, decoded as bootldr
// --trace shows it, a keyed run's payloads never shown. Copied and saved from its own row.
class RunLogPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PanelHeight = 190; // px
    static constexpr int SliceBudgetMs = 4; // GUI-thread time of one pass filling the trace
    static constexpr int SliceChars = 8192; // trace text put in between looks at the clock

    // Asks for a file to save to: (caption, start path, filter) -> path, empty when cancelled.
    using AskSavePath = std::function<QString(const QString &, const QString &, const QString &)>;

    // Whether traces are recorded is kept in settings.
    RunLogPanel(QSettings &settings, QWidget *parent = nullptr);

    // The checkable button that shows the panel, for its window to place.
    QPushButton *button() const { return toggle; }
    // Shows or hides the panel, its window growing by the panel's height (and spacing, the room
    // its layout keeps above it) as far as the screen allows, and back to its height before.
    void setShown(bool on, int spacing);

    // Logs the engine's notable events (retries as they happen, the target's rate switched),
    // and records its frame traces while they are wanted (they cost the link its batches).
    void follow(TaskEngine *engine);

    // The file dialog of "保存日志…"; QFileDialog's unless replaced.
    AskSavePath askSavePath;

    // A run's end: its log line and, for a download, its images.
    void addRun(const RunRecord &record);
    // A notable event, stamped now.
    void addEvent(const QString &text);
    const RunLog &log() const { return runLog; }

    // Whether frame traces are being recorded (the panel's check box).
    bool traceWanted() const;
    void setTraceWanted(bool on);
    // A run starts now (startNs on the steady clock): its trace replaces the last one.
    void startTrace(qint64 startNs, bool keyed);
    void addTraceEvent(const LinkEvent &event);
    // The trace is shown instead of the log (the panel's second tab).
    bool showingTrace() const { return traceShown; }
    void showTrace(bool on);
    // The text the panel shows now, every line of it once it is all in.
    QString shownText() const;
    bool isFilling() const;

    // Writes the log, and the trace of the last run if there is one, to path; false (and said
    // through showMessage) when it could not be written.
    bool saveTo(const QString &path);

signals:
    void showMessage(QString text);
    void traceWantedChanged(bool on);

private:
    void appendLines(const QStringList &lines);
    void refill();
    void fillSlice();
    void copyAll();
    void askAndSave();
    void clearLog();

    QSettings &settings;
    RunLog runLog;
    RunTrace trace;
    bool traceShown = false;
    bool traceRunning = false; // a run's trace is being recorded now
    QPushButton *toggle = nullptr;
    int windowHeightWithout = 0; // px, the window's height before the panel was shown
    QPushButton *logTab = nullptr;
    QPushButton *traceTab = nullptr;
    QCheckBox *traceCheck = nullptr;
    QPlainTextEdit *text = nullptr;
    QTimer *fillTimer = nullptr;
    // The trace lines still to be put in, decoded as they go in.
    std::unique_ptr<RunTrace::Reader> filling;
};
