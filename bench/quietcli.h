#pragma once

#include "cli/bootldrcli.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStringList>

// One bootldr command run in this process, quiet, its output kept in memory: what it ended
// with and how long it took.
struct Timed {
    int exitCode = -1;
    double seconds = 0;
    QString err;
};

inline Timed runQuietly(const QStringList &arguments)
{
    QBuffer stdoutBuffer;
    QBuffer stderrBuffer;
    stdoutBuffer.open(QIODevice::WriteOnly);
    stderrBuffer.open(QIODevice::WriteOnly);
    CliContext context;
    context.out = &stdoutBuffer;
    context.err = &stderrBuffer;
    context.environment = QProcessEnvironment();
    context.systemPorts = [] { return QList<KnownPort>(); };
    BootldrCli cli(context);
    QElapsedTimer clock;
    clock.start();
    Timed timed;
    timed.exitCode = cli.run(QStringList{"bootldr", "-q"} + arguments);
    timed.seconds = clock.nsecsElapsed() / 1e9;
    timed.err = QString::fromUtf8(stderrBuffer.data());
    return timed;
}
