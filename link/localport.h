#pragma once

#include "link/linkport.h"

#include <QSerialPort>
#include <QStringList>

#include <functional>

// A serial port of this machine (a USB adapter, an on-board UART, a pseudo-terminal): opened
// read-write and locked against other programs, its input flushed at opening, low latency asked
// of its driver, every frame written whole in one system call where the system allows it.
class LocalPort : public LinkPort
{
    Q_OBJECT

public:
    explicit LocalPort(QObject *parent = nullptr);

    void setName(const QString &name) override;
    QString name() const override { return givenName; }
    bool isOpen() const override { return port->isOpen(); }
    bool open(QString *error) override;
    void close() override;
    bool setBaudRate(qint32 baud, QString *why = nullptr) override;
    qint32 baudRate() const override { return port->baudRate(); }
    bool writeFrame(const QByteArray &frame, QString *failure) override;
    qint64 readInto(QByteArray &buffer) override;
    bool setLine(LineSequence::Step::Kind line, bool level, QString *why) override;
    QString identity() const override { return openedIdentity; }
    QStringList takeOpenNotes() override;

    // The system's name of the port whose USB adapter has this serial number; empty when none
    // has (or the number is empty).
    static QString portWithSerialNumber(const QString &serialNumber);
    // How a port's identity is found (its USB serial number, from the system's list of ports).
    // Tests give devices the system does not list (pseudo-terminals) one of their own.
    using IdentityLookup = std::function<QString(const QString &portName)>;
    static void setIdentityLookup(IdentityLookup lookup);

private:
    void onError(QSerialPort::SerialPortError code);
    void requestLowLatency();

    QSerialPort *port;
    QString givenName;        // as set (QSerialPort keeps a shortened form of some paths)
    QString openedIdentity;   // of the device open now (or last open)
    QString identityOf;       // the port name openedIdentity was looked up for
    bool closing = false;     // errors reported by close itself are not new failures
    bool settingLine = false; // a refused modem line is no failure of the port
    bool writing = false;     // a failure seen while writing is the write's
    QString writeFailure;
    QStringList openNotes;
};
