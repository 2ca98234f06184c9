/*
 * Runs one shell command for a board and reports its output and end through signals. environment
 * builds the variables for the constructor, start launches the process under a time limit, and
 * readOutput turns arriving bytes into lines. A process that ran finishes through end, one that
 * failed to start through the error handler; both set done before emitting finished.
 */
#include "station/boardhook.h"

QProcessEnvironment BoardHook::environment(const QProcessEnvironment &base, const Board &board)
{
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("BOOTLDR_PORT"), board.port);
    environment.insert(QStringLiteral("BOOTLDR_USB_SERIAL"), board.usbSerial);
    environment.insert(QStringLiteral("BOOTLDR_SERIAL_NUMBER"), board.serialNumber);
    environment.insert(QStringLiteral("BOOTLDR_OUTCOME"), board.outcome);
    environment.insert(QStringLiteral("BOOTLDR_EXIT_CODE"), QString::number(board.exitCode));
    environment.insert(QStringLiteral("BOOTLDR_MESSAGE"), board.message);
    environment.insert(QStringLiteral("BOOTLDR_RECORD"), QString::fromUtf8(board.record));
    return environment;
}

BoardHook::BoardHook(const QString &name, const QString &command,
                     const QProcessEnvironment &environment, int limitMs, QObject *parent)
    : QObject(parent), hookName(name), command(command), limitMs(limitMs)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] {
        // Set before the kill, because end reads it to tell a timeout from a crash.
        timedOut = true;
        process.kill();
    });
    connect(&process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(false); });
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &BoardHook::end);
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A command that never started has no end of its own.
        if (error == QProcess::FailedToStart) {
            emit warned(tr("%1 的命令无法启动：%2").arg(hookName, process.errorString()));
            done = true;
            limit.stop();
            emit finished();
        }
    });
}

BoardHook::~BoardHook()
{
    if (process.state() != QProcess::NotRunning) {
        // Disconnected first, so that waitForFinished cannot deliver signals to an object being
        // destroyed.
        process.disconnect(this);
        process.kill();
        process.waitForFinished(1000);
    }
}

void BoardHook::start()
{
#ifdef Q_OS_WIN
    process.setProgram(QStringLiteral("cmd.exe"));
    process.setNativeArguments(QStringLiteral("/c ") + command);
#else
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
#endif
    // Started before the process, so that a start failure reported at once finds the timer running
    // and stops it.
    limit.start(limitMs);
    process.start();
    process.closeWriteChannel(); // a hook that reads its input reads nothing
}

void BoardHook::readOutput(bool all)
{
    pending += process.readAllStandardOutput();
    int end = 0;
    // Only whole lines are decoded, so a multi-byte character split between two reads stays
    // intact. With "ab\ncd" pending, "ab" is said and "cd" waits for more.
    while ((end = pending.indexOf('\n')) >= 0) {
        emit said(QString::fromLocal8Bit(pending.left(end)).trimmed());
        pending.remove(0, end + 1);
    }
    if (all && !pending.trimmed().isEmpty())
        emit said(QString::fromLocal8Bit(pending).trimmed());
    if (all)
        pending.clear();
}

void BoardHook::end()
{
    if (done)
        return;
    limit.stop();
    // Takes the last line even without a newline, so the output is said before any warning.
    readOutput(true);
    // Checked first because a killed process can also count as crashed. Dividing by 1000.0 keeps
    // fractions: 1500 ms reads as 1.5.
    if (timedOut)
        emit warned(tr("%1 的命令 %2 秒后仍未结束，已终止").arg(hookName).arg(limitMs / 1000.0));
    else if (process.exitStatus() == QProcess::CrashExit)
        emit warned(tr("%1 的命令异常终止").arg(hookName));
    else if (process.exitCode() != 0)
        emit warned(tr("%1 的命令以退出码 %2 结束").arg(hookName).arg(process.exitCode()));
    done = true;
    emit finished();
}
