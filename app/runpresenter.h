#pragma once

#include "engine/taskengine.h"
#include "operations/progressmeter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QProgressBar;
class QPushButton;
class QShortcut;
class QStatusBar;
class QWidget;
class SpinImage;

// How a task run shows in the main window: the connection indicator (neutral before the first
// run), the progress bar and the progress line in bytes, rate and time left, the stop button and
// Escape, and the controls that are disabled while a run is active.
class RunPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int IndicatorPeriod = 1600; // ms per turn of the connection indicator

    // Puts the progress bar and the stop button into statusBar; the caller places the indicator.
    // Escape stops a run while window is the active window.
    RunPresenter(TaskEngine *engine, QStatusBar *statusBar, QWidget *window);

    SpinImage *indicator() const { return spinImage; }

    // The controls that would start another run or change its port or rate; they are disabled
    // while a run is active and enabled again when it ends.
    void setBusyControls(const QList<QWidget *> &controls);
    // A run is active: handed to the engine and not yet ended, or being prepared.
    bool isBusy() const { return pendingRuns > 0 || preparing; }

    // The window hands run to the engine now: its progress is measured against its frames.
    void runStarting(const TaskRun &run);
    // A download's frames are being built before its run starts (or not, after a refusal).
    void setPreparing(bool on);

    // A progress line: "烧录 256/512 KiB · 11.2 KB/s · 剩余 0:23"; rate and time left once known.
    static QString progressText(const ProgressSnapshot &s);
    // How far a stopped run got: "已中断：烧录 256/512 KiB".
    static QString cancelledText(const ProgressSnapshot &s);
    // done of total bytes in the unit that suits total: "256/512 KiB", "1.5/16.0 MiB", "3/700 B".
    static QString bytesText(qint64 done, qint64 total);
    // The word of a snapshot's phase: "烧录", "校验", "读取" or "运行".
    static QString phaseWord(const QString &phase);

public slots:
    // doneFrames answered, and bytesInFlight of the frame in flight already received.
    void showProgress(int doneFrames, qint64 bytesInFlight = 0);
    // The stop button, Escape, or a termination signal: stop the run after the frame in flight.
    void requestCancel();

signals:
    void showMessage(QString text);
    // The stop button or Escape: stop the run after the frame in flight.
    void cancelRequested();
    void busyChanged(bool busy);

private:
    void showIndicator(TaskEngine::Indicator state);
    void onProgressStarted(int total);
    void onRunEnded(RunOutcome outcome);
    void updateBusy();
    // The progress bar's range and value, in bytes where the run carries them.
    void setBarRange(qint64 total);
    void setBarValue(qint64 done);

    TaskEngine *engine = nullptr;
    QProgressBar *progressBar = nullptr;
    SpinImage *spinImage = nullptr;
    QPushButton *stopBtn = nullptr;
    QShortcut *escape = nullptr;
    QList<QPointer<QWidget>> busyControls;
    bool wasBusy = false;
    int pendingRuns = 0; // runs handed to the engine whose end has not been reported
    bool preparing = false;
    bool cancelAsked = false; // for the run under way
    // The run the window started last, and whether the engine's reports are about it.
    ProgressMeter meter;
    int meterFrames = 0;
    bool measuring = false;
    int doneFrames = 0;
    int barScale = 1; // bytes per unit of the bar
};
