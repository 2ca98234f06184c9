// bootldr: the boot loader tool from a shell. Every operation of the window as a command, for
// scripts, CI and production lines.

#include "cli/bootldrcli.h"
#include "cli/signallatch.h"
#include "engine/terminationsignal.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // Ctrl-C, SIGTERM and SIGHUP wait until their handler is in place, long before a port opens.
    SignalLatch::hold();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bootldr"));

    // Written through at once: results and events reach a pipe as they happen.
    QFile out;
    QFile err;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);

    CliContext context;
    context.out = &out;
    context.err = &err;
    context.errIsTerminal = ::isatty(STDERR_FILENO) == 1;

    BootldrCli cli(context);
    // Ctrl-C, SIGTERM and SIGHUP stop the run after the frame in flight; the ports close (and
    // their lock files go) before the program ends.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::caught, &cli, &BootldrCli::interrupt);
    SignalLatch::release();
    return cli.run(QCoreApplication::arguments());
}
