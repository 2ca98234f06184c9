#pragma once

#include "operations/knownport.h"

#include <QCoreApplication>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Which ports a command runs on. The ports given with -p; else the one named in BOOTLDR_PORT;
// else, chosen aloud, the only port that can be a target's: the only USB serial adapter or the
// only entry of BOOTLDR_PORTS (listed by the system too or not). A plain system port (ttyS0) is
// never taken unasked, only when named: with none or several candidates nothing is chosen, and
// the reason lists the ports known.
class PortChooser
{
    Q_DECLARE_TR_FUNCTIONS(PortChooser)

public:
    static constexpr const char *PortVariable = "BOOTLDR_PORT";

    // known: the system's ports and those of BOOTLDR_PORTS (PortCatalog::knownPorts).
    PortChooser(const QList<KnownPort> &known, const QProcessEnvironment &environment);

    // The ports known, with the one of BOOTLDR_PORT at the end when it is not among them.
    QList<KnownPort> ports() const;
    // Where the port was named: "BOOTLDR_PORT", "BOOTLDR_PORTS", or empty for the system's.
    QString namedIn(const KnownPort &port) const;
    // The port used when no -p is given; none when there is no single one.
    std::optional<QString> defaultPort() const;

    // The ports to run on. said: for a port chosen automatically, the line that says which one.
    // False with the reason when none can be chosen (or a port is given twice).
    bool choose(const QStringList &given, QStringList *chosen, QString *said, QString *error) const;

    // What is known of a port: description, serial number, where it was named.
    QString details(const KnownPort &port) const;
    // The list as lines: each port's path and its details, the default marked.
    QStringList lines() const;

private:
    QList<KnownPort> candidates() const;

    // Named in BOOTLDR_PORTS: a port the user named, whether or not the system lists it too.
    bool namedInList(const KnownPort &port) const;

    QList<KnownPort> known;
    QString variablePort;
    QStringList listedPorts; // the entries of BOOTLDR_PORTS
};
