/*
 * Hands out serial numbers from a small text file that several callers may share. take and
 * giveBack each lock, read, change and write under the same lock file, so no two of them work from
 * the same state; the lock goes when the QLockFile leaves scope. Numbers given back wait in the
 * unused list and go out again before a fresh one does. peek reads without the lock.
 */
#include "job/serialcounter.h"

#include "job/filelock.h"
#include "operations/regularfile.h"
#include "operations/savedfile.h"
#include "operations/systemerrortext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>

#include <algorithm>

namespace
{

const QString NextField = QStringLiteral("next=");
const QString UnusedField = QStringLiteral("unused=");
const QString UsedUp = QStringLiteral("none"); // next= when every number was handed out

// Text that is no whole number, or one too large for 64 bits, gives nothing rather than 0.
std::optional<quint64> number(const QString &text)
{
    bool ok = false;
    const quint64 value = text.trimmed().toULongLong(&ok, 10);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

} // namespace

SerialCounter::SerialCounter(const QString &path, quint64 start, quint64 step, quint64 max)
    : path(path), start(start), step(step), max(max)
{
}

QString SerialCounter::failure(const QString &reason) const
{
    return QCoreApplication::translate("Job", "序列号计数文件 %1：%2")
        .arg(QDir::toNativeSeparators(path), SystemErrorText::forFile(path, reason));
}

bool SerialCounter::read(State *state, QString *error) const
{
    *state = State();
    // exists() follows links, so a link whose target is gone looks missing; the second test keeps
    // it from being taken for a new counter that begins at start.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        state->next = start;
        return true;
    }
    const RegularFile file = RegularFile::read(path, MaxFileBytes);
    if (!file.ok()) {
        *error = failure(file.problem());
        return false;
    }
    // Stays false when there is no next= line, so an empty file is refused instead of starting
    // over.
    bool haveNext = false;
    const QStringList lines = QString::fromUtf8(file.bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(NextField)) {
            const QString value = line.mid(NextField.size()).trimmed();
            const std::optional<quint64> next = number(value);
            state->exhausted = value == UsedUp;
            haveNext = next || state->exhausted;
            state->next = next.value_or(0);
            if (!haveNext)
                break;
        } else if (line.startsWith(UnusedField)) {
            const QStringList values =
                line.mid(UnusedField.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &text : values) {
                const std::optional<quint64> value = number(text);
                if (!value) {
                    haveNext = false;
                    break;
                }
                state->unused << *value;
            }
        } else {
            haveNext = false;
            break;
        }
    }
    if (!haveNext) {
        // Never a guess: a number handed out twice would be worse than a stopped line.
        *error = failure(QCoreApplication::translate("Job", "内容无法识别（应为 next=数字）"));
        return false;
    }
    // take() uses the first entry, so sorting makes that the lowest number.
    std::sort(state->unused.begin(), state->unused.end());
    return true;
}

bool SerialCounter::write(const State &state, QString *error) const
{
    // A next of 12 with 3 and 7 given back is written as next=12 and, on a second line,
    // unused=3,7.
    QString text =
        NextField + (state.exhausted ? UsedUp : QString::number(state.next)) + QLatin1Char('\n');
    if (!state.unused.isEmpty()) {
        QStringList values;
        for (quint64 value : state.unused)
            values << QString::number(value);
        text += UnusedField + values.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    const QString problem = SavedFile::save(path, text.toUtf8());
    if (!problem.isEmpty()) {
        *error = failure(problem);
        return false;
    }
    return true;
}

std::optional<quint64> SerialCounter::take(QString *error, int lockWaitMs, Failure *why)
{
    Failure ignored = Failure::File;
    // kind refers to a real object even when why is null. It starts as File, so the failures of
    // read and write below need not set it.
    Failure &kind = why ? *why : ignored;
    kind = Failure::File;
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    QString reason;
    bool busy = false;
    if (!lockFileWithin(lock, lockPath, lockWaitMs, &reason, &busy)) {
        kind = busy ? Failure::Busy : Failure::File;
        *error = failure(reason);
        return std::nullopt;
    }
    State state;
    if (!read(&state, error))
        return std::nullopt;
    quint64 value = 0;
    // Tested before the end of the range, so numbers given back can still be taken after the last
    // fresh one.
    if (!state.unused.isEmpty()) {
        value = state.unused.takeFirst();
    } else if (state.exhausted || state.next > max) {
        kind = Failure::UsedUp;
        *error = failure(QCoreApplication::translate("Job", "序列号已用完"));
        return std::nullopt;
    } else {
        value = state.next;
        // A subtraction, because next + step could wrap past 64 bits, while next is at most max
        // here. With max 10 and step 3, a next of 7 moves on to 10, and a next of 8 ends the
        // range.
        if (max - state.next < step)
            state.exhausted = true;
        else
            state.next += step;
    }
    // Saved before the number is returned and still under the lock: when saving fails, the caller
    // gets no number.
    if (!write(state, error))
        return std::nullopt;
    return value;
}

bool SerialCounter::giveBack(quint64 value, QString *error, int lockWaitMs, Failure *why)
{
    Failure ignored = Failure::File;
    Failure &kind = why ? *why : ignored;
    kind = Failure::File;
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    QString reason;
    bool busy = false;
    if (!lockFileWithin(lock, lockPath, lockWaitMs, &reason, &busy)) {
        kind = busy ? Failure::Busy : Failure::File;
        *error = failure(reason);
        return false;
    }
    State state;
    if (!read(&state, error))
        return false;
    // A number given back twice is listed once, or take() would hand it to two callers.
    if (!state.unused.contains(value)) {
        state.unused << value;
        std::sort(state.unused.begin(), state.unused.end());
    }
    return write(state, error);
}

// The next number is 0 once the file says none. Without the lock, another caller may take a number
// right after this read.
bool SerialCounter::peek(quint64 *next, QList<quint64> *unused, QString *error) const
{
    State state;
    if (!read(&state, error))
        return false;
    *next = state.next;
    *unused = state.unused;
    return true;
}
