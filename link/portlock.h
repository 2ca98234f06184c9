#pragma once

#include <QString>

// One process per device: an exclusive advisory lock on the open descriptor of a serial port,
// whatever name (a symbolic link, another path) the device was opened by.
namespace PortLock
{

// Takes the lock on fd, the open port at path. False when another open description holds it;
// *holder then names the process that does, when it can be found ("1234 bootldr").
bool acquire(int fd, const QString &path, QString *holder);

// The file of a port named as the system lists it ("ttyUSB0") or by its path.
QString devicePath(const QString &portName);

} // namespace PortLock
