#pragma once

#include <QSerialPort>
#include <QString>

// The one line both front ends show when a port cannot be opened, in the language of the
// translators installed: the port, then why ("无法打开串口 /dev/ttyUSB0：设备不存在").
namespace PortErrorText
{

// error and systemText are what the port said; holder names the process using the port, when
// known.
QString openFailed(const QString &portName, QSerialPort::SerialPortError error,
                   const QString &systemText);
QString inUse(const QString &portName, const QString &holder);

} // namespace PortErrorText
