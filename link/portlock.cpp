#include "link/portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace
{

#ifdef Q_OS_UNIX
constexpr qint64 LockFileLimit = 4096; // bytes of a lock file read: a few short lines

// What a port's lock file says: the holder's process number, program and host.
struct LockFileText {
    qint64 pid = 0;
    QString program;
    QString host;
};

// The lock file's lines, read from fd (a regular file only, never waited for).
std::optional<LockFileText> readLockFile(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes(int(LockFileLimit), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (n <= 0)
        return std::nullopt;
    bytes.truncate(int(n));
    const QList<QByteArray> lines = bytes.split('\n');
    LockFileText text;
    bool ok = false;
    // Other programs write the number alone, padded with blanks.
    text.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || text.pid <= 0)
        return std::nullopt;
    text.program = QString::fromUtf8(lines.value(1).trimmed());
    text.host = QString::fromUtf8(lines.value(2).trimmed());
    return text;
}

std::optional<LockFileText> readLockFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    const std::optional<LockFileText> text = readLockFile(fd);
    ::close(fd);
    return text;
}

bool isAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether the process pid has the character device rdev open: true, false, or unknown (its
// descriptors may not be looked at).
std::optional<bool> holdsDevice(qint64 pid, dev_t rdev)
{
#ifdef Q_OS_LINUX
    const QByteArray folder = QByteArrayLiteral("/proc/") + QByteArray::number(pid) + "/fd";
    DIR *descriptors = ::opendir(folder.constData());
    if (!descriptors)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    bool holds = false;
    while (const dirent *entry = ::readdir(descriptors)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat opened = {};
        const QByteArray path = folder + '/' + entry->d_name;
        if (::stat(path.constData(), &opened) == 0 && S_ISCHR(opened.st_mode) &&
            opened.st_rdev == rdev) {
            holds = true;
            break;
        }
    }
    ::closedir(descriptors);
    return holds;
#else
    Q_UNUSED(pid)
    Q_UNUSED(rdev)
    return std::nullopt;
#endif
}

// The device a port's name leads to (through its links).
std::optional<dev_t> deviceOf(const QString &portName)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(PortLock::devicePath(portName)).constData(), &info) != 0 ||
        !S_ISCHR(info.st_mode))
        return std::nullopt;
    return info.st_rdev;
}

// Whether the lock file's process is the device's holder, or may be: it lives on another host,
// or lives here and has the device open (or its descriptors cannot be looked at).
bool namesHolder(const LockFileText &text, const QString &portName)
{
    if (!text.host.isEmpty() && text.host != QSysInfo::machineHostName())
        return true;
    if (!isAlive(text.pid))
        return false;
    const std::optional<dev_t> device = deviceOf(portName);
    if (!device)
        return true;
    return holdsDevice(text.pid, *device).value_or(true);
}

QString holderName(const LockFileText &text)
{
    QString name = QString::number(text.pid);
    if (!text.program.isEmpty())
        name += QLatin1Char(' ') + text.program;
    if (!text.host.isEmpty() && text.host != QSysInfo::machineHostName())
        name += QLatin1Char('@') + text.host;
    return name;
}
#endif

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

QString PortLock::lockFilePath(const QString &portName)
{
#ifdef Q_OS_UNIX
    // As QSerialPort names it: the device's path without /dev/, its separators as underscores,
    // in the first of these folders that can be read and holds it or can be written.
    QString location = portName;
    if (!location.startsWith(QLatin1Char('/')) && !location.startsWith(QLatin1String("./")) &&
        !location.startsWith(QLatin1String("../")))
        location = QStringLiteral("/dev/") + location;
    if (location.startsWith(QLatin1String("/dev/")))
        location = location.mid(5);
    const QString name =
        QStringLiteral("/LCK..") + location.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders = {
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
    };
    for (const QString &folder : folders) {
        const QFileInfo info(folder);
        if (info.isReadable() && (QFileInfo::exists(folder + name) || info.isWritable()))
            return folder + name;
    }
#else
    Q_UNUSED(portName)
#endif
    return QString();
}

QString PortLock::lockFileHolder(const QString &portName)
{
#ifdef Q_OS_UNIX
    const std::optional<LockFileText> text = readLockFile(lockFilePath(portName));
    if (text && namesHolder(*text, portName))
        return holderName(*text);
#else
    Q_UNUSED(portName)
#endif
    return QString();
}

bool PortLock::takeOverLockFile(const QString &portName)
{
#ifdef Q_OS_UNIX
    const QString path = lockFilePath(portName);
    const std::optional<LockFileText> seen = readLockFile(path);
    if (path.isEmpty() || !seen || namesHolder(*seen, portName))
        return false;
    // QLockFile's own way of removing a stale lock, so that two programs never both do: under
    // its .rmlock, and only while no one holds the file itself locked.
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    const QByteArray local = QFile::encodeName(path);
    const int fd =
        ::open(local.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::optional<LockFileText> now = readLockFile(fd);
        removed = now && now->pid == seen->pid && now->program == seen->program &&
                  ::unlink(local.constData()) == 0;
    }
    ::close(fd);
    return removed;
#else
    Q_UNUSED(portName)
    return false;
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
