#pragma once

#include "cli/clicontext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Command;
class PortSession;
class Reporter;
class StationRun;
struct TargetResult;

// The bootldr program without its process: parses the command line, prepares the command once,
// runs it on every port at the same time (one task engine, link and thread per port) and reports.
// run() returns the exit code: the highest of all ports.
class BootldrCli : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *PortVariable = "BOOTLDR_PORT";

    explicit BootldrCli(const CliContext &context, QObject *parent = nullptr);
    ~BootldrCli() override;

    // arguments[0] is the program's name. Returns when every port has finished.
    int run(const QStringList &arguments);

public slots:
    // Ctrl-C: every port stops after its frame in flight.
    void interrupt();

signals:
    // Every port's session has started: the run is under way (for tests).
    void started();

private:
    QList<KnownPort> knownPorts() const;
    // The ports to use, or none (and the reason, with the list) when none can be chosen.
    bool choosePorts(const QStringList &given, QStringList *ports, QString *error) const;
    void finishPort(PortSession *session, Command &command, Reporter &reporter);

    CliContext context;
    std::vector<std::unique_ptr<Command>> commands;
    std::vector<std::unique_ptr<PortSession>> sessions;
    std::unique_ptr<StationRun> station; // bootldr run
    QList<TargetResult> results;
};
