#include "job/filelock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace
{

constexpr int PollMs = 2; // between tries

} // namespace

bool lockFileWithin(QLockFile &lock, int waitMs, QString *error)
{
    QElapsedTimer clock;
    clock.start();
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || clock.elapsed() >= waitMs) {
            *error = lock.error() == QLockFile::LockFailedError
                         ? QCoreApplication::translate("Job", "%1 毫秒内未能加锁").arg(waitMs)
                         : QCoreApplication::translate("Job", "无法创建锁文件");
            return false;
        }
        QThread::msleep(PollMs);
    }
    return true;
}
