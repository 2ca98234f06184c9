#include "reassemblyproperty.h"

#include "link/responseassembler.h"
#include "protocol/frame.h"

#include <QByteArray>
#include <QList>

namespace
{

constexpr int MaxBodySize = 600; // bytes after a generated header
constexpr int MaxNoiseSize = 40; // bytes of one stretch of stray bytes
constexpr quint8 MagicFirstByte = 0xD4;

// Reads the fuzzer's bytes one at a time; zeros once they run out.
class ByteSource
{
public:
    ByteSource(const std::uint8_t *data, std::size_t size) : data(data), size(size) {}
    bool atEnd() const { return pos >= size; }
    quint8 byte() { return pos < size ? data[pos++] : 0; }
    quint16 word() { return quint16(byte() | (byte() << 8)); }
    QByteArray bytes(int count)
    {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out.append(char(byte()));
        return out;
    }

private:
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;
};

// Piece sizes: mostly small, now and then large.
class PieceSizes
{
public:
    explicit PieceSizes(quint32 seed) : state(seed | 1) {}
    int next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return 1 + int(state % 8 == 0 ? state % 2048 : state % 24);
    }

private:
    quint32 state;
};

QByteArray magic()
{
    QByteArray bytes;
    appendLe32(bytes, FrameMagic);
    return bytes;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(32).toHex(' '));
}

// Feeds stream piece by piece, checks every step and collects the responses taken.
QString feed(const QByteArray &stream, quint32 seed, QList<QByteArray> &found)
{
    static const QByteArray m = magic();
    PieceSizes pieces(seed);
    QByteArray buffer;
    qsizetype fed = 0;

    auto step = [&]() -> QString {
        const qsizetype start = fed - buffer.size(); // stream offset of buffer[0]
        QByteArray response;
        const auto outcome = ResponseAssembler::takeResponse(buffer, response);
        const qsizetype newStart = fed - buffer.size();
        if (buffer != stream.mid(newStart, buffer.size()))
            return QStringLiteral("kept bytes are not the tail of the stream");

        qsizetype skippedEnd = newStart;
        if (outcome == ResponseAssembler::Outcome::Complete) {
            const qsizetype at = newStart - response.size();
            if (at < start)
                return QStringLiteral("response overlaps bytes handed on before");
            if (response != stream.mid(at, response.size()))
                return QStringLiteral("response is not a stretch of the stream at %1").arg(at);
            if (!response.startsWith(m) || response.size() < HeaderSize ||
                response.size() != HeaderSize + readLe16(response.constData() + LengthOffset))
                return QStringLiteral("malformed response %1").arg(hex(response));
            found.append(response);
            skippedEnd = at;
        } else if (response.size() != 0) {
            return QStringLiteral("a response was given without Complete");
        }
        if (outcome == ResponseAssembler::Outcome::Searching && buffer.size() != 4)
            return QStringLiteral("searching kept %1 bytes").arg(buffer.size());
        if (outcome == ResponseAssembler::Outcome::NeedMore && buffer.size() >= HeaderSize &&
            !buffer.startsWith(m))
            return QStringLiteral("waits for more without a magic in front");

        // Skipped bytes never hold the start of a magic that was already there in full.
        const QByteArray skipped =
            stream.mid(start, qMin(skippedEnd - start + m.size() - 1, fed - start));
        const auto magicAt = skipped.indexOf(m);
        if (magicAt >= 0 && start + magicAt < skippedEnd)
            return QStringLiteral("skipped a magic at %1").arg(start + magicAt);
        return QString();
    };

    while (fed < stream.size()) {
        const int n = int(qMin<qsizetype>(pieces.next(), stream.size() - fed));
        buffer.append(stream.constData() + fed, n);
        fed += n;
        // The link looks once each time the port reports data.
        const QString problem = step();
        if (!problem.isEmpty())
            return problem;
    }
    // Then as often as there is something to hand on.
    for (qsizetype before = -1; before != found.size();) {
        before = found.size();
        const QString problem = step();
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

} // namespace

QString checkReassembly(const std::uint8_t *data, std::size_t size)
{
    ByteSource source(data, size);
    const quint8 mode = source.byte();
    const quint32 seed = quint32(source.word()) << 16 | source.word();

    if (mode % 2 == 0) {
        // Anything at all.
        const QByteArray stream = source.bytes(int(qMin<std::size_t>(size, 1 << 16)));
        QList<QByteArray> found;
        return feed(stream, seed, found);
    }

    // Responses with stray bytes between them; the stray bytes never begin a magic.
    QByteArray stream;
    QList<QByteArray> expected;
    while (!source.atEnd()) {
        const quint8 kind = source.byte();
        if (kind % 3 == 0) {
            QByteArray noise = source.bytes(kind / 3 % (MaxNoiseSize + 1));
            noise.replace(char(MagicFirstByte), char(MagicFirstByte + 1));
            stream.append(noise);
        } else {
            const quint16 length = source.word() % (MaxBodySize + 1);
            QByteArray response;
            appendLe32(response, FrameMagic);
            response.append(source.bytes(4)); // marker, status, parameter: not looked at
            appendLe16(response, length);
            response.append(source.bytes(2 + length)); // checksum, body: not looked at
            expected.append(response);
            stream.append(response);
        }
    }
    QList<QByteArray> found;
    const QString problem = feed(stream, seed, found);
    if (!problem.isEmpty())
        return problem;
    if (found.size() != expected.size())
        return QStringLiteral("found %1 of %2 responses").arg(found.size()).arg(expected.size());
    for (int i = 0; i < found.size(); ++i) {
        if (found.at(i) != expected.at(i))
            return QStringLiteral("response %1 differs: %2").arg(i).arg(hex(found.at(i)));
    }
    return QString();
}
