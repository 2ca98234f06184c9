/*
 * Takes one bootldr command line from its text to an exit code. run() picks the language, parses,
 * settles rate and ports, and has the command prepare a job; what is wrong is collected on the way
 * and told before anything is sent. The job then goes to a StationRun for the run command, or to
 * one PortSession per port under a local event loop. Each finished session passes through
 * finishPort(), which fills results, and the last one ends the loop. interrupt() reaches the work
 * in progress through the station and sessions members.
 */
#include "cli/bootldrcli.h"

#include "cli/argumentreader.h"
#include "cli/bootcommand.h"
#include "cli/clilanguage.h"
#include "cli/commandline.h"
#include "cli/detectcommand.h"
#include "cli/erasecommand.h"
#include "cli/imagecommand.h"
#include "cli/memoryreadcommand.h"
#include "cli/otptestcommand.h"
#include "cli/pingcommand.h"
#include "cli/portchooser.h"
#include "cli/portscommand.h"
#include "cli/registerreadcommand.h"
#include "cli/registerwritecommand.h"
#include "cli/reportcommand.h"
#include "cli/reporter.h"
#include "cli/runcommand.h"
#include "cli/stationrun.h"
#include "cli/uartcommand.h"
#include "engine/taskengine.h"
#include "engine/terminationsignal.h"
#include "link/portaddress.h"
#include "operations/lastrates.h"
#include "operations/portcatalog.h"
#include "operations/portidentity.h"
#include "operations/traceformatter.h"
#include "station/exitcode.h"
#include "station/portsession.h"

#include <QEventLoop>

#include <algorithm>
#include <chrono>

namespace
{

// A steady clock does not jump when the system time is set, so times measured from the start of
// the run stay right.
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

// Both sources are asked anew on each call. A systemPorts function in the context replaces the
// system's own list, while the environment variable is passed along in either case.
QList<KnownPort> BootldrCli::knownPorts() const
{
    return PortCatalog::knownPorts(
        context.systemPorts ? context.systemPorts() : PortCatalog::systemPorts(),
        context.environment.value(QLatin1String(PortCatalog::ExtraPortsVariable)));
}

std::vector<std::unique_ptr<Command>> BootldrCli::makeCommands()
{
    // New objects for each run, because commands keep what prepare() read, as BootCommand does
    // with its address. ImageCommand appears twice, once for each mode.
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<PortsCommand>());
    list.push_back(std::make_unique<PingCommand>());
    list.push_back(std::make_unique<DetectCommand>());
    list.push_back(std::make_unique<RegisterReadCommand>());
    list.push_back(std::make_unique<RegisterWriteCommand>());
    list.push_back(std::make_unique<MemoryReadCommand>());
    list.push_back(std::make_unique<ImageCommand>(ImageCommand::Mode::Write));
    list.push_back(std::make_unique<ImageCommand>(ImageCommand::Mode::Verify));
    list.push_back(std::make_unique<EraseCommand>());
    list.push_back(std::make_unique<BootCommand>());
    list.push_back(std::make_unique<OtpTestCommand>());
    list.push_back(std::make_unique<UartCommand>());
    list.push_back(std::make_unique<RunCommand>());
    list.push_back(std::make_unique<ReportCommand>());
    return list;
}

QString BootldrCli::versionText()
{
    return QStringLiteral("bootldr %1\n").arg(QLatin1String(BOOTLDR_VERSION_TEXT));
}

int BootldrCli::run(const QStringList &arguments)
{
    const qint64 startNs = steadyNs();
    // The object can run more than once. What an earlier run left goes first, including its stop
    // signal, which would otherwise give this run's interrupted ports the wrong exit code.
    commands.clear();
    sessions.clear();
    results.clear();
    stopSignal = 0;
    commands = makeCommands();
    QList<Command *> list;
    for (const auto &command : commands)
        list << command.get();

    // One language for the whole run, chosen before any text is made. JSON is read by programs:
    // its messages are English whatever the language.
    const CommandLine::Early early = CommandLine::scan(arguments);
    const std::optional<CliLanguage::Language> asked =
        early.language ? CliLanguage::fromName(*early.language) : std::nullopt;
    const CliLanguage::Language language =
        early.json ? CliLanguage::Language::English
                   : asked.value_or(CliLanguage::forEnvironment(context.environment));
    // Must stay a named local: its destructor takes the translators out again, so the language
    // holds until run() returns, on whichever path.
    const CliLanguage speaking(language);

    CommandLine line(list);
    const CommandLine::Action action = line.parse(arguments);
    Reporter::Mode mode;
    mode.json = line.json();
    // Refused only after parsing, so that the reporter already knows whether JSON was asked for.
    // It goes before help and version too.
    if (early.language && !asked) {
        Reporter(context.out, context.err, mode, QString(), startNs)
            .usageError(tr("--lang：“%1”不是 en 或 zh").arg(*early.language), true);
        return ExitUsage;
    }
    if (action != CommandLine::Action::Run) {
        Reporter reporter(context.out, context.err, mode, QString(), startNs);
        switch (action) {
        case CommandLine::Action::Help:
            reporter.print(line.helpText());
            return reporter.exitCode(ExitSuccess);
        case CommandLine::Action::Version:
            reporter.print(versionText());
            return reporter.exitCode(ExitSuccess);
        case CommandLine::Action::Usage:
            reporter.usage(line.errorText(), line.usageText());
            return ExitUsage;
        default:
            reporter.usageError(line.errorText(), true);
            return ExitUsage;
        }
    }

    // There is a command here, since every action but Run has returned above.
    Command &command = *line.command();
    mode.quiet = line.quiet();
    mode.terminal = context.errIsTerminal;
    CommandInput input;
    input.arguments = line.commandArguments();
    input.parser = &line.parser();
    input.environment = context.environment;
    input.json = mode.json;
    input.standardOutput = context.out;
    QString error;
    QStringList ports;
    QString portSaid;
    // Why no port could be chosen. Said only once the command itself is whole: a command with a
    // usage error hears of that first.
    QString portError;
    // Turns false at the first thing that rules the run out. A false value also skips prepare(),
    // so the message already in error stays the one told.
    bool usable = true;
    if (command.needsTarget()) {
        // The rate: -b, else BOOTLDR_BAUD, else the default.
        QString baudText = line.baud();
        QString baudSource = QStringLiteral("-b");
        if (baudText.isEmpty()) {
            baudText = context.environment.value(QLatin1String(BaudVariable));
            baudSource = QLatin1String(BaudVariable);
        }
        // 0: searched for on each port before the command (-b auto, detect).
        const bool searched = command.searchesRate() || baudText == QLatin1String("auto");
        // Three cases in order: a search gives 0 without reading the text as a number, an empty
        // text gives the default, and any other text must be a rate from the table. A refusal
        // leaves baud empty and its message, naming -b or the variable, in error.
        const std::optional<qint32> baud = searched ? std::optional<qint32>(0)
                                           : baudText.isEmpty()
                                               ? std::optional<qint32>(TaskEngine::DefaultBaudRate)
                                               : ArgumentReader(&error).rate(baudSource, baudText);
        if (searched && dynamic_cast<RunCommand *>(&command)) {
            error = tr("-b auto：run 不能搜索波特率，请给出目标的波特率");
            usable = false;
        }
        // Ports named by what they are (usb-serial:, usb-path:, all-usb) are found in the system's
        // list; otherwise it is asked for only when no port is named.
        QStringList given;
        bool found = true;
        for (const QString &name : line.ports()) {
            if (!PortIdentity::isIdentity(name)) {
                given << name;
                continue;
            }
            // One identity can stand for several ports, so its result is a list and each location
            // is added. The first identity that cannot be resolved ends the loop with its reason
            // in portError.
            const std::optional<QList<KnownPort>> identified =
                PortIdentity::resolve(name, knownPorts(), &portError);
            found = identified.has_value();
            if (!found)
                break;
            for (const KnownPort &port : *identified)
                given << port.location;
        }
        const bool named =
            !line.ports().isEmpty() ||
            !context.environment.value(QLatin1String(PortChooser::PortVariable)).isEmpty();
        const PortChooser chooser(named ? QList<KnownPort>() : knownPorts(), context.environment);
        // When nothing can be chosen the list is emptied, so the URL check below has no port to go
        // over and the reason in portError stays.
        if (found && !chooser.choose(given, &ports, &portSaid, &portError))
            ports.clear();
        // A URL, given with -p or in the environment, is checked before anything is sent.
        for (const QString &port : qAsConst(ports))
            if (!PortAddress::parse(port, &portError))
                break;
        // An empty baud means error already holds the refusal. The 0 that then goes into input is
        // not taken for a search, because usable is false from here on.
        usable = usable && baud;
        input.baud = baud.value_or(0);
        input.ports = ports;
    } else {
        input.knownPorts = knownPorts();
    }
    // The last field of mode to be settled, which is why the reporter for the run is made only
    // after the ports are known.
    mode.severalPorts = ports.size() > 1;
    Reporter reporter(context.out, context.err, mode, command.name(), startNs);
    TargetJob job;
    // The modem-line sequences, checked before anything is sent.
    const QList<QPair<QString, LineSequence *>> sequences = {
        {QStringLiteral("--before"), &job.linesBefore},
        {QStringLiteral("--after"), &job.linesAfter}};
    const QStringList sequenceTexts = {line.linesBefore(), line.linesAfter()};
    // prepare() comes before the sequences are parsed because it may replace the whole job, which
    // would wipe any lines already stored in it.
    if (usable && command.prepare(input, job, &error)) {
        for (int i = 0; i < sequences.size() && usable; ++i) {
            if (sequenceTexts.at(i).isEmpty())
                continue;
            QString token;
            const std::optional<LineSequence> parsed =
                LineSequence::parse(sequenceTexts.at(i), &token);
            if (parsed) {
                *sequences.at(i).second = *parsed;
                continue;
            }
            error = tr("%1：“%2”不是步骤（dtr=0|1、rts=0|1、wait=毫秒，最多 %3）或预设（%4）")
                        .arg(sequences.at(i).first, token)
                        .arg(LineSequence::MaxWaitMs)
                        .arg(LineSequence::presetNames().join(QStringLiteral(", ")));
            usable = false;
        }
    } else {
        usable = false;
    }
    // A rate switch on a port whose line cannot follow it (raw TCP) is refused before anything
    // is sent; so is a search for the target's rate, which would find whatever rate it tried first.
    if (usable && (job.fastBaud || job.pendingBaud || input.baud == 0)) {
        for (const QString &port : qAsConst(ports)) {
            const QString refusal = PortAddress::rateSwitchRefusal(port);
            if (!refusal.isEmpty()) {
                error = refusal;
                usable = false;
                break;
            }
        }
    }
    // Reached with usable still true only when rate, command and sequences are all in order, so a
    // port problem never hides a usage error of the command.
    if (usable && !portError.isEmpty()) {
        error = portError;
        usable = false;
    }
    if (!usable) {
        reporter.usageError(error, false);
        return ExitUsage;
    }
    if (!portSaid.isEmpty())
        reporter.note(QString(), portSaid);
    if (!line.retries().isEmpty()) {
        // Given on the command line, it goes before a job file's.
        const std::optional<quint32> retries =
            ArgumentReader(&error).number(QStringLiteral("--retries"), line.retries(), 0, 10);
        if (!retries) {
            reporter.usageError(error, false);
            return ExitUsage;
        }
        // Set after prepare(), so it replaces the count the job came with. Without --retries that
        // count stays.
        job.retries = int(*retries);
    }
    reporter.plan(command.plan());
    // These commands did their work in prepare(), so an empty TargetResult is enough to ask for
    // their output. One that writes its own JSON is printed line by line, without the reporter's
    // form around it.
    if (!command.needsTarget()) {
        if (mode.json && command.writesOwnJson()) {
            for (const QString &line : command.resultLines(TargetResult()))
                reporter.print(line + QLatin1Char('\n'));
        } else {
            reporter.result(TargetResult(), command.resultLines(TargetResult()),
                            command.resultFields(TargetResult()),
                            command.resultNotes(TargetResult()));
        }
        return reporter.exitCode(ExitSuccess);
    }
    // The job is valid but has nothing to do, so no port is opened. Each port gets a result with
    // the job's message, and the run counts as a success.
    if (!job.nothingToSend.isEmpty()) {
        // Every port still hears how the command ended.
        for (const QString &port : qAsConst(ports)) {
            TargetResult result;
            result.port = port;
            result.baud = input.baud;
            result.message = job.nothingToSend;
            reporter.result(result, command.resultLines(result), command.resultFields(result),
                            command.resultNotes(result));
        }
        return reporter.exitCode(ExitSuccess);
    }

    // The run command has its own way of working and does not use the sessions below. The cast is
    // null for every other command.
    if (auto *run = dynamic_cast<RunCommand *>(&command)) {
        StationPort::Setup setup;
        setup.baud = input.baud;
        setup.loop = run->loops();
        setup.trace = line.trace();
        setup.startNs = startNs;
        setup.job = job;
        setup.knownPorts = StationPort::sharedPortList([this] { return knownPorts(); });
        run->configure(setup);
        // A loop keeps each port's identity, to find the board socket again after re-plugging.
        station = std::make_unique<StationRun>(
            run->loops() && !line.ports().isEmpty() ? line.ports() : ports, run->station(),
            reporter, setup);
        emit started();
        const int exitCode = station->exec();
        // Destroyed before returning, because it was given the reporter, a local of this function.
        // The empty pointer also tells interrupt() that no station is running.
        station.reset();
        return reporter.exitCode(exitCode);
    }

    // The handlers below hold the loop and the reporter by reference, so the sessions must be gone
    // before run() returns; sessions.clear() at the end sees to that.
    QEventLoop loop;
    for (const QString &port : qAsConst(ports)) {
        sessions.push_back(std::make_unique<PortSession>(port, input.baud, job));
        PortSession *session = sessions.back().get();
        session->setUsedLast(LastRates(LastRates::defaultPath(context.environment)).rate(port));
        // The handlers copy port, because the loop variable is a reference that ends with its
        // iteration while the signals come later.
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
        connect(session, &PortSession::retried, this,
                [&reporter, port](int frame, const QString &cause, int attempt, int limit) {
                    reporter.retry(port, frame, cause, attempt, limit);
                });
        if (line.trace()) {
            // One formatter per port, shared with the handler, which keeps it alive as long as the
            // connection exists. The start time makes trace times count from the start of the run.
            auto formatter = std::make_shared<TraceFormatter>(startNs, job.keyed);
            connect(session, &PortSession::traced, this,
                    [&reporter, port, formatter](const LinkEvent &event) {
                        reporter.trace(port, formatter->line(event));
                    });
        }
        connect(session, &PortSession::finished, this, [this, session, &command, &reporter, &loop] {
            // finishPort() adds the result first, so the count includes this port. With three
            // ports the loop ends at the third result, whether the ports succeeded or not.
            finishPort(session, command, reporter);
            if (results.size() == int(sessions.size()))
                loop.quit();
        });
    }
    // Started only after all are made and connected, so sessions.size() is the final number when
    // the first port finishes, and no signal lacks its handler.
    for (const auto &session : sessions)
        session->start();
    emit started();
    loop.exec();

    // The highest code wins: ports ending with 0, 3 and 1 give 3.
    int exitCode = ExitSuccess;
    for (const TargetResult &result : qAsConst(results))
        exitCode = qMax(exitCode, result.exitCode);
    // Results were added in the order the ports finished, which differs from run to run.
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
    return reporter.exitCode(exitCode);
}

// Completes the result of one port, reports it and stores it. It works on a copy, so the session's
// own result stays as it was.
void BootldrCli::finishPort(PortSession *session, Command &command, Reporter &reporter)
{
    TargetResult result = session->result();
    // The session knows only that it was interrupted; the signal is known here. SIGTERM, number
    // 15, gives 128 + 15 = 143.
    if (result.exitCode == ExitInterrupted && stopSignal != 0)
        result.exitCode = TerminationSignal::exitCodeFor(stopSignal);
    if (result.ok()) {
        QString problem;
        // Only a port that succeeded has something to keep. If keeping fails, its code and message
        // replace the success, and the outcome is changed to match for the codes handled below.
        const int code = command.keep(result, &problem);
        if (code != ExitSuccess) {
            result.exitCode = code;
            result.message = problem;
            if (code == ExitTargetError)
                result.outcome = RunOutcome::BadResponse;
            else if (code >= ExitInterrupted) // a signal stopped the keeping
                result.outcome = RunOutcome::Cancelled;
        }
    }
    // Asked again after keep(), which may have turned the result into a failure. Then no rate is
    // remembered and no lines or notes are shown, but the fields are still reported.
    const bool ok = result.ok();
    // The rate the target talks at now is the one to try first next time.
    if (ok && result.baud > 0)
        LastRates(LastRates::defaultPath(context.environment)).remember(result.port, result.baud);
    reporter.result(result, ok ? command.resultLines(result) : QStringList(),
                    command.resultFields(result), ok ? command.resultNotes(result) : QStringList());
    results.append(result);
}

void BootldrCli::interrupt(int signalNumber)
{
    // Only the first signal counts for the exit code: SIGTERM after Ctrl-C still ends with 130.
    // Later ones ask the ports to stop again.
    if (stopSignal == 0)
        stopSignal = signalNumber;
    if (station)
        station->stop(stopSignal);
    // Finished sessions stay in the list until the run ends, so they are skipped here.
    for (const auto &session : sessions)
        if (!session->isFinished())
            session->interrupt();
}
