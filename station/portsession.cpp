/*
 * Drives one target through a chain of engine runs: an optional rate search, a switch up, the
 * command's frames, and steps down or a switch back as the line demands. startStep() builds and
 * launches each run, and onRunFinished() picks the next from the outcome and the current step. The
 * rate in currentBaud decides most branches, since it shows whether a switch really took effect.
 * The Main run's outcome is kept aside while later switches run. All ends meet in end(), which
 * fixes the result once, drives any closing line sequence and lets report() emit finished().
 */
#include "station/portsession.h"

#include "engine/taskengine.h"
#include "operations/ratesearch.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"
#include "station/exitcode.h"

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
    // NoAnswer, TimedOut, Unconfirmed and the port failures land here: finishMain() then warns
    // about the rate instead of sending a switch back.
    default:
        return false;
    }
}

} // namespace

// With baud 0 the ladder built here is provisional: onRateFound() builds it again from the rate
// found.
PortSession::PortSession(const QString &port, qint32 baud, const TargetJob &job, QObject *parent)
    : QObject(parent), engine(new TaskEngine(this)), portName(port), startBaud(baud),
      currentBaud(baud), job(job), meter(job.frames, job.readBacks)
{
    outcome.port = port;
    outcome.baud = baud;
    outcome.framesTotal = job.frames.size();
    outcome.bytesTotal = meter.totalBytes();
    outcome.retryLimit = job.retries;
    if (job.fastBaud)
        ladder = RateLadder(baud, job.fastBaud->baud);
    // The traces count the handshakes, whether or not they are shown.
    engine->setTracing(true);
    connect(engine, &TaskEngine::traced, this, &PortSession::onTraced);
    // The rate search uses this same engine, so its connections are held back while search is set;
    // onRateFound() and onConnected() report the ones that matter.
    connect(engine, &TaskEngine::indicatorChanged, this, [this](TaskEngine::Indicator state) {
        if (state == TaskEngine::Indicator::Connected && !search)
            onConnected();
    });
    connect(engine, &TaskEngine::progressStarted, this, [this] {
        // The engine clears a stop asked for before the run reached it: ask again (but let the
        // switch back to the starting rate through).
        const bool backToStart =
            step == Step::SwitchBack || (step == Step::Probe && switchStep == Step::SwitchBack);
        // Probes count as part of the switch they follow: those after a lost switch back go
        // through, those after a switch up or a step down are cancelled.
        if (interrupted && !backToStart)
            engine->cancel();
    });
    connect(engine, &TaskEngine::progressChanged, this, &PortSession::onProgress);
    // Appended, because a Main run resumed after a step down adds to what the earlier one
    // delivered.
    connect(engine, &TaskEngine::memReady, this, [this](const QByteArray &data) {
        if (step == Step::Main)
            outcome.memory += data;
    });
    connect(engine, &TaskEngine::registerValueRead, this,
            [this](quint32 value) { outcome.registerValue = value; });
    // The rate follows what the engine reports, not what was asked for, so fast() stays false
    // after a refused switch.
    connect(engine, &TaskEngine::baudSwitched, this, [this](qint32 baud) { currentBaud = baud; });
    connect(engine, &TaskEngine::retrying, this, &PortSession::onRetrying);
    connect(engine, &TaskEngine::portLost, this, [this] { outcome.portLost = true; });
    connect(engine, &TaskEngine::runFinished, this, &PortSession::onRunFinished);
    connect(engine, &TaskEngine::runRefused, this,
            [this](const QString &text) { end(RunOutcome::PortError, text, ExitPort); });
}

PortSession::~PortSession() = default;

// Gives null before the session is done and on a second call. The parent is cleared so that
// destroying the session does not delete the engine it gave away.
TaskEngine *PortSession::releaseEngine()
{
    TaskEngine *handed = engine;
    if (!done || !handed)
        return nullptr;
    handed->disconnect(this);
    handed->setParent(nullptr);
    engine = nullptr;
    return handed;
}

// Builds the run of one step from the session's state without changing it; startStep() marks the
// lines as driven afterwards.
TaskRun PortSession::runFor(Step which) const
{
    TaskRun run;
    run.portName = portName;
    run.baud = startBaud;
    run.retries = job.retries;
    if (!linesBeforeDriven)
        run.linesBefore = job.linesBefore;
    switch (which) {
    case Step::SwitchUp:
    case Step::StepDown:
    case Step::SwitchBack:
        // Needs job.fastBaud, which startFirstStep() and fast() ensure, and a table entry for
        // switchTo. For a switch back that is the starting rate.
        run.frames = {uartSettingRequest(
            uartSettingWord(job.fastBaud->clockIndex, uartRateFor(switchTo)->code))};
        run.pendingBaud = switchTo;
        break;
    case Step::Probe:
        // Handshakes alone, at the rate looked at.
        run.baud = probes.first();
        // Other steps pass startBaud even when the port has moved to a faster rate; only a probe
        // asks for its own rate to be applied.
        run.applyBaud = true;
        run.handshakeLimit = ProbeHandshakes;
        break;
    case Step::Main:
        run.frames = job.frames.from(resumeAt);
        for (TaskRun::ReadBack check : job.readBacks) {
            if (check.frame < resumeAt)
                continue;
            // The run counts its frames from resumeAt, so the checks move with them: with resumeAt
            // 40, a check on frame 55 becomes 15 and one on frame 39 is dropped. check is a copy,
            // so the job keeps its own indexes for a further resume.
            check.frame -= resumeAt;
            run.readBacks << check;
        }
        run.pendingBaud = job.pendingBaud;
        break;
    }
    return run;
}

void PortSession::start()
{
    // Started before the rate search, so the elapsed time includes it.
    clock.start();
    if (startBaud == 0) {
        searchRate();
        return;
    }
    startFirstStep();
}

void PortSession::startFirstStep()
{
    if (job.fastBaud)
        startSwitch(Step::SwitchUp, job.fastBaud->baud);
    else
        startStep(Step::Main);
}

// Remembers the rate left and the rate asked for, which the probes and settleSwitch() need if the
// answer is lost. switchAgain() returns here with the same step and rate, so its count of tries
// survives.
void PortSession::startSwitch(Step which, qint32 baud)
{
    if (which != switchStep || baud != switchTo)
        switchTries = 0; // a switch of its own, not the same one again
    switchStep = which;
    switchFrom = currentBaud;
    switchTo = baud;
    startStep(which);
}

void PortSession::startProbes(const QString &failure)
{
    // The switch may have taken effect with its answer lost, or not at all.
    switchFailure = failure;
    // Needs the ladder, which exists whenever the job has a faster rate, and at least one rate in
    // the list, as the first is used at once.
    probes = ladder->probeOrder(switchTo, switchFrom);
    emit warned(tr("切换到 %1 波特未得到确认（%2）：在 %3 波特查找目标")
                    .arg(switchTo)
                    .arg(failure)
                    .arg(probes.first()));
    startStep(Step::Probe);
}

// While search is set, onRunFinished() ignores the engine's runs and the search alone decides what
// comes next.
void PortSession::searchRate()
{
    search = new RateSearch(engine, this);
    connect(search, &RateSearch::trying, this, [this](qint32 baud) {
        currentBaud = baud;
        // Counted afresh at each rate, so the number reported is that of the rate that answered.
        handshakes = 0;
        emit noted(tr("正在尝试 %1 波特").arg(baud));
    });
    connect(search, &RateSearch::found, this, &PortSession::onRateFound);
    connect(search, &RateSearch::failed, this, [this](RunOutcome runOutcome, const QString &text) {
        // Deleted later because this runs inside the search's own signal; the pointer is cleared
        // at once so that interrupt() no longer uses it.
        search->deleteLater();
        search = nullptr;
        end(runOutcome, text, exitCodeFor(runOutcome));
    });
    TaskRun base;
    base.portName = portName;
    base.linesBefore = job.linesBefore;
    linesBeforeDriven = true;
    search->start(base, RateSearch::candidates(usedLast));
    // An interrupt() made before start() found no search to cancel, so it is passed on here.
    if (interrupted)
        search->cancel();
}

// From here on the rate found stands in for the starting rate: switches back return to it, and
// fast() compares with it.
void PortSession::onRateFound(qint32 baud)
{
    search->deleteLater();
    search = nullptr;
    startBaud = baud;
    currentBaud = baud;
    outcome.baud = baud;
    outcome.handshakes = handshakes;
    if (job.fastBaud) // never below the rate found
        ladder = RateLadder(baud, job.fastBaud->baud);
    if (interrupted) {
        end(RunOutcome::Cancelled, tr("已中断：%1/%2 帧已完成").arg(0).arg(job.frames.size()),
            ExitInterrupted);
        return;
    }
    // A job of handshakes alone is done: the search has just made one.
    if (job.frames.isEmpty()) {
        // The handshake was made while the session held back its own signal, so it is announced
        // here.
        emit connected(handshakes, baud);
        end(RunOutcome::Completed, tr("任务运行完成"), ExitSuccess);
        return;
    }
    emit noted(tr("目标在 %1 波特应答").arg(baud));
    startFirstStep();
}

void PortSession::startStep(Step which)
{
    step = which;
    // What belongs to a single run is cleared before the engine starts, so that nothing from the
    // previous step is taken for this one's.
    probeAnswered = false;
    handshakes = 0;
    refusedRequest.clear();
    const TaskRun run = runFor(which);
    // Set after runFor() has read it: the first run carries the opening line sequence, and later
    // runs must not drive it again.
    linesBeforeDriven = true;
    engine->startTaskRun(run);
}

// The flag outlasts the cancel: each later choice reads it, so no new download, probe or retry
// starts, while a switch back still does.
void PortSession::interrupt()
{
    interrupted = true;
    if (search)
        search->cancel();
    engine->cancel();
}

void PortSession::onTraced(const LinkEvent &event)
{
    if (event.kind == LinkEvent::Kind::Sent) {
        lastSent = event.bytes;
        // Counts only bare headers with the handshake code; a longer frame with that code is not
        // counted.
        if (FrameView(event.bytes).code() == Handshake && event.bytes.size() == HeaderSize)
            ++handshakes;
    } else if (event.kind == LinkEvent::Kind::Received && FrameView(event.bytes).status() != 0) {
        // A nonzero status is put down to the frame sent last; finishMain() names that request in
        // the error text.
        refusedRequest = lastSent;
    }
    emit traced(event);
}

void PortSession::onRetrying(int frame, const QString &cause, int attempt, int limit)
{
    // Retries of switch and probe runs count too, not just those of the command's frames.
    ++outcome.retries;
    // A resumed run numbers its frames from 0: with resumeAt 40, its frame 3 is frame 43 of the
    // command.
    emit retried(step == Step::Main ? resumeAt + frame : frame, cause, attempt, limit);
}

void PortSession::onConnected()
{
    if (step == Step::Probe)
        probeAnswered = true;
    // Only the first Main run sets the handshake count and starts the meter's clock; one resumed
    // after a step down must not reset them.
    if (step == Step::Main && !mainStarted) {
        mainStarted = true;
        outcome.reached = true;
        outcome.handshakes = handshakes;
        meter.startClock();
    }
    // During a probe currentBaud still holds the rate before it, as it changes only once the probe
    // run has ended.
    emit connected(handshakes, step == Step::Probe ? probes.first() : currentBaud);
}

void PortSession::onProgress(int doneFrames, qint64 bytesInFlight)
{
    // A switch run has a frame of its own, which would otherwise overwrite the command's progress.
    if (step != Step::Main)
        return;
    // Counted over the whole command: resumeAt 40 and 5 frames done give 45. finishMain() resumes
    // from this number.
    outcome.framesDone = resumeAt + doneFrames;
    outcome.bytesDone = meter.bytesAfter(outcome.framesDone);
    // A long answer still arriving (a memory read) moves the line inside its frame.
    if (meter.worthShowing() || bytesInFlight > 0)
        emit progressed(meter.at(outcome.framesDone, bytesInFlight));
}

// The hub of the session: reads the outcome in the light of the current step, then starts another
// run or ends.
void PortSession::onRunFinished(RunOutcome runOutcome, const QString &text)
{
    // Tested before done, which end() has already set. The outcome of the closing lines is
    // dropped, as the result was fixed before them.
    if (endingLines) {
        endingLines = false;
        report();
        return;
    }
    if (done || search)
        return;
    // In these cases the request may have been carried out although no good answer came, so after
    // a switch the target's rate is unknown and must be probed for.
    const bool answerLost = runOutcome == RunOutcome::TimedOut ||
                            runOutcome == RunOutcome::BadResponse ||
                            runOutcome == RunOutcome::NoAnswer;
    switch (step) {
    case Step::SwitchUp:
        if (runOutcome == RunOutcome::Completed) {
            afterSwitchUp();
        } else if (RateLadder::showsBadLine(runOutcome, text) && !answerLost) {
            switchAgain(text); // the request came damaged: the target did not switch
        } else if (runOutcome == RunOutcome::ErrorStatus) {
            // A refusal leaves currentBaud unchanged, so afterSwitchUp() goes straight on to the
            // download at the starting rate.
            emit warned(tr("目标拒绝了 %1 波特（%2）：保持 %3 波特")
                            .arg(job.fastBaud->baud)
                            .arg(text)
                            .arg(startBaud));
            afterSwitchUp();
        } else if (answerLost) {
            startProbes(text);
        } else {
            end(runOutcome, text, exitCodeFor(runOutcome));
        }
        return;
    case Step::Main:
        finishMain(runOutcome, text);
        return;
    case Step::StepDown:
        if (runOutcome == RunOutcome::Completed)
            settleSwitch(Step::StepDown);
        else if (RateLadder::showsBadLine(runOutcome, text) && !answerLost)
            switchAgain(text); // the request came damaged: the target did not switch
        else if (answerLost)
            startProbes(text);
        else if (runOutcome == RunOutcome::Cancelled) {
            // Replaces the line failure that led to the step down, so that the session reports an
            // interruption once the rate is back.
            mainOutcome = runOutcome;
            mainText = text;
            startSwitch(Step::SwitchBack, startBaud);
        } else
            end(mainOutcome, mainText, qMax(exitCodeFor(mainOutcome), exitCodeFor(runOutcome)));
        return;
    case Step::Probe:
        // Any answer to a handshake says the target listens here, whatever came after it.
        if (probeAnswered || runOutcome == RunOutcome::Completed ||
            runOutcome == RunOutcome::ErrorStatus) {
            // The target has shown where it listens, so the rate is set by hand; settleSwitch()
            // compares it with the one wanted.
            currentBaud = probes.first();
            emit noted(tr("目标在 %1 波特应答").arg(currentBaud));
            settleSwitch(switchStep);
            return;
        }
        if (runOutcome == RunOutcome::PortLost || runOutcome == RunOutcome::PortError) {
            end(runOutcome, text, exitCodeFor(runOutcome));
            return;
        }
        // Dropped only now, since the lines above still needed the rate just tried.
        probes.removeFirst();
        if (answerLost && !probes.isEmpty() && !interrupted) {
            startStep(Step::Probe);
            return;
        }
        // No frame of the command has gone out yet, so the lost switch itself is the result,
        // whatever the last probe ended with.
        if (switchStep == Step::SwitchUp) {
            end(RunOutcome::TimedOut, switchFailure, exitCodeFor(RunOutcome::TimedOut));
            return;
        }
        emit warned(tr("目标在 %1 波特和 %2 波特都没有应答").arg(switchTo).arg(switchFrom));
        // Losing the target on the way back raises the code: a completed download (0) ends with 3.
        // After a lost step down the Main run's own code stands.
        if (switchStep == Step::SwitchBack)
            end(mainOutcome, mainText,
                qMax(exitCodeFor(mainOutcome), exitCodeFor(RunOutcome::TimedOut)));
        else
            end(mainOutcome, mainText, exitCodeFor(mainOutcome));
        return;
    case Step::SwitchBack:
        if (runOutcome == RunOutcome::Completed) {
            settleSwitch(Step::SwitchBack);
        } else if (RateLadder::showsBadLine(runOutcome, text) && !answerLost) {
            switchAgain(text);
        } else if (answerLost) {
            startProbes(text);
        } else {
            emit warned(tr("无法切换回 %1 波特（%2）：目标可能仍在使用 %3 波特")
                            .arg(startBaud)
                            .arg(text)
                            .arg(currentBaud));
            // The download's outcome and text are kept, but the worse code wins: Completed (0)
            // followed by a lost port (4) exits with 4.
            end(mainOutcome, mainText, qMax(exitCodeFor(mainOutcome), exitCodeFor(runOutcome)));
        }
        return;
    }
}

// Called once the target's rate is known, from a confirmed switch or an answered probe, to check
// that it is the rate the step needed.
void PortSession::settleSwitch(Step which)
{
    switch (which) {
    case Step::SwitchUp:
        afterSwitchUp();
        return;
    case Step::StepDown:
        // Found at the old rate, the target never switched: leaving 921600 for 460800 and
        // answering at 921600 means asking again. Any lower rate is good enough to go on.
        if (currentBaud >= switchFrom) {
            switchAgain(switchFailure);
            return;
        }
        // resumeAt counts from 0 and the message from 1: resumeAt 40 is shown as frame 41.
        emit noted(tr("已降到 %1 波特，从第 %2 帧继续").arg(currentBaud).arg(resumeAt + 1));
        startStep(Step::Main);
        return;
    case Step::SwitchBack:
        if (currentBaud == startBaud) {
            emit noted(tr("已切换回 %1 波特").arg(startBaud));
            end(mainOutcome, mainText, exitCodeFor(mainOutcome));
        } else {
            switchAgain(switchFailure);
        }
        return;
    default:
        return;
    }
}

void PortSession::afterSwitchUp()
{
    // False when the switch was refused or the probes found the target at the starting rate.
    if (fast())
        emit noted(tr("已切换到 %1 波特").arg(currentBaud));
    if (interrupted) {
        // Nothing of the command was sent: put the rate back, if it was changed.
        mainOutcome = RunOutcome::Cancelled;
        mainText = tr("下载之前被中断");
        if (fast())
            startSwitch(Step::SwitchBack, startBaud);
        else
            end(mainOutcome, mainText, ExitInterrupted);
        return;
    }
    startStep(Step::Main);
}

void PortSession::switchAgain(const QString &text)
{
    const Step which = switchStep;
    const bool backToStart = which == Step::SwitchBack;
    // With SwitchTries at 4, counts 1 to 3 send the request again and the fourth failure gives up,
    // so it goes out four times in all. An interruption ends the repeats, except on the way back.
    if (++switchTries < SwitchTries && (!interrupted || backToStart)) {
        startSwitch(which, switchTo);
        return;
    }
    // Given up: the switch up leaves the download at the starting rate, a step down goes back
    // to the starting rate, and the switch back says where the target may still be.
    switch (which) {
    case Step::SwitchUp:
        emit warned(tr("无法切换到 %1 波特（%2）").arg(switchTo).arg(text));
        afterSwitchUp();
        return;
    case Step::StepDown: {
        emit warned(tr("无法切换到 %1 波特（%2）").arg(switchTo).arg(text));
        if (fast())
            startSwitch(Step::SwitchBack, startBaud);
        else
            end(mainOutcome, mainText, exitCodeFor(mainOutcome));
        return;
    }
    default: {
        emit warned(tr("无法切换回 %1 波特（%2）：目标可能仍在使用 %3 波特")
                        .arg(startBaud)
                        .arg(text)
                        .arg(currentBaud));
        // At least 3, because the target may be left at another rate: 0 becomes 3, a verify
        // failure (5) stays 5. The cast gives qMax two arguments of the same type.
        end(mainOutcome, mainText, qMax(exitCodeFor(mainOutcome), int(ExitNoAnswer)));
        return;
    }
    }
}

void PortSession::finishMain(RunOutcome runOutcome, const QString &text)
{
    // Kept for the switches that may follow: their own outcomes must not replace that of the
    // download.
    mainOutcome = runOutcome;
    mainText = text;
    // A refusal says what the target refused (a refusal seen late names no request).
    mainRefusal =
        runOutcome == RunOutcome::ErrorStatus ? refusalText(refusedRequest, text) : QString();
    // Taken before any switch changes currentBaud, so the result names the rate of the last Main
    // run.
    outcome.carriedBaud = currentBaud;
    outcome.verified = runOutcome == RunOutcome::Completed && !job.readBacks.isEmpty();
    if (fast() && !interrupted && RateLadder::showsBadLine(runOutcome, text)) {
        // The line cannot carry this rate: one rung down, and on from the first frame that
        // went unanswered.
        if (const std::optional<qint32> lower = ladder->below(currentBaud)) {
            // With 40 of 100 frames answered, the next Main run starts at index 40; frames already
            // answered are not sent again.
            resumeAt = outcome.framesDone;
            emit warned(tr("线路无法承载 %1 波特（%2）：降到 %3 波特")
                            .arg(currentBaud)
                            .arg(text)
                            .arg(*lower));
            startSwitch(Step::StepDown, *lower);
            return;
        }
    }
    if (runOutcome == RunOutcome::Completed && job.fastBaud)
        emit noted(tr("下载由 %1 波特完成").arg(currentBaud));
    // At the starting rate there is nothing to put back. This also covers jobs without a faster
    // rate, even if the command switched the rate itself.
    if (!fast()) {
        end(runOutcome, text, exitCodeFor(runOutcome));
        return;
    }
    if (runOutcome == RunOutcome::Completed && job.endsWithBoot) {
        emit noted(tr("程序已启动；目标保持 %1 波特").arg(currentBaud));
        end(runOutcome, text, ExitSuccess);
        return;
    }
    if (!lineStillUsable(runOutcome)) {
        emit warned(tr("目标可能仍在使用 %1 波特").arg(currentBaud));
        end(runOutcome, text, exitCodeFor(runOutcome));
        return;
    }
    startSwitch(Step::SwitchBack, startBaud);
}

// The first end wins; later calls return at once, so finished() is not emitted twice.
void PortSession::end(RunOutcome runOutcome, const QString &text, int exitCode)
{
    if (done)
        return;
    done = true;
    outcome.outcome = runOutcome;
    // The link's texts of a port that cannot be opened name the port already. The target's
    // refusals end the Main run.
    outcome.message =
        runOutcome == RunOutcome::ErrorStatus && text == mainText ? mainRefusal : text;
    outcome.exitCode = exitCode;
    outcome.baud = currentBaud;
    if (!job.linesAfter.isEmpty()) {
        // The board is reset (or whatever the sequence does) once the command is over, also
        // after a failure; the result waits for it.
        endingLines = true;
        TaskRun run;
        run.portName = portName;
        // Drives the lines without a handshake. isFinished() is already true during this run, but
        // finished() waits for onRunFinished() to see endingLines.
        run.connect = false;
        run.linesAfter = job.linesAfter;
        engine->startTaskRun(run);
        return;
    }
    report();
}

void PortSession::report()
{
    // Read last, so the time covers the switch back and the closing lines.
    outcome.elapsedMs = clock.elapsed();
    emit finished();
}
