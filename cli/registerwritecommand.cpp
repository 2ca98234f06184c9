/*
 * Turns an address, a value and an optional bit range into one register-write frame, and reports
 * the same numbers once the write is done. prepare() parses the arguments into the members and
 * fills the job; resultFields() reads those members later, so it depends on a prepare() that
 * succeeded. One address, UartConfigAddress, also changes the speed of the line and gets extra
 * handling in both.
 */
#include "cli/registerwritecommand.h"

#include "cli/argumentreader.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

QString RegisterWriteCommand::summary() const
{
    return tr("写 32 位寄存器（整个，或 MSB..LSB 位段）。");
}

QList<Command::Example> RegisterWriteCommand::examples() const
{
    return {
        {QStringLiteral("bootldr reg-write 0x40000004 0x12345678"), tr("写整个寄存器。")},
        {QStringLiteral("bootldr reg-write 0x40000004 0b1010 --msb 7 --lsb 4"),
         tr("把 0b1010 写到位 7..4。")},
    };
}

QString RegisterWriteCommand::details() const
{
    return tr("写 UART 设置寄存器 0x41001111 会切换目标的波特率，串口随之切换；这时 VALUE "
              "必须带有目标的波特率代码（uart 命令会生成它）。");
}

QList<QCommandLineOption> RegisterWriteCommand::options() const
{
    return ArgumentReader::bitFieldOptions();
}

bool RegisterWriteCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 2, 2, syntax()) || !read.bitField(*input.parser, &msb, &lsb))
        return false;
    // VALUE is parsed only when ADDR was good, so the one test of word covers both, and the
    // address holds a value once it passes.
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    const std::optional<quint32> word =
        at ? read.number(QStringLiteral("VALUE"), input.arguments.at(1)) : std::nullopt;
    if (!word)
        return false;
    address = *at;
    value = *word;
    job = TargetJob();
    if (address == UartConfigAddress) {
        // The engine switches the port once the target takes the word: to the rate it names.
        const std::optional<UartRate> rate = uartRateForSettingWord(value);
        // A word without a known rate is refused before any frame is built, since there would be
        // no speed to switch the port to.
        if (!rate) {
            *error = tr("VALUE：0x%1 不含目标的波特率代码；uart 命令可以生成设置字")
                         .arg(value, 8, 16, QLatin1Char('0'));
            return false;
        }
        job.pendingBaud = rate->baud;
    }
    job.frames = {registerWriteRequest(address, value, msb, lsb)};
    return true;
}

QJsonObject RegisterWriteCommand::resultFields(const TargetResult &result) const
{
    // Widened to qint64 so that the upper half of the 32-bit range stays positive: 0x80000000 is
    // given as 2147483648.
    QJsonObject fields{{QStringLiteral("address"), qint64(address)},
                       {QStringLiteral("value"), qint64(value)},
                       {QStringLiteral("msb"), msb},
                       {QStringLiteral("lsb"), lsb}};
    if (address == UartConfigAddress)
        fields.insert(QStringLiteral("baud"), result.baud);
    return fields;
}
