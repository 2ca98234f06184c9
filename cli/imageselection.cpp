/*
 * Resolves each FILE[@ADDR] argument to images with a type, an address and bytes. load() splits
 * the argument, has the format identified, and then follows one of two paths: files with addresses
 * of their own keep them, raw files get a type first and an address second. The other methods only
 * read the list that load() built.
 */
#include "cli/imageselection.h"

#include "cli/argumentreader.h"
#include "operations/hextext.h"
#include "operations/imagefilename.h"
#include "operations/imageloader.h"
#include "operations/numberparser.h"
#include "protocol/commands.h"

#include <QFileInfo>

namespace
{

// FILE@ADDR: the text after the last '@' is the address, unless the whole argument names a file
// (a name may hold an '@'). False, with the reason, when that text is no number.
bool splitArgument(const QString &argument, QString *path, std::optional<quint32> *address,
                   QString *error)
{
    *path = argument;
    // Cleared so that an argument without an address leaves none behind.
    address->reset();
    const int at = argument.lastIndexOf(QLatin1Char('@'));
    // Covers a missing '@' (-1) and one in first place (0), which would leave no file name: "@x"
    // stays a path. "app.bin@0x2000" becomes app.bin and 0x2000.
    if (at <= 0 || QFileInfo::exists(argument))
        return true;
    const QString text = argument.mid(at + 1);
    bool ok = false;
    const quint32 value = parseNumber(text, &ok);
    if (!ok) {
        *error = ImageSelection::tr("%1：@ 之后的地址“%2”不是 32 位数字").arg(argument, text);
        return false;
    }
    *path = argument.left(at);
    *address = value;
    return true;
}

} // namespace

bool ImageSelection::load(const QStringList &arguments, quint8 type, QString *error)
{
    // Each call replaces the earlier selection. After a failure the list may hold the images of
    // the arguments before the bad one.
    loaded.clear();
    for (const QString &argument : arguments) {
        QString path;
        std::optional<quint32> address;
        if (!splitArgument(argument, &path, &address, error))
            return false;
        // The format has to be known first: it decides whether @ADDR is allowed and whether type
        // matters.
        const ImageLoader::Result probe = ImageLoader::identify(path);
        if (!probe.ok()) {
            *error = probe.error;
            return false;
        }
        if (probe.format != ImageFormat::Raw) {
            if (address) {
                *error = QStringLiteral("%1: the file carries its own addresses; @ADDR is for raw "
                                        "images only")
                             .arg(path);
                return false;
            }
            const ImageLoader::Result file = ImageLoader::load(path, probe.format);
            if (!file.ok()) {
                *error = file.error;
                return false;
            }
            // One file can give several images; type is not applied to them.
            for (const LoadedImage &image : file.images)
                loaded.append(
                    {image.memoryType, image.address, path, image.bytes, std::nullopt, 0});
            continue;
        }
        // With neither --type nor @ADDR the type is Flash, so the refusal below is reached only
        // with an address, and *address holds a value there.
        quint8 imageType = type;
        if (imageType == NoMemoryType)
            imageType = address ? memoryTypeAt(*address) : quint8(Flash);
        if (imageType == NoMemoryType) {
            *error = tr("%1：0x%2 不在 RAM、Flash 或 OTP 中；请给出 --type")
                         .arg(path, hexAddressText(*address));
            return false;
        }
        // Needs the final type, since its base address is the fallback and goes into the file name
        // rule.
        const quint32 at =
            address ? *address : loadAddressFromFileName(path, memoryBaseAddress(imageType));
        // Read only when it fits the area it goes to.
        const ImageLoader::Result file = ImageLoader::loadRaw(path, imageType, at);
        if (!file.ok()) {
            *error = file.error;
            return false;
        }
        // An empty raw file sends nothing, as in the window.
        if (!file.images.isEmpty())
            loaded.append({imageType, at, path, file.images.first().bytes, std::nullopt, 0});
    }
    return true;
}

QStringList ImageSelection::descriptions() const
{
    QStringList lines;
    for (const DownloadImage &image : loaded)
        lines << tr("%1：%2，地址 0x%3，%4 字节")
                     .arg(QFileInfo(image.path).fileName(),
                          ArgumentReader::memoryTypeName(image.type).toUpper(),
                          hexAddressText(image.address))
                     .arg(image.bytes ? image.bytes->size() : 0);
    return lines;
}

// Lets a bare --boot find its start address when --type is not given.
quint8 ImageSelection::firstType() const
{
    return loaded.isEmpty() ? quint8(NoMemoryType) : loaded.first().type;
}
