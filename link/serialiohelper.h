#pragma once

#include "link/answerframer.h"
#include "link/linesequence.h"
#include "link/linestats.h"
#include "link/linkevent.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

class LineDriver;
class LinkPort;
class LinkTraces;
class WaitTimer;

// The serial link: the port on a thread of its own, one request frame at a time, the wait for
// its answer. An answer counts only for the frame in flight: whole responses that arrive while
// none is in flight, or before a request is written, are dropped as late and reported
// (lateAnswer), so that the engine sees every status the target sent. A frame that waits for an
// answer of an exact shape (the engine's barrier) takes nothing else. The port itself (LinkPort),
// the cutting of answers (AnswerFramer), the modem lines (LineDriver) and the traces (LinkTraces)
// are parts of their own.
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

    // The system's name of the port whose device has this identity (see portIdentity); empty
    // when none has.
    static QString portWithIdentity(const QString &identity);

    // Milliseconds to wait for the response to a request, at the given line rate (bits/s).
    static int responseTimeout(const QByteArray &request, qint32 baud);

    // Frame traces (the traced signal); off by default. Callable from any thread.
    void setTracing(bool on);
    // The port kept open when an answer does not come (for watching a device: a port closed
    // and opened afresh may have another device behind it). Callable from any thread.
    void keepOpenOverTimeouts(bool on) { keptOpen = on; }
    // Link thread only: hands over the traces gathered so far at once (before news that must
    // not overtake them).
    void flushTraces();
    // Link thread only: a note of the engine's among the traces.
    void traceNote(const QString &text);

    // Link thread only: what the line showed since the last resetLineStats.
    LineStats lineStats() const { return stats; }
    void resetLineStats() { stats = LineStats(); }
    // Link thread only: the round trip to a network port measured at opening (ms; 0 for a port
    // of this machine). The waits for answers include it.
    int roundTripMs() const;
    // Link thread only: why a network port was lost last (its URL, then the reason); empty for a
    // port of this machine, whose system texts say little.
    QString networkLossReason() const { return lossReason; }
    // Link thread only: the rate the port is set to (bits/s).
    qint32 baudRate() const;
    // Link thread only: gives up the frame in flight without closing the port; whatever its
    // answer brings later is late.
    void giveUpFrame();
    // Link thread only: what proves the device last opened is the same one when it comes back
    // (a USB adapter's serial number); empty when nothing can.
    QString portIdentity() const;
    // Link thread only: answers with status 0 but another amount of data than a frame waiting
    // for an exact shape asks for, dropped during its wait (copies of answers taken not counted).
    int misfitAnswers() const { return misfits; }
    // Link thread only: copies of answers taken that came during the wait of a frame waiting for
    // an exact shape.
    int copiesInWait() const { return copies; }
    // Link thread only, while received is handled: whole responses that came right behind the
    // answer, dropped as late (not reported through lateAnswer): their statuses, and whether each
    // was a copy of the answer.
    struct Behind {
        quint8 status = 0;
        bool copy = false;
    };
    QList<Behind> lateBehindAnswer() const { return behindAnswer; }
    // Link thread only, with no frame in flight: opens the port if needed and drives the
    // sequence's steps in turn (linesDriven follows the last one).
    void driveLines(const LineSequence &sequence);
    // Link thread only: opens the port if it is closed; false with the reason when it cannot be.
    bool openPort(QString *error);
    // Link thread only, with no frame in flight: drops whatever arrives until nothing has
    // arrived for quietMs, then quiet(true); quiet(false) when the line is not quiet within
    // limitMs.
    void drainQuiet(int quietMs, int limitMs);

signals:
    void error(QString err);
    void received(QByteArray text);
    void timeout();
    // The open port failed under the link (adapter unplugged, target process gone): it is closed
    // and the frame in flight, if any, is given up. The next send opens it afresh.
    void portLost(QString portName);
    // Frame traces, in batches at most about 30 times a second.
    void traced(QList<LinkEvent> events);
    // A whole response with valid checksums was dropped: it answered none of the frames in flight
    // (an answer to an earlier request, or one the target sent twice). copy: it is known to be a
    // copy of an answer taken before (the same bytes as one of the last two answers, or the
    // shape the frame in flight was told is another's). Emitted on the link's thread, also from
    // inside send.
    void lateAnswer(quint8 status, bool copy);
    // The frame in flight has waited overdueMs (see sendExpecting); its wait goes on.
    void overdue();
    // A frame with wrong checksums came while a frame was in flight: its answer, damaged on the
    // line, most likely. Once a wait; the wait goes on.
    void damaged();
    // The steps of driveLines are done: refused of them were refused by the port. With an error
    // the port could not be opened and no step was driven.
    void linesDriven(QString error, int refused);
    // Part of a long answer to the frame in flight has come: dataBytes of its data, said
    // whenever more arrived and the answer is not whole yet. Emitted on the link's thread.
    void receiving(qint64 dataBytes);
    // The end of drainQuiet.
    void quiet(bool reached);

public slots:
    // Writes one request; any whole response with valid checksums answers it.
    void send(const QByteArray &bytes);
    // Writes one request. dataLength -1: any whole response answers it, except status 0 with
    // foreignDataLength data bytes (a copy of another request's answer). Otherwise only status 0
    // with exactly dataLength data bytes, or a refusal, does. Responses that do not answer it are
    // late answers to earlier requests: dropped (lateAnswer), and each of the first lateAllowance
    // of them gives the request a full wait again. With overdueMs (shorter than the wait), overdue
    // is emitted when no answer has begun to come by then; the wait goes on. extraWaitMs
    // lengthens the wait of responseTimeout.
    void sendExpecting(const QByteArray &bytes, int dataLength, int lateAllowance,
                       int overdueMs = 0, int foreignDataLength = -1, int extraWaitMs = 0);

private slots:
    void receive();
    void handOnResponse();

private:
    void onResponseTimeout();
    void onQuietTimeout();
    void applyPortName(const QString &name);
    void connectPort();
    void dropInput();
    bool inFlight() const;
    // Cuts the whole responses out of the received bytes and drops them as late; keeps the
    // beginning of one that is still arriving.
    void dropWholeResponses(const QString &why);
    void dropLate(const QByteArray &response, const QString &why, bool copy = false);
    void sayDamaged();
    // The answer arriving for the frame in flight: its progress said, its wait made long
    // enough for the bytes its header announces.
    void answerArriving();
    void losePort(const QString &reason);

    QMutex ioMutex;
    QByteArray pending;
    AnswerFramer framer;
    LinkPort *port = nullptr;
    QThread *ioThread = nullptr;
    WaitTimer *responseTimer = nullptr; // the wait for the answer to the frame in flight
    WaitTimer *overdueTimer = nullptr;
    WaitTimer *quietTimer = nullptr; // drainQuiet: the quiet still to come
    LinkTraces *traces = nullptr;
    LineDriver *lines = nullptr;

    mutable QMutex nameMutex; // guards selectedName, the name readable from any thread
    QString selectedName;

    // Link thread only.
    AnswerFramer::Expectation expectation;
    std::atomic<bool> keptOpen{false}; // see keepOpenOverTimeouts
    int lateAllowance = 0;             // late answers that may still renew the wait
    int waitMs = 0;                    // the wait of the frame in flight
    int misfits = 0;                   // see misfitAnswers
    int copies = 0;                    // see copiesInWait
    bool damageSaid = false;           // damaged was emitted in this wait
    bool answerBegun = false;          // the header of a fitting answer has come in this wait
    bool pauseGiven = false;           // this wait was lengthened once for an answer that paused
    qint64 receivingSaid = 0;          // the data bytes receiving said last in this wait
    int readDataLength = -1;           // the data a memory read in flight asks for
    quint64 framesSent = 0;            // counts the frames written, to tell their waits apart
    QList<Behind> behindAnswer;        // see lateBehindAnswer
    QByteArray lastAnswers[2];         // the last two answers handed on, the latest first
    bool collectingBehind = false;
    bool inSend = false;         // send is writing: receive only gathers bytes
    bool readDuringSend = false; // bytes arrived while send was writing
    bool draining = false;       // drainQuiet is under way
    int quietMs = 0;
    qint64 quietDeadlineNs = 0;
    LineStats stats;
    QString lossReason; // see networkLossReason
};
