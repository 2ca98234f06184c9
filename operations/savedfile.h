#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QSaveFile;

// How long SavedFile::writeAll waits for a descriptor opened without blocking (a pipe, a device)
// that takes nothing.
struct WriteWaitRules {
    int stallMs = -1;              // ETIMEDOUT after this long without a byte taken; -1: never
    std::function<bool()> stopped; // EINTR once this says so (a signal came)
};

// A regular file replaced whole, or not at all: written beside itself into a temporary file,
// every byte the system takes checked (never assumed, as a buffered write that fails on a full
// disk only when it is flushed would let it be), synced, and renamed over the old file only
// when all of that went well. Any failure removes the temporary file and leaves the old file as
// it was. Every file the programs write whole goes through here: a dump, the serial counter, a
// job file, the rates file, the window's settings; appending writers and devices use writeAll.
//
// A symbolic link is followed: the file it names is replaced and the link stays. A new file gets
// the modes a created file gets (0666 less the umask); a replaced one keeps its modes. Nothing
// but a regular file is replaced: a device or a pipe there is refused.
class SavedFile
{
public:
    explicit SavedFile(const QString &path);
    ~SavedFile(); // a file not committed is discarded: the old one stays
    SavedFile(const SavedFile &) = delete;
    SavedFile &operator=(const SavedFile &) = delete;

    QString path() const { return name; }

    // Creates the temporary file beside the target; false with errorString() when it cannot be
    // (a missing or read-only folder, a target that is a folder).
    bool open();
    // Appends all of bytes; false with errorString() when any byte was refused.
    bool write(const QByteArray &bytes);
    // Syncs the written bytes and puts them in place of the old file.
    bool commit();
    // Drops what was written: the old file stays.
    void cancel();

    // The system's reason for the last failure ("No space left on device"), in its language.
    QString errorString() const { return reason; }

    // The whole of a file at once: empty when it was written, else the system's reason.
    static QString save(const QString &path, const QByteArray &bytes);

    // Why no file could be written at path now, as the system would say it, found by looking
    // (nothing is created): a missing or read-only folder, no room left. Empty when none of
    // these is seen.
    static QString folderProblem(const QString &path);

    // Writes all of size bytes at data to fd, through interrupted and partial writes, waiting
    // for a descriptor that would block as rules say. A reader that has gone gives EPIPE, never
    // the end of the program: SIGPIPE is held back for the calling thread while writing.
    // Returns 0, or the errno of the failure.
    static int writeAll(int fd, const char *data, qint64 size, const WriteWaitRules &rules = {});

private:
    bool fail(int error);
    bool failWith(const QString &text);
    void discard();

    QString name;
    QString target;    // the file replaced: name, or where its link leads
    QString temporary; // beside target
    QString reason;
    int descriptor = -1;
    std::unique_ptr<QSaveFile> fallback; // where there are no descriptors to check
};
