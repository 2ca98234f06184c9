#include "operations/downloadchunks.h"

#include "operations/download.h"
#include "protocol/requests.h"

DownloadChunks::DownloadChunks(quint8 type, quint32 address, const QByteArray &bytes, quint32 key)
    : type(type), address(address), bytes(bytes), key(key)
{
}

int DownloadChunks::count() const
{
    return (bytes.size() + ChunkSize - 1) / ChunkSize;
}

QByteArray DownloadChunks::chunk(int index) const
{
    // A view of the image's bytes: nothing is copied until the frame is made.
    const int offset = index * ChunkSize;
    const QByteArray plain =
        QByteArray::fromRawData(bytes.constData() + offset, qMin(ChunkSize, bytes.size() - offset));
    return xorChunk(plain, key);
}

Frame DownloadChunks::frame(int index) const
{
    return downloadChunkRequest(type, index == 0, address, chunk(index));
}

Frame DownloadChunks::restartFrame(int index) const
{
    return downloadChunkRequest(type, true, address + quint32(index) * ChunkSize, chunk(index));
}

int DownloadChunks::carriedBytes(int index) const
{
    const int size = qMin(ChunkSize, bytes.size() - index * ChunkSize);
    // A keyed chunk is completed to whole words.
    return key != 0 ? (size + 3) / 4 * 4 : size;
}

QByteArray DownloadChunks::wireBytes() const
{
    if (key == 0)
        return bytes;
    QByteArray wire;
    wire.reserve(count() * ChunkSize);
    for (int i = 0; i < count(); ++i)
        wire += chunk(i);
    return wire;
}

qint64 DownloadChunks::wireSize() const
{
    if (key == 0 || count() == 0)
        return bytes.size();
    // Only the last chunk can end inside a word.
    return qint64(count() - 1) * ChunkSize + carriedBytes(count() - 1);
}
