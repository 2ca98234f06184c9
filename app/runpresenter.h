#pragma once

#include "engine/taskengine.h"
#include "operations/progressmeter.h"
#include "operations/runrecord.h"

#include <QElapsedTimer>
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
// run and after a stop), the progress bar (neutral at every start, red only for a failure) and
// the progress line in bytes, rate and time left, the stop button and Escape, the controls that
// are disabled while a run is active, and the record of every run the window started, completed
// with its end.
class RunPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int IndicatorPeriod = 1600; // ms per turn of the connection indicator
    static constexpr int BitsPerByte = 10;       // on the line: start, 8 data and stop bits

    // Puts the progress bar and the stop button into statusBar; the caller places the indicator.
    // Escape stops a run while window is the active window.
    RunPresenter(TaskEngine *engine, QStatusBar *statusBar, QWidget *window);

    SpinImage *indicator() const { return spinImage; }

    // The controls that would start another run or change its port or rate; they are disabled
    // while a run is active and enabled again when it ends.
    void setBusyControls(const QList<QWidget *> &controls);
    // A run is active: handed to the engine and not yet ended, or being prepared.
    bool isBusy() const { return !records.isEmpty() || preparing; }

    // The window hands run to the engine now: its progress is measured against its frames.
    // record says what the run does; runEnded gives it back with how the run ended.
    void runStarting(const TaskRun &run, const RunRecord &record);
    // A download's frames are being built before its run starts (or not, after a refusal).
    void setPreparing(bool on);
    // How far the run under way has got, in its bytes ("烧录 34/256 KiB"); empty when it carries
    // none or none is under way.
    QString progressSoFar() const;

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
    // A run this window started has ended: record completed with its outcome, the engine's
    // words for it, its retries, bytes and times.
    void runEnded(RunRecord record);

private:
    enum class Shown { Neutral, Connecting, Connected, Failed, Stopped };

    void showIndicator(TaskEngine::Indicator state);
    void showState(Shown state);
    void onProgressStarted(int total);
    void onProgressFailed();
    void onRunEnded(RunOutcome outcome, const QString &text, bool refused);
    void updateBusy();
    // The progress bar's range and value, in bytes where the run carries them.
    void setBarRange(qint64 total);
    void setBarValue(qint64 done);
    // "正在停止…", with the time the frame in flight still needs when it is known.
    QString stoppingText() const;

    TaskEngine *engine = nullptr;
    QProgressBar *progressBar = nullptr;
    SpinImage *spinImage = nullptr;
    QPushButton *stopBtn = nullptr;
    QShortcut *escape = nullptr;
    QList<QPointer<QWidget>> busyControls;
    bool wasBusy = false;
    // The runs handed to the engine whose end has not been reported, oldest first.
    QList<RunRecord> records;
    bool preparing = false;
    bool cancelAsked = false; // for the run under way
    Shown shown = Shown::Neutral;
    // The run the window started last, and whether the engine's reports are about it.
    ProgressMeter meter;
    int meterFrames = 0;
    bool measuring = false;
    int doneFrames = 0;
    qint64 bytesInFlight = 0;
    qint32 runBaud = 0;
    QElapsedTimer runClock; // since the run was handed over
    int barScale = 1;       // bytes per unit of the bar
};
