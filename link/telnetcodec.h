#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The Telnet byte stream of a network serial port, both ways: data with its 0xFF bytes doubled
// (IAC IAC), option negotiation (WILL, WONT, DO, DONT) and subnegotiations (IAC SB ... IAC SE).
// Bytes are fed as they arrive, cut anywhere; what the data held comes out in order, and the
// commands as events. Holds no socket.
class TelnetCodec
{
public:
    static constexpr quint8 Iac = 255;
    static constexpr quint8 Dont = 254;
    static constexpr quint8 Do = 253;
    static constexpr quint8 Wont = 252;
    static constexpr quint8 Will = 251;
    static constexpr quint8 Sb = 250;
    static constexpr quint8 Se = 240;

    struct Event {
        enum class Kind { Will, Wont, Do, Dont, Subnegotiation, Command };
        Kind kind = Kind::Command;
        quint8 option = 0;  // the option, or the command's byte for Command
        QByteArray payload; // a subnegotiation's bytes after the option, undoubled
        bool operator==(const Event &other) const
        {
            return kind == other.kind && option == other.option && payload == other.payload;
        }
    };

    // Takes the next bytes of the stream: data goes onto data, commands onto events.
    void feed(const char *bytes, qint64 count, QByteArray &data, QList<Event> &events);
    // Forgets a sequence cut off by the end of the stream.
    void reset();

    // Data to send: every 0xFF doubled.
    static QByteArray escape(const QByteArray &data);
    // IAC verb option.
    static QByteArray negotiation(quint8 verb, quint8 option);
    // IAC SB option payload IAC SE, the payload's 0xFF doubled.
    static QByteArray subnegotiation(quint8 option, const QByteArray &payload);

    // A subnegotiation grows no further than this (bytes); a longer one is cut off there.
    static constexpr int PayloadLimit = 1024;

private:
    enum class State { Data, Iac, Verb, SbOption, SbData, SbIac };
    State state = State::Data;
    quint8 verb = 0;
    quint8 sbOption = 0;
    QByteArray sbPayload;
};
