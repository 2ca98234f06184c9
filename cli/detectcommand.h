#pragma once

#include "cli/command.h"

// detect: finds the rate at which the target answers (the one used last on the port, 115200, then
// the rest fastest first, a few handshakes each) and says it.
class DetectCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(DetectCommand)

public:
    QString name() const override { return QStringLiteral("detect"); }
    QString syntax() const override { return QString(); }
    QString summary() const override;
    QString details() const override;
    QList<Example> examples() const override;
    bool searchesRate() const override { return true; }
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;
};
