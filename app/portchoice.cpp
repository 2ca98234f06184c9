/*
 * Tries a fixed order of preferences against the port list and returns the index of the first
 * entry that fits; names must match exactly, including case.
 */
#include "app/portchoice.h"

namespace
{

int indexOf(const QList<PortEntry> &entries, const QString &name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).name == name)
            return i;
    return -1;
}

} // namespace

int choosePort(const QList<PortEntry> &entries, const QString &current, const QString &forced,
               const QString &saved)
{
    // A current or forced name that is not listed falls through to the next rule.
    if (!current.isEmpty()) {
        const int i = indexOf(entries, current);
        if (i >= 0)
            return i;
    }
    if (!forced.isEmpty()) {
        const int i = indexOf(entries, forced);
        if (i >= 0)
            return i;
    }
    // Returns even when the name is not found, so that -1 stands and no other device is picked
    // instead.
    if (!saved.isEmpty())
        return indexOf(entries, saved);
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).named)
            return i;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).adapter)
            return i;
    return entries.isEmpty() ? -1 : 0;
}
