#include "link/portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace
{

#ifdef Q_OS_LINUX
// The process holding a lock on the file at path, from /proc/locks ("1: FLOCK ADVISORY WRITE
// 1234 00:19:6 0 EOF", the file named by the major and minor number of its file system and its
// inode); empty when none is found.
QString holderOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    const QString id = QStringLiteral("%1:%2:%3")
                           .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(quint64(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&locks);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // "->" marks a process waiting for the lock, not holding it.
        if (fields.size() < 6 || fields.at(1) == QLatin1String("->") ||
            fields.at(5).compare(id, Qt::CaseInsensitive) != 0)
            continue;
        const QString pid = fields.at(4);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name = comm.open(QIODevice::ReadOnly | QIODevice::Text)
                                 ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                 : QString();
        return name.isEmpty() ? pid : pid + QLatin1Char(' ') + name;
    }
    return QString();
}
#endif

} // namespace

bool PortLock::acquire(int fd, const QString &path, QString *holder)
{
#ifdef Q_OS_UNIX
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true; // a device that takes no locks is used without one
#ifdef Q_OS_LINUX
    if (holder)
        *holder = holderOf(QFileInfo(path).canonicalFilePath());
#else
    Q_UNUSED(path)
    Q_UNUSED(holder)
#endif
    return false;
#else
    // Elsewhere the system opens a serial port for one program at a time.
    Q_UNUSED(fd)
    Q_UNUSED(path)
    Q_UNUSED(holder)
    return true;
#endif
}

QString PortLock::devicePath(const QString &portName)
{
#ifdef Q_OS_UNIX
    if (!portName.contains(QLatin1Char('/')))
        return QStringLiteral("/dev/") + portName;
#endif
    return portName;
}
