/*
 * Walks the common length of two byte blocks once, counting unequal bytes and gathering neighbours
 * into runs; a difference in length shows only in the recorded sizes.
 */
#include "operations/bytecomparison.h"

ByteComparison ByteComparison::compare(const QByteArray &shown, const QByteArray &other,
                                       int maxRanges)
{
    ByteComparison result;
    result.shownSize = shown.size();
    result.otherSize = other.size();
    const int common = int(qMin(shown.size(), other.size()));
    const char *a = shown.constData();
    const char *b = other.constData();
    int runStart = -1;
    auto endRun = [&](int end) {
        if (runStart < 0)
            return;
        // Runs past the limit are not listed, yet differing still counts their bytes.
        if (result.ranges.size() < maxRanges)
            result.ranges.append({runStart, end - runStart});
        else
            result.rangesCut = true;
        runStart = -1;
    };
    for (int i = 0; i < common; ++i) {
        if (a[i] == b[i]) {
            endRun(i);
            continue;
        }
        ++result.differing;
        if (result.first < 0)
            result.first = i;
        if (runStart < 0)
            runStart = i;
    }
    // A run reaching the common end meets no equal byte to close it.
    endRun(common);
    return result;
}
