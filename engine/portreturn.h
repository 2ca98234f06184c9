#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;
class SerialIOHelper;

// A port lost during a run, looked for until it is back: only the same device (one whose
// identity, a USB adapter's serial number, proves it) gets the rest of the run, under its name or
// another. Nothing is written to whatever else appears under the name.
class PortReturn : public QObject
{
    Q_OBJECT

public:
    PortReturn(SerialIOHelper *link, QObject *parent = nullptr);

    // Starts looking for the device last opened; false when nothing can prove that what comes
    // back is the same one.
    bool begin();
    void stop();

signals:
    // The same device is open again.
    void returned();
    // Not back in time, or another device under the name (why says which).
    void gone(QString why);

private:
    void tryOpen();

    SerialIOHelper *link;
    QTimer *retry;
    QElapsedTimer clock;
    QString identity;
};
