/*
 * Finds ports by comparing the given text with the field its prefix selects. all-usb may yield
 * several ports, while a serial number or USB path must fit exactly one. A plain name or path
 * yields one port even when the list does not hold it. names() goes the other way and builds texts
 * in the forms resolve() reads.
 */
#include "operations/portidentity.h"

#include <QCoreApplication>

// A bare prefix already counts as an identity, for which resolve() finds no port. all-usb must
// match as a whole.
bool PortIdentity::isIdentity(const QString &given)
{
    return given.startsWith(QLatin1String(SerialPrefix)) ||
           given.startsWith(QLatin1String(PathPrefix)) || given == QLatin1String(AllUsb);
}

// error is written only on refusal and must not be null.
std::optional<QList<KnownPort>> PortIdentity::resolve(const QString &given,
                                                      const QList<KnownPort> &ports, QString *error)
{
    QList<KnownPort> found;
    if (given == QLatin1String(AllUsb)) {
        for (const KnownPort &port : ports)
            if (port.adapter)
                found << port;
        if (found.isEmpty())
            *error = QCoreApplication::translate("PortIdentity", "%1：没有找到 USB 串口适配器")
                         .arg(given);
        return found.isEmpty() ? std::nullopt : std::optional<QList<KnownPort>>(found);
    }
    if (given.startsWith(QLatin1String(SerialPrefix))) {
        const QString serial = given.mid(int(qstrlen(SerialPrefix)));
        // An empty serial would equal the empty field of ports without a known one, so it matches
        // nothing.
        for (const KnownPort &port : ports)
            if (!serial.isEmpty() && port.serialNumber == serial)
                found << port;
    } else if (given.startsWith(QLatin1String(PathPrefix))) {
        const QString location = given.mid(int(qstrlen(PathPrefix)));
        // The exact path is tried first. In the second pass the colon ends the device part: 1-1.2
        // takes 1-1.2:1.0 but not 1-1.25:1.0.
        for (const KnownPort &port : ports)
            if (!location.isEmpty() && port.usbPath == location)
                found << port;
        // A device's path without the interface names its interfaces.
        if (found.isEmpty())
            for (const KnownPort &port : ports)
                if (!location.isEmpty() && port.usbPath.startsWith(location + QLatin1Char(':')))
                    found << port;
    } else {
        for (const KnownPort &port : ports)
            if (port.name == given || port.location == given)
                return QList<KnownPort>{port};
        // An unknown name is no error: it becomes both name and location of an unlisted port.
        KnownPort named;
        named.name = given;
        named.location = given;
        named.listedBySystem = false;
        return QList<KnownPort>{named};
    }
    if (found.isEmpty()) {
        *error = QCoreApplication::translate("PortIdentity", "%1：没有找到这个串口").arg(given);
        return std::nullopt;
    }
    // Two interfaces of one device, or two adapters with the same serial number, end here; the
    // message gives their paths to choose from.
    if (found.size() > 1) {
        QStringList names;
        for (const KnownPort &port : found)
            names << port.location;
        *error = QCoreApplication::translate("PortIdentity", "%1 不止指一个串口：%2")
                     .arg(given, names.join(QCoreApplication::translate("PortIdentity", "、")));
        return std::nullopt;
    }
    return found;
}

QStringList PortIdentity::names(const KnownPort &port)
{
    QStringList all;
    if (!port.serialNumber.isEmpty())
        all << QLatin1String(SerialPrefix) + port.serialNumber;
    if (!port.usbPath.isEmpty())
        all << QLatin1String(PathPrefix) + port.usbPath;
    // Added unconditionally, so the list has at least one entry.
    all << port.location;
    return all;
}
