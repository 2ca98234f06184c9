/*
 * Turns the raw arguments into an Action and a chosen command, and builds the usage and help texts
 * from the same option list the parsers use. scan works on the bare arguments, so the language can
 * be settled before a translated text is made. parse rewrites --boot, finds the command with a
 * parser that stops at its name, then parses the whole line again with that command's options
 * added. The second parser stays in full, and the accessors for ports, rate, modem lines and
 * retries read it. The help functions depend on chosen instead, which is null when no command was
 * recognised.
 */
#include "cli/commandline.h"

#include "cli/command.h"
#include "station/exitcode.h"
#include "cli/terminaltext.h"
#include "link/linesequence.h"
#include "operations/numberparser.h"

#include <QFileInfo>

namespace
{

// Longer names do not widen the column: optionsText puts their description on the next line.
constexpr int OptionColumnMax = 30; // columns of the option names before their description

const QString PortOption = QStringLiteral("port");
const QString BaudOption = QStringLiteral("baud");
const QString LangOption = QStringLiteral("lang");
const QString BeforeOption = QStringLiteral("before");
const QString AfterOption = QStringLiteral("after");
const QString TraceOption = QStringLiteral("trace");
const QString JsonOption = QStringLiteral("json");
const QString QuietOption = QStringLiteral("quiet");
const QString RetriesOption = QStringLiteral("retries");
const QString HelpOption = QStringLiteral("help");
const QString VersionOption = QStringLiteral("version");
// Carries its dashes, unlike the other names, because it is compared with raw arguments; parse
// cuts them off with mid(2) to get the parser's name.
const QString BootOption = QStringLiteral("--boot");
const QString HelpCommand = QStringLiteral("help"); // help [COMMAND]: the help, as --help gives it

// QCommandLineParser has no option whose value is optional. --boot takes the next argument as its
// address when that is a number and no file of that name exists (--boot 0x1000 fw.bin); otherwise
// it stands alone and is handed on as --boot= (an empty value): --boot fw.bin.
QStringList withAttachedValues(const QStringList &arguments)
{
    QStringList out;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Once "--" is seen the flag stays set, so a later --boot is a plain argument and is
        // copied unchanged.
        optionsEnded = optionsEnded || argument == QLatin1String("--");
        if (optionsEnded || argument != BootOption) {
            out << argument;
            continue;
        }
        // With --boot as the last argument next stays empty, so nothing is read past the end of
        // the list.
        const QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        bool isNumber = false;
        parseNumber(next, &isNumber);
        if (isNumber && !QFileInfo::exists(next)) {
            out << BootOption + QLatin1Char('=') + next;
            // The address is now part of the joined argument; without this step it would be copied
            // again as a positional argument.
            ++i;
        } else {
            out << BootOption + QLatin1Char('=');
        }
    }
    return out;
}

// An option with the names p and port and the value name PORT becomes "-p, --port <PORT>".
QString optionNames(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names())
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        text += QStringLiteral(" <%1>").arg(option.valueName());
    return text;
}

QString linePresetsText()
{
    return LineSequence::presetNames().join(QStringLiteral(", "));
}

// QCommandLineOption::flags came with Qt 5.8; with an older Qt no option counts as hidden and the
// help lists them all.
bool hidden(const QCommandLineOption &option)
{
#if QT_VERSION >= QT_VERSION_CHECK(5, 8, 0)
    return option.flags() & QCommandLineOption::HiddenFromHelp;
#else
    Q_UNUSED(option)
    return false;
#endif
}

} // namespace

// Unknown options are passed over and the value of --lang is not checked here. When --lang is
// repeated, the last one counts.
CommandLine::Early CommandLine::scan(const QStringList &arguments)
{
    Early early;
    // From --lang=zh the part after this prefix is zh; --lang= gives an empty string, which still
    // counts as a language given.
    const QString langEquals = QLatin1String("--") + LangOption + QLatin1Char('=');
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        // A --lang at the very end has no value to take and leaves language unset; parse reports
        // the missing value later. Otherwise ++i steps over the value, so in "--lang --json" the
        // second word is a language and does not turn JSON on.
        if (argument == QLatin1String("--") + JsonOption)
            early.json = true;
        else if (argument == QLatin1String("--") + LangOption && i + 1 < arguments.size())
            early.language = arguments.at(++i);
        else if (argument.startsWith(langEquals))
            early.language = argument.mid(langEquals.size());
    }
    return early;
}

// Holds the pointers without owning them: the commands must outlive this object, since chosen
// points at one of them.
CommandLine::CommandLine(const QList<Command *> &commands) : commands(commands) {}

CommandLine::~CommandLine() = default;

// Built anew at each call, so the texts follow the translator installed at that moment. The long
// name must stand last in each list of names, because parse looks options up by it, and
// commandHelp shows the first. The defaults are only described: no option has a default value set,
// so an option not given reads as empty.
QList<QCommandLineOption> CommandLine::globalOptions()
{
    return {
        {{QStringLiteral("p"), PortOption},
         tr("目标设备的串口：路径或名称，或按它是什么：usb-serial:序列号、usb-path:位置"
            "（USB 接口在系统中的位置，如 1-1.2:1.0）、all-usb（每个 USB 串口适配器）；"
            "或网络上串口服务器的端口：rfc2217://主机:端口（本工具设置速率和调制解调器控制线）、"
            "tcp://主机:端口（只传字节，速率由服务器决定）。"
            "重复给出可同时在多个目标上运行命令。默认：BOOTLDR_PORT；"
            "否则为唯一的 USB 串口适配器或 BOOTLDR_PORTS 中唯一的条目。"),
         QStringLiteral("PORT")},
        {{QStringLiteral("b"), BaudOption},
         tr("目标当前使用的波特率（默认：BOOTLDR_BAUD，否则为 115200）。auto：先像 detect "
            "一样找出目标应答的波特率。"),
         QStringLiteral("RATE")},
        {BeforeOption,
         tr("打开串口之后、第一次握手之前驱动 DTR/RTS 线，例如 dtr=1,rts=1,wait=100,rts=0,"
            "wait=50,dtr=0（1 为有效，wait 以毫秒计），或预设：%1。")
             .arg(linePresetsText()),
         QStringLiteral("SEQ")},
        {AfterOption, tr("命令结束之后（失败时也一样）驱动 DTR/RTS 线，写法同 --before。"),
         QStringLiteral("SEQ")},
        {LangOption,
         tr("输出的语言：en（英文）或 zh（中文）。默认为英文，除非系统的首选界面语言是中文。"
            "JSON 消息总是英文。"),
         QStringLiteral("en|zh")},
        {TraceOption, tr("把双向的每一帧写到标准错误：自开始起的毫秒数、方向、请求、参数、"
                         "状态和十六进制的字节。")},
        {JsonOption, tr("向标准输出写 JSON 对象（每个事件一行），而不是文本。")},
        {{QStringLiteral("q"), QuietOption}, tr("不显示进度和状态行，只显示错误。")},
        {RetriesOption,
         tr("一帧的应答丢失或受损时重发的次数，0 到 10（默认：2；作业文件的 retries；"
            "0 为不重发）。"),
         QStringLiteral("N")},
        {{QStringLiteral("h"), HelpOption}, tr("显示本帮助（在命令之后：该命令的帮助）。")},
        {VersionOption, tr("显示版本。")},
    };
}

// The help prints the codes in this order. The texts are descriptions only, so a code that changes
// its meaning needs its text changed here too.
QList<QPair<int, QString>> CommandLine::exitCodes()
{
    return {
        {ExitSuccess, tr("成功")},
        {ExitTargetError, tr("目标以错误状态应答（或没有给出所要的数据）")},
        {ExitUsage, tr("用法或输入有误（什么都没有发送）")},
        {ExitNoAnswer, tr("没有应答（握手次数用尽，或超时）")},
        {ExitPort, tr("串口无法打开，或已断开")},
        {ExitVerify, tr("校验发现了差异")},
        {ExitOutput, tr("运行成功，但结果无法写入（read -o FILE、标准输出）；或 run "
                        "无法使用序列号计数文件或报告")},
        {ExitUnconfirmed, tr("寄存器读写没有应答：它可能已执行，也可能未执行（从不重复发送）")},
        {ExitInterrupted, tr("被中断：Ctrl-C 在当前帧之后停止")},
        {ExitTerminated, tr("被 SIGTERM 结束（SIGHUP 为 129），同样在当前帧之后")},
    };
}

QString CommandLine::severalPortsExitText()
{
    return tr("多个串口时，退出码取所有串口中最大的一个。");
}

// Only describes the variables; nothing is read from the environment here, so names and defaults
// have to be kept in step with the code that reads them.
QList<QPair<QString, QString>> CommandLine::environment()
{
    return {
        {QStringLiteral("BOOTLDR_PORT"), tr("没有 -p 时使用的串口")},
        {QStringLiteral("BOOTLDR_PORTS"), tr("系统没有列出的串口设备或网络串口（URL），用“:”分隔")},
        {QStringLiteral("BOOTLDR_BAUD"), tr("没有 -b 时目标当前的波特率")},
        {QStringLiteral("BOOTLDR_KEY"), tr("下载密钥（比 --key 安全：进程列表会显示 --key）")},
        {QStringLiteral("BOOTLDR_LOCK_WAIT_MS"),
         tr("run 等待其他设备或进程占用的序列号计数文件或报告的锁的最长时间，以毫秒计（默认 "
            "10000）")},
        {QStringLiteral("XDG_STATE_HOME"),
         tr("其下的 bootldr/rates.json 记住每个串口上次使用的波特率（默认：~/.local/state）")},
        {QStringLiteral("LANGUAGE, LC_ALL, LC_MESSAGES, LANG"),
         tr("输出的语言：首选语言为中文时输出中文，否则为英文")},
    };
}

QString CommandLine::description()
{
    return tr("通过串口与单片机的引导程序通信：窗口中的每一个操作，都可以在命令行中完成。");
}

QString CommandLine::numbersText()
{
    return tr("数字可以是十进制、带 0x 的十六进制或带 0b 的二进制；长度还可以带 k（1024）"
              "或 M（1048576）。结果写到标准输出；进度、状态行和错误写到标准错误。");
}

// Resets the choice, the arguments and the error first. full is replaced only once a command has
// been recognised, so parser() and the accessors that read it belong after Run.
CommandLine::Action CommandLine::parse(const QStringList &given)
{
    // Has to come before both passes: QCommandLineParser would otherwise take whatever follows
    // --boot as its value, even an image file's name.
    const QStringList args = withAttachedValues(given);
    chosen = nullptr;
    arguments.clear();
    error.clear();

    // First pass: the global options before the command's name.
    QCommandLineParser head;
    // Everything after the first positional argument becomes positional too, so the command's own
    // options, unknown to this parser, cause no error. "-p X write --verify fw.hex" leaves write,
    // --verify and fw.hex.
    head.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    head.addOptions(globalOptions());
    const bool headParsed = head.parse(args);
    // Taken before the error is returned, so json() also holds for a line that failed to parse. A
    // --json behind the command's name is seen only by the second pass.
    jsonRequested = head.isSet(JsonOption);
    if (!headParsed) {
        error = head.errorText();
        return Action::Error;
    }
    const QStringList positional = head.positionalArguments();
    if (positional.isEmpty()) {
        // Help goes before version when both are given; with neither, a missing command leads to
        // the usage text.
        if (head.isSet(HelpOption))
            return Action::Help;
        if (head.isSet(VersionOption))
            return Action::Version;
        error = tr("没有给出命令");
        return Action::Usage;
    }
    if (positional.first() == HelpCommand) {
        // Global options may stand anywhere around the command's name, as for a command.
        QCommandLineParser helpLine;
        // Only the global options are known here: "help write --quiet" is accepted, while a
        // command's own option after help is an unknown option and ends in Error.
        helpLine.addOptions(globalOptions());
        if (!helpLine.parse(args)) {
            error = helpLine.errorText();
            return Action::Error;
        }
        // Drops the word help itself. An empty rest leaves chosen null, which makes helpText give
        // the general help.
        const QStringList names = helpLine.positionalArguments().mid(1);
        if (names.size() > 1) {
            error = tr("help 只接受一个命令名");
            return Action::Error;
        }
        for (Command *command : qAsConst(commands))
            if (!names.isEmpty() && command->name() == names.first())
                chosen = command;
        if (!names.isEmpty() && !chosen) {
            error = tr("未知的命令“%1”").arg(names.first());
            return Action::Error;
        }
        return Action::Help;
    }
    // Names have to match exactly, including case. The loop runs to the end, so of two commands
    // with the same name the later one is taken.
    for (Command *command : qAsConst(commands))
        if (command->name() == positional.first())
            chosen = command;
    if (!chosen) {
        error = tr("未知的命令“%1”").arg(positional.first());
        return Action::Error;
    }

    // Second pass: every option, anywhere, with the command's arguments.
    full = std::make_unique<QCommandLineParser>();
    full->addOptions(globalOptions());
    // A command's option must not reuse a global name: QCommandLineParser refuses to add an option
    // whose name it already has.
    full->addOptions(chosen->options());
    const bool parsed = full->parse(args);
    jsonRequested = full->isSet(JsonOption);
    // Tested before the parse result, so --help after a command shows its help even when the rest
    // of the line is wrong, for example with an unknown option. --version gets no such preference
    // and needs a line that parses.
    if (full->isSet(HelpOption))
        return Action::Help;
    if (!parsed) {
        error = full->errorText();
        return Action::Error;
    }
    if (full->isSet(VersionOption))
        return Action::Version;
    // An option that takes a value and is given an empty one (-b '') is refused, never taken
    // for one not given; --boot alone stands for the start at the image's address.
    for (const QCommandLineOption &option : globalOptions() + chosen->options()) {
        const QString name = option.names().constLast();
        // Passes over switches without a value, --boot, and options not given. The rest are
        // refused if even one occurrence is empty: "-p /dev/ttyUSB0 -p ''" fails although its
        // first value is good.
        if (option.valueName().isEmpty() || name == BootOption.mid(2) || !full->isSet(name) ||
            !full->values(name).contains(QString()))
            continue;
        // Names every spelling in the message, as in "-b/--baud".
        QStringList names;
        for (const QString &each : option.names())
            names << (each.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + each;
        error = tr("%1：没有给出值").arg(names.join(QLatin1Char('/')));
        return Action::Error;
    }
    // The first positional argument is the command's name, even when options stand before it, so
    // it is cut off here.
    arguments = full->positionalArguments().mid(1);
    return Action::Run;
}

// Gives every -p in the order typed, or an empty list without one. Like the accessors below it
// dereferences full, so it needs a parse that returned Run.
QStringList CommandLine::ports() const
{
    return full->values(PortOption);
}

// If -b is repeated, QCommandLineParser::value returns the last one; without -b the result is
// empty, and the default is left to the caller.
QString CommandLine::baud() const
{
    return full->value(BaudOption);
}

QString CommandLine::linesBefore() const
{
    return full->value(BeforeOption);
}

QString CommandLine::linesAfter() const
{
    return full->value(AfterOption);
}

bool CommandLine::trace() const
{
    return full->isSet(TraceOption);
}

bool CommandLine::quiet() const
{
    return full->isSet(QuietOption);
}

QString CommandLine::retries() const
{
    return full->value(RetriesOption);
}

// chosen is set for both "help COMMAND" and "COMMAND --help", so one Help action serves the two
// kinds of text.
QString CommandLine::helpText() const
{
    return chosen ? commandHelp() : generalHelp();
}

// Measures first, then prints, so all descriptions start in the same column. For the global
// options the widest names are "-p, --port <PORT>" and the one for --baud: 17 columns plus the
// leading 2 make a width of 19, and descriptions start after 21. "--trace" takes 9 of these and is
// padded with 12 spaces.
QString CommandLine::optionsText(const QList<QCommandLineOption> &options)
{
    int width = 0;
    for (const QCommandLineOption &option : options)
        if (!hidden(option))
            width = qMax(width, 2 + displayWidth(optionNames(option)));
    // The cap keeps one very long option from pushing all descriptions to the right.
    width = qMin(width, OptionColumnMax);
    QString text;
    for (const QCommandLineOption &option : options) {
        if (hidden(option))
            continue;
        const QString names = QStringLiteral("  ") + optionNames(option);
        const int indent = width + 2;
        // Happens only when the cap took effect: names of 34 columns against a width of 30 get a
        // line of their own, and the description starts on the next line after 32 spaces.
        if (displayWidth(names) > width)
            text += names + QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
        else
            text += names + QString(indent - displayWidth(names), QLatin1Char(' '));
        text += wrappedText(option.description(), indent) + QLatin1Char('\n');
    }
    return text;
}

namespace
{

// Only the explanation is wrapped; the command line stays on one line so that it can be copied
// whole. The 6 matches the six spaces put before the explanation.
QString examplesText(const QList<Command::Example> &examples)
{
    QString text;
    for (const Command::Example &example : examples)
        text += QStringLiteral("  ") + example.line + QStringLiteral("\n      ") +
                wrappedText(example.what, 6) + QLatin1Char('\n');
    return text;
}

} // namespace

QString CommandLine::exitCodesText()
{
    QString text = tr("退出码：") + QLatin1Char('\n');
    // Two spaces, the code left-aligned in three columns and two more spaces make the 7 passed to
    // wrappedText; change the format and the number together.
    for (const auto &code : exitCodes())
        text += QStringLiteral("  %1  %2\n").arg(code.first, -3).arg(wrappedText(code.second, 7));
    return text + severalPortsExitText() + QLatin1Char('\n');
}

QString CommandLine::commandList() const
{
    QList<QPair<QString, QString>> rows;
    for (const Command *command : commands)
        rows.append({command->name(), command->summary()});
    // help is handled inside parse and has no Command object, so its row is added by hand, after
    // the others.
    rows.append({HelpCommand, tr("显示帮助；help 命令：该命令的参数和选项。")});
    int width = 0;
    for (const auto &row : qAsConst(rows))
        width = qMax(width, row.first.size());
    QString text = tr("命令：") + QLatin1Char('\n');
    // Two spaces before the name and two after it make the 4: with a longest name of 10 characters
    // the summaries start after 14 columns. Both values go into one arg call, so a percent sign
    // and digit in a summary is not taken for a placeholder.
    for (const auto &row : qAsConst(rows))
        text += QStringLiteral("  %1  %2\n")
                    .arg(row.first.leftJustified(width), wrappedText(row.second, width + 4));
    return text;
}

// Needs neither chosen nor full, so it works when no command was given.
QString CommandLine::usageText() const
{
    return tr("用法：bootldr [选项] 命令 [参数]") + QLatin1Char('\n') +
           wrappedText(description(), 0) + QStringLiteral("\n\n") + commandList() +
           QLatin1Char('\n') +
           wrappedText(tr("运行“bootldr help 命令”查看一个命令的参数和选项，运行“bootldr --help”"
                          "查看全局选项、退出码和环境变量。"),
                       0) +
           QLatin1Char('\n');
}

// Each section ends with a newline, and the extra one put before the next section makes the blank
// line between them.
QString CommandLine::generalHelp() const
{
    QString text = tr("用法：bootldr [选项] 命令 [参数]") + QLatin1Char('\n') +
                   wrappedText(description(), 0) + QStringLiteral("\n\n");
    text += tr("选项：") + QLatin1Char('\n') + optionsText(globalOptions());
    text += QLatin1Char('\n') + commandList();
    text += QLatin1Char('\n') + wrappedText(numbersText(), 0) + QStringLiteral("\n\n");
    text += exitCodesText();
    text += QLatin1Char('\n') + tr("环境变量：") + QLatin1Char('\n');
    // The 6 passed to wrappedText equals the spaces before %2 in the format.
    for (const auto &variable : environment())
        text +=
            QStringLiteral("  %1\n      %2\n").arg(variable.first, wrappedText(variable.second, 6));
    text += QLatin1Char('\n') +
            tr("运行“bootldr help 命令”或“bootldr 命令 --help”查看一个命令的参数和选项。") +
            QStringLiteral("\n\n");
    text += tr("示例：") + QLatin1Char('\n') + examplesText(Command::generalExamples());
    return text;
}

// Dereferences chosen, so it may be called only when a command was recognised; helpText checks
// that.
QString CommandLine::commandHelp() const
{
    // A command without arguments, such as detect, has an empty syntax; trimmed removes the space
    // this leaves at the end of the line.
    QString text =
        wrappedText(
            tr("用法：bootldr [选项] %1 %2").arg(chosen->name(), chosen->syntax()).trimmed(), 4) +
        QLatin1Char('\n') + wrappedText(chosen->summary(), 0) + QLatin1Char('\n');
    if (!chosen->details().isEmpty())
        text += QLatin1Char('\n') + wrappedText(chosen->details(), 0) + QLatin1Char('\n');
    // The command's own options; the global ones are named, and described once, in bootldr --help.
    if (!chosen->options().isEmpty())
        text +=
            QLatin1Char('\n') + tr("选项：") + QLatin1Char('\n') + optionsText(chosen->options());
    // Each global option appears by its first name, the short one where it exists: -p, -b,
    // --before and so on. The list comes from globalOptions, so a new option shows up here without
    // further change.
    QStringList global;
    for (const QCommandLineOption &option : globalOptions())
        if (!option.names().contains(HelpOption) && !option.names().contains(VersionOption))
            global << (option.names().first().size() == 1 ? QStringLiteral("-")
                                                          : QStringLiteral("--")) +
                          option.names().first();
    text +=
        QLatin1Char('\n') +
        wrappedText(tr("全局选项（%1）见“bootldr --help”。").arg(global.join(QStringLiteral(", "))),
                    0) +
        QLatin1Char('\n');
    text += QLatin1Char('\n') + exitCodesText();
    const QList<Command::Example> examples = chosen->examples();
    if (!examples.isEmpty())
        text += QLatin1Char('\n') + tr("示例：") + QLatin1Char('\n') + examplesText(examples);
    return text;
}
