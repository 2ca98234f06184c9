#include "operations/savedfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace
{

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifdef Q_OS_UNIX
constexpr int TemporaryNameTries = 100; // names tried for the temporary file before giving up
constexpr int WaitStepMs = 50;          // between looks at a descriptor that takes nothing

// The file a path names, through its symbolic links (to a file that may not exist yet).
QString linkTarget(const QString &path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40 && QFileInfo(target).isSymLink(); ++depth)
        target = QFileInfo(target).symLinkTarget();
    return target;
}
#endif

} // namespace

SavedFile::SavedFile(const QString &path) : name(path) {}

SavedFile::~SavedFile()
{
    discard();
}

bool SavedFile::fail(int error)
{
    return failWith(systemReason(error));
}

bool SavedFile::failWith(const QString &text)
{
    reason = text;
    discard();
    return false;
}

void SavedFile::discard()
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
        ::unlink(QFile::encodeName(temporary).constData());
    }
#endif
    if (fallback)
        fallback->cancelWriting();
    fallback.reset();
}

void SavedFile::cancel()
{
    discard();
}

bool SavedFile::open()
{
    discard();
    reason.clear();
    if (name.isEmpty())
        return fail(ENOENT);
#ifdef Q_OS_UNIX
    target = linkTarget(name);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old = {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    // A device or a pipe is never replaced by a file (callers that write into them do so
    // themselves).
    if (replacing && !S_ISREG(old.st_mode))
        return failWith(QCoreApplication::translate("RegularFile", "不是普通文件"));
    if (!replacing && errno != ENOENT)
        return fail(errno);
    const QFileInfo info(target);
    // Hidden, and named after the file, so that one left by a crash tells what it was.
    const QString stem =
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".saving-");
    for (int tries = 0; tries < TemporaryNameTries && descriptor < 0; ++tries) {
        temporary = stem + QString::number(QRandomGenerator::global()->generate(), 36);
        do {
            descriptor = ::open(QFile::encodeName(temporary).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (descriptor < 0)
        return fail(EEXIST);
    if (replacing) {
        // As the old file was; an owner that cannot be given (not root) stays the writer's.
        [[maybe_unused]] const int owned = ::fchown(descriptor, old.st_uid, old.st_gid);
        ::fchmod(descriptor, old.st_mode & 07777);
    }
    return true;
#else
    target = name;
    fallback = std::make_unique<QSaveFile>(name);
    if (!fallback->open(QIODevice::WriteOnly))
        return failWith(fallback->errorString());
    return true;
#endif
}

bool SavedFile::write(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (descriptor < 0)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    const int error = writeAll(descriptor, bytes.constData(), bytes.size());
    return error == 0 || fail(error);
#else
    if (!fallback)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    // Flushed at once: QSaveFile would commit a file whose buffered bytes never went out.
    if (fallback->write(bytes) != bytes.size() || !fallback->flush())
        return failWith(fallback->errorString());
    return true;
#endif
}

bool SavedFile::commit()
{
#ifdef Q_OS_UNIX
    if (descriptor < 0)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    // A file system that cannot sync (EINVAL) has nothing held back to lose.
    if (::fsync(descriptor) != 0 && errno != EINVAL)
        return fail(errno);
    const int fd = descriptor;
    descriptor = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        return fail(error);
    }
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        return fail(error);
    }
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
#else
    if (!fallback)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    if (!fallback->flush() || !fallback->commit())
        return failWith(fallback->errorString());
    fallback.reset();
    return true;
#endif
}

QString SavedFile::save(const QString &path, const QByteArray &bytes)
{
    SavedFile file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return QString();
    return file.errorString();
}

QString SavedFile::folderProblem(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int error = 0;
    struct statvfs room = {};
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        error = errno;
    else if (::statvfs(folder.constData(), &room) == 0 && room.f_bavail == 0)
        error = ENOSPC;
    if (error != 0)
        return systemReason(error);
#else
    Q_UNUSED(path)
#endif
    return QString();
}

int SavedFile::writeAll(int fd, const char *data, qint64 size, const WriteWaitRules &rules)
{
#ifdef Q_OS_UNIX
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
    QElapsedTimer stalled; // since the last byte was taken
    stalled.start();
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size_t(size - done));
        if (written > 0) {
            done += written;
            stalled.restart();
            continue;
        }
        if (written == 0) {
            error = EIO; // a device that takes nothing and says nothing
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A pipe or device that takes nothing now: waited for in short steps, so that a
            // stop asked for meanwhile, or a reader that has stopped reading, ends the wait.
            if (rules.stopped && rules.stopped()) {
                error = EINTR;
                break;
            }
            if (rules.stallMs >= 0 && stalled.elapsed() >= rules.stallMs) {
                error = ETIMEDOUT;
                break;
            }
            pollfd ready = {fd, POLLOUT, 0};
            ::poll(&ready, 1, WaitStepMs);
            continue;
        }
        error = errno;
        break;
    }

    // A SIGPIPE this write raised is taken off again before the signal is let through.
    if (error == EPIPE && !alreadyPending) {
        const timespec none = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return error;
#else
    Q_UNUSED(rules)
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return EBADF;
    return file.write(data, size) == size ? 0 : EIO;
#endif
}
