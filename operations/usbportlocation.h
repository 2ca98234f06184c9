#pragma once

#include <QString>

// Where a USB serial adapter is plugged in, read from Linux's sysfs: the name of the USB
// interface behind the port, such as 1-1.2:1.0 (bus 1, port 1, port 2 of the hub there;
// configuration 1, interface 0). It stays the same when an adapter is plugged into the same
// socket again, whichever adapter it is, and tells the ports of a multi-port adapter apart.
// Empty for ports that are no USB interface's (pseudo-terminals, built-in UARTs) and on other
// systems. sysfsRoot: where sysfs is mounted (tests give a tree of their own).
QString usbPortLocation(const QString &portName, const QString &sysfsRoot = QStringLiteral("/sys"));
