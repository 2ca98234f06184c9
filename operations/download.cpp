#include "operations/download.h"

#include "operations/numberparser.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QFile>
#include <QRegularExpression>

QByteArray xorChunk(const QByteArray &chunk, quint32 key)
{
    if (key == 0)
        return chunk;
    QByteArray out = chunk;
    const int partial = out.size() % 4;
    if (partial != 0)
        out.append(4 - partial, '\0');
    for (int i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<char>(static_cast<quint8>(out.at(i)) ^ ((key >> (8 * (i % 4))) & 0xFF));
    return out;
}

namespace
{

// One download request: the chunk transformed with the key, the address on the first chunk only.
QByteArray chunkFrame(quint8 type, bool first, quint32 loadAddress, const QByteArray &chunk,
                      quint32 key)
{
    return downloadChunkRequest(type, first, loadAddress, xorChunk(chunk, key));
}

// Where a download request's image bytes start: after the load address on a first chunk.
int imageBytesOffset(const QByteArray &frame)
{
    return DataOffset + ((FrameView(frame).parameter() & FirstChunkFlag) ? 4 : 0);
}

} // namespace

QList<QByteArray> buildDownloadFrames(quint32 loadAddress, quint8 type, const QString &path,
                                      quint32 key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    // Read a chunk at a time: nothing but the frames is kept in memory.
    QList<QByteArray> frames;
    bool first = true;
    for (;;) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            break;
        frames.append(chunkFrame(type, first, loadAddress, chunk, key));
        first = false;
    }
    // A file that fails half-way is not sent in part.
    if (file.error() != QFileDevice::NoError)
        return {};
    return frames;
}

QByteArray downloadChunkImageBytes(const QByteArray &frame)
{
    return frame.mid(imageBytesOffset(frame));
}

int downloadChunkImageSize(const QByteArray &frame)
{
    return qMax(0, frame.size() - imageBytesOffset(frame));
}

QList<QByteArray> buildDownloadFrames(const LoadedImage &image, quint32 key)
{
    QList<QByteArray> frames;
    for (int offset = 0; offset < image.bytes.size(); offset += ChunkSize)
        frames.append(chunkFrame(image.memoryType, offset == 0, image.address,
                                 image.bytes.mid(offset, ChunkSize), key));
    return frames;
}

QString keyPattern()
{
    return QStringLiteral("^(?:0x|0X)?[0-9a-fA-F]{1,8}$");
}

std::optional<quint32> parseKeyText(const QString &text)
{
    // parseNumber would drop blanks silently; the key takes bare digits only. The match must
    // cover the whole text ("$" alone would also accept a final newline).
    static const QRegularExpression key(keyPattern());
    const QRegularExpressionMatch match = key.match(text);
    if (!match.hasMatch() || match.capturedLength(0) != text.size())
        return std::nullopt;
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    bool ok = false;
    const quint32 value = parseNumber(QLatin1String("0x") + digits, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}
