#pragma once

#include "engine/frameretries.h"
#include "engine/lateanswers.h"
#include "engine/runoutcome.h"
#include "engine/taskengine.h"
#include "engine/taskrun.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>

class QTimer;
class SerialIOHelper;

// The task engine's state machine. It lives on the link's thread, so each answer is acted on and
// the next frame written there without a trip through the window; front ends see it only through
// TaskEngine and its queued signals.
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
    void onLateAnswer(quint8 status);
    void onOverdue();
    void onDamaged();
    void onLinesDriven(const QString &error, int refused);
    void onReceiving(qint64 dataBytes);

private:
    enum class State {
        Idle,       // no run
        Connecting, // a handshake is in flight
        Syncing,    // the barrier read is in flight: late answers are still being drained
        Running,    // the head of taskQueue is in flight
        Reopening,  // the port was lost: waiting for it to come back
        Preparing,  // the line sequence before the first handshake is being driven
        Finishing,  // the run has ended; the line sequence after it is being driven
    };
    // Why a barrier read is in flight.
    enum class Barrier {
        Opening,     // before the run's first frame: answers from before the run may still come
        BeforeFrame, // before a frame after which the target stops answering at this rate
        Closing,     // after the last frame: every answer of the run must have come
    };

    bool selectPort(const QString &portName, qint32 baud, bool applyBaud);
    void sendHandshake();
    void sendBarrier(Barrier purpose);
    // After an answer: the next frame, a barrier, or the end of the run.
    void carryOn();
    void sendNextTask();
    void write(const Frame &frame, int lateAllowance = 0);
    void actOnAnswer(const QByteArray &rsp);
    void complete();
    bool queueDone() const { return headIndex >= taskQueue.size(); }
    QString badResponseText() const;
    void reportProgress(bool force);
    QString handshakeTimeoutText() const;
    void finish(RunOutcome outcome, const QString &text);
    void connectTarget();
    // The run's end goes out, after the line sequence for after it when there is one.
    void reportEnd(RunOutcome outcome, const QString &text);
    // No run, or its end is being reported: nothing on the line belongs to one.
    bool noRun() const { return state == State::Idle || state == State::Finishing; }
    // Reconnects and sends the head frame again, if it may be; false when it may not.
    bool retry(const QString &cause);
    bool headMayRetry() const;
    void tryReopen();

    SerialIOHelper *serialIO = nullptr;
    int taskDone = 0;
    int taskTotal = 0;
    std::atomic<qint32> baudRateValue{TaskEngine::DefaultBaudRate};
    std::atomic<qint32> pendingBaudValue{TaskEngine::DefaultBaudRate};
    quint32 currentAddress = 0;
    quint8 currentCode = 0;
    quint16 currentParam = 0;
    int handshakeCount = 0;
    int handshakeLimit = TaskEngine::HandshakeLimit; // of the run under way
    bool connectRun = true;                          // see TaskRun::connect
    LineSequence linesAfter;                         // still to be driven when the run ends
    RunOutcome endOutcome = RunOutcome::Completed;   // reported once linesAfter is driven
    QString endText;
    // The run's frames; those before headIndex are answered, the one at headIndex is in flight
    // once the handshake is answered.
    FrameList taskQueue;

    State state = State::Idle;
    std::atomic<bool> cancelRequested{false};
    QString runPort;
    LateAnswers late;
    FrameRetries retries;
    bool resumeHead = false;   // the head goes again as restartFrame after a reconnect
    bool reconnecting = false; // a retry's handshake is in flight: no news of a new connection
    // The port was lost: it is tried again until reopenDeadline.
    QTimer *reopenTimer = nullptr;
    QElapsedTimer reopenClock;
    bool reopenPending = false; // the handshake being written is a try to reopen the port
    Barrier barrier = Barrier::Opening;
    // Read-backs of the run, by frame index into the run, and the index of the head frame.
    QList<TaskRun::ReadBack> readBacks;
    int readBacksDone = 0;
    int headIndex = 0;
    // Progress is coalesced to at most one report per ProgressIntervalMs.
    QElapsedTimer progressClock;
    QTimer *progressFlush = nullptr;
    bool progressDirty = false; // a report is due
    // Data bytes of the answer in flight received so far (a long memory read's), for progress
    // inside that frame.
    qint64 bytesInFlight = 0;
};
