/*
 * Searches for the target's rate by starting one handshake run after another on the engine. The
 * loop is driven by signals: tryNext() starts a run, and onRunFinished() either ends the search or
 * calls tryNext() for the next rate. The running flag marks a search in progress, and a search
 * ends by emitting found or failed.
 */
#include "operations/ratesearch.h"

#include "engine/taskengine.h"
#include "link/serialiohelper.h"
#include "operations/uartratetable.h"
#include "protocol/requests.h"

#include <algorithm>

RateSearch::RateSearch(TaskEngine *engine, QObject *parent) : QObject(parent), engine(engine)
{
    connect(engine, &TaskEngine::runFinished, this, &RateSearch::onRunFinished);
}

// The rate used last leads if the table has it, then comes the default, then the table from its
// end; a rate already listed is skipped.
QList<qint32> RateSearch::candidates(std::optional<qint32> usedLast)
{
    QList<qint32> list;
    if (usedLast && uartRateFor(*usedLast))
        list << *usedLast;
    if (!list.contains(TaskEngine::DefaultBaudRate))
        list << TaskEngine::DefaultBaudRate;
    for (auto rate = UartRateTable.rbegin(); rate != UartRateTable.rend(); ++rate)
        if (!list.contains(rate->baud))
            list << rate->baud;
    return list;
}

// Assumes that every handshake at every rate waits its full time-out; time spent on line sequences
// is not counted.
qint64 RateSearch::worstCaseMs(const QList<qint32> &rates)
{
    const QByteArray handshake = handshakeRequest();
    qint64 total = 0;
    for (qint32 baud : rates)
        total += qint64(HandshakesPerRate) * SerialIOHelper::responseTimeout(handshake, baud);
    return total;
}

void RateSearch::start(const TaskRun &run, const QList<qint32> &list)
{
    // The caller's other settings stay, linesBefore among them, but the frames and what follows
    // them are dropped, leaving the handshakes.
    base = run;
    base.frames = FrameList();
    base.readBacks.clear();
    base.pendingBaud.reset();
    base.linesAfter = LineSequence();
    base.connect = true;
    base.handshakeLimit = HandshakesPerRate;
    base.applyBaud = true;
    rates = list;
    index = -1;
    // Set before tryNext(), since results are ignored while it is false. An empty list fails there
    // at once.
    running = true;
    cancelled = false;
    tryNext();
}

void RateSearch::cancel()
{
    // Set before the engine is told, so that a result delivered during that call does not start
    // the next rate.
    cancelled = true;
    if (running)
        engine->cancel();
}

void RateSearch::tryNext()
{
    ++index;
    if (index >= rates.size()) {
        // Cleared before the signal, so a slot may start a new search from it.
        running = false;
        QStringList tried;
        for (qint32 rate : qAsConst(rates))
            tried << QString::number(rate);
        emit failed(
            RunOutcome::NoAnswer,
            tr("在所有波特率下都没有应答（已尝试 %1）").arg(tried.join(QStringLiteral(", "))));
        return;
    }
    TaskRun run = base;
    run.baud = rates.at(index);
    // The board is put into its boot loader once, before the first rate.
    if (index > 0)
        run.linesBefore = LineSequence();
    emit trying(run.baud, index, rates.size());
    engine->startTaskRun(run);
}

void RateSearch::onRunFinished(RunOutcome outcome, const QString &text)
{
    // The engine reports its other runs here too; they are not part of a search.
    if (!running)
        return;
    switch (outcome) {
    case RunOutcome::Completed:
        running = false;
        emit found(rates.at(index));
        return;
    case RunOutcome::NoAnswer:
    case RunOutcome::ErrorStatus: // a status to a handshake sent at a wrong rate: damaged
    case RunOutcome::BadResponse:
    case RunOutcome::TimedOut:
        // These outcomes rule out one rate only. After a cancel they end the search as Cancelled
        // instead of moving on.
        if (!cancelled) {
            tryNext();
            return;
        }
        running = false;
        emit failed(RunOutcome::Cancelled, tr("已中断：设备尚未连接"));
        return;
    // Any other outcome stops the search and is passed on with its own text.
    default:
        running = false;
        emit failed(outcome, text);
        return;
    }
}
