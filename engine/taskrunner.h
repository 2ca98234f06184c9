#pragma once

#include "engine/frameretries.h"
#include "engine/imagechecks.h"
#include "engine/lateanswers.h"
#include "engine/runconnection.h"
#include "engine/runoutcome.h"
#include "engine/taskengine.h"
#include "engine/taskrun.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

class ProgressReporter;
class QTimer;
class SerialIOHelper;

// The task engine's state machine. It lives on the link's thread, so each answer is acted on and
// the next frame written there without a trip through the window; front ends see it only through
// TaskEngine and its queued signals. What it assumes of the target is what the protocol fixes:
// one answer per request, its status, and the data of register and memory reads; the rest
// (what else an answer carries, how long a request takes, what a first chunk does) is the
// target's.
class TaskRunner : public QObject
{
    Q_OBJECT

public:
    explicit TaskRunner(SerialIOHelper *link);

    // Link thread only.
    void startTaskRun(const TaskRun &run);

    // Any thread.
    void requestCancel() { cancelRequested = true; }
    qint32 baudRate() const { return baudRateValue; }
    qint32 pendingBaud() const { return pendingBaudValue; }
    void setPendingBaud(qint32 baud) { pendingBaudValue = baud; }

signals:
    void showMessage(QString text);
    void memReady(QByteArray data);
    void registerValueRead(quint32 value);
    void indicatorChanged(TaskEngine::Indicator state);
    void progressStarted(int total);
    void progressChanged(int done, qint64 bytesInFlight);
    void progressFinished();
    void progressFailed();
    void baudSwitched(qint32 baud);
    void portApplied(QString portName);
    void runRefused(QString text);
    void runFinished(RunOutcome outcome, QString text);
    // The frame at index (0 for the run's first) goes again, for the attempt-th time of limit.
    void retrying(int frame, QString cause, int attempt, int limit);

private slots:
    void onReceived(const QByteArray &rsp);
    void onLinkTimeout();
    void onLinkError(const QString &err);
    void onPortLost(const QString &name);
    void onLateAnswer(quint8 status, bool copy);
    void onOverdue();
    void onDamaged();
    void onLinesDriven(const QString &error, int refused);
    void onReceiving(qint64 dataBytes);
    void onQuiet(bool reached);

private:
    enum class State {
        Idle,       // no run
        Preparing,  // the line sequence before the first handshake is being driven
        Connecting, // the connection is under way: handshakes, a barrier, a lost port's return
        Running,    // a frame of the run (or of an image's check) is in flight
        Finishing,  // the run has ended; the line sequence after it is being driven
    };

    bool selectPort(const QString &portName, qint32 baud, bool applyBaud);
    void sendBarrier(RunConnection::Purpose purpose);
    // The line is in step after a barrier of this purpose (or a connection that needed none).
    void inStep(RunConnection::Purpose purpose);
    void finishWithVerdict();
    // After an answer: the next frame, a barrier, or the end of the run.
    void carryOn();
    void sendNextTask();
    void sendSideFrame();
    void write(const Frame &frame, int exactDataLength = -1, int lateAllowance = 0);
    void headAnswered(const QByteArray &rsp);
    void sideAnswered(const QByteArray &rsp);
    void actOnAnswer(const QByteArray &rsp);
    // A memory read's answer against what it asked: true when it may be used; otherwise the run
    // has ended.
    // A read's answer failed it: the run ends so once a barrier shows the answers were in step.
    void failRead(RunOutcome outcome, const QString &text, const QByteArray &shown = {},
                  bool show = false);
    void readBackPassed();
    void complete();
    bool queueDone() const { return headIndex >= taskQueue.size(); }
    // The frame of the run or of a check that is in flight (or goes next).
    Frame frameInFlight() const;
    void finish(RunOutcome outcome, const QString &text);
    void connectTarget();
    // The run's end goes out, after the line sequence for after it when there is one.
    void reportEnd(RunOutcome outcome, const QString &text);
    // No run, or its end is being reported: nothing on the line belongs to one.
    bool noRun() const { return state == State::Idle || state == State::Finishing; }
    // The answer to the frame in flight did not come whole: it goes again if it may, or the run
    // ends the way its kind of frame asks.
    void answerLost(const QString &cause);
    bool lossMayRetry() const;
    void reconnect(const QString &cause, bool resume);
    QString cancelledText() const;

    SerialIOHelper *serialIO = nullptr;
    RunConnection *connection;
    ProgressReporter *progress = nullptr;
    int taskDone = 0;
    int taskTotal = 0;
    std::atomic<qint32> baudRateValue{TaskEngine::DefaultBaudRate};
    std::atomic<qint32> pendingBaudValue{TaskEngine::DefaultBaudRate};
    bool connectRun = true;                        // see TaskRun::connect
    LineSequence linesAfter;                       // still to be driven when the run ends
    RunOutcome endOutcome = RunOutcome::Completed; // reported once linesAfter is driven
    QString endText;
    // The run's frames; those before headIndex are answered, the one at headIndex is in flight
    // once the handshake is answered (unless a check's frame is).
    FrameList taskQueue;
    int headIndex = 0;
    Frame lastWritten; // the frame last written, as it went

    State state = State::Idle;
    std::atomic<bool> cancelRequested{false};
    QString runPort;
    LateAnswers late;
    FrameRetries retries;
    ImageChecks checks;
    bool resumeNext = false;   // the next chunk goes as a first chunk with its own address
    bool reconnecting = false; // a retry's handshake is in flight: no news of a new connection
    // A read's failure, reported once a barrier shows the run was in step.
    struct Verdict {
        RunOutcome outcome = RunOutcome::Completed;
        QString text;
        QByteArray shown; // data to hand on first (a short read's)
        bool show = false;
    };
    std::optional<Verdict> verdict;
    // Read-backs of the run, by frame index into the run.
    QList<TaskRun::ReadBack> readBacks;
    int readBacksDone = 0;
    // Data bytes of the answer in flight received so far (a long memory read's).
    qint64 bytesInFlight = 0;
};
