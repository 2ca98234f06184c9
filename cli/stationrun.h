#pragma once

#include "station/stationport.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class Reporter;

// bootldr run on all its ports at once, one StationPort each, until every one is done (once, or
// after Ctrl-C when looping). Returns the exit code: the highest of all boards (and of a counter
// or report that could not be written) when each port runs once; for a loop, 0 when Ctrl-C ended
// it (its boards' results are in their lines and the report), else the highest code of the
// ports that stopped on their own.
class StationRun : public QObject
{
    Q_OBJECT

public:
    // givenPorts: the ports as -p gave them (a name or path, usb-serial:..., usb-path:...,
    // all-usb).
    StationRun(const QStringList &givenPorts, JobStation &station, Reporter &reporter,
               const StationPort::Setup &setup, QObject *parent = nullptr);
    ~StationRun() override;

    // Runs until every port is done; 2 (nothing sent) when the ports cannot be told apart.
    int exec();
    // Ctrl-C (SIGINT), SIGTERM or SIGHUP: a single run whose board was interrupted ends with
    // 128 + signalNumber.
    void stop(int signalNumber);

private:
    // The ports as given, with all-usb in its adapters' places; false (and a usage error) when two
    // name the same port.
    bool expand(QStringList *places);

    QStringList givenPorts;
    JobStation &station;
    Reporter &reporter;
    StationPort::Setup setup;
    std::vector<std::unique_ptr<StationPort>> ports;
    bool stopping = false;
    int stopSignal = 0;
};
