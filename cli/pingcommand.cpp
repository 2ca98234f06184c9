/*
 * Runs ping with a job left at its defaults, to which prepare adds no frames; the two result
 * methods then report the handshake count found in the TargetResult.
 */
#include "cli/pingcommand.h"

#include "cli/argumentreader.h"

QString PingCommand::summary() const
{
    return tr("只做握手连接；说明目标在第几次握手时应答。");
}

QList<Command::Example> PingCommand::examples() const
{
    return {
        {QStringLiteral("bootldr ping"),
         tr("在唯一的 USB 串口适配器上握手：目标是否在引导程序中？")},
        {QStringLiteral("bootldr -p /dev/ttyUSB1 -b 9600 ping"),
         tr("在 /dev/ttyUSB1 上以 9600 波特握手。")},
    };
}

bool PingCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    job = TargetJob();
    // Any argument is refused here, with the reason in error; the job has been reset by then.
    return ArgumentReader(error).count(input.arguments, 0, 0, ArgumentReader::noArguments());
}

QStringList PingCommand::resultLines(const TargetResult &result) const
{
    return {tr("%n 次握手后应答", nullptr, result.handshakes)};
}

QJsonObject PingCommand::resultFields(const TargetResult &result) const
{
    return {{QStringLiteral("handshakes"), result.handshakes}};
}
