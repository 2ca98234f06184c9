#pragma once

#include "cli/command.h"

// boot ADDR: starts the target's program at ADDR.
class BootCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("boot"); }
    QString syntax() const override { return QStringLiteral("ADDR"); }
    QString summary() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    quint32 address = 0;
};
