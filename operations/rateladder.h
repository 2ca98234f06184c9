#pragma once

#include "engine/runoutcome.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The rates a download at a faster rate steps down through when the line cannot carry it: the
// common rates of the target's table (1500000, 1000000, 512000, 230400, 115200 and the slower
// ones) between the fast rate and the rate the target started at, never below that one.
class RateLadder
{
public:
    RateLadder(qint32 startBaud, qint32 fastBaud);

    // Fastest first: the fast rate, the rungs below it, the starting rate last.
    QList<qint32> rungs() const { return steps; }
    // The next rung below baud; none at the starting rate (or below it).
    std::optional<qint32> below(qint32 baud) const;
    // The rates to try with handshakes after a switch from `before` to `asked` went unanswered:
    // the rate asked for, the rate before, then the starting rate; each once.
    QList<qint32> probeOrder(qint32 asked, qint32 before) const;
    // Whether a run that ended so says that the line cannot carry its rate: time-outs, no answer
    // to the handshakes, or requests the target found damaged (statuses 1 and 2) even after the
    // run's retries. statusText is the run's last word; it is compared with those statuses'
    // texts in the language of the moment.
    static bool showsBadLine(RunOutcome outcome, const QString &statusText);

private:
    qint32 start = 0;
    QList<qint32> steps;
};
