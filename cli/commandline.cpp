#include "cli/commandline.h"

#include "cli/command.h"

#include <QCoreApplication>

namespace
{

const QString PortOption = QStringLiteral("port");
const QString BaudOption = QStringLiteral("baud");
const QString TraceOption = QStringLiteral("trace");
const QString JsonOption = QStringLiteral("json");
const QString QuietOption = QStringLiteral("quiet");
const QString HelpOption = QStringLiteral("help");
const QString VersionOption = QStringLiteral("version");

// QCommandLineParser has no option whose value is optional: a bare --boot is handed to it as
// --boot= (an empty value), so that a value is taken only when attached (--boot=ADDR) and never
// from the next argument.
QStringList withAttachedValues(const QStringList &arguments)
{
    QStringList out;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        optionsEnded = optionsEnded || argument == QLatin1String("--");
        out << (!optionsEnded && argument == QLatin1String("--boot") ? QStringLiteral("--boot=")
                                                                     : argument);
    }
    return out;
}

// The options part of QCommandLineParser's help text (its first line names the program as it was
// started, which the usage lines here replace).
QString optionsHelp(const QCommandLineParser &parser)
{
    const QString text = parser.helpText();
    const int options = text.indexOf(QLatin1String("Options:"));
    return options < 0 ? QString() : text.mid(options);
}

// Text broken into lines of at most HelpWidth characters, each after indent blanks but the
// first, whose indent is already written.
QString wrapped(const QString &text, int indent)
{
    constexpr int HelpWidth = 79; // characters
    QString out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        int column = indent;
        if (!out.isEmpty())
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
        bool first = true;
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!first && column + 1 + word.size() > HelpWidth) {
                out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
                column = indent;
            } else if (!first) {
                out += QLatin1Char(' ');
                ++column;
            }
            out += word;
            column += word.size();
            first = false;
        }
    }
    return out;
}

} // namespace

CommandLine::CommandLine(const QList<Command *> &commands) : commands(commands) {}

CommandLine::~CommandLine() = default;

QList<QCommandLineOption> CommandLine::globalOptions()
{
    return {
        {{QStringLiteral("p"), PortOption},
         "The serial port of the target. Repeat it to run the command on several targets at "
         "once. Default: BOOTLDR_PORT, else the only port listed by 'bootldr ports'.",
         "PORT"},
        {{QStringLiteral("b"), BaudOption},
         "The rate the target uses now, in bits/s (default 115200).",
         "RATE"},
        {TraceOption,
         "Write every frame in both directions to stderr: milliseconds since the start, "
         "direction, request, parameter, status and the bytes in hexadecimal."},
        {JsonOption, "Write one JSON object per line and event to stdout instead of text."},
        {{QStringLiteral("q"), QuietOption}, "No progress and no status lines; errors only."},
        {{QStringLiteral("h"), HelpOption}, "Show this help (after a command: the command's)."},
        {VersionOption, "Show the version."},
    };
}

CommandLine::Action CommandLine::parse(const QStringList &given)
{
    const QStringList args = withAttachedValues(given);
    chosen = nullptr;
    arguments.clear();
    error.clear();

    // First pass: the global options before the command's name.
    QCommandLineParser head;
    head.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    head.addOptions(globalOptions());
    const bool headParsed = head.parse(args);
    jsonRequested = head.isSet(JsonOption);
    if (!headParsed) {
        error = head.errorText();
        return Action::Error;
    }
    const QStringList positional = head.positionalArguments();
    if (positional.isEmpty()) {
        if (head.isSet(HelpOption))
            return Action::Help;
        if (head.isSet(VersionOption))
            return Action::Version;
        error = QStringLiteral("no command given");
        return Action::Error;
    }
    for (Command *command : qAsConst(commands))
        if (command->name() == positional.first())
            chosen = command;
    if (!chosen) {
        error = QStringLiteral("unknown command '%1'").arg(positional.first());
        return Action::Error;
    }

    // Second pass: every option, anywhere, with the command's arguments.
    full = std::make_unique<QCommandLineParser>();
    full->addOptions(globalOptions());
    full->addOptions(chosen->options());
    const bool parsed = full->parse(args);
    jsonRequested = full->isSet(JsonOption);
    if (full->isSet(HelpOption))
        return Action::Help;
    if (!parsed) {
        error = full->errorText();
        return Action::Error;
    }
    if (full->isSet(VersionOption))
        return Action::Version;
    arguments = full->positionalArguments().mid(1);
    return Action::Run;
}

QStringList CommandLine::ports() const
{
    return full->values(PortOption);
}

QString CommandLine::baud() const
{
    return full->value(BaudOption);
}

bool CommandLine::trace() const
{
    return full->isSet(TraceOption);
}

bool CommandLine::quiet() const
{
    return full->isSet(QuietOption);
}

QString CommandLine::helpText() const
{
    return chosen ? commandHelp() : generalHelp();
}

QString CommandLine::exitCodeText()
{
    return QStringLiteral("Exit codes:\n"
                          "  0    success\n"
                          "  1    the target answered with an error status\n"
                          "  2    usage or bad input (nothing was sent)\n"
                          "  3    no answer (the handshakes ran out, or a time-out)\n"
                          "  4    the port could not be opened, or was lost\n"
                          "  5    verification found a difference\n"
                          "  130  interrupted (Ctrl-C stops after the frame in flight)\n"
                          "With several ports the highest code of all of them.\n");
}

QString CommandLine::generalHelp() const
{
    QCommandLineParser parser;
    parser.addOptions(globalOptions());
    QString text = QStringLiteral("Usage: bootldr [options] COMMAND [ARGUMENTS]\n") +
                   wrapped(QStringLiteral("Talks to a microcontroller's boot loader over a serial "
                                          "port: every operation of the window, from a shell."),
                           0) +
                   QStringLiteral("\n\n");
    text += optionsHelp(parser);
    text += QStringLiteral("\nCommands:\n");
    int width = 0;
    for (const Command *command : commands)
        width = qMax(width, command->name().size());
    for (const Command *command : commands)
        text +=
            QStringLiteral("  %1  %2\n")
                .arg(command->name().leftJustified(width), wrapped(command->summary(), width + 4));
    text += QLatin1Char('\n') +
            wrapped(QStringLiteral("Numbers are decimal, hexadecimal with 0x or binary with 0b; "
                                   "lengths also take k (1024) and M (1048576).\nResults go to "
                                   "stdout; progress, status lines and errors to stderr."),
                    0) +
            QStringLiteral("\n\n");
    text += exitCodeText();
    text += QStringLiteral(
        "\nEnvironment:\n"
        "  BOOTLDR_PORT   the port to use when no -p is given\n"
        "  BOOTLDR_PORTS  serial devices the system does not list, separated by ':'\n"
        "  BOOTLDR_KEY    the download key (safer than --key, which the process list shows)\n"
        "\nRun 'bootldr COMMAND --help' for a command's arguments and options.\n");
    return text;
}

QString CommandLine::commandHelp() const
{
    QCommandLineParser parser;
    parser.addOptions(chosen->options());
    parser.addOptions(globalOptions());
    QString text = QStringLiteral("Usage: bootldr [options] %1 %2\n%3\n")
                       .arg(chosen->name(), chosen->syntax(), wrapped(chosen->summary(), 0));
    if (!chosen->details().isEmpty())
        text += QLatin1Char('\n') + wrapped(chosen->details(), 0) + QLatin1Char('\n');
    text += QLatin1Char('\n') + optionsHelp(parser) + QLatin1Char('\n') + exitCodeText();
    return text;
}
