/*
 * Takes each device through its run: a serial number and a plan at the start, the number's fate
 * and a report record at the end. device() makes the run's state, tryBegin() adds number and plan,
 * the caller sends the frames, and tryFinish() settles the counter first and the report second;
 * begin() and finish() repeat those two until they are done. Progress is kept in the Device's
 * flags, so a step stopped by a held lock resumes where it was when called again with the same
 * Device.
 */
#include "job/jobstation.h"

#include "job/filelock.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

namespace
{

constexpr int PollMs = 2; // between tries of the waiting steps

} // namespace

JobStation::JobStation(const JobDownload &download, const QString &reportPath, int lockWaitMs)
    : job(download), lockWaitMs(lockWaitMs)
{
    // Without a serial number in the job, or without a report path, the pointer stays null and the
    // steps below skip that part.
    if (const std::optional<SerialNumber> &serial = job.job().serialNumber)
        counter = std::make_unique<SerialCounter>(serial->counter, serial->start, serial->step,
                                                  serial->maxValue());
    if (!reportPath.isEmpty())
        report = std::make_unique<JobReport>(reportPath);
    for (const JobDownload::ImageFile &file : job.files())
        images.append({QFileInfo(file.path).fileName(), file.sha256});
}

int JobStation::serialFrame() const
{
    if (firstSerialFrame)
        return *firstSerialFrame;
    // Set before the early returns so that they are remembered too. Zero is the cautious answer: a
    // failed run that sent even one frame then counts as having sent the number.
    firstSerialFrame = 0;
    if (!counter)
        return 0;
    // Whatever the format and key, the bytes of 0 and 1 differ, and nothing else does.
    const DownloadPlan zero = job.plan(quint64(0));
    const DownloadPlan one = job.plan(quint64(1));
    if (!zero.ok() || !one.ok() || zero.frames.size() != one.frames.size())
        return 0;
    for (int i = 0; i < zero.frames.size(); ++i) {
        if (zero.frames.at(i) != one.frames.at(i)) {
            firstSerialFrame = i;
            break;
        }
    }
    return *firstSerialFrame;
}

bool JobStation::check(QString *error) const
{
    quint64 next = 0;
    QList<quint64> unused;
    return (!counter || counter->peek(&next, &unused, error)) &&
           (!report || report->check(error, lockWaitMs));
}

JobStation::Device JobStation::device(const QString &port, const QString &usbSerial,
                                      const QString &usbLocation) const
{
    Device device;
    // Started before the number is taken, so the recorded time includes any wait for the counter's
    // lock.
    device.clock.start();
    device.port = port;
    device.usbSerial = usbSerial;
    device.usbLocation = usbLocation;
    return device;
}

bool JobStation::mayWaitLonger(Device &device) const
{
    // One timer spans all tries of a step, and each step invalidates it when done so that the next
    // gets the full wait. With a wait of 0 the first held lock is final, as 0 < 0 is false.
    if (!device.lockWait.isValid())
        device.lockWait.start();
    return device.lockWait.elapsed() < lockWaitMs;
}

bool JobStation::tryBegin(Device &device)
{
    // A repeated call must not take a second number.
    if (device.begun)
        return true;
    if (counter) {
        QString error;
        SerialCounter::Failure why = SerialCounter::Failure::File;
        device.serialNumber = counter->take(&error, 0, &why);
        if (!device.serialNumber) {
            const bool busy = why == SerialCounter::Failure::Busy;
            // Returning before begun is set leaves the Device as it was, apart from the wait
            // timer.
            if (busy && mayWaitLonger(device))
                return false;
            device.begun = true;
            device.lockWait.invalidate();
            // Numbers that have run out are the one failure not blamed on the counter's file; a
            // lock held too long counts as one.
            device.counterFailed = why != SerialCounter::Failure::UsedUp;
            device.plan = DownloadPlan();
            device.plan.error = busy ? counter->failure(lockWaitFailure(lockWaitMs)) : error;
            return true;
        }
        device.serialData =
            job.job().serialNumber->bytes(*device.serialNumber).value_or(QByteArray());
    }
    device.begun = true;
    device.lockWait.invalidate();
    // The plan may be refused while the number is already taken. Ending such a run with a nonzero
    // exit code and framesSent 0 gives the number back.
    device.plan = job.plan(device.serialNumber);
    return true;
}

bool JobStation::tryFinish(Device &device, const Ending &ending, QString *trouble)
{
    // The fate of the number and the record are settled on the first call; later tries only carry
    // them out, and do not read the ending again.
    if (!device.finishing) {
        device.finishing = true;
        // A number whose bytes may have reached the device is spent with it: a second device
        // with the same number would be worse than a gap.
        const bool failed = counter && device.serialNumber && ending.exitCode != 0;
        // framesSent is a count and serialFrame() an index from 0. With the number first in frame
        // 5, five frames sent are 0 to 4 and the number goes back; six include frame 5 and it is
        // spent.
        device.spent = failed && (ending.framesSent < 0 || ending.framesSent > serialFrame());
        device.givenBack = !failed || device.spent;
        device.recorded = !report;
        JobRecord &record = device.record;
        record.time = QDateTime::currentDateTimeUtc();
        record.station = QSysInfo::machineHostName();
        record.port = device.port;
        record.usbSerial = device.usbSerial;
        record.usbLocation = device.usbLocation;
        record.job = job.path();
        record.jobSha256 = job.sha256();
        record.images = images;
        record.serialNumber = device.serialNumber;
        record.serialData = device.serialData;
        // Returned is provisional here and becomes Lost below if the counter does not take the
        // number.
        if (device.serialNumber)
            record.serialUse = ending.exitCode == 0 ? JobRecord::SerialUse::Used
                               : device.spent       ? JobRecord::SerialUse::Spent
                                                    : JobRecord::SerialUse::Returned;
        record.retryLimit = ending.retryLimit >= 0 ? ending.retryLimit : job.job().retries;
        record.retries = ending.retries;
        record.outcome = ending.outcome;
        record.exitCode = ending.exitCode;
        record.message = ending.message;
        record.elapsedMs = device.clock.elapsed();
        record.operatorName = work.operatorName;
        record.batch = work.batch;
        record.workOrder = work.workOrder;
        record.deviceId = ending.deviceId;
    }
    QString error;
    // Comes before the report, because the record has to say whether the number really went back.
    if (!device.givenBack) {
        SerialCounter::Failure why = SerialCounter::Failure::File;
        if (!counter->giveBack(*device.serialNumber, &error, 0, &why)) {
            const bool busy = why == SerialCounter::Failure::Busy;
            if (busy && mayWaitLonger(device))
                return false;
            // A failure here is noted but does not end the step, so the record is still written,
            // with the number as Lost.
            device.problems << (busy ? counter->failure(lockWaitFailure(lockWaitMs)) : error);
        } else {
            device.returned = true;
        }
        device.givenBack = true;
        device.record.serialUse =
            device.returned ? JobRecord::SerialUse::Returned : JobRecord::SerialUse::Lost;
        device.lockWait.invalidate();
    }
    // The report has its own wait, so a finish can wait about twice lockWaitMs in all.
    if (!device.recorded) {
        bool busy = false;
        if (!report->append(device.record, &error, 0, &busy)) {
            if (busy && mayWaitLonger(device))
                return false;
            device.problems << (busy ? report->failure(lockWaitFailure(lockWaitMs)) : error);
        }
        device.recorded = true;
        device.lockWait.invalidate();
    }
    *trouble = device.problems.join(QLatin1Char('\n'));
    return true;
}

JobStation::Device JobStation::begin(const QString &port, const QString &usbSerial,
                                     const QString &usbLocation)
{
    Device started = device(port, usbSerial, usbLocation);
    while (!tryBegin(started))
        QThread::msleep(PollMs);
    return started;
}

QString JobStation::finish(const Device &device, int exitCode, const QString &outcome,
                           const QString &message, int retries, int retryLimit)
{
    Device ending = device;
    QString trouble;
    // framesSent is left at -1, so a failed run ended this way spends its number and gives none
    // back.
    while (!tryFinish(ending, {exitCode, outcome, message, retries, retryLimit}, &trouble))
        QThread::msleep(PollMs);
    return trouble;
}
