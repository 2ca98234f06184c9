#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class SavedFile;

// A file the user named for a program's output (a memory dump), opened before the work whose
// result it takes, so that a name that cannot be written is refused while nothing has been done.
//
// Nothing but a regular file is ever replaced. A regular file, or a new one, is written beside
// itself and put in place whole at the end (SavedFile): a failure (a full disk) leaves what was
// there before. A character device or a pipe (FIFO) is written into, every byte checked, so that
// a device that refuses them (a reader gone) is an error, never a success. Neither is waited for:
// a pipe without a reader is refused when opened, and one whose reader takes nothing for StallMs
// (or until stopped) fails the write. Folders, block devices and sockets are refused.
class OutputFile
{
public:
    static constexpr int StallMs = 10000; // longest a pipe or device may take no byte

    explicit OutputFile(const QString &path);
    ~OutputFile(); // discards a regular file that was opened and not written
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    QString path() const { return name; }

    // Checks the target and opens it for writing. False with errorString() when it cannot be
    // written, a pipe without a reader among them.
    bool open();
    // What ends a write to a pipe or device that takes nothing before StallMs (a signal).
    void setStopped(std::function<bool()> stopped) { stopCheck = std::move(stopped); }
    // Writes all of bytes and finishes: once, after open(). False with errorString() when any
    // byte was refused or the file could not be put in place.
    bool write(const QByteArray &bytes);

    // The system's reason for the last failure ("No such file or directory", "No space left on
    // device"), in the system's language.
    QString errorString() const { return reason; }

private:
    bool fail(int error);
    bool failWith(const QString &text);

    QString name;
    QString reason;
    std::unique_ptr<SavedFile> regular;
    int descriptor = -1; // a device or a pipe, written into
    std::function<bool()> stopCheck;
};
