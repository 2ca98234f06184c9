#include "engine/frameretries.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

namespace
{

constexpr int AnswersBeforeOverdue = 4; // answers of a kind seen before one can be overdue
constexpr int OverdueFactor = 4;        // overdue after this many times the longest answer
constexpr qint64 MinimumOverdueMs = 60; // never sooner: a target may pause for its Flash

} // namespace

bool FrameRetries::repeatable(const Frame &request)
{
    const FrameView view(request);
    switch (view.code()) {
    case Download:
    case Read:
    case Erase:
        return true;
    case Write:
        return view.word(0) != std::optional<quint32>(UartConfigAddress);
    default:
        return false;
    }
}

void FrameRetries::startRun(int limit)
{
    retryLimit = qMax(0, limit);
    forFrame = 0;
    total = 0;
    times.clear();
    inFlightSentNs = 0;
}

int FrameRetries::retry()
{
    ++total;
    return ++forFrame;
}

void FrameRetries::sent(quint8 code, qint64 sentNs)
{
    inFlightCode = code;
    inFlightSentNs = sentNs;
}

void FrameRetries::answered(qint64 answeredNs)
{
    if (inFlightSentNs == 0)
        return;
    Times &t = times[inFlightCode];
    ++t.answers;
    t.longestNs = qMax(t.longestNs, answeredNs - inFlightSentNs);
    inFlightSentNs = 0;
}

int FrameRetries::overdueMs(quint8 code) const
{
    const auto t = times.constFind(code);
    if (t == times.constEnd() || t->answers < AnswersBeforeOverdue)
        return 0;
    return int(qMax(MinimumOverdueMs, (OverdueFactor * t->longestNs + 999999) / 1000000));
}
