/*
 * Steps an index through a run's frames and uses up the read-backs in frame order, matching only
 * the first one left against the head.
 */
#include "engine/runqueue.h"

void RunQueue::start(const TaskRun &run)
{
    queue = run.frames;
    readBacks = run.readBacks;
    passedReadBacks = 0;
    headIndex = 0;
    doneFrames = 0;
    totalFrames = queue.size();
}

// The done, total and passed counts stay readable until the next start.
void RunQueue::clear()
{
    queue = FrameList();
    headIndex = 0;
    readBacks.clear();
}

Frame RunQueue::headFrame(bool resumed) const
{
    if (finished())
        return Frame();
    return resumed ? queue.restartFrame(headIndex) : queue.at(headIndex);
}

void RunQueue::advance()
{
    ++headIndex;
    ++doneFrames;
}

void RunQueue::moveTo(int next)
{
    doneFrames += next - headIndex;
    headIndex = next;
}

const TaskRun::ReadBack *RunQueue::readBackAtHead() const
{
    if (readBacks.isEmpty() || readBacks.first().frame != headIndex)
        return nullptr;
    return &readBacks.first();
}

// Needs a read-back left; one not removed would hide all later ones once the head moves past it.
void RunQueue::readBackPassed()
{
    readBacks.takeFirst();
    ++passedReadBacks;
}
