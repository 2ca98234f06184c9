#pragma once

#include "engine/runoutcome.h"
#include "operations/downloadplan.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One task run as its summary and the run log tell it: what ran, where, how it ended, and what
// it carried in how long.
struct RunRecord {
    enum class Kind {
        Download,
        Erase,
        RegisterRead,
        RegisterWrite,
        MemoryRead,
        Boot,
        OtpTest,
        UartSetting,
        Other,
    };

    Kind kind = Kind::Other;
    QDateTime started; // local time
    QString port;      // system name; empty when none was chosen
    qint32 baud = 0;   // bits/s
    // A download's images (each with its size and CRC-32), and whether it was read back.
    QList<PlannedImage> images;
    bool verify = false;
    RunOutcome outcome = RunOutcome::Completed;
    QString reason;  // the engine's words for the end
    int retries = 0; // frames sent again
    qint64 doneBytes = 0;
    qint64 totalBytes = 0;     // image or memory bytes the run carries; 0 for none
    double seconds = 0;        // from the start to the end
    double bytesPerSecond = 0; // since the target answered; 0 when not measured
};

Q_DECLARE_METATYPE(RunRecord)
