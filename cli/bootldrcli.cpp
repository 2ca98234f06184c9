#include "cli/bootldrcli.h"

#include "cli/argumentreader.h"
#include "cli/bootcommand.h"
#include "cli/commandline.h"
#include "cli/erasecommand.h"
#include "cli/exitcode.h"
#include "cli/imagecommand.h"
#include "cli/memoryreadcommand.h"
#include "cli/otptestcommand.h"
#include "cli/pingcommand.h"
#include "cli/portscommand.h"
#include "cli/portsession.h"
#include "cli/registerreadcommand.h"
#include "cli/registerwritecommand.h"
#include "cli/reporter.h"
#include "cli/runcommand.h"
#include "cli/stationrun.h"
#include "cli/traceformatter.h"
#include "cli/uartcommand.h"
#include "engine/taskengine.h"
#include "operations/portcatalog.h"
#include "operations/portidentity.h"

#include <QEventLoop>

#include <algorithm>
#include <chrono>

namespace
{

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

BootldrCli::BootldrCli(const CliContext &context, QObject *parent)
    : QObject(parent), context(context)
{
}

BootldrCli::~BootldrCli() = default;

QList<KnownPort> BootldrCli::knownPorts() const
{
    return PortCatalog::knownPorts(
        context.systemPorts ? context.systemPorts() : PortCatalog::systemPorts(),
        context.environment.value(QLatin1String(PortCatalog::ExtraPortsVariable)));
}

bool BootldrCli::choosePorts(const QStringList &given, QStringList *ports, QString *error) const
{
    if (!given.isEmpty()) {
        QStringList chosen;
        for (const QString &name : given) {
            if (!PortIdentity::isIdentity(name)) {
                chosen << name;
                continue;
            }
            const std::optional<QList<KnownPort>> found =
                PortIdentity::resolve(name, knownPorts(), error);
            if (!found)
                return false;
            for (const KnownPort &port : *found)
                chosen << port.location;
        }
        for (int i = 0; i < chosen.size(); ++i) {
            if (chosen.indexOf(chosen.at(i), i + 1) > i) {
                *error = QStringLiteral("-p %1 is given twice").arg(chosen.at(i));
                return false;
            }
        }
        *ports = chosen;
        return true;
    }
    const QString named = context.environment.value(QLatin1String(PortVariable));
    if (!named.isEmpty()) {
        *ports = QStringList{named};
        return true;
    }
    const QList<KnownPort> known = knownPorts();
    if (known.size() == 1) {
        *ports = QStringList{known.first().location};
        return true;
    }
    if (known.isEmpty()) {
        *error =
            QStringLiteral("no serial port found: give one with -p PORT or %1 (devices "
                           "that the system does not list can be named in %2)")
                .arg(QLatin1String(PortVariable), QLatin1String(PortCatalog::ExtraPortsVariable));
    } else {
        *error = QStringLiteral("%1 ports are listed: choose with -p PORT or %2:\n  %3")
                     .arg(known.size())
                     .arg(QLatin1String(PortVariable),
                          PortsCommand::lines(known).join(QStringLiteral("\n  ")));
    }
    return false;
}

int BootldrCli::run(const QStringList &arguments)
{
    const qint64 startNs = steadyNs();
    commands.clear();
    sessions.clear();
    results.clear();
    commands.push_back(std::make_unique<PortsCommand>());
    commands.push_back(std::make_unique<PingCommand>());
    commands.push_back(std::make_unique<RegisterReadCommand>());
    commands.push_back(std::make_unique<RegisterWriteCommand>());
    commands.push_back(std::make_unique<MemoryReadCommand>());
    commands.push_back(std::make_unique<ImageCommand>(ImageCommand::Mode::Write));
    commands.push_back(std::make_unique<ImageCommand>(ImageCommand::Mode::Verify));
    commands.push_back(std::make_unique<EraseCommand>());
    commands.push_back(std::make_unique<BootCommand>());
    commands.push_back(std::make_unique<OtpTestCommand>());
    commands.push_back(std::make_unique<UartCommand>());
    commands.push_back(std::make_unique<RunCommand>());
    QList<Command *> list;
    for (const auto &command : commands)
        list << command.get();

    CommandLine line(list);
    const CommandLine::Action action = line.parse(arguments);
    Reporter::Mode mode;
    mode.json = line.json();
    if (action != CommandLine::Action::Run) {
        Reporter reporter(context.out, context.err, mode, QString(), startNs);
        switch (action) {
        case CommandLine::Action::Help:
            reporter.print(line.helpText());
            return ExitSuccess;
        case CommandLine::Action::Version:
            reporter.print(QStringLiteral("bootldr %1\n").arg(QLatin1String(BOOTLDR_VERSION_TEXT)));
            return ExitSuccess;
        default:
            reporter.usageError(line.errorText(), true);
            return ExitUsage;
        }
    }

    Command &command = *line.command();
    mode.quiet = line.quiet();
    mode.terminal = context.errIsTerminal;
    CommandInput input;
    input.arguments = line.commandArguments();
    input.parser = &line.parser();
    input.environment = context.environment;
    QString error;
    QStringList ports;
    bool usable = true;
    if (command.needsTarget()) {
        const std::optional<qint32> baud =
            line.baud().isEmpty() ? std::optional<qint32>(TaskEngine::DefaultBaudRate)
                                  : ArgumentReader(&error).rate(QStringLiteral("-b"), line.baud());
        usable = baud && choosePorts(line.ports(), &ports, &error);
        input.baud = baud.value_or(0);
        input.portCount = ports.size();
    } else {
        input.knownPorts = knownPorts();
    }
    mode.severalPorts = ports.size() > 1;
    Reporter reporter(context.out, context.err, mode, command.name(), startNs);
    TargetJob job;
    if (!usable || !command.prepare(input, job, &error)) {
        reporter.usageError(error, false);
        return ExitUsage;
    }
    reporter.plan(command.plan());
    if (!command.needsTarget()) {
        reporter.result(TargetResult(), command.resultLines(TargetResult()),
                        command.resultFields(TargetResult()), {});
        return ExitSuccess;
    }
    if (job.sendsNothing)
        return ExitSuccess;
    if (auto *run = dynamic_cast<RunCommand *>(&command)) {
        StationPort::Setup setup;
        setup.baud = input.baud;
        setup.loop = run->loops();
        setup.trace = line.trace();
        setup.startNs = startNs;
        setup.job = job;
        setup.knownPorts = [this] { return knownPorts(); };
        // A loop keeps each port's identity, to find the board socket again after re-plugging.
        station = std::make_unique<StationRun>(
            run->loops() && !line.ports().isEmpty() ? line.ports() : ports, run->station(),
            reporter, setup);
        emit started();
        const int exitCode = station->exec();
        station.reset();
        return exitCode;
    }

    QEventLoop loop;
    for (const QString &port : qAsConst(ports)) {
        sessions.push_back(std::make_unique<PortSession>(port, input.baud, job));
        PortSession *session = sessions.back().get();
        connect(session, &PortSession::connected, this,
                [&reporter, port](int handshakes, qint32 baud) {
                    reporter.connected(port, handshakes, baud);
                });
        connect(session, &PortSession::progressed, this,
                [&reporter, port](const ProgressSnapshot &s) { reporter.progress(port, s); });
        connect(session, &PortSession::noted, this,
                [&reporter, port](const QString &text) { reporter.note(port, text); });
        connect(session, &PortSession::warned, this,
                [&reporter, port](const QString &text) { reporter.warning(port, text); });
        if (line.trace()) {
            auto formatter = std::make_shared<TraceFormatter>(startNs, job.keyed);
            connect(session, &PortSession::traced, this,
                    [&reporter, port, formatter](const LinkEvent &event) {
                        reporter.trace(port, formatter->line(event));
                    });
        }
        connect(session, &PortSession::finished, this, [this, session, &command, &reporter, &loop] {
            finishPort(session, command, reporter);
            if (results.size() == int(sessions.size()))
                loop.quit();
        });
    }
    for (const auto &session : sessions)
        session->start();
    emit started();
    loop.exec();

    int exitCode = ExitSuccess;
    for (const TargetResult &result : qAsConst(results))
        exitCode = qMax(exitCode, result.exitCode);
    if (mode.severalPorts) {
        // In the order the ports were given.
        std::sort(results.begin(), results.end(),
                  [&ports](const TargetResult &a, const TargetResult &b) {
                      return ports.indexOf(a.port) < ports.indexOf(b.port);
                  });
        reporter.summary(results, exitCode);
    }
    // The engines and their links close before the next run, or the program's end.
    sessions.clear();
    return exitCode;
}

void BootldrCli::finishPort(PortSession *session, Command &command, Reporter &reporter)
{
    TargetResult result = session->result();
    if (result.ok()) {
        QString problem;
        const int code = command.keep(result, &problem);
        if (code != ExitSuccess) {
            result.exitCode = code;
            result.message = problem;
            if (code == ExitTargetError)
                result.outcome = RunOutcome::BadResponse;
        }
    }
    const bool ok = result.ok();
    reporter.result(result, ok ? command.resultLines(result) : QStringList(),
                    command.resultFields(result), ok ? command.resultNotes(result) : QStringList());
    results.append(result);
}

void BootldrCli::interrupt()
{
    if (station)
        station->stop();
    for (const auto &session : sessions)
        if (!session->isFinished())
            session->interrupt();
}
