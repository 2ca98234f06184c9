// The main window, offscreen: its state after construction, the type tabs, the register panel's
// limits, the key field, the port list, the status line, the engine's reports and the look.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/portchoice.h"
#include "app/portwatcher.h"
#include "app/spinimage.h"
#include "link/serialiohelper.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// Empties the store that savePort() writes to. Both spell out the same organisation and
// application names, so the two must change together, or a port saved by one test would still be
// there for the next. sync() writes the change out at once instead of leaving it to the event
// loop.
void clearSettings()
{
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    settings.clear();
    settings.sync();
}

// Puts a port into the settings as if an earlier run had chosen it. The tests call it before they
// construct the window, because the port list is already filled, and its entry chosen, when the
// constructor returns.
void savePort(const QString &port)
{
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    settings.setValue(QStringLiteral("Port"), port);
    settings.sync();
}

// The number of real ports depends on the machine that runs the test, so the list tests work out
// positions from it instead of using fixed ones. With two system ports and two virtual ones,
// portList() expects four entries, the virtual ones at 2 and 3.
int systemPortCount()
{
    return QSerialPortInfo::availablePorts().size();
}

// Takes the item data, not the text shown, because the text of a virtual port carries a suffix
// after the path. The data is the bare path, which can be compared with what the tests put into
// the environment.
QStringList entryData(const QComboBox *combo)
{
    QStringList data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toString();
    return data;
}

// Reads the colour at a point given in a child's own coordinates from a grab of the whole window.
// The window must be an ancestor of the child for mapTo() to work, and one image pixel must stand
// for one window pixel, so the image has to be taken at a scale of 1.
QRgb pixelAt(const QImage &image, const QWidget *window, const QWidget *child, QPoint local)
{
    return image.pixel(child->mapTo(window, local));
}

} // namespace

// Qt Test calls the private slots in the order declared. A slot with a _data partner runs once per
// row, with init() and cleanup() around each run. The window tests build their own window, find
// its widgets by object name or type, and drive it by clicks, keys or the signals of its engine
// and port watcher, so they need no device. What the tests share is the process environment and
// the settings store, which is why both are reset between runs.
class TestBootldrTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stateAfterConstruction();
    void accessibleNames_data();
    void accessibleNames();
    void portComboLabelled();
    void typeTabs_data();
    void typeTabs();
    void spinBoxesLimitEachOther();
    void keyValidator_data();
    void keyValidator();
    void encryptionCheckEnablesKey();
    void autoFillFollowsType();
    void typedAddressStays();
    void portList_data();
    void portList();
    void deviceEventsRefreshPorts();
    void choosePort_data();
    void choosePort();
    void portListRefreshedOnOpening();
    void statusLineReplaced();
    void engineReportsReachWidgets();
    void indicatorFollowsEngine();
    void indicatorStateForAssistiveTools();
    void dragByTitleBar_data();
    void dragByTitleBar();
    void look();
    void statusLineInLineWithContent();
    void progressBarReadable();
    void comboPopupRows_data();
    void comboPopupRows();
    void memoryViewerSize();
    void tabOrder_data();
    void tabOrder();
    void optionsRowFits();
    void emptyKeyLooksPale();

private:
    // A member, so that it outlives the single tests: the directory is deleted when the test
    // object is destroyed, after the last of them has run.
    QTemporaryDir settingsDir;
};

// Runs once, before the first test. The identity and the settings path are set here because a
// window reads the settings while it is constructed. A check that fails in this slot makes Qt Test
// skip the test functions, so none goes on without the temporary directory.
void TestBootldrTool::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

// Runs before each test function and before each data row. The variables are dropped here as well
// as in cleanup(), since the shell that starts the program may have set them, and they would add
// entries to the port list of the first test.
void TestBootldrTool::init()
{
    clearSettings();
    qunsetenv("BOOTLDR_PORTS");
    qunsetenv("BOOTLDR_PORT");
}

// Runs after a failed test too. A failing QCOMPARE or QVERIFY returns from the test function at
// once, so a line at the end of that function could not be relied on to remove the variables.
void TestBootldrTool::cleanup()
{
    qunsetenv("BOOTLDR_PORTS");
    qunsetenv("BOOTLDR_PORT");
}

// Nothing is shown until the last step, so the checks before it ask isHidden(), which tells
// whether the widget itself is hidden. isVisible() would be false for all the children of a window
// not yet shown and would prove nothing.
void TestBootldrTool::stateAfterConstruction()
{
    BootldrTool w;
    QCOMPARE(w.objectName(), QStringLiteral("BootldrTool"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Korvanta BootLoader Tool"));
    QCOMPARE(w.size(), QSize(640, 640));
    // The window has no native frame. Moving it by the title bar and the see-through rounded
    // corners are therefore its own work, which dragByTitleBar() and look() check.
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));

    QVERIFY(part<QPushButton>(w, "flashBtn")->isChecked());
    QVERIFY(!part<QPushButton>(w, "ramBtn")->isChecked());
    QVERIFY(!part<QPushButton>(w, "otpBtn")->isChecked());
    QCOMPARE(part<QLineEdit>(w, "regAddrEdit")->text(), QStringLiteral("0x10000000"));
    QCOMPARE(part<QSpinBox>(w, "msbSpin")->value(), 31);
    QCOMPARE(part<QSpinBox>(w, "lsbSpin")->value(), 0);

    auto *baud = part<QComboBox>(w, "baudCombo");
    QCOMPARE(baud->count(), 12);
    QCOMPARE(baud->currentText(), QStringLiteral("115200"));
    const QList<uint> rates = {1200,   4800,   9600,   19200,  56000,   115200,
                               128000, 230400, 256000, 512000, 1000000, 1500000};
    // A rate must be present twice, as the text and as the number in the item data, and in this
    // order. The rate 115200, chosen at the start, is entry 5.
    for (int i = 0; i < rates.size(); ++i) {
        QCOMPARE(baud->itemText(i), QString::number(rates[i]));
        QCOMPARE(baud->itemData(i).toUInt(), rates[i]);
    }

    // These controls depend on a state the new window is not in: the OTP test button appears with
    // the OTP type, and the encryption and auto-boot options with an image in the list.
    for (const char *name :
         {"binDelBtn", "otpTestBtn", "autoBootCheck", "encFlashCheck", "binEncLabel", "binEncEdit"})
        QVERIFY2(part(w, name)->isHidden(), name);
    for (const char *name : {"binEraseBtn", "binAddBtn", "binWriteBtn", "binBootBtn"})
        QVERIFY2(!part(w, name)->isHidden(), name);
    QVERIFY(!part(w, "binEncEdit")->isEnabled());
    // Looked up by type alone, which returns the first match, so this check relies on the window
    // holding a single progress bar.
    QVERIFY(w.findChild<QProgressBar *>()->isHidden());
    QVERIFY(part(w, "stopBtn")->isHidden());
    // The indicator shows from the start, still, in its neutral state.
    QVERIFY(!w.findChild<SpinImage *>()->isHidden());
    QVERIFY(!w.findChild<SpinImage *>()->isSpinning());

    auto *table = part<QTableView>(w, "binsTable");
    QCOMPARE(table->model()->columnCount(), 3);
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("类型"));
    QCOMPARE(table->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("地址"));
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("镜像"));
    QCOMPARE(table->verticalHeader()->defaultSectionSize(), 36);

    // The indicator sits between the fixed spacer after the rate and the stretch before baudBtn.
    auto *device = w.findChild<QHBoxLayout *>(QStringLiteral("deviceLayout"));
    QVERIFY(device);
    QCOMPARE(device->indexOf(w.findChild<SpinImage *>()), 4);
    // Item 3 has to be a spacer: spacerItem() returns null for a layout item of another kind.
    QCOMPARE(device->itemAt(3)->spacerItem()->sizeHint().width(), 12);

    // The register group keeps its height whatever the window's.
    w.resize(640, 900);
    // The group is measured after the window is on screen, when the layout has shared out the
    // height. The window is 260 px taller than at the start, and none of that may go to the
    // register group.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(part(w, "regGroup")->height(), 140);
}

// The first column is an object name, and a row fails when the window has no widget of that name.
// The second is compared as a whole, so a colon or a mnemonic sign left in the name fails the row
// as well.
void TestBootldrTool::accessibleNames_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("name");
    QTest::newRow("address") << "regAddrEdit"
                             << "地址";
    QTest::newRow("msb") << "msbSpin"
                         << "MSB";
    QTest::newRow("lsb") << "lsbSpin"
                         << "LSB";
    QTest::newRow("value") << "regValEdit"
                           << "值";
    QTest::newRow("port") << "portCombo"
                          << "串口";
    QTest::newRow("rate") << "baudCombo"
                          << "波特率";
    QTest::newRow("key") << "binEncEdit"
                         << "4 字节密钥";
    QTest::newRow("minimise") << "btnMin"
                              << "最小化";
    QTest::newRow("close") << "btnClose"
                           << "关闭";
    QTest::newRow("serial settings") << "baudBtn"
                                     << "串口设置";
    QTest::newRow("images") << "binsTable"
                            << "镜像列表";
    QTest::newRow("read") << "regReadBtn"
                          << "读取";
}

void TestBootldrTool::accessibleNames()
{
    QFETCH(QString, object);
    QFETCH(QString, name);
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *widget = w.findChild<QWidget *>(object);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    // Combo boxes too, although Qt names them by their current text on Linux.
    QCOMPARE(iface->text(QAccessible::Name), name);
}

// Follows the relation as a screen reader does, from the combo box to its label. There must be
// exactly one, and it must be the portLabel object itself, not just a label with the same text.
void TestBootldrTool::portComboLabelled()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(part(w, "portCombo"));
    QVERIFY(combo);
    const auto labels = combo->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), part(w, "portLabel"));
}

// The clicks start from a new window, where Flash is checked. A click on flashBtn alone therefore
// unchecks it and leaves no tab chosen, while flashBtn followed by ramBtn ends with RAM. The six
// sequences run once with the mouse and once through accessibility, which makes twelve rows.
void TestBootldrTool::typeTabs_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked"); // the one checked tab, empty for none
    QTest::addColumn<bool>("assistive");  // toggled through accessibility instead of the mouse
    const QList<std::pair<QStringList, QString>> rows = {
        {{"flashBtn"}, ""},     {{"ramBtn"}, "ramBtn"},     {{"flashBtn", "ramBtn"}, "ramBtn"},
        {{"otpBtn"}, "otpBtn"}, {{"ramBtn", "ramBtn"}, ""}, {{"otpBtn", "flashBtn"}, "flashBtn"},
    };
    for (bool assistive : {false, true})
        for (const auto &row : rows)
            QTest::addRow("%s%s", qPrintable(row.first.join(QLatin1String(", "))),
                          assistive ? " (assistive)" : "")
                << row.first << row.second << assistive;
}

// The tabs are not a plain exclusive group: at most one is checked, but a click on the checked one
// clears it. The window is shown first because the last checks use isVisible(), which needs a
// visible window.
void TestBootldrTool::typeTabs()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    QFETCH(bool, assistive);
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const QString &name : clicks) {
        auto *tab = w.findChild<QPushButton *>(name);
        if (!assistive) {
            QTest::mouseClick(tab, Qt::LeftButton);
            continue;
        }
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(tab);
        QVERIFY(a11y && a11y->actionInterface());
        // The action has to be offered by name before it is used, since doAction() takes a name
        // and has no result that would tell an unknown one.
        QVERIFY(a11y->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // What an assistive tool is told must agree with the button right after each toggle, not
        // just at the end of the sequence.
        QCOMPARE(a11y->state().checked, tab->isChecked());
    }

    // For a row that expects no tab, the expected name is empty and equals none of the three, so
    // all three must be unchecked.
    for (const char *name : {"ramBtn", "flashBtn", "otpBtn"})
        QCOMPARE(part<QPushButton>(w, name)->isChecked(), checked == QLatin1String(name));
    // Erase belongs to Flash, the OTP test to OTP.
    QCOMPARE(part(w, "binEraseBtn")->isVisible(), checked == QLatin1String("flashBtn"));
    // With no type chosen, both this and the erase button must be hidden, as neither name matches
    // the empty expectation.
    QCOMPARE(part(w, "otpTestBtn")->isVisible(), checked == QLatin1String("otpBtn"));
}

// The two boxes keep LSB at or below MSB by setting each other's range, and the steps build on one
// another. MSB 7 gives LSB the range 0 to 7, so 9 is cut to 7. LSB 3 then raises the minimum of
// MSB to 3, so 1 becomes 3. The outer ends, 0 and 31, stay as they are.
void TestBootldrTool::spinBoxesLimitEachOther()
{
    BootldrTool w;
    auto *msb = part<QSpinBox>(w, "msbSpin");
    auto *lsb = part<QSpinBox>(w, "lsbSpin");
    msb->setValue(7);
    QCOMPARE(lsb->minimum(), 0);
    QCOMPARE(lsb->maximum(), 7);
    lsb->setValue(9);
    QCOMPARE(lsb->value(), 7);
    lsb->setValue(3);
    QCOMPARE(msb->minimum(), 3);
    QCOMPARE(msb->maximum(), 31);
    msb->setValue(1);
    QCOMPARE(msb->value(), 3);
}

// The keys arrive one by one, so a refused character is dropped and the typing goes on after it:
// "12g4" leaves "124". The field takes up to eight hex digits of either case, and a 0x or 0X in
// front does not count towards the eight.
void TestBootldrTool::keyValidator_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("eight digits") << "deadBEEF"
                                  << "deadBEEF";
    QTest::newRow("one digit") << "7"
                               << "7";
    QTest::newRow("0x prefix") << "0x1f"
                               << "0x1f";
    QTest::newRow("0X prefix") << "0XAB12CD34"
                               << "0XAB12CD34";
    QTest::newRow("ninth digit refused") << "123456789"
                                         << "12345678";
    // The prefix and eight digits are ten characters, so it is the digit 9 that is refused.
    QTest::newRow("ninth digit after prefix") << "0x123456789"
                                              << "0x12345678";
    QTest::newRow("non-hex refused") << "12g4"
                                     << "124";
    // An x is accepted only after a leading 0. Here it comes first and is dropped, and the 5 then
    // stands alone.
    QTest::newRow("x alone refused") << "x5"
                                     << "5";
    // The first 0, the x and the second 0 are accepted. The second x no longer follows the leading
    // 0 and is dropped, and the 1 comes after it, which gives 0x01.
    QTest::newRow("second prefix refused") << "0x0x1"
                                           << "0x01";
    QTest::newRow("blank refused") << "1 2"
                                   << "12";
}

// The key field is disabled in a new window and would take no keys, so encryption is switched on
// first. The check box is hidden as long as there is no image, but click() only asks that a button
// is enabled.
void TestBootldrTool::keyValidator()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    BootldrTool w;
    part<QCheckBox>(w, "encFlashCheck")->click();
    auto *key = part<QLineEdit>(w, "binEncEdit");
    QVERIFY(key->isEnabled());
    QTest::keyClicks(key, typed);
    QCOMPARE(key->text(), text);
}

void TestBootldrTool::encryptionCheckEnablesKey()
{
    BootldrTool w;
    auto *check = part<QCheckBox>(w, "encFlashCheck");
    auto *key = part<QLineEdit>(w, "binEncEdit");
    check->click();
    QVERIFY(key->isEnabled());
    QTest::keyClicks(key, "12ab");
    check->click();
    QVERIFY(!key->isEnabled());
    // Switching encryption off locks the field but keeps the key, so that a user who switches it
    // on again need not type it a second time.
    QCOMPARE(key->text(), QStringLiteral("12ab"));
    check->click();
    QVERIFY(key->isEnabled());
}

// The address field follows the chosen type as long as the user has not edited it: OTP gives
// 0x1f800000, RAM 0x1000 and Flash 0x10000000. typedAddressStays() covers the opposite case.
void TestBootldrTool::autoFillFollowsType()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *address = part<QLineEdit>(w, "regAddrEdit");
    QTest::mouseClick(part(w, "otpBtn"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("0x1f800000"));
    // A click that leaves no type chosen keeps the field.
    QTest::mouseClick(part(w, "otpBtn"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("0x1f800000"));
    QTest::mouseClick(part(w, "ramBtn"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("0x1000"));
    // Text the program sets is no user edit.
    address->setText(QStringLiteral("123"));
    // setText() emits textChanged but not textEdited, and leaves the field unmodified. The 123
    // therefore counts as the program's own text and is replaced on the next change of type.
    QTest::mouseClick(part(w, "flashBtn"), Qt::LeftButton);
    QCOMPARE(address->text(), QStringLiteral("0x10000000"));
}

// Keys sent to the field count as an edit by the user, unlike the setText() in
// autoFillFollowsType(). From then on no change of type may overwrite the address.
void TestBootldrTool::typedAddressStays()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *address = part<QLineEdit>(w, "regAddrEdit");
    // The field starts with 0x10000000. Selecting it makes the first key replace that text, where
    // otherwise the new address would be added to the old one.
    address->selectAll();
    QTest::keyClicks(address, "0x40000000");
    // Flash is checked at the start, so this order makes each click choose another type. Beginning
    // with flashBtn would clear the choice instead, a case in which the field is left alone
    // anyway.
    for (const char *tab : {"ramBtn", "otpBtn", "flashBtn"}) {
        QTest::mouseClick(part(w, tab), Qt::LeftButton);
        QCOMPARE(address->text(), QStringLiteral("0x40000000"));
    }
}

// The rows list the named ports alone, because the system's ports come before them and differ
// between machines. BOOTLDR_PORTS separates its paths with colons. The expectations in angle
// brackets stand for an index, as no item data is fixed for them.
void TestBootldrTool::portList_data()
{
    QTest::addColumn<QString>("extra");  // BOOTLDR_PORTS
    QTest::addColumn<QString>("forced"); // BOOTLDR_PORT
    QTest::addColumn<QString>("saved");  // the "Port" setting, empty for none
    QTest::addColumn<QStringList>("virtualPorts");
    QTest::addColumn<QString>("current"); // data of the chosen entry; "<first>" or "<none>"

    // With no port named or saved, the first system port is taken. On a machine without any the
    // list is empty, and portList() then expects index -1.
    QTest::newRow("nothing saved") << ""
                                   << ""
                                   << "" << QStringList{} << "<first>";
    // A port named in the environment before a system port that may have nothing on it.
    QTest::newRow("nothing saved, virtual ports")
        << "/tmp/ttyVA:/tmp/ttyVB"
        << ""
        << "" << QStringList{"/tmp/ttyVA", "/tmp/ttyVB"} << "/tmp/ttyVA";
    QTest::newRow("saved virtual port")
        << "/tmp/ttyVA:/tmp/ttyVB"
        << ""
        << "/tmp/ttyVB" << QStringList{"/tmp/ttyVA", "/tmp/ttyVB"} << "/tmp/ttyVB";
    // A saved port that is not there leaves nothing chosen, although another port is listed. The
    // window must not quietly settle on a device the user did not pick.
    QTest::newRow("saved port absent") << "/tmp/ttyVA"
                                       << ""
                                       << "/tmp/ttyGone" << QStringList{"/tmp/ttyVA"} << "<none>";
    // Port names are compared with regard to case, so ttyVA is a different port from the saved
    // TTYVA and is not chosen for it.
    QTest::newRow("saved port differs in case")
        << "/tmp/ttyVA"
        << ""
        << "/tmp/TTYVA" << QStringList{"/tmp/ttyVA"} << "<none>";
    // Split at the colons, this gives five parts: three empty ones, which are dropped, and the
    // same path twice, which is listed once.
    QTest::newRow("empty parts and repeats")
        << ":/tmp/ttyVA::/tmp/ttyVA:"
        << ""
        << "/tmp/ttyVA" << QStringList{"/tmp/ttyVA"} << "/tmp/ttyVA";
    // The start port comes first among the named ones.
    QTest::newRow("start port over the saved one")
        << "/tmp/ttyVA:/tmp/ttyVB"
        << "/tmp/ttyVB"
        << "/tmp/ttyVA" << QStringList{"/tmp/ttyVB", "/tmp/ttyVA"} << "/tmp/ttyVB";
    QTest::newRow("start port listed by itself")
        << ""
        << "/tmp/ttyBoot"
        << "/tmp/ttyVA" << QStringList{"/tmp/ttyBoot"} << "/tmp/ttyBoot";
    QTest::newRow("start port first, other named ports after")
        << "/tmp/ttyVA"
        << "/tmp/ttyBoot"
        << "" << QStringList{"/tmp/ttyBoot", "/tmp/ttyVA"} << "/tmp/ttyBoot";
}

// The environment and the settings are prepared before the window exists, as the constructor fills
// the list from both. The window is never shown here, so opening the list has no part in the
// result.
void TestBootldrTool::portList()
{
    QFETCH(QString, extra);
    QFETCH(QString, forced);
    QFETCH(QString, saved);
    QFETCH(QStringList, virtualPorts);
    QFETCH(QString, current);
    if (!extra.isEmpty())
        qputenv("BOOTLDR_PORTS", extra.toLocal8Bit());
    if (!forced.isEmpty())
        qputenv("BOOTLDR_PORT", forced.toLocal8Bit());
    if (!saved.isEmpty())
        savePort(saved);

    BootldrTool w;
    auto *ports = part<QComboBox>(w, "portCombo");
    const int system = systemPortCount();
    QCOMPARE(ports->count(), system + virtualPorts.size());
    // The named ports follow the system's ports. The system part is checked only by its count,
    // since its names depend on the machine.
    QCOMPARE(entryData(ports).mid(system), virtualPorts);
    for (int i = 0; i < virtualPorts.size(); ++i)
        QCOMPARE(ports->itemText(system + i), virtualPorts[i] + QStringLiteral(" (虚拟串口)"));

    // A combo box without entries has the index -1, so the first entry can be expected only if
    // there is one.
    if (current == QLatin1String("<first>"))
        QCOMPARE(ports->currentIndex(), ports->count() > 0 ? 0 : -1);
    else if (current == QLatin1String("<none>"))
        QCOMPARE(ports->currentIndex(), -1);
    else
        QCOMPARE(ports->currentData().toString(), current);
}

// Emits the watcher's signal by hand after changing the environment, which stands in for plugging
// an adapter in and out. The list is read anew on each signal.
void TestBootldrTool::deviceEventsRefreshPorts()
{
    // The adapter of the saved port is unplugged at start, then comes back.
    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA");
    savePort(QStringLiteral("/tmp/ttyVB"));
    BootldrTool w;
    auto *ports = part<QComboBox>(w, "portCombo");
    // Attached after the window is built, so the first filling is not counted. QOverload picks the
    // signal that carries the index where there is also one that carries the text.
    QSignalSpy indexChanges(ports, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QCOMPARE(ports->currentIndex(), -1);

    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA:/tmp/ttyVB");
    emit w.portWatcher()->portsChanged();
    QCOMPARE(ports->currentData().toString(), QStringLiteral("/tmp/ttyVB"));

    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA");
    // The chosen port is gone again. ttyVA is still listed but must not take its place, because
    // ttyVB is still the saved port. The selection has now gone from none to ttyVB and back to
    // none, without one index signal.
    emit w.portWatcher()->portsChanged();
    QCOMPARE(ports->currentIndex(), -1);
    QVERIFY(!entryData(ports).contains(QStringLiteral("/tmp/ttyVB")));
    // Refilling the list is no choice of the user's.
    QCOMPARE(indexChanges.count(), 0);
}

// The rows fix an order of preference: the entry chosen so far, then the forced port, then the
// saved one. Only if nothing is saved does the choice fall to a port named in the environment,
// then to a USB adapter, then to the first entry. A saved port that is absent gives -1.
void TestBootldrTool::choosePort_data()
{
    // Entries by name, "+n" for a port named in the environment, "+u" for a USB adapter.
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("chosen");

    QTest::newRow("empty list") << ""
                                << ""
                                << ""
                                << "" << -1;
    QTest::newRow("empty list, something saved") << ""
                                                 << ""
                                                 << ""
                                                 << "ttyS0" << -1;
    QTest::newRow("nothing saved: first") << "ttyS0,ttyS1"
                                          << ""
                                          << ""
                                          << "" << 0;
    // The named port wins although both the USB adapter and the plain port stand before it: the
    // kind of entry counts first, the position only after that.
    QTest::newRow("nothing saved: named first") << "ttyS0,ttyUSB0+u,/tmp/v+n"
                                                << ""
                                                << ""
                                                << "" << 2;
    QTest::newRow("nothing saved: USB adapter next") << "ttyS0,ttyUSB0+u,ttyS1"
                                                     << ""
                                                     << ""
                                                     << "" << 1;
    QTest::newRow("saved") << "ttyS0,ttyUSB0+u,/tmp/v+n"
                           << ""
                           << ""
                           << "ttyS0" << 0;
    // The port named in the environment would be chosen if nothing were saved. A saved name that
    // is not in the list rules that out, so the result is none.
    QTest::newRow("saved gone: none") << "ttyS0,/tmp/v+n"
                                      << ""
                                      << ""
                                      << "ttyUSB0" << -1;
    QTest::newRow("forced over saved") << "ttyS0,/tmp/v+n"
                                       << ""
                                       << "ttyS0"
                                       << "/tmp/v" << 0;
    QTest::newRow("forced gone: saved") << "ttyS0,/tmp/v+n"
                                        << ""
                                        << "/tmp/x"
                                        << "/tmp/v" << 1;
    // Both the forced and the saved port are in the list, yet the entry already chosen stays. A
    // refresh must not move the user to another port.
    QTest::newRow("current kept") << "ttyS0,ttyS1,/tmp/v+n"
                                  << "ttyS1"
                                  << "/tmp/v"
                                  << "ttyS0" << 1;
    QTest::newRow("current gone: saved") << "ttyS0,/tmp/v+n"
                                         << "ttyS1"
                                         << ""
                                         << "ttyS0" << 0;
    // The lost entry is treated as if none had been chosen, so the rule for nothing saved applies
    // and the named port at index 1 goes before ttyS0.
    QTest::newRow("current gone, nothing saved") << "ttyS0,/tmp/v+n"
                                                 << "ttyS1"
                                                 << ""
                                                 << "" << 1;
}

// Which entry the port list selects when it is filled.
void TestBootldrTool::choosePort()
{
    QFETCH(QString, entries);
    QFETCH(QString, current);
    QFETCH(QString, forced);
    QFETCH(QString, saved);
    QFETCH(int, chosen);
    QList<PortEntry> list;
    // Without SkipEmptyParts the empty string would give one entry with an empty name, and the
    // rows for an empty list would test a list of one.
    for (const QString &text : entries.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        PortEntry entry;
        // The name is the part before the plus sign and the suffix sets a flag: "/tmp/v+n" becomes
        // the name /tmp/v with named set, while "ttyS0" has neither flag.
        entry.name = text.section(QLatin1Char('+'), 0, 0);
        entry.named = text.endsWith(QLatin1String("+n"));
        entry.adapter = text.endsWith(QLatin1String("+u"));
        list << entry;
    }
    // The leading colons are needed, since within this class the plain name means the test slot
    // and not the function under test.
    QCOMPARE(::choosePort(list, current, forced, saved), chosen);
}

void TestBootldrTool::portListRefreshedOnOpening()
{
    // No device events: a port that appears is listed when the list opens, and the chosen entry
    // stays chosen.
    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA");
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *ports = part<QComboBox>(w, "portCombo");
    QCOMPARE(ports->currentData().toString(), QStringLiteral("/tmp/ttyVA"));
    QSignalSpy indexChanges(ports, QOverload<int>::of(&QComboBox::currentIndexChanged));

    // The new port is put in front of the chosen one, so ttyVA moves down by one place. The
    // refresh has to find it again by its data, as keeping the old index would select ttyVB.
    qputenv("BOOTLDR_PORTS", "/tmp/ttyVB:/tmp/ttyVA");
    ports->showPopup();
    QVERIFY(entryData(ports).contains(QStringLiteral("/tmp/ttyVB")));
    QCOMPARE(ports->currentData().toString(), QStringLiteral("/tmp/ttyVA"));
    // The index did change with the refill, but the user chose nothing, so no signal may leave the
    // box.
    QCOMPARE(indexChanges.count(), 0);
    ports->hidePopup();
}

// The messages are sent through the window's own signal, the way its other parts report. A second
// one has to replace the first instead of waiting for it to run out.
void TestBootldrTool::statusLineReplaced()
{
    BootldrTool w;
    auto *status = part<QStatusBar>(w, "statusbar");
    emit w.showMessage(QStringLiteral("正在连接设备"));
    QCOMPARE(status->currentMessage(), QStringLiteral("正在连接设备"));
    // The line is cleared by a timer of the status bar, 15 s after it was shown.
    auto *clearTimer = status->findChild<QTimer *>();
    // QStatusBar makes its timer when a message with a time limit is first shown, as a child of
    // its own. It can therefore be looked up only after the first message.
    QVERIFY(clearTimer);
    QVERIFY(clearTimer->isActive());
    QCOMPARE(clearTimer->interval(), 15000);

    emit w.showMessage(QStringLiteral("连接成功"));
    QCOMPARE(status->currentMessage(), QStringLiteral("连接成功"));
    QVERIFY(clearTimer->isActive());
    // The time left is read a moment after the message was shown, so the check leaves a margin of
    // one second below the 15000 ms.
    QVERIFY(clearTimer->remainingTime() > 14000);
}

// Emits the engine's signals directly, so the connections between engine and window are tested
// without a serial port. The progress signals come in the order of a run: started, changed, then
// failed or finished.
void TestBootldrTool::engineReportsReachWidgets()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TaskEngine *engine = w.taskEngine();
    auto *status = part<QStatusBar>(w, "statusbar");
    auto *value = part<QLineEdit>(w, "regValEdit");
    auto *progress = w.findChild<QProgressBar *>();

    emit engine->showMessage(QStringLiteral("操作超时"));
    QCOMPARE(status->currentMessage(), QStringLiteral("操作超时"));

    // The window passes the engine's data on through a signal of its own with the same name, which
    // has to carry the same bytes exactly once.
    QSignalSpy memory(&w, &BootldrTool::memReady);
    emit engine->memReady(QByteArray("\x01\x02", 2));
    QCOMPARE(memory.count(), 1);
    QCOMPARE(memory.first().first().toByteArray(), QByteArray("\x01\x02", 2));

    // Values are shown with a small 0x, capital digits and no leading zeros. 6699 is 4096 + 2560 +
    // 32 + 11, hence 0x1A2B. The last value is the largest a quint32 holds and would show as
    // negative if it were treated as a signed number.
    const QList<QPair<quint32, QString>> values = {
        {0, "0x0"}, {5, "0x5"}, {6699, "0x1A2B"}, {0xABCD, "0xABCD"}, {4294967295u, "0xFFFFFFFF"}};
    for (const auto &v : values) {
        emit engine->registerValueRead(v.first);
        QCOMPARE(value->text(), v.second);
    }

    // One frame: the bar stays hidden.
    emit engine->progressStarted(1);
    QVERIFY(progress->isHidden());
    QCOMPARE(progress->maximum(), 1);
    emit engine->progressStarted(10);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->maximum(), 10);
    emit engine->progressChanged(2);
    QCOMPARE(progress->value(), 2);
    // A failure leaves the bar in view with the progress it had reached and changes only its
    // colour. It does so by a style sheet on the bar itself, which the next run has to remove
    // again.
    emit engine->progressFailed();
    QCOMPARE(progress->styleSheet(),
             QStringLiteral("QProgressBar::chunk { background: #f82020; }"));
    QVERIFY(progress->isVisible());
    // The next run of several frames is blue again.
    emit engine->progressStarted(3);
    QVERIFY(progress->styleSheet().isEmpty());
    emit engine->progressFinished();
    QVERIFY(progress->isHidden());

    // The box must move to the entry of the new rate. Text and data are both checked, as a rate
    // merely written into the box would leave the data of the old entry.
    emit engine->baudSwitched(9600);
    QCOMPARE(part<QComboBox>(w, "baudCombo")->currentText(), QStringLiteral("9600"));
    QCOMPARE(part<QComboBox>(w, "baudCombo")->currentData().toInt(), 9600);
}

// Goes through the states in the order of a connection attempt and reads single pixels of the 32 x
// 32 indicator. The fixed coordinates hold only while that size and a scale of 1 are kept, which
// is why the size is checked first.
void TestBootldrTool::indicatorFollowsEngine()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *indicator = w.findChild<SpinImage *>();
    TaskEngine *engine = w.taskEngine();

    // Before any run: a grey ring on white with a grey dash across the middle, neither the
    // green of a connection nor the red of a failure.
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->size(), QSize(32, 32));
    const QImage idle = indicator->grab().toImage();
    const QColor grey("#a8a8a8");
    QCOMPARE(QColor(idle.pixel(16, 3)), grey); // the ring's top
    QCOMPARE(QColor(idle.pixel(16, 8)), QColor(Qt::white));
    QCOMPARE(QColor(idle.pixel(16, 16)), grey); // the dash
    QCOMPARE(QColor(idle.pixel(12, 16)), grey);
    // Looks at all 1024 pixels: a grey has nearly equal parts, and the margin of 8 allows for
    // antialiased edges. The green #6abe3a would fail with a gap of 84 between red and green, and
    // the red #d81e06 with one of 186.
    for (int y = 0; y < idle.height(); ++y)
        for (int x = 0; x < idle.width(); ++x) {
            const QColor c(idle.pixel(x, y));
            QVERIFY2(qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8,
                     qPrintable(QStringLiteral("colour at %1,%2: %3").arg(x).arg(y).arg(c.name())));
        }

    emit engine->indicatorChanged(TaskEngine::Indicator::Connecting);
    QVERIFY(indicator->isVisible());
    QVERIFY(indicator->isSpinning());
    QCOMPARE(indicator->size(), QSize(32, 32));
    // The rotation is advanced while the event loop runs, so the check is repeated until the first
    // step has been made.
    QTRY_VERIFY(indicator->rotation() != 0);

    emit engine->indicatorChanged(TaskEngine::Indicator::Connected);
    // Leaving the connecting state has to stop the turning and also set the angle back to 0, or
    // the next picture would be drawn tilted.
    QVERIFY(!indicator->isSpinning());
    QCOMPARE(indicator->rotation(), 0);
    // Green tick in the middle.
    const QImage connected = indicator->grab().toImage();
    // This reads pixel (8, 8), off the centre. The failure below is read at the same place, so
    // that one point tells the two states apart by colour.
    QCOMPARE(QColor(connected.pixel(connected.width() / 2 - 8, connected.height() / 2 - 8)),
             QColor("#6abe3a"));

    emit engine->indicatorChanged(TaskEngine::Indicator::Disconnected);
    QVERIFY(indicator->isVisible());
    QVERIFY(!indicator->isSpinning());
    const QImage disconnected = indicator->grab().toImage();
    QCOMPARE(
        QColor(disconnected.pixel(disconnected.width() / 2 - 8, disconnected.height() / 2 - 8)),
        QColor("#d81e06"));
}

namespace
{
// A global, because Qt takes the update handler as a plain function pointer and passes it nothing
// but the event. The object pointers are good for comparing only as long as the window of the
// running test exists.
QList<QPair<QAccessible::Event, QObject *>> accessibilityEvents;
// While it is installed, Qt hands the events to this function alone. The event belongs to the
// caller, so type and object are copied out and the event itself is not kept.
void recordAccessibilityEvent(QAccessibleEvent *event)
{
    accessibilityEvents << qMakePair(event->type(), event->object());
}
} // namespace

// Screen readers learn the connection state from the indicator's description, and when it
// changes.
void TestBootldrTool::indicatorStateForAssistiveTools()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *indicator = w.findChild<SpinImage *>();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(indicator);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("连接状态"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("未连接"));

    // Events are raised only while an assistive tool listens (the platform's accessibility is
    // active); offscreen it never is, and only the description can be checked.
    const bool listened = QTest::qWaitFor([] { return QAccessible::isActive(); }, 2000);
    if (!listened)
        qInfo("no assistive tool listens: the events are not checked");
    const QAccessible::UpdateHandler previous =
        QAccessible::installUpdateHandler(recordAccessibilityEvent);
    // Connecting comes up twice, so the way back from a failure is covered as well as the first
    // attempt.
    const QList<QPair<TaskEngine::Indicator, QString>> states = {
        {TaskEngine::Indicator::Connecting, "正在连接"},
        {TaskEngine::Indicator::Connected, "已连接"},
        {TaskEngine::Indicator::Disconnected, "连接失败"},
        {TaskEngine::Indicator::Connecting, "正在连接"},
    };
    for (const auto &state : states) {
        // Cleared before each state, or the event raised for an earlier one would satisfy the
        // check.
        accessibilityEvents.clear();
        emit w.taskEngine()->indicatorChanged(state.first);
        QCOMPARE(iface->text(QAccessible::Description), state.second);
        // Type and object have to match together, since other widgets may raise events of their
        // own during the same step.
        if (listened)
            QVERIFY(accessibilityEvents.contains(
                qMakePair(QAccessible::DescriptionChanged, static_cast<QObject *>(indicator))));
    }
    // Puts the former handler back, so that later tests do not go on filling the list.
    QAccessible::installUpdateHandler(previous);
}

// The title and the label on it move the window, and so does the right button. A press on the
// close button or on the logo does not. The position is given in the pressed widget's own
// coordinates.
void TestBootldrTool::dragByTitleBar_data()
{
    QTest::addColumn<QString>("pressedOn");
    QTest::addColumn<QPoint>("press");    // in the pressed widget
    QTest::addColumn<int>("buttonValue"); // Qt::MouseButton
    QTest::addColumn<bool>("drags");
    QTest::newRow("title, left button") << "title" << QPoint(40, 10) << int(Qt::LeftButton) << true;
    QTest::newRow("title, right button")
        << "title" << QPoint(40, 10) << int(Qt::RightButton) << true;
    QTest::newRow("title label") << "titleLabel" << QPoint(5, 5) << int(Qt::LeftButton) << true;
    QTest::newRow("logo below the title")
        << "logoLabel" << QPoint(5, 5) << int(Qt::LeftButton) << false;
    QTest::newRow("close button") << "btnClose" << QPoint(3, 3) << int(Qt::LeftButton) << false;
}

// Sends press, move and release straight to the pressed widget, with global positions worked out
// from it. The real mouse pointer takes no part, so the result does not depend on where it happens
// to be.
void TestBootldrTool::dragByTitleBar()
{
    QFETCH(QString, pressedOn);
    QFETCH(QPoint, press);
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);
    QFETCH(bool, drags);
    BootldrTool w;
    w.move(100, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint start = w.pos();
    QWidget *target = w.findChild<QWidget *>(pressedOn);
    QVERIFY(target);

    const QPoint step(30, 20);
    QMouseEvent down(QEvent::MouseButtonPress, press, target->mapToGlobal(press), button, button,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    // In a move event the button that caused it is none, and the one held down is given in the
    // next argument. A handler that asks button() instead of buttons() would see no button here.
    QMouseEvent moved(QEvent::MouseMove, press + step, target->mapToGlobal(press + step),
                      Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(target, &moved);
    // A dragged window may already have moved by now, so this can map to a point 60, 40 from the
    // press. The release must not move the window any further, or it would miss start + step.
    QMouseEvent up(QEvent::MouseButtonRelease, press + step, target->mapToGlobal(press + step),
                   button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &up);

    if (drags)
        QTRY_COMPARE(w.pos(), start + step);
    else
        QCOMPARE(w.pos(), start);
    // Checked after the release in both cases: whatever cursor a drag may show, the arrow has to
    // be back at its end.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// Reads colours at chosen points of one grab of the whole window. A change to the style sheet, or
// to a size in the form, has to be followed here.
void TestBootldrTool::look()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Converted to ARGB32 so that the alpha is kept and the colours are not multiplied by it,
    // which the corner checks and the colour checks both rely on.
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The size also shows that one image pixel is one window pixel, on which the fixed points and
    // pixelAt() below depend.
    QCOMPARE(shot.size(), QSize(640, 640));

    // Rounded corners: outside the 8 px radius the window is see-through.
    // (The status bar's size grip draws its dots into the bottom right corner.)
    for (const QPoint corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 639), QPoint(639, 639),
                                QPoint(1, 1), QPoint(638, 1), QPoint(1, 638)})
        QCOMPARE(qAlpha(shot.pixel(corner)), 0);
    // Window background and border; the border runs along the title bar too.
    QCOMPARE(QColor(shot.pixel(0, 320)), QColor("#b8b8b8"));
    QCOMPARE(QColor(shot.pixel(4, 320)), QColor("#fcfcfc"));
    for (const QPoint edge : {QPoint(320, 0), QPoint(0, 20), QPoint(639, 20)})
        QCOMPARE(QColor(shot.pixel(edge)), QColor("#b8b8b8"));
    // One pixel further in than the border, the title bar's green begins at once, at the top and
    // at the left.
    QCOMPARE(QColor(shot.pixel(320, 1)), QColor("#6abe3a"));
    QCOMPARE(QColor(shot.pixel(1, 20)), QColor("#6abe3a"));

    const QWidget *title = part(w, "title");
    QCOMPARE(QColor(pixelAt(shot, &w, title, QPoint(20, title->height() / 2))), QColor("#6abe3a"));
    QCOMPARE(QColor(pixelAt(shot, &w, title, QPoint(title->width() / 2, 2))), QColor("#6abe3a"));

    // The tabs: the checked one blue, the others white; one segmented control.
    const QWidget *flash = part(w, "flashBtn");
    const QWidget *ram = part(w, "ramBtn");
    QCOMPARE(flash->size(), QSize(60, 22));
    QCOMPARE(QColor(pixelAt(shot, &w, flash, QPoint(3, 3))), QColor("#208cff"));
    // Flash stands between RAM and OTP, so it has no rounded outer corner: the blue reaches its
    // very first pixel.
    QCOMPARE(QColor(pixelAt(shot, &w, flash, QPoint(0, 0))), QColor("#208cff"));
    QCOMPARE(QColor(pixelAt(shot, &w, ram, QPoint(3, 11))), QColor(Qt::white));
    // QRect::right() is the last column inside the rectangle, one less than left plus width. With
    // 1 added, this says that the two tabs touch without a gap or an overlap.
    QCOMPARE(ram->geometry().right() + 1, flash->geometry().left());

    // Button roles.
    const QWidget *read = part(w, "regReadBtn");
    QCOMPARE(read->size(), QSize(78, 28)); // 76 x 26 inside a 1 px border
    // The read button is an outline: blue at its left edge, halfway down, and white inside. The
    // buttons checked next are filled with the colour of their role.
    QCOMPARE(QColor(pixelAt(shot, &w, read, QPoint(0, 13))), QColor("#208cff"));
    QCOMPARE(QColor(pixelAt(shot, &w, read, QPoint(4, 4))), QColor(Qt::white));
    QCOMPARE(QColor(pixelAt(shot, &w, part(w, "binWriteBtn"), QPoint(4, 4))), QColor("#ff6890"));
    QCOMPARE(QColor(pixelAt(shot, &w, part(w, "binEraseBtn"), QPoint(4, 4))), QColor("#ff6890"));
    QCOMPARE(QColor(pixelAt(shot, &w, part(w, "binBootBtn"), QPoint(4, 4))), QColor("#208cff"));

    // Group boxes and inputs.
    const QWidget *group = part(w, "regGroup");
    QCOMPARE(QColor(pixelAt(shot, &w, group, QPoint(group->width() / 2, group->height() - 4))),
             QColor("#f0f0f0"));
    QCOMPARE(part(w, "regAddrEdit")->height(), 30); // 28 px inside a 1 px border
    QCOMPARE(QColor(pixelAt(shot, &w, part(w, "regValEdit"), QPoint(0, 15))), QColor("#e8e8e8"));

    // The style sheet's font family, or an installed CJK family in its place.
    const QStringList cjk = {"Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
                             "Source Han Sans SC", "Droid Sans Fallback"};
    // QFontInfo gives the family that is really used, while QFont would only repeat the one asked
    // for, even if it is not installed.
    const QString family = QFontInfo(part(w, "titleLabel")->font()).family();
    QVERIFY2(cjk.contains(family), qPrintable(family));
    QCOMPARE(part(w, "titleLabel")->font().pixelSize(), 18);
}

namespace
{

// Text drawn in a dark grey (antialiased); the blue fill is no dark pixel.
bool isDark(QRgb pixel)
{
    // The parts have to be below 140 together. The blue fill #208cff has 32, 140 and 255, so green
    // and blue both turn it down, and the border grey #b8b8b8 with 184 is too light. The alpha
    // test leaves out the see-through corners.
    return qAlpha(pixel) > 200 && qRed(pixel) < 140 && qGreen(pixel) < 140 && qBlue(pixel) < 140;
}

// Columns of image (x from..to) in rows top..bottom that hold a dark pixel.
QList<int> darkColumns(const QImage &image, int from, int to, int top, int bottom)
{
    // The columns are collected from left to right, so the first element is where the text starts.
    // The list is empty if nothing dark is found, which a caller has to check before it takes the
    // first.
    QList<int> columns;
    for (int x = from; x <= to; ++x)
        for (int y = top; y <= bottom; ++y)
            if (isDark(image.pixel(x, y))) {
                columns << x;
                // One dark pixel is enough for a column. Going on would list the same column
                // several times.
                break;
            }
    return columns;
}

} // namespace

// The status line starts where the content above it does, not at the status bar's edge.
void TestBootldrTool::statusLineInLineWithContent()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    emit w.showMessage(QStringLiteral("连接成功"));
    const QImage shot = w.grab().toImage();
    const QWidget *bar = part(w, "statusbar");
    const QRect area(bar->mapTo(&w, QPoint(0, 0)), bar->size());
    // Only the left half of the bar is searched, as just the start of the text matters. Two rows
    // at the top and at the bottom are left out to keep clear of the bar's edges.
    const QList<int> text =
        darkColumns(shot, area.left(), area.center().x(), area.top() + 2, area.bottom() - 2);
    // Has to come before first() is used below, which must not be called on an empty list.
    QVERIFY(!text.isEmpty());
    const int contentLeft = part(w, "binAddBtn")->mapTo(&w, QPoint(0, 0)).x();
    QCOMPARE(contentLeft, BootldrTool::ContentInset);
    // Two pixels of play, because a glyph does not begin exactly at its drawing position and its
    // faint edge does not count as dark.
    QVERIFY2(qAbs(text.first() - contentLeft) <= 2, qPrintable(QString::number(text.first())));
}

// The percentage shows whole, white over the fill and dark beside it; the bar keeps clear of
// the window's border and corner.
void TestBootldrTool::progressBarReadable()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With 100 steps and 50 done, the fill ends in the middle of the bar, right under the centred
    // text. Both text colours can then be checked in one picture.
    emit w.taskEngine()->progressStarted(100);
    emit w.taskEngine()->progressChanged(50);
    auto *progress = w.findChild<QProgressBar *>();
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->text(), QStringLiteral("50%"));

    // The log button closes the row at the content's right edge; the bar comes before it.
    const QRect bar(progress->mapTo(&w, QPoint(0, 0)), progress->size());
    const QWidget *log = part(w, "logBtn");
    const QRect button(log->mapTo(&w, QPoint(0, 0)), log->size());
    // The last column of the window is its width less 1, and the button has to end the content
    // inset before it.
    QCOMPARE(button.right(), w.width() - 1 - BootldrTool::ContentInset);
    QVERIFY(bar.right() < button.left());
    QVERIFY(bar.bottom() < w.height() - 1);

    const QImage image = progress->grab().toImage();
    const int middle = image.width() / 2; // the fill ends here, under the text
    // The text's rows, with white (over the fill) or dark pixels, clear of the 1 px border.
    int top = image.height(), bottom = -1;
    // The three flags show where text of which colour was found. The rows start out reversed, top
    // at the height and bottom at -1, so the first hit sets both. For a bar 20 px high the text
    // has to lie in rows 2 to 17.
    bool whiteOnFill = false, darkOnFill = false, darkBeside = false;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = middle - 20; x < middle + 20; ++x) {
            const QRgb p = image.pixel(x, y);
            // The column just before the middle does not count as fill, so a blended pixel at the
            // seam is not taken for dark text on the fill.
            const bool onFill = x < middle - 1;
            const bool white = qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
            // White counts only over the fill. Beside it, white could just as well be the
            // background of the bar.
            if (onFill && white) {
                whiteOnFill = true;
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
            if (isDark(p)) {
                (onFill ? darkOnFill : darkBeside) = true;
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    QVERIFY(whiteOnFill);
    QVERIFY(!darkOnFill);
    QVERIFY(darkBeside);
    // The glyphs' full height fits: nothing of them in the rows next to the border.
    QVERIFY2(
        top >= 2 && bottom <= image.height() - 3,
        qPrintable(
            QStringLiteral("text rows %1..%2 of %3").arg(top).arg(bottom).arg(image.height())));
}

void TestBootldrTool::comboPopupRows_data()
{
    QTest::addColumn<QString>("combo");
    QTest::newRow("port") << "portCombo";
    QTest::newRow("rate") << "baudCombo";
}

// The popups' rows are as high as the style sheet says (30 px), the current one in green.
void TestBootldrTool::comboPopupRows()
{
    QFETCH(QString, combo);
    // Makes sure that the port list has a current entry on a machine without serial ports too.
    // Nothing is saved, so the first of the named ports is chosen.
    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA:/tmp/ttyVB");
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *box = w.findChild<QComboBox *>(combo);
    // Without a current entry the model index below would be invalid, and its rectangle empty.
    QVERIFY(box && box->currentIndex() >= 0);
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // The rectangle is in the coordinates of the viewport, which is why the viewport is grabbed
    // below and not the whole popup.
    const QRect row = view->visualRect(view->model()->index(box->currentIndex(), 0));
    QCOMPARE(row.height(), 30);
    // The current row's green band (the style shades it a little), measured down one column.
    const QImage image = view->viewport()->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb p = image.pixel(row.left() + 2, y);
        // Adds 1 for each green pixel. For the plain #6abe3a this asks for 190 above 146 and 190
        // above 118, which leaves room for the shading. White and grey have equal parts and add
        // nothing.
        green += qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 60;
    }
    // Exactly the height of the one row: a second green row, or a gap in the band, would change
    // the count.
    QCOMPARE(green, 30);
    box->hidePopup();
}

// The viewer opens at its 400 px with every address and length readable in the style in use.
void TestBootldrTool::memoryViewerSize()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    part<QPushButton>(w, "memoryBtn")->click();
    // Looked up from the main window, so the viewer has to be among its child objects even though
    // it opens as a window of its own.
    auto *view = w.findChild<QWidget *>(QStringLiteral("MemView"));
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->size(), QSize(400, 300));
    for (const char *name : {"addrSpin", "lenSpin"}) {
        auto *spin = part<QSpinBox>(*view, name);
        // The text is drawn by the line edit inside the spin box. Its width is the one that
        // counts, since the arrow buttons take their share of the box.
        auto *field = spin->findChild<QLineEdit *>();
        QVERIFY(field);
        // The widest digits of each: 0x10000000 and 0x7fffffff, 16384.
        const QStringList texts = spin->displayIntegerBase() == 16
                                      ? QStringList{"0x10000000", "0x7fffffff", "0x1f800000"}
                                      : QStringList{"16384", "10000"};
        // The texts are measured in the field's own font, so the check follows the style in use. 4
        // px are kept back for the margin that a line edit leaves beside its text.
        for (const QString &text : texts)
            QVERIFY2(field->fontMetrics().horizontalAdvance(text) <=
                         field->contentsRect().width() - 4,
                     qPrintable(QString::fromLatin1(name) + QLatin1Char(' ') + text));
    }
}

// The text colour depends on whether the field is empty, not on who changed it: typing turns it
// black, and clear(), a change by the program, makes it pale again.
void TestBootldrTool::emptyKeyLooksPale()
{
    BootldrTool w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    part<QCheckBox>(w, "encFlashCheck")->click();
    auto *key = part<QLineEdit>(w, "binEncEdit");
    const QColor pale("#C8C8C8");
    QCOMPARE(key->palette().color(QPalette::Text), pale);
    QTest::keyClicks(key, "1f");
    QCOMPARE(key->palette().color(QPalette::Text), QColor(Qt::black));
    key->clear();
    QCOMPARE(key->palette().color(QPalette::Text), pale);
}

// The order is split where the options row belongs, between the type tabs and the image list. That
// makes 20 stops without an image and 23 with one. The erase button is among them because Flash is
// the chosen type.
void TestBootldrTool::tabOrder_data()
{
    QTest::addColumn<bool>("image");
    QTest::addColumn<QStringList>("order");

    // The memory tabs are one stop, the chosen tab; the arrow keys reach the others.
    const QStringList top = {"portCombo",   "baudCombo",  "baudBtn",     "regReadBtn",
                             "regWriteBtn", "memoryBtn",  "regAddrEdit", "msbSpin",
                             "lsbSpin",     "regValEdit", "flashBtn"};
    const QStringList bottom = {"binsTable",  "binAddBtn", "jobBtn", "binWriteBtn", "binEraseBtn",
                                "binBootBtn", "logBtn",    "btnMin", "btnClose"};
    QTest::newRow("empty list") << false << top + bottom;
    // The key field stays out until encryption is checked.
    QTest::newRow("an image: the options row")
        << true << top + QStringList{"encFlashCheck", "autoBootCheck", "verifyCheck"} + bottom;
}

// Tab goes through the window in reading order and round again; the image list is one stop.
void TestBootldrTool::tabOrder()
{
    QFETCH(bool, image);
    QFETCH(QStringList, order);

    // Declared before the window, so it is destroyed after it and the image file stays in place as
    // long as the window lives.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    BootldrTool w;
    if (image) {
        const QString path = dir.filePath(QStringLiteral("app.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'x'));
        file.close();
        // Takes the place of the file dialog, which would wait for a user. It must be set before
        // the add button is clicked, and it holds its own copy of the path.
        w.openFileNames = [path](QWidget *, const QString &, const QString &, const QString &) {
            return QStringList{path};
        };
        part<QPushButton>(w, "binAddBtn")->click();
    }
    w.show();
    w.activateWindow();
    // Being exposed is not enough here: focusWidget() returns null as long as no window of the
    // program is active.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    part(w, "portCombo")->setFocus();

    const auto focused = [] {
        QWidget *widget = QApplication::focusWidget();
        // A spin box takes the focus through its line edit.
        if (widget && qobject_cast<QAbstractSpinBox *>(widget->parentWidget()))
            widget = widget->parentWidget();
        return widget ? widget->objectName() : QString();
    };
    QStringList seen;
    // Runs once more than there are stops and notes the name before it presses Tab. The last name
    // noted is therefore the one after a full round, which has to be the first stop again.
    for (int i = 0; i <= order.size(); ++i) {
        seen << focused();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(seen, order + QStringList{order.first()});

    // Within the memory tabs: the arrow keys move, Space chooses.
    part(w, "flashBtn")->setFocus();
    // The round has ended somewhere else, so the focus was put back on Flash. From there Left goes
    // to RAM, and Right twice goes over Flash to OTP.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(focused(), QStringLiteral("ramBtn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("otpBtn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(part<QPushButton>(w, "otpBtn")->isChecked());
    QVERIFY(!part<QPushButton>(w, "flashBtn")->isChecked());
    QVERIFY(part(w, "otpTestBtn")->isVisible());
}

// The options row fits the window's width: adding an image does not widen the window.
void TestBootldrTool::optionsRowFits()
{
    // Unlike in tabOrder(), the image is added while the window is on screen, because it is then
    // that a row too wide for it would push the window wider.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();

    BootldrTool w;
    w.openFileNames = [path](QWidget *, const QString &, const QString &, const QString &) {
        return QStringList{path};
    };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    part<QPushButton>(w, "binAddBtn")->click();
    QVERIFY(part(w, "verifyCheck")->isVisible());
    // The layout is worked out again when the event loop runs, so the width is checked repeatedly
    // until it settles at 640.
    QTRY_COMPARE(w.width(), 640);
    // The window cannot be smaller than its layout's minimum, so a hint above 640 would sooner or
    // later force it wider.
    QVERIFY(w.minimumSizeHint().width() <= 640);
    const QWidget *row = part(w, "binTypeContainer");
    // geometry() is relative to the parent, so the comparison relies on the controls being direct
    // children of the row. The last column of a control may be at most the row's width less 1.
    for (const char *name : {"encFlashCheck", "binEncEdit", "autoBootCheck", "verifyCheck"})
        QVERIFY2(part(w, name)->geometry().right() < row->width(), name);
    // No text cut short.
    for (const char *name : {"encFlashCheck", "autoBootCheck", "verifyCheck"})
        QVERIFY2(part(w, name)->width() >= part(w, name)->sizeHint().width(), name);
}

// Creates the QApplication that widgets need and runs the slots of the class. The moc file is
// included after it because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(TestBootldrTool)
#include "tst_bootldrtool.moc"
