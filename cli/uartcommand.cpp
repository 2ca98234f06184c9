/*
 * prepare() reads the rate and the optional clock source and fills the job with one setting
 * request, or with a message when there is nothing to change. It keeps rate and unchanged in the
 * command, and resultFields() and resultNotes() rely on them afterwards, so it has to run first.
 */
#include "cli/uartcommand.h"

#include "cli/argumentreader.h"
#include "operations/uartratetable.h"
#include "protocol/requests.h"

#include <QCommandLineParser>

namespace
{

const QString ClockOption = QStringLiteral("clock");

} // namespace

QString UartCommand::summary() const
{
    return tr("把目标的 UART 切换到 RATE（以及它的时钟源）；串口随之切换。");
}

QList<Command::Example> UartCommand::examples() const
{
    return {
        {QStringLiteral("bootldr uart 1500000"),
         tr("把目标切换到 1500000 波特；之后的命令：bootldr -b 1500000 …")},
        {QStringLiteral("bootldr uart 115200 --clock xtal24m"),
         tr("保持 115200 波特，把时钟源换成 24 MHz 晶振。")},
    };
}

QString UartCommand::details() const
{
    return tr("目标以当前的波特率（-b）应答，此后在 RATE 上接收：之后的命令请给出 -b RATE。"
              "波特率已是 RATE 时只发送新的时钟源；没有给出时钟源就什么都不发送。");
}

QList<QCommandLineOption> UartCommand::options() const
{
    return {{ClockOption, tr("时钟源：default（当前的）、rc24m、xtal24m 或 dpll48m。"),
             QStringLiteral("SOURCE")}};
}

bool UartCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 1, 1, syntax()))
        return false;
    const std::optional<qint32> baud = read.rate(QStringLiteral("RATE"), input.arguments.at(0));
    // 0 stands for no --clock given. The option is read only when the rate was good, so a bad rate
    // is the one error reported; a bad clock source leaves this empty and ends prepare() below.
    std::optional<int> clock = 0;
    if (baud && input.parser->isSet(ClockOption))
        clock = read.clockSource(QStringLiteral("--clock"), input.parser->value(ClockOption));
    if (!baud || !clock)
        return false;
    rate = *baud;
    job = TargetJob();
    // As in the window: the rate in use is not set again, unless the clock source changes.
    unchanged = rate == input.baud && *clock == 0;
    if (unchanged) {
        job.nothingToSend = tr("目标已经在使用 %1 波特：什么都没有发送").arg(rate);
        return true;
    }
    const quint32 word = uartSettingWord(*clock, uartRateFor(rate)->code);
    job.frames = {uartSettingRequest(word)};
    job.pendingBaud = rate;
    return true;
}

QJsonObject UartCommand::resultFields(const TargetResult &result) const
{
    // A result without a baud rate (0) reports the requested one.
    return {{QStringLiteral("baud"), result.baud ? result.baud : rate}};
}

QStringList UartCommand::resultNotes(const TargetResult &result) const
{
    if (unchanged)
        return {};
    return {tr("目标现在使用 %1 波特：之后的命令请给出 -b %1").arg(result.baud)};
}
