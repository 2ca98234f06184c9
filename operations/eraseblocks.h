#pragma once

#include "protocol/commands.h"

#include <QList>
#include <QPair>
#include <QtGlobal>

// Whole erase blocks (FlashBlockSize bytes each) from the block that holds address to the end of
// an area of blockTotal blocks at baseAddress: the most that one erase from address may ask for.
// 0 or less when no block is left there (at or past the end), 0 below the area.
qint64 eraseBlocksLeft(quint32 address, quint32 baseAddress = FlashBaseAddress,
                       quint16 blockTotal = FlashBlockCount);

// What a download erases before its first chunk: nothing, the Flash blocks its images cover, or
// all of Flash.
enum class EraseScope { None, Images, All };

// One erase request's blocks: count blocks from the block at address.
struct EraseRun {
    quint32 address = 0;
    quint32 blocks = 0;
};

// The runs of consecutive Flash blocks that hold any byte of the ranges [begin, end), in address
// order, each as one request; the parts of ranges outside Flash are left out.
QList<EraseRun> eraseRunsCovering(const QList<QPair<quint64, quint64>> &ranges);
