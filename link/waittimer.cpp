#include "link/waittimer.h"

#include <chrono>

namespace
{

constexpr qint64 NsPerMs = 1000000;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

WaitTimer::WaitTimer(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &WaitTimer::fired);
}

void WaitTimer::start(int ms)
{
    intervalMs = ms;
    endNs = nowNs() + qint64(ms) * NsPerMs;
    if (endNs == 0)
        endNs = 1;
    // A timer that fires before the end is armed again then; one that would fire after it is
    // armed afresh now.
    if (!timer->isActive() || armedNs > endNs) {
        timer->start(ms);
        armedNs = endNs;
    }
}

void WaitTimer::fired()
{
    if (endNs == 0)
        return; // the wait was stopped meanwhile
    const qint64 leftNs = endNs - nowNs();
    if (leftNs > 0) {
        // Rounded up: the wait must not end early.
        timer->start(int((leftNs + NsPerMs - 1) / NsPerMs));
        armedNs = endNs;
        return;
    }
    endNs = 0;
    emit timeout();
}
