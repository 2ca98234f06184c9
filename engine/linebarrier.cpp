#include "engine/linebarrier.h"

#include "engine/frameretries.h"
#include "engine/lateanswers.h"
#include "link/serialiohelper.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

namespace
{

constexpr int WordSize = 4;        // bytes
constexpr int QuietMarginMs = 100; // added to the longest answer a quiet line waits out
constexpr int LargestChunk = 1024; // image bytes of the longest download request

} // namespace

void LineBarrier::forgetTarget()
{
    readsUnusable = false;
    targetCopies = false;
}

void LineBarrier::startRun()
{
    drainedSinceFrame = false;
    copyLength = -1;
}

bool LineBarrier::neededBefore(const Frame &frame) const
{
    if (drainedSinceFrame)
        return false;
    // A frame that never goes twice goes only on a line known to be in step, so that no copy of
    // an earlier answer can pass for its own; with a target that sends copies, every frame does.
    const FrameRetries::AfterLoss after = FrameRetries::afterLoss(frame);
    return targetCopies || after == FrameRetries::AfterLoss::Unconfirmed ||
           after == FrameRetries::AfterLoss::GiveUp;
}

Frame LineBarrier::read(const LateAnswers &late)
{
    const int words = late.barrierWords();
    dataLength = WordSize * words;
    return memoryReadRequest(RamBaseAddress, quint16(words));
}

int LineBarrier::quietMs(const LateAnswers &late, bool beforeRun) const
{
    // Before the run's frames the longest answer of any earlier request may still be on its
    // way; within the run only a barrier's (its answer came, or the one before it was late).
    const Frame longest =
        beforeRun
            ? downloadChunkRequest(Flash, true, FlashBaseAddress, QByteArray(LargestChunk, '\0'))
            : memoryReadRequest(RamBaseAddress, quint16(late.barrierWords()));
    return SerialIOHelper::responseTimeout(longest, link->baudRate()) + link->roundTripMs() +
           QuietMarginMs;
}

void LineBarrier::readsCannotServe(const QString &why)
{
    if (readsUnusable)
        return;
    readsUnusable = true;
    link->traceNote(QStringLiteral("%1: the line counts as drained once it is quiet").arg(why));
}

void LineBarrier::copySeen()
{
    if (targetCopies)
        return;
    targetCopies = true;
    link->traceNote(QStringLiteral(
        "the target sends copies of its answers: a barrier goes before every frame"));
}

void LineBarrier::drained(bool quiet)
{
    drainedSinceFrame = true;
    copyLength = quiet ? -1 : dataLength;
}

int LineBarrier::frameWritten()
{
    const int copy = drainedSinceFrame ? copyLength : -1;
    drainedSinceFrame = false;
    return copy;
}
