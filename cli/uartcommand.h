#pragma once

#include "cli/command.h"

// uart RATE [--clock SOURCE]: switches the target's UART to RATE; the port follows once the
// target has taken the setting.
class UartCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(UartCommand)

public:
    QString name() const override { return QStringLiteral("uart"); }
    QString syntax() const override { return QStringLiteral("RATE [--clock SOURCE]"); }
    QString summary() const override;
    QList<Example> examples() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;
    QStringList resultNotes(const TargetResult &result) const override;

private:
    qint32 rate = 0;
    bool unchanged = false; // nothing was sent: the target talks at this rate already
};
