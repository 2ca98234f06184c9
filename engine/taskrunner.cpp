#include "engine/taskrunner.h"

#include "engine/progressreporter.h"
#include "engine/readbacks.h"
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

constexpr qint64 PortReturnMs = 5000; // a lost device that is back within this counts as a retry
constexpr int ReopenIntervalMs = 100; // how often a lost port is looked for
// A target that answers reads short drains when nothing has come for as long as the longest
// answer of the protocol may take (a download or erase), at most this long in all.
constexpr int QuietMarginMs = 100;
constexpr int QuietLimitFactor = 10;
constexpr int LargestChunk = 1024; // image bytes of the longest download request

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
    connect(serialIO, &SerialIOHelper::quiet, this, &TaskRunner::onQuiet);
}

void TaskRunner::startTaskRun(const TaskRun &run)
{
    if (!progress) {
        // Made here, on the link's thread, where their timers fire.
        progress = new ProgressReporter(this);
        connect(progress, &ProgressReporter::progress, this, &TaskRunner::progressChanged);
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
        // Download chunks (answered without data of their own) are known without being made.
        runDataLengths.insert(
            taskQueue.carriedBytes(i) > 0 ? 0 : LateAnswers::answerDataLength(taskQueue.at(i)));
    }
    late.startRun(runDataLengths);
    retries.startRun(run.retries);
    checks.startRun(taskQueue);
    side.clear();
    verdict.reset();
    drainedSinceFrame = false;
    barrierDataLength = -1;
    resumeNext = false;
    reconnecting = false;
    bytesInFlight = 0;
    progress->startRun();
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
        // earlier run of this one, may have left answers on their way. Nor of how its target
        // answers.
        late.forgetPast();
        late.forgetTarget();
        readsUnusable = false;
        targetCopies = false;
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
    if (!side.isEmpty()) {
        const ImageChecks::SideFrame &f = side.first();
        return f.isChunk() ? f.source->frame(f.chunk) : f.read;
    }
    return queueDone() ? Frame() : taskQueue.at(headIndex);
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
    const int foreign = task && drainedSinceFrame ? barrierDataLength : -1;
    if (task)
        drainedSinceFrame = false;
    serialIO->sendExpecting(frame, exactDataLength, lateAllowance, overdueMs, foreign);
}

void TaskRunner::sendHandshake()
{
    write(handshakeRequest());
}

void TaskRunner::sendBarrier(Barrier purpose)
{
    barrier = purpose;
    if (readsUnusable) {
        waitForQuiet(QString());
        return;
    }
    // A read of a few words at the RAM base changes nothing on the target, and its answer has a
    // shape that no answer still on its way can have, nor any answer of this run: whatever
    // arrives before it is late.
    const int words = late.barrierWords();
    state = State::Syncing;
    barrierDataLength = 4 * words;
    write(memoryReadRequest(RamBaseAddress, quint16(words)), barrierDataLength,
          late.barrierAllowance());
}

void TaskRunner::waitForQuiet(const QString &why)
{
    // No read of this target can prove the line drained: a quiet line does. Before the run's
    // frames the longest answer of any earlier request may still be on its way; within the run
    // only a barrier's (its answer came, or the one before it was late).
    if (!why.isEmpty() && !readsUnusable) {
        readsUnusable = true;
        serialIO->traceNote(
            QStringLiteral("%1: the line counts as drained once it is quiet").arg(why));
    }
    state = State::Draining;
    const Frame longest =
        barrier == Barrier::Opening
            ? downloadChunkRequest(Flash, true, FlashBaseAddress, QByteArray(LargestChunk, '\0'))
            : memoryReadRequest(RamBaseAddress, quint16(late.barrierWords()));
    const int quietMs =
        SerialIOHelper::responseTimeout(longest, serialIO->baudRate()) + QuietMarginMs;
    serialIO->drainQuiet(quietMs, QuietLimitFactor * quietMs);
}

void TaskRunner::sendNextTask()
{
    if (queueDone())
        return;
    // After a reconnect a chunk goes as the first of what is left of its image, with its own
    // address; the image is then read back whole before it counts.
    const Frame head = resumeNext ? taskQueue.restartFrame(headIndex) : taskQueue.at(headIndex);
    if (resumeNext)
        checks.resumed(headIndex);
    resumeNext = false;
    checks.writing(headIndex);
    write(head);
}

void TaskRunner::sendSideFrame()
{
    const ImageChecks::SideFrame &f = side.first();
    Frame frame = f.read;
    if (f.isChunk())
        frame = resumeNext ? f.source->restartFrame(f.chunk) : f.source->frame(f.chunk);
    resumeNext = false;
    write(frame);
}

void TaskRunner::onLateAnswer(quint8 status, bool copy)
{
    if (copy && !targetCopies) {
        targetCopies = true;
        serialIO->traceNote(QStringLiteral(
            "the target sends copies of its answers: a barrier goes before every frame"));
    }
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
    late.observed(qMax(0, int(response.length()) - BodyChecksumSize));
    // Answers that came right behind this one: later than it, so they count after it.
    for (const SerialIOHelper::Behind &behind : serialIO->lateBehindAnswer())
        onLateAnswer(behind.status, behind.copy);

    switch (state) {
    case State::Idle:
    case State::Reopening:
    case State::Preparing:
    case State::Finishing:
    case State::Draining:
        return;
    case State::Connecting:
        if ((status == 1 || status == 2) && handshakeCount < handshakeLimit && !cancelRequested) {
            // The handshake came damaged to the target: one more, as after no answer.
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
        carryOn();
        return;
    case State::Syncing:
        if (status != 0 && barrier != Barrier::Opening) {
            // Refused: the barrier's own refusal, or the late refusal of a frame of the run
            // followed by the barrier's answer. Only a quiet line after it tells.
            waitForQuiet(QStringLiteral("the target refuses memory reads"));
            return;
        }
        if (status != 0 && !readsUnusable) {
            readsUnusable = true;
            serialIO->traceNote(QStringLiteral("the target refuses memory reads: later barriers "
                                               "wait for a quiet line"));
        }
        barrierAnswered(status);
        return;
    case State::Running:
        break;
    }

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
            emit retrying(headIndex, cause, attempt, retries.limit());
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
    if (!side.isEmpty())
        sideAnswered(rsp);
    else
        headAnswered(rsp);
}

void TaskRunner::barrierAnswered(quint8 status)
{
    // Answered, even with a refusal: the target answers in order, so every earlier answer has
    // come or never will.
    late.drained();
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
        const Verdict v = *verdict;
        verdict.reset();
        if (v.show)
            emit memReady(v.shown);
        finish(v.outcome, v.text);
        return;
    }
    drainedSinceFrame = true;
    if (state == State::Draining)
        barrierDataLength = -1; // no answer of the quiet line's to copy
    switch (barrier) {
    case Barrier::Closing:
    case Barrier::Verdict:
        complete();
        return;
    case Barrier::BeforeFrame:
    case Barrier::Opening:
        carryOn();
        return;
    }
}

void TaskRunner::onQuiet(bool reached)
{
    if (state != State::Draining)
        return;
    if (!reached) {
        finish(RunOutcome::TimedOut,
               tr("操作超时：线路上一直有数据，无法确认之前的应答已全部到达"));
        return;
    }
    barrierAnswered(0);
}

void TaskRunner::headAnswered(const QByteArray &rsp)
{
    const bool lastEndsConversation =
        headIndex + 1 == taskQueue.size() && endsConversation(taskQueue.at(headIndex));
    const int answered = headIndex;
    actOnAnswer(rsp);
    if (noRun() || verdict)
        return; // the answer ended the run, or will once the line is known in step
    side = checks.dueAfter(answered);
    if (!side.isEmpty())
        emit showMessage(tr("正在回读续传的镜像"));
    if (lastEndsConversation && side.isEmpty()) {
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
    const ImageChecks::SideFrame f = side.takeFirst();
    if (!f.isChunk()) {
        const TaskRun::ReadBack check = f.check();
        const QByteArray data = FrameView(rsp).data();
        if (ReadBacks::isShort(check, data)) {
            failRead(RunOutcome::BadResponse,
                     tr("错误：内存读取的响应不完整：收到 %1 字节，请求 %2 字节")
                         .arg(data.size())
                         .arg(check.skip + check.expected.size()));
            return;
        }
        const int differs = ReadBacks::firstDifference(check, data);
        if (differs >= 0) {
            const QString where = QString::number(check.address + quint32(differs), 16).toUpper();
            if (checks.secondAttempt()) {
                failRead(RunOutcome::VerifyFailed, tr("校验失败：0x%1").arg(where));
                return;
            }
            // What a first chunk in the middle of an image did is the target's: the image goes
            // again from its first chunk.
            emit showMessage(tr("续传的镜像在 0x%1 处不符，从第一块重新烧录").arg(where));
            side = checks.again(-1);
        } else if (side.isEmpty()) {
            checks.passed();
        }
    }
    carryOn();
}

void TaskRunner::carryOn()
{
    if (!side.isEmpty()) {
        if (cancelRequested) {
            finish(RunOutcome::Cancelled, cancelledText());
            return;
        }
        if (targetCopies && !drainedSinceFrame) {
            sendBarrier(Barrier::BeforeFrame);
            return;
        }
        state = State::Running;
        sendSideFrame();
        return;
    }
    // Verification reads of bytes that a check has read back since they were written are done.
    while (!queueDone() && !readBacks.isEmpty() && readBacks.first().frame == headIndex &&
           checks.covers(readBacks.first().address, readBacks.first().expected.size())) {
        ++headIndex;
        ++taskDone;
        readBackPassed();
    }
    if (queueDone()) {
        if (taskTotal > 0 && !drainedSinceFrame) {
            // The run is complete only once every answer to its frames is known to have come
            // in step (none was taken for another frame's), and none refused anything.
            sendBarrier(Barrier::Closing);
            return;
        }
        complete();
        return;
    }
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, cancelledText());
        return;
    }
    const FrameRetries::AfterLoss after = FrameRetries::afterLoss(taskQueue.at(headIndex));
    if (!drainedSinceFrame && (targetCopies || after == FrameRetries::AfterLoss::Unconfirmed ||
                               after == FrameRetries::AfterLoss::GiveUp)) {
        // A frame that never goes twice goes only on a line known to be in step, so that no
        // copy of an earlier answer can pass for its own; with a target that sends copies,
        // every frame does.
        sendBarrier(Barrier::BeforeFrame);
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

bool TaskRunner::readAnswerUsable(const QByteArray &rsp, bool readBack)
{
    const int asked = LateAnswers::answerDataLength(taskQueue.at(headIndex));
    const QByteArray data = FrameView(rsp).data();
    if (data.size() > asked) {
        failRead(RunOutcome::BadResponse,
                 tr("错误：内存读取的响应比请求的长：收到 %1 字节，请求 %2 字节")
                     .arg(data.size())
                     .arg(asked));
        return false;
    }
    if (data.size() < asked) {
        // What came is shown, and said to be short; it never passes a verification.
        failRead(RunOutcome::BadResponse,
                 tr("错误：内存读取的响应不完整：收到 %1 字节，请求 %2 字节")
                     .arg(data.size())
                     .arg(asked),
                 data, !readBack);
        return false;
    }
    return true;
}

void TaskRunner::failRead(RunOutcome outcome, const QString &text, const QByteArray &shown,
                          bool show)
{
    verdict = Verdict{outcome, text, shown, show};
    sendBarrier(Barrier::Verdict);
}

void TaskRunner::actOnAnswer(const QByteArray &rsp)
{
    const Frame head = taskQueue.at(headIndex);
    const FrameView request(head);
    const FrameView response(rsp);
    const bool registerRead = isRead(head, ReadRegister);
    if (registerRead && !response.word(0)) {
        finish(RunOutcome::BadResponse, tr("错误：寄存器读取的响应不完整"));
        return;
    }
    const bool readBack = !readBacks.isEmpty() && readBacks.first().frame == headIndex;
    if (isRead(head, ReadMemory) && !readAnswerUsable(rsp, readBack))
        return;
    if (readBack) {
        const TaskRun::ReadBack check = readBacks.first();
        const int differs = ReadBacks::firstDifference(check, response.data());
        if (differs >= 0) {
            failRead(RunOutcome::VerifyFailed,
                     tr("校验失败：0x%1")
                         .arg(QString::number(check.address + quint32(differs), 16).toUpper()));
            return;
        }
    }

    ++headIndex;
    ++taskDone;

    if (registerRead) {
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
    progress->moved(taskDone, 0);
    if (readBack) {
        readBackPassed();
        return;
    }
    // The end of the queue is said at once; other reports wait until the next frame is on its
    // way (headAnswered).
    if (queueDone())
        progress->report(true);
}

void TaskRunner::readBackPassed()
{
    readBacks.takeFirst();
    ++readBacksDone;
    progress->moved(taskDone, 0);
    // The read-back's beginning is said at once, its end too.
    if (queueDone() || readBacksDone == 1 || readBacks.isEmpty())
        progress->report(true);
    if (readBacks.isEmpty())
        emit showMessage(tr("校验成功"));
}

void TaskRunner::onReceiving(qint64 dataBytes)
{
    // Only the frames of the run count: a handshake's or a barrier's answer is no progress.
    if (state != State::Running || !side.isEmpty())
        return;
    bytesInFlight = dataBytes;
    progress->moved(taskDone, bytesInFlight);
    progress->report(false);
}

void TaskRunner::onLinkTimeout()
{
    if (noRun() || state == State::Reopening || state == State::Preparing ||
        state == State::Draining)
        return;
    // The answer may still come, at any time.
    late.timedOut();
    if (state == State::Connecting) {
        if (cancelRequested) {
            finish(RunOutcome::Cancelled,
                   reconnecting ? cancelledText() : tr("已中断：设备尚未连接"));
            return;
        }
        if (handshakeCount < handshakeLimit) {
            ++handshakeCount;
            sendHandshake();
            return;
        }
        finish(reconnecting ? RunOutcome::TimedOut : RunOutcome::NoAnswer, handshakeTimeoutText());
        return;
    }
    if (late.refusal() != 0) {
        finish(RunOutcome::ErrorStatus, statusText(late.refusal()));
        return;
    }
    if (state == State::Syncing) {
        if (serialIO->misfitAnswers() > 0) {
            // The target answered the read, with less (or more) than it asked for.
            waitForQuiet(QStringLiteral("the target answers memory reads with another length "
                                        "than asked"));
            return;
        }
        if (verdict) {
            // The read's own failure stands.
            const Verdict v = *verdict;
            verdict.reset();
            finish(v.outcome, v.text);
            return;
        }
        // A barrier before the run's frames (after a reconnect too) is part of connecting.
        if (barrier == Barrier::Opening && retries.retriesLeft() && !cancelRequested) {
            reconnect(tr("同步请求无应答"), resumeNext);
            return;
        }
        finish(RunOutcome::TimedOut, tr("操作超时：设备未应答同步请求"));
        return;
    }
    answerLost(tr("无应答"));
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
        finish(RunOutcome::Unconfirmed, unconfirmedText());
        return;
    }
    finish(RunOutcome::TimedOut, tr("操作超时"));
}

QString TaskRunner::unconfirmedText() const
{
    if (FrameView(frameInFlight()).code() == Write)
        return tr("无应答：写入可能已执行，也可能未执行（不会重复写入）");
    return tr("无应答：读取可能已在目标上执行（寄存器读取不会重复）");
}

QString TaskRunner::cancelledText() const
{
    return tr("已中断：%1/%2 帧已完成").arg(taskDone).arg(taskTotal);
}

void TaskRunner::reconnect(const QString &cause, bool resume)
{
    const int attempt = retries.retry();
    emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(cause));
    emit retrying(headIndex, cause, attempt, retries.limit());
    // Answers of the frame given up may still come: the handshake, then a barrier, drain them
    // before the frame goes again.
    late.reconnecting();
    resumeNext = resume;
    reconnecting = true;
    state = State::Connecting;
    handshakeCount = 1;
    // Should the handshakes run out, what this attempt saw says why: not the answers before.
    serialIO->resetLineStats();
    sendHandshake();
}

QString TaskRunner::handshakeTimeoutText() const
{
    // What this attempt to connect showed: earlier answers say nothing of the line now.
    const LineStats line = serialIO->lineStats();
    if (line.badFrames > 0)
        return tr("操作超时：收到校验和错误的帧，线路可能有干扰");
    if (line.garbage())
        return tr("操作超时：收到的数据无法组成帧，可能是波特率不匹配（当前 %1）")
            .arg(serialIO->baudRate());
    if (reconnecting)
        return tr("操作超时");
    return tr("操作超时：线路上没有任何数据，请检查电源、连线和启动模式");
}

void TaskRunner::onLinkError(const QString &err)
{
    // The link refused the frame before writing any of it: no answer can come for it.
    late.notWritten();
    if (noRun() || state == State::Preparing || state == State::Reopening)
        return;
    finish(RunOutcome::PortError, err);
}

void TaskRunner::onPortLost(const QString &name)
{
    if (noRun() || state == State::Reopening || state == State::Preparing)
        return;
    const QString lost = tr("串口已断开：%1").arg(name.isEmpty() ? runPort : name);
    // Whatever comes back under the name may be another board: only a device that proves to be
    // the same one (a USB adapter's serial number) gets the rest of the run.
    lostIdentity = serialIO->portIdentity();
    if (lostIdentity.isEmpty()) {
        finish(RunOutcome::PortLost, tr("%1（无法确认重新出现的是同一设备，不再发送）").arg(lost));
        return;
    }
    const Frame frame = frameInFlight();
    const bool frameInFlightNow = state == State::Running && !frame.isEmpty();
    if (frameInFlightNow && !lossMayRetry()) {
        if (FrameRetries::afterLoss(frame) == FrameRetries::AfterLoss::Unconfirmed)
            finish(RunOutcome::Unconfirmed, unconfirmedText());
        else
            finish(RunOutcome::PortLost, lost);
        return;
    }
    if (!retries.retriesLeft() || cancelRequested) {
        finish(RunOutcome::PortLost, lost);
        return;
    }
    const int attempt = retries.retry();
    emit showMessage(tr("重试 %1/%2：%3").arg(attempt).arg(retries.limit()).arg(lost));
    emit retrying(headIndex, lost, attempt, retries.limit());
    late.reconnecting();
    // The target may have been reset with the adapter: the image under way starts again from
    // its first chunk, and is read back whole.
    if (frameInFlightNow && FrameView(frame).code() == Download) {
        if (!side.isEmpty()) {
            side = checks.again(-1);
        } else if (const std::optional<FrameList::ImageSpan> span =
                       taskQueue.imageSpan(headIndex)) {
            side = checks.again(headIndex);
            taskDone += span->last + 1 - headIndex;
            headIndex = span->last + 1;
        }
        resumeNext = false;
    } else {
        resumeNext = frameInFlightNow && FrameView(frame).code() == Download;
    }
    reconnecting = true;
    state = State::Reopening;
    reopenClock.start();
    reopenTimer->start(ReopenIntervalMs);
}

void TaskRunner::tryReopen()
{
    if (state != State::Reopening)
        return;
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, cancelledText());
        return;
    }
    const QString lost = tr("串口已断开：%1").arg(runPort);
    // The same adapter may come back under another name.
    const QString moved = SerialIOHelper::portWithIdentity(lostIdentity);
    if (!moved.isEmpty() && moved != serialIO->portName())
        serialIO->setPortName(moved);
    QString error;
    if (!serialIO->openPort(&error)) {
        if (reopenClock.elapsed() < PortReturnMs) {
            reopenTimer->start(ReopenIntervalMs);
            return;
        }
        finish(RunOutcome::PortLost, lost);
        return;
    }
    if (serialIO->portIdentity() != lostIdentity) {
        // Another device under the name: nothing of this run is for it.
        serialIO->closePort();
        finish(RunOutcome::PortLost, tr("%1（重新出现的是另一个设备，不再发送）").arg(lost));
        return;
    }
    state = State::Connecting;
    handshakeCount = 1;
    serialIO->resetLineStats();
    sendHandshake();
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
    taskQueue = FrameList();
    headIndex = 0;
    readBacks.clear();
    side.clear();
    verdict.reset();
    progress->stop();
    reopenTimer->stop();
    emit showMessage(message);
    serialIO->flushTraces();
    emit indicatorChanged(TaskEngine::Indicator::Disconnected);
    emit progressFailed();
    reportEnd(outcome, message);
}
