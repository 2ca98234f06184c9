#pragma once

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The engine reads a few words at the RAM base after the handshake of a run whose past it does
// not know (a port just opened): a barrier that drains late answers. Request logs without them
// read as the operations' own frames.

// A memory read at the RAM base, the shape of every barrier.
inline bool isRamBaseRead(const QByteArray &request)
{
    const FrameView view(request);
    return view.hasHeader() && view.code() == Read && view.parameter() == ReadMemory &&
           view.word(0) == std::optional<quint32>(RamBaseAddress);
}

// The requests without the barriers that follow a handshake. (A run without a barrier whose
// first frame reads at the RAM base would lose that frame too: tests read elsewhere.)
inline QList<QByteArray> withoutOpeningBarriers(const QList<QByteArray> &requests)
{
    QList<QByteArray> kept;
    for (int i = 0; i < requests.size(); ++i) {
        const bool afterHandshake = i > 0 && FrameView(requests.at(i - 1)).hasHeader() &&
                                    FrameView(requests.at(i - 1)).code() == Handshake;
        if (afterHandshake && isRamBaseRead(requests.at(i)))
            continue;
        kept << requests.at(i);
    }
    return kept;
}
