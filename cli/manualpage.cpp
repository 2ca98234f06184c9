/*
 * Builds the roff source of the manual page as one string, section by section. The prose comes
 * from CommandLine and from the command objects, which are created only to be asked for their
 * texts. Each of those texts goes through escaped() before it is put between roff requests,
 * because an unescaped backslash or a leading dot would be read as markup. The helpers end their
 * output with a newline, so the next request starts on a line of its own.
 */
#include "cli/manualpage.h"

#include "cli/bootldrcli.h"
#include "cli/command.h"
#include "cli/commandline.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{

// Text for roff: backslashes escaped, a line never starting with a control character. In code
// (option names, command lines) every '-' is a minus; in prose only those that start a word.
QString escaped(QString text, bool code)
{
    // Has to come first: later steps add backslashes of their own, which would be escaped again.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    if (code) {
        text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    } else {
        // A dash after a letter or digit stays a hyphen: in prose "read-back" is unchanged, and
        // "--key-file" becomes "\-\-key-file". As code the same option becomes "\-\-key\-file".
        static const QRegularExpression optionDash(QStringLiteral("(?<![A-Za-z0-9])-"));
        text.replace(optionDash, QStringLiteral("\\-"));
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // roff takes a line that starts with '.' or ' as a request; the zero-width \& in front makes
    // it text.
    for (QString &line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// Paragraphs of prose, one .PP each.
QString paragraphs(const QString &text)
{
    // .PP stands only between paragraphs, not before the first, so a caller that continues a
    // section adds its own. Empty lines are dropped.
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << escaped(paragraph, false);
    return out.join(QStringLiteral("\n.PP\n")) + QLatin1Char('\n');
}

// One .TP entry per option: all its names in bold, then the value name in italics if it takes one,
// then the description.
QString optionEntries(const QList<QCommandLineOption> &options)
{
    QString text;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        // Option names come without dashes: "o" is shown as -o, "output" as --output.
        for (const QString &name : option.names())
            names << QStringLiteral("\\fB%1\\fR")
                         .arg(escaped(
                             (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name,
                             true));
        QString head = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            head += QStringLiteral(" \\fI%1\\fR").arg(escaped(option.valueName(), true));
        text += QStringLiteral(".TP\n") + head + QLatin1Char('\n') +
                escaped(option.description(), false) + QLatin1Char('\n');
    }
    return text;
}

// Both texts are filled in by one arg() call, so a "%2" inside an example line is not taken for a
// placeholder.
QString exampleEntries(const QList<Command::Example> &examples)
{
    QString text;
    for (const Command::Example &example : examples)
        text += QStringLiteral(".TP\n\\fB%1\\fR\n%2\n")
                    .arg(escaped(example.line, true), escaped(example.what, false));
    return text;
}

} // namespace

// The texts are looked up at the time of the call, so the wanted language has to be installed
// before it.
QString ManualPage::text(const QString &date)
{
    // Drops the first word, the program name, and keeps the rest: "bootldr X" gives "X".
    const QString version = BootldrCli::versionText().trimmed().section(QLatin1Char(' '), 1);
    QString page = QStringLiteral(".TH BOOTLDR 1 \"%1\" \"bootldr %2\" \"User Commands\"\n")
                       .arg(date, version);
    page += QStringLiteral(".SH NAME\nbootldr \\- ") +
            escaped(tr("在命令行中通过串口与单片机的引导程序通信"), false) + QLatin1Char('\n');
    page += QStringLiteral(".SH SYNOPSIS\n.B bootldr\n[\\fIoptions\\fR] \\fICOMMAND\\fR "
                           "[\\fIARGUMENTS\\fR]\n.br\n.B bootldr help\n[\\fICOMMAND\\fR]\n");
    page += QStringLiteral(".SH DESCRIPTION\n") + paragraphs(CommandLine::description()) +
            QStringLiteral(".PP\n") + paragraphs(CommandLine::numbersText());
    page += QStringLiteral(".SH OPTIONS\n") + optionEntries(CommandLine::globalOptions());

    page += QStringLiteral(".SH COMMANDS\n");
    // The commands are never prepared here; only their descriptive methods are called.
    const std::vector<std::unique_ptr<Command>> commands = BootldrCli::makeCommands();
    for (const auto &command : commands) {
        page += QStringLiteral(".SS \"%1 %2\"\n")
                    .arg(escaped(command->name(), true), escaped(command->syntax(), true));
        page += paragraphs(command->summary());
        // Details and options are optional; the check avoids a .PP with nothing after it.
        if (!command->details().isEmpty())
            page += QStringLiteral(".PP\n") + paragraphs(command->details());
        if (!command->options().isEmpty())
            page += optionEntries(command->options());
        page += QStringLiteral(".PP\n") + escaped(tr("示例："), false) + QLatin1Char('\n') +
                exampleEntries(command->examples());
    }

    // help gets its entry here, apart from the loop, with texts of its own.
    page +=
        QStringLiteral(".SS \"help [COMMAND]\"\n") +
        paragraphs(tr("显示帮助，与 --help 相同；给出命令时显示该命令的参数、选项和示例，"
                      "与“bootldr 命令 --help”相同。没有给出命令时 bootldr 显示用法并以退出码 2 "
                      "结束。"));

    page += QStringLiteral(".SH \"EXIT STATUS\"\n");
    // The code is a number and needs no escaping; only its meaning does.
    for (const auto &code : CommandLine::exitCodes())
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(code.first).arg(escaped(code.second, false));
    page += QStringLiteral(".PP\n") + escaped(CommandLine::severalPortsExitText(), false) +
            QLatin1Char('\n');

    page += QStringLiteral(".SH ENVIRONMENT\n");
    for (const auto &variable : CommandLine::environment())
        page += QStringLiteral(".TP\n.B %1\n%2\n")
                    .arg(escaped(variable.first, true), escaped(variable.second, false));

    // Written as literal roff: this file name starts with a slash, so its dots cannot start a
    // request.
    page += QStringLiteral(".SH FILES\n.TP\n.I /run/lock/LCK..*\n") +
            escaped(tr("运行期间打开的串口的锁文件。运行结束时删除，被 Ctrl-C、SIGTERM 或 SIGHUP "
                       "结束时也一样。"),
                    false) +
            QLatin1Char('\n');
    page += QStringLiteral(".TP\n.I $XDG_STATE_HOME/bootldr/rates.json\n") +
            escaped(tr("每个串口上次成功使用的波特率（没有设置 XDG_STATE_HOME 时为 "
                       "~/.local/state/bootldr/rates.json）。detect 和 -b auto 先试这个波特率。"),
                    false) +
            QLatin1Char('\n');
    page += QStringLiteral(".SH EXAMPLES\n") + exampleEntries(Command::generalExamples());
    page += QStringLiteral(".SH \"SEE ALSO\"\n.BR bootldr-job (5),\n.BR bootldr-tool (1),\n"
                           ".BR bootldr-sim (1)\n");
    return page;
}
