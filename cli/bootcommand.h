/*
 * Declares the boot command, which is prepared once from its argument and then asked for its
 * result fields for each port.
 */
#pragma once

#include "cli/command.h"

// boot ADDR: starts the target's program at ADDR.
class BootCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(BootCommand)

public:
    QString name() const override { return QStringLiteral("boot"); }
    QString syntax() const override { return QStringLiteral("ADDR"); }
    QString summary() const override;
    QList<Example> examples() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    // Written by prepare() once ADDR has been read, and 0 until then.
    quint32 address = 0;
};
