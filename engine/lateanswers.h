#pragma once

#include "protocol/frame.h"

#include <QSet>
#include <QtGlobal>

// What the engine knows of answers that may still be on their way, and the barrier read that
// drains them: the requests written whose answers have not come, whether the past is known at
// all (a port just opened, a time-out, answers that answered nothing), and a refusal among the
// late answers of a run's own frames.
class LateAnswers
{
public:
    // Data bytes the answer to a request carries when the target accepts it.
    static int answerDataLength(const Frame &request);

    // A new run, whose frames' answers carry these data lengths. Draws the run's barrier length
    // afresh, so that the barriers of runs one after another (of this program or another one)
    // tell themselves apart.
    void startRun(const QSet<int> &runDataLengths);
    // An answer carrying this many data bytes came from the target: a barrier of that length
    // could be taken for one of its kind.
    void observed(int dataLength) { seenLengths.insert(dataLength); }
    // Another port: what its target answers is not known yet.
    void forgetTarget() { seenLengths.clear(); }
    // Nothing is known of what was asked before (the port is new to this program).
    void forgetPast() { pastUnknown = true; }
    void written(const Frame &request);
    void answered();
    // The link refused the request before writing it: no answer can come.
    void notWritten() { answered(); }
    // An answer came that answered nothing in flight; copy: known to be a copy of one taken.
    void lateSeen(quint8 status, bool copy);
    // A wait ran out: its answer may still come.
    void timedOut() { pastUnknown = true; }
    // A barrier was answered: every earlier answer has come (the target answers in order), and
    // from now on every answer belongs to the run.
    void drained();

    bool barrierNeeded() const { return pastUnknown || unmatched > 0; }
    bool pastIsUnknown() const { return pastUnknown; }
    // Words of the next barrier read: a shape no answer still on its way can have, nor an
    // answer of this run's frames.
    int barrierWords() const;
    // Late answers each of which may renew the barrier's wait.
    int barrierAllowance() const { return unmatched + (pastUnknown ? 2 : 0); }
    // A refusal among late answers of the run's own frames; 0 when none.
    quint8 refusal() const { return lateRefusal; }
    // An answer of the run's own came late that is no copy of one taken: an earlier answer was
    // taken for a frame it did not answer (the target answered something twice).
    bool outOfStep() const { return stepLost; }
    // From now on the answers are the run's own (no barrier was needed).
    void ownAnswersFromNow() { ownAnswersOnly = true; }
    // The run reconnects: answers of the frame given up are not taken for refusals.
    void reconnecting();

private:
    int unmatched = 0;       // requests written since the last barrier, not answered yet
    QSet<int> dataLengths;   // the data lengths those may still answer with
    QSet<int> runLengths;    // the data lengths of the run's own answers
    QSet<int> seenLengths;   // the data lengths of the answers seen from the target
    int barrierBase = 2;     // the run's barrier length in words, unless taken
    bool pastUnknown = true; // answers may come that unmatched does not count
    bool ownAnswersOnly = false;
    quint8 lateRefusal = 0;
    bool stepLost = false;
};
