/*
 * Sets up a pseudo-terminal with an eventfd beside it and keeps a symbolic link pointing at its
 * slave. open fills the three descriptors and the slave's name; close resets only the descriptors,
 * so after a reopen relink can put the remembered link name on the new slave. wakeUp, drainWakeUps
 * and rate work on these descriptors and need a successful open first.
 */
#include "sim/simterminal.h"

#include "sim/simportrate.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace
{

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

} // namespace

SimTerminal::~SimTerminal()
{
    close();
    removeLink(true);
}

bool SimTerminal::open(qint32 baud, QString *error)
{
    if (masterFd >= 0)
        return true;
    // The message is built before close(), whose own system calls could change errno. Closing also
    // undoes a half-finished open, so a later call starts afresh.
    auto fail = [&](const char *what) {
        if (error)
            *error = errnoText(what);
        close();
        return false;
    };

    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd < 0)
        return fail("posix_openpt");
    if (::grantpt(masterFd) != 0)
        return fail("grantpt");
    if (::unlockpt(masterFd) != 0)
        return fail("unlockpt");
    char name[128];
    if (::ptsname_r(masterFd, name, sizeof name) != 0)
        return fail("ptsname");
    slaveName = QString::fromLocal8Bit(name);

    // Our own descriptor of the slave keeps the terminal alive while the tool closes and reopens
    // it, and sets it raw before anyone else opens it.
    slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveFd < 0)
        return fail("open slave");
    termios tio{};
    if (::tcgetattr(slaveFd, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw has already chosen eight data bits without parity but leaves stop bits and flow
    // control alone, so they are cleared here.
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(slaveFd, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // A program that never sets a rate talks at the target's rate.
    if (!setTerminalRate(slaveFd, baud))
        return fail("set line rate");

    const int flags = ::fcntl(masterFd, F_GETFL);
    if (flags < 0 || ::fcntl(masterFd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return fail("eventfd");
    return true;
}

void SimTerminal::close()
{
    for (int *fd : {&masterFd, &slaveFd, &wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool SimTerminal::makeLink(const QString &path, QString *error)
{
    if (slaveName.isEmpty()) {
        if (error)
            *error = QStringLiteral("the pseudo-terminal is not open");
        return false;
    }
    const QByteArray target = QFile::encodeName(slaveName);
    const QByteArray link = QFile::encodeName(path);
    // symlink does not replace an existing entry, so a path already taken fails here, with the
    // earlier link still in place.
    if (::symlink(target.constData(), link.constData()) != 0) {
        if (error)
            *error = errnoText("symlink");
        return false;
    }
    if (!linkPath.isEmpty() && linkPath != path)
        ::unlink(QFile::encodeName(linkPath).constData());
    linkPath = path;
    return true;
}

void SimTerminal::removeLink(bool forget)
{
    if (!linkPath.isEmpty())
        ::unlink(QFile::encodeName(linkPath).constData());
    if (forget)
        linkPath.clear();
}

bool SimTerminal::relink(QString *error)
{
    if (linkPath.isEmpty())
        return true;
    // A copy, because makeLink takes the path by reference and the member is cleared before the
    // call.
    const QString path = linkPath;
    linkPath.clear();
    return makeLink(path, error);
}

void SimTerminal::wakeUp()
{
    const quint64 one = 1;
    if (::write(wakeFd, &one, sizeof one) < 0) {
        // The worker also wakes on its own within its idle poll.
    }
}

void SimTerminal::drainWakeUps()
{
    quint64 count;
    // One read takes the whole count and zeroes it: after three wakeUp calls it yields 3, and the
    // next read fails on the non-blocking descriptor, ending the loop.
    while (::read(wakeFd, &count, sizeof count) > 0) {
    }
}

qint32 SimTerminal::rate() const
{
    return terminalRate(slaveFd);
}
