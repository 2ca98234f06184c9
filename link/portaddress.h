#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where a port is: a device of this machine by its name or path, or a serial server's port on
// the network named by a URL, rfc2217://HOST:PORT (Telnet with the com port control option: the
// tool sets the line's rate and modem lines) or tcp://HOST:PORT (raw bytes: the line keeps the
// settings the server gives it). Every place that takes a port's name reads it through here.
struct PortAddress {
    enum class Kind { Local, Rfc2217, Tcp };

    Kind kind = Kind::Local;
    QString name;     // as given
    QString host;     // network ports: a host name or an address (IPv6 without brackets)
    quint16 port = 0; // network ports: the TCP port

    bool isNetwork() const { return kind != Kind::Local; }
    // The tool can set the line's rate (a local port, or the server's through rfc2217).
    bool setsRate() const { return kind != Kind::Tcp; }
    // Modem lines can be asked for (not over raw TCP).
    bool drivesLines() const { return kind != Kind::Tcp; }

    // True when the name has the form of a URL (SCHEME://...), whether or not it is a good one.
    static bool looksLikeUrl(const QString &name);
    // The address of a port's name; a local name is taken as it stands. Refused, with the reason
    // (in the language of the texts), for a URL of an unknown scheme, without a host, or without a
    // port number from 1 to 65535.
    static std::optional<PortAddress> parse(const QString &name, QString *error);
    // Why a rate switch cannot be made on the port of this name (raw TCP: the server's line keeps
    // its rate); empty when it can.
    static QString rateSwitchRefusal(const QString &name);
    // The entries of a list of ports separated by ':' (BOOTLDR_PORTS), URLs kept whole.
    static QStringList splitList(const QString &text);
};
