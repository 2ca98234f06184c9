#pragma once

#include "engine/runoutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// How a command ended on one port, with what the target sent back.
struct TargetResult {
    QString port;
    RunOutcome outcome = RunOutcome::Completed;
    int exitCode = 0;
    QString message;    // the engine's last word on the run, or why it never started
    int handshakes = 0; // handshake frames until the target answered (the command's run)
    QByteArray memory;  // the data of the memory reads, in order
    std::optional<quint32> registerValue;
    qint32 baud = 0; // the rate the target talks at afterwards (bits/s)
    // The rate (bits/s) the command's frames went at last: with a faster rate, the rung of the
    // ladder that carried the download; 0 when none went.
    qint32 carriedBaud = 0;
    int retries = 0;    // frames sent again after a lost or damaged answer, over the whole run
    int retryLimit = 0; // retries allowed a frame
    int framesDone = 0; // frames of the command's run answered
    int framesTotal = 0;
    qint64 bytesDone = 0; // image or memory bytes of those frames
    qint64 bytesTotal = 0;
    bool verified = false; // every read-back matched
    // The command's run reached a target (a handshake was answered): from then on its frames
    // may have reached the board, the one in flight at the end included.
    bool reached = false;
    // The port went away during the command, whatever came back under its name afterwards.
    bool portLost = false;
    qint64 elapsedMs = 0;

    bool ok() const { return exitCode == 0; }
};
