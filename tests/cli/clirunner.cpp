/*
 * Runs the command line inside the test process, with buffers in place of its output streams and a
 * fixed list in place of the system's ports, and hands back the exit code and the text. While
 * run() blocks, a test can act through whileRunning and read errSoFar(). The free functions start
 * a simulated target and list the requests it received.
 */
#include "clirunner.h"

#include "tests/support/barriers.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QTimer>

// A line that is not a JSON object is skipped and sets ok to false; the other objects are still
// returned. ok must not be null.
QList<QJsonObject> CliRun::events(bool *ok) const
{
    QList<QJsonObject> list;
    *ok = true;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("not a JSON object: %s", qPrintable(line));
            *ok = false;
            continue;
        }
        list << document.object();
    }
    return list;
}

QStringList CliRun::errLines() const
{
    return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

CliRun CliRunner::run(const QStringList &arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    CliContext context;
    context.out = &out;
    context.err = &err;
    context.errIsTerminal = terminal;
    context.environment = environment;
    const QList<KnownPort> ports = systemPorts;
    context.systemPorts = [ports] { return ports; };

    BootldrCli cli(context);
    if (whileRunning) {
        QObject::connect(&cli, &BootldrCli::started, &cli, [this, &cli] {
            // The zero timer lets the started signal return before the test's callback runs.
            QTimer::singleShot(0, &cli, [this, &cli] { whileRunning(cli); });
        });
    }
    CliRun result;
    liveErr = &err;
    result.exitCode = cli.run(QStringList{QStringLiteral("bootldr")} + arguments);
    // Points at a local buffer, so it is cleared before run() returns.
    liveErr = nullptr;
    result.outBytes = out.data();
    result.out = QString::fromUtf8(out.data());
    result.err = QString::fromUtf8(err.data());
    return result;
}

QString CliRunner::errSoFar() const
{
    return liveErr ? QString::fromUtf8(liveErr->data()) : QString();
}

// False means the port did not open: no faults were set and nothing was started.
bool startTarget(SimPort &sim, const SimFaults &faults, bool lineEmulation)
{
    QString error;
    if (!sim.open(&error)) {
        qWarning("no pseudo-terminal for the target: %s", qPrintable(error));
        return false;
    }
    sim.setFaults(faults);
    sim.setLineEmulation(lineEmulation);
    sim.start();
    return true;
}

QList<QByteArray> allRequestsSeen(const SimPort &sim)
{
    QList<QByteArray> requests;
    for (const SimExchange &exchange : sim.exchanges())
        requests << exchange.request;
    return requests;
}

QList<QByteArray> requestsSeen(const SimPort &sim)
{
    return withoutBarriers(allRequestsSeen(sim));
}
