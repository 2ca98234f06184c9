#pragma once

#include "protocol/frame.h"

#include <QHash>
#include <QtGlobal>

// When the engine sends a frame again: what may go again after an answer that was lost, late or
// damaged (the target may have acted on the request) and after a refusal that says the request
// came damaged (status 1 or 2: the target did not act), how often each frame may (the limit of
// the run), how many retries the run took, and when an answer is overdue from how long the
// target took to answer requests of the same kind in this run (so that a lost answer costs far
// less than the full wait a frame is given).
class FrameRetries
{
public:
    // What follows when the answer to a request did not come whole: the target may have acted.
    enum class AfterLoss {
        Repeat,      // goes again as it was: a memory read inside RAM, Flash or OTP, an erase
        Resume,      // a download chunk: the image goes on from it (as a first chunk with its
                     // own address) and is read back whole before it counts
        Unconfirmed, // a register read or write: never twice (a FIFO, a write-1-to-clear
                     // register); the run fails saying it may or may not have been done
        GiveUp,      // a start, an OTP test, the UART switch, a read outside the memory
                     // areas: the run ends timed out
    };
    static AfterLoss afterLoss(const Frame &request);

    // Requests whose answers take alike long on a target: the command with what sets its work
    // (a download's memory type and first-chunk flag, an erase's block count, a read's words).
    static quint64 kindOf(const Frame &request);

    void startRun(int limit);
    bool retriesLeft() const { return forFrame < retryLimit; }
    // Counts a retry of the frame in flight; returns its number for this frame (1 for the first).
    int retry();
    // The frame in flight was answered: the next one starts with no retries.
    void frameAnswered() { forFrame = 0; }
    int limit() const { return retryLimit; }
    int used() const { return total; }

    // The request in flight was written at sentNs, on the steady clock; its answer came at
    // answeredNs.
    void sent(const Frame &request, qint64 sentNs);
    void answered(qint64 answeredNs);
    // Milliseconds after which an answer to a request of this kind is overdue; 0 while too few
    // answers of its kind were seen to tell.
    int overdueMs(const Frame &request) const;

private:
    struct Times {
        int answers = 0;
        qint64 longestNs = 0;
    };

    int retryLimit = 0;
    int forFrame = 0;
    int total = 0;
    quint64 inFlightKind = 0;
    qint64 inFlightSentNs = 0;
    QHash<quint64, Times> times;
};
