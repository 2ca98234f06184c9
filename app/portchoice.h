#pragma once

#include <QList>
#include <QString>

// One entry of the port list as the choice of the selected port sees it.
struct PortEntry {
    QString name;         // the entry's item data: system name or path
    bool named = false;   // named in the environment (BOOTLDR_PORTS, BOOTLDR_PORT)
    bool adapter = false; // a USB device: something is plugged in there
};

// The entry to select after the list is filled, or -1 for none: the entry chosen until now while
// it is listed; else the forced port (BOOTLDR_PORT, at start); else the saved port, and none when
// it is gone; with nothing saved, the first named port, else the first USB adapter, else the
// first entry. A system port without an adapter (ttyS0) is often one that nothing is wired to.
int choosePort(const QList<PortEntry> &entries, const QString &current, const QString &forced,
               const QString &saved);
