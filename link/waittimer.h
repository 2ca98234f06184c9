#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

// A wait that is started again far more often than it runs out (one per frame written): the
// timer underneath is armed again only when it fires before the wait's end or when a wait ends
// earlier than it would fire, so that starting and stopping a wait costs a clock reading rather
// than a timer registration. Never ends a wait early; fires within a millisecond of its end.
class WaitTimer : public QObject
{
    Q_OBJECT

public:
    explicit WaitTimer(QObject *parent = nullptr);

    void start(int ms);
    void stop() { waiting = false; }
    bool isActive() const { return waiting; }
    // The length of the wait last started, in ms.
    int interval() const { return intervalMs; }
    // Milliseconds left of the wait (rounded up), 0 when none is under way.
    int remainingMs() const;

signals:
    void timeout();

private:
    using Clock = std::chrono::steady_clock;

    void fired();

    QTimer *timer;
    bool waiting = false;
    Clock::time_point end;   // when the wait ends
    Clock::time_point armed; // when the timer underneath fires
    int intervalMs = 0;
};
