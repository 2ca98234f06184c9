/*
 * Decides how an image file is to be read by weighing its extension against its first bytes.
 * imageFormatOf combines the two lookups: the extension yields a format or none, while the content
 * always yields one, with raw standing for nothing recognised. A .bin extension settles the matter
 * before the content is examined.
 */
#include "operations/imageformat.h"

#include <QFileInfo>

namespace
{

// Split in two because E is a hexadecimal digit and would be read as part of the \x7F escape.
const char ElfMagic[] = "\x7F"
                        "ELF";
const char ByteOrderMark[] = "\xEF\xBB\xBF"; // UTF-8

} // namespace

QString imageFormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::IntelHex:
        return QStringLiteral("Intel HEX");
    case ImageFormat::SRecord:
        return QStringLiteral("S-record");
    case ImageFormat::Elf:
        return QStringLiteral("ELF");
    case ImageFormat::Raw:
        break;
    }
    return QStringLiteral("raw");
}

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
    if (head.startsWith(ElfMagic))
        return ImageFormat::Elf;
    // sizeof counts the terminating null, hence the - 1 to skip three bytes.
    int at = head.startsWith(ByteOrderMark) ? int(sizeof ByteOrderMark) - 1 : 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (at < head.size() && blank(head.at(at)))
        ++at;
    if (at < head.size() && head.at(at) == ':')
        return ImageFormat::IntelHex;
    if (at + 1 < head.size() && head.at(at) == 'S' && head.at(at + 1) >= '0' &&
        head.at(at + 1) <= '9')
        return ImageFormat::SRecord;
    return ImageFormat::Raw;
}

ImageFormat imageFormatOf(const QString &path, const QByteArray &head)
{
    const std::optional<ImageFormat> named = imageFormatFromExtension(path);
    if (named == ImageFormat::Raw)
        return ImageFormat::Raw;
    const ImageFormat shown = imageFormatFromContent(head);
    // Raw content never overrides a named format: a .hex file starting with '?' stays Intel HEX
    // for its parser to judge, while one starting with S0 is read as S-record.
    if (!named || shown != ImageFormat::Raw)
        return shown;
    return *named;
}
