#pragma once

#include "link/linesequence.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The byte pipe to one target's UART as the link uses it: opened and locked, written one whole
// frame at a time, read, set to a rate, its modem lines driven. The link does not know what is
// behind it. Lives on the link's thread and is used only there.
class LinkPort : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The name the port is opened by; a new name closes the port first.
    virtual void setName(const QString &name) = 0;
    virtual QString name() const = 0;
    virtual bool isOpen() const = 0;
    // Opens the port if it is closed and drops what waited in it before; false with the reason
    // (in the run's language) when it cannot be.
    virtual bool open(QString *error) = 0;
    virtual void close() = 0;
    // Bits/s; applied at once when open, else at the next open. False when the port refuses it
    // (*why then says so).
    virtual bool setBaudRate(qint32 baud, QString *why = nullptr) = 0;
    virtual qint32 baudRate() const = 0;
    // Writes the whole frame; false with the reason when the port failed under it.
    virtual bool writeFrame(const QByteArray &frame, QString *failure) = 0;
    // Appends what has arrived to buffer; the number of bytes.
    virtual qint64 readInto(QByteArray &buffer) = 0;
    // Sets a modem line (LineSequence::Step::Kind::Dtr or Rts); false with the reason when the
    // port refuses it (the port stays usable).
    virtual bool setLine(LineSequence::Step::Kind line, bool level, QString *why) = 0;
    // What proves that the device now open is the one opened before (a USB adapter's serial
    // number); empty when nothing can prove it.
    virtual QString identity() const = 0;
    // Lines about the opening worth a trace (low-latency mode, ...), taken once after open.
    virtual QStringList takeOpenNotes() { return {}; }
    // Milliseconds a byte takes to the device and back beyond the line itself (a network port's
    // round trip, measured at opening); 0 for a port of this machine.
    virtual int roundTripMs() const { return 0; }
    // Whether the link closes the port when an answer does not come (it is opened afresh, its
    // input dropped, for the next frame).
    virtual bool closedAfterTimeout() const { return true; }

signals:
    void readyRead();
    // The open port failed under the link (adapter unplugged, far end gone); it is closed.
    void failed(QString reason);
};
