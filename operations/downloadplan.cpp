#include "operations/downloadplan.h"

#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace
{

constexpr int WordSize = 4;                                     // bytes
constexpr int MaxReadBackBytes = MaxMemoryReadWords * WordSize; // bytes in one response
constexpr quint64 FlashEndAddress =
    quint64(FlashBaseAddress) + quint64(FlashBlockSize) * FlashBlockCount;

QString text(const char *source)
{
    return QCoreApplication::translate("Download", source);
}

// The whole file, or why it cannot be read.
std::optional<QByteArray> readImage(const QString &path, QString *error)
{
    const QFileInfo info(path);
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        *error = text("无法读取镜像文件：%1").arg(path);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = text("无法读取镜像文件：%1").arg(path);
        return std::nullopt;
    }
    return bytes;
}

} // namespace

DownloadPlan planDownload(const QList<DownloadImage> &images, const DownloadOptions &options)
{
    DownloadPlan plan;
    struct Sent {
        quint32 address;
        QByteArray bytes; // what the target keeps: the image bytes as transformed on the wire
    };
    QList<Sent> sent;

    for (const DownloadImage &image : images) {
        QByteArray bytes;
        if (image.bytes) {
            bytes = *image.bytes;
        } else {
            const std::optional<QByteArray> read = readImage(image.path, &plan.error);
            if (!read)
                return {QList<Frame>(), {}, plan.error, 0};
            bytes = *read;
        }
        if (bytes.isEmpty())
            continue;

        const QList<QByteArray> frames =
            buildDownloadFrames(LoadedImage{image.type, image.address, bytes}, options.key);
        QByteArray wire;
        for (const QByteArray &frame : frames)
            wire += downloadChunkImageBytes(frame);
        if (image.type == Flash &&
            quint64(image.address) + quint64(wire.size()) > FlashEndAddress) {
            return {QList<Frame>(),
                    {},
                    text("镜像超出 Flash 区域（结束于 0x%1）：%2")
                        .arg(QString::number(FlashEndAddress, 16).toUpper(), image.path),
                    0};
        }
        if (options.sendImages)
            plan.frames += frames;
        plan.imageBytes += bytes.size();
        sent.append({image.address, wire});
    }
    if (sent.isEmpty()) {
        plan.error = text("请先指定需要烧录的 App 文件");
        return plan;
    }

    if (options.verify) {
        for (const Sent &image : qAsConst(sent)) {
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
