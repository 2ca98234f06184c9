#include "link/serialiohelper.h"

#include "link/responseassembler.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>

#include <climits>

namespace
{

constexpr int WriteStallMs = 100;         // give up writing after this long without progress
constexpr qint64 BitsPerByte = 10;        // 8N1: start bit, 8 data bits, stop bit
constexpr qint32 SlowestBaud = 1200;      // bits/s, assumed when no rate is known
constexpr int DownloadEraseBaseMs = 1000; // the target writes or erases Flash before it answers
constexpr int MemoryReadBaseMs = 200;
constexpr int MarginMs = 20;
constexpr int RegisterValueSize = 4;            // bytes of a register value in a response
constexpr int WordSize = 4;                     // bytes of one memory word in a response
constexpr int WordCountOffset = DataOffset + 4; // word count of a memory read request

} // namespace

SerialIOHelper::SerialIOHelper()
    : port(new QSerialPort), ioThread(new QThread), responseTimer(new QTimer)
{
    port->setStopBits(QSerialPort::OneStop);
    port->setDataBits(QSerialPort::Data8);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    // The wait covers the bytes on the wire plus a small margin: it must not end early.
    responseTimer->setTimerType(Qt::PreciseTimer);

    ioThread->setObjectName(QStringLiteral("serial link"));
    moveToThread(ioThread);
    port->moveToThread(ioThread);
    responseTimer->moveToThread(ioThread);

    connect(port, &QSerialPort::readyRead, this, &SerialIOHelper::receive);
    connect(port, &QSerialPort::errorOccurred, this, &SerialIOHelper::onPortError);
    connect(responseTimer, &QTimer::timeout, this, &SerialIOHelper::onResponseTimeout);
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
    QMetaObject::invokeMethod(
        this, [this, name] { applyPortName(name); }, Qt::QueuedConnection);
}

void SerialIOHelper::setBaudRate(qint32 baud)
{
    QMetaObject::invokeMethod(
        this,
        [this, baud] {
            if (!port->setBaudRate(baud))
                qDebug().noquote() << "cannot set the rate" << baud << ":" << port->errorString();
        },
        Qt::QueuedConnection);
}

void SerialIOHelper::closePort()
{
    QMetaObject::invokeMethod(
        this, [this] { closePortNow(); }, Qt::QueuedConnection);
}

QString SerialIOHelper::portName() const
{
    QMutexLocker locker(&nameMutex);
    return selectedName;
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
    {
        QMutexLocker locker(&ioMutex);
        if (!pending.isEmpty()) {
            qDebug() << "Serial IO is pending";
            emit error(QStringLiteral("IO is pending"));
            return;
        }
        if (bytes.isEmpty()) {
            // An empty frame could never be told apart from an idle link.
            emit error(QStringLiteral("Empty frame"));
            return;
        }
        if (!port->isOpen() && !port->open(QIODevice::ReadWrite)) {
            const QString text = port->errorString();
            qDebug().noquote() << text;
            port->clearError();
            emit error(text);
            return;
        }

        // Reading the port while waiting for the write can hand incoming bytes to receive right
        // here; they are only gathered until the frame is pending and the timer runs.
        inSend = true;
        readDuringSend = false;
        portFailure.clear();
        qDebug().noquote() << "++++" << bytes.left(HeaderSize).toHex().toUpper();
        const QByteArray body = bytes.mid(HeaderSize);
        if (writePart(bytes.left(HeaderSize)) && !body.isEmpty())
            writePart(body);
        inSend = false;

        if (!portFailure.isEmpty()) {
            qDebug().noquote() << portFailure;
            closePortNow();
            emit error(portFailure);
            return;
        }
        pending = bytes;
        responseTimer->start(responseTimeout(bytes, port->baudRate()));
    }
    if (readDuringSend)
        handOnResponse();
}

bool SerialIOHelper::writePart(const QByteArray &part)
{
    if (port->write(part) != part.size())
        return false;
    port->flush();
    // The flush normally hands everything to the driver at once; wait only for what it could
    // not take yet, and give up when nothing moves for WriteStallMs.
    while (portFailure.isEmpty() && port->bytesToWrite() > 0) {
        if (!port->waitForBytesWritten(WriteStallMs))
            return false;
    }
    return portFailure.isEmpty();
}

void SerialIOHelper::receive()
{
    rxBuffer.append(port->readAll());
    if (inSend) {
        readDuringSend = true;
        return;
    }
    handOnResponse();
}

void SerialIOHelper::handOnResponse()
{
    QByteArray response;
    switch (ResponseAssembler::takeResponse(rxBuffer, response)) {
    case ResponseAssembler::Outcome::NeedMore:
        return;
    case ResponseAssembler::Outcome::Searching:
        qDebug().noquote() << "receive buffer: " + rxBuffer.toHex();
        return;
    case ResponseAssembler::Outcome::Complete:
        break;
    }
    responseTimer->stop();
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    emit received(response);
}

void SerialIOHelper::onResponseTimeout()
{
    responseTimer->stop();
    qDebug() << "timeout";
    emit timeout();
    closePortNow();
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
    // A port that fails to open is reported by send; errors from closing are no news.
    if (!port->isOpen() || closingPort)
        return;

    const QString text = port->errorString();
    if (inSend) {
        if (portFailure.isEmpty())
            portFailure = text;
        return;
    }

    // The device is gone or broken (an adapter pulled out): close at once, since the port keeps
    // reporting the same error for as long as it stays open, and end any wait now. The next
    // send opens the port again.
    qDebug().noquote() << "port error:" << text;
    responseTimer->stop();
    closePortNow();
    {
        QMutexLocker locker(&ioMutex);
        pending.clear();
    }
    emit error(text);
}

void SerialIOHelper::applyPortName(const QString &name)
{
    // An open port would keep the old device for the next frame: the new name needs a new open.
    closePortNow();
    port->setPortName(name);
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
