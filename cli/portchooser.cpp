/*
 * Settles which serial ports a command runs on, from the known ports and two environment variables
 * read once in the constructor. candidates() holds the rule for an automatic choice: defaultPort()
 * and choose() both turn to it when BOOTLDR_PORT is empty, and take its port if there is exactly
 * one. When choose() finds no single port, it adds the text of lines() to the error, which is
 * built from ports(), defaultPort() and details().
 */
#include "cli/portchooser.h"

#include "cli/terminaltext.h"
#include "operations/portcatalog.h"

// Empty entries are dropped, so "a::b" gives two ports and an unset variable gives none.
PortChooser::PortChooser(const QList<KnownPort> &known, const QProcessEnvironment &environment)
    : known(known), variablePort(environment.value(QLatin1String(PortVariable))),
      listedPorts(environment.value(QLatin1String(PortCatalog::ExtraPortsVariable))
                      .split(QLatin1Char(':'), Qt::SkipEmptyParts))
{
}

bool PortChooser::namedInList(const KnownPort &port) const
{
    // A known port that the system does not list can only come from BOOTLDR_PORTS, so it needs no
    // search. One that is listed matches by location or by name.
    return !port.listedBySystem || listedPorts.contains(port.location) ||
           listedPorts.contains(port.name);
}

QList<KnownPort> PortChooser::ports() const
{
    QList<KnownPort> list = known;
    if (variablePort.isEmpty())
        return list;
    // Either form of the name counts as a match, which keeps the same port from being listed
    // twice.
    for (const KnownPort &port : known)
        if (port.location == variablePort || port.name == variablePort)
            return list;
    list.append({variablePort, variablePort, QString(), false, false, QString()});
    return list;
}

QString PortChooser::namedIn(const KnownPort &port) const
{
    // BOOTLDR_PORT goes first: it wins for a port named in both variables, and the entry appended
    // by ports() would otherwise pass for one of BOOTLDR_PORTS.
    if (!variablePort.isEmpty() && (port.location == variablePort || port.name == variablePort))
        return QLatin1String(PortVariable);
    return namedInList(port) ? QLatin1String(PortCatalog::ExtraPortsVariable) : QString();
}

QList<KnownPort> PortChooser::candidates() const
{
    // Looks at known and not at ports(), because both callers have dealt with BOOTLDR_PORT before
    // they ask.
    QList<KnownPort> list;
    for (const KnownPort &port : known)
        if (port.adapter || namedInList(port))
            list.append(port);
    return list;
}

std::optional<QString> PortChooser::defaultPort() const
{
    if (!variablePort.isEmpty())
        return variablePort;
    const QList<KnownPort> list = candidates();
    if (list.size() == 1)
        return list.first().location;
    return std::nullopt;
}

bool PortChooser::choose(const QStringList &given, QStringList *chosen, QString *said,
                         QString *error) const
{
    // Cleared first, so that said holds text only after an automatic choice.
    said->clear();
    if (!given.isEmpty()) {
        for (int i = 0; i < given.size(); ++i) {
            // The search starts behind the port's own place: in a, b, a the first one finds index
            // 2 and is refused. The texts are compared as given.
            if (given.indexOf(given.at(i), i + 1) > i) {
                *error = tr("-p %1 给出了两次").arg(given.at(i));
                return false;
            }
        }
        *chosen = given;
        return true;
    }
    if (!variablePort.isEmpty()) {
        *chosen = QStringList{variablePort};
        return true;
    }
    const QList<KnownPort> list = candidates();
    if (list.size() == 1) {
        *chosen = QStringList{list.first().location};
        const QString about = details(list.first());
        *said = about.isEmpty() ? tr("使用 %1").arg(list.first().location)
                                : tr("使用 %1（%2）").arg(list.first().location, about);
        return true;
    }
    const QString how = list.isEmpty()
                            ? tr("没有找到 USB 串口适配器，BOOTLDR_PORTS 中也没有串口：请用 -p "
                                 "PORT 或 BOOTLDR_PORT 指定串口")
                            : tr("有 %1 个串口都可能连着目标：请用 -p PORT 或 BOOTLDR_PORT "
                                 "选择一个")
                                  .arg(list.size());
    // Lists the known ports that are no candidates too, so it can be longer than the count in the
    // message.
    const QStringList listed = lines();
    *error = listed.isEmpty() ? how
                              : how + QLatin1Char('\n') + tr("已知的串口：") +
                                    QStringLiteral("\n  ") + listed.join(QStringLiteral("\n  "));
    return false;
}

QString PortChooser::details(const KnownPort &port) const
{
    QStringList parts;
    if (!port.description.isEmpty())
        parts << port.description;
    // What -p usb-serial: and usb-path: take, as they are written there.
    if (!port.serialNumber.isEmpty())
        parts << QStringLiteral("usb-serial:") + port.serialNumber;
    if (!port.usbPath.isEmpty())
        parts << QStringLiteral("usb-path:") + port.usbPath;
    // A port named in a variable gets that remark in place of the one about not being a USB
    // adapter.
    const QString where = namedIn(port);
    if (!where.isEmpty())
        parts << tr("在 %1 中给出").arg(where);
    else if (!port.adapter)
        parts << tr("不是 USB 适配器");
    QString text;
    for (const QString &part : parts)
        text = text.isEmpty() ? part : tr("%1，%2").arg(text, part);
    return text;
}

QStringList PortChooser::lines() const
{
    const QList<KnownPort> list = ports();
    const std::optional<QString> chosen = defaultPort();
    int width = 0;
    for (const KnownPort &port : list)
        width = qMax(width, displayWidth(port.location));
    QStringList out;
    for (const KnownPort &port : list) {
        QString text = details(port);
        if (chosen && *chosen == port.location)
            text = text.isEmpty() ? tr("（默认）") : tr("%1（默认）").arg(text);
        // A port with nothing to tell stays unpadded, so its line has no trailing blanks.
        out << (text.isEmpty() ? port.location : padded(port.location, width + 2) + text);
    }
    return out;
}
