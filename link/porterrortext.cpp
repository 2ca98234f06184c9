/*
 * Builds the translated line for a port that would not open. openFailed picks the reason from the
 * error code, inUse words the case of another holder, and both finish in line. A permission error
 * does more than choose words: it examines the device and its lock file, and may remove that file.
 */
#include "link/porterrortext.h"

#include "link/portlock.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace
{

QString line(const QString &portName, const QString &reason)
{
    // Both values go in at once, so a "%2" inside the port's name is not replaced. Translations
    // are found by this context and source text; changing either loses them.
    return QCoreApplication::translate("SerialIOHelper", "无法打开串口 %1：%2")
        .arg(portName, reason);
}

} // namespace

QString PortErrorText::openFailed(const QString &portName, QSerialPort::SerialPortError error,
                                  const QString &systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return line(portName, QCoreApplication::translate("SerialIOHelper", "设备不存在"));
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        // Refused although the user may read and write the device: another program holds it
        // (its lock file, or the device is busy).
        const QByteArray path = QFile::encodeName(PortLock::devicePath(portName));
        const bool mayUse = ::access(path.constData(), R_OK | W_OK) == 0;
#else
        const bool mayUse = true; // a port that is open elsewhere is refused as "access denied"
#endif
        if (mayUse) {
            const QString holder = PortLock::lockFileHolder(portName);
            // The takeover is tried only when no holder was named. If it fails, as with no lock
            // file, the line says "in use" without a process. The port is not reopened here.
            if (holder.isEmpty() && PortLock::takeOverLockFile(portName))
                return line(portName,
                            QCoreApplication::translate(
                                "SerialIOHelper",
                                "锁文件指向的进程并没有使用这个串口，已接管该锁文件，请重试"));
            return inUse(portName, holder);
        }
        return line(portName, QCoreApplication::translate("SerialIOHelper",
                                                          "权限不足，请将用户加入 dialout 组"));
    }
    default:
        return line(portName, systemText);
    }
}

QString PortErrorText::inUse(const QString &portName, const QString &holder)
{
    const QString reason = QCoreApplication::translate("SerialIOHelper", "被其他程序占用");
    // The holder goes inside the reason: "1234 bootldr" gives 被其他程序占用（进程 1234 bootldr）.
    if (holder.isEmpty())
        return line(portName, reason);
    return line(portName,
                QCoreApplication::translate("SerialIOHelper", "%1（进程 %2）").arg(reason, holder));
}
