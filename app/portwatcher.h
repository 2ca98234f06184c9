#pragma once

#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Reports serial devices coming and going, from udev events of the "tty" subsystem on Linux.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PortWatcher(QObject *parent = nullptr);
    ~PortWatcher() override;

    // True when device events are being received from the system.
    bool isMonitoring() const;

signals:
    // A serial device was added or removed: the list of ports is out of date. Without udev
    // events (other systems, containers) only its other emitters raise it.
    void portsChanged();

private slots:
    void readDeviceEvent();

private:
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};
