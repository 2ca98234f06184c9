#pragma once

#include "cli/command.h"
#include "station/stationport.h"

#include <QProcessEnvironment>

#include <memory>

class JobStation;
class StationQuota;

// run JOB: a job file's images, verification, start, serial numbers and report on every port
// at once; with --loop, as a station, board after board (see StationRun). The job is loaded and
// checked whole before anything is sent.
class RunCommand : public Command
{
    Q_DECLARE_TR_FUNCTIONS(RunCommand)

public:
    // How long a station waits for the lock of the counter or the report that another device or
    // process holds (milliseconds), when not the default 10 s.
    static constexpr const char *LockWaitVariable = "BOOTLDR_LOCK_WAIT_MS";

    RunCommand();
    ~RunCommand() override;

    QString name() const override { return QStringLiteral("run"); }
    QString syntax() const override;
    QString summary() const override;
    QString details() const override;
    QList<QCommandLineOption> options() const override;
    QList<Example> examples() const override;
    bool prepare(const CommandInput &input, TargetJob &job, QString *error) override;
    QStringList plan() const override { return planLines; }

    // After prepare: the loaded job, and whether the ports loop.
    JobStation &station() const { return *jobStation; }
    bool loops() const { return looping; }
    // The station's quota and hooks, into the setup of its ports.
    void configure(StationPort::Setup &setup) const;

private:
    std::unique_ptr<JobStation> jobStation;
    std::unique_ptr<StationQuota> quota; // when --quota is given
    QString passHook;
    QString failHook;
    QProcessEnvironment environment;
    bool looping = false;
    QStringList planLines;
};
