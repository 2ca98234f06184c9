/*
 * Turns a job file and the run options into what the station needs: a checked JobStation, an
 * optional quota, the hook commands and the text of the plan. prepare() does this in one pass, and
 * the first thing that is wrong ends it. configure() then hands the quota, the hooks and the
 * environment to a port's setup, so it has to follow a prepare() that succeeded. Options win over
 * the job file for the report, and over the environment for operator, batch and work order.
 */
#include "cli/runcommand.h"

#include "station/stationport.h"
#include "station/stationquota.h"

#include "cli/argumentreader.h"
#include "job/jobstation.h"
#include "operations/hextext.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace
{

constexpr quint32 MaxLockWaitMs = 3600000; // an hour: longer is a mistake
const QString ReportOption = QStringLiteral("report");
const QString LoopOption = QStringLiteral("loop");
const QString OperatorOption = QStringLiteral("operator");
const QString BatchOption = QStringLiteral("batch");
const QString WorkOrderOption = QStringLiteral("work-order");
const QString QuotaOption = QStringLiteral("quota");
const QString OnPassOption = QStringLiteral("on-pass");
const QString OnFailOption = QStringLiteral("on-fail");
constexpr quint32 MaxQuota = 10000000; // boards: more is a mistake

} // namespace

RunCommand::RunCommand() = default;

// Defaulted here, where JobStation and StationQuota are complete types: a std::unique_ptr can
// delete no other kind.
RunCommand::~RunCommand() = default;

QString RunCommand::syntax() const
{
    return QStringLiteral("JOB [--report FILE] [--loop] [--quota N] [--operator NAME] [--batch ID] "
                          "[--work-order ID] [--on-pass CMD] [--on-fail CMD]");
}

QString RunCommand::summary() const
{
    return tr("在每个端口上同时运行作业文件：镜像、校验、启动、序列号和报告；加 --loop "
              "时一块板接一块板。");
}

QString RunCommand::details() const
{
    return tr("作业在发送任何内容之前整体载入并检查。每个设备以一行 PASS 或 FAIL 结束，有报告时"
              "再写一条记录。加 --loop 时每个端口等待目标（端口出现，或目标应答握手），运行作业，"
              "等待板子移走（端口消失，或不再应答），然后重新开始；Ctrl-C 在正在烧录的板子完成后"
              "结束循环。\n"
              "--quota N 在所有端口合计通过 N 块板后结束（正在烧录的板子占用名额，失败的板子让出"
              "名额），退出码为 0。--on-pass 和 --on-fail 的命令在每块板的记录写入后经系统的 shell "
              "运行，板子的数据只在环境变量中：BOOTLDR_PORT、BOOTLDR_USB_SERIAL、"
              "BOOTLDR_SERIAL_NUMBER、BOOTLDR_OUTCOME、BOOTLDR_EXIT_CODE、BOOTLDR_MESSAGE、"
              "BOOTLDR_RECORD（报告的 JSON 行）；命令的输出写到标准错误，该端口的下一块板等它结束"
              "（最多 60 秒）。\n"
              "操作员、批次和工单写进每条记录；没有选项时取自 BOOTLDR_OPERATOR、BOOTLDR_BATCH 和 "
              "BOOTLDR_WORK_ORDER。\n"
              "-p 也接受 usb-serial:序列号、usb-path:位置 和 all-usb（见 bootldr ports）。"
              "作业文件的格式（每个键和一个示例）见 man 5 bootldr-job。");
}

QList<QCommandLineOption> RunCommand::options() const
{
    return {
        {ReportOption,
         tr("每个设备向 FILE 追加一条记录（.csv，JSON 行的 .jsonl，或 SQLite 数据库 .sqlite），"
            "代替作业中的报告。"),
         QStringLiteral("FILE")},
        {LoopOption, tr("作为工位运行：在每个端口上一块板接一块板，直到 Ctrl-C。")},
        {QuotaOption, tr("所有端口合计通过 N 块板后结束。"), QStringLiteral("N")},
        {OperatorOption, tr("操作员，写进每条记录（默认取自 BOOTLDR_OPERATOR）。"),
         QStringLiteral("NAME")},
        {BatchOption, tr("批次，写进每条记录（默认取自 BOOTLDR_BATCH）。"), QStringLiteral("ID")},
        {WorkOrderOption, tr("工单，写进每条记录（默认取自 BOOTLDR_WORK_ORDER）。"),
         QStringLiteral("ID")},
        {OnPassOption, tr("每块板通过并写入记录后运行的命令（板子的数据在环境变量中）。"),
         QStringLiteral("CMD")},
        {OnFailOption, tr("每块板失败并写入记录后运行的命令（板子的数据在环境变量中）。"),
         QStringLiteral("CMD")},
    };
}

QList<Command::Example> RunCommand::examples() const
{
    return {
        {QStringLiteral("bootldr run line.bljob"), tr("在唯一的 USB 串口适配器上运行作业。")},
        {QStringLiteral("bootldr -p all-usb run --loop --quota 500 --operator li --batch B7 "
                        "--on-pass './print-label.sh' line.bljob"),
         tr("通过 500 块板后结束，记录中写上操作员和批次，每块通过的板子打印一张标签。")},
        {QStringLiteral("bootldr run -p all-usb --loop --report station.csv line.bljob"),
         tr("在每个 USB 串口适配器上作为工位运行作业，每个设备在 station.csv 中记一条。")},
    };
}

bool RunCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    const QCommandLineParser &parser = *input.parser;
    if (!ArgumentReader(error).count(input.arguments, 1, 1, QStringLiteral("JOB")))
        return false;
    const JobDownload download = JobDownload::load(input.arguments.first(), input.environment);
    // load() reports trouble through the object it returns, so ok() has to be asked before its
    // job, images or options are used.
    if (!download.ok()) {
        *error = download.error();
        return false;
    }
    // A path given on the command line is taken from the current directory and replaces the one in
    // the job. Only that path has its extension checked here; the job's is used as loaded.
    const QString report = parser.isSet(ReportOption)
                               ? QDir::current().absoluteFilePath(parser.value(ReportOption))
                               : download.job().report;
    if (parser.isSet(ReportOption) && !JobReport::knownSuffix(report)) {
        *error = tr("--report：%1 的扩展名应为 .csv、.jsonl 或 .sqlite").arg(report);
        return false;
    }
    // An empty variable counts as unset and keeps the default. Zero is accepted, and the upper
    // limit of 3600000 fits an int, so the conversion below loses nothing.
    int lockWaitMs = SerialCounter::LockWaitMs;
    const QString lockWait = input.environment.value(QLatin1String(LockWaitVariable));
    if (!lockWait.isEmpty()) {
        const std::optional<quint32> ms = ArgumentReader(error).number(
            QLatin1String(LockWaitVariable), lockWait, 0, MaxLockWaitMs);
        if (!ms)
            return false;
        lockWaitMs = int(*ms);
    }
    jobStation = std::make_unique<JobStation>(download, report, lockWaitMs);
    if (!jobStation->check(error))
        return false;
    looping = parser.isSet(LoopOption);
    // The environment gives the starting values and each option replaces just its own field, so
    // --operator leaves a batch from the environment alone.
    WorkAssignment work = WorkAssignment::fromEnvironment(input.environment);
    if (parser.isSet(OperatorOption))
        work.operatorName = parser.value(OperatorOption);
    if (parser.isSet(BatchOption))
        work.batch = parser.value(BatchOption);
    if (parser.isSet(WorkOrderOption))
        work.workOrder = parser.value(WorkOrderOption);
    jobStation->setAssignment(work);
    // Dropped first, so that without --quota no limit from an earlier call remains.
    quota.reset();
    if (parser.isSet(QuotaOption)) {
        // The range starts at 1, so 0 is refused rather than read as no limit.
        const std::optional<quint32> limit = ArgumentReader(error).number(
            QStringLiteral("--quota"), parser.value(QuotaOption), 1, MaxQuota);
        if (!limit)
            return false;
        quota = std::make_unique<StationQuota>(int(*limit));
    }
    // value() gives an empty string for an option that was not given, so both hooks are set anew
    // on each successful call.
    passHook = parser.value(OnPassOption);
    failHook = parser.value(OnFailOption);
    environment = input.environment;

    const Job &described = download.job();
    // Set before the plan is written, which asks job.endsWithBoot whether there is a boot address
    // to show.
    job = StationPort::targetJob(download, input.baud);

    // An image without loaded bytes counts as 0 instead of being dereferenced.
    qint64 bytes = 0;
    for (const DownloadImage &image : download.images())
        bytes += image.bytes ? image.bytes->size() : 0;
    planLines.clear();
    // The first 16 hex digits, 8 of the digest's 32 bytes, are enough to recognise the job file
    // by. The boot address is dereferenced only when job.endsWithBoot is set, so that flag must
    // imply an address is present.
    planLines << tr("作业 %1（SHA-256 %2）：%n 个镜像，%3 字节%4%5", nullptr,
                    int(download.images().size()))
                     .arg(QFileInfo(download.path()).fileName(),
                          QString::fromLatin1(download.sha256().toHex().left(16)))
                     .arg(bytes)
                     .arg(described.verify ? tr("，校验") : QString())
                     .arg(job.endsWithBoot
                              ? tr("，然后在 0x%1 启动")
                                    .arg(hexAddressText(*download.options().bootAddress))
                              : QString());
    // What happens before the download, in the order it happens.
    if (const std::optional<IdentityRead> &identity = described.identity)
        planLines << (identity->kind == IdentityRead::Kind::Register
                          ? tr("身份：读取寄存器 0x%1").arg(hexAddressText(identity->address))
                          : tr("身份：读取 0x%1 起的 %n 个字节", nullptr, identity->length)
                                .arg(hexAddressText(identity->address)));
    // Erasing the whole flash is announced whatever the count; otherwise the line appears only
    // when there are blocks to erase.
    if (described.erase == EraseScope::All)
        planLines << tr("擦除：整个 Flash（%n 块）", nullptr, download.eraseBlocks());
    else if (download.eraseBlocks() > 0)
        planLines << tr("擦除：镜像覆盖的 %n 个 Flash 块", nullptr, download.eraseBlocks());
    if (const std::optional<SerialNumber> &serial = described.serialNumber)
        planLines << tr("序列号写到 0x%1（%2），计数取自 %3")
                         .arg(hexAddressText(serial->address),
                              SerialNumber::formatName(serial->format),
                              QDir::toNativeSeparators(serial->counter));
    if (!report.isEmpty())
        planLines << tr("报告：%1").arg(QDir::toNativeSeparators(report));
    if (!work.isEmpty())
        planLines << work.text();
    if (quota)
        planLines << tr("通过 %1 块板后结束").arg(quota->limit());
    return true;
}

void RunCommand::configure(StationPort::Setup &setup) const
{
    // A plain pointer: this object keeps ownership, so it has to outlive the setup, and prepare()
    // must not run again while the setup is in use. Setups configured here share the one quota,
    // which makes the limit count for their ports together; it is null without --quota.
    setup.quota = quota.get();
    setup.onPass = passHook;
    setup.onFail = failHook;
    setup.environment = environment;
}
