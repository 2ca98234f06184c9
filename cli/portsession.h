#pragma once

#include "cli/targetjob.h"
#include "cli/targetresult.h"
#include "engine/runoutcome.h"
#include "engine/taskrun.h"
#include "link/linkevent.h"
#include "operations/progressmeter.h"
#include "operations/progresssnapshot.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class TaskEngine;

// One target: a task engine (with its own link and thread) on one port, running a command's job.
// A plain job is one task run. With a faster rate it is up to three: the switch up (a refused
// switch leaves the download at the starting rate, with a warning), the download, and the switch
// back, which is left out when the download ends with a start of the program.
class PortSession : public QObject
{
    Q_OBJECT

public:
    PortSession(const QString &port, qint32 baud, const TargetJob &job, QObject *parent = nullptr);
    ~PortSession() override;

    QString port() const { return portName; }
    void start();
    // Stops after the frame in flight (Ctrl-C); a faster rate is switched back first.
    void interrupt();
    bool isFinished() const { return done; }
    const TargetResult &result() const { return outcome; }

signals:
    void connected(int handshakes, qint32 baud);
    void progressed(const ProgressSnapshot &snapshot);
    void noted(const QString &text);
    void warned(const QString &text);
    void traced(const LinkEvent &event);
    void finished();

private:
    enum class Step { SwitchUp, Main, SwitchBack };

    TaskRun runFor(Step step) const;
    void startStep(Step step);
    void onTraced(const LinkEvent &event);
    void onConnected();
    void onProgress(int doneFrames, qint64 bytesInFlight);
    void onRunFinished(RunOutcome runOutcome, const QString &text);
    void finishMain(RunOutcome runOutcome, const QString &text);
    void end(RunOutcome runOutcome, const QString &text, int exitCode);

    TaskEngine *engine = nullptr;
    QString portName;
    qint32 startBaud = 0;
    qint32 currentBaud = 0; // the rate of the port (bits/s), as the engine has switched it
    TargetJob job;
    ProgressMeter meter;
    Step step = Step::Main;
    bool fast = false; // the target and the port are at the faster rate
    bool interrupted = false;
    bool done = false;
    int handshakes = 0; // handshake frames of the run under way
    RunOutcome mainOutcome = RunOutcome::Completed;
    QString mainText;
    TargetResult outcome;
    QElapsedTimer clock;
};
