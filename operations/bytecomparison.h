#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

// Where two blocks of bytes differ: the memory viewer's bytes against a file's, byte for byte
// from the start of each.
struct ByteComparison {
    static constexpr int DefaultMaxRanges = 1000; // runs of differing bytes listed

    qint64 differing = 0; // bytes that differ where both have one
    int first = -1;       // the first of them; -1 when none
    // Runs of differing bytes (offset, length), in order; at most maxRanges of them.
    QList<QPair<int, int>> ranges;
    bool rangesCut = false; // more runs differ than are listed
    qint64 shownSize = 0;
    qint64 otherSize = 0;

    bool same() const { return differing == 0 && shownSize == otherSize; }

    static ByteComparison compare(const QByteArray &shown, const QByteArray &other,
                                  int maxRanges = DefaultMaxRanges);
};
