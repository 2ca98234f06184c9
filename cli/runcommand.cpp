#include "cli/runcommand.h"

#include "cli/argumentreader.h"
#include "job/jobstation.h"
#include "operations/hextext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace
{

const QString ReportOption = QStringLiteral("report");
const QString LoopOption = QStringLiteral("loop");

} // namespace

RunCommand::RunCommand() = default;

RunCommand::~RunCommand() = default;

QString RunCommand::syntax() const
{
    return QStringLiteral("JOB [--report FILE] [--loop]");
}

QString RunCommand::summary() const
{
    return QStringLiteral("Run a job file on every port at once: its images, verification, start, "
                          "serial numbers and report; with --loop board after board.");
}

QString RunCommand::details() const
{
    return QStringLiteral(
        "The job is loaded and checked whole before anything is sent. Every device ends with one "
        "PASS or FAIL line and, with a report, one record. With --loop every port waits for a "
        "target (its port appearing, or a target answering the handshake), runs the job, waits "
        "until the board is gone (its port gone, or no answer), and starts again; Ctrl-C ends "
        "the loop once the boards being programmed are done.\n"
        "-p also takes usb-serial:SERIAL, usb-path:LOCATION and all-usb (see 'bootldr ports').");
}

QList<QCommandLineOption> RunCommand::options() const
{
    return {
        {ReportOption,
         "Append one record per device to FILE (.csv, or .jsonl for JSON lines) instead of the "
         "job's report.",
         "FILE"},
        {LoopOption, "Run as a station: board after board on every port until Ctrl-C."},
    };
}

bool RunCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    const QCommandLineParser &parser = *input.parser;
    if (!ArgumentReader(error).count(input.arguments, 1, 1, QStringLiteral("JOB")))
        return false;
    const JobDownload download = JobDownload::load(input.arguments.first(), input.environment);
    if (!download.ok()) {
        *error = download.error();
        return false;
    }
    const QString report = parser.isSet(ReportOption)
                               ? QDir::current().absoluteFilePath(parser.value(ReportOption))
                               : download.job().report;
    if (parser.isSet(ReportOption)) {
        const QString suffix = QFileInfo(report).suffix().toLower();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("jsonl") &&
            suffix != QLatin1String("ndjson")) {
            *error = QStringLiteral("--report: %1 must end in .csv or .jsonl").arg(report);
            return false;
        }
    }
    jobStation = std::make_unique<JobStation>(download, report);
    if (!jobStation->check(error))
        return false;
    looping = parser.isSet(LoopOption);

    const Job &described = download.job();
    job = TargetJob();
    job.keyed = download.options().key != 0;
    job.endsWithBoot = download.options().bootAddress.has_value();
    if (described.fastBaud && *described.fastBaud != input.baud)
        job.fastBaud = TargetJob::FastBaud{*described.fastBaud, described.clockIndex};

    qint64 bytes = 0;
    for (const DownloadImage &image : download.images())
        bytes += image.bytes ? image.bytes->size() : 0;
    planLines.clear();
    planLines << QStringLiteral("job %1 (SHA-256 %2): %3 image%4, %5 bytes%6%7")
                     .arg(QFileInfo(download.path()).fileName(),
                          QString::fromLatin1(download.sha256().toHex().left(16)))
                     .arg(download.images().size())
                     .arg(download.images().size() == 1 ? QString() : QStringLiteral("s"))
                     .arg(bytes)
                     .arg(described.verify ? QStringLiteral(", verified") : QString())
                     .arg(job.endsWithBoot
                              ? QStringLiteral(", then start at 0x%1")
                                    .arg(hexAddressText(*download.options().bootAddress))
                              : QString());
    if (const std::optional<SerialNumber> &serial = described.serialNumber)
        planLines << QStringLiteral("serial numbers at 0x%1 (%2) from %3")
                         .arg(hexAddressText(serial->address),
                              SerialNumber::formatName(serial->format),
                              QDir::toNativeSeparators(serial->counter));
    if (!report.isEmpty())
        planLines << QStringLiteral("report: %1").arg(QDir::toNativeSeparators(report));
    return true;
}
