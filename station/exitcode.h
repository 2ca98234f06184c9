#pragma once

#include "engine/runoutcome.h"

#include <QString>
#include <QStringList>

// The exit codes of bootldr, and how the end of a task run maps onto them. With several ports the
// highest code of all of them is the program's.
enum ExitCode : int {
    ExitSuccess = 0,
    ExitTargetError = 1,   // the target answered with an error status (or without what was asked)
    ExitUsage = 2,         // usage or bad input: nothing was sent
    ExitNoAnswer = 3,      // the handshakes ran out, or a frame timed out
    ExitPort = 4,          // the port could not be opened, or was lost
    ExitVerify = 5,        // the read-back differed from what was sent
    ExitOutput = 6,        // the run went well, but its result could not be written (-o FILE)
    ExitUnconfirmed = 7,   // no answer to a register read or write, which never goes twice: it
                           // may or may not have been done
    ExitInterrupted = 130, // Ctrl-C: stopped after the frame in flight (128 + SIGINT; SIGTERM
                           // and SIGHUP give 128 + theirs)
    ExitTerminated = 143,  // SIGTERM: stopped the same way
};

// The exit code of a task run that ended this way.
int exitCodeFor(RunOutcome outcome);

// The stable name of an outcome in JSON events ("completed", "no-answer", ...).
QString outcomeName(RunOutcome outcome);

// Every name an end can have, as the JSON events and the report's records write them: the
// outcomes' and those of outcomeName(outcome, exitCode).
QStringList outcomeNames();

// The name for bad input found before anything was sent.
inline QString usageOutcomeName()
{
    return QStringLiteral("usage");
}

// The stable name of how a port ended: its run's outcome, unless what came after the run (writing
// the result) failed.
QString outcomeName(RunOutcome outcome, int exitCode);
