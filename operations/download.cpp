#include "operations/download.h"

#include "operations/numberparser.h"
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

std::optional<quint32> parseKeyText(const QString &text)
{
    // parseNumber would drop blanks silently; the key takes bare digits only.
    static const QRegularExpression keyPattern(
        QStringLiteral("\\A(?:0[xX])?([0-9a-fA-F]{1,8})\\z"));
    const QRegularExpressionMatch match = keyPattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint32 key = parseNumber(QLatin1String("0x") + match.captured(1), &ok);
    if (!ok)
        return std::nullopt;
    return key;
}
