#include "operations/imagedata.h"

bool ImageData::add(quint64 address, const QByteArray &bytes, quint64 *overlap)
{
    if (bytes.isEmpty())
        return true;
    const quint64 end = address + quint64(bytes.size());

    // Only the neighbours can overlap: the last piece starting at or before the address, and
    // the first one starting after it.
    auto next = pieces.upperBound(address);
    if (next != pieces.begin()) {
        const auto previous = std::prev(next);
        if (previous.key() + quint64(previous.value().size()) > address) {
            if (overlap)
                *overlap = address;
            return false;
        }
    }
    if (next != pieces.end() && next.key() < end) {
        if (overlap)
            *overlap = next.key();
        return false;
    }
    pieces.insert(next, address, bytes);
    return true;
}

QMap<quint64, QByteArray> ImageData::runs() const
{
    // Sizes first, so that each run is allocated once however many pieces it joins.
    QMap<quint64, qint64> sizes;
    quint64 runStart = 0;
    quint64 runEnd = 0;
    for (auto it = pieces.cbegin(); it != pieces.cend(); ++it) {
        if (sizes.isEmpty() || it.key() != runEnd)
            runStart = it.key();
        runEnd = it.key() + quint64(it.value().size());
        sizes[runStart] = qint64(runEnd - runStart);
    }

    QMap<quint64, QByteArray> result;
    auto run = result.end();
    for (auto it = pieces.cbegin(); it != pieces.cend(); ++it) {
        if (sizes.contains(it.key())) {
            run = result.insert(it.key(), QByteArray());
            run.value().reserve(int(sizes.value(it.key())));
        }
        run.value().append(it.value());
    }
    return result;
}
