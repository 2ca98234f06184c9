#include "link/serialiohelper.h"

#include "link/linedriver.h"
#include "link/linktraces.h"
#include "link/localport.h"
#include "link/networkport.h"
#include "link/portaddress.h"
#include "link/waittimer.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>

#include <climits>

// Frame-level diagnostics: "++++" with every header written, "timeout", "receive buffer: " while
// resynchronising. Off by default; QT_LOGGING_RULES="bootldr.link.debug=true" shows them.
Q_LOGGING_CATEGORY(lcLink, "bootldr.link", QtInfoMsg)

namespace
{

constexpr qint64 BitsPerByte = 10;        // 8N1: start bit, 8 data bits, stop bit
constexpr qint32 SlowestBaud = 1200;      // bits/s, assumed when no rate is known
constexpr int DownloadEraseBaseMs = 1000; // the target writes or erases Flash before it answers
constexpr int MemoryReadBaseMs = 200;
constexpr int MarginMs = 20;
// A USB serial adapter holds the bytes it received up to its latency timer, 16 ms on common
// bridges, in each direction: every answer but a handshake's is given that on top. A handshake
// keeps the short wait it is repeated with; its answer, when later, answers the next one.
constexpr int AdapterLatencyMs = 2 * 16;
// An answer whose first bytes came before its wait ran out is given this much longer, once: a
// target may pause inside an answer, and dropping its beginning would turn the rest into noise.
constexpr int PausedAnswerMs = 250;
constexpr int RegisterValueSize = 4;            // bytes of a register value in a response
constexpr int WordSize = 4;                     // bytes of one memory word in a response
constexpr int WordCountOffset = DataOffset + 4; // word count of a memory read request

// Milliseconds the given bytes take on the line, rounded up.
qint64 wireMs(qint64 bytes, qint32 baud)
{
    const qint64 rate = baud > 0 ? baud : SlowestBaud;
    return (BitsPerByte * bytes * 1000 + rate - 1) / rate;
}

} // namespace

SerialIOHelper::SerialIOHelper()
    : port(new LocalPort), ioThread(new QThread), responseTimer(new WaitTimer),
      overdueTimer(new WaitTimer), quietTimer(new WaitTimer), traces(new LinkTraces)
{
    qRegisterMetaType<LinkEvent>();
    qRegisterMetaType<QList<LinkEvent>>();
    lines = new LineDriver(port, traces);

    ioThread->setObjectName(QStringLiteral("serial link"));
    moveToThread(ioThread);
    for (QObject *part : std::initializer_list<QObject *>{port, responseTimer, overdueTimer,
                                                          quietTimer, traces, lines})
        part->moveToThread(ioThread);

    connectPort();
    connect(responseTimer, &WaitTimer::timeout, this, &SerialIOHelper::onResponseTimeout);
    connect(quietTimer, &WaitTimer::timeout, this, &SerialIOHelper::onQuietTimeout);
    connect(traces, &LinkTraces::traced, this, &SerialIOHelper::traced);
    connect(lines, &LineDriver::driven, this, &SerialIOHelper::linesDriven);
    connect(overdueTimer, &WaitTimer::timeout, this, [this] {
        traces->note(QStringLiteral("no answer yet after %1 ms").arg(overdueTimer->interval()));
        emit overdue();
    });
    ioThread->start();
}

SerialIOHelper::~SerialIOHelper()
{
    // The port and the timers live on the link's thread and are closed and freed there; every
    // call queued before this one runs first.
    Q_ASSERT_X(QThread::currentThread() != ioThread, "~SerialIOHelper",
               "the link must be destroyed from another thread than its own");
    QMetaObject::invokeMethod(
        this,
        [this] {
            responseTimer->stop();
            port->close();
            traces->flush();
            delete lines;
            delete overdueTimer;
            delete quietTimer;
            delete responseTimer;
            delete port;
            delete traces;
            lines = nullptr;
            overdueTimer = quietTimer = responseTimer = nullptr;
            port = nullptr;
            traces = nullptr;
        },
        Qt::BlockingQueuedConnection);
    ioThread->quit();
    ioThread->wait();
    delete ioThread;
}

void SerialIOHelper::setPortName(const QString &name)
{
    {
        QMutexLocker locker(&nameMutex);
        selectedName = name;
    }
    if (QThread::currentThread() == ioThread)
        applyPortName(name);
    else
        QMetaObject::invokeMethod(
            this, [this, name] { applyPortName(name); }, Qt::QueuedConnection);
}

void SerialIOHelper::setBaudRate(qint32 baud)
{
    auto apply = [this, baud] {
        QString why;
        if (!port->setBaudRate(baud, &why)) {
            qCDebug(lcLink).noquote() << "cannot set the rate" << baud << ":" << why;
            traces->note(QStringLiteral("cannot set the rate %1: %2").arg(baud).arg(why));
        }
    };
    // On the link's own thread (the engine's baud switch) the rate must hold before the next
    // frame, which the caller may write at once.
    if (QThread::currentThread() == ioThread)
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

void SerialIOHelper::closePort()
{
    if (QThread::currentThread() == ioThread)
        port->close();
    else
        QMetaObject::invokeMethod(
            this, [this] { port->close(); }, Qt::QueuedConnection);
}

QString SerialIOHelper::portName() const
{
    QMutexLocker locker(&nameMutex);
    return selectedName;
}

qint32 SerialIOHelper::baudRate() const
{
    return port->baudRate();
}

int SerialIOHelper::roundTripMs() const
{
    return port->roundTripMs();
}

QString SerialIOHelper::portIdentity() const
{
    return port->identity();
}

QString SerialIOHelper::portWithIdentity(const QString &identity)
{
    return LocalPort::portWithSerialNumber(identity);
}

void SerialIOHelper::setTracing(bool on)
{
    traces->setOn(on);
}

void SerialIOHelper::flushTraces()
{
    traces->flush();
}

void SerialIOHelper::traceNote(const QString &text)
{
    traces->note(text);
}

int SerialIOHelper::responseTimeout(const QByteArray &request, qint32 baud)
{
    const FrameView view(request);
    qint64 responseSize = HeaderSize;
    int baseMs = 0;
    if (view.code() == Read && (view.parameter() & 0xFF) == ReadMemory) {
        const quint16 words = request.size() >= WordCountOffset + 2
                                  ? readLe16(request.constData() + WordCountOffset)
                                  : 0;
        responseSize += BodyChecksumSize + WordSize * qint64(words);
        baseMs = MemoryReadBaseMs;
    } else if (view.code() == Read) {
        responseSize += BodyChecksumSize + RegisterValueSize;
    } else if (view.code() == Download || view.code() == Erase) {
        baseMs = DownloadEraseBaseMs;
    }
    // Both frames cross the line, each byte taking 10 bits; rounded up to whole milliseconds.
    const int adapterMs = view.code() == Handshake ? 0 : AdapterLatencyMs;
    return int(qMin<qint64>(
        baseMs + wireMs(request.size() + responseSize, baud) + MarginMs + adapterMs, INT_MAX));
}

void SerialIOHelper::send(const QByteArray &bytes)
{
    sendExpecting(bytes, -1, 0);
}

void SerialIOHelper::connectPort()
{
    connect(port, &LinkPort::readyRead, this, &SerialIOHelper::receive);
    connect(port, &LinkPort::failed, this, &SerialIOHelper::losePort);
}

bool SerialIOHelper::inFlight() const
{
    QMutexLocker locker(const_cast<QMutex *>(&ioMutex));
    return !pending.isEmpty();
}

void SerialIOHelper::sendExpecting(const QByteArray &bytes, int dataLength, int allowance,
                                   int overdueMs, int foreignDataLength, int extraWaitMs)
{
    if (inFlight()) {
        qCDebug(lcLink) << "Serial IO is pending";
        emit error(QStringLiteral("IO is pending"));
        return;
    }
    if (bytes.isEmpty()) {
        // An empty frame could never be told apart from an idle link.
        emit error(QStringLiteral("Empty frame"));
        return;
    }
    QString text;
    if (!openPort(&text)) {
        emit error(text);
        return;
    }
    if (draining) {
        draining = false;
        quietTimer->stop();
    }

    // Whatever is already there came before this request: it answers nothing it could be
    // taken for.
    dropInput();
    expectation = dataLength < 0 ? AnswerFramer::Expectation{false, 0, foreignDataLength}
                                 : AnswerFramer::Expectation{true, dataLength, -1};
    lateAllowance = allowance;
    misfits = 0;
    copies = 0;
    damageSaid = false;
    answerBegun = false;
    pauseGiven = false;
    receivingSaid = 0;
    {
        const FrameView view(bytes);
        readDataLength = view.code() == Read && view.parameter() == ReadMemory &&
                                 bytes.size() >= WordCountOffset + 2
                             ? WordSize * int(readLe16(bytes.constData() + WordCountOffset))
                             : -1;
    }
    ++framesSent;
    // A network port's round trip comes on top of the line's time.
    waitMs = responseTimeout(bytes, port->baudRate()) + port->roundTripMs() + qMax(0, extraWaitMs);
    {
        // Pending before the first byte leaves: an answer read while the frame is still being
        // written belongs to it.
        QMutexLocker locker(&ioMutex);
        pending = bytes;
    }

    // Writing may hand incoming bytes to receive right here; they are only gathered until the
    // frame is written.
    inSend = true;
    readDuringSend = false;
    qCDebug(lcLink).noquote() << "++++" << bytes.left(HeaderSize).toHex().toUpper();
    // The waits are set before the frame is written, so that once the write has handed it to
    // the driver the thread goes back to waiting at once, leaving the processor to whoever
    // carries the bytes on (on a pseudo-terminal, a kernel worker, often on this processor).
    responseTimer->start(waitMs);
    if (overdueMs > 0 && overdueMs < waitMs)
        overdueTimer->start(overdueMs);
    const qint64 writtenAt = LinkTraces::steadyNs();
    QString failure;
    const bool written = port->writeFrame(bytes, &failure);
    inSend = false;

    if (!written) {
        port->close();
        losePort(failure);
        return;
    }
    traces->add(LinkEvent::Kind::Sent, bytes, QString(), writtenAt);
    // An answer that came in during the write is handed on from the event loop, never from
    // inside this call: the engine sends the next frame from its handler.
    if (readDuringSend)
        QMetaObject::invokeMethod(this, &SerialIOHelper::handOnResponse, Qt::QueuedConnection);
}

bool SerialIOHelper::openPort(QString *error)
{
    if (port->isOpen())
        return true;
    if (!port->open(error)) {
        qCDebug(lcLink).noquote() << *error;
        return false;
    }
    framer.clear();
    lastAnswers[0].clear();
    lastAnswers[1].clear();
    traces->note(QStringLiteral("opened %1 at %2 baud").arg(port->name()).arg(port->baudRate()));
    for (const QString &note : port->takeOpenNotes())
        traces->note(note);
    lines->restoreLevels();
    return true;
}

void SerialIOHelper::driveLines(const LineSequence &sequence)
{
    QString text;
    if (!sequence.isEmpty())
        openPort(&text);
    lines->drive(sequence, text);
}

void SerialIOHelper::drainQuiet(int quiet, int limitMs)
{
    QString text;
    if (!openPort(&text)) {
        emit error(text);
        return;
    }
    draining = true;
    quietMs = qMax(1, quiet);
    quietDeadlineNs = LinkTraces::steadyNs() + qint64(qMax(quiet, limitMs)) * 1000000;
    traces->note(QStringLiteral("waiting for %1 ms without a byte").arg(quietMs));
    dropInput();
    quietTimer->start(quietMs);
}

void SerialIOHelper::onQuietTimeout()
{
    if (!draining)
        return;
    draining = false;
    traces->flush();
    emit quiet(true);
}

void SerialIOHelper::dropInput()
{
    // Whatever is there came before this request. Whole responses in it are late answers: each
    // is reported, so that a refusal among them is not lost. The beginning of a response still
    // arriving stays, to be recognised as late once it is whole.
    if (port->isOpen())
        stats.bytesReceived += port->readInto(framer.buffer());
    dropWholeResponses(QStringLiteral("dropped before the next request"));
}

void SerialIOHelper::dropWholeResponses(const QString &why)
{
    for (;;) {
        AnswerFramer::Piece piece = framer.next();
        if (piece.kind == AnswerFramer::Piece::Kind::NeedMore)
            return;
        if (piece.kind == AnswerFramer::Piece::Kind::Damaged) {
            ++stats.badFrames;
            traces->add(LinkEvent::Kind::Noise, piece.bytes, piece.why);
            continue;
        }
        dropLate(piece.bytes, why);
    }
}

void SerialIOHelper::dropLate(const QByteArray &response, const QString &why, bool copy)
{
    stats.frameBytes += response.size();
    traces->add(LinkEvent::Kind::Late, response, why);
    copy = copy || response == lastAnswers[0] || response == lastAnswers[1];
    if (collectingBehind) {
        behindAnswer.append(Behind{FrameView(response).status(), copy});
        return;
    }
    emit lateAnswer(FrameView(response).status(), copy);
}

void SerialIOHelper::receive()
{
    const qint64 got = port->readInto(framer.buffer());
    if (got <= 0)
        return;
    stats.bytesReceived += got;
    if (draining) {
        // Not quiet yet: the quiet starts again from now, unless the line was given long enough.
        dropWholeResponses(QStringLiteral("dropped while waiting for a quiet line"));
        const qint64 left = (quietDeadlineNs - LinkTraces::steadyNs()) / 1000000;
        if (left <= 0) {
            draining = false;
            quietTimer->stop();
            traces->note(QStringLiteral("the line did not go quiet"));
            traces->flush();
            emit quiet(false);
            return;
        }
        quietTimer->start(int(qMin<qint64>(quietMs, left)));
        return;
    }
    if (!inFlight()) {
        // No frame in flight: nothing here can answer anything.
        dropWholeResponses(QStringLiteral("dropped, no frame in flight"));
        return;
    }
    if (inSend) {
        readDuringSend = true;
        return;
    }
    handOnResponse();
}

void SerialIOHelper::handOnResponse()
{
    if (!inFlight())
        return; // the frame was given up meanwhile (time-out, lost port)
    QByteArray response;
    for (;;) {
        AnswerFramer::Piece piece = framer.next();
        if (piece.kind == AnswerFramer::Piece::Kind::NeedMore) {
            if (framer.searching())
                qCDebug(lcLink).noquote() << "receive buffer: " + framer.buffer().toHex();
            else
                answerArriving();
            return;
        }
        if (piece.kind == AnswerFramer::Piece::Kind::Damaged) {
            ++stats.badFrames;
            traces->add(LinkEvent::Kind::Noise, piece.bytes, piece.why);
            sayDamaged();
            continue;
        }
        if (!AnswerFramer::fits(piece.bytes, expectation)) {
            const bool foreign = !expectation.exact;
            const bool copy = piece.bytes == lastAnswers[0] || piece.bytes == lastAnswers[1];
            if (!foreign && copy)
                ++copies;
            else if (!foreign)
                ++misfits;
            dropLate(piece.bytes,
                     foreign ? QStringLiteral("a copy of another request's answer dropped")
                             : QStringLiteral("answer of another shape dropped"),
                     foreign);
            if (lateAllowance > 0) {
                // The target is still working through earlier requests: give it a full wait.
                --lateAllowance;
                responseTimer->start(waitMs);
            }
            continue;
        }
        response = std::move(piece.bytes);
        break;
    }

    responseTimer->stop();
    overdueTimer->stop();
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    // Whole responses right behind the answer answer nothing (the next request is not written
    // yet). They came after it: the receiver reads them with the answer (lateBehindAnswer).
    stats.frameBytes += response.size();
    traces->add(LinkEvent::Kind::Received, response);
    lastAnswers[1] = lastAnswers[0];
    lastAnswers[0] = response;
    behindAnswer.clear();
    collectingBehind = true;
    dropWholeResponses(QStringLiteral("dropped after the answer"));
    collectingBehind = false;
    emit received(response);
}

void SerialIOHelper::answerArriving()
{
    const std::optional<AnswerFramer::Arriving> a = framer.arriving();
    if (!a)
        return;
    const bool fitting =
        a->status != 0 || (expectation.exact ? a->dataLength == expectation.dataLength
                                             : a->dataLength != expectation.foreignDataLength);
    if (!fitting)
        return;
    if (!answerBegun) {
        // The answer is coming: it is not overdue, and its wait covers the bytes its header
        // announces, however many the target chose to add.
        answerBegun = true;
        overdueTimer->stop();
    }
    const int needMs =
        int(qMin<qint64>(wireMs(a->bytesMissing, port->baudRate()) + MarginMs, INT_MAX));
    if (responseTimer->remainingMs() < needMs)
        responseTimer->start(needMs);
    // Progress inside a long answer: a memory read's, announcing no more than was asked.
    if (readDataLength <= 0 || a->status != 0 || a->dataLength <= 0 ||
        a->dataLength > readDataLength || a->dataReceived <= receivingSaid)
        return;
    receivingSaid = a->dataReceived;
    emit receiving(a->dataReceived);
}

void SerialIOHelper::onResponseTimeout()
{
    if (!pauseGiven && framer.beginsAnswer()) {
        pauseGiven = true;
        traces->note(QStringLiteral("an answer began within %1 ms and paused: waiting %2 ms more")
                         .arg(waitMs)
                         .arg(PausedAnswerMs));
        responseTimer->start(PausedAnswerMs);
        return;
    }
    responseTimer->stop();
    overdueTimer->stop();
    qCDebug(lcLink) << "timeout";
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    if (port->closedAfterTimeout() && !keptOpen)
        port->close();
    traces->note(QStringLiteral("no answer in %1 ms").arg(waitMs));
    emit timeout();
}

void SerialIOHelper::sayDamaged()
{
    if (!inFlight() || damageSaid)
        return;
    damageSaid = true;
    // Said from the event loop: the receiver may give up the frame and write another, which
    // must not happen while the received bytes are being cut.
    const quint64 frame = framesSent;
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            if (inFlight() && framesSent == frame)
                emit damaged();
        },
        Qt::QueuedConnection);
}

void SerialIOHelper::giveUpFrame()
{
    responseTimer->stop();
    overdueTimer->stop();
    QMutexLocker locker(&ioMutex);
    pending.clear();
}

void SerialIOHelper::losePort(const QString &reason)
{
    // The device is gone or broken (an adapter pulled out, the far end closed): the port is
    // closed, and any wait ends now. The next send opens the port again.
    qCDebug(lcLink).noquote() << "port error:" << reason;
    responseTimer->stop();
    overdueTimer->stop();
    if (draining) {
        draining = false;
        quietTimer->stop();
    }
    port->close();
    framer.clear();
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    traces->note(QStringLiteral("port lost: %1").arg(reason));
    lossReason = qobject_cast<NetworkPort *>(port) ? reason : QString();
    emit portLost(portName());
}

void SerialIOHelper::applyPortName(const QString &name)
{
    // A port of this machine or one on the network, by the form of its name.
    const bool network = PortAddress::looksLikeUrl(name);
    if (network != bool(qobject_cast<NetworkPort *>(port))) {
        const qint32 baud = port->baudRate();
        port->close();
        disconnect(port, nullptr, this, nullptr);
        port->deleteLater();
        port = network ? static_cast<LinkPort *>(new NetworkPort) : new LocalPort;
        port->moveToThread(ioThread);
        port->setBaudRate(baud);
        connectPort();
        lines->setPort(port);
    }
    port->setName(name);
    // Levels meant for another board.
    lines->forgetLevels();
}
