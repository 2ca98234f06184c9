#pragma once

#include <QSerialPort>
#include <QString>

// The one line both front ends show when a port cannot be opened, in the language of the
// translators installed: the port, then why ("无法打开串口 /dev/ttyUSB0：设备不存在").
namespace PortErrorText
{

// error and systemText are what the port said; holder names the process using the port, when
// known. A port refused for its lock file names the process the lock file names, when that one
// holds the device; when it does not, the lock file is taken over (removed, PortLock), so that
// the next try opens the port, and the line says so.
QString openFailed(const QString &portName, QSerialPort::SerialPortError error,
                   const QString &systemText);
QString inUse(const QString &portName, const QString &holder);

} // namespace PortErrorText
