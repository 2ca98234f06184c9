#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The counter file of a job's serial numbers, shared by every device and process that runs the
// job. It holds the next number never handed out and the numbers handed out but given back (by
// devices whose run failed), which are handed out again first, smallest first. Every change
// happens under a lock file beside it and replaces the file whole, so two devices never get the
// same number and a crash leaves the old file or the new one. A number handed out to a process
// that dies before it gives the number back is skipped: a gap, never a duplicate.
//
// The file is text: "next=N" and, when numbers were given back, "unused=A,B,...".
class SerialCounter
{
public:
    static constexpr int LockWaitMs = 10000;        // longest wait for the lock before giving up
    static constexpr qint64 MaxFileBytes = 1 << 20; // a larger counter file is no counter
    // path: the counter file; start: its first number when it does not exist yet; step: from
    // one number to the next; max: the largest number the format can write.
    SerialCounter(const QString &path, quint64 start, quint64 step, quint64 max);

    // Why take() or giveBack() failed.
    enum class Failure {
        Busy,   // another device or process held the lock throughout the wait
        File,   // the file or its lock could not be read, created or written
        UsedUp, // every number was handed out
    };

    // Takes a number for one device; none, with the reason in *error (and its kind in *why, when
    // given), when the file cannot be read, locked within lockWaitMs (0: one try) or written, or
    // the numbers are used up. A caller that waits on its own tries again after Busy.
    std::optional<quint64> take(QString *error, int lockWaitMs = LockWaitMs,
                                Failure *why = nullptr);
    // Gives a number taken back, unconsumed, for the next device; the lock as for take().
    bool giveBack(quint64 value, QString *error, int lockWaitMs = LockWaitMs,
                  Failure *why = nullptr);
    // The next number and the unused ones, as the file holds them now (for tests and checks):
    // whether the file can be read.
    bool peek(quint64 *next, QList<quint64> *unused, QString *error) const;

    // "序列号计数文件 NAME：reason".
    QString failure(const QString &reason) const;

private:
    struct State {
        quint64 next = 0;
        QList<quint64> unused;  // ascending
        bool exhausted = false; // next went past the largest number
    };
    bool read(State *state, QString *error) const;
    bool write(const State &state, QString *error) const;

    QString path;
    quint64 start;
    quint64 step;
    quint64 max;
};
