/*
 * Describes the search for the target's rate and reports its outcome. The command builds no frames
 * of its own: searchesRate asks for the search, and the rate found comes back in the result.
 */
#include "cli/detectcommand.h"

#include "cli/argumentreader.h"
#include "operations/ratesearch.h"

QString DetectCommand::summary() const
{
    return tr("找出目标应答的波特率。");
}

QString DetectCommand::details() const
{
    // The figures in the text come from RateSearch, so they follow a change to its rates or
    // handshakes; a worst case of 12340 ms would read as 12.3 seconds.
    const QList<qint32> rates = RateSearch::candidates();
    return tr("依次尝试目标的 %1 个波特率：上次在该串口上成功使用的波特率，然后是 115200，"
              "其余从快到慢；每个波特率最多握手 %2 次。全部尝试一遍最多约需 %3 秒（每次握手"
              "后重新打开串口，另需少许时间）。忽略 -b；--before 只在第一个波特率之前驱动一次。"
              "-b auto 在任何命令之前做同样的搜索。")
        .arg(rates.size())
        .arg(RateSearch::HandshakesPerRate)
        .arg(RateSearch::worstCaseMs(rates) / 1000.0, 0, 'f', 1);
}

QList<Command::Example> DetectCommand::examples() const
{
    return {
        {QStringLiteral("bootldr -p /dev/ttyUSB0 detect"),
         tr("说明 /dev/ttyUSB0 上的目标以哪个波特率应答。")},
        {QStringLiteral("bootldr -p /dev/ttyUSB0 -b auto reg-read 0x40000000"),
         tr("先找出波特率，再以该波特率读取寄存器。")},
    };
}

bool DetectCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    // Leaves the job in its default state, whatever the caller passed in.
    job = TargetJob();
    return ArgumentReader(error).count(input.arguments, 0, 0, ArgumentReader::noArguments());
}

QStringList DetectCommand::resultLines(const TargetResult &result) const
{
    return {tr("目标在 %1 波特应答").arg(result.baud)};
}

QJsonObject DetectCommand::resultFields(const TargetResult &result) const
{
    return {{QStringLiteral("baud"), result.baud},
            {QStringLiteral("handshakes"), result.handshakes}};
}
