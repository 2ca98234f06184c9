/*
 * Plays a sequence of modem line steps without blocking the thread. drive() queues the steps and
 * nextStep() works through them, returning at each wait so that the single-shot timer can call it
 * again. The levels set on the way are remembered apart from the queue, so restoreLevels() can
 * repeat them after the sequence is over. Calling drive() during a wait replaces the running
 * sequence, which then emits no driven of its own.
 */
#include "link/linedriver.h"

#include "link/linkport.h"
#include "link/linktraces.h"

#include <QTimer>

LineDriver::LineDriver(LinkPort *port, LinkTraces *traces, QObject *parent)
    : QObject(parent), port(port), traces(traces), waitTimer(new QTimer(this))
{
    waitTimer->setSingleShot(true);
    waitTimer->setTimerType(Qt::PreciseTimer);
    connect(waitTimer, &QTimer::timeout, this, &LineDriver::nextStep);
}

void LineDriver::drive(const LineSequence &sequence, const QString &openError)
{
    // A wait still pending from an earlier sequence would otherwise fire into the new steps and
    // cut their first wait short.
    waitTimer->stop();
    steps = sequence.steps;
    refused = 0;
    // Tested before openError: with no steps to drive, an unopened port is not reported as an
    // error here.
    if (steps.isEmpty()) {
        emit driven(QString(), 0);
        return;
    }
    if (!openError.isEmpty()) {
        steps.clear();
        traces->note(QStringLiteral("line sequence not driven: %1").arg(openError));
        emit driven(openError, 0);
        return;
    }
    traces->note(QStringLiteral("line sequence %1").arg(sequence.text()));
    nextStep();
}

// A line that no sequence has set holds no value and is left alone. A refusal here is traced but
// not counted in refused.
void LineDriver::restoreLevels()
{
    // Opening may raise the modem lines: those a sequence left go back to its levels.
    if (dtrLevel)
        setLine(LineSequence::Step::Kind::Dtr, *dtrLevel);
    if (rtsLevel)
        setLine(LineSequence::Step::Kind::Rts, *rtsLevel);
}

void LineDriver::forgetLevels()
{
    dtrLevel.reset();
    rtsLevel.reset();
}

// For "dtr=1,wait=100,dtr=0" the first call sets DTR and starts the timer; the call 100 ms later
// releases DTR and emits driven.
void LineDriver::nextStep()
{
    while (!steps.isEmpty()) {
        const LineSequence::Step step = steps.takeFirst();
        if (step.kind == LineSequence::Step::Kind::Wait) {
            traces->note(QStringLiteral("line step %1: waiting").arg(LineSequence::stepText(step)));
            waitTimer->start(step.value);
            return;
        }
        // The level is remembered before the port is asked, so even a refused one is tried again
        // by restoreLevels().
        const bool level = step.value != 0;
        if (step.kind == LineSequence::Step::Kind::Dtr)
            dtrLevel = level;
        else
            rtsLevel = level;
        if (!setLine(step.kind, level))
            ++refused;
    }
    traces->flush();
    emit driven(QString(), refused);
}

bool LineDriver::setLine(LineSequence::Step::Kind line, bool level)
{
    QString why;
    const bool accepted = port->setLine(line, level, &why);
    const QString step = LineSequence::stepText(LineSequence::Step{line, level ? 1 : 0});
    traces->note(accepted
                     ? QStringLiteral("line step %1: accepted").arg(step)
                     : QStringLiteral("line step %1: refused by the port (%2)").arg(step, why));
    return accepted;
}
