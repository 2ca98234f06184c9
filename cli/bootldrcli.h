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
    // The rate the target uses when no -b is given.
    static constexpr const char *BaudVariable = "BOOTLDR_BAUD";

    explicit BootldrCli(const CliContext &context, QObject *parent = nullptr);
    ~BootldrCli() override;

    // arguments[0] is the program's name. Returns when every port has finished.
    int run(const QStringList &arguments);

    // Every command, in the order the help lists them.
    static std::vector<std::unique_ptr<Command>> makeCommands();
    // "bootldr 1.0.0" and a line end.
    static QString versionText();

public slots:
    // Ctrl-C (SIGINT), SIGTERM or SIGHUP: every port stops after its frame in flight, and closes.
    // The ports stopped end with 128 + signalNumber (130 for Ctrl-C).
    void interrupt(int signalNumber);

signals:
    // Every port's session has started: the run is under way (for tests).
    void started();

private:
    QList<KnownPort> knownPorts() const;
    void finishPort(PortSession *session, Command &command, Reporter &reporter);

    CliContext context;
    std::vector<std::unique_ptr<Command>> commands;
    std::vector<std::unique_ptr<PortSession>> sessions;
    std::unique_ptr<StationRun> station; // bootldr run
    QList<TargetResult> results;
    int stopSignal = 0; // the first termination signal of the run, 0 while none came
};
