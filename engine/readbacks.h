#pragma once

#include "engine/taskrun.h"
#include "protocol/frame.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Reading back what should be in the target's memory: the memory reads that cover a range, each
// with the bytes it must return, and the comparison of an answer against them.
namespace ReadBacks
{

// One memory read of a range: the answer's bytes from skip on are the range's size bytes from
// address on.
struct Read {
    Frame request;
    quint32 address = 0;
    int size = 0;
    int skip = 0;
};

// Whole words from the word holding the first byte to the one holding the last, in reads of at
// most the largest answer; only the range itself is compared. The memory areas start and end at
// word boundaries, so the reads never leave the range's area.
QList<Read> covering(quint32 address, qint64 size);

// The offset into check.expected of the first byte the answer's data does not hold as expected;
// -1 when all of it is as expected. Data shorter than the check is a short answer, not a
// difference: see isShort.
int firstDifference(const TaskRun::ReadBack &check, const QByteArray &data);
bool isShort(const TaskRun::ReadBack &check, const QByteArray &data);

} // namespace ReadBacks
