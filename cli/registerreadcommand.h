#pragma once

#include "cli/command.h"

// reg-read ADDR [--msb N --lsb N]: reads a register, whole or as a bit field, and prints it.
class RegisterReadCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(RegisterReadCommand)

public:
    QString name() const override { return QStringLiteral("reg-read"); }
    QString syntax() const override { return QStringLiteral("ADDR [--msb N --lsb N]"); }
    QString summary() const override;
    QList<Example> examples() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    int keep(const TargetResult &result, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    quint32 address = 0;
    quint8 msb = 31;
    quint8 lsb = 0;
};
