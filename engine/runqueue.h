#pragma once

#include "engine/framelist.h"
#include "engine/taskrun.h"
#include "protocol/frame.h"

#include <QList>

// A run's own frames in the order they go out: which one is at the head (in flight, or next),
// how many are done, and the verification reads among them with the bytes they must return.
class RunQueue
{
public:
    void start(const TaskRun &run);
    void clear();

    const FrameList &frames() const { return queue; }
    int total() const { return totalFrames; }
    int done() const { return doneFrames; }
    int head() const { return headIndex; }
    bool finished() const { return headIndex >= queue.size(); }
    // The frame at the head; resumed, as the first of what is left of its image, with its own
    // address.
    Frame headFrame(bool resumed = false) const;
    bool headIsLast() const { return headIndex + 1 == queue.size(); }

    // The head was answered as it should be: the next frame is the head.
    void advance();
    // The head goes back (a lost answer, a device come back) or on to next; what counts as done
    // follows.
    void moveTo(int next);

    // The verification read at the head with what it must return, or nullptr.
    const TaskRun::ReadBack *readBackAtHead() const;
    // The verification read at the head passed (answered, or covered by a check).
    void readBackPassed();
    int readBacksPassed() const { return passedReadBacks; }
    bool readBacksLeft() const { return !readBacks.isEmpty(); }

private:
    FrameList queue;
    int headIndex = 0;
    int doneFrames = 0;
    int totalFrames = 0;
    QList<TaskRun::ReadBack> readBacks; // still to come, in frame order
    int passedReadBacks = 0;
};
