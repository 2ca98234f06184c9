#include "operations/downloadplan.h"

#include "operations/download.h"
#include "operations/downloadchunks.h"
#include "operations/imageloader.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace
{

constexpr int WordSize = 4;                                     // bytes
constexpr int MaxReadBackBytes = MaxMemoryReadWords * WordSize; // bytes in one response
constexpr quint64 FlashEndAddress = quint64(FlashBaseAddress) + FlashAreaSize;

} // namespace

DownloadPlan planDownload(const QList<DownloadImage> &images, const DownloadOptions &options)
{
    DownloadPlan plan;
    auto refused = [](const QString &error) {
        DownloadPlan none;
        none.error = error;
        return none;
    };
    struct Sent {
        quint32 address;
        QByteArray bytes; // what the target keeps: the image bytes as transformed on the wire
    };
    QList<Sent> sent;

    QHash<QString, ImageLoader::Result> loaded; // files read again, each once
    for (const DownloadImage &image : images) {
        QByteArray bytes;
        if (image.bytes) {
            bytes = *image.bytes;
        } else {
            // A raw file is one image (none when empty); a file that carries its own addresses
            // holds this one at its place among its images.
            auto file = loaded.find(image.path);
            if (file == loaded.end())
                file = loaded.insert(
                    image.path,
                    ImageLoader::load(image.path, image.format.value_or(ImageFormat::Raw)));
            if (!file->ok())
                return refused(file->error);
            const int segment = file->format == ImageFormat::Raw ? 0 : image.segment;
            if (file->format == ImageFormat::Raw && file->images.isEmpty())
                continue;
            if (segment < 0 || segment >= file->images.size())
                return refused(QCoreApplication::translate("Download", "镜像文件已改变：%1")
                                   .arg(QFileInfo(image.path).fileName()));
            bytes = file->images.at(segment).bytes;
        }
        if (bytes.isEmpty())
            continue;

        // The chunks are made when they are due, from this one copy of the image.
        const auto chunks =
            std::make_shared<DownloadChunks>(image.type, image.address, bytes, options.key);
        // What the target keeps is needed only to compare it; a keyed image's would be a
        // second copy.
        const QByteArray wire = options.verify ? chunks->wireBytes() : QByteArray();
        const qint64 wireSize = chunks->wireSize();
        if (image.type == Flash && quint64(image.address) + quint64(wireSize) > FlashEndAddress) {
            return refused(
                QCoreApplication::translate("Download", "镜像超出 Flash 区域（结束于 0x%1）：%2")
                    .arg(QString::number(FlashEndAddress, 16).toUpper(),
                         QFileInfo(image.path).fileName()));
        }
        if (options.sendImages)
            plan.frames.append(chunks);
        sent.append({image.address, wire});
    }
    if (sent.isEmpty()) {
        plan.error = QCoreApplication::translate("Download", "请先指定需要烧录的 App 文件");
        return plan;
    }

    if (options.verify) {
        for (int i = 0; i < sent.size(); ++i) {
            // What the range holds at the end: this image, and whatever later images (or the
            // completing bytes of a keyed chunk) wrote over it.
            Sent image = sent.at(i);
            const qint64 begin = image.address;
            const qint64 end = begin + image.bytes.size();
            for (int j = i + 1; j < sent.size(); ++j) {
                const qint64 laterBegin = sent.at(j).address;
                const qint64 from = qMax(begin, laterBegin);
                const qint64 to = qMin(end, laterBegin + sent.at(j).bytes.size());
                if (from < to)
                    image.bytes.replace(
                        int(from - begin), int(to - from),
                        sent.at(j).bytes.mid(int(from - laterBegin), int(to - from)));
            }
            for (int offset = 0; offset < image.bytes.size(); offset += MaxReadBackBytes) {
                const QByteArray expected = image.bytes.mid(offset, MaxReadBackBytes);
                const quint32 address = image.address + quint32(offset);
                const int words = (expected.size() + WordSize - 1) / WordSize;
                plan.readBacks.append({int(plan.frames.size()), address, expected});
                plan.frames.append(memoryReadRequest(address, quint16(words)));
            }
        }
    }
    if (options.bootAddress)
        plan.frames.append(bootRequest(*options.bootAddress));
    return plan;
}
