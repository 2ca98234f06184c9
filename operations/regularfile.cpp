#include "operations/regularfile.h"

#include "operations/systemerrortext.h"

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

constexpr qint64 ReadPieceBytes = 64 * 1024; // bytes asked for at a time

// Reads from an open file until its end, refusing (or stopping, for a head) past maxBytes. The
// size found on opening is not trusted: a file may grow while it is read, and some (under /proc)
// say they are empty.
RegularFile readOpened(QFile &file, qint64 maxBytes, RegularFile::OverLimit overLimit,
                       qint64 expectedSize)
{
    RegularFile result;
    result.bytes.reserve(int(qBound<qint64>(0, expectedSize, maxBytes)));
    while (true) {
        const qint64 want = qMin(ReadPieceBytes, maxBytes + 1 - result.bytes.size());
        const QByteArray piece = file.read(want);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                result.bytes.clear();
                result.systemError = EIO;
                return result;
            }
            break;
        }
        result.bytes += piece;
        if (result.bytes.size() > maxBytes) {
            if (overLimit == RegularFile::OverLimit::ReadHead) {
                result.bytes.truncate(int(maxBytes));
                break;
            }
            result.status = RegularFile::Status::TooLarge;
            result.size = qMax(expectedSize, qint64(result.bytes.size()));
            result.bytes.clear();
            return result;
        }
    }
    result.status = RegularFile::Status::Read;
    return result;
}

} // namespace

QString RegularFile::problem() const
{
    switch (status) {
    case Status::Read:
        return QString();
    case Status::NotRegular:
        return QCoreApplication::translate("RegularFile", "不是普通文件");
    case Status::TooLarge:
        return QCoreApplication::translate("RegularFile", "文件太大（%1 字节）").arg(size);
    case Status::Unreadable:
        break;
    }
    return SystemErrorText::forCode(systemError != 0 ? systemError : EIO);
}

RegularFile RegularFile::read(const QString &path, qint64 maxBytes, OverLimit overLimit)
{
    RegularFile result;
    if (path.isEmpty())
        return result;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat found {
    };
    if (::stat(name.constData(), &found) != 0) {
        result.systemError = errno;
        return result;
    }
    if (!S_ISREG(found.st_mode)) {
        result.status = Status::NotRegular;
        return result;
    }
    if (overLimit == OverLimit::Refuse && qint64(found.st_size) > maxBytes) {
        result.status = Status::TooLarge;
        result.size = qint64(found.st_size);
        return result;
    }
    // Should the name have been replaced since: O_NONBLOCK keeps open() from waiting for a FIFO's
    // writer, O_NOCTTY keeps a terminal from becoming ours, and what was opened is checked again.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.systemError = errno;
        return result;
    }
    struct stat opened {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != found.st_dev ||
        opened.st_ino != found.st_ino) {
        ::close(fd);
        result.status = Status::NotRegular;
        return result;
    }
    // Regular files never block; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return result;
    }
    return readOpened(file, maxBytes, overLimit, qint64(opened.st_size));
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        result.systemError = ENOENT;
        return result;
    }
    if (!info.isFile()) {
        result.status = Status::NotRegular;
        return result;
    }
    if (overLimit == OverLimit::Refuse && info.size() > maxBytes) {
        result.status = Status::TooLarge;
        result.size = info.size();
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    return readOpened(file, maxBytes, overLimit, info.size());
#endif
}
