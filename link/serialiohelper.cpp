#include "link/serialiohelper.h"

#include "link/porterrortext.h"
#include "link/portlock.h"
#include "link/responseassembler.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSerialPortInfo>

#include <chrono>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

// Frame-level diagnostics: "++++" with every header written, "timeout", "receive buffer: " while
// resynchronising. Off by default; QT_LOGGING_RULES="bootldr.link.debug=true" shows them.
Q_LOGGING_CATEGORY(lcLink, "bootldr.link", QtInfoMsg)

namespace
{

constexpr int WriteStallMs = 100;         // give up writing after this long without progress
constexpr int TraceIntervalMs = 34;       // traces are handed over at most 30 times a second
constexpr qint64 BitsPerByte = 10;        // 8N1: start bit, 8 data bits, stop bit
constexpr qint32 SlowestBaud = 1200;      // bits/s, assumed when no rate is known
constexpr int DownloadEraseBaseMs = 1000; // the target writes or erases Flash before it answers
constexpr int MemoryReadBaseMs = 200;
constexpr int MarginMs = 20;
constexpr int RegisterValueSize = 4;            // bytes of a register value in a response
constexpr int WordSize = 4;                     // bytes of one memory word in a response
constexpr int WordCountOffset = DataOffset + 4; // word count of a memory read request

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Data bytes a response carries after its body checksum.
int dataLength(const QByteArray &response)
{
    const int length = FrameView(response).length();
    return length > BodyChecksumSize ? length - BodyChecksumSize : 0;
}

bool headerChecksumValid(const QByteArray &bytes)
{
    return readLe16(bytes.constData() + HeaderChecksumOffset) ==
           static_cast<quint16>(byteSum(bytes.constData(), HeaderChecksumOffset));
}

} // namespace

SerialIOHelper::SerialIOHelper()
    : port(new QSerialPort), ioThread(new QThread), responseTimer(new WaitTimer),
      traceFlush(new QTimer), overdueTimer(new WaitTimer), lineTimer(new QTimer)
{
    qRegisterMetaType<LinkEvent>();
    qRegisterMetaType<QList<LinkEvent>>();
    port->setStopBits(QSerialPort::OneStop);
    port->setDataBits(QSerialPort::Data8);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);

    ioThread->setObjectName(QStringLiteral("serial link"));
    moveToThread(ioThread);
    port->moveToThread(ioThread);
    responseTimer->moveToThread(ioThread);
    traceFlush->setSingleShot(true);
    traceFlush->setTimerType(Qt::PreciseTimer); // a coarse one may fire early
    traceFlush->moveToThread(ioThread);
    overdueTimer->moveToThread(ioThread);
    lineTimer->setSingleShot(true);
    lineTimer->setTimerType(Qt::PreciseTimer);
    lineTimer->moveToThread(ioThread);

    connect(port, &QSerialPort::readyRead, this, &SerialIOHelper::receive);
    connect(port, &QSerialPort::errorOccurred, this, &SerialIOHelper::onPortError);
    connect(responseTimer, &WaitTimer::timeout, this, &SerialIOHelper::onResponseTimeout);
    connect(traceFlush, &QTimer::timeout, this, &SerialIOHelper::flushTraces);
    connect(lineTimer, &QTimer::timeout, this, &SerialIOHelper::nextLineStep);
    connect(overdueTimer, &WaitTimer::timeout, this, [this] {
        trace(LinkEvent::Kind::Note, QByteArray(),
              QStringLiteral("no answer yet after %1 ms").arg(overdueTimer->interval()));
        emit overdue();
    });
    ioThread->start();
}

SerialIOHelper::~SerialIOHelper()
{
    // The port and the timer live on the link's thread and are closed and freed there; every
    // call queued before this one runs first.
    Q_ASSERT_X(QThread::currentThread() != ioThread, "~SerialIOHelper",
               "the link must be destroyed from another thread than its own");
    QMetaObject::invokeMethod(
        this,
        [this] {
            responseTimer->stop();
            closePortNow();
            flushTraces();
            delete traceFlush;
            traceFlush = nullptr;
            delete overdueTimer;
            overdueTimer = nullptr;
            delete lineTimer;
            lineTimer = nullptr;
            delete responseTimer;
            responseTimer = nullptr;
            delete port;
            port = nullptr;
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
        if (!port->setBaudRate(baud))
            qCDebug(lcLink).noquote()
                << "cannot set the rate" << baud << ":" << port->errorString();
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
        closePortNow();
    else
        QMetaObject::invokeMethod(
            this, [this] { closePortNow(); }, Qt::QueuedConnection);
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

QString SerialIOHelper::portWithSerialNumber(const QString &serialNumber)
{
    if (serialNumber.isEmpty())
        return QString();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        if (info.serialNumber() == serialNumber)
            return info.systemLocation();
    return QString();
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
    const qint64 rate = baud > 0 ? baud : SlowestBaud;
    const qint64 bits = BitsPerByte * (request.size() + responseSize);
    const qint64 wireMs = (bits * 1000 + rate - 1) / rate;
    return int(qMin<qint64>(baseMs + wireMs + MarginMs, INT_MAX));
}

void SerialIOHelper::send(const QByteArray &bytes)
{
    sendExpecting(bytes, -1, 0);
}

void SerialIOHelper::sendExpecting(const QByteArray &bytes, int dataLength, int allowance,
                                   int overdueMs)
{
    {
        QMutexLocker locker(&ioMutex);
        if (!pending.isEmpty()) {
            locker.unlock();
            qCDebug(lcLink) << "Serial IO is pending";
            emit error(QStringLiteral("IO is pending"));
            return;
        }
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

    // Whatever is already there came before this request: it answers nothing it could be
    // taken for.
    dropInput();
    expectedDataLength = dataLength;
    lateAllowance = allowance;
    misfits = 0;
    damageSaid = false;
    receivingSaid = 0;
    ++framesSent;
    waitMs = responseTimeout(bytes, port->baudRate());
    {
        // Pending before the first byte leaves: an answer read while the frame is still being
        // written (see writePart) belongs to it.
        QMutexLocker locker(&ioMutex);
        pending = bytes;
    }

    // Reading the port while waiting for the write can hand incoming bytes to receive right
    // here; they are only gathered until the timer runs.
    inSend = true;
    readDuringSend = false;
    portFailure.clear();
    qCDebug(lcLink).noquote() << "++++" << bytes.left(HeaderSize).toHex().toUpper();
    // The waits are set before the frame is written, so that once the write has handed it to
    // the driver the thread goes back to waiting at once, leaving the processor to whoever
    // carries the bytes on (on a pseudo-terminal, a kernel worker, often on this processor).
    responseTimer->start(waitMs);
    if (overdueMs > 0 && overdueMs < waitMs)
        overdueTimer->start(overdueMs);
    const qint64 writtenAt = steadyNs();
    const bool written = writeFrame(bytes);
    inSend = false;

    if (!portFailure.isEmpty() || !written) {
        losePort(!portFailure.isEmpty() ? portFailure : port->errorString());
        return;
    }
    trace(LinkEvent::Kind::Sent, bytes, QString(), writtenAt);
    // An answer that came in during the write is handed on from the event loop, never from
    // inside this call: the engine sends the next frame from its handler.
    if (readDuringSend)
        QMetaObject::invokeMethod(this, &SerialIOHelper::handOnResponse, Qt::QueuedConnection);
}

bool SerialIOHelper::writeFrame(const QByteArray &frame)
{
#ifdef Q_OS_UNIX
    // The whole frame in one system call, straight to the device: nothing between the answer
    // and the next request but this write. The port's descriptor is non-blocking; what the
    // driver cannot take at once is written as it drains, giving up when nothing moves for
    // WriteStallMs.
    const int fd = int(port->handle());
    const char *data = frame.constData();
    qint64 left = frame.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            portFailure = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, WriteStallMs);
        if (ready <= 0 || (writable.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            portFailure = ready == 0 ? QStringLiteral("write stalled") : port->errorString();
            return false;
        }
    }
    return true;
#else
    if (port->write(frame) != frame.size())
        return false;
    port->flush();
    // The flush normally hands everything to the driver at once; wait only for what it could
    // not take yet, and give up when nothing moves for WriteStallMs.
    while (portFailure.isEmpty() && port->bytesToWrite() > 0) {
        if (!port->waitForBytesWritten(WriteStallMs))
            return false;
    }
    return portFailure.isEmpty();
#endif
}

bool SerialIOHelper::openPort(QString *error)
{
    if (port->isOpen())
        return true;
    QString text;
    if (!port->open(QIODevice::ReadWrite)) {
        text = PortErrorText::openFailed(portName(), port->error(), port->errorString());
        port->clearError();
    } else {
        QString holder;
        if (!PortLock::acquire(int(port->handle()), PortLock::devicePath(portName()), &holder)) {
            closePortNow();
            text = PortErrorText::inUse(portName(), holder);
        }
    }
    if (!text.isEmpty()) {
        qCDebug(lcLink).noquote() << text;
        *error = text;
        return false;
    }
    // What waited in the device before it was opened answers nothing of this program's;
    // whatever comes later is told apart by its shape and the engine's barrier.
    port->clear(QSerialPort::Input);
    rxBuffer.clear();
    trace(LinkEvent::Kind::Note, QByteArray(),
          QStringLiteral("opened %1 at %2 baud").arg(port->portName()).arg(port->baudRate()));
    requestLowLatency();
    // Found again by this if the adapter comes back under another name. Looked up once per name:
    // the lookup lists every port (some 30 ms), too long to repeat at each reopen after a
    // handshake without answer.
    if (serialNumberOf != port->portName()) {
        openedSerialNumber = QSerialPortInfo(*port).serialNumber();
        serialNumberOf = port->portName();
    }
    // Opening may raise the modem lines: those a sequence left go back to its levels.
    if (dtrLevel)
        setLine(LineSequence::Step::Kind::Dtr, *dtrLevel);
    if (rtsLevel)
        setLine(LineSequence::Step::Kind::Rts, *rtsLevel);
    return true;
}

void SerialIOHelper::driveLines(const LineSequence &sequence)
{
    lineTimer->stop();
    lineSteps = sequence.steps;
    linesRefused = 0;
    if (lineSteps.isEmpty()) {
        emit linesDriven(QString(), 0);
        return;
    }
    QString text;
    if (!openPort(&text)) {
        lineSteps.clear();
        trace(LinkEvent::Kind::Note, QByteArray(),
              QStringLiteral("line sequence not driven: %1").arg(text));
        emit linesDriven(text, 0);
        return;
    }
    trace(LinkEvent::Kind::Note, QByteArray(),
          QStringLiteral("line sequence %1").arg(sequence.text()));
    nextLineStep();
}

void SerialIOHelper::nextLineStep()
{
    while (!lineSteps.isEmpty()) {
        const LineSequence::Step step = lineSteps.takeFirst();
        if (step.kind == LineSequence::Step::Kind::Wait) {
            trace(LinkEvent::Kind::Note, QByteArray(),
                  QStringLiteral("line step %1: waiting").arg(LineSequence::stepText(step)));
            lineTimer->start(step.value);
            return;
        }
        const bool level = step.value != 0;
        if (step.kind == LineSequence::Step::Kind::Dtr)
            dtrLevel = level;
        else
            rtsLevel = level;
        if (!setLine(step.kind, level))
            ++linesRefused;
    }
    flushTraces();
    emit linesDriven(QString(), linesRefused);
}

bool SerialIOHelper::setLine(LineSequence::Step::Kind line, bool level)
{
    const bool dtr = line == LineSequence::Step::Kind::Dtr;
    // A line the port refuses is reported here, not as a failure of the port.
    settingLine = true;
    const bool accepted =
        port->isOpen() && (dtr ? port->setDataTerminalReady(level) : port->setRequestToSend(level));
    settingLine = false;
    const QString step = LineSequence::stepText(LineSequence::Step{line, level ? 1 : 0});
    QString note;
    if (accepted) {
        note = QStringLiteral("line step %1: accepted").arg(step);
    } else {
        note = QStringLiteral("line step %1: refused by the port (%2)")
                   .arg(step, port->isOpen() ? port->errorString()
                                             : QStringLiteral("the port is closed"));
        // A refused setting leaves the port usable.
        port->clearError();
    }
    trace(LinkEvent::Kind::Note, QByteArray(), note);
    return accepted;
}

void SerialIOHelper::dropInput()
{
    // Whatever is there came before this request. Whole responses in it are late answers: each
    // is reported, so that a refusal among them is not lost. The beginning of a response still
    // arriving stays, to be recognised as late once it is whole.
    takeInput();
    dropWholeResponses(QStringLiteral("dropped before the next request"));
}

bool SerialIOHelper::fitsFrameInFlight(const QByteArray &response) const
{
    if (expectedDataLength < 0)
        return true;
    // Status 0 carries exactly what the request asks for; a refusal carries nothing.
    const int data = dataLength(response);
    return FrameView(response).status() == 0 ? data == expectedDataLength : data == 0;
}

void SerialIOHelper::dropWholeResponses(const QString &why)
{
    QByteArray response;
    for (;;) {
        const auto outcome = ResponseAssembler::takeResponse(rxBuffer, response);
        if (outcome == ResponseAssembler::Outcome::Searching)
            return;
        if (outcome == ResponseAssembler::Outcome::NeedMore) {
            if (rxBuffer.size() >= HeaderSize && !headerChecksumValid(rxBuffer)) {
                ++stats.badFrames;
                rxBuffer.remove(0, 1);
                continue;
            }
            return;
        }
        if (!checksumsValid(response)) {
            ++stats.badFrames;
            trace(LinkEvent::Kind::Noise, response, QStringLiteral("checksum wrong"));
            rxBuffer.prepend(response.mid(1));
            continue;
        }
        dropLate(response, why);
    }
}

void SerialIOHelper::dropLate(const QByteArray &response, const QString &why)
{
    trace(LinkEvent::Kind::Late, response, why);
    if (collectingBehind)
        behindAnswer.append(FrameView(response).status());
    else
        emit lateAnswer(FrameView(response).status());
}

qint64 SerialIOHelper::takeInput()
{
    // Exactly what the port holds, read straight onto the end of rxBuffer: readAll first makes
    // room for a whole read chunk (32 KiB) and copies it again to grow, microseconds on every
    // answer's way to the next request.
    const qint64 available = port->bytesAvailable();
    if (available <= 0)
        return 0;
    const int had = rxBuffer.size();
    rxBuffer.resize(had + int(available));
    const qint64 got = qMax<qint64>(port->read(rxBuffer.data() + had, available), 0);
    rxBuffer.resize(had + int(got));
    stats.bytesReceived += got;
    return got;
}

void SerialIOHelper::receive()
{
    if (takeInput() == 0)
        return;
    bool inFlight = false;
    {
        QMutexLocker locker(&ioMutex);
        inFlight = !pending.isEmpty();
    }
    if (!inFlight) {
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
    {
        QMutexLocker locker(&ioMutex);
        if (pending.isEmpty())
            return; // the frame was given up meanwhile (time-out, lost port)
    }
    QByteArray response;
    for (;;) {
        const auto outcome = ResponseAssembler::takeResponse(rxBuffer, response);
        if (outcome == ResponseAssembler::Outcome::Searching) {
            qCDebug(lcLink).noquote() << "receive buffer: " + rxBuffer.toHex();
            return;
        }
        if (outcome == ResponseAssembler::Outcome::NeedMore) {
            // A header that fails its checksum cannot be trusted for the length to wait for:
            // look for the next magic after its first byte.
            if (rxBuffer.size() >= HeaderSize && !headerChecksumValid(rxBuffer)) {
                ++stats.badFrames;
                trace(LinkEvent::Kind::Noise, rxBuffer.left(HeaderSize),
                      QStringLiteral("header checksum wrong"));
                rxBuffer.remove(0, 1);
                sayDamaged();
                continue;
            }
            sayReceiving();
            return;
        }
        if (!checksumsValid(response)) {
            // A frame damaged on the line could carry any status: it answers nothing.
            ++stats.badFrames;
            trace(LinkEvent::Kind::Noise, response, QStringLiteral("checksum wrong"));
            rxBuffer.prepend(response.mid(1));
            sayDamaged();
            continue;
        }
        if (!fitsFrameInFlight(response)) {
            if (FrameView(response).status() == 0)
                ++misfits;
            dropLate(response, QStringLiteral("answer of another shape dropped"));
            if (lateAllowance > 0) {
                // The target is still working through earlier requests: give it a full wait.
                --lateAllowance;
                responseTimer->start(waitMs);
            }
            continue;
        }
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
    trace(LinkEvent::Kind::Received, response);
    behindAnswer.clear();
    collectingBehind = true;
    dropWholeResponses(QStringLiteral("dropped after the answer"));
    collectingBehind = false;
    emit received(response);
}

void SerialIOHelper::sayReceiving()
{
    // Only a header that passed its checksum and announces the data the frame in flight asks
    // for: the beginning of anything else is no progress of this frame.
    if (expectedDataLength <= 0 || rxBuffer.size() <= DataOffset ||
        !headerChecksumValid(rxBuffer) || FrameView(rxBuffer.left(HeaderSize)).status() != 0 ||
        dataLength(rxBuffer.left(HeaderSize)) != expectedDataLength)
        return;
    const qint64 data = qMin<qint64>(rxBuffer.size() - DataOffset, expectedDataLength);
    if (data <= receivingSaid)
        return;
    receivingSaid = data;
    emit receiving(data);
}

void SerialIOHelper::onResponseTimeout()
{
    responseTimer->stop();
    overdueTimer->stop();
    qCDebug(lcLink) << "timeout";
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    closePortNow();
    trace(LinkEvent::Kind::Note, QByteArray(), QStringLiteral("no answer in %1 ms").arg(waitMs));
    emit timeout();
}

void SerialIOHelper::sayDamaged()
{
    bool inFlight = false;
    {
        QMutexLocker locker(&ioMutex);
        inFlight = !pending.isEmpty();
    }
    if (!inFlight || damageSaid)
        return;
    damageSaid = true;
    // Said from the event loop: the receiver may give up the frame and write another, which
    // must not happen while the received bytes are being cut.
    const quint64 frame = framesSent;
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            QMutexLocker locker(&ioMutex);
            const bool same = !pending.isEmpty() && framesSent == frame;
            locker.unlock();
            if (same)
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

void SerialIOHelper::onPortError(QSerialPort::SerialPortError code)
{
    switch (code) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError: // a wait for the write ran out: send handles it
    case QSerialPort::NotOpenError:
    case QSerialPort::OpenError:
    case QSerialPort::UnsupportedOperationError: // a setting the port refused; it stays usable
        return;
    default:
        break;
    }
    // A port that fails to open is reported by send; errors from closing are no news, nor a
    // modem line the port refuses (setLine says so).
    if (!port->isOpen() || closingPort || settingLine)
        return;

    const QString text = port->errorString();
    if (inSend) {
        if (portFailure.isEmpty())
            portFailure = text;
        return;
    }
    losePort(text);
}

void SerialIOHelper::losePort(const QString &reason)
{
    // The device is gone or broken (an adapter pulled out, the far end closed): close at once,
    // since the port keeps reporting the same error for as long as it stays open, and end any
    // wait now. The next send opens the port again.
    qCDebug(lcLink).noquote() << "port error:" << reason;
    responseTimer->stop();
    overdueTimer->stop();
    closePortNow();
    rxBuffer.clear();
    // The adapter that comes back may be another one: its number is looked up afresh.
    serialNumberOf.clear();
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    trace(LinkEvent::Kind::Note, QByteArray(), QStringLiteral("port lost: %1").arg(reason));
    emit portLost(portName());
}

void SerialIOHelper::applyPortName(const QString &name)
{
    // An open port would keep the old device for the next frame: the new name needs a new open.
    closePortNow();
    port->setPortName(name);
    // Levels meant for another board.
    dtrLevel.reset();
    rtsLevel.reset();
}

void SerialIOHelper::closePortNow()
{
    if (!port->isOpen())
        return;
    closingPort = true;
    port->close();
    closingPort = false;
    port->clearError();
}

void SerialIOHelper::requestLowLatency()
{
#ifdef Q_OS_LINUX
    // USB serial bridges hold received bytes up to their latency timer (often 16 ms) unless the
    // driver is asked for low latency. Ports that refuse (pseudo-terminals do) work as they are.
    const int fd = int(port->handle());
    serial_struct serial;
    std::memset(&serial, 0, sizeof serial);
    QString note;
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        note = QStringLiteral("low-latency mode not available: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        serial.flags |= ASYNC_LOW_LATENCY;
        note = ::ioctl(fd, TIOCSSERIAL, &serial) == 0
                   ? QStringLiteral("low-latency mode on")
                   : QStringLiteral("low-latency mode refused: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    trace(LinkEvent::Kind::Note, QByteArray(), note);
#endif
}

void SerialIOHelper::trace(LinkEvent::Kind kind, const QByteArray &bytes, const QString &note,
                           qint64 atNs)
{
    if (!tracing)
        return;
    LinkEvent event{kind, bytes, note, atNs ? atNs : steadyNs()};
    traceBatch.append(event);
    if (traceBatch.size() == 1)
        traceFlush->start(TraceIntervalMs);
}

void SerialIOHelper::flushTraces()
{
    if (traceBatch.isEmpty())
        return;
    traceFlush->stop();
    const QList<LinkEvent> batch = traceBatch;
    traceBatch.clear();
    emit traced(batch);
}
