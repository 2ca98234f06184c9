#pragma once

#include "engine/linebarrier.h"
#include "engine/runoutcome.h"

#include <QObject>
#include <QString>

class LateAnswers;
class PortReturn;
class SerialIOHelper;

// How a run gets and keeps a line in step with the target: handshakes until it answers (and
// what the line showed when they run out), barriers that drain the answers of earlier requests
// (a read, or a quiet line, see LineBarrier), and the wait for a lost port's device to come
// back. The task runner hands it the link's news while it is under way.
class RunConnection : public QObject
{
    Q_OBJECT

public:
    // Why a barrier is under way.
    enum class Purpose {
        Opening,     // before the run's first frame: answers from before the run may still come
        BeforeFrame, // before a frame that never goes twice (or any, with a target that copies)
        Closing,     // after the last frame: every answer of the run must have come
        Verdict,     // after a read that failed: a failure of a run out of step is not the read's
    };

    RunConnection(SerialIOHelper *link, LateAnswers &late, QObject *parent = nullptr);

    LineBarrier &barriers() { return lineBarrier; }
    void forgetTarget() { lineBarrier.forgetTarget(); }
    void startRun(int handshakeLimit);
    // Handshakes until the target answers, then a barrier when the past is unknown; again: a
    // reconnect within the run (nothing new is said of the connection, and what the line
    // shows is counted afresh).
    void connectTarget(bool again);
    void drain(Purpose purpose);
    Purpose purpose() const { return barrierPurpose; }
    // A barrier read is in flight.
    bool readingBarrier() const { return phase == Phase::Reading; }
    // The port was lost: its device is looked for; false when nothing can prove that what comes
    // back is the same one.
    bool awaitPort();
    void stop();
    // Whether the connection is under way (its news is for it).
    bool busy() const { return phase != Phase::Idle; }

    // The link's news while busy.
    void received(quint8 status, bool cancelRequested);
    void timedOut(bool cancelRequested, bool retriesLeft);
    void quiet(bool reached);

signals:
    // The first handshake of a new connection was answered.
    void connected();
    // The line is in step: the barrier of this purpose was answered (or none was needed).
    void inStep(RunConnection::Purpose purpose);
    // The opening barrier was not answered: the run may connect again.
    void barrierUnanswered();
    void failed(RunOutcome outcome, QString text);

private:
    enum class Phase { Idle, Handshaking, Reading, Quiet, AwaitingPort };

    void sendHandshake();
    void sendRead();
    void waitForQuiet();

    SerialIOHelper *link;
    LateAnswers &late;
    LineBarrier lineBarrier;
    PortReturn *portReturn;
    Phase phase = Phase::Idle;
    Purpose barrierPurpose = Purpose::Opening;
    int handshakes = 0;
    int handshakeLimit = 0;
    int barrierSends = 0; // barrier reads of this drain sent so far
    bool again = false;
};
