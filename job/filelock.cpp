/*
 * Takes a lock by trying it without waiting and sleeping briefly between tries, until it succeeds,
 * the time is up or the failure is one that waiting cannot cure. The two kinds of failure get
 * different reasons.
 */
#include "job/filelock.h"

#include "operations/savedfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace
{

constexpr int PollMs = 2; // between tries

// Why a lock file could not be made in its folder; QLockFile does not tell.
QString creationFailure(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString problem = SavedFile::folderProblem(path);
    if (problem.isEmpty())
        return QCoreApplication::translate("Job", "无法创建锁文件 %1").arg(name);
    return QCoreApplication::translate("Job", "无法创建锁文件 %1：%2").arg(name, problem);
}

} // namespace

QString lockWaitFailure(int waitMs)
{
    return QCoreApplication::translate("Job", "%1 毫秒内未能加锁").arg(waitMs);
}

bool lockFileWithin(QLockFile &lock, const QString &path, int waitMs, QString *error, bool *busy)
{
    QElapsedTimer clock;
    clock.start();
    while (!lock.tryLock(0)) {
        // LockFailedError means that another holds the lock; other errors end the loop at once,
        // whatever time is left.
        const bool held = lock.error() == QLockFile::LockFailedError;
        // The clock is read after a try, so a waitMs of 0 still gives one.
        if (!held || clock.elapsed() >= waitMs) {
            *error = held ? lockWaitFailure(waitMs) : creationFailure(path);
            if (busy)
                *busy = held;
            return false;
        }
        QThread::msleep(PollMs);
    }
    if (busy)
        *busy = false;
    return true;
}
