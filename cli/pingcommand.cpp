#include "cli/pingcommand.h"

#include "cli/argumentreader.h"

QString PingCommand::summary() const
{
    return QStringLiteral("Connect with the handshake alone; say after how many handshakes the "
                          "target answered.");
}

bool PingCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    job = TargetJob();
    return ArgumentReader(error).count(input.arguments, 0, 0, QStringLiteral("none"));
}

QStringList PingCommand::resultLines(const TargetResult &result) const
{
    return {QStringLiteral("answered after %1 handshake%2")
                .arg(result.handshakes)
                .arg(result.handshakes == 1 ? QString() : QStringLiteral("s"))};
}

QJsonObject PingCommand::resultFields(const TargetResult &result) const
{
    return {{QStringLiteral("handshakes"), result.handshakes}};
}
