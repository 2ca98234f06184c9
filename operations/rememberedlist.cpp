/*
 * Turns the remembered image list into compact JSON and back, and sorts out rows whose files are
 * gone. toJson() writes the fields as they are, while fromJson() trusts none of them: it checks
 * each row and skips a bad one without giving up the rest. The keys below are shared by both
 * directions, so changing one makes lists already saved lose that field. missingFiles() and
 * present() apply the same file test, on the disk as it is at the call.
 */
#include "operations/rememberedlist.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

const QString TabKey = QStringLiteral("tab");
const QString AutoBootKey = QStringLiteral("auto_boot");
const QString EncryptKey = QStringLiteral("encrypt");
const QString ImagesKey = QStringLiteral("images");
const QString PathKey = QStringLiteral("path");
const QString TypeKey = QStringLiteral("type");
const QString AddressKey = QStringLiteral("address");
const QString FormatKey = QStringLiteral("format");
const QString SegmentKey = QStringLiteral("segment");

// The highest format number fromJson() accepts; rows with an enumerator numbered above Elf would
// be dropped on reading.
constexpr int LastFormat = int(ImageFormat::Elf);
constexpr double LargestAddress = 4294967295.0; // 2^32 - 1

bool isType(int type)
{
    return type == Ram || type == Flash || type == Otp;
}

} // namespace

QByteArray RememberedList::toJson() const
{
    QJsonArray rows;
    // The address goes out as a double, which holds every 32-bit value exactly, where an int would
    // turn the upper half negative. A format that was not set is written as Raw and so comes back
    // set.
    for (const DownloadImage &image : images)
        rows.append(QJsonObject{{PathKey, image.path},
                                {TypeKey, int(image.type)},
                                {AddressKey, double(image.address)},
                                {FormatKey, int(image.format.value_or(ImageFormat::Raw))},
                                {SegmentKey, image.segment}});
    const QJsonObject list{
        {TabKey, int(tab)}, {AutoBootKey, autoBoot}, {EncryptKey, encrypt}, {ImagesKey, rows}};
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

RememberedList RememberedList::fromJson(const QByteArray &text)
{
    RememberedList list;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return list;
    const QJsonObject object = document.object();
    const int tab = object.value(TabKey).toInt(Flash);
    // A missing tab falls back to Flash, but a stored number that is no memory type means that no
    // tab is chosen.
    list.tab = isType(tab) ? quint8(tab) : NoMemoryType;
    list.autoBoot = object.value(AutoBootKey).toBool(true);
    list.encrypt = object.value(EncryptKey).toBool(false);
    const QJsonArray rows = object.value(ImagesKey).toArray();
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString path = row.value(PathKey).toString();
        // The -1 defaults fail the checks below, so a row needs a type and an address; format and
        // segment may be absent.
        const int type = row.value(TypeKey).toInt(-1);
        const double address = row.value(AddressKey).toDouble(-1);
        const int format = row.value(FormatKey).toInt(int(ImageFormat::Raw));
        const int segment = row.value(SegmentKey).toInt(0);
        // The range is tested before the cast because converting an out-of-range double to quint32
        // is undefined. The cast and back then finds fractions: 4096.5 becomes 4096, differs, and
        // the row is skipped.
        if (path.isEmpty() || !isType(type) || address < 0 || address > LargestAddress ||
            address != double(quint32(address)) || format < 0 || format > LastFormat || segment < 0)
            continue;
        DownloadImage image;
        image.path = path;
        image.type = quint8(type);
        image.address = quint32(address);
        image.format = ImageFormat(format);
        image.segment = segment;
        list.images.append(image);
    }
    return list;
}

QStringList RememberedList::missingFiles() const
{
    QStringList names;
    for (const DownloadImage &image : images) {
        const QFileInfo file(image.path);
        // Compared by name without the folder, so two missing files of the same name in different
        // folders are listed once.
        if (!file.isFile() && !names.contains(file.fileName()))
            names << file.fileName();
    }
    return names;
}

RememberedList RememberedList::present() const
{
    RememberedList list = *this;
    list.images.clear();
    for (const DownloadImage &image : images)
        if (QFileInfo(image.path).isFile())
            list.images.append(image);
    return list;
}
