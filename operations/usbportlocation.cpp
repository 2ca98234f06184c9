#include "operations/usbportlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString usbPortLocation(const QString &portName, const QString &sysfsRoot)
{
#ifdef Q_OS_LINUX
    // /sys/class/tty/NAME/device leads into the device tree: to the USB interface itself (CDC
    // ACM) or to a child of it (USB serial converters).
    const QString device =
        QFileInfo(sysfsRoot + QStringLiteral("/class/tty/") + portName + QStringLiteral("/device"))
            .canonicalFilePath();
    static const QRegularExpression interfaceName(
        QStringLiteral("^\\d+-\\d+(\\.\\d+)*:\\d+\\.\\d+$"));
    for (QString path = device; !path.isEmpty() && path != QLatin1String("/");
         path = QFileInfo(path).path()) {
        const QString name = QFileInfo(path).fileName();
        if (interfaceName.match(name).hasMatch())
            return name;
    }
#else
    Q_UNUSED(portName)
    Q_UNUSED(sysfsRoot)
#endif
    return QString();
}
