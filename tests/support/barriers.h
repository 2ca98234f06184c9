#pragma once

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The engine reads a few words at the RAM base whenever it must know the line is in step: after
// the handshake of a run whose past it does not know, before a frame that never goes twice, and
// after a run's last frame. Request logs without these barriers read as the operations' own
// frames.

// Words a barrier reads at most: a few drawn per run, and a few more to avoid lengths in use.
constexpr int MaxBarrierWords = 24;

// A memory read at the RAM base, the shape of every barrier.
inline bool isRamBaseRead(const QByteArray &request)
{
    const FrameView view(request);
    return view.hasHeader() && view.code() == Read && view.parameter() == ReadMemory &&
           view.word(0) == std::optional<quint32>(RamBaseAddress);
}

inline bool isBarrier(const QByteArray &request)
{
    return isRamBaseRead(request) && request.size() >= DataOffset + 6 &&
           readLe16(request.constData() + DataOffset + 4) <= MaxBarrierWords;
}

// The requests without the barriers. (A run whose own frame reads a few words at the RAM base
// would lose that frame too: tests read elsewhere, or more.)
inline QList<QByteArray> withoutBarriers(const QList<QByteArray> &requests)
{
    QList<QByteArray> kept;
    for (const QByteArray &request : requests)
        if (!isBarrier(request))
            kept << request;
    return kept;
}

// What stands for a barrier in a marked request log.
inline QByteArray barrierMark()
{
    return QByteArrayLiteral("barrier");
}

// The requests with every barrier replaced by barrierMark(), so that a log compares whatever
// length each barrier drew.
inline QList<QByteArray> barriersMarked(const QList<QByteArray> &requests)
{
    QList<QByteArray> marked;
    for (const QByteArray &request : requests)
        marked << (isBarrier(request) ? barrierMark() : request);
    return marked;
}
