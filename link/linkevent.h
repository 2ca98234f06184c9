#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// One thing the link did on the line, for frame traces: a frame written, a response taken, bytes
// or frames thrown away, or a note about the port.
struct LinkEvent {
    enum class Kind {
        Sent,     // a request frame was written
        Received, // a response was taken as the answer to the frame in flight
        Late,     // a whole response that answers no frame in flight: dropped
        Noise,    // a frame with a wrong checksum, or bytes that form no frame: dropped
        Note,     // something about the port (opened, low-latency mode, closed, lost)
    };

    Kind kind = Kind::Note;
    QByteArray bytes;
    QString note;
    qint64 steadyNs = 0; // when it happened, on the steady clock (std::chrono::steady_clock)
};

Q_DECLARE_METATYPE(LinkEvent)
