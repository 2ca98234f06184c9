#pragma once

#include "protocol/frame.h"

#include <QList>
#include <QObject>
#include <QString>

class SerialIOHelper;

// Turns a list of request frames into a task run: applies the port, repeats the handshake until
// the boot loader answers, sends the frames one at a time and acts on every response.
class TaskEngine : public QObject
{
    Q_OBJECT

public:
    // States of the connection indicator.
    enum class Indicator { Connecting, Connected, Disconnected };
    Q_ENUM(Indicator)

    static constexpr int HandshakeLimit = 210;        // handshake frames per task run
    static constexpr qint32 DefaultBaudRate = 115200; // bits/s

    explicit TaskEngine(QObject *parent = nullptr);
    ~TaskEngine() override;

    // Starts a task run with the frames in taskQueue on the chosen port (its system name, empty
    // when none is chosen) at the chosen rate, which applies only when the port changes.
    void startTaskRun(const QString &portName, qint32 baud);

    // The UART rate the target is taken to use, and the rate to switch to once a UART setting
    // request is acknowledged.
    qint32 baudRate() const { return baudRateValue; }
    qint32 pendingBaud() const { return pendingBaudValue; }
    void setPendingBaud(qint32 baud) { pendingBaudValue = baud; }

    SerialIOHelper *link() const { return serialIO; }

    // Request frames of the task run not yet answered; once the handshake is answered, the head
    // is the frame in flight. Operations clear it, append their frames, then start a run.
    QList<Frame> taskQueue;

signals:
    void showMessage(QString text);
    void memReady(QByteArray data);
    void send(QByteArray frame);
    void registerValueRead(quint32 value);
    void indicatorChanged(TaskEngine::Indicator state);
    // A run with `total` frames started; the progress bar is shown only when total > 1.
    void progressStarted(int total);
    void progressChanged(int done);
    void progressFinished();
    // A time-out ended the run: the progress chunk turns red.
    void progressFailed();
    void baudSwitched(qint32 baud);

private slots:
    void onReceived(const QByteArray &rsp);
    void onLinkTimeout();
    void onLinkError(const QString &err);

private:
    bool selectPort(const QString &portName, qint32 baud);
    void sendNextTask();

    SerialIOHelper *serialIO = nullptr;
    int taskDone = 0;
    int taskTotal = 0;
    qint32 baudRateValue = DefaultBaudRate;
    qint32 pendingBaudValue = DefaultBaudRate;
    quint32 currentAddress = 0;
    quint8 currentCode = 0;
    quint16 currentParam = 0;
    quint8 handshakeCount = 0;
};
