#include "engine/taskrunner.h"

#include "link/serialiohelper.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QLoggingCategory>
#include <QTimer>

// The engine's diagnostics ("received" with every response); off by default,
// QT_LOGGING_RULES="bootldr.engine.debug=true" shows them.
Q_LOGGING_CATEGORY(lcEngine, "bootldr.engine", QtInfoMsg)

namespace
{

constexpr int ProgressIntervalMs = 33; // at most 30 progress reports a second
constexpr int RegisterValueSize = 4;   // bytes
constexpr int WordSize = 4;            // bytes of one memory word

// Data bytes the answer to a request carries when the target accepts it.
int answerDataLength(const Frame &request)
{
    const FrameView view(request);
    if (view.code() != Read)
        return 0;
    if (view.parameter() == ReadMemory) {
        // The word count: two bytes after the address.
        constexpr int CountOffset = DataOffset + 4;
        return request.size() >= CountOffset + 2
                   ? WordSize * int(readLe16(request.constData() + CountOffset))
                   : 0;
    }
    return RegisterValueSize;
}

} // namespace

TaskRunner::TaskRunner(SerialIOHelper *link) : serialIO(link)
{
    connect(serialIO, &SerialIOHelper::received, this, &TaskRunner::onReceived);
    connect(serialIO, &SerialIOHelper::timeout, this, &TaskRunner::onLinkTimeout);
    connect(serialIO, &SerialIOHelper::error, this, &TaskRunner::onLinkError);
    connect(serialIO, &SerialIOHelper::portLost, this, &TaskRunner::onPortLost);
}

void TaskRunner::startTaskRun(const TaskRun &run)
{
    if (!progressFlush) {
        // Made here, on the link's thread, where it fires.
        progressFlush = new QTimer(this);
        progressFlush->setSingleShot(true);
        connect(progressFlush, &QTimer::timeout, this, [this] { reportProgress(true); });
    }
    if (state != State::Idle) {
        // The run in flight goes on untouched; nothing of this one is sent.
        const QString busy = tr("任务运行中，请稍候");
        emit showMessage(busy);
        emit runRefused(busy);
        return;
    }

    emit indicatorChanged(TaskEngine::Indicator::Connecting);
    emit showMessage(tr("正在连接设备"));
    if (run.pendingBaud)
        pendingBaudValue = *run.pendingBaud;
    cancelRequested = false;
    if (!selectPort(run.portName, run.baud)) {
        const QString noPort = tr("请检查设备连接");
        emit showMessage(noPort);
        emit indicatorChanged(TaskEngine::Indicator::Disconnected);
        if (!run.announcement.isEmpty())
            emit showMessage(run.announcement);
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
    downloadsDone = 0;
    downloadsTotal = 0;
    for (const Frame &frame : qAsConst(taskQueue))
        downloadsTotal += FrameView(frame).code() == Download ? 1 : 0;
    progressDirty = false;
    progressLine.clear();
    progressClock.invalidate();
    serialIO->resetLineStats();
    emit progressStarted(taskTotal);

    state = State::Connecting;
    handshakeCount = 1;
    sendHandshake();
}

bool TaskRunner::selectPort(const QString &portName, qint32 baud)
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
    }
    // The port already in use keeps its rate: a rate changed in the list alone is not applied.
    return true;
}

void TaskRunner::write(const Frame &frame, int expectedDataLength, int lateAllowance)
{
    ++unmatched;
    lateDataLengths.insert(answerDataLength(frame));
    lateDataLengths.insert(0); // a refusal carries no data
    if (expectedDataLength >= 0)
        serialIO->sendExpecting(frame, expectedDataLength, lateAllowance);
    else
        serialIO->send(frame);
}

void TaskRunner::sendHandshake()
{
    currentCode = Handshake;
    currentParam = 0;
    currentAddress = 0;
    write(handshakeRequest());
}

void TaskRunner::sendBarrier()
{
    // A read of a few words at the RAM base changes nothing on the target, and its answer has a
    // shape that no answer still on its way can have: whatever arrives before it is late.
    int words = 1;
    while (lateDataLengths.contains(WordSize * words))
        ++words;
    const int allowance = unmatched;
    currentCode = Read;
    currentParam = ReadMemory;
    currentAddress = RamBaseAddress;
    write(memoryReadRequest(RamBaseAddress, quint16(words)), WordSize * words, allowance);
}

void TaskRunner::sendNextTask()
{
    if (taskQueue.isEmpty())
        return;
    const Frame &head = taskQueue.first();
    const FrameView view(head);
    currentCode = view.code();
    currentParam = view.parameter();
    currentAddress = view.word(0).value_or(0);
    write(head);
}

void TaskRunner::onReceived(const QByteArray &rsp)
{
    qCDebug(lcEngine).noquote() << "received" << currentCode << rsp.toHex().toUpper();
    if (unmatched > 0)
        --unmatched;
    if (state == State::Idle)
        return; // an answer for no run

    const quint8 status = FrameView(rsp).status();
    if (status != 0) {
        finish(RunOutcome::ErrorStatus, statusText(status));
        return;
    }

    switch (state) {
    case State::Idle:
        return;
    case State::Connecting:
        emit indicatorChanged(TaskEngine::Indicator::Connected);
        emit showMessage(tr("连接成功"));
        if (unmatched > 0) {
            // Earlier requests went unanswered: their answers may still come and must not be
            // taken for those of the run's frames.
            state = State::Syncing;
            sendBarrier();
            return;
        }
        break;
    case State::Syncing:
        // Every earlier answer has come or never will: the target answers in order.
        unmatched = 0;
        lateDataLengths.clear();
        break;
    case State::Running:
        actOnAnswer(rsp);
        if (state == State::Idle)
            return; // the answer ended the run
        break;
    }

    if (taskQueue.isEmpty()) {
        reportProgress(true);
        emit progressFinished();
        const QString done = tr("任务运行完成");
        emit showMessage(done);
        state = State::Idle;
        emit runFinished(RunOutcome::Completed, done);
        return;
    }
    if (cancelRequested) {
        finish(RunOutcome::Cancelled, tr("已中断：%1/%2 帧已完成").arg(taskDone).arg(taskTotal));
        return;
    }
    state = State::Running;
    sendNextTask();
}

void TaskRunner::actOnAnswer(const QByteArray &rsp)
{
    const FrameView response(rsp);
    const bool registerRead = currentCode == Read && currentParam == ReadRegister;
    if (registerRead && !response.word(0)) {
        finish(RunOutcome::BadResponse, tr("错误：寄存器读取的响应不完整"));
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

    taskQueue.removeFirst();
    ++headIndex;
    ++taskDone;

    switch (currentCode) {
    case Download:
        ++downloadsDone;
        break;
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
    if (currentCode == Download)
        progressLine = tr("任务运行 %1/%2").arg(taskDone).arg(taskTotal);
    else if (readBack)
        progressLine = tr("校验 %1/%2").arg(readBacksDone).arg(readBacksDone + readBacks.size());
    // The read-back's beginning is said at once; the end of the queue always.
    reportProgress(taskQueue.isEmpty() || (readBack && readBacksDone == 1));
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
    emit progressChanged(taskDone);
    if (!progressLine.isEmpty()) {
        emit showMessage(progressLine);
        progressLine.clear();
    }
}

void TaskRunner::onLinkTimeout()
{
    if (state == State::Idle)
        return;
    if (state == State::Connecting) {
        if (cancelRequested) {
            finish(RunOutcome::Cancelled, tr("已中断：设备尚未连接"));
            return;
        }
        if (handshakeCount < TaskEngine::HandshakeLimit) {
            ++handshakeCount;
            sendHandshake();
            return;
        }
        finish(RunOutcome::NoAnswer, handshakeTimeoutText());
        return;
    }
    if (state == State::Syncing) {
        finish(RunOutcome::TimedOut, tr("操作超时：设备未应答同步请求"));
        return;
    }
    finish(RunOutcome::TimedOut, tr("操作超时"));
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
    if (unmatched > 0)
        --unmatched;
    if (state == State::Idle)
        return;
    finish(RunOutcome::PortError, err);
}

void TaskRunner::onPortLost(const QString &name)
{
    if (state == State::Idle)
        return;
    finish(RunOutcome::PortLost, tr("串口已断开：%1").arg(name.isEmpty() ? runPort : name));
}

void TaskRunner::finish(RunOutcome outcome, const QString &message)
{
    // The last progress is always shown, before the line that ends the run.
    reportProgress(true);
    // Nothing more of this run is sent: an answer still on its way finds no run.
    state = State::Idle;
    taskQueue.clear();
    readBacks.clear();
    progressFlush->stop();
    emit showMessage(message);
    emit indicatorChanged(TaskEngine::Indicator::Disconnected);
    emit progressFailed();
    emit runFinished(outcome, message);
}
