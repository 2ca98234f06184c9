#pragma once

#include "protocol/frame.h"

#include <QHash>
#include <QtGlobal>

// When the engine sends a frame again after its answer was lost or damaged: which frames may go
// twice, how often each may (the limit of the run), how many retries the run took, and when an
// answer is overdue from how long the target took to answer frames of the same kind in this run
// (so that a lost answer costs far less than the full wait a frame is given).
class FrameRetries
{
public:
    // Frames whose repetition leaves the target as one sending would: downloads, reads, register
    // writes other than the UART setting, erase. A start, an OTP test and the UART switch are
    // never sent twice.
    static bool repeatable(const Frame &request);

    void startRun(int limit);
    bool mayRetry(const Frame &request) const
    {
        return repeatable(request) && forFrame < retryLimit;
    }
    // Counts a retry of the frame in flight; returns its number for this frame (1 for the first).
    int retry();
    // The frame in flight was answered: the next one starts with no retries.
    void frameAnswered() { forFrame = 0; }
    int limit() const { return retryLimit; }
    int used() const { return total; }

    // The frame in flight (of this command code) was written at sentNs, on the steady clock; its
    // answer came at answeredNs.
    void sent(quint8 code, qint64 sentNs);
    void answered(qint64 answeredNs);
    // Milliseconds after which an answer to a frame of this code is overdue; 0 while too few
    // answers were seen to tell.
    int overdueMs(quint8 code) const;

private:
    struct Times {
        int answers = 0;
        qint64 longestNs = 0;
    };

    int retryLimit = 0;
    int forFrame = 0;
    int total = 0;
    quint8 inFlightCode = 0;
    qint64 inFlightSentNs = 0;
    QHash<quint8, Times> times;
};
