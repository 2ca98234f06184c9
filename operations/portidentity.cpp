#include "operations/portidentity.h"

#include <QCoreApplication>

bool PortIdentity::isIdentity(const QString &spec)
{
    return spec.startsWith(QLatin1String(SerialPrefix)) ||
           spec.startsWith(QLatin1String(PathPrefix)) || spec == QLatin1String(AllUsb);
}

std::optional<QList<KnownPort>> PortIdentity::resolve(const QString &spec,
                                                      const QList<KnownPort> &ports, QString *error)
{
    QList<KnownPort> found;
    if (spec == QLatin1String(AllUsb)) {
        for (const KnownPort &port : ports)
            if (port.adapter)
                found << port;
        if (found.isEmpty())
            *error = QCoreApplication::translate("PortIdentity", "%1：没有找到 USB 串口适配器")
                         .arg(spec);
        return found.isEmpty() ? std::nullopt : std::optional<QList<KnownPort>>(found);
    }
    if (spec.startsWith(QLatin1String(SerialPrefix))) {
        const QString serial = spec.mid(int(qstrlen(SerialPrefix)));
        for (const KnownPort &port : ports)
            if (!serial.isEmpty() && port.serialNumber == serial)
                found << port;
    } else if (spec.startsWith(QLatin1String(PathPrefix))) {
        const QString location = spec.mid(int(qstrlen(PathPrefix)));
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
            if (port.name == spec || port.location == spec)
                return QList<KnownPort>{port};
        KnownPort named;
        named.name = spec;
        named.location = spec;
        named.listedBySystem = false;
        return QList<KnownPort>{named};
    }
    if (found.isEmpty()) {
        *error = QCoreApplication::translate("PortIdentity", "%1：没有找到这个串口").arg(spec);
        return std::nullopt;
    }
    if (found.size() > 1) {
        QStringList names;
        for (const KnownPort &port : found)
            names << port.location;
        *error = QCoreApplication::translate("PortIdentity", "%1 不止指一个串口：%2")
                     .arg(spec, names.join(QCoreApplication::translate("PortIdentity", "、")));
        return std::nullopt;
    }
    return found;
}
