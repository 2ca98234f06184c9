#pragma once

#include <QtGlobal>

// What the line showed since the link was last told to start counting: enough to tell a silent
// target from a wrong rate or a noisy line when no answer came.
struct LineStats {
    qint64 bytesReceived = 0; // every byte read from the port
    qint64 frameBytes = 0;    // bytes of those that formed whole frames with valid checksums
    int badFrames = 0;        // frames whose header or body checksum was wrong

    // Bytes came that formed no frame: the target talks at another rate, most likely.
    bool garbage() const { return bytesReceived > frameBytes; }
};
