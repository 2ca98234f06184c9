#include "engine/taskengine.h"

#include "link/serialiohelper.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QDebug>
#include <QSettings>

TaskEngine::TaskEngine(QObject *parent) : QObject(parent), serialIO(new SerialIOHelper)
{
    connect(serialIO, &SerialIOHelper::error, this, &TaskEngine::onLinkError);
    connect(this, &TaskEngine::send, serialIO, &SerialIOHelper::send, Qt::QueuedConnection);
    connect(serialIO, &SerialIOHelper::received, this, &TaskEngine::onReceived,
            Qt::QueuedConnection);
    connect(serialIO, &SerialIOHelper::timeout, this, &TaskEngine::onLinkTimeout,
            Qt::QueuedConnection);
}

TaskEngine::~TaskEngine()
{
    delete serialIO;
}

void TaskEngine::startTaskRun(const QString &portName, qint32 baud)
{
    emit indicatorChanged(Indicator::Connecting);
    emit showMessage(QStringLiteral("正在连接设备"));
    if (!selectPort(portName, baud)) {
        emit showMessage(QStringLiteral("请检查设备连接"));
        emit indicatorChanged(Indicator::Disconnected);
        return;
    }
    currentCode = Handshake;
    currentParam = 0;
    currentAddress = 0;
    handshakeCount = 1;
    taskDone = 0;
    taskTotal = taskQueue.size();
    emit progressStarted(taskTotal);
    emit send(handshakeRequest());
}

bool TaskEngine::selectPort(const QString &portName, qint32 baud)
{
    if (portName.isEmpty()) {
        serialIO->closePort();
        return false;
    }
    if (serialIO->portName() != portName) {
        QSettings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"))
            .setValue(QStringLiteral("Port"), portName);
        serialIO->closePort();
        serialIO->setPortName(portName);
        serialIO->setBaudRate(baud);
    }
    // The port already in use keeps its rate: a rate changed in the list alone is not applied.
    return true;
}

void TaskEngine::onReceived(const QByteArray &rsp)
{
    qDebug().noquote() << "received" << currentCode << rsp.toHex().toUpper();

    const FrameView response(rsp);
    const quint8 status = response.status();
    if (status != 0) {
        emit showMessage(statusText(status));
        return;
    }

    const bool registerRead = currentCode == Read && currentParam == ReadRegister;
    if (registerRead && !response.word(0)) {
        // Nothing to show: end the run as with an error, without touching the value field.
        emit showMessage(QStringLiteral("错误：寄存器读取的响应不完整"));
        return;
    }

    if (currentCode == Handshake) {
        emit indicatorChanged(Indicator::Connected);
        emit showMessage(QStringLiteral("连接成功"));
    } else if (!taskQueue.isEmpty()) {
        taskQueue.removeFirst();
        ++taskDone;
        emit progressChanged(taskDone);
    }

    switch (currentCode) {
    case Download:
        emit showMessage(QStringLiteral("任务运行 %1/%2").arg(taskDone).arg(taskTotal));
        break;
    case Read:
        if (registerRead)
            emit registerValueRead(*response.word(0));
        else if (currentParam == ReadMemory)
            emit memReady(response.data());
        break;
    case Write:
        if (currentAddress == UartConfigAddress) {
            serialIO->setBaudRate(pendingBaudValue);
            baudRateValue = pendingBaudValue;
            emit baudSwitched(pendingBaudValue);
        }
        break;
    default:
        break;
    }

    if (taskDone >= taskTotal) {
        emit progressFinished();
        emit showMessage(QStringLiteral("任务运行完成"));
    }
    sendNextTask();
}

void TaskEngine::sendNextTask()
{
    if (taskQueue.isEmpty())
        return;
    const Frame head = taskQueue.first();
    const FrameView view(head);
    currentCode = view.code();
    currentParam = view.parameter();
    currentAddress = view.word(0).value_or(0);
    emit send(head);
}

void TaskEngine::onLinkTimeout()
{
    if (currentCode == Handshake && handshakeCount < HandshakeLimit) {
        ++handshakeCount;
        emit send(handshakeRequest());
        return;
    }
    emit showMessage(QStringLiteral("操作超时"));
    emit progressFailed();
    taskQueue.clear();
    emit indicatorChanged(Indicator::Disconnected);
}

void TaskEngine::onLinkError(const QString &err)
{
    emit showMessage(err);
    emit indicatorChanged(Indicator::Disconnected);
}
