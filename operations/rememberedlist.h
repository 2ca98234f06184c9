#pragma once

#include "operations/downloadplan.h"
#include "protocol/commands.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The image list as the window keeps it from one start to the next: every row (file, type,
// address, format and which of a file's images it is), the chosen tab and the options row.
// Never the key, nor any image's bytes.
struct RememberedList {
    QList<DownloadImage> images; // without bytes
    quint8 tab = Flash;          // a MemoryType, or NoMemoryType when no tab is chosen
    bool autoBoot = true;
    bool encrypt = false; // encryption was chosen; the key is typed again

    // As the settings keep it: compact JSON.
    QByteArray toJson() const;
    // Text that is not such a list, or rows with values out of range, give an empty list (or
    // leave those rows out).
    static RememberedList fromJson(const QByteArray &text);

    // The file names of rows whose file is no longer there, each once; and the list without
    // those rows.
    QStringList missingFiles() const;
    RememberedList present() const;
};
