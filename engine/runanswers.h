#pragma once

#include "engine/runoutcome.h"
#include "engine/taskrun.h"
#include "link/linestats.h"
#include "protocol/frame.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What an answer with status 0 means for the request it answers, judged by what the protocol
// fixes and nothing more: a register read carries the value, a memory read exactly the block
// asked for, a read-back the bytes that were written. And the words a run ends with when an
// answer did not come.
namespace RunAnswers
{

struct Failure {
    RunOutcome outcome = RunOutcome::BadResponse;
    QString text;
    bool showData = false; // a short memory read's data is shown all the same
};

// Nothing when the answer serves its request; readBack: what a memory read must return.
std::optional<Failure> check(const Frame &request, const QByteArray &response,
                             const TaskRun::ReadBack *readBack = nullptr);
// The end of a run whose request never goes twice (a register read or write) and had no answer.
QString unconfirmed(const Frame &request);
// The end of a run whose handshakes ran out, from what this attempt to connect saw on the line.
QString handshakesRanOut(const LineStats &line, qint32 baud, bool reconnecting);

} // namespace RunAnswers
