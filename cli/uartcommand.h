#pragma once

#include "cli/command.h"

// uart RATE [--clock SOURCE]: switches the target's UART to RATE; the port follows once the
// target has taken the setting.
class UartCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("uart"); }
    QString syntax() const override { return QStringLiteral("RATE [--clock SOURCE]"); }
    QString summary() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList plan() const override { return planLines; }
    QJsonObject resultFields(const TargetResult &result) const override;
    QStringList resultNotes(const TargetResult &result) const override;

private:
    qint32 rate = 0;
    QStringList planLines;
};
