/*
 * Takes one TaskEngine through the steps of a job and collects what happens in a TargetResult.
 * start() begins the first run; after that the engine's signals drive the session, and
 * onRunFinished uses step to start the next run or to call end(). The end of the download is kept
 * in mainOutcome and mainText while the rate is switched back, so that it is still the one
 * reported. end() takes effect once and emits finished() last.
 */
#include "cli/portsession.h"

#include "cli/exitcode.h"
#include "engine/taskengine.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

namespace
{

// After these ends the target still listens on the line (at the rate of the run).
bool lineStillUsable(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed:
    case RunOutcome::ErrorStatus:
    case RunOutcome::BadResponse:
    case RunOutcome::VerifyFailed:
    case RunOutcome::Cancelled:
        return true;
    // After the other ends finishMain tries no switch back and warns about the rate instead.
    default:
        return false;
    }
}

} // namespace

PortSession::PortSession(const QString &port, qint32 baud, const TargetJob &job, QObject *parent)
    : QObject(parent), engine(new TaskEngine(this)), portName(port), startBaud(baud),
      currentBaud(baud), job(job), meter(job.frames, job.readBacks)
{
    // The totals are set here, so a run that fails before any progress still reports them.
    outcome.port = port;
    outcome.baud = baud;
    outcome.framesTotal = job.frames.size();
    outcome.bytesTotal = meter.totalBytes();
    // The traces count the handshakes, whether or not they are shown.
    engine->setTracing(true);
    connect(engine, &TaskEngine::traced, this, &PortSession::onTraced);
    connect(engine, &TaskEngine::indicatorChanged, this, [this](TaskEngine::Indicator state) {
        if (state == TaskEngine::Indicator::Connected)
            onConnected();
    });
    connect(engine, &TaskEngine::progressStarted, this, [this] {
        // The engine clears a stop asked for before the run reached it: ask again (but let the
        // switch back to the starting rate through).
        if (interrupted && step != Step::SwitchBack)
            engine->cancel();
    });
    connect(engine, &TaskEngine::progressChanged, this, &PortSession::onProgress);
    // The data may come in several pieces, which are appended in the order they arrive.
    connect(engine, &TaskEngine::memReady, this, [this](const QByteArray &data) {
        if (step == Step::Main)
            outcome.memory += data;
    });
    connect(engine, &TaskEngine::registerValueRead, this,
            [this](quint32 value) { outcome.registerValue = value; });
    // Follows what the engine reports, not what was asked for, so a refused switch leaves the old
    // rate in the result.
    connect(engine, &TaskEngine::baudSwitched, this, [this](qint32 baud) { currentBaud = baud; });
    connect(engine, &TaskEngine::runFinished, this, &PortSession::onRunFinished);
    // A refusal ends the session at once, whatever the step; done makes a later runFinished
    // harmless.
    connect(engine, &TaskEngine::runRefused, this,
            [this](const QString &text) { end(RunOutcome::PortError, text, ExitPort); });
}

PortSession::~PortSession() = default;

TaskRun PortSession::runFor(Step which) const
{
    TaskRun run;
    run.portName = portName;
    // The starting rate goes into the run of each step, the switch back included; the rate to
    // change to is given by pendingBaud alone.
    run.baud = startBaud;
    switch (which) {
    case Step::SwitchUp:
    case Step::SwitchBack: {
        // With a start at 9600 and a fast rate of 115200, the switch up asks for 115200 and the
        // switch back for 9600, both with the clock index of fastBaud. uartRateFor must know both
        // rates, since its result is dereferenced.
        const qint32 baud = which == Step::SwitchUp ? job.fastBaud->baud : startBaud;
        run.frames = {
            uartSettingRequest(uartSettingWord(job.fastBaud->clockIndex, uartRateFor(baud)->code))};
        run.pendingBaud = baud;
        break;
    }
    case Step::Main:
        run.frames = job.frames;
        run.readBacks = job.readBacks;
        run.pendingBaud = job.pendingBaud;
        break;
    }
    return run;
}

void PortSession::start()
{
    clock.start();
    startStep(job.fastBaud ? Step::SwitchUp : Step::Main);
}

void PortSession::startStep(Step which)
{
    // Both are set before the engine starts, because the handlers of its signals depend on the
    // step and count handshakes for this run alone.
    step = which;
    handshakes = 0;
    engine->startTaskRun(runFor(which));
}

void PortSession::interrupt()
{
    // The flag outlives the cancelled run: progressStarted cancels again because of it, and
    // onRunFinished checks it before the download starts.
    interrupted = true;
    engine->cancel();
}

void PortSession::onTraced(const LinkEvent &event)
{
    // Code and size must both match, so a longer frame with the handshake's code is not counted.
    if (event.kind == LinkEvent::Kind::Sent && FrameView(event.bytes).code() == Handshake &&
        event.bytes.size() == HeaderSize)
        ++handshakes;
    emit traced(event);
}

void PortSession::onConnected()
{
    // The result takes the handshakes of the download alone, and the progress clock starts with
    // it, so the time of the switch up stays out. The signal is sent for the switch runs too.
    if (step == Step::Main) {
        outcome.handshakes = handshakes;
        meter.startClock();
    }
    emit connected(handshakes, currentBaud);
}

void PortSession::onProgress(int doneFrames, qint64 bytesInFlight)
{
    // The totals cover the job's frames, so the frame of a rate switch must not count as progress.
    if (step != Step::Main)
        return;
    outcome.framesDone = doneFrames;
    outcome.bytesDone = meter.bytesAfter(doneFrames);
    // A long answer still arriving (a memory read) moves the line inside its frame.
    if (meter.worthShowing() || bytesInFlight > 0)
        emit progressed(meter.at(doneFrames, bytesInFlight));
}

void PortSession::onRunFinished(RunOutcome runOutcome, const QString &text)
{
    // A signal that arrives after end() must not start another step.
    if (done)
        return;
    switch (step) {
    case Step::SwitchUp:
        if (runOutcome == RunOutcome::Completed) {
            fast = true;
            emit noted(tr("已切换到 %1 波特").arg(job.fastBaud->baud));
        } else if (runOutcome == RunOutcome::ErrorStatus) {
            // fast stays false here, so the download runs at the starting rate and finishMain ends
            // without a switch back.
            emit warned(tr("目标拒绝了 %1 波特（%2）：保持 %3 波特")
                            .arg(job.fastBaud->baud)
                            .arg(text)
                            .arg(startBaud));
            outcome.warnings << text;
        } else {
            end(runOutcome, text, exitCodeFor(runOutcome));
            return;
        }
        // Reached when the switch was completed or refused in spite of the interrupt; a switch
        // that was itself cancelled has ended the session above.
        if (interrupted) {
            // Nothing of the command was sent: put the rate back, if it was changed.
            mainOutcome = RunOutcome::Cancelled;
            mainText = tr("下载之前被中断");
            if (fast)
                startStep(Step::SwitchBack);
            else
                end(mainOutcome, mainText, ExitInterrupted);
            return;
        }
        startStep(Step::Main);
        return;
    case Step::Main:
        finishMain(runOutcome, text);
        return;
    case Step::SwitchBack:
        if (runOutcome == RunOutcome::Completed) {
            emit noted(tr("已切换回 %1 波特").arg(startBaud));
            end(mainOutcome, mainText, exitCodeFor(mainOutcome));
        } else {
            const QString warning = tr("无法切换回 %1 波特（%2）：目标可能仍在使用 %3 波特")
                                        .arg(startBaud)
                                        .arg(text)
                                        .arg(job.fastBaud->baud);
            emit warned(warning);
            outcome.warnings << warning;
            // The outcome and message remain those of the download, but the larger exit code is
            // taken, so the failed switch back can raise it.
            end(mainOutcome, mainText, qMax(exitCodeFor(mainOutcome), exitCodeFor(runOutcome)));
        }
        return;
    }
}

void PortSession::finishMain(RunOutcome runOutcome, const QString &text)
{
    mainOutcome = runOutcome;
    mainText = text;
    // A completed job without read-backs compared nothing and does not count as verified.
    outcome.verified = runOutcome == RunOutcome::Completed && !job.readBacks.isEmpty();
    if (!fast) {
        end(runOutcome, text, exitCodeFor(runOutcome));
        return;
    }
    // This has to come before the check of the line: Completed passes that check too, and the
    // switch back would then be sent to a program that has already started.
    if (runOutcome == RunOutcome::Completed && job.endsWithBoot) {
        emit noted(tr("程序已启动；目标保持 %1 波特").arg(job.fastBaud->baud));
        end(runOutcome, text, ExitSuccess);
        return;
    }
    if (!lineStillUsable(runOutcome)) {
        const QString warning = tr("目标可能仍在使用 %1 波特").arg(job.fastBaud->baud);
        emit warned(warning);
        outcome.warnings << warning;
        end(runOutcome, text, exitCodeFor(runOutcome));
        return;
    }
    startStep(Step::SwitchBack);
}

void PortSession::end(RunOutcome runOutcome, const QString &text, int exitCode)
{
    if (done)
        return;
    // Set before finished() is emitted, as are the fields below, so a slot finds isFinished() true
    // and the result complete.
    done = true;
    outcome.outcome = runOutcome;
    // The link's texts of a port that cannot be opened name the port already.
    outcome.message = text;
    outcome.exitCode = exitCode;
    outcome.baud = currentBaud;
    outcome.elapsedMs = clock.elapsed();
    emit finished();
}
