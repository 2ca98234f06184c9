#pragma once

#include "protocol/commands.h"

#include <QtGlobal>

// Whole erase blocks (FlashBlockSize bytes each) from the block that holds address to the end of
// an area of blockTotal blocks at baseAddress: the most that one erase from address may ask for.
// 0 or less when no block is left there (at or past the end), 0 below the area.
qint64 eraseBlocksLeft(quint32 address, quint32 baseAddress = FlashBaseAddress,
                       quint16 blockTotal = FlashBlockCount);
