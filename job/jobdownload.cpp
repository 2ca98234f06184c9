/*
 * Turns a job into inputs for planDownload and back. Going forward, the images are loaded first,
 * then the key and options are set, the serial number is placed among the loaded images and a
 * trial plan is built; a refusal at one of these steps ends the preparation with its reason kept
 * in the object. After that, plan() works on copies of the loaded images, so one prepared object
 * can serve many targets. The way back compares image rows with the runs in their files to find
 * the shortest entries that describe them.
 */
#include "job/jobdownload.h"

#include "job/jobfile.h"
#include "operations/download.h"
#include "operations/hextext.h"
#include "operations/imageloader.h"
#include "operations/regularfile.h"
#include "operations/systemerrortext.h"
#include "protocol/commands.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace
{

constexpr qint64 KeyFileLimit = 256;  // bytes read from a key file: a key and some blanks
constexpr int ShortDigestDigits = 16; // hexadecimal digits of a digest in a refusal

// Without key this names the whole entry, which gives a refusal about an absent key, such as a raw
// image's missing address, an existing place in the job file to point at.
QString imageKey(int index, const QString &key = QString())
{
    const QString element = JsonKeyLines::element(QStringLiteral("images"), index);
    return key.isEmpty() ? element : JsonKeyLines::child(element, key);
}

const QString SerialAddressKey = QStringLiteral("serial_number.address");

} // namespace

JobDownload JobDownload::load(const QString &path, const QProcessEnvironment &environment)
{
    JobDownload download;
    download.jobPath = QFileInfo(path).absoluteFilePath();
    const QByteArray text = JobFile::read(path, &download.failure);
    // The test is for null, not for empty: an empty text that is not null still goes to the
    // parser.
    if (text.isNull())
        return download;
    const JobFile::Parsed parsed = JobFile::parse(text, download.jobPath);
    if (!parsed.ok()) {
        download.failure = parsed.error;
        return download;
    }
    // The digest is taken from the same bytes that were parsed, so it describes the job that runs
    // even if the file changes meanwhile.
    return prepare(parsed.job, download.jobPath,
                   QCryptographicHash::hash(text, QCryptographicHash::Sha256), parsed.lines,
                   environment);
}

// The order of the steps matters: the default start address and the serial number's place both
// depend on the loaded images, and the trial plan needs the key, the options and that place. A
// caller must check ok() before using the result, since a refused job comes back partly filled.
JobDownload JobDownload::prepare(const Job &job, const QString &path, const QByteArray &sha256,
                                 const JsonKeyLines &lines, const QProcessEnvironment &environment)
{
    JobDownload download;
    download.described = job;
    download.jobPath = QFileInfo(path).absoluteFilePath();
    download.jobSha256 = sha256;
    if (!download.loadImages(lines))
        return download;

    // The environment variable goes first: when the job names one, the key file is not read, not
    // even if the variable is unset. With neither, the key stays as DownloadOptions has it.
    if (!job.keyVariable.isEmpty()) {
        // The variable's value is never repeated in a refusal.
        const std::optional<quint32> key =
            parseKeyText(environment.value(job.keyVariable).trimmed());
        if (!key) {
            const QString at = QStringLiteral("key.env");
            download.refuse(lines, at,
                            QCoreApplication::translate(
                                "Job", "%1：环境变量 %2 未设置，或不是一到八位十六进制数字的密钥")
                                .arg(at, job.keyVariable));
            return download;
        }
        download.downloadOptions.key = *key;
    } else if (!job.keyFile.isEmpty() && !download.readKey(lines)) {
        return download;
    }

    download.downloadOptions.verify = job.verify;
    download.downloadOptions.erase = job.erase;
    download.downloadOptions.identity = job.identity;
    // Without an explicit start address, the first loaded image decides through its memory type,
    // not its address. This path needs at least one loaded image.
    if (job.start)
        download.downloadOptions.bootAddress =
            job.startAddress.value_or(memoryBaseAddress(download.loaded.first().type));
    if (job.serialNumber && !download.placeSerialNumber(lines))
        return download;

    // Every target's plan differs from this one only in the serial number's bytes.
    const DownloadPlan first = download.plan(
        job.serialNumber ? std::optional<quint64>(job.serialNumber->start) : std::nullopt);
    // The start value stands in for all the later ones here, but plan() still checks the value of
    // each target against the format's range.
    if (!first.ok())
        download.refuse(lines, QStringLiteral("images"), first.error);
    download.erasedBlocks = first.erasedBlocks;
    return download;
}

// The job is changed only at the end, after the files have been read, so a returned refusal leaves
// it and *unpinned as they were.
QString JobDownload::describe(Job &job, const QList<DownloadImage> &images,
                              const DownloadOptions &options, QStringList *unpinned)
{
    QList<JobImage> entries;
    QHash<QString, ImageLoader::Result> files;
    // The loop header has no increment because one entry may stand for several rows; each branch
    // moves i past the rows it used.
    for (int i = 0; i < images.size();) {
        const DownloadImage &row = images.at(i);
        const ImageFormat format = row.format.value_or(ImageFormat::Raw);
        JobImage entry;
        entry.file = QFileInfo(row.path).absoluteFilePath();
        // The format only when the file would not be read as it by default.
        if (ImageLoader::identify(row.path).format != format)
            entry.format = format;
        if (format == ImageFormat::Raw) {
            entry.address = row.address;
            // The type is written only where the address alone would give another one, since
            // loading falls back to memoryTypeAt() as well.
            if (memoryTypeAt(row.address) != row.type)
                entry.type = row.type;
            entries << entry;
            ++i;
            continue;
        }
        auto file = files.find(row.path);
        if (file == files.end())
            file = files.insert(row.path, ImageLoader::load(row.path, format));
        if (!file->ok())
            return file->error;
        const QList<LoadedImage> &runs = file->images;
        // All its runs, in order, where they are: the file as a whole.
        int whole = 0;
        // Counts the rows from i on that match the file's runs 0, 1, 2 and so on, unmoved and
        // untyped by hand. With three runs, three matching rows become one entry. If the second
        // row was moved, the count stops at 1 and the first row gets an entry of its own with
        // segment 0; the other two follow as segments 1 and 2, as neither starts a count at 0.
        while (whole < runs.size() && i + whole < images.size()) {
            const DownloadImage &next = images.at(i + whole);
            if (next.path != row.path || next.format.value_or(ImageFormat::Raw) != format ||
                next.segment != whole || next.address != runs.at(whole).address ||
                next.type != runs.at(whole).memoryType)
                break;
            ++whole;
        }
        if (whole == runs.size()) {
            entries << entry;
            i += whole;
            continue;
        }
        entry.segment = row.segment;
        // A row may name a segment that the file, as read now, does not have. Its address and type
        // are then both written out, as there is no run to compare them with.
        const bool known = row.segment >= 0 && row.segment < runs.size();
        if (!known || runs.at(row.segment).address != row.address)
            entry.address = row.address;
        if (!known || runs.at(row.segment).memoryType != row.type)
            entry.type = row.type;
        entries << entry;
        ++i;
    }
    // A file keeps its pin while a row still names it; a file no row names any more (replaced by
    // another) takes its pin with it.
    QHash<QString, QByteArray> pins;
    // Pins are looked up by the exact text of the path, against the absolute paths of the new
    // entries. When several old entries pin the same file, the last one counts.
    for (const JobImage &image : qAsConst(job.images))
        if (!image.sha256.isEmpty())
            pins.insert(image.file, image.sha256);
    // A file without a pin gets an empty array, which accepts any content.
    for (JobImage &entry : entries)
        entry.sha256 = pins.value(entry.file);
    if (unpinned) {
        unpinned->clear();
        for (auto pin = pins.cbegin(); pin != pins.cend(); ++pin) {
            const bool kept =
                std::any_of(entries.cbegin(), entries.cend(),
                            [&pin](const JobImage &e) { return e.file == pin.key(); });
            if (!kept)
                *unpinned << QFileInfo(pin.key()).fileName();
        }
        // QHash has no fixed order, so sorting gives the caller a stable list.
        unpinned->sort();
    }
    // Only the images, the verification and the start are replaced; the erase scope, key source,
    // serial number, report and other settings stay as the job had them.
    job.images = entries;
    job.verify = options.verify;
    job.start = options.bootAddress.has_value();
    // The address is written out even where the job relied on the default before, so it no longer
    // follows the first image's memory type.
    job.startAddress = options.bootAddress;
    return QString();
}

void JobDownload::refuse(const JsonKeyLines &lines, const QString &key, const QString &text)
{
    // The first refusal stands and later ones are dropped, so the reason shown is the one that
    // stopped the work.
    if (failure.isEmpty())
        failure = JobFile::refusal(jobPath, lines.line(key), text);
}

// Fills loaded in job order and stops at the first refusal. Whatever was appended before it stays,
// so loaded is complete only when this returns true.
bool JobDownload::loadImages(const JsonKeyLines &lines)
{
    QHash<QString, ImageLoader::Result> files; // each file with its own addresses read once
    // The digest of the bytes loaded, which are the ones sent: never of the file read again,
    // which may have changed since.
    auto recordFile = [this](const QString &path, const QByteArray &sha256) {
        // Several entries may take runs from one file; the file is listed once, with the digest
        // recorded first.
        for (const ImageFile &file : qAsConst(imageFiles))
            if (file.path == path)
                return;
        imageFiles.append({path, sha256});
    };
    // A pinned file whose bytes as read here (the ones sent, and the report's digest) differ.
    auto pinBroken = [this, &lines](int index, const QByteArray &sha256) {
        // The index is the entry's place in the job, not in loaded, where one entry may have added
        // several images.
        const QByteArray &pin = described.images.at(index).sha256;
        if (pin.isEmpty() || pin == sha256)
            return false;
        const QString key = imageKey(index, QStringLiteral("sha256"));
        refuse(lines, key,
               QCoreApplication::translate("Job", "%1：%2 已改变：SHA-256 是 %3…，作业要求 %4…")
                   .arg(key, QFileInfo(described.images.at(index).file).fileName(),
                        QString::fromLatin1(sha256.toHex().left(ShortDigestDigits)),
                        QString::fromLatin1(pin.toHex().left(ShortDigestDigits))));
        return true;
    };
    for (int i = 0; i < described.images.size(); ++i) {
        const JobImage &image = described.images.at(i);
        const QString fileName = QFileInfo(image.file).fileName();
        ImageFormat format = ImageFormat::Raw;
        if (image.format) {
            format = *image.format;
        } else {
            // The content or extension is consulted only when the job gives no format; a format
            // given in the job is taken as it is.
            const ImageLoader::Result probe = ImageLoader::identify(image.file);
            if (!probe.ok()) {
                refuse(lines, imageKey(i, QStringLiteral("file")), probe.error);
                return false;
            }
            format = probe.format;
        }

        if (format == ImageFormat::Raw) {
            if (image.segment) {
                refuse(lines, imageKey(i, QStringLiteral("segment")),
                       QCoreApplication::translate(
                           "Job", "%1：segment 只用于自带地址的文件（HEX、S-record、ELF）")
                           .arg(imageKey(i, QStringLiteral("segment"))));
                return false;
            }
            if (!image.address) {
                refuse(lines, imageKey(i),
                       QCoreApplication::translate("Job", "缺少 %1：原始镜像 %2 需要地址")
                           .arg(imageKey(i, QStringLiteral("address")), fileName));
                return false;
            }
            // A type given in the job wins over the area that holds the address, and is the only
            // way to use an address outside the known areas.
            const quint8 type = image.type.value_or(memoryTypeAt(*image.address));
            if (type == NoMemoryType) {
                refuse(lines, imageKey(i, QStringLiteral("address")),
                       QCoreApplication::translate(
                           "Job", "%1：0x%2 不在 RAM、Flash 或 OTP 内，请给出 type")
                           .arg(imageKey(i, QStringLiteral("address")),
                                hexAddressText(*image.address)));
                return false;
            }
            // The one rule for a raw image's size, the window's and bootldr write's: as much as
            // its area holds from its address.
            const QString outside = ImageLoader::areaRefusal(fileName, type, *image.address, 0);
            // This is asked before the file is read, so that an unsuitable address is reported at
            // the address key, while what loadRaw() refuses is reported at the file key.
            if (!outside.isEmpty()) {
                refuse(lines, imageKey(i, QStringLiteral("address")), outside);
                return false;
            }
            const ImageLoader::Result file = ImageLoader::loadRaw(image.file, type, *image.address);
            if (!file.ok()) {
                refuse(lines, imageKey(i, QStringLiteral("file")), file.error);
                return false;
            }
            // An empty file loads without an error but gives no image, so it needs a refusal of
            // its own before first() is called below.
            if (file.images.isEmpty()) {
                refuse(lines, imageKey(i, QStringLiteral("file")),
                       QCoreApplication::translate("Job", "镜像文件为空：%1").arg(fileName));
                return false;
            }
            if (pinBroken(i, file.sha256))
                return false;
            recordFile(image.file, file.sha256);
            loaded.append({type, *image.address, image.file, file.images.first().bytes, format, 0});
            continue;
        }

        // The format is part of the key, since the same file read in another format can give other
        // runs. Raw files take the branch above and are not kept here.
        const QString cacheKey = image.file + QLatin1Char('\n') + QString::number(int(format));
        auto file = files.find(cacheKey);
        if (file == files.end()) {
            file = files.insert(cacheKey, ImageLoader::load(image.file, format));
            if (file->ok())
                recordFile(image.file, file->sha256);
        }
        if (!file->ok()) {
            refuse(lines, imageKey(i, QStringLiteral("file")), file->error);
            return false;
        }
        // Checked for each entry, even when the file came from the cache, because two entries of
        // one file can carry different pins.
        if (pinBroken(i, file->sha256))
            return false;

        if (!image.segment) {
            if (image.address || image.type) {
                // When both keys are present, the refusal points at the address.
                const QString key =
                    imageKey(i, image.address ? QStringLiteral("address") : QStringLiteral("type"));
                refuse(
                    lines, key,
                    QCoreApplication::translate(
                        "Job", "%1：%2 自带地址和类型；只有同时给出 segment（其中一段）时才能改动")
                        .arg(key, fileName));
                return false;
            }
            // k becomes the image's segment number, which lets describe() recognise the rows as
            // the file's runs in order and fold them back into one entry.
            for (int k = 0; k < file->images.size(); ++k) {
                const LoadedImage &run = file->images.at(k);
                loaded.append(
                    {run.memoryType, run.address, image.file, run.bytes, file->format, k});
            }
            continue;
        }
        const int segment = *image.segment;
        // Segments count from 0: in a file with 3 runs the last is 2, and 3 is refused.
        if (segment >= file->images.size()) {
            refuse(lines, imageKey(i, QStringLiteral("segment")),
                   QCoreApplication::translate("Job", "%1：%2 只有 %3 段数据（从 0 数起）")
                       .arg(imageKey(i, QStringLiteral("segment")), fileName)
                       .arg(file->images.size()));
            return false;
        }
        const LoadedImage &run = file->images.at(segment);
        // Address and type are replaced independently: a job may move a run and keep its type, or
        // the reverse.
        loaded.append({image.type.value_or(run.memoryType), image.address.value_or(run.address),
                       image.file, run.bytes, file->format, segment});
    }
    return true;
}

bool JobDownload::readKey(const JsonKeyLines &lines)
{
    const QString at = QStringLiteral("key.file");
    const QString fileName = QFileInfo(described.keyFile).fileName();
    // A regular file only: a pipe or a device would hold the job up, or never end.
    const RegularFile file =
        RegularFile::read(described.keyFile, KeyFileLimit, RegularFile::OverLimit::ReadHead);
    // The file is read with ReadHead, so one longer than KeyFileLimit is not refused for its
    // length; only its head is looked at.
    if (!file.ok()) {
        refuse(lines, at,
               QCoreApplication::translate("Job", "%1：无法读取密钥文件 %2：%3")
                   .arg(at, fileName, file.problem()));
        return false;
    }
    // Its first line; the key itself never appears in a refusal.
    const QString text = QString::fromUtf8(file.bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
    // Trimming before the parse also removes the CR that a CRLF line end leaves on the first line.
    const std::optional<quint32> key = parseKeyText(text);
    if (!key) {
        refuse(
            lines, at,
            QCoreApplication::translate("Job", "%1：密钥文件 %2 的第一行应为一到八位十六进制数字")
                .arg(at, fileName));
        return false;
    }
    downloadOptions.key = *key;
    return true;
}

// Decides once, for all targets, where the serial number goes: an index and offset into loaded, or
// a memory type for a separate image. It must run after loadImages(), and loaded must not be
// reordered afterwards, as serialImage is an index into it.
bool JobDownload::placeSerialNumber(const JsonKeyLines &lines)
{
    const SerialNumber &serial = *described.serialNumber;
    // 64-bit values keep begin plus size from wrapping when the address is near the top of the
    // 32-bit range.
    const qint64 begin = serial.address;
    const qint64 end = begin + serial.size();
    serialImage = -1;
    // Inside an image: its bytes there are replaced (in the last such image, whose bytes the
    // target keeps). Across an image's edge: refused, as the bytes would be half its own.
    for (int i = 0; i < loaded.size(); ++i) {
        const qint64 imageBegin = loaded.at(i).address;
        const qint64 imageEnd = imageBegin + loaded.at(i).bytes->size();
        // Ends are exclusive. For an image of 256 bytes at 0x100, imageEnd is 0x200. Four bytes at
        // 0x1FC end at 0x200 and fit, with offset 252; at 0x1FE they end at 0x202 and are refused;
        // at 0x200 they do not touch the image. The loop goes on after a fit, so the edge of a
        // later image can still refuse the place.
        if (begin >= imageBegin && end <= imageEnd) {
            serialImage = i;
            serialOffset = int(begin - imageBegin);
        } else if (begin < imageEnd && imageBegin < end) {
            refuse(lines, SerialAddressKey,
                   QCoreApplication::translate(
                       "Job", "%1：序列号的 %2 个字节跨越了镜像 %3 的边界（0x%4 到 0x%5）")
                       .arg(SerialAddressKey)
                       .arg(serial.size())
                       .arg(QFileInfo(loaded.at(i).path).fileName(), hexAddressText(imageBegin),
                            hexAddressText(imageEnd - 1)));
            return false;
        }
    }
    if (serialImage >= 0)
        return true;
    // An image of its own, in the area that holds it.
    serialType = memoryTypeAt(quint64(begin));
    // end is one past the last byte, so a serial number that finishes exactly at the end of its
    // area is accepted.
    if (serialType == NoMemoryType || quint64(end) > memoryAreaEnd(serialType)) {
        refuse(lines, SerialAddressKey,
               QCoreApplication::translate(
                   "Job", "%1：序列号的 %2 个字节（0x%3 起）不全在 RAM、Flash 或 OTP 内")
                   .arg(SerialAddressKey)
                   .arg(serial.size())
                   .arg(hexAddressText(quint64(begin))));
        return false;
    }
    return true;
}

DownloadPlan JobDownload::plan(std::optional<quint64> serialValue) const
{
    // The copy shares its data with loaded until it is written to, so changing it below leaves the
    // prepared images intact for the next target.
    QList<DownloadImage> images = loaded;
    // Without a value the images are planned as loaded, even when the job has a serial number.
    if (described.serialNumber && serialValue) {
        const SerialNumber &serial = *described.serialNumber;
        const std::optional<QByteArray> bytes = serial.bytes(*serialValue);
        if (!bytes) {
            DownloadPlan refused;
            refused.error = QCoreApplication::translate("Job", "序列号 %1 超出格式 %2 的范围")
                                .arg(*serialValue)
                                .arg(SerialNumber::formatName(serial.format));
            return refused;
        }
        if (serialImage >= 0) {
            // As many bytes are taken out as are put in, so the image keeps its length and the
            // bytes after the serial number keep their addresses.
            images[serialImage].bytes->replace(serialOffset, bytes->size(), *bytes);
        } else {
            // No file stands behind this image, so its path holds a display name instead.
            DownloadImage own;
            own.type = serialType;
            own.address = serial.address;
            own.path = QCoreApplication::translate("Job", "序列号");
            own.bytes = *bytes;
            images.append(own);
        }
    }
    // planDownload() makes its own checks, so a caller must test the plan's ok() even when the
    // serial number was accepted here.
    return planDownload(images, downloadOptions);
}
