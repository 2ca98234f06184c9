// bootldr: the boot loader tool from a shell. Every operation of the window as a command, for
// scripts, CI and production lines.

#include "cli/bootldrcli.h"
#include "cli/interruptsignal.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

int main(int argc, char *argv[])
{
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
    InterruptSignal sigint;
    QObject::connect(&sigint, &InterruptSignal::interrupted, &cli, &BootldrCli::interrupt);
    return cli.run(QCoreApplication::arguments());
}
