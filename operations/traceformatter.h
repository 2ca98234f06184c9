#pragma once

#include "link/linkevent.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Writes what the link did as one line of a frame trace: the milliseconds since the start, the
// direction, the request's code by name, the parameter, the status of an answer and the bytes in
// hexadecimal. An answer is named after the request in flight, which it answers.
class TraceFormatter
{
public:
    // startNs: the steady clock (std::chrono::steady_clock) at the program's start. With keyed,
    // only the 12 header bytes of a frame are shown: a download's payload, and the read-back of
    // it, carry the image bytes transformed with the key, which for bytes of zeros is the key.
    TraceFormatter(qint64 startNs, bool keyed);

    QString line(const LinkEvent &event);

    // The name of the request a frame carries ("handshake", "download", "memory-read", ...).
    static QString requestName(const QByteArray &request);

private:
    QString bytesText(const QByteArray &bytes) const;

    qint64 startNs = 0;
    bool keyed = false;
    QByteArray inFlight; // the last request written
};
