#pragma once

#include "engine/framelist.h"
#include "link/linesequence.h"
#include "protocol/frame.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <optional>

// One task run as an operation hands it to the engine: the request frames in the order they go
// out, the port to use, and what the answers are checked against.
struct TaskRun {
    // Bytes that a memory read of the run must return (verification by read-back).
    struct ReadBack {
        int frame = -1;      // index into frames of the memory read
        quint32 address = 0; // where expected starts on the target
        QByteArray expected; // what must come back
        int skip = 0;        // bytes of the answer before expected (a read starts at a word)
    };

    FrameList frames;
    QString portName; // system name of the chosen port; empty when none is chosen
    qint32 baud = 0;  // bits/s of the chosen rate; applied only when the port changes
    // The port is set to baud even when it is in use already (a probe of the rate the target
    // may have switched to).
    bool applyBaud = false;
    // Handshake frames before the run gives up; 0 for the engine's own limit.
    int handshakeLimit = 0;
    // The rate to follow once a UART setting request of this run is acknowledged; without it the
    // engine keeps the one given last.
    std::optional<qint32> pendingBaud;
    QList<ReadBack> readBacks; // in frame order
    // Times a frame is sent again after its answer was lost or damaged (a time-out, a frame with
    // wrong checksums, status 1 or 2, the port lost and back within 5 s); 0 never.
    static constexpr int DefaultRetries = 2;
    int retries = DefaultRetries;
    // A line of the operation's own, shown right after the engine's first lines of the run
    // ("正在连接设备", and "请检查设备连接" when no port is chosen).
    QString announcement;
    // Modem-line steps driven once the port is open, before the first handshake, and when the run
    // has ended (whatever its end), before the end is reported.
    LineSequence linesBefore;
    LineSequence linesAfter;
    // False: no handshake and no frames, only the line sequences (a board reset after a
    // command's last run).
    bool connect = true;
};

Q_DECLARE_METATYPE(TaskRun)
