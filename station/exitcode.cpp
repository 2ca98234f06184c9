/*
 * Translates how a run ended into a process exit code and into the fixed names written to JSON
 * events and reports. Outcomes that call for the same reaction share one code, while each keeps
 * its own name. Two further names come from the exit code, and outcomeNames() gathers the whole
 * set by calling the other functions.
 */
#include "station/exitcode.h"

int exitCodeFor(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed:
        return ExitSuccess;
    case RunOutcome::ErrorStatus:
    case RunOutcome::BadResponse:
        return ExitTargetError;
    case RunOutcome::NoAnswer:
    case RunOutcome::TimedOut:
        return ExitNoAnswer;
    case RunOutcome::PortError:
    case RunOutcome::PortLost:
    case RunOutcome::NoPort:
        return ExitPort;
    case RunOutcome::VerifyFailed:
        return ExitVerify;
    case RunOutcome::Cancelled:
        return ExitInterrupted;
    case RunOutcome::Unconfirmed:
        return ExitUnconfirmed;
    }
    // Reached only by a value outside the cases above; it counts as a failure, never as success.
    return ExitTargetError;
}

QString outcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Completed:
        return QStringLiteral("completed");
    case RunOutcome::ErrorStatus:
        return QStringLiteral("error-status");
    case RunOutcome::BadResponse:
        return QStringLiteral("bad-response");
    case RunOutcome::NoAnswer:
        return QStringLiteral("no-answer");
    case RunOutcome::TimedOut:
        return QStringLiteral("timed-out");
    case RunOutcome::PortError:
        return QStringLiteral("port-error");
    case RunOutcome::PortLost:
        return QStringLiteral("port-lost");
    case RunOutcome::NoPort:
        return QStringLiteral("no-port");
    case RunOutcome::VerifyFailed:
        return QStringLiteral("verify-failed");
    case RunOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case RunOutcome::Unconfirmed:
        return QStringLiteral("unconfirmed");
    }
    return QStringLiteral("unknown");
}

QString outcomeName(RunOutcome outcome, int exitCode)
{
    // Only a completed run can be renamed: Completed with code 6 gives "output-error", but
    // PortLost with code 6 stays "port-lost".
    if (outcome == RunOutcome::Completed) {
        if (exitCode == ExitUsage)
            return usageOutcomeName();
        if (exitCode == ExitOutput)
            return QStringLiteral("output-error");
    }
    return outcomeName(outcome);
}

QStringList outcomeNames()
{
    QStringList names;
    // Walks the enum by number, so Completed must stay its first value and Unconfirmed its last,
    // with no gaps: a gap would put "unknown" in the list.
    for (int outcome = int(RunOutcome::Completed); outcome <= int(RunOutcome::Unconfirmed);
         ++outcome)
        names << outcomeName(RunOutcome(outcome));
    return names << usageOutcomeName() << outcomeName(RunOutcome::Completed, ExitOutput);
}
