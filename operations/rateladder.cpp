#include "operations/rateladder.h"

#include "operations/uartratetable.h"
#include "protocol/status.h"

namespace
{

// Rates of the table a ladder stops at, fastest first (bits/s); the in-between ones
// (256000, 128000) are skipped, since a line that fails at the rung above seldom carries them.
constexpr qint32 CommonRates[] = {1500000, 1000000, 512000, 230400, 115200,
                                  56000,   19200,   9600,   4800,   1200};

} // namespace

RateLadder::RateLadder(qint32 startBaud, qint32 fastBaud) : start(startBaud)
{
    steps << fastBaud;
    for (qint32 rate : CommonRates)
        if (rate < fastBaud && rate > startBaud && uartRateFor(rate))
            steps << rate;
    if (startBaud < fastBaud)
        steps << startBaud;
}

std::optional<qint32> RateLadder::below(qint32 baud) const
{
    for (qint32 rate : steps)
        if (rate < baud)
            return rate;
    return std::nullopt;
}

QList<qint32> RateLadder::probeOrder(qint32 asked, qint32 before) const
{
    QList<qint32> order;
    for (qint32 rate : {asked, before, start})
        if (rate > 0 && !order.contains(rate))
            order << rate;
    return order;
}

bool RateLadder::showsBadLine(RunOutcome outcome, const QString &text)
{
    switch (outcome) {
    case RunOutcome::TimedOut:
    case RunOutcome::NoAnswer:
        return true;
    case RunOutcome::ErrorStatus:
        return text == statusText(1) || text == statusText(2);
    default:
        return false;
    }
}
