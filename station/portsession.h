#pragma once

#include "engine/runoutcome.h"
#include "engine/taskrun.h"
#include "link/linkevent.h"
#include "operations/progressmeter.h"
#include "operations/progresssnapshot.h"
#include "operations/rateladder.h"
#include "station/targetjob.h"
#include "station/targetresult.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

class RateSearch;
class TaskEngine;

// One target: a task engine (with its own link and thread) on one port, running a command's job.
// A plain job is one task run. With a faster rate there are more: the switch up (a refused
// switch leaves the download at the starting rate, with a warning), the download, and the switch
// back, which is left out when the download ends with a start of the program. When the line
// cannot carry the rate, the download steps down the rate ladder and goes on from its first
// unanswered frame; a switch whose answer is lost is followed by handshakes at the rates the
// target may be at.
class PortSession : public QObject
{
    Q_OBJECT

public:
    // baud 0: the rate is searched for first (RateSearch), the one used last on the port first.
    PortSession(const QString &port, qint32 baud, const TargetJob &job, QObject *parent = nullptr);
    ~PortSession() override;

    QString port() const { return portName; }
    void start();
    // The rate the port was used at last, tried first by a search.
    void setUsedLast(std::optional<qint32> baud) { usedLast = baud; }
    // Stops after the frame in flight (Ctrl-C); a faster rate is switched back first.
    void interrupt();
    bool isFinished() const { return done; }
    // Once finished: hands over the engine with its port still open (the caller owns it); the
    // session then only ends.
    TaskEngine *releaseEngine();
    const TargetResult &result() const { return outcome; }

signals:
    void connected(int handshakes, qint32 baud);
    void progressed(const ProgressSnapshot &snapshot);
    void noted(const QString &text);
    void warned(const QString &text);
    void traced(const LinkEvent &event);
    // A frame of the run goes again after its answer was lost or damaged (frame: its index in
    // the command's frames; cause: why, in the run's language).
    void retried(int frame, const QString &cause, int attempt, int limit);
    void finished();

private:
    enum class Step {
        SwitchUp,   // to the faster rate
        Main,       // the command's frames (from resumeAt on)
        StepDown,   // to the next rung of the ladder, after the line failed the download
        Probe,      // handshakes at probes.first(): where is the target after a lost switch answer
        SwitchBack, // to the starting rate
    };
    static constexpr int ProbeHandshakes =
        10;                               // handshakes at each rate a lost switch is looked for
    static constexpr int SwitchTries = 4; // times one switch goes when its request comes damaged

    TaskRun runFor(Step step) const;
    void startFirstStep(); // the switch up, or the command's own run
    void startStep(Step step);
    void startSwitch(Step which, qint32 baud);
    void startProbes(const QString &failure);
    void settleSwitch(Step which);
    void afterSwitchUp();
    void switchAgain(const QString &text);
    void onRetrying(int frame, const QString &cause, int attempt, int limit);
    // The target is off its starting rate for a faster download (not by a uart command's own
    // switch, which stays).
    bool fast() const { return job.fastBaud && currentBaud != startBaud; }
    void onTraced(const LinkEvent &event);
    void onConnected();
    void onProgress(int doneFrames, qint64 bytesInFlight);
    void onRunFinished(RunOutcome runOutcome, const QString &text);
    void finishMain(RunOutcome runOutcome, const QString &text);
    void end(RunOutcome runOutcome, const QString &text, int exitCode);
    void searchRate();
    void onRateFound(qint32 baud);
    void report();

    TaskEngine *engine = nullptr;
    QString portName;
    qint32 startBaud = 0;
    qint32 currentBaud = 0; // the rate of the port (bits/s), as the engine has switched it
    TargetJob job;
    ProgressMeter meter;
    Step step = Step::Main;
    std::optional<RateLadder> ladder;
    int resumeAt = 0;         // frames of the command answered before the Main run under way
    bool mainStarted = false; // a Main run has connected
    qint32 switchFrom = 0;    // the rate a switch under way (or looked for) leaves (bits/s)
    qint32 switchTo = 0;      // and the one it asks for
    Step switchStep = Step::SwitchUp; // the switch whose lost answer the probes follow
    QList<qint32> probes;       // rates still to look for the target at, the one under way first
    bool probeAnswered = false; // the probe under way had an answer to a handshake
    QString switchFailure;      // the lost switch's last word
    int switchTries = 0;        // of the switch under way, sent again after a damaged request
    bool interrupted = false;
    bool done = false;
    int handshakes = 0; // handshake frames of the run under way
    RunOutcome mainOutcome = RunOutcome::Completed;
    QString mainText;
    QByteArray lastSent;       // the last frame written
    QByteArray refusedRequest; // the request the target last refused (empty: none)
    QString mainRefusal;       // a Main run refused by the target: what it refused, and why
    TargetResult outcome;
    QElapsedTimer clock;
    RateSearch *search = nullptr; // while the rate is searched for
    std::optional<qint32> usedLast;
    bool linesBeforeDriven = false;
    bool endingLines = false; // the line sequence after the command is being driven
};
