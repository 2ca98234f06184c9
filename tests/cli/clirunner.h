#pragma once

#include "cli/bootldrcli.h"
#include "operations/knownport.h"
#include "sim/simport.h"

#include <QBuffer>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// What one run of bootldr left: its exit code and everything it wrote.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes; // stdout as written (bytes that are not text)

    // stdout as JSON events, one per line; *ok is false when a line is not a JSON object.
    QList<QJsonObject> events(bool *ok) const;
    QStringList errLines() const;
};

// Runs bootldr in this process, arguments in, exit code and captured output out, with an
// environment and system port list of its own (none unless set): never the machine's.
class CliRunner
{
public:
    QProcessEnvironment environment;
    QList<KnownPort> systemPorts;
    bool terminal = false; // stderr is taken for a terminal
    // Called from the event loop once every port's run has started.
    std::function<void(BootldrCli &)> whileRunning;
    // What the run has written to stderr so far (while it runs).
    QString errSoFar() const;

    CliRun run(const QStringList &arguments);

private:
    const QBuffer *liveErr = nullptr;
};

// Opens and starts a virtual target with these faults; false (and a warning) when it cannot.
bool startTarget(SimPort &sim, const SimFaults &faults = SimFaults(), bool lineEmulation = false);

// The request frames (or dropped bytes) the target saw, in order; requestsSeen leaves out the
// barrier reads that follow a run's handshake.
QList<QByteArray> allRequestsSeen(const SimPort &sim);
QList<QByteArray> requestsSeen(const SimPort &sim);
