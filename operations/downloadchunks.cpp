/*
 * Cuts one image into ChunkSize pieces and makes each download request from the stored bytes when
 * asked. Frames and keyed wire bytes both go through chunk(), so the bytes expected on the target
 * match those sent. The size methods reach the same lengths by arithmetic alone.
 */
#include "operations/downloadchunks.h"

#include "operations/download.h"
#include "protocol/requests.h"

DownloadChunks::DownloadChunks(quint8 type, quint32 address, const QByteArray &bytes, quint32 key)
    : type(type), address(address), bytes(bytes), key(key)
{
}

int DownloadChunks::count() const
{
    // Rounds up: 1025 bytes give 2 chunks, no bytes give 0.
    return (bytes.size() + ChunkSize - 1) / ChunkSize;
}

QByteArray DownloadChunks::chunk(int index) const
{
    // A view of the image's bytes: nothing is copied until the frame is made.
    const int offset = index * ChunkSize;
    // index must be below count(). With a zero key xorChunk hands this view back, so the result
    // must not outlive bytes.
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
    // Without chunks, count() - 1 would be no valid index. A keyed image of 1030 bytes gives 1024
    // + 8 = 1032.
    if (key == 0 || count() == 0)
        return bytes.size();
    // Only the last chunk can end inside a word.
    return qint64(count() - 1) * ChunkSize + carriedBytes(count() - 1);
}

QByteArray DownloadChunks::imageWireBytes(qint64 from, int size) const
{
    const qint64 end = qMin(from + size, wireSize());
    QByteArray wire;
    if (from < 0 || from >= end)
        return wire;
    if (key == 0)
        return bytes.mid(int(from), int(end - from));
    // Only the chunks that hold the range are transformed.
    wire.reserve(int(end - from));
    for (int i = int(from / ChunkSize); i < count() && qint64(i) * ChunkSize < end; ++i) {
        const QByteArray c = chunk(i);
        const qint64 begin = qint64(i) * ChunkSize;
        // Trims the chunk to the range: 100 bytes from 1000 take 1000 to 1023 of chunk 0, then 0
        // to 75 of chunk 1.
        const qint64 a = qMax(from, begin);
        const qint64 b = qMin(end, begin + c.size());
        wire += c.mid(int(a - begin), int(b - a));
    }
    return wire;
}
