#include "cli/portscommand.h"

#include "cli/argumentreader.h"

#include <QJsonArray>

QString PortsCommand::summary() const
{
    return QStringLiteral("List the serial ports the tool knows: the system's, then those named "
                          "in BOOTLDR_PORTS.");
}

bool PortsCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    job = TargetJob();
    ports = input.knownPorts;
    return ArgumentReader(error).count(input.arguments, 0, 0, QStringLiteral("none"));
}

QStringList PortsCommand::lines(const QList<KnownPort> &ports)
{
    int width = 0;
    for (const KnownPort &port : ports)
        width = qMax(width, port.location.size());
    QStringList out;
    for (const KnownPort &port : ports) {
        QString description =
            port.listedBySystem ? port.description : QStringLiteral("(named in BOOTLDR_PORTS)");
        // What -p usb-serial: and usb-path: take.
        if (!port.serialNumber.isEmpty())
            description += QStringLiteral("  usb-serial:") + port.serialNumber;
        if (!port.usbPath.isEmpty())
            description += QStringLiteral("  usb-path:") + port.usbPath;
        description = description.trimmed();
        out << (description.isEmpty() ? port.location
                                      : port.location.leftJustified(width + 2) + description);
    }
    return out;
}

QStringList PortsCommand::resultLines(const TargetResult &) const
{
    return lines(ports);
}

QJsonObject PortsCommand::resultFields(const TargetResult &) const
{
    QJsonArray list;
    for (const KnownPort &port : ports)
        list.append(QJsonObject{{QStringLiteral("name"), port.name},
                                {QStringLiteral("location"), port.location},
                                {QStringLiteral("description"), port.description},
                                {QStringLiteral("listed_by_system"), port.listedBySystem},
                                {QStringLiteral("usb_serial"), port.serialNumber},
                                {QStringLiteral("usb_path"), port.usbPath}});
    return {{QStringLiteral("ports"), list}};
}
