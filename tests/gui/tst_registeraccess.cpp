// The register panel of the main window: input checks and the frames it queues.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "protocol/frame.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A window whose task runs stop at once for want of a port, leaving the queued frame in place.
struct Panel {
    // Index -1 leaves the combo box with no current item, so a run started from this panel has no
    // port to open. Clearing the address gives each test the same empty field to start from. The
    // window member is already built when this body runs, so the settings location must be set
    // before a Panel is created.
    Panel()
    {
        part<QComboBox>(window, "portCombo")->setCurrentIndex(-1);
        address()->setText(QString());
    }
    QLineEdit *address() const { return part<QLineEdit>(window, "regAddrEdit"); }
    QLineEdit *value() const { return part<QLineEdit>(window, "regValEdit"); }
    QString status() const { return part<QStatusBar>(window, "statusbar")->currentMessage(); }
    // Returns the list by value, so each call is a snapshot of the queue at that moment.
    QList<Frame> queue() const { return window.queuedFrames(); }
    // click() does nothing on a disabled button and reports no error, so a test that clicks twice
    // must first wait for the button to be enabled again.
    void click(const char *button) { part<QPushButton>(window, button)->click(); }

    BootldrTool window;
};

} // namespace

// Qt Test runs initTestCase() once before the tests, then calls each test once per row of the slot
// with the same name plus "_data". Each row gets a Panel of its own, so no queue or field text
// carries over.
class TestRegisterAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badInputQueuesNothing_data();
    void badInputQueuesNothing();
    void queuedFrame_data();
    void queuedFrame();
    void readValueWrittenBack();
    void clickReplacesQueue();

private:
    // Removed with its contents when the test object is destroyed, so the settings directory
    // outlives every window the tests create.
    QTemporaryDir settingsDir;
};

void TestRegisterAccess::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestRegisterAccess::badInputQueuesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString badAddress = QStringLiteral("请检查地址是否合法");
    const QString badValue = QStringLiteral("请检查当前值是否合法");
    QTest::newRow("read, no address") << "regReadBtn"
                                      << ""
                                      << "" << badAddress;
    QTest::newRow("read, letters") << "regReadBtn"
                                   << "xyz"
                                   << "" << badAddress;
    // 0x100000000 is 2^32, one more than the largest 32-bit value; the next row gives the same
    // number in decimal.
    QTest::newRow("read, above 32 bits") << "regReadBtn"
                                         << "0x100000000"
                                         << "" << badAddress;
    QTest::newRow("read, decimal above 32 bits") << "regReadBtn"
                                                 << "4294967296"
                                                 << "" << badAddress;
    // Address and value are both bad here. Expecting the address message pins the order of the
    // checks.
    QTest::newRow("write, bad address first") << "regWriteBtn"
                                              << "0xZZ"
                                              << "" << badAddress;
    QTest::newRow("write, empty value") << "regWriteBtn"
                                        << "0x40000000"
                                        << "" << badValue;
    QTest::newRow("write, value not a number") << "regWriteBtn"
                                               << "0x40000000"
                                               << "0xG1" << badValue;
    QTest::newRow("write, value above 32 bits") << "regWriteBtn"
                                                << "0x40000000"
                                                << "0x123456789" << badValue;
}

void TestRegisterAccess::badInputQueuesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Panel panel;
    panel.address()->setText(address);
    panel.value()->setText(value);
    // The spy is attached after the fields are filled, so it counts only messages caused by the
    // click.
    QSignalSpy messages(&panel.window, &BootldrTool::showMessage);

    panel.click(qPrintable(button));
    // Compared without waiting: the rejection must be on the status bar by the time click()
    // returns.
    QCOMPARE(panel.status(), message);
    // Nothing queued, and no task run started (it would report "正在连接设备").
    QVERIFY(panel.queue().isEmpty());
    QCOMPARE(messages.count(), 1);
}

// The payload is the address in little-endian order, for a write the 32-bit value likewise, then
// one byte each for msb and lsb. Writing 0b101 to 0x1000 in bits 2..0 gives 00100000, 05000000,
// 02, 00. The code is 5 for a read and 6 for a write.
void TestRegisterAccess::queuedFrame_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload"); // hexadecimal

    const QByteArray word40 = "000000401f00";
    QTest::newRow("0x40000000 in decimal") << "regReadBtn"
                                           << "1073741824"
                                           << "" << 31 << 0 << 5 << word40;
    QTest::newRow("0x40000000 in hexadecimal") << "regReadBtn"
                                               << "0x40000000"
                                               << "" << 31 << 0 << 5 << word40;
    // A one followed by 30 zeros is 2^30, which is 0x40000000, so the payload matches the other
    // notations.
    QTest::newRow("0x40000000 in base 2")
        << "regReadBtn"
        << "0b1" + QString(30, '0') << "" << 31 << 0 << 5 << word40;
    QTest::newRow("0x40000000 with blanks") << "regReadBtn"
                                            << "0x4000 0000"
                                            << "" << 31 << 0 << 5 << word40;
    QTest::newRow("10 is decimal") << "regReadBtn"
                                   << "10"
                                   << "" << 31 << 0 << 5 << QByteArray("0a0000001f00");
    // The leading zero alone changes the base: "010" gives 2, while "10" in the row above gives
    // ten (0a).
    QTest::newRow("010 is base 2") << "regReadBtn"
                                   << "010"
                                   << "" << 31 << 0 << 5 << QByteArray("020000001f00");
    QTest::newRow("bit field 7..4") << "regReadBtn"
                                    << "0x40000000"
                                    << "" << 7 << 4 << 5 << QByteArray("000000400704");
    // Zero is a valid value and goes out as four zero bytes, unlike the empty text that is
    // rejected.
    QTest::newRow("write 0") << "regWriteBtn"
                             << "0x40000000"
                             << "0" << 31 << 0 << 6 << QByteArray("00000040000000001f00");
    QTest::newRow("write in base 2 to a bit field")
        << "regWriteBtn"
        << "0x1000"
        << "0b101" << 2 << 0 << 6 << QByteArray("00100000050000000200");
    // This address gets the same command code and layout as any other write.
    QTest::newRow("write the UART setting register")
        << "regWriteBtn"
        << "0x41001111"
        << "0xA5" << 31 << 0 << 6 << QByteArray("11110041a50000001f00");
}

void TestRegisterAccess::queuedFrame()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    Panel panel;
    panel.address()->setText(address);
    panel.value()->setText(value);
    part<QSpinBox>(panel.window, "msbSpin")->setValue(msb);
    part<QSpinBox>(panel.window, "lsbSpin")->setValue(lsb);

    panel.click(qPrintable(button));
    // The run stops for want of a port, which its outcome says; the window keeps the frame it
    // queued.
    QTRY_VERIFY2(panel.status().contains(QStringLiteral("失败：请检查设备连接")),
                 qPrintable(panel.status()));
    QCOMPARE(panel.queue().size(), 1);
    // Copied, because queue() returns a temporary list and a reference into it would dangle after
    // this statement.
    const Frame frame = panel.queue().first();
    QCOMPARE(int(quint8(frame.at(CommandOffset))), code);
    QCOMPARE(readLe16(frame.constData() + ParameterOffset), quint16(0));
    // mid() without a length runs to the end of the frame, so a surplus trailing byte would fail
    // the comparison too.
    QCOMPARE(frame.mid(DataOffset).toHex(), payload);
}

void TestRegisterAccess::readValueWrittenBack()
{
    Panel panel;
    panel.address()->setText(QStringLiteral("0x40000000"));
    // Emitting the engine's signal takes the place of a device's answer. No event loop runs before
    // the next check, so the value field must be filled during the emit. Its text must also parse
    // again, since the write below sends 0x1A2B as 2b1a0000.
    emit panel.window.taskEngine()->registerValueRead(0x1A2B);
    QCOMPARE(panel.value()->text(), QStringLiteral("0x1A2B"));
    panel.click("regWriteBtn");
    QCOMPARE(panel.queue().size(), 1);
    QCOMPARE(panel.queue().first().mid(DataOffset).toHex(), QByteArray("000000402b1a00001f00"));
}

void TestRegisterAccess::clickReplacesQueue()
{
    Panel panel;
    panel.address()->setText(QStringLiteral("0x1000"));
    panel.click("regReadBtn");
    // No port is chosen: the run ends at once, and the button comes back for the next one.
    QTRY_VERIFY(part<QPushButton>(panel.window, "regReadBtn")->isEnabled());
    panel.address()->setText(QStringLiteral("0x2000"));
    panel.click("regReadBtn");
    // Appending the second frame would give a size of 2; keeping the first would show address
    // 00100000 below.
    QCOMPARE(panel.queue().size(), 1);
    QCOMPARE(panel.queue().first().mid(DataOffset, 4).toHex(), QByteArray("00200000"));
}

QTEST_MAIN(TestRegisterAccess)
#include "tst_registeraccess.moc"
