#pragma once

#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Reports serial devices coming and going. On Linux it listens to udev events of the "tty"
// subsystem; elsewhere (and where no udev daemon runs) the signal comes only from its emitters.
class PortWatcher : public QObject
{
    Q_OBJECT

public:
    explicit PortWatcher(QObject *parent = nullptr);
    ~PortWatcher() override;

    // True when device events are being received from the system.
    bool isMonitoring() const;

signals:
    // A serial device was added or removed: the list of ports is out of date.
    void portsChanged();

private slots:
    void readDeviceEvent();

private:
    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};
