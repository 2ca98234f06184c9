#pragma once

#include "link/linestats.h"
#include "link/linkevent.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>

// The serial port on a thread of its own: writes one request frame at a time, cuts complete
// responses out of the received bytes and gives up when none arrives in time. An answer counts
// only for the frame in flight: whatever arrives while none is in flight is dropped, and the
// input is cleared before every request is written.
class SerialIOHelper : public QObject
{
    Q_OBJECT

public:
    SerialIOHelper();
    ~SerialIOHelper() override;

    // Port operations. Callable from any thread: each is carried to the link's thread in call
    // order, after every frame already handed to send, before any frame handed to it later. On
    // the link's own thread they take effect at once.
    void setPortName(const QString &name);
    void setBaudRate(qint32 baud);
    void closePort();
    // The name last given to setPortName (readable from any thread).
    QString portName() const;

    // Milliseconds to wait for the response to a request, at the given line rate (bits/s).
    static int responseTimeout(const QByteArray &request, qint32 baud);

    // Frame traces (the traced signal); off by default. Callable from any thread.
    void setTracing(bool on) { tracing = on; }

    // Link thread only: what the line showed since the last resetLineStats.
    LineStats lineStats() const { return stats; }
    void resetLineStats() { stats = LineStats(); }
    // Link thread only: the rate the port is set to (bits/s).
    qint32 baudRate() const;

signals:
    void error(QString err);
    void received(QByteArray text);
    void timeout();
    // The open port failed under the link (adapter unplugged, target process gone): it is closed
    // and the frame in flight, if any, is given up. The next send opens it afresh.
    void portLost(QString portName);
    void traced(LinkEvent event);

public slots:
    // Writes one request; any whole response with valid checksums answers it.
    void send(const QByteArray &bytes);
    // Writes one request whose answer carries exactly dataLength data bytes. Responses of any
    // other shape are late answers to earlier requests: dropped, and each of the first
    // lateAllowance of them gives the request a full wait again.
    void sendExpecting(const QByteArray &bytes, int dataLength, int lateAllowance);

private slots:
    void receive();
    void handOnResponse();

private:
    void onResponseTimeout();
    void onPortError(QSerialPort::SerialPortError code);
    void applyPortName(const QString &name);
    void closePortNow();
    void requestLowLatency();
    bool writePart(const QByteArray &part);
    void dropInput();
    void trace(LinkEvent::Kind kind, const QByteArray &bytes, const QString &note = QString());
    void losePort(const QString &reason);

    QMutex ioMutex;
    QByteArray pending;
    QByteArray rxBuffer;
    QSerialPort *port = nullptr;
    QThread *ioThread = nullptr;
    QTimer *responseTimer = nullptr;

    mutable QMutex nameMutex; // guards selectedName, the name readable from any thread
    QString selectedName;
    std::atomic<bool> tracing{false};

    // Link thread only.
    int expectedDataLength = -1; // -1: any response answers the frame in flight
    int lateAllowance = 0;       // late answers that may still renew the wait
    int waitMs = 0;              // the wait of the frame in flight
    bool inSend = false;         // send is writing: receive only gathers bytes
    bool readDuringSend = false; // bytes arrived while send was writing
    bool closingPort = false;    // errors reported by close itself are not new failures
    QString portFailure;         // a port error seen while send was writing
    LineStats stats;
};
