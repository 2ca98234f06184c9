#pragma once

#include "engine/taskrun.h"
#include "link/linesequence.h"
#include "protocol/frame.h"

#include <QList>
#include <QtGlobal>

#include <optional>

// What a command asks of every target: the request frames of its task run, checked the way the
// window checks them, and how the run is framed (a faster rate around a download).
struct TargetJob {
    // Switching the target and the port to a faster rate for the run, and back after it.
    struct FastBaud {
        qint32 baud = 0;    // bits/s
        int clockIndex = 0; // clock source entry: 0 default, 1 RC 24M, 2 XTAL 24M, 3 DPLL 48M
    };

    FrameList frames;
    QList<TaskRun::ReadBack> readBacks;
    // The rate a UART setting request of the run switches to (the uart command, a register
    // write to the UART setting register).
    std::optional<qint32> pendingBaud;
    std::optional<FastBaud> fastBaud;
    // Times a frame is sent again after its answer was lost or damaged; 0 never.
    int retries = TaskRun::DefaultRetries;
    bool endsWithBoot = false; // the last frame starts the target's program
    // Download payloads (and their read-backs) carry bytes transformed with a key: traces leave
    // them out, since bytes of zeros would show the key itself.
    bool keyed = false;
    // Not empty when the command has nothing to send (a UART rate the target uses already, its
    // clock source unchanged): no target is contacted, and every port's result says this.
    QString nothingToSend;
    // Modem-line steps before the first handshake and after the last run (--before, --after).
    LineSequence linesBefore;
    LineSequence linesAfter;
};
