#include "engine/runconnection.h"

#include "engine/lateanswers.h"
#include "engine/portreturn.h"
#include "engine/runanswers.h"
#include "link/serialiohelper.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QCoreApplication>

namespace
{

constexpr int QuietLimitFactor = 10; // a line that never goes quiet is given up after this many
                                     // quiet periods
// A barrier read changes nothing on the target: one whose answer did not come is asked again,
// in a shape of its own, up to this many times in all before the line counts as out of reach.
// Its own, not the frame's: a frame's retries are for the frame's answers.
constexpr int BarrierSends = 4;

} // namespace

RunConnection::RunConnection(SerialIOHelper *link, LateAnswers &late, QObject *parent)
    : QObject(parent), link(link), late(late), lineBarrier(link),
      portReturn(new PortReturn(link, this))
{
    connect(portReturn, &PortReturn::returned, this, [this] {
        if (phase == Phase::AwaitingPort)
            connectTarget(true);
    });
    connect(portReturn, &PortReturn::gone, this, [this, link](const QString &why) {
        if (phase != Phase::AwaitingPort)
            return;
        phase = Phase::Idle;
        const QString lost =
            QCoreApplication::translate("TaskRunner", "串口已断开：%1").arg(link->portName());
        emit failed(RunOutcome::PortLost, why.isEmpty() ? lost : why.arg(lost));
    });
}

void RunConnection::startRun(int limit)
{
    handshakeLimit = limit;
    lineBarrier.startRun();
    phase = Phase::Idle;
}

void RunConnection::connectTarget(bool reconnect)
{
    again = reconnect;
    handshakes = 1;
    if (again) {
        // Should the handshakes run out, what this attempt saw says why: not the answers before.
        link->resetLineStats();
    }
    sendHandshake();
}

void RunConnection::sendHandshake()
{
    phase = Phase::Handshaking;
    const Frame handshake = handshakeRequest();
    late.written(handshake);
    link->sendExpecting(handshake, -1, 0);
}

void RunConnection::drain(Purpose purpose)
{
    barrierPurpose = purpose;
    barrierSends = 0;
    if (lineBarrier.byRead())
        sendRead();
    else
        waitForQuiet();
}

void RunConnection::sendRead()
{
    // A read of a few words at the RAM base changes nothing on the target, and its answer has a
    // shape that no answer still on its way can have, nor any answer of this run: whatever
    // arrives before it is late.
    phase = Phase::Reading;
    ++barrierSends;
    const Frame read = lineBarrier.read(late);
    late.written(read);
    link->sendExpecting(read, lineBarrier.readDataLength(), late.barrierAllowance());
}

void RunConnection::waitForQuiet()
{
    phase = Phase::Quiet;
    const int quietMs = lineBarrier.quietMs(late, barrierPurpose == Purpose::Opening);
    link->drainQuiet(quietMs, QuietLimitFactor * quietMs);
}

bool RunConnection::awaitPort()
{
    if (!portReturn->begin())
        return false;
    phase = Phase::AwaitingPort;
    return true;
}

void RunConnection::stop()
{
    phase = Phase::Idle;
    portReturn->stop();
}

void RunConnection::received(quint8 status, bool cancelRequested)
{
    switch (phase) {
    case Phase::Handshaking:
        if ((status == 1 || status == 2) && handshakes < handshakeLimit && !cancelRequested) {
            // The handshake came damaged to the target: one more, as after no answer.
            ++handshakes;
            sendHandshake();
            return;
        }
        if (status != 0) {
            phase = Phase::Idle;
            emit failed(RunOutcome::ErrorStatus, statusText(status));
            return;
        }
        if (!again)
            emit connected();
        again = false;
        if (late.barrierNeeded()) {
            // Answers to earlier requests may still come and must not be taken for those of
            // the run's frames.
            drain(Purpose::Opening);
            return;
        }
        late.ownAnswersFromNow();
        phase = Phase::Idle;
        emit inStep(Purpose::Opening);
        return;
    case Phase::Reading:
        if (status != 0) {
            lineBarrier.readsCannotServe(QStringLiteral("the target refuses memory reads"));
            if (barrierPurpose != Purpose::Opening) {
                // The barrier's own refusal, or the late refusal of a frame of the run followed
                // by the barrier's answer: only a quiet line after it tells.
                waitForQuiet();
                return;
            }
        }
        // Answered, even with a refusal: the target answers in order, so every earlier answer
        // has come or never will.
        phase = Phase::Idle;
        late.drained();
        lineBarrier.drained(false);
        emit inStep(barrierPurpose);
        return;
    default:
        return;
    }
}

void RunConnection::quiet(bool reached)
{
    if (phase != Phase::Quiet)
        return;
    phase = Phase::Idle;
    if (!reached) {
        emit failed(RunOutcome::TimedOut,
                    QCoreApplication::translate(
                        "TaskRunner", "操作超时：线路上一直有数据，无法确认之前的应答已全部到达"));
        return;
    }
    late.drained();
    lineBarrier.drained(true);
    emit inStep(barrierPurpose);
}

void RunConnection::timedOut(bool cancelRequested, bool retriesLeft)
{
    if (phase == Phase::Handshaking) {
        if (cancelRequested) {
            phase = Phase::Idle;
            emit failed(RunOutcome::Cancelled, QString());
            return;
        }
        if (handshakes < handshakeLimit) {
            ++handshakes;
            sendHandshake();
            return;
        }
        phase = Phase::Idle;
        emit failed(again ? RunOutcome::TimedOut : RunOutcome::NoAnswer,
                    RunAnswers::handshakesRanOut(link->lineStats(), link->baudRate(), again));
        return;
    }
    if (phase != Phase::Reading)
        return;
    if (link->misfitAnswers() > 0) {
        // The target answered the read, with less (or more) than it asked for.
        lineBarrier.readsCannotServe(
            QStringLiteral("the target answers memory reads with another length than asked"));
        waitForQuiet();
        return;
    }
    if (link->copiesInWait() > 0) {
        // A copy of an earlier answer came where the read's answer was due, and the answer did
        // not: this once a quiet line tells; the target's reads still serve the next barrier.
        waitForQuiet();
        return;
    }
    if (barrierSends < BarrierSends && !cancelRequested) {
        // Its answer was lost (or is late): the read goes again. Its answer, should it still
        // come, has a length the next read's cannot have, and renews that one's wait.
        link->traceNote(QStringLiteral("the barrier's answer did not come: asked again"));
        sendRead();
        return;
    }
    phase = Phase::Idle;
    // A barrier before the run's frames (after a reconnect too) is part of connecting.
    if (barrierPurpose == Purpose::Opening && retriesLeft && !cancelRequested) {
        emit barrierUnanswered();
        return;
    }
    emit failed(RunOutcome::TimedOut,
                QCoreApplication::translate("TaskRunner", "操作超时：设备未应答同步请求"));
}
