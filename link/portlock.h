#pragma once

#include <QString>

// One process per device: an exclusive advisory lock on the open descriptor of a serial port,
// whatever name (a symbolic link, another path) the device was opened by. Beside it the lock
// file QSerialPort keeps for a port it opens ("/var/lock/LCK..ttyUSB0": the holder's process
// number, program name and host), which this reads to name the holder, and takes over when the
// process it names does not hold the device (it died, and its number went to another program).
namespace PortLock
{

// Takes the lock on fd, the open port at path. False when another open description holds it;
// *holder then names the process that does, when it can be found ("1234 bootldr").
bool acquire(int fd, const QString &path, QString *holder);

// The file of a port named as the system lists it ("ttyUSB0") or by its path.
QString devicePath(const QString &portName);

// Where QSerialPort keeps the lock file of the port it opens by portName (whether or not it is
// there now); empty when it has no folder for it.
QString lockFilePath(const QString &portName);

// The process the port's lock file names while that process holds the device, or may ("1234
// bootldr": its number and its name in the file; a lock file of another host names it too).
// Empty when there is no lock file, or it names no such process.
QString lockFileHolder(const QString &portName);

// Removes the port's lock file when the process it names does not hold the device (it is gone,
// or its number now belongs to another program) and nothing holds the file locked: the next
// opening of the port takes it. Whether it was removed.
bool takeOverLockFile(const QString &portName);

} // namespace PortLock
