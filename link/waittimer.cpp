#include "link/waittimer.h"

WaitTimer::WaitTimer(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &WaitTimer::fired);
}

void WaitTimer::start(int ms)
{
    intervalMs = ms;
    waiting = true;
    end = Clock::now() + std::chrono::milliseconds(ms);
    // A timer that fires before the end is armed again then; one that would fire after it is
    // armed afresh now.
    if (!timer->isActive() || armed > end) {
        timer->start(ms);
        armed = end;
    }
}

int WaitTimer::remainingMs() const
{
    if (!waiting)
        return 0;
    const auto left = end - Clock::now();
    return left > Clock::duration::zero()
               ? int(std::chrono::ceil<std::chrono::milliseconds>(left).count())
               : 0;
}

void WaitTimer::fired()
{
    if (!waiting)
        return; // the wait was stopped meanwhile
    const auto left = end - Clock::now();
    if (left > Clock::duration::zero()) {
        // Rounded up: the wait must not end early.
        timer->start(int(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        armed = end;
        return;
    }
    waiting = false;
    emit timeout();
}
