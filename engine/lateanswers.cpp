#include "engine/lateanswers.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QRandomGenerator>

namespace
{

constexpr int RegisterValueSize = 4; // bytes
constexpr int WordSize = 4;          // bytes of one memory word
// A barrier reads at least two words (a register's value, one word, is the likeliest late answer
// from an earlier program) and at most a few more, drawn per run.
constexpr int BarrierMinWords = 2;
constexpr int BarrierWordChoices = 8;

} // namespace

int LateAnswers::answerDataLength(const Frame &request)
{
    const FrameView view(request);
    if (view.code() != Read)
        return 0;
    if (view.parameter() == ReadMemory) {
        // The word count: two bytes after the address.
        constexpr int CountOffset = DataOffset + 4;
        return request.size() >= CountOffset + 2
                   ? WordSize * int(readLe16(request.constData() + CountOffset))
                   : 0;
    }
    return RegisterValueSize;
}

void LateAnswers::startRun(const QSet<int> &runDataLengths)
{
    runLengths = runDataLengths;
    barrierBase = BarrierMinWords + int(QRandomGenerator::global()->bounded(BarrierWordChoices));
    lateRefusal = 0;
    stepLost = false;
    ownAnswersOnly = false;
}

void LateAnswers::written(const Frame &request)
{
    ++unmatched;
    dataLengths.insert(answerDataLength(request));
    dataLengths.insert(0); // a refusal carries no data
}

void LateAnswers::answered()
{
    if (unmatched > 0)
        --unmatched;
}

void LateAnswers::lateSeen(quint8 status, bool copy)
{
    // More answers than requests came: others may follow.
    pastUnknown = true;
    if (!ownAnswersOnly)
        return;
    if (status != 0 && lateRefusal == 0)
        lateRefusal = status;
    if (!copy)
        stepLost = true;
}

void LateAnswers::drained()
{
    unmatched = 0;
    dataLengths.clear();
    pastUnknown = false;
    ownAnswersOnly = true;
}

int LateAnswers::barrierWords() const
{
    int words = barrierBase;
    while (dataLengths.contains(WordSize * words) || runLengths.contains(WordSize * words) ||
           seenLengths.contains(WordSize * words))
        ++words;
    return words;
}

void LateAnswers::reconnecting()
{
    pastUnknown = true;
    ownAnswersOnly = false;
}
