#pragma once

#include "cli/command.h"
#include "operations/knownport.h"

#include <optional>

// ports: the serial ports the tool knows (the system's, then BOOTLDR_PORTS and BOOTLDR_PORT), one
// a line with what is known of it, and the one used when no -p is given.
class PortsCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(PortsCommand)

public:
    QString name() const override { return QStringLiteral("ports"); }
    QString syntax() const override { return QString(); }
    QString summary() const override;
    QList<Example> examples() const override;
    bool needsTarget() const override { return false; }
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QJsonObject resultFields(const TargetResult &result) const override;

private:
    QList<KnownPort> ports;
    QStringList lines;
    QStringList namedIn; // by port: BOOTLDR_PORT, BOOTLDR_PORTS or empty
    std::optional<QString> defaultPort;
};
