/*
 * Turns the command line of write and verify into a job of frames and read-backs, one mode value
 * deciding which of the two is meant. prepare() has to run first: it settles memory type, key,
 * images and boot address in that order, has planDownload() build the frames, and keeps the
 * images, the verify flag and the plan text in members. plan(), resultFields() and resultNotes()
 * read those members afterwards, so they describe the last prepared run.
 */
#include "cli/imagecommand.h"

#include "cli/argumentreader.h"
#include "cli/keysource.h"
#include "operations/hextext.h"
#include "protocol/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>

namespace
{

// Shared by options() and the parser lookups, so that each name is spelled in one place.
const QString TypeOption = QStringLiteral("type");
const QString BootOption = QStringLiteral("boot");
const QString VerifyOption = QStringLiteral("verify");
const QString FastBaudOption = QStringLiteral("fast-baud");
const QString ClockOption = QStringLiteral("clock");

} // namespace

QString ImageCommand::name() const
{
    return mode == Mode::Write ? QStringLiteral("write") : QStringLiteral("verify");
}

QString ImageCommand::syntax() const
{
    return mode == Mode::Write
               ? QStringLiteral("FILE[@ADDR]... [--type ram|flash|otp] [--key HEX | --key-file "
                                "FILE] [--verify] [--boot [ADDR]] [--fast-baud RATE [--clock "
                                "SOURCE]]")
               : QStringLiteral("FILE[@ADDR]... [--type ram|flash|otp] [--key HEX | --key-file "
                                "FILE]");
}

QString ImageCommand::summary() const
{
    return mode == Mode::Write
               ? tr("以 1024 字节为一块下载镜像文件（原始、Intel HEX、S-record、ELF）；"
                    "可以校验、启动、提速。")
               : tr("读回镜像所在的范围并与文件比较；什么都不写入。");
}

QList<Command::Example> ImageCommand::examples() const
{
    if (mode == Mode::Verify)
        return {
            {QStringLiteral("bootldr verify firmware.hex"),
             tr("检查目标中是否是 firmware.hex 的内容。")},
            {QStringLiteral("bootldr verify --type ram app.bin@0x2000"),
             tr("把 RAM 中 0x2000 处的内容与 app.bin 比较。")},
        };
    return {
        {QStringLiteral("bootldr write firmware.hex"),
         tr("下载 HEX 文件中的每个镜像，地址取自文件。")},
        {QStringLiteral("bootldr write --verify --boot app.bin@0x10000000"),
         tr("把原始文件下载到 Flash 的开头，读回校验，然后启动。")},
        {QStringLiteral("bootldr write --key-file key.txt --fast-baud 1500000 fw.elf"),
         tr("用密钥文件中的密钥下载 ELF 文件，下载期间使用 1500000 波特。")},
    };
}

QString ImageCommand::details() const
{
    return tr("HEX、S-record 和 ELF 文件自带地址；每段连续的数据是一个镜像，类型由它所在的"
              "存储区决定。原始文件放到 ADDR；否则放到文件名给出的地址（app_0x2000.bin：该类型的"
              "基地址 + 0x2000）；否则放到其类型的基地址。它的类型为 --type；否则为 ADDR 所在"
              "存储区的类型；否则为 flash。\n"
              "密钥也可以来自环境变量 BOOTLDR_KEY。");
}

// The type and key options serve both modes. The others are added for write alone, so code that
// looks them up has to check the mode first.
QList<QCommandLineOption> ImageCommand::options() const
{
    QList<QCommandLineOption> list{
        {TypeOption, tr("原始文件的存储器类型：ram、flash 或 otp。"), QStringLiteral("TYPE")}};
    list += KeySource::options();
    if (mode == Mode::Write) {
        list += QList<QCommandLineOption>{
            {VerifyOption, tr("最后一块之后，读回每个镜像并比较（有差异时退出码为 5）。")},
            {BootOption,
             tr("最后启动程序：在 ADDR 启动（--boot ADDR 或 --boot=ADDR）；只写 --boot 时，在 "
                "--type 的基地址启动，否则在第一个镜像类型的基地址启动。只有下一个参数是数字、"
                "并且没有以它为名的文件时，--boot 才把它当作 ADDR：--boot fw.bin 是文件前单独的 "
                "--boot。"),
             QStringLiteral("ADDR")},
            {FastBaudOption,
             tr("下载期间把目标和串口切换到 RATE，之后再切换回来（--boot 之后不切换回来）。"),
             QStringLiteral("RATE")},
            {ClockOption, tr("--fast-baud 使用的目标时钟源：default、rc24m、xtal24m 或 dpll48m。"),
             QStringLiteral("SOURCE")},
        };
    }
    return list;
}

// Stops at the first refusal. job is left alone until the plan is good, but a bad --fast-baud or
// --clock is found after it was filled, so its content counts only when this returns true.
bool ImageCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    const QCommandLineParser &parser = *input.parser;
    ArgumentReader read(error);
    if (!read.count(input.arguments, 1, -1, QStringLiteral("FILE[@ADDR]...")))
        return false;
    // Two kinds of nothing: an optional holding NoMemoryType means that --type was not given, an
    // empty one that its value was refused.
    std::optional<quint8> type = quint8(NoMemoryType);
    if (parser.isSet(TypeOption))
        type = read.memoryType(QStringLiteral("--type"), parser.value(TypeOption));
    if (!type)
        return false;
    // Read before the image files, so a bad key is refused without loading them.
    const std::optional<quint32> key = KeySource::read(parser, input.environment, error);
    if (!key)
        return false;
    if (!selection.load(input.arguments, *type, error))
        return false;

    DownloadOptions options;
    options.key = *key;
    options.sendImages = mode == Mode::Write;
    // Verify mode is the same plan with sendImages off and verify on. The mode is tested first, so
    // the parser is not asked for an option that verify does not define.
    options.verify = mode == Mode::Verify || parser.isSet(VerifyOption);
    if (mode == Mode::Write && parser.isSet(BootOption)) {
        // --boot alone comes as an empty value (see CommandLine).
        const QString value = parser.value(BootOption);
        // --type wins over the images even when they come from a HEX file with types of its own:
        // with --type ram and a Flash image, a bare --boot starts at the RAM base. Without --type
        // the first image decides.
        const quint8 bootType = *type != NoMemoryType ? *type : selection.firstType();
        const std::optional<quint32> at = value.isEmpty()
                                              ? std::optional<quint32>(memoryBaseAddress(bootType))
                                              : read.number(QStringLiteral("--boot"), value);
        if (!at)
            return false;
        options.bootAddress = *at;
    }
    const DownloadPlan downloadPlan = planDownload(selection.images(), options);
    if (!downloadPlan.ok()) {
        *error = downloadPlan.error;
        return false;
    }

    // Starts from an empty job, so nothing of an earlier content, such as a fastBaud, survives.
    job = TargetJob();
    job.frames = downloadPlan.frames;
    job.readBacks = downloadPlan.readBacks;
    // Key 0 counts as no key, whether it was typed or none was given.
    job.keyed = options.key != 0;
    job.endsWithBoot = options.bootAddress.has_value();
    // Kept for resultFields() and resultNotes(), which get only the result and not the options.
    verifying = options.verify;
    if (mode == Mode::Write && !prepareFastBaud(input, job, error))
        return false;

    planLines = selection.descriptions();
    if (options.bootAddress)
        planLines << tr("然后在 0x%1 启动").arg(hexAddressText(*options.bootAddress));
    return true;
}

// Sets job.fastBaud when the download is to run at another rate and otherwise leaves it unset.
// False means a refused rate or clock, or a --clock without --fast-baud.
bool ImageCommand::prepareFastBaud(const CommandInput &input, TargetJob &job, QString *error) const
{
    const QCommandLineParser &parser = *input.parser;
    ArgumentReader read(error);
    if (!parser.isSet(FastBaudOption)) {
        if (!parser.isSet(ClockOption))
            return true;
        *error = tr("--clock：只能与 --fast-baud 一起使用");
        return false;
    }
    const std::optional<qint32> rate =
        read.rate(QStringLiteral("--fast-baud"), parser.value(FastBaudOption));
    // 0 is the clock passed on when --clock is not given; an empty optional means a refused name.
    // The clock is read only after a good rate, so the first reason is the one reported.
    std::optional<int> clock = 0;
    if (rate && parser.isSet(ClockOption))
        clock = read.clockSource(QStringLiteral("--clock"), parser.value(ClockOption));
    if (!rate || !clock)
        return false;
    // At the rate in use already there is nothing to switch.
    if (*rate != input.baud)
        job.fastBaud = TargetJob::FastBaud{*rate, *clock};
    return true;
}

// Lists one entry per image, not per file: a HEX file with two separate runs of data gives two
// entries with the same "file". The top-level "bytes" is the sum over them.
QJsonObject ImageCommand::resultFields(const TargetResult &result) const
{
    QJsonArray images;
    qint64 bytes = 0;
    for (const DownloadImage &image : selection.images()) {
        const qint64 size = image.bytes ? image.bytes->size() : 0;
        bytes += size;
        images.append(
            QJsonObject{{QStringLiteral("file"), image.path},
                        {QStringLiteral("type"), ArgumentReader::memoryTypeName(image.type)},
                        {QStringLiteral("address"), qint64(image.address)},
                        {QStringLiteral("bytes"), size}});
    }
    // The rate comes from the result and not from the options, as it is known only after the run.
    QJsonObject fields{{QStringLiteral("images"), images},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("baud"), result.baud}};
    // Present only when a read-back was asked for, so a reader can tell "not verified" from "not
    // checked".
    if (verifying)
        fields.insert(QStringLiteral("verified"), result.verified);
    return fields;
}

// Says something only for a read-back that was asked for and matched; a plain write gives no note.
QStringList ImageCommand::resultNotes(const TargetResult &result) const
{
    // The engine's own words for a read-back that matched.
    if (verifying && result.verified)
        return {QCoreApplication::translate("TaskRunner", "校验成功")};
    return {};
}
