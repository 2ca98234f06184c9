#include "link/networkport.h"

#include "link/linktraces.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace
{

// Telnet options (RFC 854 ff.).
constexpr quint8 BinaryOption = 0;
constexpr quint8 SuppressGoAheadOption = 3;
constexpr quint8 ComPortOption = 44;
// Com port control commands, client to server; the server's acknowledgement is the code + 100.
constexpr quint8 SetBaudrate = 1;
constexpr quint8 SetDatasize = 2;
constexpr quint8 SetParity = 3;
constexpr quint8 SetStopsize = 4;
constexpr quint8 SetControl = 5;
constexpr quint8 PurgeData = 12;
constexpr quint8 ServerOffset = 100;
constexpr quint8 NotifyLinestate = 6;
constexpr quint8 NotifyModemstate = 7;
// Their values.
constexpr quint8 DataBits8 = 8;
constexpr quint8 ParityNone = 1;
constexpr quint8 OneStopBit = 1;
constexpr quint8 DtrOn = 8;
constexpr quint8 DtrOff = 9;
constexpr quint8 RtsOn = 11;
constexpr quint8 RtsOff = 12;
constexpr quint8 PurgeReceived = 1; // what the server received from the device and holds

constexpr int ConnectLimitMs = 5000; // for the connection, and for the options at opening
constexpr int AckBaseMs = 400;
constexpr int TcpSettleMs = 20; // a raw TCP server's refusal comes within this (at least) // an
                                // acknowledgement's wait once the round trip is known
constexpr int PrintableServerText = 200; // bytes of a closing server's words kept

QByteArray be32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QString commandName(quint8 code)
{
    switch (code) {
    case SetBaudrate:
        return QStringLiteral("SET-BAUDRATE");
    case SetDatasize:
        return QStringLiteral("SET-DATASIZE");
    case SetParity:
        return QStringLiteral("SET-PARITY");
    case SetStopsize:
        return QStringLiteral("SET-STOPSIZE");
    case SetControl:
        return QStringLiteral("SET-CONTROL");
    case PurgeData:
        return QStringLiteral("PURGE-DATA");
    default:
        return QString::number(code);
    }
}

} // namespace

NetworkPort::NetworkPort(QObject *parent) : LinkPort(parent), socket(new QTcpSocket(this))
{
    connect(socket, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &NetworkPort::onDisconnected);
}

void NetworkPort::setName(const QString &name)
{
    if (name == address.name && addressError.isEmpty() && !name.isEmpty())
        return;
    close();
    roundTrip = 0;
    addressError.clear();
    const std::optional<PortAddress> parsed = PortAddress::parse(name, &addressError);
    address = parsed ? *parsed : PortAddress{PortAddress::Kind::Local, name, {}, 0};
    if (parsed && !parsed->isNetwork())
        addressError = tr("%1 不是网络端口").arg(name);
}

bool NetworkPort::isOpen() const
{
    return socket->state() == QAbstractSocket::ConnectedState && !opening;
}

bool NetworkPort::open(QString *error)
{
    if (isOpen())
        return true;
    if (!addressError.isEmpty()) {
        *error = addressError;
        return false;
    }
    closing = true;
    socket->abort();
    closing = false;
    codec.reset();
    data.clear();
    acks.clear();
    serverText.clear();
    firstBytes.clear();
    openNotes.clear();
    localOn.fill(false);
    remoteOn.fill(false);
    willAsked.fill(false);
    doAsked.fill(false);
    refused.fill(false);
    notifications = 0;
    lastWriteNs = 0;
    opening = true;
    QElapsedTimer clock;
    clock.start();
    socket->connectToHost(address.host, address.port);
    if (!socket->waitForConnected(ConnectLimitMs)) {
        *error = connectError();
        close();
        return false;
    }
    // Every frame goes out at once, never held back to be joined with the next.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const int connectMs = int(clock.elapsed());
    roundTrip = qMax(roundTrip, connectMs);
    if (address.kind == PortAddress::Kind::Tcp) {
        // A busy server takes the connection, says so and closes it at once: raw TCP has no
        // other way. Served for a moment before the port counts as open.
        waitUntil([] { return false; }, qMax(TcpSettleMs, 2 * connectMs));
        if (socket->state() != QAbstractSocket::ConnectedState) {
            *error = connectError();
            close();
            return false;
        }
    }
    QString why;
    const bool ready = address.kind != PortAddress::Kind::Rfc2217 || negotiate(&why);
    if (!ready) {
        *error = why;
        close();
        return false;
    }
    opening = false;
    // Raw TCP has no acknowledgement to time: the first answer measures the round trip.
    learnRoundTrip = address.kind == PortAddress::Kind::Tcp;
    openNotes << QStringLiteral("connected to %1:%2 in %3 ms")
                     .arg(address.host)
                     .arg(address.port)
                     .arg(connectMs)
              << QStringLiteral("round trip %1 ms measured at opening").arg(roundTrip);
    if (!data.isEmpty())
        QMetaObject::invokeMethod(this, &LinkPort::readyRead, Qt::QueuedConnection);
    return true;
}

bool NetworkPort::negotiate(QString *why)
{
    // This side sends com port commands and both sides send binary data (RFC 2217, RFC 856).
    sendNegotiation(TelnetCodec::Will, ComPortOption);
    sendNegotiation(TelnetCodec::Will, BinaryOption);
    sendNegotiation(TelnetCodec::Do, BinaryOption);
    const bool agreed = waitUntil(
        [this] {
            return refused[ComPortOption] || refused[BinaryOption] ||
                   (localOn[ComPortOption] && localOn[BinaryOption] && remoteOn[BinaryOption]);
        },
        ConnectLimitMs);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        *why = connectError();
        return false;
    }
    if (!agreed || refused[ComPortOption]) {
        *why = failureText(tr("服务器不接受 RFC 2217 串口控制（COM-PORT-OPTION）；"
                              "只传字节的端口请用 tcp://"));
        return false;
    }
    if (refused[BinaryOption]) {
        *why = failureText(tr("服务器不接受二进制传输（BINARY）"));
        return false;
    }
    // The line's format and rate, then the server's input dropped: what waited there came before
    // this connection, at whatever rate the line had. One write, one round trip.
    QElapsedTimer clock;
    clock.start();
    const QList<QPair<quint8, QByteArray>> commands{
        {SetBaudrate, be32(quint32(rate))},
        {SetDatasize, QByteArray(1, char(DataBits8))},
        {SetParity, QByteArray(1, char(ParityNone))},
        {SetStopsize, QByteArray(1, char(OneStopBit))},
        {PurgeData, QByteArray(1, char(PurgeReceived))}};
    if (!comPortCommands(commands, ConnectLimitMs, why))
        return false;
    roundTrip = qMax(roundTrip, int(clock.elapsed()));
    data.clear();
    const quint32 set = acks.value(SetBaudrate).size() == 4
                            ? quint32(quint8(acks[SetBaudrate][0])) << 24 |
                                  quint32(quint8(acks[SetBaudrate][1])) << 16 |
                                  quint32(quint8(acks[SetBaudrate][2])) << 8 |
                                  quint32(quint8(acks[SetBaudrate][3]))
                            : 0;
    if (set != quint32(rate)) {
        *why = failureText(tr("服务器把速率设为 %1 而不是 %2").arg(set).arg(rate));
        return false;
    }
    return true;
}

bool NetworkPort::comPortCommands(const QList<QPair<quint8, QByteArray>> &commands, int limitMs,
                                  QString *why)
{
    QByteArray out;
    for (const auto &command : commands) {
        acks.remove(command.first);
        out += TelnetCodec::subnegotiation(ComPortOption,
                                           QByteArray(1, char(command.first)) + command.second);
    }
    socket->write(out);
    socket->flush();
    const bool done = waitUntil(
        [&] {
            for (const auto &command : commands)
                if (!acks.contains(command.first))
                    return false;
            return true;
        },
        limitMs);
    if (done)
        return true;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // At opening a server that closes has said why (busy) before.
        *why = opening ? connectError() : failureText(tr("连接已断开"));
        return false;
    }
    for (const auto &command : commands)
        if (!acks.contains(command.first)) {
            *why = failureText(
                tr("服务器在 %1 ms 内没有确认 %2").arg(limitMs).arg(commandName(command.first)));
            break;
        }
    return false;
}

void NetworkPort::close()
{
    opening = false;
    learnRoundTrip = false;
    if (socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // Whatever is still to go is handed to the system before the connection ends.
    closing = true;
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->abort();
    closing = false;
    data.clear();
}

bool NetworkPort::setBaudRate(qint32 baud, QString *why)
{
    const qint32 before = rate;
    rate = baud;
    if (!isOpen())
        return true;
    if (address.kind == PortAddress::Kind::Tcp) {
        if (baud == before)
            return true;
        if (why)
            *why = tr("tcp:// 端口不能设置速率（速率由服务器决定）");
        return false;
    }
    QString text;
    if (!comPortCommands({{SetBaudrate, be32(quint32(baud))}}, AckBaseMs + 2 * roundTrip, &text)) {
        if (why)
            *why = text;
        return false;
    }
    const QByteArray ack = acks.value(SetBaudrate);
    const quint32 set = ack.size() == 4
                            ? quint32(quint8(ack[0])) << 24 | quint32(quint8(ack[1])) << 16 |
                                  quint32(quint8(ack[2])) << 8 | quint32(quint8(ack[3]))
                            : 0;
    if (set != quint32(baud)) {
        if (why)
            *why = failureText(tr("服务器把速率设为 %1 而不是 %2").arg(set).arg(baud));
        return false;
    }
    return true;
}

bool NetworkPort::writeFrame(const QByteArray &frame, QString *failure)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        *failure = failureText(tr("连接已断开"));
        return false;
    }
    const QByteArray bytes =
        address.kind == PortAddress::Kind::Rfc2217 ? TelnetCodec::escape(frame) : frame;
    if (socket->write(bytes) != bytes.size()) {
        *failure = failureText(socket->errorString());
        return false;
    }
    lastWriteNs = LinkTraces::steadyNs();
    socket->flush();
    return true;
}

qint64 NetworkPort::readInto(QByteArray &buffer)
{
    const qint64 got = data.size();
    buffer.append(data);
    data.clear();
    return got;
}

bool NetworkPort::setLine(LineSequence::Step::Kind line, bool level, QString *why)
{
    if (!isOpen()) {
        *why = QStringLiteral("the port is closed");
        return false;
    }
    if (address.kind == PortAddress::Kind::Tcp) {
        *why = tr("tcp:// 端口没有调制解调器控制线（需要 rfc2217://）");
        return false;
    }
    const bool dtr = line == LineSequence::Step::Kind::Dtr;
    const quint8 value = dtr ? (level ? DtrOn : DtrOff) : (level ? RtsOn : RtsOff);
    // The line is set once the server says so: the sequence's next wait counts from here.
    const int limitMs = AckBaseMs + 2 * roundTrip;
    if (!comPortCommands({{SetControl, QByteArray(1, char(value))}}, limitMs, why)) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            *why = tr("服务器在 %1 ms 内没有确认 %2 设置（该串口可能没有调制解调器控制线）")
                       .arg(limitMs)
                       .arg(dtr ? QStringLiteral("DTR") : QStringLiteral("RTS"));
        return false;
    }
    const QByteArray ack = acks.value(SetControl);
    if (ack.size() != 1 || quint8(ack[0]) != value) {
        *why = tr("服务器拒绝了 %1 设置").arg(dtr ? QStringLiteral("DTR") : QStringLiteral("RTS"));
        return false;
    }
    return true;
}

QStringList NetworkPort::takeOpenNotes()
{
    QStringList notes;
    notes.swap(openNotes);
    return notes;
}

void NetworkPort::onReadyRead()
{
    if (!socket->isOpen())
        return;
    quickAck();
    const QByteArray raw = socket->readAll();
    if (raw.isEmpty())
        return;
    const int had = data.size();
    if (address.kind == PortAddress::Kind::Rfc2217) {
        QList<TelnetCodec::Event> events;
        codec.feed(raw.constData(), raw.size(), data, events);
        for (const TelnetCodec::Event &event : events)
            handle(event);
    } else {
        data.append(raw);
    }
    if (firstBytes.size() < PrintableServerText)
        firstBytes += data.mid(had, PrintableServerText - firstBytes.size());
    if (opening)
        serverText = QString::fromLatin1(firstBytes);
    if (data.size() == had || opening)
        return;
    if (learnRoundTrip && lastWriteNs > 0) {
        learnRoundTrip = false;
        roundTrip = qMax(roundTrip, int((LinkTraces::steadyNs() - lastWriteNs) / 1000000));
    }
    if (blocking)
        dataWhileBlocking = true;
    else
        emit readyRead();
}

void NetworkPort::quickAck()
{
#ifdef Q_OS_LINUX
    // What came is acknowledged at once, not up to 40 ms later with the next bytes sent: a
    // server that holds small writes until its last one is acknowledged (Nagle) answers the next
    // request without that wait.
    const int on = 1;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0)
        ::setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

void NetworkPort::handle(const TelnetCodec::Event &event)
{
    using Kind = TelnetCodec::Event::Kind;
    const quint8 option = event.option;
    // Options this side takes: binary both ways, the server's go-ahead suppressed, com port
    // commands from this side. Anything else is refused (RFC 854: answered only when it changes
    // the option's state, so that no loop arises).
    const bool mayWill =
        option == BinaryOption || option == ComPortOption || option == SuppressGoAheadOption;
    const bool mayDo = option == BinaryOption || option == SuppressGoAheadOption;
    switch (event.kind) {
    case Kind::Will:
        if (mayDo && !remoteOn[option]) {
            remoteOn[option] = true;
            if (!doAsked[option])
                sendNegotiation(TelnetCodec::Do, option);
        } else if (!mayDo && !doAsked[option]) {
            sendNegotiation(TelnetCodec::Dont, option);
        }
        doAsked[option] = false;
        break;
    case Kind::Wont:
        if (doAsked[option])
            refused[option] = true;
        else if (remoteOn[option])
            sendNegotiation(TelnetCodec::Dont, option);
        remoteOn[option] = false;
        doAsked[option] = false;
        break;
    case Kind::Do:
        if (mayWill && !localOn[option]) {
            localOn[option] = true;
            if (!willAsked[option])
                sendNegotiation(TelnetCodec::Will, option);
        } else if (!mayWill) {
            sendNegotiation(TelnetCodec::Wont, option);
        }
        willAsked[option] = false;
        break;
    case Kind::Dont:
        if (willAsked[option])
            refused[option] = true;
        else if (localOn[option])
            sendNegotiation(TelnetCodec::Wont, option);
        localOn[option] = false;
        willAsked[option] = false;
        break;
    case Kind::Subnegotiation:
        if (option != ComPortOption || event.payload.isEmpty())
            break;
        if (quint8(event.payload[0]) == ServerOffset + NotifyLinestate ||
            quint8(event.payload[0]) == ServerOffset + NotifyModemstate) {
            ++notifications; // the line's and modem's state: nothing here depends on them
            break;
        }
        if (quint8(event.payload[0]) > ServerOffset)
            acks[quint8(quint8(event.payload[0]) - ServerOffset)] = event.payload.mid(1);
        break;
    case Kind::Command:
        break;
    }
}

void NetworkPort::sendNegotiation(quint8 verb, quint8 option)
{
    if (!socket->isOpen())
        return;
    if (verb == TelnetCodec::Will)
        willAsked[option] = true;
    if (verb == TelnetCodec::Do)
        doAsked[option] = true;
    socket->write(TelnetCodec::negotiation(verb, option));
    socket->flush();
}

bool NetworkPort::waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    const bool wasBlocking = blocking;
    blocking = true;
    while (!done() && socket->state() == QAbstractSocket::ConnectedState) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0)
            break;
        // Inside a handler of the socket's own readyRead (a rate switch taken from an answer)
        // the socket tells nothing more: what came is read here.
        socket->waitForReadyRead(int(left));
        onReadyRead();
    }
    blocking = wasBlocking;
    const bool reached = done();
    if (!blocking && dataWhileBlocking) {
        dataWhileBlocking = false;
        // Told from the event loop, never from inside the caller's call.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!data.isEmpty())
                    emit readyRead();
            },
            Qt::QueuedConnection);
    }
    if (!blocking && !lostWhileBlocking.isEmpty()) {
        const QString reason = lostWhileBlocking;
        lostWhileBlocking.clear();
        QMetaObject::invokeMethod(
            this, [this, reason] { lose(reason); }, Qt::QueuedConnection);
    }
    return reached;
}

QString NetworkPort::connectError() const
{
    QString reason;
    switch (socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        reason = tr("找不到主机 %1").arg(address.host);
        break;
    case QAbstractSocket::ConnectionRefusedError:
        reason = tr("连接被拒绝（服务器没有在这个端口上监听）");
        break;
    case QAbstractSocket::SocketTimeoutError:
        reason = tr("%1 ms 内没有连上").arg(ConnectLimitMs);
        break;
    case QAbstractSocket::RemoteHostClosedError: {
        // A server that takes the connection and closes it at once serves someone else.
        const QString said = serverText.simplified();
        reason = said.isEmpty() ? tr("服务器立即关闭了连接（端口正忙？）")
                                : tr("服务器正忙：%1").arg(said);
        break;
    }
    default:
        reason = socket->errorString();
        break;
    }
    return QCoreApplication::translate("NetworkPort", "无法连接 %1：%2").arg(address.name, reason);
}

QString NetworkPort::failureText(const QString &reason) const
{
    return QCoreApplication::translate("NetworkPort", "%1：%2").arg(address.name, reason);
}

void NetworkPort::onDisconnected()
{
    // Open reports an end of its own, and close's end is no news.
    if (opening || closing)
        return;
    lose(socket->errorString());
}

void NetworkPort::lose(const QString &reason)
{
    if (blocking) {
        lostWhileBlocking = reason;
        return;
    }
    data.clear();
    // A server that sends text and closes (raw TCP gives it no other way) serves someone else:
    // a target's frames are no text.
    const bool text =
        !firstBytes.isEmpty() && std::all_of(firstBytes.cbegin(), firstBytes.cend(), [](char c) {
            return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t';
        });
    if (text) {
        emit failed(
            failureText(tr("服务器正忙：%1").arg(QString::fromLatin1(firstBytes).simplified())));
        return;
    }
    emit failed(failureText(tr("连接已断开（%1）").arg(reason)));
}
