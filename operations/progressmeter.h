#pragma once

#include "engine/framelist.h"
#include "engine/taskrun.h"
#include "operations/progresssnapshot.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QVector>

// Turns the frames answered so far into bytes, a percentage, a speed and the time left, from the
// frames of the run: image bytes for download chunks, data bytes for memory reads.
class ProgressMeter
{
public:
    ProgressMeter() = default;
    ProgressMeter(const FrameList &frames, const QList<TaskRun::ReadBack> &readBacks);

    // Progress is worth showing: the run has more than one frame.
    bool worthShowing() const { return cumulative.size() > 1; }
    qint64 totalBytes() const { return cumulative.isEmpty() ? 0 : cumulative.last(); }
    // Bytes of the first doneFrames frames.
    qint64 bytesAfter(int doneFrames) const;

    // Speeds are measured from now on (call it when the target has answered the handshake).
    void startClock() { clock.start(); }
    bool clockStarted() const { return clock.isValid(); }
    // With doneFrames answered and bytesInFlight of the frame in flight already on their way
    // (counted up to that frame's own bytes).
    ProgressSnapshot at(int doneFrames, qint64 bytesInFlight = 0) const;

    // Seconds as minutes and seconds, "m:ss" (minutes past 59 go on counting), rounded to the
    // nearest second; "--:--" for a negative (unknown) time.
    static QString durationText(double seconds);

private:
    QVector<qint64> cumulative; // bytes of frames 0..i
    QStringList phases;         // of each frame
    QElapsedTimer clock;
};
