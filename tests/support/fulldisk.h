#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of the test's own (tmpfs, 64 KiB unless asked), mounted on a temporary
// folder, that a test fills to see how writers fail on a full disk. Mounting needs the right to
// (root, as CI runs): without it isMounted() is false and the test skips. Never the machine's own
// disks.
class FullDisk
{
public:
    static constexpr int PageBytes = 4096; // tmpfs hands out room a page at a time

    explicit FullDisk(int kib = 64, bool readOnly = false)
    {
        if (!folder.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0777";
        mounted = ::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs",
                          readOnly ? MS_RDONLY : 0, options.constData()) == 0;
    }
    ~FullDisk()
    {
        if (filler >= 0)
            ::close(filler);
        if (mounted)
            ::umount2(QFile::encodeName(folder.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isMounted() const { return mounted; }
    QString path(const QString &name) const { return folder.filePath(name); }

    // Takes all room but room bytes (whole pages) with a file of its own.
    bool fill(qint64 room = 0)
    {
        filler = ::open(QFile::encodeName(path(QStringLiteral(".filler"))).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (filler < 0)
            return false;
        const QByteArray page(PageBytes, 'f');
        qint64 size = 0;
        while (true) {
            const ssize_t n = ::write(filler, page.constData(), size_t(page.size()));
            if (n <= 0)
                break;
            size += n;
        }
        if (errno != ENOSPC)
            return false;
        return ::ftruncate(filler, qMax<qint64>(0, size - room)) == 0;
    }
    // Gives all the room back.
    void free()
    {
        if (filler >= 0 && ::ftruncate(filler, 0) != 0)
            qWarning("could not free the room taken");
    }
    // Makes the file system read-only from now on.
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(folder.path()).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // The names in it, the filler left out (to see that no temporary file was left).
    QStringList names() const
    {
        QStringList list = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        list.removeAll(QStringLiteral(".filler"));
        return list;
    }

private:
    QTemporaryDir folder;
    bool mounted = false;
    int filler = -1;
};
