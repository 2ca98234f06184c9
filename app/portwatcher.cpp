#include "portwatcher.h"

#include <QSocketNotifier>

#ifdef BOOTLDR_HAVE_UDEV
#include <libudev.h>

#include <cstring>
#endif

PortWatcher::PortWatcher(QObject *parent) : QObject(parent)
{
#ifdef BOOTLDR_HAVE_UDEV
    context = udev_new();
    if (!context)
        return;
    // Events of the "udev" source arrive once the device node exists and has its permissions.
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor)
            udev_monitor_unref(monitor);
        monitor = nullptr;
        return;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // By name: the signal is overloaded in Qt 5.15 and private, so no pointer can pick one.
    connect(notifier, SIGNAL(activated(QSocketDescriptor, QSocketNotifier::Type)), this,
            SLOT(readDeviceEvent()));
#endif
}

PortWatcher::~PortWatcher()
{
    delete notifier;
#ifdef BOOTLDR_HAVE_UDEV
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
#endif
}

bool PortWatcher::isMonitoring() const
{
    return notifier != nullptr;
}

void PortWatcher::readDeviceEvent()
{
#ifdef BOOTLDR_HAVE_UDEV
    udev_device *device = udev_monitor_receive_device(monitor);
    if (!device)
        return;
    const char *action = udev_device_get_action(device);
    const bool changed =
        action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
    udev_device_unref(device);
    if (changed)
        emit portsChanged();
#endif
}
