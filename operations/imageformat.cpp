#include "operations/imageformat.h"

#include <QFile>
#include <QFileInfo>

namespace
{

const char ElfMagic[] = "\x7F"
                        "ELF";
constexpr int HeadSize = 4; // bytes that content detection looks at

} // namespace

std::optional<ImageFormat> imageFormatFromExtension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("hex") || suffix == QLatin1String("ihex"))
        return ImageFormat::IntelHex;
    if (suffix == QLatin1String("srec") || suffix == QLatin1String("s19") ||
        suffix == QLatin1String("s28") || suffix == QLatin1String("s37") ||
        suffix == QLatin1String("mot"))
        return ImageFormat::SRecord;
    if (suffix == QLatin1String("elf") || suffix == QLatin1String("axf") ||
        suffix == QLatin1String("out"))
        return ImageFormat::Elf;
    if (suffix == QLatin1String("bin"))
        return ImageFormat::Raw;
    return std::nullopt;
}

ImageFormat imageFormatFromContent(const QByteArray &head)
{
    if (head.startsWith(':'))
        return ImageFormat::IntelHex;
    if (head.size() >= 2 && head.at(0) == 'S' && head.at(1) >= '0' && head.at(1) <= '9')
        return ImageFormat::SRecord;
    if (head.startsWith(ElfMagic))
        return ImageFormat::Elf;
    return ImageFormat::Raw;
}

ImageFormat imageFormatFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImageFormat::Raw;
    return imageFormatFromContent(file.read(HeadSize));
}
