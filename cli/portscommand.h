#pragma once

#include "cli/command.h"
#include "operations/knownport.h"

// ports: the serial ports the tool knows (the system's, then BOOTLDR_PORTS), one a line.
class PortsCommand : public Command
{
public:
    QString name() const override { return QStringLiteral("ports"); }
    QString syntax() const override { return QString(); }
    QString summary() const override;
    bool needsTarget() const override { return false; }
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;

    // The list as lines: each port's path and its description.
    static QStringList lines(const QList<KnownPort> &ports);

private:
    QList<KnownPort> ports;
};
