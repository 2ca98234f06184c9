/*
 * Keeps the work off the front end's thread: runs and the pending rate are queued to a runner
 * living on the link's thread, and its signals are relayed back through this object's own. Queued
 * calls take effect in the order they were made. Cancelling, reading the rates and the two link
 * settings are direct calls on the caller's thread, so they can overtake what is still queued.
 */
#include "engine/taskengine.h"

#include "engine/taskrunner.h"
#include "link/serialiohelper.h"

#include <QMetaObject>

TaskEngine::TaskEngine(QObject *parent)
    : QObject(parent), serialIO(new SerialIOHelper), runner(new TaskRunner(serialIO))
{
    // Arguments of queued signals are copied through the meta-type system, so these types are
    // registered before any run can start.
    qRegisterMetaType<TaskRun>();
    qRegisterMetaType<RunOutcome>();
    qRegisterMetaType<TaskEngine::Indicator>();
    qRegisterMetaType<LinkEvent>();
    qRegisterMetaType<QList<LinkEvent>>();
    runner->moveToThread(serialIO->thread());

    // The runner emits on the link's thread; these arrive queued on this object's thread.
    connect(runner, &TaskRunner::showMessage, this, &TaskEngine::showMessage);
    connect(runner, &TaskRunner::memReady, this, &TaskEngine::memReady);
    connect(runner, &TaskRunner::registerValueRead, this, &TaskEngine::registerValueRead);
    connect(runner, &TaskRunner::indicatorChanged, this, &TaskEngine::indicatorChanged);
    connect(runner, &TaskRunner::progressStarted, this, &TaskEngine::progressStarted);
    connect(runner, &TaskRunner::progressChanged, this, &TaskEngine::progressChanged);
    connect(runner, &TaskRunner::progressFinished, this, &TaskEngine::progressFinished);
    connect(runner, &TaskRunner::progressFailed, this, &TaskEngine::progressFailed);
    connect(runner, &TaskRunner::baudSwitched, this, &TaskEngine::baudSwitched);
    connect(runner, &TaskRunner::portApplied, this, &TaskEngine::portApplied);
    connect(runner, &TaskRunner::runRefused, this, &TaskEngine::runRefused);
    connect(runner, &TaskRunner::runFinished, this, &TaskEngine::runFinished);
    connect(runner, &TaskRunner::retrying, this, &TaskEngine::retrying);
    connect(serialIO, &SerialIOHelper::portLost, this, &TaskEngine::portLost);
    // Traces come in batches; each event is handed on by itself, in order.
    connect(serialIO, &SerialIOHelper::traced, this, [this](const QList<LinkEvent> &events) {
        for (const LinkEvent &event : events)
            emit traced(event);
    });
}

TaskEngine::~TaskEngine()
{
    // The runner is freed on its own thread, after everything queued for it; then the link
    // stops that thread.
    TaskRunner *worker = runner;
    // Blocking keeps serialIO alive until the runner's destructor is done. Made on the link's
    // thread itself, this call would deadlock.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    delete serialIO;
}

void TaskEngine::startTaskRun(const TaskRun &run)
{
    TaskRunner *worker = runner;
    // The lambda holds its own copy of run, so the caller's may go out of scope before the link's
    // thread gets to it.
    QMetaObject::invokeMethod(
        worker, [worker, run] { worker->startTaskRun(run); }, Qt::QueuedConnection);
}

void TaskEngine::startTaskRun(const FrameList &frames, const QString &portName, qint32 baud)
{
    // Fields not set here keep their defaults, such as 2 retries and the engine's own handshake
    // limit.
    TaskRun run;
    run.frames = frames;
    run.portName = portName;
    run.baud = baud;
    startTaskRun(run);
}

void TaskEngine::cancel()
{
    runner->requestCancel();
}

qint32 TaskEngine::baudRate() const
{
    return runner->baudRate();
}

qint32 TaskEngine::pendingBaud() const
{
    return runner->pendingBaud();
}

void TaskEngine::setPendingBaud(qint32 baud)
{
    // Right after this call pendingBaud may still return the earlier rate.
    TaskRunner *worker = runner;
    QMetaObject::invokeMethod(
        worker, [worker, baud] { worker->setPendingBaud(baud); }, Qt::QueuedConnection);
}

void TaskEngine::setTracing(bool on)
{
    serialIO->setTracing(on);
}

void TaskEngine::keepPortOverTimeouts(bool on)
{
    serialIO->keepOpenOverTimeouts(on);
}
