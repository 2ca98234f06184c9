#pragma once

#include "cli/commandinput.h"
#include "station/targetjob.h"
#include "station/targetresult.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One command of bootldr: its arguments and options, the task run it asks of every target, and
// how its results read. A command object serves one invocation: prepare keeps what the results
// need.
class Command
{
    Q_DECLARE_TR_FUNCTIONS(Command)

public:
    // A command line as a user types it, and what it does.
    struct Example {
        QString line;
        QString what;
    };

    virtual ~Command() = default;

    virtual QString name() const = 0;
    // The arguments after the name, as the usage line shows them ("ADDR LENGTH [-o FILE]").
    virtual QString syntax() const = 0;
    // One line for the command list.
    virtual QString summary() const = 0;
    // More about it for COMMAND --help; empty when the summary says it all.
    virtual QString details() const { return QString(); }
    virtual QList<QCommandLineOption> options() const { return {}; }
    // Two or three uses, for the end of COMMAND --help and the manual page.
    virtual QList<Example> examples() const = 0;
    // Uses of the whole program, for the end of bootldr --help.
    static QList<Example> generalExamples();
    // False for commands that talk to no target (ports).
    virtual bool needsTarget() const { return true; }
    // True for a command whose output with --json is JSON lines of its own (resultLines: the
    // records of a report) rather than a result event.
    virtual bool writesOwnJson() const { return false; }
    // True for commands that search for the target's rate whatever -b says (detect).
    virtual bool searchesRate() const { return false; }

    // Checks the arguments and builds the job every target runs. On bad input returns false with
    // the reason: nothing is sent then.
    virtual bool prepare(const CommandInput &input, TargetJob &job, QString *error) = 0;
    // What the command made of its input, for stderr before the run (the images and their
    // addresses).
    virtual QStringList plan() const { return {}; }
    // After a successful run: checks and keeps what the target sent (to a file). Returns the exit
    // code, with the reason when it is not 0.
    virtual int keep(const TargetResult &result, QString *error)
    {
        Q_UNUSED(result)
        Q_UNUSED(error)
        return 0;
    }
    // The results of a successful run: lines for stdout, fields of the JSON result event.
    virtual QStringList resultLines(const TargetResult &result) const
    {
        Q_UNUSED(result)
        return {};
    }
    virtual QJsonObject resultFields(const TargetResult &result) const
    {
        Q_UNUSED(result)
        return {};
    }
    // Lines for stderr about a successful run, before the engine's last word (unless quiet).
    virtual QStringList resultNotes(const TargetResult &result) const
    {
        Q_UNUSED(result)
        return {};
    }
};
