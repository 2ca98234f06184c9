#include "link/localport.h"

#include "link/porterrortext.h"
#include "link/portlock.h"

#include <QSerialPortInfo>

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

namespace
{

constexpr int WriteStallMs = 100; // give up writing after this long without progress

LocalPort::IdentityLookup &identityLookup()
{
    static LocalPort::IdentityLookup lookup = [](const QString &portName) {
        return QSerialPortInfo(portName).serialNumber();
    };
    return lookup;
}

} // namespace

LocalPort::LocalPort(QObject *parent) : LinkPort(parent), port(new QSerialPort(this))
{
    port->setStopBits(QSerialPort::OneStop);
    port->setDataBits(QSerialPort::Data8);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    connect(port, &QSerialPort::readyRead, this, &LinkPort::readyRead);
    connect(port, &QSerialPort::errorOccurred, this, &LocalPort::onError);
}

void LocalPort::setIdentityLookup(IdentityLookup lookup)
{
    identityLookup() = std::move(lookup);
}

QString LocalPort::portWithSerialNumber(const QString &serialNumber)
{
    if (serialNumber.isEmpty())
        return QString();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        if (identityLookup()(info.systemLocation()) == serialNumber)
            return info.systemLocation();
    return QString();
}

void LocalPort::setName(const QString &name)
{
    // An open port would keep the old device for the next frame: the new name needs a new open.
    close();
    givenName = name;
    port->setPortName(name);
}

bool LocalPort::open(QString *error)
{
    if (port->isOpen())
        return true;
    // A lock file left by a process that no longer holds the device is taken over first, so
    // that this opening succeeds.
    PortLock::takeOverLockFile(givenName);
    QString text;
    if (!port->open(QIODevice::ReadWrite)) {
        text = PortErrorText::openFailed(givenName, port->error(), port->errorString());
        port->clearError();
    } else {
        QString holder;
        if (!PortLock::acquire(int(port->handle()), PortLock::devicePath(givenName), &holder)) {
            close();
            text = PortErrorText::inUse(givenName, holder);
        }
    }
    if (!text.isEmpty()) {
        *error = text;
        return false;
    }
    // What waited in the device before it was opened answers nothing of this program's.
    port->clear(QSerialPort::Input);
    openNotes.clear();
    requestLowLatency();
    // Looked up afresh for every open: the device behind the name may be another one now. The
    // lookup lists the system's ports (some 30 ms), so it is kept while the same device stays
    // (see onError, which forgets it when the device fails).
    if (identityOf != givenName) {
        openedIdentity = identityLookup()(givenName);
        identityOf = givenName;
    }
    return true;
}

void LocalPort::close()
{
    if (!port->isOpen())
        return;
    closing = true;
    port->close();
    closing = false;
    port->clearError();
}

bool LocalPort::setBaudRate(qint32 baud, QString *why)
{
    if (port->setBaudRate(baud))
        return true;
    if (why)
        *why = port->errorString();
    port->clearError();
    return false;
}

qint64 LocalPort::readInto(QByteArray &buffer)
{
    // Exactly what the port holds, read straight onto the end of the buffer: readAll first makes
    // room for a whole read chunk (32 KiB) and copies it again to grow, microseconds on every
    // answer's way to the next request.
    const qint64 available = port->bytesAvailable();
    if (available <= 0)
        return 0;
    const int had = buffer.size();
    buffer.resize(had + int(available));
    const qint64 got = qMax<qint64>(port->read(buffer.data() + had, available), 0);
    buffer.resize(had + int(got));
    return got;
}

bool LocalPort::writeFrame(const QByteArray &frame, QString *failure)
{
    writing = true;
    writeFailure.clear();
    bool written = true;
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
            writeFailure = QString::fromLocal8Bit(std::strerror(errno));
            written = false;
            break;
        }
        pollfd writable{fd, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, WriteStallMs);
        if (ready <= 0 || (writable.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            writeFailure = ready == 0 ? QStringLiteral("write stalled") : port->errorString();
            written = false;
            break;
        }
    }
#else
    // Waiting for the write may hand incoming bytes to readyRead inside this call: the link only
    // gathers them until the write is done.
    written = port->write(frame) == frame.size();
    if (written)
        port->flush();
    while (written && writeFailure.isEmpty() && port->bytesToWrite() > 0)
        written = port->waitForBytesWritten(WriteStallMs);
    if (!written && writeFailure.isEmpty())
        writeFailure = port->errorString();
#endif
    writing = false;
    if (!writeFailure.isEmpty())
        written = false;
    if (!written) {
        *failure = writeFailure;
        // The device failed: whatever comes back under its name is looked at afresh.
        identityOf.clear();
    }
    return written;
}

bool LocalPort::setLine(LineSequence::Step::Kind line, bool level, QString *why)
{
    if (!port->isOpen()) {
        *why = QStringLiteral("the port is closed");
        return false;
    }
    const bool dtr = line == LineSequence::Step::Kind::Dtr;
    settingLine = true;
    const bool accepted = dtr ? port->setDataTerminalReady(level) : port->setRequestToSend(level);
    settingLine = false;
    if (!accepted) {
        *why = port->errorString();
        // A refused setting leaves the port usable.
        port->clearError();
    }
    return accepted;
}

QStringList LocalPort::takeOpenNotes()
{
    QStringList notes;
    notes.swap(openNotes);
    return notes;
}

void LocalPort::onError(QSerialPort::SerialPortError code)
{
    switch (code) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError: // a wait for the write ran out: writeFrame handles it
    case QSerialPort::NotOpenError:
    case QSerialPort::OpenError:
    case QSerialPort::UnsupportedOperationError: // a setting the port refused; it stays usable
        return;
    default:
        break;
    }
    // A port that fails to open is reported by open; errors from closing are no news, nor a
    // modem line the port refuses (setLine says so).
    if (!port->isOpen() || closing || settingLine)
        return;
    const QString text = port->errorString();
    // The adapter that comes back may be another one: its identity is looked up afresh.
    identityOf.clear();
    if (writing) {
        if (writeFailure.isEmpty())
            writeFailure = text;
        return;
    }
    // The port keeps reporting the same error for as long as it stays open.
    close();
    emit failed(text);
}

void LocalPort::requestLowLatency()
{
#ifdef Q_OS_LINUX
    // USB serial bridges hold received bytes up to their latency timer (often 16 ms) unless the
    // driver is asked for low latency. Ports that refuse (pseudo-terminals do) work as they are.
    const int fd = int(port->handle());
    serial_struct serial;
    std::memset(&serial, 0, sizeof serial);
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) {
        openNotes << QStringLiteral("low-latency mode not available: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    openNotes << (::ioctl(fd, TIOCSSERIAL, &serial) == 0
                      ? QStringLiteral("low-latency mode on")
                      : QStringLiteral("low-latency mode refused: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
#endif
}
