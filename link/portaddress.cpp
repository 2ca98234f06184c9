/*
 * Tells by its form whether a port's name is a local device or a network URL, and takes a URL
 * apart into kind, host and port number. parse relies on looksLikeUrl for that choice, and
 * rateSwitchRefusal on parse. splitList cuts with a looser pattern of its own and checks nothing,
 * so its entries still have to go through parse.
 */
#include "link/portaddress.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace
{

const QString Rfc2217Scheme = QStringLiteral("rfc2217");
const QString TcpScheme = QStringLiteral("tcp");

} // namespace

bool PortAddress::looksLikeUrl(const QString &name)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(name).hasMatch();
}

std::optional<PortAddress> PortAddress::parse(const QString &name, QString *error)
{
    PortAddress address;
    address.name = name;
    // A name without a scheme, even an empty one, succeeds as Local with no host and port 0;
    // *error stays untouched.
    if (!looksLikeUrl(name))
        return address;
    const int schemeEnd = name.indexOf(QLatin1String("://"));
    const QString scheme = name.left(schemeEnd).toLower();
    QString rest = name.mid(schemeEnd + 3);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // Writes *error without a null check: callers must pass a string.
    auto refuse = [&](const QString &why) -> std::optional<PortAddress> {
        *error = QCoreApplication::translate("PortAddress", "端口地址 %1 无效：%2").arg(name, why);
        return std::nullopt;
    };
    if (scheme == Rfc2217Scheme)
        address.kind = Kind::Rfc2217;
    else if (scheme == TcpScheme)
        address.kind = Kind::Tcp;
    else
        return refuse(QCoreApplication::translate("PortAddress",
                                                  "只支持 rfc2217://主机:端口 和 tcp://主机:端口"));
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        // An IPv6 address in brackets: [::1]:4000.
        const int close = rest.indexOf(QLatin1Char(']'));
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":"))
            return refuse(QCoreApplication::translate("PortAddress", "缺少端口号（主机:端口）"));
        // For [::1]:4000 the bracket closes at index 4, giving host ::1 and port text 4000.
        address.host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
    } else {
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(QCoreApplication::translate("PortAddress", "缺少端口号（主机:端口）"));
        address.host = rest.left(colon);
        portText = rest.mid(colon + 1);
    }
    // Admits ':' and '%' for IPv6 addresses with a zone (fe80::1%eth0); a '/' or '@' is refused,
    // so no path or user name slips into the host.
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9._:%-]+$"));
    if (address.host.isEmpty() || !hostPattern.match(address.host).hasMatch())
        return refuse(QCoreApplication::translate("PortAddress", "缺少主机名"));
    bool ok = false;
    const uint number = portText.toUInt(&ok, 10);
    // The range is checked before the narrowing to quint16, which would turn 65537 into 1. toUInt
    // accepts a leading '+', hence the separate test.
    if (!ok || number < 1 || number > 65535 || portText.startsWith(QLatin1Char('+')))
        return refuse(QCoreApplication::translate("PortAddress", "端口号必须是 1 到 65535"));
    address.port = quint16(number);
    return address;
}

QString PortAddress::rateSwitchRefusal(const QString &name)
{
    QString error;
    const std::optional<PortAddress> address = parse(name, &error);
    // A malformed URL gives the empty text too, and its error is dropped: empty does not prove the
    // name valid.
    if (!address || address->setsRate())
        return QString();
    return QCoreApplication::translate(
               "PortAddress", "%1 不能切换速率：tcp:// 只传字节，服务器上的速率不会跟着目标"
                              "改变；请用 rfc2217://%2:%3 或在服务器上设好速率")
        .arg(name, address->host)
        .arg(address->port);
}

QStringList PortAddress::splitList(const QString &text)
{
    // Entries are separated by ':'; a URL holds ':' of its own, so it is taken up to the end of
    // its port number.
    static const QRegularExpression url(
        QStringLiteral("\\G[A-Za-z][A-Za-z0-9+.-]*://(\\[[^\\]]*\\]|[^:\\[\\]]*)(:[0-9]*)?/?"));
    QStringList entries;
    int at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch match = url.match(text, at);
        int end;
        if (match.hasMatch() && (match.capturedEnd() == text.size() ||
                                 text.at(match.capturedEnd()) == QLatin1Char(':'))) {
            end = match.capturedEnd();
        } else {
            end = text.indexOf(QLatin1Char(':'), at);
            if (end < 0)
                end = text.size();
        }
        // Empty entries, as between two colons, are left out.
        if (end > at)
            entries << text.mid(at, end - at);
        at = end + 1;
    }
    return entries;
}
