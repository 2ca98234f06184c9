#pragma once

#include "engine/taskengine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

// Small tools shared by the benchmarks: waiting for status lines and reading memory figures.
class BenchRun
{
public:
    explicit BenchRun(TaskEngine &engine) : engine(engine) {}

    // Starts a run and returns the nanoseconds until `until` is shown (-1 on another end).
    qint64 run(const QString &port, qint32 baud, const QString &until,
               qint64 *connectedNs = nullptr, int limitMs = 600000)
    {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 result = -1;
        QMetaObject::Connection c =
            QObject::connect(&engine, &TaskEngine::showMessage, &loop, [&](const QString &text) {
                if (text == QStringLiteral("连接成功") && connectedNs)
                    *connectedNs = clock.nsecsElapsed();
                if (text == until) {
                    result = clock.nsecsElapsed();
                    loop.quit();
                } else if (text != QStringLiteral("正在连接设备") &&
                           text != QStringLiteral("连接成功") &&
                           !text.startsWith(QStringLiteral("任务运行 "))) {
                    lastProblem = text;
                    loop.quit();
                }
            });
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        clock.start();
        engine.startTaskRun(port, baud);
        loop.exec();
        QObject::disconnect(c);
        return result;
    }

    QString lastProblem;

private:
    TaskEngine &engine;
};

// Resident and peak resident memory of this process, in KiB.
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
