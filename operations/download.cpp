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

QList<QByteArray> buildDownloadFrames(quint32 loadAddress, quint8 type, const QString &path,
                                      quint32 key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    QList<QByteArray> frames;
    bool first = true;
    for (;;) {
        QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty())
            break;
        chunk = xorChunk(chunk, key);
        frames.append(downloadChunkRequest(type, first, loadAddress, chunk));
        first = false;
    }
    // A file that fails half-way is not sent in part.
    if (file.error() != QFileDevice::NoError)
        return {};
    return frames;
}

QList<QByteArray> buildDownloadFramesFromBytes(quint32 loadAddress, quint8 type,
                                               const QByteArray &bytes, quint32 key)
{
    QList<QByteArray> frames;
    frames.reserve(int((bytes.size() + ChunkSize - 1) / ChunkSize));
    for (int offset = 0; offset < bytes.size(); offset += ChunkSize)
        frames.append(downloadChunkRequest(type, offset == 0, loadAddress,
                                           xorChunk(bytes.mid(offset, ChunkSize), key)));
    return frames;
}

QByteArray downloadChunkImageBytes(const QByteArray &frame)
{
    const FrameView view(frame);
    const int skip = (view.parameter() & FirstChunkFlag) ? 4 : 0;
    return view.data().mid(skip);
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
