/*
 * Turns the JSON text of a job file into a Job and a Job back into such text. Parsing runs in
 * stages: syntax, duplicate keys, known root keys, version, images, then the options, and it stops
 * at a stage that refuses. The helpers share one JobReader, which checks values and holds the
 * refusal, so they can fill in a placeholder on failure and leave the verdict to the reader.
 * Writing builds the members as strings in a fixed order and leaves out options that are not set.
 * Reading and writing must agree on key names, on the order of choice lists and on which keys may
 * stand together.
 */
#include "job/jobfile.h"

#include "job/jobreader.h"
#include "job/jobreport.h"
#include "operations/hextext.h"
#include "operations/regularfile.h"
#include "operations/savedfile.h"
#include "operations/systemerrortext.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace
{

constexpr double LargestExactDouble = 9007199254740992.0; // 2^53: JSON numbers above are inexact

// Must stay above the lists that follow: objects at namespace scope in one file are initialised
// from top to bottom, and the lists copy these strings. Some names serve in several objects, so
// "start" is both a root option and the first serial number.
const QString VersionKey = QStringLiteral("bootldr_job");
const QString DescriptionKey = QStringLiteral("description");
const QString ImagesKey = QStringLiteral("images");
const QString VerifyKey = QStringLiteral("verify");
const QString StartKey = QStringLiteral("start");
const QString FastBaudKey = QStringLiteral("fast_baud");
const QString ClockKey = QStringLiteral("clock");
const QString RetriesKey = QStringLiteral("retries");
const QString KeyKey = QStringLiteral("key");
const QString SerialKey = QStringLiteral("serial_number");
const QString ReportKey = QStringLiteral("report");
const QString FileKey = QStringLiteral("file");
const QString FormatKey = QStringLiteral("format");
const QString SegmentKey = QStringLiteral("segment");
const QString AddressKey = QStringLiteral("address");
const QString TypeKey = QStringLiteral("type");
const QString EnvKey = QStringLiteral("env");
const QString WidthKey = QStringLiteral("width");
const QString StepKey = QStringLiteral("step");
const QString CounterKey = QStringLiteral("counter");
const QString Sha256Key = QStringLiteral("sha256");
const QString IdentityKey = QStringLiteral("identity");
const QString RegisterKey = QStringLiteral("register");
const QString MemoryKey = QStringLiteral("memory");
const QString LengthKey = QStringLiteral("length");
const QString EraseKey = QStringLiteral("erase");

// The keys a job file may hold: at its top, in each image, in the identity read, in the key's
// source and in the serial number.
const QStringList RootKeys = {VersionKey, DescriptionKey, ImagesKey,   IdentityKey, EraseKey,
                              VerifyKey,  StartKey,       FastBaudKey, ClockKey,    RetriesKey,
                              KeyKey,     SerialKey,      ReportKey};
const QStringList ImageKeys = {FileKey, FormatKey, SegmentKey, AddressKey, TypeKey, Sha256Key};
const QStringList IdentityKeys = {RegisterKey, MemoryKey, LengthKey};
// The erase's scopes by their names, in EraseScope's order after None.
const QStringList EraseNames = {QStringLiteral("images"), QStringLiteral("all")};
const QStringList KeySourceKeys = {EnvKey, FileKey};
const QStringList SerialKeys = {AddressKey, FormatKey, WidthKey, StartKey, StepKey, CounterKey};

// Used both to offer the choices in readImage and to write the format in text, so a name changed
// here changes in both directions. The empty string is reached only by a value outside the
// enumerators.
QString formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Raw:
        return QStringLiteral("raw");
    case ImageFormat::IntelHex:
        return QStringLiteral("hex");
    case ImageFormat::SRecord:
        return QStringLiteral("srec");
    case ImageFormat::Elf:
        return QStringLiteral("elf");
    }
    return QString();
}

// Whatever is neither Ram nor Flash comes out as "otp", so callers must pass one of the three
// known types.
QString typeName(quint8 type)
{
    return type == Ram     ? QStringLiteral("ram")
           : type == Flash ? QStringLiteral("flash")
                           : QStringLiteral("otp");
}

// Reads one element of the images list; at is its path, such as images[0], from which the paths of
// its keys are built for refusals. An optional key that is absent leaves its field untouched, so
// text can later leave it out again.
std::optional<JobImage> readImage(JobReader &read, const QJsonValue &value, const QString &at)
{
    const std::optional<QJsonObject> entry = read.object(value, at);
    if (!entry || !read.onlyKnownKeys(*entry, at, ImageKeys) || !read.require(*entry, at, FileKey))
        return std::nullopt;
    JobImage image;
    const std::optional<QString> file =
        read.filePath(entry->value(FileKey), JsonKeyLines::child(at, FileKey));
    if (!file)
        return std::nullopt;
    image.file = *file;
    if (entry->contains(FormatKey)) {
        // The position in this list is cast straight to ImageFormat below, so the order must
        // follow the enumerators' values: "hex" is at index 1 and becomes ImageFormat(1).
        const QStringList names = {formatName(ImageFormat::Raw), formatName(ImageFormat::IntelHex),
                                   formatName(ImageFormat::SRecord), formatName(ImageFormat::Elf)};
        const std::optional<int> format =
            read.choice(entry->value(FormatKey), JsonKeyLines::child(at, FormatKey), names);
        if (!format)
            return std::nullopt;
        image.format = ImageFormat(*format);
    }
    if (entry->contains(SegmentKey)) {
        // Tested below as an optional, not as a number, so segment 0 is a valid choice and only a
        // refused value ends the read.
        image.segment = read.integer(entry->value(SegmentKey), JsonKeyLines::child(at, SegmentKey),
                                     0, std::numeric_limits<int>::max());
        if (!image.segment)
            return std::nullopt;
    }
    if (entry->contains(AddressKey)) {
        image.address = read.address(entry->value(AddressKey), JsonKeyLines::child(at, AddressKey));
        if (!image.address)
            return std::nullopt;
    }
    if (entry->contains(TypeKey)) {
        // As with the format, the index becomes the stored type, so Ram, Flash and Otp must have
        // the values 0, 1 and 2 for this list to be right.
        const std::optional<int> type =
            read.choice(entry->value(TypeKey), JsonKeyLines::child(at, TypeKey),
                        {typeName(Ram), typeName(Flash), typeName(Otp)});
        if (!type)
            return std::nullopt;
        image.type = quint8(*type);
    }
    if (entry->contains(Sha256Key)) {
        const QString key = JsonKeyLines::child(at, Sha256Key);
        const std::optional<QString> digest = read.text(entry->value(Sha256Key), key);
        static const QRegularExpression sha256(QStringLiteral("^[0-9a-fA-F]{64}$"));
        // The pattern is tried only when the value was text at all; otherwise text has already
        // refused it. The check of failed() below covers both cases, which is what makes the use
        // of digest after it valid.
        if (digest && !sha256.match(*digest).hasMatch())
            read.refuse(
                key, QCoreApplication::translate("Job", "%1 应为 64 位十六进制数字：文件的 SHA-256")
                         .arg(key));
        if (read.failed())
            return std::nullopt;
        // Kept as 32 raw bytes, so upper and lower case digits in the file give the same value;
        // text writes them back in lower case.
        image.sha256 = QByteArray::fromHex(digest->toLatin1());
    }
    return image;
}

// Accepts either a register or a stretch of memory and sets job.identity only once everything has
// passed.
bool readIdentity(JobReader &read, const QJsonValue &value, Job &job)
{
    const std::optional<QJsonObject> entry = read.object(value, IdentityKey);
    if (!entry || !read.onlyKnownKeys(*entry, IdentityKey, IdentityKeys))
        return false;
    auto at = [](const QString &key) { return JsonKeyLines::child(IdentityKey, key); };
    const bool isRegister = entry->contains(RegisterKey);
    // The first test refuses a register together with memory or length, and also an object with
    // none of the three, since both sides are then false. The second refuses memory without length
    // or the reverse. For {"memory": …} alone, the first compares false with true and passes, and
    // the second catches it.
    if (isRegister == (entry->contains(MemoryKey) || entry->contains(LengthKey)) ||
        (!isRegister && !(entry->contains(MemoryKey) && entry->contains(LengthKey)))) {
        read.refuse(IdentityKey, QCoreApplication::translate(
                                     "Job", "%1 应为 {\"register\": 地址} 或 {\"memory\": 地址, "
                                            "\"length\": 字节数} 其中之一")
                                     .arg(IdentityKey));
        return false;
    }
    IdentityRead identity;
    if (isRegister) {
        identity.kind = IdentityRead::Kind::Register;
        // The fallbacks here and below are placeholders: a refused value sets failed(), and the
        // function then returns before identity is copied to the job.
        identity.address = read.address(entry->value(RegisterKey), at(RegisterKey)).value_or(0);
    } else {
        identity.kind = IdentityRead::Kind::Memory;
        identity.address = read.address(entry->value(MemoryKey), at(MemoryKey)).value_or(0);
        identity.length =
            read.integer(entry->value(LengthKey), at(LengthKey), 1, IdentityRead::MaxLength)
                .value_or(1);
        // The range is judged only when address and length were both read, as the placeholders
        // would otherwise be tested in their place.
        if (!read.failed() && !identity.insideArea())
            read.refuse(at(MemoryKey),
                        QCoreApplication::translate(
                            "Job", "%1：0x%2 起的 %3 个字节不全在 RAM、Flash 或 OTP 内")
                            .arg(at(MemoryKey), hexAddressText(identity.address))
                            .arg(identity.length));
    }
    if (read.failed())
        return false;
    job.identity = identity;
    return true;
}

// Records where the key is to be found, not the key: neither the environment variable nor the key
// file is read here.
bool readKey(JobReader &read, const QJsonValue &value, Job &job)
{
    if (!value.isObject()) {
        // Above all never a key itself: it would be in clear in a file that travels.
        read.refuse(KeyKey, QCoreApplication::translate(
                                "Job", "%1 不能是密钥本身：请给出 {\"env\": \"环境变量名\"} 或 "
                                       "{\"file\": \"密钥文件\"}")
                                .arg(KeyKey));
        return false;
    }
    const QJsonObject key = value.toObject();
    if (!read.onlyKnownKeys(key, KeyKey, KeySourceKeys))
        return false;
    // Unknown keys are already refused, so a size of one means exactly env or file. An empty
    // object and one with both sources end here, and the else branch below can rely on file being
    // present.
    if (key.size() != 1) {
        read.refuse(
            KeyKey,
            QCoreApplication::translate("Job", "%1 应只含 env 或 file 其中之一").arg(KeyKey));
        return false;
    }
    if (key.contains(EnvKey)) {
        const QString at = JsonKeyLines::child(KeyKey, EnvKey);
        const std::optional<QString> name = read.text(key.value(EnvKey), at);
        // A letter or underscore, then letters, digits or underscores: JOB_KEY passes, 2KEY does
        // not.
        static const QRegularExpression variable(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (name && !variable.match(*name).hasMatch())
            read.refuse(at, QCoreApplication::translate("Job", "%1 不是合法的环境变量名").arg(at));
        job.keyVariable = name.value_or(QString());
    } else {
        job.keyFile = read.filePath(key.value(FileKey), JsonKeyLines::child(KeyKey, FileKey))
                          .value_or(QString());
    }
    return !read.failed();
}

// The order of the steps matters: the format decides whether a width is needed, and both are set
// before maxValue() is asked for the limit of start and step. The job is changed only at the end,
// when all fields have been accepted.
bool readSerialNumber(JobReader &read, const QJsonValue &value, Job &job)
{
    const std::optional<QJsonObject> entry = read.object(value, SerialKey);
    if (!entry || !read.onlyKnownKeys(*entry, SerialKey, SerialKeys))
        return false;
    // Only the keys needed in every format are required here. The width depends on the format and
    // is checked later, and a missing step means 1.
    for (const QString &key : {AddressKey, FormatKey, StartKey, CounterKey})
        if (!read.require(*entry, SerialKey, key))
            return false;
    auto at = [](const QString &key) { return JsonKeyLines::child(SerialKey, key); };
    SerialNumber serial;
    const std::optional<quint32> address = read.address(entry->value(AddressKey), at(AddressKey));
    const QJsonValue formatValue = entry->value(FormatKey);
    // toString gives an empty text when the value is no JSON string, so formatNamed decides that
    // case as well.
    std::optional<SerialNumber::Format> format = SerialNumber::formatNamed(formatValue.toString());
    // A bad address has already been refused, so the format is reported only when the address was
    // good. Either way a missing value has led to a refusal, and the dereferences after the next
    // check are valid.
    if (address && !format) {
        QStringList names;
        for (SerialNumber::Format f : {SerialNumber::Format::U32Le, SerialNumber::Format::U64Le,
                                       SerialNumber::Format::Decimal, SerialNumber::Format::Hex})
            names << SerialNumber::formatName(f);
        read.refuse(at(FormatKey), QCoreApplication::translate("Job", "%1 应为 %2 之一")
                                       .arg(at(FormatKey), names.join(JobReader::listSeparator())));
    }
    if (read.failed())
        return false;
    serial.address = *address;
    serial.format = *format;
    // Text formats must say how many characters they take, up to the limit of their format. For
    // the others a width is refused rather than ignored, so a misunderstanding in the job file
    // comes to light.
    if (SerialNumber::isText(serial.format)) {
        if (!read.require(*entry, SerialKey, WidthKey))
            return false;
        const int maxWidth = serial.format == SerialNumber::Format::Decimal
                                 ? SerialNumber::MaxDecimalWidth
                                 : SerialNumber::MaxHexWidth;
        serial.width = read.integer(entry->value(WidthKey), at(WidthKey), 1, maxWidth).value_or(0);
    } else if (entry->contains(WidthKey)) {
        read.refuse(
            at(WidthKey),
            QCoreApplication::translate("Job", "%1 只用于 decimal 和 hex 格式").arg(at(WidthKey)));
    }
    if (read.failed())
        return false;
    const std::optional<quint64> start =
        read.number(entry->value(StartKey), at(StartKey), serial.maxValue());
    // An absent step counts up by 1, while a given one is held to the same upper limit as the
    // start.
    const std::optional<quint64> step =
        entry->contains(StepKey)
            ? read.number(entry->value(StepKey), at(StepKey), serial.maxValue())
            : std::optional<quint64>(1);
    // A step of 0 would leave the number where it is, so it is refused although number accepts 0.
    // The test of step itself skips a value that was already refused.
    if (step && *step == 0)
        read.refuse(at(StepKey),
                    QCoreApplication::translate("Job", "%1 不能为 0").arg(at(StepKey)));
    const std::optional<QString> counter = read.filePath(entry->value(CounterKey), at(CounterKey));
    if (read.failed())
        return false;
    serial.start = *start;
    serial.step = *step;
    serial.counter = *counter;
    job.serialNumber = serial;
    return true;
}

// Reads the optional root keys and returns nothing: the outcome is in read, and parse drops the
// whole job after a refusal. The placeholders set on failure therefore never reach a caller. Keys
// that are absent leave the defaults of Job in place.
void readOptions(JobReader &read, const QJsonObject &root, Job &job)
{
    if (root.contains(DescriptionKey))
        job.description = read.text(root.value(DescriptionKey), DescriptionKey).value_or(QString());
    if (root.contains(IdentityKey))
        readIdentity(read, root.value(IdentityKey), job);
    if (root.contains(EraseKey)) {
        if (const std::optional<int> scope =
                read.choice(root.value(EraseKey), EraseKey, EraseNames))
            job.erase = EraseScope(*scope + 1);
    }
    if (root.contains(VerifyKey))
        job.verify = read.boolean(root.value(VerifyKey), VerifyKey).value_or(false);
    if (root.contains(StartKey)) {
        // One key has three forms: false does not start, true starts without an address in the
        // job, and a number or text starts at that address. A number 0 is thus the address 0 and
        // not the same as false.
        const QJsonValue start = root.value(StartKey);
        if (start.isBool()) {
            job.start = start.toBool();
        } else if (start.isString() || start.isDouble()) {
            job.start = true;
            job.startAddress = read.address(start, StartKey);
        } else {
            read.refuse(
                StartKey,
                QCoreApplication::translate("Job", "%1 应为 true、false 或地址").arg(StartKey));
        }
    }
    if (root.contains(FastBaudKey)) {
        const std::optional<quint64> rate =
            read.number(root.value(FastBaudKey), FastBaudKey, std::numeric_limits<qint32>::max());
        // A rate that is well formed but absent from the table is refused with the list of rates
        // that are in it; one that number refused takes neither branch.
        if (rate && !uartRateFor(qint32(*rate))) {
            QStringList rates;
            for (const UartRate &r : UartRateTable)
                rates << QString::number(r.baud);
            read.refuse(FastBaudKey,
                        QCoreApplication::translate("Job", "%1 不是目标支持的波特率（%2）")
                            .arg(FastBaudKey, rates.join(JobReader::listSeparator())));
        } else if (rate) {
            job.fastBaud = qint32(*rate);
        }
    }
    // Must come after fast_baud, since the check below looks at job.fastBaud.
    if (root.contains(ClockKey)) {
        QStringList names;
        for (const char *name : UartClockNames)
            names << QLatin1String(name);
        job.clockIndex = read.choice(root.value(ClockKey), ClockKey, names).value_or(0);
        // The clock is blamed for a missing fast_baud only if nothing has failed so far; a refused
        // rate also leaves job.fastBaud unset, but has its own refusal.
        if (!read.failed() && !job.fastBaud)
            read.refuse(ClockKey, QCoreApplication::translate("Job", "%1 只与 %2 一起使用")
                                      .arg(ClockKey, FastBaudKey));
    }
    // 0 is allowed and differs from leaving the key out, which keeps the value Job starts with.
    if (root.contains(RetriesKey))
        job.retries = read.integer(root.value(RetriesKey), RetriesKey, 0, Job::MaxRetries)
                          .value_or(Job::DefaultRetries);
    // From here on, a key is read only while nothing has been refused, since the job is lost
    // anyway after the first refusal.
    if (root.contains(KeyKey) && !read.failed())
        readKey(read, root.value(KeyKey), job);
    if (root.contains(SerialKey) && !read.failed())
        readSerialNumber(read, root.value(SerialKey), job);
    if (root.contains(ReportKey) && !read.failed()) {
        job.report = read.filePath(root.value(ReportKey), ReportKey).value_or(QString());
        // The extension is judged on the full path that filePath returned, and only if there is
        // one.
        if (!read.failed() && !JobReport::knownSuffix(job.report))
            read.refuse(ReportKey,
                        QCoreApplication::translate(
                            "Job", "%1 的扩展名应为 .csv（逗号分隔）、.jsonl（每行一个 JSON 对象）"
                                   "或 .sqlite（SQLite 数据库）")
                            .arg(ReportKey));
    }
}

// JSON text of a string, with its quotes.
QString quoted(const QString &text)
{
    // The string is wrapped in an array because a QJsonDocument holds an array or an object at its
    // top. Qt does the escaping, and the brackets are then cut off: a"b gives ["a\"b"] and from
    // that "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Written as text because JSON has no hexadecimal numbers; JobReader::address reads this form
// back.
QString addressText(quint32 address)
{
    return quoted(QStringLiteral("0x") + hexAddressText(address));
}

// A 64-bit number: a JSON number while JSON readers take it exactly, else a text.
QString number64Text(quint64 value)
{
    // Both tests are needed. 9007199254740993, which is 2^53 + 1, rounds to 2^53 as a double and
    // passes the first, but converting back gives 9007199254740992, so it is written as text. The
    // first test also keeps the largest values, which round up to 2^64, from a cast that quint64
    // cannot hold.
    return double(value) <= LargestExactDouble && quint64(double(value)) == value
               ? QString::number(value)
               : quoted(QString::number(value));
}

// Paths as the job file keeps them: relative to its folder, with forward slashes.
QString relativePath(const QDir &folder, const QString &path)
{
    // On Windows a path on another drive has no relative form and stays absolute;
    // JobReader::filePath accepts that too.
    return quoted(QDir::fromNativeSeparators(folder.relativeFilePath(path)));
}

// The value must already be JSON, quoted where it is text, since it is inserted as it stands.
QString member(const QString &key, const QString &valueText)
{
    return quoted(key) + QStringLiteral(": ") + valueText;
}

} // namespace

// Built from the same lists that the parser checks against, so a key added to one of them appears
// here too. Each root key is followed directly by its inner keys.
QStringList JobFile::keys()
{
    QStringList paths;
    for (const QString &key : RootKeys) {
        paths << key;
        const QStringList inner = key == ImagesKey     ? ImageKeys
                                  : key == IdentityKey ? IdentityKeys
                                  : key == KeyKey      ? KeySourceKeys
                                  : key == SerialKey   ? SerialKeys
                                                       : QStringList();
        // An image's keys stand in each element of the list: images[].file.
        const QString at = key == ImagesKey ? key + QStringLiteral("[]") : key;
        for (const QString &child : inner)
            paths << JsonKeyLines::child(at, child);
    }
    return paths;
}

// Shows only the file's name, without its folder.
QString JobFile::refusal(const QString &path, int line, const QString &detail)
{
    return QCoreApplication::translate("Job", "%1 第 %2 行：%3")
        .arg(QFileInfo(path).fileName())
        .arg(line)
        .arg(detail);
}

// Early refusals return while parsed.job is still untouched; later ones reset it at the end. A
// caller thus sees either a complete job or an empty one with an error.
JobFile::Parsed JobFile::parse(const QByteArray &source, const QString &path)
{
    Parsed parsed;
    QByteArray text = source;
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.mid(3); // an editor's byte order mark: blanked out, lines stay where they are
    QJsonParseError syntax;
    const QJsonDocument document = QJsonDocument::fromJson(text, &syntax);
    if (syntax.error != QJsonParseError::NoError) {
        // The offset counts from the start of text after the mark was removed, so the line must be
        // looked up in text and not in source.
        parsed.error = refusal(
            path, JsonKeyLines::lineAt(text, syntax.offset),
            QCoreApplication::translate("Job", "JSON 语法错误：%1").arg(syntax.errorString()));
        return parsed;
    }
    if (!document.isObject()) {
        parsed.error =
            refusal(path, 1, QCoreApplication::translate("Job", "任务文件应为一个 JSON 对象 {…}"));
        return parsed;
    }
    // QJsonDocument keeps no positions and silently keeps a single value for a repeated key, so
    // the text is scanned a second time for both. This comes after the syntax check, so the scan
    // meets only valid JSON.
    parsed.lines = JsonKeyLines(text);
    if (!parsed.lines.duplicateKey().isEmpty()) {
        parsed.error = refusal(
            path, parsed.lines.duplicateLine(),
            QCoreApplication::translate("Job", "%1 出现了两次").arg(parsed.lines.duplicateKey()));
        return parsed;
    }

    // Made only now because its refusals take their line numbers from parsed.lines.
    JobReader read(path, parsed.lines);
    const QJsonObject root = document.object();
    Job &job = parsed.job;
    if (!read.onlyKnownKeys(root, QString(), RootKeys) ||
        !read.require(root, QString(), VersionKey)) {
        parsed.error = read.refusal();
        return parsed;
    }
    const QJsonValue version = root.value(VersionKey);
    // Only the exact version is accepted, neither an earlier nor a later one. A value that is no
    // number turns into -1, so a quoted version fails the comparison as well.
    if (version.toDouble(-1) != Job::Version) {
        parsed.error =
            refusal(path, parsed.lines.line(VersionKey),
                    QCoreApplication::translate("Job", "%1 应为 %2：这是本程序能读的任务文件版本")
                        .arg(VersionKey)
                        .arg(Job::Version));
        return parsed;
    }
    if (!read.require(root, QString(), ImagesKey)) {
        parsed.error = read.refusal();
        return parsed;
    }
    const QJsonValue images = root.value(ImagesKey);
    // An empty list is refused, so a job that parses has at least one image.
    if (!images.isArray() || images.toArray().isEmpty()) {
        parsed.error = refusal(
            path, parsed.lines.line(ImagesKey),
            QCoreApplication::translate("Job", "%1 应为至少含一个镜像的数组 […]").arg(ImagesKey));
        return parsed;
    }
    const QJsonArray list = images.toArray();
    // Stops after the first refused image; the images keep the order of the file.
    for (int i = 0; i < list.size() && !read.failed(); ++i) {
        const std::optional<JobImage> image =
            readImage(read, list.at(i), JsonKeyLines::element(ImagesKey, i));
        if (image)
            job.images.append(*image);
    }
    if (!read.failed())
        readOptions(read, root, job);
    parsed.error = read.refusal();
    // Images and options read before the refusal are discarded, so nobody can run half a job. The
    // lines stay.
    if (!parsed.ok())
        parsed.job = Job();
    return parsed;
}

// Only the version, the images, verify and retries are written in every case; the rest appears
// when set. The combinations written follow what the readers above accept.
QByteArray JobFile::text(const Job &job, const QString &path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    QStringList members;
    members << member(VersionKey, QString::number(Job::Version));
    if (!job.description.isEmpty())
        members << member(DescriptionKey, quoted(job.description));

    QStringList images;
    // Each image takes one line, however many fields it has.
    for (const JobImage &image : job.images) {
        QStringList fields{member(FileKey, relativePath(folder, image.file))};
        if (image.format)
            fields << member(FormatKey, quoted(formatName(*image.format)));
        if (image.segment)
            fields << member(SegmentKey, QString::number(*image.segment));
        if (image.address)
            fields << member(AddressKey, addressText(*image.address));
        if (image.type)
            fields << member(TypeKey, quoted(typeName(*image.type)));
        if (!image.sha256.isEmpty())
            fields << member(Sha256Key, quoted(QString::fromLatin1(image.sha256.toHex())));
        images << QStringLiteral("        {") + fields.join(QStringLiteral(", ")) +
                      QLatin1Char('}');
    }
    members << member(ImagesKey, QStringLiteral("[\n") + images.join(QStringLiteral(",\n")) +
                                     QStringLiteral("\n    ]"));
    if (const std::optional<IdentityRead> &identity = job.identity) {
        const QString fields = identity->kind == IdentityRead::Kind::Register
                                   ? member(RegisterKey, addressText(identity->address))
                                   : member(MemoryKey, addressText(identity->address)) +
                                         QStringLiteral(", ") +
                                         member(LengthKey, QString::number(identity->length));
        members << member(IdentityKey, QStringLiteral("{%1}").arg(fields));
    }
    // None has no name in the list and is expressed by leaving the key out, which also keeps the
    // index from becoming -1.
    if (job.erase != EraseScope::None)
        members << member(EraseKey, quoted(EraseNames.at(int(job.erase) - 1)));
    members << member(VerifyKey, job.verify ? QStringLiteral("true") : QStringLiteral("false"));
    // A start that is off is left out rather than written as false.
    if (job.start)
        members << member(StartKey, job.startAddress ? addressText(*job.startAddress)
                                                     : QStringLiteral("true"));
    // The clock is nested here because readOptions refuses it without fast_baud. Index 0 is left
    // out, and the upper bound keeps a bad index from reaching past UartClockNames.
    if (job.fastBaud) {
        members << member(FastBaudKey, QString::number(*job.fastBaud));
        if (job.clockIndex > 0 && job.clockIndex < int(UartClockNames.size()))
            members << member(ClockKey, quoted(QLatin1String(UartClockNames[job.clockIndex])));
    }
    members << member(RetriesKey, QString::number(job.retries));
    // Only one source is written, the variable before the file, because readKey refuses an object
    // with both.
    if (!job.keyVariable.isEmpty())
        members << member(KeyKey,
                          QStringLiteral("{%1}").arg(member(EnvKey, quoted(job.keyVariable))));
    else if (!job.keyFile.isEmpty())
        members << member(
            KeyKey, QStringLiteral("{%1}").arg(member(FileKey, relativePath(folder, job.keyFile))));
    if (job.serialNumber) {
        const SerialNumber &serial = *job.serialNumber;
        QStringList fields{member(AddressKey, addressText(serial.address)),
                           member(FormatKey, quoted(SerialNumber::formatName(serial.format)))};
        // readSerialNumber demands a width for the text formats and refuses it for the others, so
        // the same test decides here.
        if (SerialNumber::isText(serial.format))
            fields << member(WidthKey, QString::number(serial.width));
        fields << member(StartKey, number64Text(serial.start))
               << member(StepKey, number64Text(serial.step))
               << member(CounterKey, relativePath(folder, serial.counter));
        members << member(SerialKey, QStringLiteral("{\n        ") +
                                         fields.join(QStringLiteral(",\n        ")) +
                                         QStringLiteral("\n    }"));
    }
    if (!job.report.isEmpty())
        members << member(ReportKey, relativePath(folder, job.report));
    return (QStringLiteral("{\n    ") + members.join(QStringLiteral(",\n    ")) +
            QStringLiteral("\n}\n"))
        .toUtf8();
}

// A null result is the sign of failure, and *error is written only then. The pointer is used
// without a test and must not be null.
QByteArray JobFile::read(const QString &path, QString *error)
{
    const RegularFile file = RegularFile::read(path, MaxFileBytes);
    if (!file.ok()) {
        *error = QCoreApplication::translate("Job", "无法读取任务文件 %1：%2")
                     .arg(QFileInfo(path).fileName(), file.problem());
        return QByteArray();
    }
    // Not null even when empty: an empty file is read, and refused by parse.
    return file.bytes.isNull() ? QByteArray("") : file.bytes;
}

// Returns an empty string on success. The same path serves as target and as anchor, so saving to
// another folder rewrites the relative paths to fit it.
QString JobFile::save(const Job &job, const QString &path)
{
    const QString problem = SavedFile::save(path, text(job, path));
    if (!problem.isEmpty())
        return QCoreApplication::translate("Job", "无法保存任务文件 %1：%2")
            .arg(QFileInfo(path).fileName(), problem);
    return QString();
}
