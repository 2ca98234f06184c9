#pragma once

#include "cli/command.h"

// ping: the handshake alone; says after how many handshakes the target answered.
class PingCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(PingCommand)

public:
    QString name() const override { return QStringLiteral("ping"); }
    QString syntax() const override { return QString(); }
    QString summary() const override;
    QList<Example> examples() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;
};
