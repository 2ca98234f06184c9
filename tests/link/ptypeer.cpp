/*
 * Moves bytes through the master end of a pseudo-terminal over one non-blocking descriptor, where
 * -1 means closed. Opening comes first; after that, writing retries until every byte is out, and
 * reading drains what is waiting into a buffer that outlives the descriptor and grows until
 * cleared. The remaining queries ask the descriptor for its state without consuming input.
 */
#include "ptypeer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::~PtyPeer()
{
    close();
}

bool PtyPeer::open()
{
    // Opening again drops the earlier terminal first, so its descriptor does not leak.
    close();
    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0) {
        // The text is taken before close(), which may change errno.
        lastError = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    slaveName = QString::fromLocal8Bit(::ptsname(masterFd));

    // Terminal settings made on the master apply to the slave side.
    termios tio{};
    if (::tcgetattr(masterFd, &tio) != 0) {
        lastError = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(masterFd, TCSANOW, &tio);
    return true;
}

void PtyPeer::close()
{
    if (masterFd >= 0)
        ::close(masterFd);
    masterFd = -1;
}

bool PtyPeer::write(const QByteArray &bytes)
{
    qint64 done = 0;
    while (masterFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        } else {
            // A full buffer or an interrupted call is no failure: wait up to 100 ms for room, then
            // go on from done.
            pollfd pfd{masterFd, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        }
    }
    return done == bytes.size();
}

QByteArray PtyPeer::received()
{
    char chunk[4096];
    while (masterFd >= 0) {
        const ssize_t n = ::read(masterFd, chunk, sizeof chunk);
        if (n <= 0)
            break; // nothing waiting, or no slave open (EIO)
        collected.append(chunk, int(n));
    }
    return collected;
}

bool PtyPeer::waitForData(int timeoutMs) const
{
    pollfd pfd{masterFd, POLLIN, 0};
    // The descriptor is tested first because poll ignores a negative one and would just sleep out
    // the timeout. A hang-up without data gives false.
    return masterFd >= 0 && ::poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & POLLIN);
}

bool PtyPeer::slaveOpen() const
{
    if (masterFd < 0)
        return false;
    pollfd pfd{masterFd, POLLIN, 0};
    ::poll(&pfd, 1, 0);
    // POLLHUP is reported without being asked for.
    return !(pfd.revents & POLLHUP);
}

qint32 PtyPeer::slaveRate() const
{
    termios tio{};
    if (masterFd < 0 || ::tcgetattr(masterFd, &tio) != 0)
        return 0;
    // The speed is a termios code, which need not equal the rate, hence the table.
    switch (::cfgetospeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    case B1500000:
        return 1500000;
    default:
        return 0;
    }
}
