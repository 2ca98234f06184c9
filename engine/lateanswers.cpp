#include "engine/lateanswers.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

namespace
{

constexpr int RegisterValueSize = 4; // bytes
constexpr int WordSize = 4;          // bytes of one memory word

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
    lateRefusal = 0;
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

void LateAnswers::lateSeen(quint8 status)
{
    // More answers than requests came: others may follow.
    pastUnknown = true;
    if (status != 0 && ownAnswersOnly && lateRefusal == 0)
        lateRefusal = status;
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
    // A register's value (one word) is the likeliest late answer from an earlier program, so
    // the read takes two words at least.
    int words = 2;
    while (dataLengths.contains(WordSize * words) || runLengths.contains(WordSize * words))
        ++words;
    return words;
}

void LateAnswers::reconnecting()
{
    pastUnknown = true;
    ownAnswersOnly = false;
}
