#pragma once

#include "protocol/frame.h"

#include <QString>
#include <QtGlobal>

class LateAnswers;
class SerialIOHelper;

// When the engine must know that the line is in step, and how it learns it: a barrier read of a
// few words at the RAM base, whose answer has a shape no answer still on its way can have; or, for
// a target whose reads cannot serve (refused, or answered with another length), a line that stays
// quiet. A barrier goes before the run's first frame when the past is unknown, before every frame
// that never goes twice (and before every frame once the target has been seen to send copies of
// its answers), and after the run's last frame. What is learnt of the target is kept until another
// port is chosen.
class LineBarrier
{
public:
    explicit LineBarrier(SerialIOHelper *link) : link(link) {}

    // Another port: nothing is known of its target.
    void forgetTarget();
    void startRun();

    // Whether a barrier must go before this frame of the run.
    bool neededBefore(const Frame &frame) const;
    // Whether one must go after the run's last frame.
    bool neededAtEnd(int frames) const { return frames > 0 && !drainedSinceFrame; }

    // A barrier read, or nothing when the line must be waited on instead (quietMs then says how
    // long it must stay quiet; beforeRun: answers of any earlier request may still come).
    bool byRead() const { return !readsUnusable; }
    Frame read(const LateAnswers &late);
    int readDataLength() const { return dataLength; }
    int quietMs(const LateAnswers &late, bool beforeRun) const;

    // What was learnt: the target refuses reads or answers them with another length (why); it
    // sends copies of its answers.
    void readsCannotServe(const QString &why);
    void copySeen();

    // The barrier was answered (or the line stayed quiet): every earlier answer has come.
    void drained(bool quiet);
    // A frame of the run goes out; the length of data that marks a copy of the barrier's answer,
    // -1 for none.
    int frameWritten();

private:
    SerialIOHelper *link;
    bool readsUnusable = false;
    bool targetCopies = false;
    int dataLength = -1;            // of the barrier read last written
    int copyLength = -1;            // of the barrier last answered: its copy is no frame's answer
    bool drainedSinceFrame = false; // a barrier was answered after the run's last frame
};
