#include "operations/eraseblocks.h"

qint64 eraseBlocksLeft(quint32 address, quint32 baseAddress, quint16 blockTotal)
{
    if (address < baseAddress)
        return 0;
    const quint32 offset = address - baseAddress;
    return qint64(blockTotal) - qint64(offset / FlashBlockSize);
}
