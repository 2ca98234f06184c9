#include "operations/imageloader.h"

#include "operations/elfimage.h"
#include "operations/hextext.h"
#include "operations/intelhex.h"
#include "operations/srecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace
{

QString areaName(quint8 type)
{
    return type == Ram     ? QStringLiteral("RAM")
           : type == Flash ? QStringLiteral("Flash")
                           : QStringLiteral("OTP");
}

} // namespace

ImageLoader::Result ImageLoader::load(const QString &path, std::optional<ImageFormat> format)
{
    const QString fileName = QFileInfo(path).fileName();
    Result result;

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        result.error =
            QCoreApplication::translate("ImageLoader", "无法读取镜像文件：%1").arg(fileName);
        return result;
    }

    result.format =
        format ? *format : imageFormatFromExtension(path).value_or(imageFormatFromContent(bytes));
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
    if (result.error.isEmpty() && data.isEmpty())
        result.error =
            QCoreApplication::translate("ImageLoader", "%1：文件中没有可下载的数据").arg(fileName);
    if (result.error.isEmpty())
        result.error = placeInAreas(data, fileName, result.images);
    return result;
}

QString ImageLoader::placeInAreas(const ImageData &data, const QString &fileName,
                                  QList<LoadedImage> &images)
{
    QList<LoadedImage> placed;
    const QMap<quint64, QByteArray> runs = data.runs();
    for (auto run = runs.cbegin(); run != runs.cend(); ++run) {
        const quint8 type = memoryTypeAt(run.key());
        if (type == NoMemoryType)
            return QCoreApplication::translate("ImageLoader",
                                               "%1：地址 0x%2 不在 RAM、Flash 或 OTP 内")
                .arg(fileName, hexAddressText(run.key()));
        const quint64 areaEnd = quint64(memoryBaseAddress(type)) + memoryAreaSize(type);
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
