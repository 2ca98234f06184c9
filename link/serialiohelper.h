#pragma once

#include "link/linesequence.h"
#include "link/linestats.h"
#include "link/linkevent.h"
#include "link/waittimer.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

// The serial port on a thread of its own: writes one request frame at a time, cuts complete
// responses out of the received bytes and gives up when none arrives in time. An answer counts
// only for the frame in flight and only when its shape fits it: whole responses that arrive
// while none is in flight, before a request is written, or of another shape are dropped as late
// and reported (lateAnswer), so that the engine sees every status the target sent. Input that
// waited in the device before it was opened is discarded.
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

    // The system's name of the port whose USB adapter has this serial number; empty when none
    // has (or the number is empty).
    static QString portWithSerialNumber(const QString &serialNumber);

    // Milliseconds to wait for the response to a request, at the given line rate (bits/s).
    static int responseTimeout(const QByteArray &request, qint32 baud);

    // Frame traces (the traced signal); off by default. Callable from any thread.
    void setTracing(bool on) { tracing = on; }
    // Link thread only: hands over the traces gathered so far at once (before news that must
    // not overtake them).
    void flushTraces();

    // Link thread only: what the line showed since the last resetLineStats.
    LineStats lineStats() const { return stats; }
    void resetLineStats() { stats = LineStats(); }
    // Link thread only: the rate the port is set to (bits/s).
    qint32 baudRate() const;
    // Link thread only: gives up the frame in flight without closing the port; whatever its
    // answer brings later is late.
    void giveUpFrame();
    // Link thread only: the USB serial number of the adapter last opened, when it has one.
    QString usbSerialNumber() const { return openedSerialNumber; }
    // Link thread only: answers with status 0 but another amount of data than the frame in
    // flight asks for, dropped during its wait (a reply without the data asked for, or late).
    int misfitAnswers() const { return misfits; }
    // Link thread only, while received is handled: the statuses of whole responses that came
    // right behind the answer, dropped as late (not reported through lateAnswer).
    QList<quint8> lateBehindAnswer() const { return behindAnswer; }
    // Link thread only, with no frame in flight: opens the port if needed and drives the
    // sequence's steps in turn, its waits on a timer (the thread goes on serving its events);
    // linesDriven follows the last step. Each step is traced with whether the port accepted it
    // (pseudo-terminals have no modem lines and refuse them all). The levels the sequence leaves
    // are set again whenever the port is opened afresh, until another port is chosen.
    void driveLines(const LineSequence &sequence);

signals:
    void error(QString err);
    void received(QByteArray text);
    void timeout();
    // The open port failed under the link (adapter unplugged, target process gone): it is closed
    // and the frame in flight, if any, is given up. The next send opens it afresh.
    void portLost(QString portName);
    // Frame traces, handed over in batches at most about 30 times a second, so that tracing
    // puts no signal to another thread on the path from an answer to the next request.
    void traced(QList<LinkEvent> events);
    // A whole response with valid checksums was dropped: it answered none of the frames in flight
    // (an answer to an earlier request, or one the target sent twice). Emitted on the link's
    // thread, also from inside send.
    void lateAnswer(quint8 status);
    // The frame in flight has waited overdueMs (see sendExpecting); its wait goes on.
    void overdue();
    // A frame with wrong checksums came while a frame was in flight: its answer, damaged on the
    // line, most likely. Once a wait; the wait goes on.
    void damaged();
    // The steps of driveLines are done: refused of them were refused by the port. With an error
    // the port could not be opened and no step was driven.
    void linesDriven(QString error, int refused);
    // Part of a long answer to the frame in flight has come: dataBytes of its data (of the
    // dataLength that sendExpecting named), said whenever more arrived and the answer is not
    // whole yet. Emitted on the link's thread.
    void receiving(qint64 dataBytes);

public slots:
    // Writes one request; any whole response with valid checksums answers it.
    void send(const QByteArray &bytes);
    // Writes one request whose answer carries exactly dataLength data bytes with status 0, or
    // none with another status. Responses of any other shape are late answers to earlier
    // requests: dropped (lateAnswer), and each of the first lateAllowance of them gives the
    // request a full wait again. With overdueMs (shorter than the wait), overdue is emitted when
    // no answer has come by then; the wait goes on.
    void sendExpecting(const QByteArray &bytes, int dataLength, int lateAllowance,
                       int overdueMs = 0);

private slots:
    void receive();
    void handOnResponse();

private:
    void onResponseTimeout();
    void onPortError(QSerialPort::SerialPortError code);
    void applyPortName(const QString &name);
    void closePortNow();
    void requestLowLatency();
    // Opens the port if it is closed; the reason when it cannot be.
    bool openPort(QString *error);
    void nextLineStep();
    bool setLine(LineSequence::Step::Kind line, bool level);
    bool writeFrame(const QByteArray &frame);
    void dropInput();
    // Appends what the port has received to rxBuffer; the number of bytes.
    qint64 takeInput();
    bool fitsFrameInFlight(const QByteArray &response) const;
    // Cuts the whole responses out of rxBuffer and drops them as late; keeps the beginning of
    // one that is still arriving.
    void dropWholeResponses(const QString &why);
    void dropLate(const QByteArray &response, const QString &why);
    void sayDamaged();
    // Says how much of the answer at the front of rxBuffer has come, when it fits the frame in
    // flight (see receiving).
    void sayReceiving();
    // atNs: when it happened on the steady clock; 0 for now.
    void trace(LinkEvent::Kind kind, const QByteArray &bytes, const QString &note = QString(),
               qint64 atNs = 0);
    void losePort(const QString &reason);

    QMutex ioMutex;
    QByteArray pending;
    QByteArray rxBuffer;
    QSerialPort *port = nullptr;
    QThread *ioThread = nullptr;
    WaitTimer *responseTimer = nullptr; // the wait for the answer to the frame in flight
    QTimer *traceFlush = nullptr;       // hands over the traces gathered since the last batch
    WaitTimer *overdueTimer = nullptr;
    QTimer *lineTimer = nullptr; // the wait of a line sequence

    mutable QMutex nameMutex; // guards selectedName, the name readable from any thread
    QString selectedName;
    std::atomic<bool> tracing{false};

    // Link thread only.
    int expectedDataLength = -1; // -1: any response answers the frame in flight
    int lateAllowance = 0;       // late answers that may still renew the wait
    int waitMs = 0;              // the wait of the frame in flight
    int misfits = 0;             // see misfitAnswers
    bool damageSaid = false;     // damaged was emitted in this wait
    qint64 receivingSaid = 0;    // the data bytes receiving said last in this wait
    quint64 framesSent = 0;      // counts the frames written, to tell their waits apart
    QString openedSerialNumber;
    QString serialNumberOf;     // the port name openedSerialNumber was looked up for
    QList<quint8> behindAnswer; // see lateBehindAnswer
    bool collectingBehind = false;
    bool inSend = false;         // send is writing: receive only gathers bytes
    bool readDuringSend = false; // bytes arrived while send was writing
    bool closingPort = false;    // errors reported by close itself are not new failures
    bool settingLine = false;    // a modem line is being set: its refusal is no port failure
    QString portFailure;         // a port error seen while send was writing
    LineStats stats;
    QList<LinkEvent> traceBatch;
    QList<LineSequence::Step> lineSteps; // what is left of the sequence being driven
    int linesRefused = 0;
    std::optional<bool> dtrLevel; // left by the last sequence; set again after each open
    std::optional<bool> rtsLevel;
};
