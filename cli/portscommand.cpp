/*
 * Gathers what is known of the serial ports and shows it as lines or JSON, with no target
 * involved. prepare does the work: it asks a PortChooser that lives only during the call and
 * copies the answers into the members. The result methods read those members and ignore the
 * TargetResult, so prepare has to run before them.
 */
#include "cli/portscommand.h"

#include "cli/argumentreader.h"
#include "cli/portchooser.h"

#include <QJsonArray>

QString PortsCommand::summary() const
{
    return tr("列出本工具知道的串口：系统的串口（带描述和 USB 序列号），然后是 BOOTLDR_PORTS 和 "
              "BOOTLDR_PORT 中的串口；并标出不给 -p 时使用的那一个。");
}

QList<Command::Example> PortsCommand::examples() const
{
    return {
        {QStringLiteral("bootldr ports"), tr("列出串口，标出默认的那一个。")},
        {QStringLiteral("BOOTLDR_PORTS=/tmp/ttyBoot bootldr ports --json"),
         tr("把系统没有列出的串口也算上，以 JSON 输出。")},
    };
}

bool PortsCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    job = TargetJob();
    const PortChooser chooser(input.knownPorts, input.environment);
    ports = chooser.ports();
    lines = chooser.lines();
    // One entry is added per port, in the order of ports, because resultFields pairs the two lists
    // by index. Without the clearing, a second prepare would leave old entries in front and shift
    // the pairs.
    namedIn.clear();
    for (const KnownPort &port : qAsConst(ports))
        namedIn << chooser.namedIn(port);
    defaultPort = chooser.defaultPort();
    // The argument check comes last, so the members are filled even when it fails.
    return ArgumentReader(error).count(input.arguments, 0, 0, ArgumentReader::noArguments());
}

QStringList PortsCommand::resultLines(const TargetResult &) const
{
    return lines;
}

QJsonObject PortsCommand::resultFields(const TargetResult &) const
{
    QJsonArray list;
    for (int i = 0; i < ports.size(); ++i) {
        const KnownPort &port = ports.at(i);
        // A port named in neither variable gets null in named_in, not an empty string;
        // default_port below is null in the same way when there is no default.
        list.append(
            QJsonObject{{QStringLiteral("name"), port.name},
                        {QStringLiteral("location"), port.location},
                        {QStringLiteral("description"), port.description},
                        {QStringLiteral("serial_number"), port.serialNumber},
                        {QStringLiteral("usb_path"), port.usbPath},
                        {QStringLiteral("usb_adapter"), port.adapter},
                        {QStringLiteral("listed_by_system"), port.listedBySystem},
                        {QStringLiteral("named_in"),
                         namedIn.at(i).isEmpty() ? QJsonValue() : QJsonValue(namedIn.at(i))},
                        {QStringLiteral("default"), defaultPort && *defaultPort == port.location}});
    }
    return {
        {QStringLiteral("ports"), list},
        {QStringLiteral("default_port"), defaultPort ? QJsonValue(*defaultPort) : QJsonValue()}};
}
