#pragma once

#include "protocol/commands.h"

#include <QByteArray>
#include <QtGlobal>

// One contiguous run of image bytes with the address it goes to and the memory type of its area.
struct LoadedImage {
    quint8 memoryType = NoMemoryType;
    quint32 address = 0;
    QByteArray bytes;

    bool operator==(const LoadedImage &other) const
    {
        return memoryType == other.memoryType && address == other.address && bytes == other.bytes;
    }
    bool operator!=(const LoadedImage &other) const { return !(*this == other); }
};
