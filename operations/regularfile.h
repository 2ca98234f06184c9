#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The content of a file that must be a regular one. Devices, FIFOs, sockets and folders are
// refused without being read; a FIFO is never opened in a way that waits for a writer, and no
// device is opened at all (opening a serial port may reset a board).
struct RegularFile {
    enum class Status {
        Read,       // bytes hold the file (or its first maxBytes when only the head was asked for)
        Unreadable, // missing, no permission, or a read error
        NotRegular, // a device, FIFO, socket or folder
        TooLarge,   // more than maxBytes; nothing was read
    };
    // What to do with a file larger than maxBytes.
    enum class OverLimit { Refuse, ReadHead };

    Status status = Status::Unreadable;
    QByteArray bytes;
    qint64 size = 0;     // the file's size when it was found too large
    int systemError = 0; // why it was unreadable (errno), when the system said

    bool ok() const { return status == Status::Read; }
    // Why it was not read, for people: "不是普通文件", "文件太大（N 字节）" or the system's reason.
    QString problem() const;

    static RegularFile read(const QString &path, qint64 maxBytes,
                            OverLimit overLimit = OverLimit::Refuse);
};
