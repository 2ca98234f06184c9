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
    return QStringLiteral("Switch the target's UART to RATE (and its clock source); the port "
                          "follows.");
}

QString UartCommand::details() const
{
    return QStringLiteral("The target answers at the rate it uses now (-b) and listens at RATE "
                          "from then on: give -b RATE to later commands. At the rate in use "
                          "already nothing is sent, whatever the clock source.");
}

QList<QCommandLineOption> UartCommand::options() const
{
    return {{ClockOption, "The clock source: default (the present one), rc24m, xtal24m or dpll48m.",
             "SOURCE"}};
}

bool UartCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    ArgumentReader read(error);
    if (!read.count(input.arguments, 1, 1, syntax()))
        return false;
    const std::optional<qint32> baud = read.rate(QStringLiteral("RATE"), input.arguments.at(0));
    std::optional<int> clock = 0;
    if (baud && input.parser->isSet(ClockOption))
        clock = read.clockSource(QStringLiteral("--clock"), input.parser->value(ClockOption));
    if (!baud || !clock)
        return false;
    rate = *baud;
    job = TargetJob();
    if (rate == input.baud) {
        // As in the window: the rate in use is not set again.
        job.sendsNothing = true;
        planLines = QStringList{
            QStringLiteral("the target talks at %1 baud already: nothing to send").arg(rate)};
        return true;
    }
    const quint32 word = uartSettingWord(*clock, uartRateFor(rate)->code);
    job.frames = {uartSettingRequest(word)};
    job.pendingBaud = rate;
    return true;
}

QJsonObject UartCommand::resultFields(const TargetResult &result) const
{
    return {{QStringLiteral("baud"), result.baud ? result.baud : rate}};
}

QStringList UartCommand::resultNotes(const TargetResult &result) const
{
    return {QStringLiteral("the target talks at %1 baud now: give -b %1 to the next commands")
                .arg(result.baud)};
}
