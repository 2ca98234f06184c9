#include "engine/taskrunner.h"

#include "engine/progressreporter.h"
#include "engine/readbacks.h"
#include "engine/runanswers.h"
#include "link/serialiohelper.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QLoggingCategory>
#include <QTimer>

#include <chrono>

// The engine's diagnostics ("received" with every response); off by default,
// QT_LOGGING_RULES="bootldr.engine.debug=true" shows them.
Q_LOGGING_CATEGORY(lcEngine, "bootldr.engine", QtInfoMsg)

namespace
{

constexpr int FirstReplyMs = 200; // more wait for a frame that never goes twice

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// After an answer to this frame the target no longer answers at the rate of the run: it starts
// its program, or switches its UART.
bool endsConversation(const Frame &request)
{
    const FrameView view(request);
    return view.code() == Boot ||
           (view.code() == Write && view.word(0) == std::optional<quint32>(UartConfigAddress));
}

bool isRead(const Frame &request, quint16 kind)
{
    const FrameView view(request);
    return view.code() == Read && view.parameter() == kind;
}

} // namespace

TaskRunner::TaskRunner(SerialIOHelper *link)
    : serialIO(link), connection(new RunConnection(link, late, this))
{
    connect(connection, &RunConnection::connected, this, [this] {
        serialIO->flushTraces();
        emit indicatorChanged(TaskEngine::Indicator::Connected);
        emit showMessage(tr("连接成功"));
    });
    connect(connection, &RunConnection::inStep, this, &TaskRunner::inStep);
    connect(connection, &RunConnection::barrierUnanswered, this,
            [this] { reconnect(tr("同步请求无应答"), resumeNext); });
    connect(connection, &RunConnection::failed, this,
            [this](RunOutcome outcome, const QString &text) {
                if (outcome == RunOutcome::Cancelled)
                    finish(outcome, reconnecting ? cancelledText() : tr("已中断：设备尚未连接"));
                else if (verdict && outcome == RunOutcome::TimedOut)
                    finishWithVerdict(); // the read's own failure stands
                else
                    finish(outcome, text);
            });
    connect(serialIO, &SerialIOHelper::received, this, &TaskRunner::onReceived);
    connect(serialIO, &SerialIOHelper::timeout, this, &TaskRunner::onLinkTimeout);
    connect(serialIO, &SerialIOHelper::error, this, &TaskRunner::onLinkError);
    connect(serialIO, &SerialIOHelper::portLost, this, &TaskRunner::onPortLost);
    connect(serialIO, &SerialIOHelper::lateAnswer, this, &TaskRunner::onLateAnswer);
    connect(serialIO, &SerialIOHelper::overdue, this, &TaskRunner::onOverdue);
    connect(serialIO, &SerialIOHelper::damaged, this, &TaskRunner::onDamaged);
    connect(serialIO, &SerialIOHelper::linesDriven, this, &TaskRunner::onLinesDriven);
    connect(serialIO, &SerialIOHelper::receiving, this, &TaskRunner::onReceiving);
    connect(serialIO, &SerialIOHelper::quiet, this, &TaskRunner::onQuiet);
}

void TaskRunner::startTaskRun(const TaskRun &run)
{
    if (!progress) {
        // Made here, on the link's thread, where their timers fire.
        progress = new ProgressReporter(this);
        connect(progress, &ProgressReporter::progress, this, &TaskRunner::progressChanged);
    }
    if (state != State::Idle) {
        // The run in flight goes on untouched; nothing of this one is sent.
        const QString busy = tr("任务运行中，请稍候");
        emit showMessage(busy);
        emit runRefused(busy);
        return;
    }

    serialIO->flushTraces();
    emit indicatorChanged(TaskEngine::Indicator::Connecting);
    emit showMessage(tr("正在连接设备"));
    if (run.pendingBaud)
        pendingBaudValue = *run.pendingBaud;
    cancelRequested = false;
    connection->startRun(run.handshakeLimit > 0
                             ? qMin(run.handshakeLimit, int(TaskEngine::HandshakeLimit))
                             : int(TaskEngine::HandshakeLimit));
    linesAfter = LineSequence();
    if (!selectPort(run.portName, run.baud, run.applyBaud)) {
        const QString noPort = tr("请检查设备连接");
        emit showMessage(noPort);
        serialIO->flushTraces();
        emit indicatorChanged(TaskEngine::Indicator::Disconnected);
        if (!run.announcement.isEmpty())
            emit showMessage(run.announcement);
        serialIO->flushTraces();
        emit runFinished(RunOutcome::NoPort, noPort);
        return;
    }
    if (!run.announcement.isEmpty())
        emit showMessage(run.announcement);

    runPort = run.portName;
    queue.start(run);
    const FrameList &frames = queue.frames();
    QSet<int> runDataLengths;
    for (int i = 0; i < frames.size(); ++i) {
        // Download chunks (answered without data of their own) are known without being made.
        runDataLengths.insert(
            frames.carriedBytes(i) > 0 ? 0 : LateAnswers::answerDataLength(frames.at(i)));
    }
    late.startRun(runDataLengths);
    retries.startRun(run.retries);
    checks.startRun(frames);
    verdict.reset();
    resumeNext = false;
    reconnecting = false;
    bytesInFlight = 0;
    progress->startRun();
    serialIO->resetLineStats();
    emit progressStarted(queue.total());

    connectRun = run.connect;
    linesAfter = run.linesAfter;
    if (!run.linesBefore.isEmpty()) {
        state = State::Preparing;
        serialIO->driveLines(run.linesBefore);
        return;
    }
    connectTarget();
}

void TaskRunner::connectTarget()
{
    if (!connectRun) {
        complete();
        return;
    }
    state = State::Connecting;
    connection->connectTarget(false);
}

void TaskRunner::onLinesDriven(const QString &error, int refused)
{
    Q_UNUSED(refused) // each refusal is in the traces
    if (state == State::Preparing) {
        if (!error.isEmpty()) {
            // The port did not open: nothing can be driven after the run either.
            linesAfter = LineSequence();
            finish(RunOutcome::PortError, error);
            return;
        }
        if (cancelRequested) {
            finish(RunOutcome::Cancelled, tr("已中断：设备尚未连接"));
            return;
        }
        connectTarget();
        return;
    }
    if (state == State::Finishing) {
        state = State::Idle;
        serialIO->flushTraces();
        emit runFinished(endOutcome, endText);
    }
}

void TaskRunner::reportEnd(RunOutcome outcome, const QString &text)
{
    serialIO->flushTraces();
    if (linesAfter.isEmpty()) {
        state = State::Idle;
        emit runFinished(outcome, text);
        return;
    }
    // Held until the lines are driven: the front end takes the run for over when it hears of
    // its end, and a board reset must not overlap the next run.
    state = State::Finishing;
    endOutcome = outcome;
    endText = text;
    const LineSequence after = linesAfter;
    linesAfter = LineSequence();
    serialIO->driveLines(after);
}

bool TaskRunner::selectPort(const QString &portName, qint32 baud, bool applyBaud)
{
    if (portName.isEmpty()) {
        serialIO->closePort();
        return false;
    }
    if (serialIO->portName() != portName) {
        emit portApplied(portName);
        serialIO->closePort();
        serialIO->setPortName(portName);
        serialIO->setBaudRate(baud);
        // Nothing is known of what the device was asked before: another program, or an
        // earlier run of this one, may have left answers on their way. Nor of how its target
        // answers.
        late.forgetPast();
        late.forgetTarget();
        connection->forgetTarget();
    } else if (applyBaud && baud > 0 && serialIO->baudRate() != baud) {
        serialIO->setBaudRate(baud);
        // What was on its way at the other rate is noise at this one.
        late.forgetPast();
    }
    if (applyBaud && baud > 0)
        baudRateValue = baud;
    // Otherwise the port already in use keeps its rate: a rate changed in the list alone is not
    // applied.
    return true;
}

Frame TaskRunner::frameInFlight() const
{
    if (checks.checking())
        return checks.current();
    return queue.headFrame();
}

void TaskRunner::write(const Frame &frame, int exactDataLength, int lateAllowance)
{
    late.written(frame);
    lastWritten = frame;
    // A frame of the run that may go again is given up when its answer is overdue against
    // answers to requests of its kind, long before its full wait: a lost answer then costs
    // little.
    const bool task = state == State::Running;
    const int overdueMs = task && lossMayRetry() ? retries.overdueMs(frame) : 0;
    if (task)
        retries.sent(frame, steadyNs());
    bytesInFlight = 0;
    // A copy of the barrier's answer may still come: it answers none of the run's frames.
    const int foreign = task ? connection->barriers().frameWritten() : -1;
    // A frame that never goes twice is given time for a slow first reply as well: a false
    // time-out would leave it unconfirmed, a longer wait costs only when no answer comes.
    const FrameRetries::AfterLoss after = FrameRetries::afterLoss(frame);
    const int extraMs = task && (after == FrameRetries::AfterLoss::Unconfirmed ||
                                 after == FrameRetries::AfterLoss::GiveUp)
                            ? FirstReplyMs
                            : 0;
    serialIO->sendExpecting(frame, exactDataLength, lateAllowance, overdueMs, foreign, extraMs);
}

void TaskRunner::sendBarrier(RunConnection::Purpose purpose)
{
    state = State::Connecting;
    connection->drain(purpose);
}

void TaskRunner::sendNextTask()
{
    if (queue.finished())
        return;
    // After a reconnect a chunk goes as the first of what is left of its image, with its own
    // address; the image is then read back whole before it counts.
    const Frame head = queue.headFrame(resumeNext);
    if (resumeNext)
        checks.resumed(queue.head());
    resumeNext = false;
    checks.writing(queue.head());
    write(head);
}

void TaskRunner::sendSideFrame()
{
    const Frame frame = checks.current(resumeNext);
    resumeNext = false;
    write(frame);
}

void TaskRunner::onLateAnswer(quint8 status, bool copy)
{
    if (copy)
        connection->barriers().copySeen();
    if (!noRun())
        late.lateSeen(status, copy);
    else
        late.forgetPast();
}

void TaskRunner::onReceived(const QByteArray &rsp)
{
    qCDebug(lcEngine).noquote() << "received" << FrameView(lastWritten).code()
                                << rsp.toHex().toUpper();
    late.answered();
    if (noRun() || state == State::Preparing)
        return; // an answer for no run

    const FrameView response(rsp);
    const quint8 status = response.status();
    // The lengths of the target's answers, for barriers unlike them; a barrier's own answer is
    // not one of them (counted, each barrier would grow by a word on the last).
    if (!(state == State::Connecting && connection->readingBarrier()))
        late.observed(qMax(0, int(response.length()) - BodyChecksumSize));
    // Answers that came right behind this one: later than it, so they count after it.
    for (const SerialIOHelper::Behind &behind : serialIO->lateBehindAnswer())
        onLateAnswer(behind.status, behind.copy);

    if (state == State::Connecting) {
        connection->received(status, cancelRequested);
        return;
    }
    if (state != State::Running)
        return;

    if (late.refusal() != 0) {
        finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
        return;
    }
    if (status == 1 || status == 2) {
        // The target says the request came damaged and it did nothing: it goes again as it was.
        if (retries.retriesLeft() && !cancelRequested) {
            const int attempt = retries.retry();
            const QString cause = statusText(status);
            emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(cause));
            emit retrying(queue.head(), cause, attempt, retries.limit());
            write(lastWritten);
            return;
        }
        finish(RunOutcome::ErrorStatus, statusText(status));
        return;
    }
    if (status != 0) {
        finish(RunOutcome::ErrorStatus, statusText(status));
        return;
    }
    retries.answered(steadyNs());
    retries.frameAnswered();
    if (checks.checking())
        sideAnswered(rsp);
    else
        headAnswered(rsp);
}

void TaskRunner::inStep(RunConnection::Purpose purpose)
{
    if (state != State::Connecting)
        return;
    state = State::Running;
    if (late.refusal() != 0) {
        finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
        return;
    }
    if (late.outOfStep()) {
        finish(RunOutcome::BadResponse,
               tr("错误：设备的应答与请求错位（有请求收到了不止一个应答），结果不可信"));
        return;
    }
    if (verdict) {
        finishWithVerdict();
        return;
    }
    if (purpose == RunConnection::Purpose::Closing)
        complete();
    else
        carryOn();
}

void TaskRunner::finishWithVerdict()
{
    const Verdict v = *verdict;
    verdict.reset();
    if (v.show)
        emit memReady(v.shown);
    finish(v.outcome, v.text);
}

void TaskRunner::headAnswered(const QByteArray &rsp)
{
    const bool lastEndsConversation = queue.headIsLast() && endsConversation(queue.headFrame());
    const int answered = queue.head();
    actOnAnswer(rsp);
    if (noRun() || verdict)
        return; // the answer ended the run, or will once the line is known in step
    const bool checking = checks.dueAfter(answered);
    if (checking)
        emit showMessage(tr("正在回读续传的镜像"));
    if (lastEndsConversation && !checking) {
        complete();
        return;
    }
    carryOn();
    // Reports to the front end go out after the next frame, never in its way.
    if (!noRun())
        progress->report(false);
}

void TaskRunner::sideAnswered(const QByteArray &rsp)
{
    bool again = false;
    const std::optional<RunAnswers::Failure> failure = checks.answered(rsp, &again);
    if (again)
        emit showMessage(tr("续传的镜像不符（%1），从第一块重新烧录").arg(failure->text));
    else if (failure) {
        failRead(failure->outcome, failure->text);
        return;
    }
    carryOn();
}

void TaskRunner::carryOn()
{
    if (checks.checking()) {
        if (cancelRequested) {
            finish(RunOutcome::Cancelled, cancelledText());
            return;
        }
        if (connection->barriers().neededBefore(frameInFlight())) {
            sendBarrier(RunConnection::Purpose::BeforeFrame);
            return;
        }
        state = State::Running;
        sendSideFrame();
        return;
    }
    // Verification reads of bytes that a check has read back since they were written are done.
    while (const TaskRun::ReadBack *readBack = queue.readBackAtHead()) {
        if (!checks.covers(readBack->address, readBack->expected.size()))
            break;
        queue.advance();
        readBackPassed();
    }
    if (queue.finished()) {
        if (connection->barriers().neededAtEnd(queue.total())) {
            // The run is complete only once every answer to its frames is known to have come
            // in step (none was taken for another frame's), and none refused anything.
            sendBarrier(RunConnection::Purpose::Closing);
            return;
        }
        complete();
        return;
    }
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, cancelledText());
        return;
    }
    if (connection->barriers().neededBefore(queue.headFrame())) {
        sendBarrier(RunConnection::Purpose::BeforeFrame);
        return;
    }
    state = State::Running;
    sendNextTask();
}

void TaskRunner::complete()
{
    progress->report(true);
    emit progressFinished();
    const QString done = tr("任务运行完成");
    emit showMessage(done);
    reportEnd(RunOutcome::Completed, done);
}

void TaskRunner::failRead(RunOutcome outcome, const QString &text, const QByteArray &shown,
                          bool show)
{
    verdict = Verdict{outcome, text, shown, show};
    sendBarrier(RunConnection::Purpose::Verdict);
}

void TaskRunner::actOnAnswer(const QByteArray &rsp)
{
    const Frame head = queue.headFrame();
    const FrameView request(head);
    const FrameView response(rsp);
    const TaskRun::ReadBack *readBackAtHead = queue.readBackAtHead();
    const bool readBack = readBackAtHead != nullptr;
    if (const std::optional<RunAnswers::Failure> failure =
            RunAnswers::check(head, rsp, readBackAtHead)) {
        failRead(failure->outcome, failure->text, response.data(), failure->showData);
        return;
    }

    queue.advance();

    if (isRead(head, ReadRegister)) {
        emit registerValueRead(*response.word(0));
    } else if (isRead(head, ReadMemory) && !readBack) {
        emit memReady(response.data());
    } else if (request.code() == Write &&
               request.word(0) == std::optional<quint32>(UartConfigAddress)) {
        // The target answered at the old rate and listens at the new one from now on.
        const qint32 baud = pendingBaudValue;
        serialIO->setBaudRate(baud);
        baudRateValue = baud;
        emit baudSwitched(baud);
    }
    bytesInFlight = 0;
    progress->moved(queue.done(), 0);
    if (readBack) {
        readBackPassed();
        return;
    }
    // The end of the queue is said at once; other reports wait until the next frame is on its
    // way (headAnswered).
    if (queue.finished())
        progress->report(true);
}

void TaskRunner::readBackPassed()
{
    queue.readBackPassed();
    progress->moved(queue.done(), 0);
    // The read-back's beginning is said at once, its end too.
    if (queue.finished() || queue.readBacksPassed() == 1 || !queue.readBacksLeft())
        progress->report(true);
    if (!queue.readBacksLeft())
        emit showMessage(tr("校验成功"));
}

void TaskRunner::onReceiving(qint64 dataBytes)
{
    // Only the frames of the run count: a handshake's or a barrier's answer is no progress.
    if (state != State::Running || checks.checking())
        return;
    bytesInFlight = dataBytes;
    progress->moved(queue.done(), bytesInFlight);
    progress->report(false);
}

void TaskRunner::onLinkTimeout()
{
    if (noRun() || state == State::Preparing)
        return;
    // The answer may still come, at any time.
    late.timedOut();
    if (state == State::Connecting) {
        if (late.refusal() != 0 && connection->purpose() != RunConnection::Purpose::Opening) {
            finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
            return;
        }
        connection->timedOut(cancelRequested, retries.retriesLeft());
        return;
    }
    if (late.refusal() != 0) {
        finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
        return;
    }
    answerLost(tr("无应答"));
}

void TaskRunner::onQuiet(bool reached)
{
    if (state == State::Connecting)
        connection->quiet(reached);
}

bool TaskRunner::lossMayRetry() const
{
    const Frame frame = frameInFlight();
    if (frame.isEmpty() || !retries.retriesLeft() || cancelRequested)
        return false;
    const FrameRetries::AfterLoss after = FrameRetries::afterLoss(frame);
    return after == FrameRetries::AfterLoss::Repeat || after == FrameRetries::AfterLoss::Resume;
}

void TaskRunner::answerLost(const QString &cause)
{
    const Frame frame = frameInFlight();
    if (lossMayRetry()) {
        reconnect(cause, FrameRetries::afterLoss(frame) == FrameRetries::AfterLoss::Resume);
        return;
    }
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, cancelledText());
        return;
    }
    if (FrameRetries::afterLoss(frame) == FrameRetries::AfterLoss::Unconfirmed) {
        finish(RunOutcome::Unconfirmed, RunAnswers::unconfirmed(frameInFlight()));
        return;
    }
    finish(RunOutcome::TimedOut, tr("操作超时"));
}

QString TaskRunner::cancelledText() const
{
    return tr("已中断：%1/%2 帧已完成").arg(queue.done()).arg(queue.total());
}

void TaskRunner::reconnect(const QString &cause, bool resume)
{
    const int attempt = retries.retry();
    emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(cause));
    emit retrying(queue.head(), cause, attempt, retries.limit());
    // Answers of the frame given up may still come: the handshake, then a barrier, drain them
    // before the frame goes again.
    late.reconnecting();
    resumeNext = resume;
    if (resume && checks.checking())
        checks.goBack();
    else if (resume)
        queue.moveTo(queue.frames().resumeFrom(queue.head()));
    reconnecting = true;
    state = State::Connecting;
    connection->connectTarget(true);
}

void TaskRunner::onLinkError(const QString &err)
{
    // The link refused the frame before writing any of it: no answer can come for it.
    late.notWritten();
    if (noRun() || state == State::Preparing)
        return;
    finish(RunOutcome::PortError, err);
}

void TaskRunner::onPortLost(const QString &name)
{
    if (noRun() || state == State::Preparing)
        return;
    // A network port says why (the server busy, the connection reset), its URL first.
    const QString why = serialIO->networkLossReason();
    const QString lost = tr("串口已断开：%1")
                             .arg(!why.isEmpty()   ? why
                                  : name.isEmpty() ? runPort
                                                   : name);
    // Whatever comes back under the name may be another board: only a device that proves to be
    // the same one gets the rest of the run.
    const Frame frame = frameInFlight();
    const bool frameInFlightNow = state == State::Running && !frame.isEmpty();
    if (frameInFlightNow && !lossMayRetry()) {
        if (FrameRetries::afterLoss(frame) == FrameRetries::AfterLoss::Unconfirmed)
            finish(RunOutcome::Unconfirmed, RunAnswers::unconfirmed(frame));
        else
            finish(RunOutcome::PortLost, lost);
        return;
    }
    if (!retries.retriesLeft() || cancelRequested) {
        finish(RunOutcome::PortLost, lost);
        return;
    }
    if (!connection->awaitPort()) {
        finish(RunOutcome::PortLost, tr("%1（无法确认重新出现的是同一设备，不再发送）").arg(lost));
        return;
    }
    const int attempt = retries.retry();
    emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(lost));
    emit retrying(queue.head(), lost, attempt, retries.limit());
    late.reconnecting();
    // The target may have been reset with the adapter: the image under way starts again from
    // its first chunk, every image before it is read back.
    resumeNext = false;
    queue.moveTo(checks.deviceBack(queue.head()));
    reconnecting = true;
    state = State::Connecting;
}

void TaskRunner::onOverdue()
{
    if (state != State::Running || !lossMayRetry())
        return;
    serialIO->giveUpFrame();
    late.timedOut();
    answerLost(tr("应答逾期"));
}

void TaskRunner::onDamaged()
{
    if (state != State::Running || !lossMayRetry())
        return;
    serialIO->giveUpFrame();
    late.timedOut();
    answerLost(tr("应答受损"));
}

void TaskRunner::finish(RunOutcome outcome, const QString &message)
{
    // The last progress is always shown, before the line that ends the run.
    progress->report(true);
    // Nothing more of this run is sent: an answer still on its way finds no run.
    state = State::Idle;
    queue.clear();
    checks.clear();
    verdict.reset();
    progress->stop();
    connection->stop();
    emit showMessage(message);
    serialIO->flushTraces();
    emit indicatorChanged(TaskEngine::Indicator::Disconnected);
    emit progressFailed();
    reportEnd(outcome, message);
}
