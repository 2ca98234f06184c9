/*
 * Lists the ports QSerialPortInfo reports and appends the extra paths that match none of them by
 * name or path.
 */
#include "operations/portcatalog.h"

#include "link/portaddress.h"
#include "operations/usbportlocation.h"

#include <QSerialPortInfo>
#include <QStringList>

QList<KnownPort> PortCatalog::systemPorts()
{
    QList<KnownPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    // The values follow the field order of KnownPort; a field inserted in the middle of that
    // struct would shift them.
    for (const QSerialPortInfo &info : infos)
        ports.append({info.portName(), info.systemLocation(), info.description(), true,
                      info.hasVendorIdentifier(), info.serialNumber(),
                      usbPortLocation(info.portName())});
    return ports;
}

QList<KnownPort> PortCatalog::knownPorts(const QList<KnownPort> &system, const QString &extraPorts)
{
    QList<KnownPort> ports = system;
    QStringList listed;
    for (const KnownPort &port : system)
        listed << port.name << port.location;
    const QStringList extra = PortAddress::splitList(extraPorts);
    for (const QString &path : extra) {
        if (listed.contains(path))
            continue;
        // Noted at once, so a path repeated in extraPorts is added a single time.
        listed << path;
        // With adapter false, all-usb passes these ports over.
        ports.append({path, path, QString(), false, false, QString()});
    }
    return ports;
}
