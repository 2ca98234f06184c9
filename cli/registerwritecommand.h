#pragma once

#include "cli/command.h"

// reg-write ADDR VALUE [--msb N --lsb N]: writes a register, whole or a bit field.
class RegisterWriteCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(RegisterWriteCommand)

public:
    QString name() const override { return QStringLiteral("reg-write"); }
    QString syntax() const override { return QStringLiteral("ADDR VALUE [--msb N --lsb N]"); }
    QString summary() const override;
    QList<Example> examples() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    quint32 address = 0;
    quint32 value = 0;
    quint8 msb = 31;
    quint8 lsb = 0;
};
