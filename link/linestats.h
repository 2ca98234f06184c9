#pragma once

#include <QtGlobal>

// What the line showed since the link was last told to start counting: enough to tell a silent
// target from a wrong rate or a noisy line when no answer came.
struct LineStats {
    qint64 bytesReceived = 0; // every byte read from the port
    int badFrames = 0;        // frames whose header or body checksum was wrong
};
