#pragma once

#include "cli/command.h"

// erase ADDR BLOCKS: erases BLOCKS blocks of 4 KiB of Flash from the block holding ADDR.
class EraseCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(EraseCommand)

public:
    QString name() const override { return QStringLiteral("erase"); }
    QString syntax() const override { return QStringLiteral("ADDR BLOCKS"); }
    QString summary() const override;
    QList<Example> examples() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    quint32 address = 0;
    quint32 blocks = 0;
};
