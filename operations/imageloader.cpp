/*
 * Turns an image file into images plus a digest of the bytes read, or into a refusal. load reads
 * the file once, settles the format and hands raw bytes back unplaced; for the other formats a
 * parser fills an ImageData, whose contiguous runs placeInAreas checks against the memory areas
 * and types. loadRaw instead takes the area and address from its caller and checks them before
 * reading. Failures travel as text in Result::error, and placement runs only while that is empty.
 */
#include "operations/imageloader.h"

#include "operations/elfimage.h"
#include "operations/hextext.h"
#include "operations/intelhex.h"
#include "operations/regularfile.h"
#include "operations/srecord.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>

namespace
{

QString areaName(quint8 type)
{
    return type == Ram     ? QStringLiteral("RAM")
           : type == Flash ? QStringLiteral("Flash")
           : type == Otp   ? QStringLiteral("OTP")
                           : QString::number(type);
}

// The refusal for a file that could not be read as a regular file, or was too large.
QString readRefusal(const RegularFile &file, const QString &fileName)
{
    switch (file.status) {
    case RegularFile::Status::NotRegular:
        return QCoreApplication::translate("ImageLoader", "%1 不是普通文件，不能用作镜像")
            .arg(fileName);
    case RegularFile::Status::TooLarge:
        return QCoreApplication::translate("ImageLoader", "%1：文件太大（%2 字节）")
            .arg(fileName)
            .arg(file.size);
    case RegularFile::Status::Unreadable:
    case RegularFile::Status::Read:
        break;
    }
    return QCoreApplication::translate("ImageLoader", "无法读取镜像文件：%1").arg(fileName);
}

} // namespace

ImageLoader::Result ImageLoader::identify(const QString &path)
{
    Result result;
    const RegularFile head =
        RegularFile::read(path, ImageFormatHeadBytes, RegularFile::OverLimit::ReadHead);
    // Other read failures are not reported here: detection goes on with whatever bytes there are,
    // and load gives the refusal.
    if (head.status == RegularFile::Status::NotRegular)
        result.error = readRefusal(head, QFileInfo(path).fileName());
    else
        result.format = imageFormatOf(path, head.bytes);
    return result;
}

ImageLoader::Result ImageLoader::load(const QString &path, std::optional<ImageFormat> format)
{
    const QString fileName = QFileInfo(path).fileName();
    Result result;

    const RegularFile file = RegularFile::read(path, MaxFileBytes);
    if (!file.ok()) {
        result.error = readRefusal(file, fileName);
        return result;
    }
    const QByteArray &bytes = file.bytes;
    // The digest of these very bytes: the file may change after it was read.
    result.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

    result.format = format ? *format : imageFormatOf(path, bytes);
    // Raw bytes carry no addresses, so they skip the parsers and the area check.
    if (result.format == ImageFormat::Raw) {
        if (!bytes.isEmpty())
            result.images.append(LoadedImage{NoMemoryType, 0, bytes});
        return result;
    }

    ImageData data;
    switch (result.format) {
    case ImageFormat::IntelHex:
        result.error = parseIntelHex(bytes, fileName, data);
        break;
    case ImageFormat::SRecord:
        result.error = parseSRecord(bytes, fileName, data);
        break;
    case ImageFormat::Elf:
        result.error = parseElf(bytes, fileName, data);
        break;
    case ImageFormat::Raw:
        break;
    }
    // A parser can succeed and still give nothing, as with an ELF object file; that becomes a
    // refusal here.
    if (result.error.isEmpty() && data.isEmpty())
        result.error =
            QCoreApplication::translate("ImageLoader", "%1：文件中没有可下载的数据").arg(fileName);
    // Placement waits for a parse without refusal, since a refused one may have filled data in
    // part.
    if (result.error.isEmpty())
        result.error = placeInAreas(data, fileName, result.images);

    // A file whose content is of another format than its extension names says which one it
    // was read as.
    const std::optional<ImageFormat> named = imageFormatFromExtension(path);
    if (!result.error.isEmpty() && named && *named != ImageFormat::Raw && *named != result.format)
        result.error += QCoreApplication::translate("ImageLoader", "（按内容读作 %1 文件）")
                            .arg(imageFormatName(result.format));
    return result;
}

ImageLoader::Result ImageLoader::loadRaw(const QString &path, quint8 type, quint32 address)
{
    const QString fileName = QFileInfo(path).fileName();
    Result result;
    // Size 0 tests the address alone, before the file is touched. Passing also proves that address
    // is below the area's end, so the subtraction for room cannot wrap.
    result.error = areaRefusal(fileName, type, address, 0);
    if (!result.ok())
        return result;
    const qint64 room = qint64(memoryAreaEnd(type) - address);
    // Reading is capped at the smaller limit, so TooLarge may mean either one, and file.size tells
    // which: with 4096 bytes of room, a 5000-byte file gets the area refusal. When room exceeds
    // MaxFileBytes, a file between the two gets the size refusal.
    const RegularFile file = RegularFile::read(path, qMin(room, MaxFileBytes));
    if (file.status == RegularFile::Status::TooLarge && file.size > room)
        result.error = areaRefusal(fileName, type, address, quint64(file.size));
    else if (!file.ok())
        result.error = readRefusal(file, fileName);
    else if (!file.bytes.isEmpty())
        result.images.append(LoadedImage{type, address, file.bytes});
    // An empty file is no error: it gets a digest but no image.
    if (result.ok())
        result.sha256 = QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256);
    return result;
}

QString ImageLoader::areaRefusal(const QString &fileName, quint8 type, quint32 address,
                                 quint64 size)
{
    const quint64 end = memoryAreaEnd(type);
    if (end == 0 || address < memoryBaseAddress(type) || address >= end)
        return QCoreApplication::translate("ImageLoader", "镜像地址 0x%1 不在 %2 区域内：%3")
            .arg(hexAddressText(address), areaName(type), fileName);
    // Comparing with the room left, rather than adding size to address, cannot overflow, and the
    // test above guarantees address < end. Bytes that stop exactly at end fit.
    if (size > end - address)
        return QCoreApplication::translate("ImageLoader", "镜像超出 %1 区域（结束于 0x%2）：%3")
            .arg(areaName(type), hexAddressText(end), fileName);
    return QString();
}

QString ImageLoader::placeInAreas(const ImageData &data, const QString &fileName,
                                  QList<LoadedImage> &images)
{
    // Gathered apart, so that a refusal at a later run leaves images untouched.
    QList<LoadedImage> placed;
    const QMap<quint64, QByteArray> runs = data.runs();
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        // The first byte alone picks the area; a run crossing into a neighbouring area is refused
        // below, not split.
        const quint8 type = memoryTypeAt(run.key());
        if (type == NoMemoryType)
            return QCoreApplication::translate("ImageLoader",
                                               "%1：地址 0x%2 不在 RAM、Flash 或 OTP 内")
                .arg(fileName, hexAddressText(run.key()));
        const quint64 areaEnd = memoryAreaEnd(type);
        if (run.key() + quint64(run.value().size()) > areaEnd)
            return QCoreApplication::translate("ImageLoader",
                                               "%1：地址 0x%2 起的数据越过了 %3 的末尾 0x%4")
                .arg(fileName, hexAddressText(run.key()), areaName(type),
                     hexAddressText(areaEnd - 1));
        placed.append(LoadedImage{type, quint32(run.key()), run.value()});
    }
    images = placed;
    return QString();
}
