/*
 * Admits boards by counting running ones as if they had passed, until settle() decides.
 */
#include "station/stationquota.h"

StationQuota::StationQuota(int limit, QObject *parent) : QObject(parent), cap(qMax(limit, 1)) {}

bool StationQuota::take()
{
    if (!hasRoom())
        return false;
    ++running;
    emit changed();
    return true;
}

void StationQuota::settle(bool passed)
{
    if (running > 0)
        --running;
    if (passed)
        ++passes;
    emit changed();
    // Equality, since passes only grows: reached() is emitted once.
    if (passed && passes == cap)
        emit reached();
}
