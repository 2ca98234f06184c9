#include "engine/taskrunner.h"

#include "engine/lateanswers.h"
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

constexpr int ProgressIntervalMs = 34; // at most 30 progress reports a second (1000/30 ms, up)
constexpr qint64 PortReturnMs = 5000;  // a lost port that is back within this counts as a retry
constexpr int ReopenIntervalMs = 100;  // how often a lost port is looked for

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

} // namespace

TaskRunner::TaskRunner(SerialIOHelper *link) : serialIO(link)
{
    connect(serialIO, &SerialIOHelper::received, this, &TaskRunner::onReceived);
    connect(serialIO, &SerialIOHelper::timeout, this, &TaskRunner::onLinkTimeout);
    connect(serialIO, &SerialIOHelper::error, this, &TaskRunner::onLinkError);
    connect(serialIO, &SerialIOHelper::portLost, this, &TaskRunner::onPortLost);
    connect(serialIO, &SerialIOHelper::lateAnswer, this, &TaskRunner::onLateAnswer);
    connect(serialIO, &SerialIOHelper::overdue, this, &TaskRunner::onOverdue);
    connect(serialIO, &SerialIOHelper::damaged, this, &TaskRunner::onDamaged);
    connect(serialIO, &SerialIOHelper::linesDriven, this, &TaskRunner::onLinesDriven);
    connect(serialIO, &SerialIOHelper::receiving, this, &TaskRunner::onReceiving);
}

void TaskRunner::startTaskRun(const TaskRun &run)
{
    if (!progressFlush) {
        // Made here, on the link's thread, where it fires.
        progressFlush = new QTimer(this);
        progressFlush->setSingleShot(true);
        // A coarse timer may fire a little early: two reports would come closer than the limit.
        progressFlush->setTimerType(Qt::PreciseTimer);
        connect(progressFlush, &QTimer::timeout, this, [this] { reportProgress(true); });
        reopenTimer = new QTimer(this);
        reopenTimer->setSingleShot(true);
        connect(reopenTimer, &QTimer::timeout, this, &TaskRunner::tryReopen);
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
    handshakeLimit = run.handshakeLimit > 0
                         ? qMin(run.handshakeLimit, int(TaskEngine::HandshakeLimit))
                         : int(TaskEngine::HandshakeLimit);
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
    taskQueue = run.frames;
    readBacks = run.readBacks;
    readBacksDone = 0;
    headIndex = 0;
    taskDone = 0;
    taskTotal = taskQueue.size();
    QSet<int> runDataLengths;
    for (int i = 0; i < taskQueue.size(); ++i) {
        // Download chunks (answered without data) are known without being made.
        runDataLengths.insert(
            taskQueue.carriedBytes(i) > 0 ? 0 : LateAnswers::answerDataLength(taskQueue.at(i)));
    }
    late.startRun(runDataLengths);
    retries.startRun(run.retries);
    resumeHead = false;
    reconnecting = false;
    reopenPending = false;
    progressDirty = false;
    bytesInFlight = 0;
    progressClock.invalidate();
    serialIO->resetLineStats();
    emit progressStarted(taskTotal);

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
    handshakeCount = 1;
    sendHandshake();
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
        // earlier run of this one, may have left answers on their way.
        late.forgetPast();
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

void TaskRunner::write(const Frame &frame, int lateAllowance)
{
    late.written(frame);
    // A task frame that may go again is given up when its answer is overdue, long before its
    // full wait: a lost answer then costs little.
    const quint8 code = FrameView(frame).code();
    const bool task = state == State::Running;
    const int overdueMs = task && FrameRetries::repeatable(frame) && retries.mayRetry(frame)
                              ? retries.overdueMs(code)
                              : 0;
    if (task)
        retries.sent(code, steadyNs());
    bytesInFlight = 0;
    serialIO->sendExpecting(frame, LateAnswers::answerDataLength(frame), lateAllowance, overdueMs);
}

void TaskRunner::sendHandshake()
{
    currentCode = Handshake;
    currentParam = 0;
    currentAddress = 0;
    write(handshakeRequest());
}

void TaskRunner::sendBarrier(Barrier purpose)
{
    // A read of a few words at the RAM base changes nothing on the target, and its answer has a
    // shape that no answer still on its way can have, nor any answer of this run: whatever
    // arrives before it is late.
    const int words = late.barrierWords();
    const int allowance = late.barrierAllowance();
    state = State::Syncing;
    barrier = purpose;
    currentCode = Read;
    currentParam = ReadMemory;
    currentAddress = RamBaseAddress;
    write(memoryReadRequest(RamBaseAddress, quint16(words)), allowance);
}

void TaskRunner::sendNextTask()
{
    if (queueDone())
        return;
    // After a reconnect the head goes as the first of what is left (a download chunk carries
    // its own address then).
    const Frame head = resumeHead ? taskQueue.restartFrame(headIndex) : taskQueue.at(headIndex);
    resumeHead = false;
    const FrameView view(head);
    currentCode = view.code();
    currentParam = view.parameter();
    currentAddress = view.word(0).value_or(0);
    write(head);
}

void TaskRunner::onLateAnswer(quint8 status)
{
    if (!noRun())
        late.lateSeen(status);
    else
        late.forgetPast();
}

void TaskRunner::onReceived(const QByteArray &rsp)
{
    qCDebug(lcEngine).noquote() << "received" << currentCode << rsp.toHex().toUpper();
    late.answered();
    if (noRun() || state == State::Preparing)
        return; // an answer for no run

    const quint8 status = FrameView(rsp).status();
    // Answers that came right behind this one: later than it, so they count after it.
    const QList<quint8> behind = serialIO->lateBehindAnswer();
    auto countBehind = [this, &behind] {
        for (quint8 late : behind)
            onLateAnswer(late);
    };
    switch (state) {
    case State::Idle:
    case State::Reopening:
    case State::Preparing:
    case State::Finishing:
        return;
    case State::Connecting:
        countBehind();
        if ((status == 1 || status == 2) && handshakeCount < handshakeLimit && !cancelRequested) {
            // The handshake came damaged on the line: one more, as after no answer.
            ++handshakeCount;
            sendHandshake();
            return;
        }
        if (status != 0) {
            finish(RunOutcome::ErrorStatus, statusText(status));
            return;
        }
        if (!reconnecting) {
            serialIO->flushTraces();
            emit indicatorChanged(TaskEngine::Indicator::Connected);
            emit showMessage(tr("连接成功"));
        }
        reconnecting = false;
        if (late.barrierNeeded()) {
            // Answers to earlier requests may still come and must not be taken for those of
            // the run's frames.
            sendBarrier(Barrier::Opening);
            return;
        }
        late.ownAnswersFromNow();
        break;
    case State::Syncing:
        // Answered, even with a refusal: the target answers in order, so every earlier answer
        // has come or never will.
        late.drained();
        countBehind();
        if (late.refusal() != 0) {
            finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
            return;
        }
        if (status != 0 && barrier != Barrier::Opening) {
            // Within the run a refusal cannot be told from the late refusal of one of its own
            // frames: the run is not confirmed.
            finish(RunOutcome::ErrorStatus, statusText(status));
            return;
        }
        if (barrier == Barrier::Closing) {
            complete();
            return;
        }
        if (barrier == Barrier::BeforeFrame) {
            state = State::Running;
            sendNextTask();
            return;
        }
        break;
    case State::Running:
        countBehind();
        if (late.refusal() != 0) {
            finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
            return;
        }
        if (status != 0) {
            // Statuses 1 and 2 say the request was damaged on the line: it goes again.
            if ((status == 1 || status == 2) && retry(statusText(status)))
                return;
            finish(RunOutcome::ErrorStatus, statusText(status));
            return;
        }
        retries.answered(steadyNs());
        retries.frameAnswered();
        {
            const bool lastEndsConversation =
                headIndex + 1 == taskQueue.size() && endsConversation(taskQueue.at(headIndex));
            actOnAnswer(rsp);
            if (noRun())
                return; // the answer ended the run
            if (lastEndsConversation) {
                complete();
                return;
            }
        }
        break;
    }
    carryOn();
    // Reports to the front end go out after the next frame, never in its way.
    if (!noRun())
        reportProgress(false);
}

void TaskRunner::carryOn()
{
    if (queueDone()) {
        if (late.pastIsUnknown()) {
            // Answers came that answered nothing in flight: the run is complete only once every
            // answer to its frames is known to have come, and none refused anything.
            sendBarrier(Barrier::Closing);
            return;
        }
        complete();
        return;
    }
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, tr("已中断：%1/%2 帧已完成").arg(taskDone).arg(taskTotal));
        return;
    }
    if (late.pastIsUnknown() && endsConversation(taskQueue.at(headIndex))) {
        // After this frame nothing more can be checked at this rate.
        sendBarrier(Barrier::BeforeFrame);
        return;
    }
    state = State::Running;
    sendNextTask();
}

void TaskRunner::complete()
{
    reportProgress(true);
    emit progressFinished();
    const QString done = tr("任务运行完成");
    emit showMessage(done);
    reportEnd(RunOutcome::Completed, done);
}

void TaskRunner::actOnAnswer(const QByteArray &rsp)
{
    const FrameView response(rsp);
    const bool registerRead = currentCode == Read && currentParam == ReadRegister;
    if (registerRead && !response.word(0)) {
        finish(RunOutcome::BadResponse, badResponseText());
        return;
    }

    const bool readBack = !readBacks.isEmpty() && readBacks.first().frame == headIndex;
    if (readBack) {
        const TaskRun::ReadBack check = readBacks.takeFirst();
        const QByteArray data = response.data();
        int differs = -1;
        for (int i = 0; i < check.expected.size(); ++i) {
            if (check.skip + i >= data.size() || data.at(check.skip + i) != check.expected.at(i)) {
                differs = i;
                break;
            }
        }
        if (differs >= 0) {
            finish(RunOutcome::VerifyFailed,
                   tr("校验失败：0x%1")
                       .arg(QString::number(check.address + quint32(differs), 16).toUpper()));
            return;
        }
        ++readBacksDone;
    }

    ++headIndex;
    ++taskDone;

    switch (currentCode) {
    case Read:
        if (registerRead)
            emit registerValueRead(*response.word(0));
        else if (currentParam == ReadMemory && !readBack)
            emit memReady(response.data());
        break;
    case Write:
        if (currentAddress == UartConfigAddress) {
            // The target answered at the old rate and listens at the new one from now on.
            const qint32 baud = pendingBaudValue;
            serialIO->setBaudRate(baud);
            baudRateValue = baud;
            emit baudSwitched(baud);
        }
        break;
    default:
        break;
    }
    progressDirty = true;
    bytesInFlight = 0;
    // The read-back's beginning is said at once, the end of the queue always; other reports
    // wait until the next frame is on its way (onReceived).
    if (queueDone() || (readBack && readBacksDone == 1))
        reportProgress(true);
    if (readBack && readBacks.isEmpty()) {
        reportProgress(true);
        emit showMessage(tr("校验成功"));
    }
}

void TaskRunner::reportProgress(bool force)
{
    if (!progressDirty)
        return;
    if (!force && progressClock.isValid() && progressClock.elapsed() < ProgressIntervalMs) {
        if (!progressFlush->isActive())
            progressFlush->start(ProgressIntervalMs - int(progressClock.elapsed()));
        return;
    }
    progressFlush->stop();
    progressDirty = false;
    progressClock.start();
    emit progressChanged(taskDone, bytesInFlight);
}

void TaskRunner::onReceiving(qint64 dataBytes)
{
    // Only the frames of the run count: a handshake's or a barrier's answer is no progress.
    if (state != State::Running)
        return;
    bytesInFlight = dataBytes;
    progressDirty = true;
    reportProgress(false);
}

void TaskRunner::onLinkTimeout()
{
    if (noRun() || state == State::Reopening || state == State::Preparing)
        return;
    // The answer may still come, at any time.
    late.timedOut();
    if (state == State::Connecting) {
        if (cancelRequested) {
            finish(RunOutcome::Cancelled, tr("已中断：设备尚未连接"));
            return;
        }
        if (handshakeCount < handshakeLimit) {
            ++handshakeCount;
            sendHandshake();
            return;
        }
        finish(RunOutcome::NoAnswer, handshakeTimeoutText());
        return;
    }
    if (late.refusal() != 0) {
        finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
        return;
    }
    if (state == State::Syncing) {
        // A barrier before the run's frames (after a reconnect too) is part of connecting.
        if (barrier == Barrier::Opening && retry(tr("同步请求无应答")))
            return;
        finish(RunOutcome::TimedOut, tr("操作超时：设备未应答同步请求"));
        return;
    }
    // Answers came, but none carried what was asked: the target answered wrongly, it is not
    // silent; its answer is not sent for again.
    if (serialIO->misfitAnswers() > 0) {
        finish(RunOutcome::BadResponse, badResponseText());
        return;
    }
    if (retry(tr("无应答")))
        return;
    finish(RunOutcome::TimedOut, tr("操作超时"));
}

QString TaskRunner::badResponseText() const
{
    if (currentCode == Read && currentParam == ReadRegister)
        return tr("错误：寄存器读取的响应不完整");
    if (currentCode == Read)
        return tr("错误：内存读取的响应缺少数据");
    return tr("错误：设备的响应与请求不符");
}

QString TaskRunner::handshakeTimeoutText() const
{
    const LineStats line = serialIO->lineStats();
    if (line.badFrames > 0)
        return tr("操作超时：收到校验和错误的帧，线路可能有干扰");
    if (line.bytesReceived > 0)
        return tr("操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 %1）")
            .arg(serialIO->baudRate());
    return tr("操作超时：线路上没有任何数据，请检查电源、连线和启动模式");
}

void TaskRunner::onLinkError(const QString &err)
{
    // The link refused the frame before writing any of it: no answer can come for it.
    late.notWritten();
    if (noRun() || state == State::Preparing)
        return;
    if (reopenPending) {
        // The lost port is not back yet.
        reopenPending = false;
        if (reopenClock.elapsed() < PortReturnMs) {
            state = State::Reopening;
            reopenTimer->start(ReopenIntervalMs);
            return;
        }
        finish(RunOutcome::PortLost, tr("串口已断开：%1").arg(runPort));
        return;
    }
    finish(RunOutcome::PortError, err);
}

void TaskRunner::onPortLost(const QString &name)
{
    if (noRun() || state == State::Reopening || state == State::Preparing)
        return;
    const QString lost = tr("串口已断开：%1").arg(name.isEmpty() ? runPort : name);
    // An adapter that drops off and comes back within a few seconds (under the same name or
    // the same USB serial number) counts as one retry.
    if (!queueDone() && retries.mayRetry(taskQueue.at(headIndex))) {
        const int attempt = retries.retry();
        emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(lost));
        emit retrying(headIndex, lost, attempt, retries.limit());
        late.reconnecting();
        resumeHead = true;
        reconnecting = true;
        state = State::Reopening;
        reopenClock.start();
        reopenTimer->start(ReopenIntervalMs);
        return;
    }
    finish(RunOutcome::PortLost, lost);
}

void TaskRunner::tryReopen()
{
    if (state != State::Reopening)
        return;
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, tr("已中断：%1/%2 帧已完成").arg(taskDone).arg(taskTotal));
        return;
    }
    // The same adapter may come back under another name.
    const QString moved = SerialIOHelper::portWithSerialNumber(serialIO->usbSerialNumber());
    if (!moved.isEmpty() && moved != serialIO->portName())
        serialIO->setPortName(moved);
    state = State::Connecting;
    handshakeCount = 1;
    reopenPending = true;
    sendHandshake(); // opens the port; if it is not back, onLinkError says so at once
    reopenPending = false;
}

bool TaskRunner::headMayRetry() const
{
    return !queueDone() && retries.mayRetry(taskQueue.at(headIndex));
}

bool TaskRunner::retry(const QString &cause)
{
    if (!headMayRetry() || cancelRequested)
        return false;
    const int attempt = retries.retry();
    emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(cause));
    emit retrying(headIndex, cause, attempt, retries.limit());
    // Answers of the frame given up may still come: the handshake, then a barrier, drain them
    // before the frame goes again.
    late.reconnecting();
    resumeHead = true;
    reconnecting = true;
    state = State::Connecting;
    handshakeCount = 1;
    sendHandshake();
    return true;
}

void TaskRunner::onOverdue()
{
    if (state != State::Running || !headMayRetry())
        return;
    serialIO->giveUpFrame();
    late.timedOut();
    retry(tr("应答逾期"));
}

void TaskRunner::onDamaged()
{
    if (state != State::Running || !headMayRetry())
        return;
    serialIO->giveUpFrame();
    late.timedOut();
    retry(tr("应答受损"));
}

void TaskRunner::finish(RunOutcome outcome, const QString &message)
{
    // The last progress is always shown, before the line that ends the run.
    reportProgress(true);
    // Nothing more of this run is sent: an answer still on its way finds no run.
    state = State::Idle;
    taskQueue = FrameList();
    headIndex = 0;
    readBacks.clear();
    progressFlush->stop();
    reopenTimer->stop();
    emit showMessage(message);
    serialIO->flushTraces();
    emit indicatorChanged(TaskEngine::Indicator::Disconnected);
    emit progressFailed();
    reportEnd(outcome, message);
}
