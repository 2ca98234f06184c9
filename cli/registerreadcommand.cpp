/*
 * Reads a register, or a bit field of it, with a single request frame. prepare stores the address
 * and the bits and builds the frame; after the run keep decides whether a value came, and the
 * result methods show it together with the stored arguments.
 */
#include "cli/registerreadcommand.h"

#include "cli/argumentreader.h"
#include "station/exitcode.h"
#include "protocol/requests.h"

QString RegisterReadCommand::summary() const
{
    return tr("读取 32 位寄存器（整个，或 MSB..LSB 位段），打印它的值。");
}

QList<Command::Example> RegisterReadCommand::examples() const
{
    return {
        {QStringLiteral("bootldr reg-read 0x40000000"), tr("打印 0x40000000 处寄存器的值。")},
        {QStringLiteral("bootldr reg-read 0x40000000 --msb 15 --lsb 8"), tr("只打印位 15..8。")},
    };
}

QList<QCommandLineOption> RegisterReadCommand::options() const
{
    return ArgumentReader::bitFieldOptions();
}

bool RegisterReadCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    // The count is checked first, which makes at(0) below valid, and the first failure stops the
    // rest, so error keeps its reason.
    if (!read.count(input.arguments, 1, 1, syntax()) || !read.bitField(*input.parser, &msb, &lsb))
        return false;
    const std::optional<quint32> at = read.number(QStringLiteral("ADDR"), input.arguments.at(0));
    if (!at)
        return false;
    address = *at;
    job = TargetJob();
    job.frames = {registerReadRequest(address, msb, lsb)};
    return true;
}

int RegisterReadCommand::keep(const TargetResult &result, QString *error)
{
    // Tests whether a value is present, not what it is: a register that reads 0 is a success.
    if (result.registerValue)
        return ExitSuccess;
    *error = tr("目标没有发送寄存器的值");
    return ExitTargetError;
}

QStringList RegisterReadCommand::resultLines(const TargetResult &result) const
{
    // Only the digits are made upper case, so 255 prints as 0xFF; there are no leading zeros.
    return {QStringLiteral("0x") + QString::number(result.registerValue.value_or(0), 16).toUpper()};
}

QJsonObject RegisterReadCommand::resultFields(const TargetResult &result) const
{
    // Widened to qint64, so addresses and values from 0x80000000 up stay positive in the JSON.
    return {{QStringLiteral("address"), qint64(address)},
            {QStringLiteral("msb"), msb},
            {QStringLiteral("lsb"), lsb},
            {QStringLiteral("value"), qint64(result.registerValue.value_or(0))}};
}
