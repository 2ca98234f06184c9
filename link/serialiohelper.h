#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QThread>
#include <QTimer>

// The serial port on a thread of its own: writes one request frame at a time, cuts complete
// responses out of the received bytes and gives up when none arrives in time.
class SerialIOHelper : public QObject
{
    Q_OBJECT

public:
    SerialIOHelper();
    ~SerialIOHelper() override;

    // Port operations for the engine. Callable from any thread: each is carried to the link's
    // thread in call order, after every frame already handed to send, before any frame handed
    // to it later.
    void setPortName(const QString &name);
    void setBaudRate(qint32 baud);
    void closePort();
    // The name last given to setPortName (readable from any thread).
    QString portName() const;

    // Milliseconds to wait for the response to a request, at the given line rate (bits/s).
    static int responseTimeout(const QByteArray &request, qint32 baud);

signals:
    void error(QString err);
    void received(QByteArray text);
    void timeout();

public slots:
    void send(const QByteArray &bytes);

private slots:
    void receive();

private:
    void onResponseTimeout();
    void onPortError(QSerialPort::SerialPortError code);
    void applyPortName(const QString &name);
    void closePortNow();
    bool writePart(const QByteArray &part);
    void handOnResponse();

    QMutex ioMutex;
    QByteArray pending;
    QByteArray rxBuffer;
    QSerialPort *port = nullptr;
    QThread *ioThread = nullptr;
    QTimer *responseTimer = nullptr;

    mutable QMutex nameMutex; // guards selectedName, the name readable from any thread
    QString selectedName;

    // Link thread only.
    bool inSend = false;         // send is writing: receive only gathers bytes
    bool readDuringSend = false; // bytes arrived while send was writing
    bool closingPort = false;    // errors reported by close itself are not new failures
    QString portFailure;         // a port error seen while send was writing
};
