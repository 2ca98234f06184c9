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
                                "FILE] [--verify] [--boot[=ADDR]] [--fast-baud RATE [--clock "
                                "SOURCE]]")
               : QStringLiteral("FILE[@ADDR]... [--type ram|flash|otp] [--key HEX | --key-file "
                                "FILE]");
}

QString ImageCommand::summary() const
{
    return mode == Mode::Write
               ? QStringLiteral("Download image files (raw, Intel HEX, S-record, ELF) in "
                                "1024-byte chunks; optionally verify, start, go faster.")
               : QStringLiteral("Read the images' ranges back and compare them with the files; "
                                "nothing is written.");
}

QString ImageCommand::details() const
{
    return QStringLiteral(
        "HEX, S-record and ELF files carry their own addresses; each run of data is one image, "
        "typed by the memory area that holds it. A raw file goes to ADDR, else to the address "
        "its name gives (app_0x2000.bin: the type's base + 0x2000), else to its type's base; its "
        "type is --type, else that of the area holding ADDR, else flash.\n"
        "The key may also come from the environment variable BOOTLDR_KEY.");
}

QList<QCommandLineOption> ImageCommand::options() const
{
    QList<QCommandLineOption> list{
        {TypeOption, "The memory type of raw files: ram, flash or otp.", "TYPE"}};
    list += KeySource::options();
    if (mode == Mode::Write) {
        list += QList<QCommandLineOption>{
            {VerifyOption,
             "After the last chunk, read every image back and compare (exit code 5 on a "
             "difference)."},
            {BootOption,
             "End with a start of the program (--boot alone): at the base of --type, else of the "
             "first image's type; with --boot=ADDR at ADDR.",
             "ADDR"},
            {FastBaudOption,
             "Switch the target and the port to RATE for the download and back afterwards "
             "(not after a --boot).",
             "RATE"},
            {ClockOption,
             "The target's clock source for --fast-baud: default, rc24m, xtal24m or dpll48m.",
             "SOURCE"},
        };
    }
    return list;
}

bool ImageCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    const QCommandLineParser &parser = *input.parser;
    ArgumentReader read(error);
    if (!read.count(input.arguments, 1, -1, QStringLiteral("FILE[@ADDR]...")))
        return false;
    std::optional<quint8> type = quint8(NoMemoryType);
    if (parser.isSet(TypeOption))
        type = read.memoryType(QStringLiteral("--type"), parser.value(TypeOption));
    if (!type)
        return false;
    const std::optional<quint32> key = KeySource::read(parser, input.environment, error);
    if (!key)
        return false;
    if (!selection.load(input.arguments, *type, error))
        return false;

    DownloadOptions options;
    options.key = *key;
    options.sendImages = mode == Mode::Write;
    options.verify = mode == Mode::Verify || parser.isSet(VerifyOption);
    if (mode == Mode::Write && parser.isSet(BootOption)) {
        // --boot alone comes as an empty value (see CommandLine).
        const QString value = parser.value(BootOption);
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

    job = TargetJob();
    job.frames = downloadPlan.frames;
    job.readBacks = downloadPlan.readBacks;
    job.keyed = options.key != 0;
    job.endsWithBoot = options.bootAddress.has_value();
    verifying = options.verify;
    if (mode == Mode::Write && !prepareFastBaud(input, job, error))
        return false;

    planLines = selection.descriptions();
    if (options.bootAddress)
        planLines << QStringLiteral("then start at 0x%1").arg(hexAddressText(*options.bootAddress));
    return true;
}

bool ImageCommand::prepareFastBaud(const CommandInput &input, TargetJob &job, QString *error) const
{
    const QCommandLineParser &parser = *input.parser;
    ArgumentReader read(error);
    if (!parser.isSet(FastBaudOption)) {
        if (!parser.isSet(ClockOption))
            return true;
        *error = QStringLiteral("--clock: only with --fast-baud");
        return false;
    }
    const std::optional<qint32> rate =
        read.rate(QStringLiteral("--fast-baud"), parser.value(FastBaudOption));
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
    QJsonObject fields{{QStringLiteral("images"), images},
                       {QStringLiteral("bytes"), bytes},
                       {QStringLiteral("baud"), result.baud}};
    if (verifying)
        fields.insert(QStringLiteral("verified"), result.verified);
    return fields;
}

QStringList ImageCommand::resultNotes(const TargetResult &result) const
{
    // The engine's own words for a read-back that matched.
    if (verifying && result.verified)
        return {QCoreApplication::translate("TaskEngine", "校验成功")};
    return {};
}
