#include "cli/registerwritecommand.h"

#include "cli/argumentreader.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

QString RegisterWriteCommand::summary() const
{
    return QStringLiteral("Write a 32-bit register, whole or the bit field MSB..LSB.");
}

QString RegisterWriteCommand::details() const
{
    return QStringLiteral("A write to the UART setting register 0x41001111 switches the target's "
                          "rate, and the port follows it; VALUE must then carry a rate code of "
                          "the target (the uart command builds it).");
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
        if (!rate) {
            *error = QStringLiteral("VALUE: 0x%1 carries no rate code of the target; the uart "
                                    "command builds the setting word")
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
    QJsonObject fields{{QStringLiteral("address"), qint64(address)},
                       {QStringLiteral("value"), qint64(value)},
                       {QStringLiteral("msb"), msb},
                       {QStringLiteral("lsb"), lsb}};
    if (address == UartConfigAddress)
        fields.insert(QStringLiteral("baud"), result.baud);
    return fields;
}
