#pragma once

#include "operations/downloadplan.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The images named on the command line as FILE[@ADDR], loaded by the core's image loader. The
// text after the last '@' must be a number, unless the whole argument names a file.
//
// HEX, S-record and ELF files carry their own addresses and memory types. A raw file is placed as
// in the window's image list: at ADDR, else at the address its file name gives (app_0x2000.bin),
// else at the base of its memory type. Its type is --type, else that of the area holding ADDR,
// else Flash (the image list's first choice); it is read only when it fits that area.
class ImageSelection
{
    Q_DECLARE_TR_FUNCTIONS(ImageSelection)

public:
    // Loads every file; false with the reason (naming the file) when one cannot be used.
    // type: the memory type given with --type, NoMemoryType when none is.
    bool load(const QStringList &arguments, quint8 type, QString *error);

    const QList<DownloadImage> &images() const { return loaded; }
    // One line per image: file, memory type, address and size.
    QStringList descriptions() const;
    // The memory type of the first image, NoMemoryType when there is none.
    quint8 firstType() const;

private:
    QList<DownloadImage> loaded;
};
