#include "engine/frameretries.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

namespace
{

constexpr int AnswersBeforeOverdue = 4; // answers of a kind seen before one can be overdue
constexpr int OverdueFactor = 4;        // overdue after this many times the longest answer
constexpr qint64 MinimumOverdueMs = 60; // never sooner: a target may pause for its Flash
constexpr int WordSize = 4;             // bytes
constexpr int WordCountOffset = DataOffset + 4;

// The words a memory read asks for; 0 when the request does not say.
int readWords(const Frame &request)
{
    return request.size() >= WordCountOffset + 2 ? readLe16(request.constData() + WordCountOffset)
                                                 : 0;
}

// Whether a memory read stays inside one of the memory areas.
bool readInsideArea(const Frame &request)
{
    const std::optional<quint32> address = FrameView(request).word(0);
    if (!address)
        return false;
    const quint8 type = memoryTypeAt(*address);
    if (type == NoMemoryType)
        return false;
    const quint64 end = quint64(*address) + quint64(WordSize) * quint64(readWords(request));
    return end <= quint64(memoryBaseAddress(type)) + memoryAreaSize(type);
}

} // namespace

FrameRetries::AfterLoss FrameRetries::afterLoss(const Frame &request)
{
    const FrameView view(request);
    switch (view.code()) {
    case Download:
        return AfterLoss::Resume;
    case Erase:
        return AfterLoss::Repeat;
    case Read:
        if (view.parameter() == ReadMemory)
            return readInsideArea(request) ? AfterLoss::Repeat : AfterLoss::GiveUp;
        return AfterLoss::Unconfirmed;
    case Write:
        return view.word(0) == std::optional<quint32>(UartConfigAddress) ? AfterLoss::GiveUp
                                                                         : AfterLoss::Unconfirmed;
    default:
        return AfterLoss::GiveUp;
    }
}

quint64 FrameRetries::kindOf(const Frame &request)
{
    const FrameView view(request);
    quint64 work = 0;
    switch (view.code()) {
    case Download:
        work = view.parameter() & 0xFF00; // memory type and first-chunk flag
        break;
    case Erase:
        work = view.word(1).value_or(0); // blocks
        break;
    case Read:
        work = view.parameter() == ReadMemory ? quint64(readWords(request)) << 1 | 1 : 0;
        break;
    default:
        break;
    }
    return quint64(view.code()) << 56 | work;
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

void FrameRetries::sent(const Frame &request, qint64 sentNs)
{
    inFlightKind = kindOf(request);
    inFlightSentNs = sentNs;
}

void FrameRetries::answered(qint64 answeredNs)
{
    if (inFlightSentNs == 0)
        return;
    Times &t = times[inFlightKind];
    ++t.answers;
    t.longestNs = qMax(t.longestNs, answeredNs - inFlightSentNs);
    inFlightSentNs = 0;
}

int FrameRetries::overdueMs(const Frame &request) const
{
    const auto t = times.constFind(kindOf(request));
    if (t == times.constEnd() || t->answers < AnswersBeforeOverdue)
        return 0;
    return int(qMax(MinimumOverdueMs, (OverdueFactor * t->longestNs + 999999) / 1000000));
}
