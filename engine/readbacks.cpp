/*
 * Cuts a byte range of target memory into whole-word reads and compares the answers with the bytes
 * expected, leaving out those read only for alignment.
 */
#include "engine/readbacks.h"

#include "protocol/commands.h"
#include "protocol/requests.h"

namespace
{

constexpr int WordSize = 4;                                     // bytes
constexpr int MaxReadBackBytes = MaxMemoryReadWords * WordSize; // bytes in one answer

} // namespace

QList<ReadBacks::Read> ReadBacks::covering(quint32 address, qint64 size)
{
    QList<Read> reads;
    // 64-bit arithmetic keeps a range that ends at the top of the 32-bit address space from
    // wrapping to 0.
    const quint64 begin = address;
    const quint64 end = begin + quint64(size);
    const quint64 readBegin = begin / WordSize * WordSize;
    const quint64 readEnd = (end + WordSize - 1) / WordSize * WordSize;
    // For 2 bytes at 0x20000001 the only read takes the word at 0x20000000, with skip 1 and size
    // 2.
    for (quint64 at = readBegin; at < readEnd; at += MaxReadBackBytes) {
        const quint64 pieceEnd = qMin(at + MaxReadBackBytes, readEnd);
        const quint64 from = qMax(at, begin);
        const quint64 to = qMin(pieceEnd, end);
        reads.append(Read{memoryReadRequest(quint32(at), quint16((pieceEnd - at) / WordSize)),
                          quint32(from), int(to - from), int(from - at)});
    }
    return reads;
}

bool ReadBacks::isShort(const TaskRun::ReadBack &check, const QByteArray &data)
{
    return data.size() < check.skip + check.expected.size();
}

int ReadBacks::firstDifference(const TaskRun::ReadBack &check, const QByteArray &data)
{
    // Negative when data ends before skip: the loop then does not run and the result is -1.
    const int n = qMin(int(check.expected.size()), int(data.size()) - check.skip);
    for (int i = 0; i < n; ++i)
        if (data.at(check.skip + i) != check.expected.at(i))
            return i;
    return -1;
}
