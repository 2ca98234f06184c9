#pragma once

#include <QString>

// One serial port the tool offers: one the system lists, or one named in BOOTLDR_PORTS.
struct KnownPort {
    QString name;        // what the port is chosen by (the system's port name, or the path)
    QString location;    // the device's path, e.g. /dev/ttyUSB0
    QString description; // the system's description; empty for ports it does not list
    bool listedBySystem = true;
    bool adapter = false; // a USB device the system knows by its vendor: something is plugged in

    // What identifies a USB adapter (PortIdentity).
    QString serialNumber{}; // the USB adapter's serial number; empty when unknown
    QString usbPath{};      // where it is plugged in (usbPortLocation); empty when unknown
};
