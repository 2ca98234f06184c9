#include "station/boardwatch.h"

#include "engine/taskengine.h"
#include "engine/taskrun.h"

#include <QTimer>

BoardWatch::BoardWatch(const QString &location, qint32 baud, TaskEngine *handed, QObject *parent)
    : QObject(parent), location(location), baud(baud > 0 ? baud : TaskEngine::DefaultBaudRate),
      engine(handed)
{
    if (engine) {
        engine->disconnect();
        engine->setParent(this);
        engine->setTracing(false);
    }
}

BoardWatch::~BoardWatch()
{
    stop();
}

void BoardWatch::start()
{
    if (watching)
        return;
    watching = true;
    if (!engine)
        engine = new TaskEngine(this);
    // A handshake that goes unanswered must not close the port: opened afresh, it would show
    // whatever board is behind its name by then (a swap in that moment unseen).
    engine->keepPortOverTimeouts(true);
    // Lost while no run is under way as well: between two handshakes.
    connect(engine, &TaskEngine::portLost, this,
            [this](const QString &name) { end(tr("串口已断开：%1").arg(name)); });
    connect(engine, &TaskEngine::runFinished, this, &BoardWatch::onRunFinished);
    // Any handshake answered counts, whatever becomes of the rest of its run.
    connect(engine, &TaskEngine::indicatorChanged, this, [this](TaskEngine::Indicator state) {
        if (state == TaskEngine::Indicator::Connected)
            lastAnswer.restart();
    });
    lastAnswer.start();
    look();
}

void BoardWatch::stop()
{
    watching = false;
    if (!engine)
        return;
    engine->disconnect(this);
    engine->cancel();
    // Closes the port once the run in flight has seen the cancel.
    engine->deleteLater();
    engine = nullptr;
}

void BoardWatch::look()
{
    if (!watching)
        return;
    TaskRun run;
    run.portName = location;
    run.baud = baud;
    run.handshakeLimit = 1;
    run.retries = 0;
    engine->startTaskRun(run);
}

void BoardWatch::onRunFinished(RunOutcome outcome, const QString &text)
{
    if (!watching)
        return;
    switch (outcome) {
    case RunOutcome::Completed:
        lastAnswer.restart();
        break;
    case RunOutcome::PortError:
    case RunOutcome::PortLost:
        end(text);
        return;
    default:
        if (lastAnswer.elapsed() >= SilentMs) {
            end(tr("板子 %1 毫秒没有应答").arg(lastAnswer.elapsed()));
            return;
        }
        break;
    }
    QTimer::singleShot(LookEveryMs, this, &BoardWatch::look);
}

void BoardWatch::end(const QString &why)
{
    if (!watching)
        return;
    stop();
    emit gone(why);
}
