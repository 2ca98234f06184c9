#pragma once

#include "operations/knownport.h"

#include <QList>
#include <QString>

// The serial ports the tool knows: the ones the system lists, then the serial devices it does not
// list (a pseudo-terminal, a socat link) named in the environment variable BOOTLDR_PORTS, paths
// separated by ':'.
class PortCatalog
{
public:
    static constexpr const char *ExtraPortsVariable = "BOOTLDR_PORTS";

    // The ports the system lists now (QSerialPortInfo).
    static QList<KnownPort> systemPorts();

    // The system's ports in their order, then every path of extraPorts (the value of
    // BOOTLDR_PORTS) that is not listed already, by name or by path.
    static QList<KnownPort> knownPorts(const QList<KnownPort> &system, const QString &extraPorts);
};
