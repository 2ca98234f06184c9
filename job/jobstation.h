#pragma once

#include "job/jobdownload.h"
#include "job/jobreport.h"
#include "job/serialcounter.h"
#include "job/workassignment.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

// A job as a station runs it on device after device, several at once and in several processes:
// each device gets its number from the counter and its own plan as it starts; when it ends, its
// number is consumed if the run succeeded (verification included, when the job verifies) or if
// the number's bytes may have reached the device (spent on a failed device, never handed out
// again), and given back otherwise; then a record goes into the report saying which. Front ends
// run the plans.
//
// The counter and the report are changed under lock files that other devices and processes
// hold for moments. The steps that need them come in two kinds: tryBegin() and tryFinish() never
// wait (a front end with an event loop calls them again until they are done, so that nothing
// holds up its other ports or a signal), begin() and finish() wait for the locks themselves.
// Either way a lock held elsewhere for longer than the lock wait fails the step.
class JobStation
{
public:
    // One device's run.
    struct Device {
        QString port;
        QString usbSerial;   // when known
        QString usbLocation; // when known
        std::optional<quint64> serialNumber;
        QByteArray serialData; // the serial number's bytes as the device is sent them
        DownloadPlan plan;     // refused (plan.error) when the device cannot be run: send nothing
        // The refusal came from the counter's file (it could not be locked, read or written),
        // not from the numbers: the same will befall every device after this one.
        bool counterFailed = false;
        QElapsedTimer clock;

        // How far the steps that need a lock got.
        QElapsedTimer lockWait; // since a step first found its lock held
        bool begun = false;
        bool finishing = false;
        bool givenBack = false; // or nothing to give back
        bool returned = false;  // the number is back in the counter
        bool spent = false;     // the device failed with the number's bytes sent: never reissued
        bool recorded = false;  // or no report
        JobRecord record;       // made when the device's end is first told
        QStringList problems;   // what went wrong with the counter or the report at the end
    };

    // How a device's run ended: its exit code (0: success) and bootldr's name for its outcome,
    // the retries it used and allowed a frame (-1: the job's), and how many of the plan's frames
    // may have reached it (those answered and the one in flight; 0 when no target answered a
    // handshake; -1: not known, taken as all), and the identity the device gave (empty when the
    // job reads none or the read did not answer).
    struct Ending {
        int exitCode = 0;
        QString outcome;
        QString message;
        int retries = 0;
        int retryLimit = -1;
        int framesSent = -1;
        QByteArray deviceId{};
    };

    // The first frame of every device's plan that carries serial number bytes (the plans of two
    // numbers first differ there); 0 when the job has none or it cannot be told.
    int serialFrame() const;

    // report: the report file, empty for none. lockWaitMs: how long a lock held elsewhere is
    // waited for before the step fails.
    JobStation(const JobDownload &download, const QString &report,
               int lockWaitMs = SerialCounter::LockWaitMs);

    const JobDownload &download() const { return job; }
    // Who runs the station and for what, written into every record from now on.
    void setAssignment(const WorkAssignment &given) { work = given; }
    const WorkAssignment &assignment() const { return work; }
    QString reportPath() const { return report ? report->path() : QString(); }
    int lockWait() const { return lockWaitMs; }
    // Whether the counter can be read and the report written: before the first device.
    bool check(QString *error) const;

    // A device's run, its clock started; nothing taken yet.
    Device device(const QString &port, const QString &usbSerial = QString(),
                  const QString &usbLocation = QString()) const;
    // Takes the device's number and makes its plan. False, with nothing done, while another
    // device or process holds the counter's lock: try again. True once done: device.plan is the
    // plan, or the refusal when the device cannot be run.
    bool tryBegin(Device &device);
    // Ends the device's run: its number consumed or given back, its record appended. False while
    // a lock is held elsewhere: try again (with the same ending). True once done, *trouble then
    // saying what went wrong with the counter or the report, empty when nothing did.
    bool tryFinish(Device &device, const Ending &ending, QString *trouble);

    // The same, waiting here for the locks.
    Device begin(const QString &port, const QString &usbSerial = QString(),
                 const QString &usbLocation = QString());
    QString finish(const Device &device, int exitCode, const QString &outcome,
                   const QString &message, int retries = 0, int retryLimit = -1);

private:
    // Whether a step whose lock was held may try again, or has waited long enough.
    bool mayWaitLonger(Device &device) const;

    JobDownload job;
    mutable std::optional<int> firstSerialFrame;
    std::unique_ptr<SerialCounter> counter;
    std::unique_ptr<JobReport> report;
    QList<JobRecord::Image> images;
    WorkAssignment work;
    int lockWaitMs;
};
