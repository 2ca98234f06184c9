/*
 * Collects link events while tracing is on and hands them over in batches through the traced
 * signal. A batch leaves when the timer runs out or when flush() is called directly, whichever
 * comes first.
 */
#include "link/linktraces.h"

#include <QTimer>

#include <chrono>

namespace
{

constexpr int TraceIntervalMs = 34; // traces are handed over at most 30 times a second

} // namespace

LinkTraces::LinkTraces(QObject *parent) : QObject(parent), flushTimer(new QTimer(this))
{
    flushTimer->setSingleShot(true);
    flushTimer->setTimerType(Qt::PreciseTimer); // a coarse one may fire early
    connect(flushTimer, &QTimer::timeout, this, &LinkTraces::flush);
}

qint64 LinkTraces::steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LinkTraces::add(LinkEvent::Kind kind, const QByteArray &bytes, const QString &note,
                     qint64 atNs)
{
    if (!tracing)
        return;
    batch.append(LinkEvent{kind, bytes, note, atNs ? atNs : steadyNs()});
    // Only the first event of a batch starts the timer; restarting it for later ones would delay
    // the batch for as long as events kept coming.
    if (batch.size() == 1)
        flushTimer->start(TraceIntervalMs);
}

void LinkTraces::flush()
{
    if (batch.isEmpty())
        return;
    flushTimer->stop();
    QList<LinkEvent> events;
    // Emptying the batch before the signal lets a listener add events during it: they start a new
    // batch.
    events.swap(batch);
    emit traced(events);
}
