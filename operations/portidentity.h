#pragma once

#include "operations/knownport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A port named by what it is rather than by its device name, so that a station's fixture finds
// the same board socket after re-plugging: usb-serial:SERIAL (the adapter's USB serial number),
// usb-path:LOCATION (where it is plugged in, usbPortLocation; a USB device's path without the
// interface, such as 1-1.2, names its only interface), all-usb (every USB serial adapter
// present). Anything else names a port by its name or path.
class PortIdentity
{
public:
    static constexpr const char *SerialPrefix = "usb-serial:";
    static constexpr const char *PathPrefix = "usb-path:";
    static constexpr const char *AllUsb = "all-usb";

    static bool isIdentity(const QString &given);
    // Every way to name port: by its USB serial number and by where it is plugged in, when
    // known, then by its path.
    static QStringList names(const KnownPort &port);

    // The ports that given names among ports. A name or path gives itself (with what ports know of
    // it). Refused, with the reason in *error, when an identity names no port present, or a
    // usb-serial or usb-path one names several.
    static std::optional<QList<KnownPort>> resolve(const QString &given,
                                                   const QList<KnownPort> &ports, QString *error);
};
