/*
 * Turns addresses and byte ranges into counts and runs of whole Flash erase blocks.
 */
#include "operations/eraseblocks.h"

#include <QVector>

qint64 eraseBlocksLeft(quint32 address, quint32 baseAddress, quint16 blockTotal)
{
    if (address < baseAddress)
        return 0;
    const quint32 offset = address - baseAddress;
    // The division rounds down, so a partly passed block still counts; signed arithmetic lets an
    // address past the end go negative instead of wrapping.
    return qint64(blockTotal) - qint64(offset / FlashBlockSize);
}

QList<EraseRun> eraseRunsCovering(const QList<QPair<quint64, quint64>> &ranges)
{
    // One flag per block makes overlapping or unsorted ranges merge.
    QVector<bool> covered(FlashBlockCount, false);
    const quint64 flashEnd = memoryAreaEnd(Flash);
    for (const auto &range : ranges) {
        const quint64 begin = qMax<quint64>(range.first, FlashBaseAddress);
        const quint64 end = qMin(range.second, flashEnd);
        if (begin >= end)
            continue;
        // end is exclusive: with end - 1, a range stopping on a block boundary leaves the next
        // block unmarked.
        for (quint64 block = (begin - FlashBaseAddress) / FlashBlockSize;
             block <= (end - 1 - FlashBaseAddress) / FlashBlockSize; ++block)
            covered[int(block)] = true;
    }
    QList<EraseRun> runs;
    for (int block = 0; block < FlashBlockCount; ++block) {
        if (!covered.at(block))
            continue;
        if (!runs.isEmpty() && runs.last().address + runs.last().blocks * FlashBlockSize ==
                                   FlashBaseAddress + quint32(block) * FlashBlockSize)
            ++runs.last().blocks;
        else
            runs.append({FlashBaseAddress + quint32(block) * FlashBlockSize, 1});
    }
    return runs;
}
