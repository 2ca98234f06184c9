#include "operations/outputfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX
// Writes all of bytes to fd, through interrupted and partial writes. A reader that has gone gives
// EPIPE, not the end of the program: SIGPIPE is held back for the calling thread while writing,
// and one it raised is taken off again before it is let through.
int writeAll(int fd, const QByteArray &bytes)
{
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);

    int error = 0;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += written;
    }

    if (error == EPIPE && !alreadyPending) {
        const timespec none = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
}
#endif

} // namespace

OutputFile::OutputFile(const QString &path) : name(path) {}

OutputFile::~OutputFile()
{
    if (regular)
        regular->cancelWriting();
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
}

bool OutputFile::fail(int error)
{
    return failWith(systemReason(error));
}

bool OutputFile::failWith(const QString &text)
{
    reason = text;
    regular.reset();
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
    descriptor = -1;
    return false;
}

bool OutputFile::open()
{
    if (name.isEmpty())
        return fail(ENOENT);
#ifdef Q_OS_UNIX
    const QByteArray local = QFile::encodeName(name);
    struct stat info = {};
    if (::stat(local.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return fail(EISDIR);
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            // Not created, not truncated: written into. A terminal's line does not hold the open
            // up (O_NONBLOCK), and is a blocking descriptor for the writes.
            const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
            int fd = -1;
            do {
                fd = ::open(local.constData(), S_ISCHR(info.st_mode) ? flags | O_NONBLOCK : flags);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0)
                return fail(errno);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            descriptor = fd;
            return true;
        }
        if (!S_ISREG(info.st_mode))
            return failWith(
                QCoreApplication::translate("OutputFile", "不是普通文件、字符设备或管道"));
    } else if (errno != ENOENT) {
        return fail(errno);
    } else {
        // A new file: its folder must be there.
        const QByteArray folder = QFile::encodeName(QFileInfo(name).absolutePath());
        struct stat folderInfo = {};
        if (::stat(folder.constData(), &folderInfo) != 0)
            return fail(errno);
        if (!S_ISDIR(folderInfo.st_mode))
            return fail(ENOTDIR);
    }
#endif
    regular = std::make_unique<QSaveFile>(name);
    if (!regular->open(QIODevice::WriteOnly))
        return failWith(regular->errorString());
    return true;
}

bool OutputFile::write(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0) {
        const int error = writeAll(descriptor, bytes);
        const int fd = descriptor;
        descriptor = -1;
        // A device may report a failed write only when it is closed.
        const int closed = ::close(fd);
        if (error != 0)
            return fail(error);
        if (closed != 0 && errno != EINTR)
            return fail(errno);
        return true;
    }
#endif
    if (!regular)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    const bool written = regular->write(bytes) == bytes.size() && regular->commit();
    if (!written)
        return failWith(regular->errorString());
    regular.reset();
    return true;
}
