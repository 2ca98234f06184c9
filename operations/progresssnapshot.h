#pragma once

#include <QString>
#include <QtGlobal>

// How far a task run has got, in frames and in the image or memory bytes they carry.
struct ProgressSnapshot {
    QString phase;   // "write", "verify", "read" or "run": what the frame in flight does
    int percent = 0; // of the bytes (of the frames when the run carries none)
    int doneFrames = 0;
    int totalFrames = 0;
    qint64 doneBytes = 0;
    qint64 totalBytes = 0;
    double bytesPerSecond = 0; // since the target answered the handshake
    double secondsLeft = -1;   // at that speed; negative while unknown
};
