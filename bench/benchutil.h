#pragma once

#include "engine/taskengine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

// Small tools shared by the benchmarks: waiting for status lines and reading memory figures.
class BenchRun
{
public:
    explicit BenchRun(TaskEngine &engine) : engine(engine) {}

    // Runs frames and returns the nanoseconds until the run completed (-1 on another end).
    qint64 run(const FrameList &frames, const QString &port, qint32 baud,
               qint64 *connectedNs = nullptr, int limitMs = 600000)
    {
        TaskRun taskRun;
        taskRun.frames = frames;
        taskRun.portName = port;
        taskRun.baud = baud;
        return run(taskRun, connectedNs, limitMs);
    }

    // The same for a whole task run (read-backs and all).
    qint64 run(const TaskRun &taskRun, qint64 *connectedNs = nullptr, int limitMs = 600000)
    {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 result = -1;
        QMetaObject::Connection shown =
            QObject::connect(&engine, &TaskEngine::showMessage, &loop, [&](const QString &text) {
                if (text == QStringLiteral("连接成功") && connectedNs)
                    *connectedNs = clock.nsecsElapsed();
            });
        QMetaObject::Connection ended = QObject::connect(
            &engine, &TaskEngine::runFinished, &loop, [&](RunOutcome outcome, const QString &text) {
                if (outcome == RunOutcome::Completed)
                    result = clock.nsecsElapsed();
                else
                    lastProblem = text;
                loop.quit();
            });
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        clock.start();
        engine.startTaskRun(taskRun);
        loop.exec();
        QObject::disconnect(shown);
        QObject::disconnect(ended);
        return result;
    }

    QString lastProblem;

private:
    TaskEngine &engine;
};

// A tick every millisecond on the thread that makes it: the longest gap between two ticks is the
// longest stretch in which that thread's event loop could not run. The kernel's accounting says
// how much of that stretch the thread ran and how much it waited for a CPU (the rest it slept,
// on a lock or the disk).
class GapTicker
{
public:
    GapTicker() : statPath(QStringLiteral("/proc/self/task/%1/schedstat").arg(gettid()))
    {
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            const Scheduled at = scheduled();
            if (now - lastTick > longestNs) {
                longestNs = now - lastTick;
                longestEndNs = now;
                longestRanNs = at.ranNs - lastAt.ranNs;
                longestWaitedNs = at.waitedNs - lastAt.waitedNs;
            }
            lastTick = now;
            lastAt = at;
        });
        clock.start();
        ticker.start(1);
    }

    // Counts again from now.
    void reset()
    {
        lastTick = clock.nsecsElapsed();
        lastAt = scheduled();
        longestNs = 0;
    }
    qint64 nowNs() const { return clock.nsecsElapsed(); }
    // The longest gap, less the ticker's own period.
    double longestMs() const { return qMax(0.0, longestNs / 1e6 - 1.0); }
    qint64 longestAtNs() const { return longestEndNs; }
    // Within the longest gap: the thread on a CPU, and waiting for one.
    double longestRanMs() const { return longestRanNs / 1e6; }
    double longestWaitedMs() const { return longestWaitedNs / 1e6; }
    void stop() { ticker.stop(); }

private:
    struct Scheduled {
        qint64 ranNs = 0;
        qint64 waitedNs = 0;
    };
    Scheduled scheduled() const
    {
        QFile f(statPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = f.readAll().split(' ');
        if (fields.size() < 2)
            return {};
        return {fields.at(0).toLongLong(), fields.at(1).toLongLong()};
    }

    QString statPath;
    QElapsedTimer clock;
    QTimer ticker;
    qint64 lastTick = 0;
    Scheduled lastAt;
    qint64 longestNs = 0;
    qint64 longestEndNs = 0;
    qint64 longestRanNs = 0;
    qint64 longestWaitedNs = 0;
};

// Resident and peak resident memory of this process, in KiB.
// KiB of the heap in use (allocated and not freed), all of the allocator's arenas together.
inline qint64 heapInUseKiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

inline qint64 procStatusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}
