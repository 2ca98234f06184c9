#pragma once

#include "cli/command.h"
#include "job/jobreport.h"

// report: the records of a report file (CSV, JSON lines or SQLite, as bootldr run writes them)
// that match every filter given: a table on stdout, or with --json one JSON object a line, as a
// JSON-lines report holds them.
class ReportCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(ReportCommand)

public:
    QString name() const override { return QStringLiteral("report"); }
    QString syntax() const override;
    QString summary() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    QList<Example> examples() const override;
    bool needsTarget() const override { return false; }
    bool writesOwnJson() const override { return true; }
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList resultLines(const TargetResult &result) const override;
    QStringList resultNotes(const TargetResult &result) const override;

private:
    QList<JobRecord> records;
    int total = 0;
    bool json = false;
};
