#pragma once

#include "job/jobstation.h"
#include "operations/knownport.h"
#include "station/boardhook.h"
#include "station/targetjob.h"
#include "station/targetresult.h"

#include "operations/progresssnapshot.h"

#include <QJsonObject>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>

class BoardWatch;
class StationQuota;
class TaskEngine;
class PortSession;

// One socket of a station (a port of bootldr run, a tile of the window's station): the job on the
// target there, once, or (looping) board after board. What happens is told through signals, for
// the front end to show; the socket itself shows nothing.
// A looping port waits for a target (its port present, and a target answering the handshake),
// runs the job, watches the board until it is gone (BoardWatch: its port lost, or no answer for
// a moment; a board whose port went away under its run is gone already), and starts again. Ports
// loop on their own; each board gets its own number, plan and record.
class StationPort : public QObject
{
    Q_OBJECT

public:
    struct Setup {
        qint32 baud = 0; // the rate the targets use at first (bits/s)
        bool loop = false;
        bool trace = false;
        qint64 startNs = 0; // the program's start on the steady clock, for traces
        TargetJob job;      // how every run is framed (a faster rate, a start at the end)
        std::function<QList<KnownPort>()> knownPorts;
        // The passes the whole station stops after, shared by its ports; none when null.
        StationQuota *quota = nullptr;
        // The operator's commands run after a board's record is written (BoardHook), when it
        // passed or failed; empty for none. The port's next board waits until its hook ended.
        QString onPass;
        QString onFail;
        QProcessEnvironment environment;      // the hooks', before the board's own variables
        int hookLimitMs = BoardHook::LimitMs; // longest a hook runs before it is killed
    };

    // How every board's run of the job is framed, its frames aside (a faster rate, retries, a
    // start at the end, a key): the same for bootldr run and the window's station. baud: the
    // rate the targets use at first (bits/s).
    static TargetJob targetJob(const JobDownload &download, qint32 baud);

    // list, read at most once every freshMs for all the sockets that share what this returns:
    // reading the system's ports costs milliseconds, and every waiting socket looks often.
    static std::function<QList<KnownPort>()> sharedPortList(std::function<QList<KnownPort>()> list,
                                                            int freshMs = PortListFreshMs);

    static constexpr int PortListFreshMs = 100; // how old a shared port list may be
    static constexpr int PollMs = 250;          // between looks at a port waiting for a board
    // Between looks at a device node or link that is not there (a board being swapped).
    static constexpr int AbsentPollMs = 20;
    static constexpr int LockPollMs = 2; // between tries of a lock another device holds

    // given: a port's name or path, or an identity (usb-serial:..., usb-path:...).
    StationPort(const QString &given, JobStation &station, const Setup &setup,
                QObject *parent = nullptr);
    ~StationPort() override;

    void start();
    // Ctrl-C: a port waiting (for a board, or for a lock another device holds) stops at once; a
    // looping port programming a board once the board is done, a single run after the frame in
    // flight.
    void stop();
    bool isFinished() const { return step == Step::Finished; }
    QString given() const { return portGiven; }
    // The boards' results, in order.
    const QList<TargetResult> &results() const { return boards; }
    // Why a looping port stopped on its own (a board it could not give a number, plan or record
    // to, since every board after it would fare the same): that board's exit code; 0 when it
    // ran until stopped.
    int stoppedWith() const { return failureCode; }

signals:
    // place: the port as given (a wait, a board removed) or the port's location (a board's run).
    void noted(const QString &place, const QString &text);
    void warned(const QString &place, const QString &text);
    // A board's run: connected, its progress, a frame sent again, a trace line.
    void connected(const QString &port, int handshakes, qint32 baud);
    void progressed(const QString &port, const ProgressSnapshot &snapshot);
    void retried(const QString &port, int frame, const QString &cause, int attempt, int limit);
    void traced(const QString &port, const QString &line);
    // A board ended: its result, the PASS or FAIL line, and the fields a record adds (its
    // adapter's USB serial number and location, its serial number).
    void boardEnded(const TargetResult &result, const QString &line, const QJsonObject &fields);
    // A line a board's hook wrote (its output and errors together).
    void hookSaid(const QString &place, const QString &line);
    void finished();

private:
    enum class Step { Waiting, Probing, Programming, WaitingForRemoval, Finished };

    // The port that portGiven names now, if it is there.
    std::optional<KnownPort> present() const;
    void waitForBoard();
    void lookForBoard();
    void program(const KnownPort &port);
    // Takes the board's number and plan (trying again while another device holds the counter's
    // lock), then runs it.
    void beginBoard();
    void finishBoard(const TargetResult &result);
    // Gives the board's number back or consumes it and records it (trying again while another
    // device holds a lock), then says how the board ended.
    void endBoard();
    void waitForRemoval();
    // Runs the hook of the board that just ended, when it has one.
    void runHook(const TargetResult &result);
    // then, once the hook of the last board has ended (at once when none runs).
    void afterHook(const std::function<void()> &then);
    // Takes a place of the quota for the next board (true without a quota).
    bool takePlace();
    void finish();
    // A session of handshakes alone on the port; done with its result (ok: a target answered)
    // when it ends, or after cutOffMs (0: never) without an answer.
    void probe(const QString &location, int cutOffMs,
               std::function<void(const TargetResult &)> done);
    // Drops the session that just finished; then runs once its port is closed.
    void discardSession(const std::function<void()> &then);

    QString portGiven;
    JobStation &station;
    Setup setup;
    Step step = Step::Waiting;
    bool stopping = false;
    std::unique_ptr<PortSession> session;
    std::unique_ptr<BoardWatch> watch; // while the board programmed last is there
    std::unique_ptr<BoardHook> hook;   // of the board programmed last, while it runs
    bool holdsPlace = false;           // the board being programmed holds a place of the quota
    // The engine of the board's run, its port still open, until the watch takes it over.
    std::unique_ptr<TaskEngine> handedEngine;
    bool lostSinceRun = false; // its port went away after the run, before the watch began
    JobStation::Device device;
    TargetResult ended; // the result of the board being finished
    KnownPort current;  // the port of the board being programmed
    QString lastWaitNote;
    QString lastProblem; // the last failure to open the port, said once
    int passed = 0;
    int failed = 0;
    int failureCode = 0;
    QString failureReason;
    QList<TargetResult> boards;
};
