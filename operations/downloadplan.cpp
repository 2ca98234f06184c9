#include "operations/downloadplan.h"

#include "engine/readbacks.h"
#include "operations/crc32.h"
#include "operations/download.h"
#include "operations/downloadchunks.h"
#include "operations/hextext.h"
#include "operations/imageloader.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace
{

// One image as the target receives it.
struct Sent {
    QString fileName;
    quint32 address = 0;
    int imageBytes = 0;  // the image's own bytes, at the start of what the target keeps
    qint64 wireSize = 0; // what the target keeps: the image with the bytes that complete a keyed
                         // last chunk
    QByteArray wire;     // those bytes as transformed on the wire, when verifying (a keyed
                         // image's would be a second copy)
};

// The refusal when the target would hold bytes of an earlier image other than that image's own:
// the new one's written range (completing bytes included) lies over an earlier image's bytes. A
// later image may cover an earlier one's completing bytes: it is written after them.
QString overlapRefusal(const QList<Sent> &earlier, const Sent &image)
{
    const quint64 begin = image.address;
    const quint64 end = begin + quint64(image.wireSize);
    for (const Sent &before : earlier) {
        const quint64 from = qMax(begin, quint64(before.address));
        const quint64 to = qMin(end, quint64(before.address) + quint64(before.imageBytes));
        if (from < to)
            return QCoreApplication::translate("Download", "%1 与 %2 在地址 0x%3 处重叠")
                .arg(before.fileName, image.fileName, hexAddressText(from));
    }
    return QString();
}

} // namespace

DownloadPlan planDownload(const QList<DownloadImage> &images, const DownloadOptions &options)
{
    DownloadPlan plan;
    auto refused = [](const QString &error) {
        DownloadPlan none;
        none.error = error;
        return none;
    };
    QList<Sent> sent;
    FrameList chunkFrames;                      // the images' chunks, after the erase
    QList<QPair<quint64, quint64>> flashRanges; // what the chunks write into Flash

    QHash<QString, ImageLoader::Result> loaded; // files read again, each once
    for (const DownloadImage &image : images) {
        const QString fileName = QFileInfo(image.path).fileName();
        QByteArray bytes;
        if (image.bytes) {
            bytes = *image.bytes;
        } else if (image.format.value_or(ImageFormat::Raw) == ImageFormat::Raw) {
            // A raw file is one image (none when empty), read only when it fits its area.
            const ImageLoader::Result file =
                ImageLoader::loadRaw(image.path, image.type, image.address);
            if (!file.ok())
                return refused(file.error);
            if (file.images.isEmpty())
                continue;
            bytes = file.images.first().bytes;
        } else {
            // A file that carries its own addresses holds this one at its place among its images.
            auto file = loaded.find(image.path);
            if (file == loaded.end())
                file = loaded.insert(image.path, ImageLoader::load(image.path, image.format));
            if (!file->ok())
                return refused(file->error);
            if (image.segment < 0 || image.segment >= file->images.size())
                return refused(
                    QCoreApplication::translate("Download", "镜像文件已改变：%1").arg(fileName));
            bytes = file->images.at(image.segment).bytes;
        }
        if (bytes.isEmpty())
            continue;

        // The chunks are made when they are due, from this one copy of the image.
        const auto chunks =
            std::make_shared<DownloadChunks>(image.type, image.address, bytes, options.key);
        Sent target{fileName, image.address, int(bytes.size()), chunks->wireSize(),
                    options.verify ? chunks->wireBytes() : QByteArray()};
        QString refusal =
            ImageLoader::areaRefusal(fileName, image.type, image.address, quint64(target.wireSize));
        if (refusal.isEmpty())
            refusal = overlapRefusal(sent, target);
        if (!refusal.isEmpty())
            return refused(refusal);
        if (options.sendImages)
            chunkFrames.append(chunks);
        if (image.type == Flash)
            flashRanges.append({image.address, quint64(image.address) + quint64(target.wireSize)});
        sent.append(target);
        plan.images.append({fileName, image.type, image.address, bytes.size(), crc32(bytes)});
    }
    if (sent.isEmpty()) {
        plan.error = QCoreApplication::translate("Download", "请先指定需要烧录的 App 文件");
        return plan;
    }
    if (options.identity)
        plan.frames.append(options.identity->request());
    if (options.sendImages && options.erase != EraseScope::None) {
        const QList<EraseRun> runs = options.erase == EraseScope::All
                                         ? QList<EraseRun>{{FlashBaseAddress, FlashBlockCount}}
                                         : eraseRunsCovering(flashRanges);
        for (const EraseRun &run : runs) {
            plan.frames.append(eraseRequest(run.address, run.blocks));
            plan.erasedBlocks += int(run.blocks);
        }
    }
    plan.frames.append(chunkFrames);

    if (options.verify) {
        for (int i = 0; i < sent.size(); ++i) {
            // What the range holds at the end: this image, and whatever later images wrote over
            // the completing bytes of its keyed last chunk.
            QByteArray expected = sent.at(i).wire;
            const quint64 begin = sent.at(i).address;
            const quint64 end = begin + quint64(expected.size());
            for (int j = i + 1; j < sent.size(); ++j) {
                const quint64 laterBegin = sent.at(j).address;
                const quint64 from = qMax(begin, laterBegin);
                const quint64 to = qMin(end, laterBegin + quint64(sent.at(j).wire.size()));
                if (from < to)
                    expected.replace(int(from - begin), int(to - from),
                                     sent.at(j).wire.mid(int(from - laterBegin), int(to - from)));
            }
            for (const ReadBacks::Read &read :
                 ReadBacks::covering(sent.at(i).address, expected.size())) {
                plan.readBacks.append({int(plan.frames.size()), read.address,
                                       expected.mid(int(read.address - begin), read.size),
                                       read.skip});
                plan.frames.append(read.request);
            }
        }
    }
    if (options.bootAddress)
        plan.frames.append(bootRequest(*options.bootAddress));
    return plan;
}
