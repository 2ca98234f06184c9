#include "engine/progressreporter.h"

#include <QTimer>

namespace
{

constexpr int ProgressIntervalMs = 34; // at most 30 progress reports a second (1000/30 ms, up)

} // namespace

ProgressReporter::ProgressReporter(QObject *parent) : QObject(parent), flush(new QTimer(this))
{
    flush->setSingleShot(true);
    // A coarse timer may fire a little early: two reports would come closer than the limit.
    flush->setTimerType(Qt::PreciseTimer);
    connect(flush, &QTimer::timeout, this, [this] { report(true); });
}

void ProgressReporter::startRun()
{
    dirty = false;
    done = 0;
    inFlight = 0;
    clock.invalidate();
    flush->stop();
}

void ProgressReporter::moved(int doneFrames, qint64 bytesInFlight)
{
    done = doneFrames;
    inFlight = bytesInFlight;
    dirty = true;
}

void ProgressReporter::report(bool force)
{
    if (!dirty)
        return;
    if (!force && clock.isValid() && clock.elapsed() < ProgressIntervalMs) {
        if (!flush->isActive())
            flush->start(ProgressIntervalMs - int(clock.elapsed()));
        return;
    }
    flush->stop();
    dirty = false;
    clock.start();
    emit progress(done, inFlight);
}

void ProgressReporter::stop()
{
    flush->stop();
}
