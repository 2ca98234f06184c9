#pragma once

#include "engine/runoutcome.h"
#include "engine/taskrun.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <optional>

class TaskEngine;

// Finds the rate at which the target answers: handshake-only runs of a task engine at each rate
// of the target's table, most likely first, at most HandshakesPerRate handshakes each. The first
// run carries the line sequence before connecting (a board put into its boot loader).
class RateSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr int HandshakesPerRate = 3;

    explicit RateSearch(TaskEngine *engine, QObject *parent = nullptr);

    // The table's rates in the order they are tried: the one used last on the port (when it is
    // one of them), 115200, then the rest fastest first.
    static QList<qint32> candidates(std::optional<qint32> usedLast = std::nullopt);
    // The longest a search over these rates waits for answers, in milliseconds: every handshake
    // of every rate unanswered (opening the port again after each adds a little).
    static qint64 worstCaseMs(const QList<qint32> &rates);

    // Starts the search on base's port, with its line sequence before connecting; the frames and
    // the rate of base are not used.
    void start(const TaskRun &base, const QList<qint32> &rates);
    bool isRunning() const { return running; }
    // Stops after the handshake in flight; failed(Cancelled) follows.
    void cancel();

signals:
    // A rate's handshakes begin: the index-th of count rates.
    void trying(qint32 baud, int index, int count);
    // The target answered a handshake at baud, after handshakes at that rate.
    void found(qint32 baud);
    // No rate answered (NoAnswer), or the search could not go on (the port, a stop).
    void failed(RunOutcome outcome, const QString &text);

private:
    void tryNext();
    void onRunFinished(RunOutcome outcome, const QString &text);

    TaskEngine *engine;
    TaskRun base;
    QList<qint32> rates;
    int index = -1;
    bool running = false;
    bool cancelled = false;
};
