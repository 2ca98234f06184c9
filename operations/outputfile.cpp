/*
 * Writes one result either straight into a descriptor or through a SavedFile; open() picks the way
 * from the type of the existing target. write() follows whichever of descriptor and regular is set
 * and clears it, so a second write without another open() fails. On Unix the type comes from stat;
 * elsewhere a name that is not empty goes to SavedFile. Failures end in failWith(), which keeps
 * the reason and releases what was open.
 */
#include "operations/outputfile.h"

#include "operations/savedfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

OutputFile::OutputFile(const QString &path) : name(path) {}

OutputFile::~OutputFile()
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
}

bool OutputFile::fail(int error)
{
    return failWith(systemReason(error));
}

// The result is false in every case, so callers can return it directly.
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
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(local.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return fail(EISDIR);
        if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            // Not created, not truncated: written into, and never waited for: neither a pipe's
            // reader nor a terminal's line holds the open up (O_NONBLOCK), and the writes wait
            // for room in steps that a stop ends.
            int fd = -1;
            // A signal may interrupt the open before it succeeds; it is then tried again.
            do {
                fd = ::open(local.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
            } while (fd < 0 && errno == EINTR);
            // For a pipe opened this way ENXIO means that nobody reads it. A character device can
            // give the same error for other reasons, so it keeps the system's text.
            if (fd < 0 && errno == ENXIO && S_ISFIFO(info.st_mode))
                return failWith(QCoreApplication::translate("OutputFile", "管道没有读取端"));
            if (fd < 0)
                return fail(errno);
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
    regular = std::make_unique<SavedFile>(name);
    if (!regular->open())
        return failWith(regular->errorString());
    return true;
}

bool OutputFile::write(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0) {
        WriteWaitRules rules;
        rules.stallMs = StallMs;
        rules.stopped = stopCheck;
        const int error = SavedFile::writeAll(descriptor, bytes.constData(), bytes.size(), rules);
        const int fd = descriptor;
        // Cleared before the close so that neither fail() nor the destructor closes this number
        // again, when it may already belong to another file.
        descriptor = -1;
        // A device may report a failed write only when it is closed.
        const int closed = ::close(fd);
        // The write's own error comes first, being nearer the cause than the close's.
        if (error != 0)
            return fail(error);
        if (closed != 0 && errno != EINTR)
            return fail(errno);
        return true;
    }
#endif
    // Reached when no open() succeeded or the file was already written. An earlier reason is
    // repeated; without one, the text is that of EBADF.
    if (!regular)
        return failWith(reason.isEmpty() ? systemReason(EBADF) : reason);
    // commit() runs only after a complete write, so partial content is not put in place.
    const bool written = regular->write(bytes) && regular->commit();
    if (!written)
        return failWith(regular->errorString());
    regular.reset();
    return true;
}
