#pragma once

#include "link/linkport.h"
#include "link/portaddress.h"
#include "link/telnetcodec.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <array>
#include <functional>

class QTcpSocket;

// A target's UART behind a serial server on the network, named by a URL (PortAddress):
// rfc2217:// speaks Telnet with the com port control option (the line's rate and format set at
// opening and at every rate change, the server's input dropped at opening, DTR and RTS driven,
// each acknowledged by the server); tcp:// carries the bytes as they are. No identity: a
// connection that comes back may lead anywhere. The round trip measured at opening (an option's
// acknowledgement, or over raw TCP the first answer) lengthens the link's waits.
class NetworkPort : public LinkPort
{
    Q_OBJECT

public:
    explicit NetworkPort(QObject *parent = nullptr);

    void setName(const QString &name) override;
    QString name() const override { return address.name; }
    bool isOpen() const override;
    bool open(QString *error) override;
    void close() override;
    bool setBaudRate(qint32 baud, QString *why = nullptr) override;
    qint32 baudRate() const override { return rate; }
    bool writeFrame(const QByteArray &frame, QString *failure) override;
    qint64 readInto(QByteArray &buffer) override;
    bool setLine(LineSequence::Step::Kind line, bool level, QString *why) override;
    QString identity() const override { return QString(); }
    QStringList takeOpenNotes() override;
    int roundTripMs() const override { return roundTrip; }
    // A connection stays: a new one costs round trips, and the server may still be closing the
    // old one (and refuse the new one as busy).
    bool closedAfterTimeout() const override { return false; }

private:
    void onReadyRead();
    void quickAck();
    void onDisconnected();
    void handle(const TelnetCodec::Event &event);
    void sendNegotiation(quint8 verb, quint8 option);
    // Sends com port commands (code, value) in one write and waits for the server to acknowledge
    // each; false with the reason when one was refused or not acknowledged within limitMs.
    bool comPortCommands(const QList<QPair<quint8, QByteArray>> &commands, int limitMs,
                         QString *why);
    bool negotiate(QString *why);
    // Serves the socket until done() holds, the connection ends or limitMs pass.
    bool waitUntil(const std::function<bool()> &done, int limitMs);
    QString connectError() const;
    QString failureText(const QString &reason) const;
    void lose(const QString &reason);

    QTcpSocket *socket;
    PortAddress address;
    QString addressError; // the name is no usable address
    TelnetCodec codec;
    QByteArray data; // received bytes, the Telnet commands taken out
    qint32 rate = 115200;
    int roundTrip = 0;     // ms, measured at opening (kept while the name stays)
    bool opening = false;  // open is under way: an ended connection is open's to report
    bool closing = false;  // close is under way: the end is no news
    bool blocking = false; // a wait for the server is under way: news goes out after it
    bool dataWhileBlocking = false;
    bool learnRoundTrip = false; // raw TCP: the first answer after a write measures it
    qint64 lastWriteNs = 0;
    QString lostWhileBlocking;
    QString serverText;    // what a server said before it closed the connection at opening
    QByteArray firstBytes; // the first bytes received since opening (up to a limit)
    QStringList openNotes;
    // Telnet option states, by option: on for this side (WILL agreed) and the server's (DO
    // agreed), and asked of the other side and not answered yet.
    std::array<bool, 256> localOn{};
    std::array<bool, 256> remoteOn{};
    std::array<bool, 256> willAsked{};
    std::array<bool, 256> doAsked{};
    std::array<bool, 256> refused{};
    QHash<quint8, QByteArray> acks; // com port acknowledgements by command code, the latest
    int notifications = 0;          // line and modem state notifications taken
};
