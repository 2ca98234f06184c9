// Ports named by what they are (usb-serial:, usb-path:, all-usb) and where a USB adapter is
// plugged in, read from a sysfs tree.

#include "operations/portidentity.h"
#include "operations/usbportlocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPortIdentity : public QObject
{
    Q_OBJECT

private slots:
    void portIdentities_data();
    void portIdentities();
    void usbLocationFromSysfs();

private:
    // Holds the made-up sysfs tree; QTemporaryDir deletes it when the test object is destroyed.
    QTemporaryDir dir;
};

// The expected locations refer to the port list in portIdentities(), so a change to that list has
// to be matched here.
void TestPortIdentity::portIdentities_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("locations"); // empty: refused

    QTest::newRow("by serial number") << "usb-serial:A9XK2" << QStringList{"/dev/ttyUSB1"};
    QTest::newRow("by interface") << "usb-path:1-1.3:1.1" << QStringList{"/dev/ttyUSB3"};
    QTest::newRow("by device of one interface") << "usb-path:1-1.2" << QStringList{"/dev/ttyUSB1"};
    // A device without an interface number is enough only while it has a single port: 1-1.2 leads
    // to ttyUSB1, but 1-1.3 fits both ttyUSB2 and ttyUSB3 and is refused.
    QTest::newRow("by device of two interfaces") << "usb-path:1-1.3" << QStringList();
    QTest::newRow("serial number absent") << "usb-serial:NONE" << QStringList();
    // ttyUSB2 and ttyUSB3 share this serial number, and an ambiguous one is refused instead of
    // taking the first match.
    QTest::newRow("serial number on two ports") << "usb-serial:TWIN" << QStringList();
    // The order is that of the port list; ttyS0, which has no USB location, stays out.
    QTest::newRow("every adapter")
        << "all-usb" << QStringList{"/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"};
    QTest::newRow("a path") << "/dev/ttyS0" << QStringList{"/dev/ttyS0"};
    QTest::newRow("a name") << "ttyUSB2" << QStringList{"/dev/ttyUSB2"};
    // A path missing from the list is passed through as given, so ports the system does not
    // enumerate can still be used.
    QTest::newRow("a path nobody lists") << "/tmp/pty" << QStringList{"/tmp/pty"};
}

void TestPortIdentity::portIdentities()
{
    QFETCH(QString, given);
    QFETCH(QStringList, locations);
    const QList<KnownPort> ports = {
        {"ttyS0", "/dev/ttyS0", "", true, false, "", ""},
        {"ttyUSB1", "/dev/ttyUSB1", "FT232R", true, true, "A9XK2", "1-1.2:1.0"},
        {"ttyUSB2", "/dev/ttyUSB2", "CP2105", true, true, "TWIN", "1-1.3:1.0"},
        {"ttyUSB3", "/dev/ttyUSB3", "CP2105", true, true, "TWIN", "1-1.3:1.1"},
    };
    QString error;
    const std::optional<QList<KnownPort>> found = PortIdentity::resolve(given, ports, &error);
    // A refusal is an empty optional, not an empty list; the two must not be mixed up by callers.
    QCOMPARE(found.has_value(), !locations.isEmpty());
    if (!found) {
        // The message has to quote what was given, so that the user sees which name failed.
        QVERIFY2(error.contains(given), qPrintable(error));
        return;
    }
    QStringList got;
    for (const KnownPort &port : *found)
        got << port.location;
    QCOMPARE(got, locations);
}

void TestPortIdentity::usbLocationFromSysfs()
{
    // A tree laid out as Linux's: a USB serial converter's tty below its interface, an ACM
    // interface as the tty's device, and a built-in UART.
    const QString sys = dir.filePath("sys");
    const QString usb = sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
    QVERIFY(QDir().mkpath(usb + "/1-1.4:1.0/ttyUSB0/tty/ttyUSB0"));
    QVERIFY(QDir().mkpath(usb + "/1-1.4:1.2/tty/ttyACM0"));
    QVERIFY(QDir().mkpath(sys + "/devices/platform/serial8250/tty/ttyS0"));
    QVERIFY(QDir().mkpath(sys + "/class/tty/ttyUSB0"));
    QVERIFY(QDir().mkpath(sys + "/class/tty/ttyACM0"));
    QVERIFY(QDir().mkpath(sys + "/class/tty/ttyS0"));
    // This link ends one level below the interface directory, the ttyACM0 link at the interface
    // itself. Both depths must give the interface's name.
    QVERIFY(QFile::link(usb + "/1-1.4:1.0/ttyUSB0", sys + "/class/tty/ttyUSB0/device"));
    QVERIFY(QFile::link(usb + "/1-1.4:1.2", sys + "/class/tty/ttyACM0/device"));
    QVERIFY(QFile::link(sys + "/devices/platform/serial8250", sys + "/class/tty/ttyS0/device"));
#ifdef Q_OS_LINUX
    QCOMPARE(usbPortLocation("ttyUSB0", sys), QStringLiteral("1-1.4:1.0"));
    QCOMPARE(usbPortLocation("ttyACM0", sys), QStringLiteral("1-1.4:1.2"));
#endif
    // The device link leads to a platform device with no USB interface above it, so the location
    // is empty.
    QCOMPARE(usbPortLocation("ttyS0", sys), QString());
    // No entry exists for this name under class/tty; that too gives an empty string.
    QCOMPARE(usbPortLocation("pts/3", sys), QString());
}

QTEST_GUILESS_MAIN(TestPortIdentity)
#include "tst_portidentity.moc"
