/*
 * Drives the operation dialogs as a user would and compares what they show and return with fixed
 * tables. Tests that apply to several dialogs take a factory from their data row and build a new
 * dialog for each row, so no state passes from one row to the next. The others construct one
 * dialog directly, set its child widgets, found by object name, and read the result through its
 * public methods. Those object names are therefore part of what the tests rely on: renaming a
 * widget in a form breaks them. Geometry is measured only after the window is exposed, because
 * layouts settle then.
 */
#include "app/dialogs/addrbooter.h"
#include "app/dialogs/flasherasedialog.h"
#include "app/dialogs/memview.h"
#include "app/dialogs/otpdialog.h"
#include "app/dialogs/uartsetting.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

using Factory = std::function<QWidget *()>;
// A marker in the width column and not a real width: spinBoxes() then measures the longest text
// instead of comparing with a fixed number of pixels.
constexpr int FittedWidth = 0;
// The data tables keep each Factory in a QVariant and QFETCH takes it out again; both need the
// type known to the meta-type system.
Q_DECLARE_METATYPE(Factory)

namespace
{
// Each call of the returned function makes a new dialog without a parent, and the caller owns it.
// The tables store the function and not a widget, so nothing is built until the row runs.
Factory memView()
{
    return [] { return new MemView(OtpBaseAddress); };
}
Factory otpDialog()
{
    return [] { return new OTPDialog; };
}
Factory flashEraseDialog()
{
    return [] { return new FlashEraseDialog(nullptr, FlashBaseAddress, FlashBlockCount); };
}
Factory addrBooter(int address = FlashBaseAddress)
{
    // The address is captured by value because the function runs long after this call has
    // returned.
    return [address] { return new AddrBooter(address); };
}
Factory uartSetting(int baud = 115200)
{
    return [baud] { return new UartSetting(baud); };
}

// Searches the whole tree below parent by object name and type. It returns null when either does
// not match, and most callers use the result at once, so a renamed widget shows up as a crash
// rather than a failed comparison.
template <typename T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

// The operation dialogs: their forms, their buttons and what they hand back to the caller.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
    void texts_data();
    void texts();
    void spinBoxes_data();
    void spinBoxes();
    void buttons_data();
    void buttons();

    void otpReadOuts();
    void bootAddress_data();
    void bootAddress();
    void eraseLimit_data();
    void eraseLimit();
    void eraseCountDropsToLimit();
    void eraseRefusedPastTheArea();
    void eraseTypedHexAddress();
    void uartProposal_data();
    void uartProposal();
    void uartItems();
    void uartWord_data();
    void uartWord();
    void uartAligned();
    void uartLineSequences();
};

// QTest turns plain character literals into QString, so they fit the QString columns next to the
// QStringLiteral values.
void TestDialogs::forms_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");

    QTest::newRow("MemView") << memView() << "MemView" << QStringLiteral("查看存储区")
                             << QSize(400, 300);
    QTest::newRow("OTPDialog") << otpDialog() << QStringLiteral("OTPDialog") << "OTP Test"
                               << QSize(300, 140);
    QTest::newRow("FlashEraseDialog")
        << flashEraseDialog() << QStringLiteral("FlashEraseDialog") << "Flash" << QSize(270, 139);
    QTest::newRow("AddrBooter") << addrBooter() << QStringLiteral("AddrBooter") << "Boot Option"
                                << QSize(270, 140);
    QTest::newRow("UartSetting") << uartSetting() << "UartSetting" << QStringLiteral("修改串口参数")
                                 << QSize(259, 166);
}

// Name, title, initial size, and a title bar without a context-help button.
void TestDialogs::forms()
{
    QFETCH(Factory, factory);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QSize, size);

    // The dialog is never shown here, so the size compared is the one it has straight after
    // construction, before a window system can change it.
    const std::unique_ptr<QWidget> w(factory());
    QCOMPARE(w->objectName(), name);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), size);
    QCOMPARE(w->windowType(), Qt::Dialog);
    // Qt 5 can give dialogs this hint by default, so the flag is checked on the finished window
    // and not assumed to be absent.
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

void TestDialogs::texts_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // Object names are plain ASCII, while the texts hold Chinese and have to be decoded as UTF-8
    // to compare equal.
    auto row = [](const char *tag, const Factory &f, const char *name, const char *text) {
        QTest::newRow(tag) << f << QString::fromLatin1(name) << QString::fromUtf8(text);
    };
    row("MemView addrLabel", memView(), "addrLabel", "地址：");
    row("MemView lenLabel", memView(), "lenLabel", "Word 长度：");
    row("MemView readBtn", memView(), "readBtn", "读取");
    // The empty string is the expected value: this button carries no text.
    row("MemView saveBtn", memView(), "saveBtn", "");
    row("OTP addrLabel", otpDialog(), "addrLabel", "地址：");
    row("OTP lenLabel", otpDialog(), "lenLabel", "Word 长度：");
    row("OTP label", otpDialog(), "label", "模式：");
    row("OTP mode0Chk", otpDialog(), "mode0Chk", "全 '1' 测试");
    row("OTP mode1Chk", otpDialog(), "mode1Chk", "随机值测试");
    row("OTP okBtn", otpDialog(), "okBtn", "开始测试");
    row("OTP cancelBtn", otpDialog(), "cancelBtn", "取消");
    row("erase addrLabel", flashEraseDialog(), "addrLabel", "目标地址：");
    row("erase blocksLabel", flashEraseDialog(), "blocksLabel", "块数");
    row("erase okBtn", flashEraseDialog(), "okBtn", "擦除");
    row("erase cancelBtn", flashEraseDialog(), "cancelBtn", "取消");
    row("boot label", addrBooter(), "label", "启动地址：");
    row("boot okBtn", addrBooter(), "okBtn", "启动");
    row("boot cancelBtn", addrBooter(), "cancelBtn", "取消");
    row("UART label", uartSetting(), "label", "时钟源：");
    row("UART label_2", uartSetting(), "label_2", "波特率：");
    row("UART okBtn", uartSetting(), "okBtn", "确定");
    row("UART cancelBtn", uartSetting(), "cancelBtn", "取消");
}

void TestDialogs::texts()
{
    QFETCH(Factory, factory);
    QFETCH(QString, name);
    QFETCH(QString, text);

    const std::unique_ptr<QWidget> w(factory());
    // Searching for a plain QObject and reading its "text" property lets one test serve labels,
    // radio buttons and push buttons alike.
    QObject *o = w->findChild<QObject *>(name);
    QVERIFY(o);
    QCOMPARE(o->property("text").toString(), text);
}

void TestDialogs::spinBoxes_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width"); // FittedWidth: as wide as the longest value needs

    // The addresses stop at 0x7FFFFFFF because QSpinBox holds a signed int. The text column is the
    // value straight after construction, with the 0x prefix and lower-case digits.
    QTest::newRow("MemView addrSpin") << memView() << "addrSpin" << 0 << 0x7FFFFFFF << 0x1000 << 16
                                      << "0x1f800000" << FittedWidth;
    QTest::newRow("MemView lenSpin")
        << memView() << "lenSpin" << 1 << MaxMemoryReadWords << 1 << 10 << "1" << FittedWidth;
    QTest::newRow("OTP addrSpin") << otpDialog() << "addrSpin" << 0 << 0x7FFFFFFF << 0x1000 << 16
                                  << "0x1f800000" << 100;
    QTest::newRow("OTP lenSpin") << otpDialog() << "lenSpin" << 1 << 0x4000 << 1 << 10 << "1"
                                 << FittedWidth;
    // The lower bound is the start of the Flash area, so no smaller address can be entered. The
    // upper bound lies far beyond the area's end, which is why the dialog needs the refusal tested
    // in eraseRefusedPastTheArea().
    QTest::newRow("erase addrSpin") << flashEraseDialog() << "addrSpin" << 0x10000000 << 0x7FFFFFFF
                                    << 0x1000 << 16 << "0x10000000" << 100;
    QTest::newRow("erase blocksSpin")
        << flashEraseDialog() << "blocksSpin" << 1 << 128 << 1 << 10 << "1" << 48;
    QTest::newRow("boot addrSpin")
        << addrBooter() << "addrSpin" << 0 << 0x7FFFFFFF << 0x1000 << 16 << "0x10000000" << 120;
}

// Ranges, steps, notation and the fixed widths of every spin box.
void TestDialogs::spinBoxes()
{
    QFETCH(Factory, factory);
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, base);
    QFETCH(QString, text);
    QFETCH(int, width);

    const std::unique_ptr<QWidget> w(factory());
    auto *spin = w->findChild<QSpinBox *>(name);
    QVERIFY(spin);
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->singleStep(), step);
    QCOMPARE(spin->displayIntegerBase(), base);
    QCOMPARE(spin->text(), text);
    // Equal bounds mean a fixed width, which has to hold for the fitted boxes as well as for those
    // with a given number.
    QCOMPARE(spin->maximumWidth(), spin->minimumWidth());
    if (width != FittedWidth) {
        QCOMPARE(spin->minimumWidth(), width);
    } else {
        // The longest value shows whole in the spin box's text field, whatever the font.
        spin->setValue(maximum);
        // The text is drawn in the spin box's inner line edit, so the room is measured there; the
        // outer width also includes the frame and the arrows.
        auto *field = spin->findChild<QLineEdit *>();
        QVERIFY(field);
        // Until the window is exposed, the inner field may not have its final geometry and
        // contentsRect() would say little.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Measured with the field's own font and including the prefix, for instance the ten
        // characters of "0x7fffffff" in an address box.
        const int needed = field->fontMetrics().horizontalAdvance(spin->text());
        // The field keeps 2 px of margin on either side of its text.
        QVERIFY2(needed <= field->contentsRect().width() - 4,
                 qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                .arg(spin->text())
                                .arg(needed)
                                .arg(field->contentsRect().width())));
    }

    // The arrow keys move by one step.
    spin->setValue(minimum);
    // Starting from the minimum leaves room for a whole step: the erase address goes from
    // 0x10000000 to 0x10001000. At the maximum the key would change nothing.
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), minimum + step);
}

// MemView has no row: the buttons listed for it in texts_data() read and save, and the test below
// needs an okBtn and a cancelBtn.
void TestDialogs::buttons_data()
{
    QTest::addColumn<Factory>("factory");

    QTest::newRow("OTPDialog") << otpDialog();
    QTest::newRow("FlashEraseDialog") << flashEraseDialog();
    QTest::newRow("AddrBooter") << addrBooter();
    QTest::newRow("UartSetting") << uartSetting();
}

// Button roles by property; the confirming button accepts, the other one and Escape reject.
void TestDialogs::buttons()
{
    QFETCH(Factory, factory);

    // The factory promises only a QWidget, while result() and setResult() belong to QDialog, hence
    // the cast and the check after it.
    const std::unique_ptr<QDialog> d(qobject_cast<QDialog *>(factory()));
    QVERIFY(d);
    auto *ok = child<QPushButton>(d.get(), "okBtn");
    auto *cancel = child<QPushButton>(d.get(), "cancelBtn");
    QVERIFY(ok && cancel);
    QCOMPARE(ok->property("primary"), QVariant(true));
    QCOMPARE(cancel->property("secondary"), QVariant(true));
    // An invalid QVariant means the property was never set, which is stricter than being false. A
    // button that carried both properties would fail here.
    QVERIFY(!ok->property("secondary").isValid());
    QVERIFY(!cancel->property("primary").isValid());

    d->show();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());

    // The same dialog is shown again after it was accepted, so a changed result must come from the
    // second button.
    d->show();
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());

    // The cancel click has already left the result at Rejected. Setting it to Accepted first makes
    // the comparison after Escape prove that the key did something.
    d->setResult(QDialog::Accepted);
    d->show();
    QTest::keyClick(d.get(), Qt::Key_Escape);
    QCOMPARE(d->result(), int(QDialog::Rejected));
}

// Follows the three values the caller reads, address, word count and mode, from their defaults
// through a change. The first radio button gives mode 0 and the second 0x10, and choosing one has
// to clear the other.
void TestDialogs::otpReadOuts()
{
    OTPDialog d;
    auto *mode0 = child<QRadioButton>(&d, "mode0Chk");
    auto *mode1 = child<QRadioButton>(&d, "mode1Chk");
    QVERIFY(mode0->isChecked());
    QVERIFY(!mode1->isChecked());
    QCOMPARE(d.address(), OtpBaseAddress);
    QCOMPARE(d.wordCount(), quint16(1));
    QCOMPARE(d.testMode(), OtpTestAllOnes);

    QTest::mouseClick(mode1, Qt::LeftButton);
    // 0x4000 is the upper end of this box, 16384 words, and still fits the quint16 that
    // wordCount() is compared with.
    child<QSpinBox>(&d, "lenSpin")->setValue(0x4000);
    child<QSpinBox>(&d, "addrSpin")->setValue(0x1F801000);
    QVERIFY(!mode0->isChecked());
    QCOMPARE(d.testMode(), quint16(0x10));
    QCOMPARE(d.wordCount(), quint16(16384));
    QCOMPARE(d.address(), 0x1F801000u);

    // Going back to the first mode shows that the mode is read from the buttons each time and that
    // the switch works in both directions.
    QTest::mouseClick(mode0, Qt::LeftButton);
    QVERIFY(!mode1->isChecked());
    QCOMPARE(d.testMode(), quint16(0));
}

// The address goes in as the signed int a spin box holds and comes out as quint32. The rows run
// from 0 to 0x7FFFFFFF, the ends of the range in spinBoxes_data(), so no proposed value is
// clamped.
void TestDialogs::bootAddress_data()
{
    QTest::addColumn<int>("proposed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("address");

    QTest::newRow("RAM") << int(RamBaseAddress) << "0x1000" << RamBaseAddress;
    QTest::newRow("Flash") << int(FlashBaseAddress) << "0x10000000" << FlashBaseAddress;
    QTest::newRow("OTP") << int(OtpBaseAddress) << "0x1f800000" << OtpBaseAddress;
    QTest::newRow("no type") << 0 << "0x0" << 0u;
    QTest::newRow("highest") << 0x7FFFFFFF << "0x7fffffff" << 0x7FFFFFFFu;
}

void TestDialogs::bootAddress()
{
    QFETCH(int, proposed);
    QFETCH(QString, text);
    QFETCH(quint32, address);

    AddrBooter d(proposed);
    QCOMPARE(child<QSpinBox>(&d, "addrSpin")->text(), text);
    QCOMPARE(d.address(), address);
}

// The expected maximum is 128 less the number of whole 4096-byte blocks below the address. For
// 0x10001004 the offset 0x1004 holds one whole block, which leaves 127; for 0x1007FFFF the offset
// 0x7FFFF holds 127, which leaves 1.
void TestDialogs::eraseLimit_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("maximum");

    QTest::newRow("base") << 0x10000000 << 128;
    QTest::newRow("inside the first block") << 0x10000FFF << 128;
    QTest::newRow("second block") << 0x10001000 << 127;
    QTest::newRow("unaligned in the second block") << 0x10001004 << 127;
    // The sum binds tighter than the stream operator, so the row receives 0x10040000 as its
    // address and the last 64 as its maximum.
    QTest::newRow("64 blocks above base") << 0x10000000 + 64 * 4096 << 64;
    QTest::newRow("last block") << 0x1007F000 << 1;
    QTest::newRow("last byte") << 0x1007FFFF << 1;
}

// The count's maximum follows the address: whole blocks from its block to the end of the area.
void TestDialogs::eraseLimit()
{
    QFETCH(int, address);
    QFETCH(int, maximum);

    FlashEraseDialog d(nullptr, FlashBaseAddress, FlashBlockCount);
    auto *addrSpin = child<QSpinBox>(&d, "addrSpin");
    auto *blocksSpin = child<QSpinBox>(&d, "blocksSpin");
    // Checked before the address is touched: a new dialog stands at the start of the area with a
    // single block chosen.
    QCOMPARE(d.address(), FlashBaseAddress);
    QCOMPARE(d.blockCount(), 1);

    addrSpin->setValue(address);
    QCOMPARE(blocksSpin->maximum(), maximum);
    QCOMPARE(blocksSpin->minimum(), 1);
    QVERIFY(child<QPushButton>(&d, "okBtn")->isEnabled());
    // The address comes back exactly as entered. An unaligned one such as 0x10001004 counts from
    // its block for the limit, but is not rounded down here.
    QCOMPARE(d.address(), quint32(address));

    // Back at the base the whole area is offered again.
    addrSpin->setValue(0);
    // QSpinBox clamps the 0 just set to its minimum, so it reads back as 0x10000000.
    QCOMPARE(d.address(), FlashBaseAddress);
    QCOMPARE(blocksSpin->maximum(), 128);
}

void TestDialogs::eraseCountDropsToLimit()
{
    FlashEraseDialog d(nullptr, FlashBaseAddress, FlashBlockCount);
    child<QSpinBox>(&d, "blocksSpin")->setValue(100);
    QCOMPARE(d.blockCount(), 100);
    // 0x10040000 is 64 blocks above the start and leaves 64 of the 128. The 100 chosen before no
    // longer fits and must come down with the maximum, or the erase would run past the area.
    child<QSpinBox>(&d, "addrSpin")->setValue(0x10040000);
    QCOMPARE(d.blockCount(), 64);
}

// No block is left at or past the end of the area: the count stays 1 and nothing confirms.
void TestDialogs::eraseRefusedPastTheArea()
{
    FlashEraseDialog d(nullptr, FlashBaseAddress, FlashBlockCount);
    auto *addrSpin = child<QSpinBox>(&d, "addrSpin");
    auto *blocksSpin = child<QSpinBox>(&d, "blocksSpin");
    auto *ok = child<QPushButton>(&d, "okBtn");
    d.show();

    // 0x10080000 is the start plus 128 blocks of 0x1000 bytes, the first address outside the area.
    // The others are one block further and the highest value the box can hold.
    for (const int address : {0x10080000, 0x10081000, 0x7FFFFFFF}) {
        addrSpin->setValue(address);
        QCOMPARE(d.address(), quint32(address));
        // The count cannot express "none": its range shrinks to 1..1. The disabled controls, not
        // the number, tell that nothing can be erased, so blockCount() alone must not be taken as
        // permission.
        QCOMPARE(blocksSpin->minimum(), 1);
        QCOMPARE(blocksSpin->maximum(), 1);
        QCOMPARE(d.blockCount(), 1);
        QVERIFY(!blocksSpin->isEnabled());
        QVERIFY(!ok->isEnabled());

        // Three ways to confirm are tried: the button, the Return key and a direct call of
        // accept(). The last one does not pass through the button, so disabling it is not enough
        // and accept() itself has to refuse.
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(&d, Qt::Key_Return);
        d.accept();
        QVERIFY(d.isVisible());
        // Rejected is also the result of a dialog that was never finished, so together with the
        // visible window this shows that no attempt got through.
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Moving back to the last block, still in the same open dialog, has to enable everything
    // again; the one remaining block can then be confirmed.
    addrSpin->setValue(0x1007F000);
    QVERIFY(ok->isEnabled());
    QVERIFY(blocksSpin->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.blockCount(), 1);
}

// The address field takes hexadecimal digits after its prefix.
void TestDialogs::eraseTypedHexAddress()
{
    FlashEraseDialog d(nullptr, FlashBaseAddress, FlashBlockCount);
    auto *addrSpin = child<QSpinBox>(&d, "addrSpin");
    // selectAll() of a spin box leaves the prefix out of the selection, so the typed digits
    // replace the number and "0x" stays in front of them.
    addrSpin->selectAll();
    QTest::keyClicks(addrSpin, QStringLiteral("10040000"));
    // Return makes the box take over the typed text as its value. The limit checked below shows
    // that typing updates the block count just as setValue() does.
    QTest::keyClick(addrSpin, Qt::Key_Return);
    QCOMPARE(d.address(), 0x10040000u);
    QCOMPARE(child<QSpinBox>(&d, "blocksSpin")->maximum(), 64);
}

void TestDialogs::uartProposal_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("text");

    QTest::newRow("115200") << 115200 << "115200";
    QTest::newRow("1500000") << 1500000 << "1500000";
    QTest::newRow("1200") << 1200 << "1200";
    // 57600 is not among the offered rates, so the list falls back to its first entry, 1200,
    // instead of showing an empty choice.
    QTest::newRow("not offered: first rate") << 57600 << "1200";
}

// Each opening proposes the given rate and the default clock source.
void TestDialogs::uartProposal()
{
    QFETCH(int, baud);
    QFETCH(QString, text);

    UartSetting d(baud);
    QCOMPARE(child<QComboBox>(&d, "baudCombo")->currentText(), text);
    // The number handed to the caller must agree with the text on screen, in the fallback case
    // too: for 57600 both are 1200.
    QCOMPARE(d.selectedBaud(), text.toInt());
    QCOMPARE(child<QComboBox>(&d, "clkCombo")->currentIndex(), 0);
}

// Every rate of the table with its text, rate and code, both stored as unsigned numbers.
void TestDialogs::uartItems()
{
    UartSetting d(115200);
    auto *clk = child<QComboBox>(&d, "clkCombo");
    auto *baud = child<QComboBox>(&d, "baudCombo");
    QCOMPARE(clk->minimumWidth(), 100);
    QCOMPARE(baud->minimumWidth(), 100);

    // The order matters, because uartProposal() takes index 0 to be the default clock.
    const QStringList clocks{QStringLiteral("默认"), "RC 24M", "XTAL 24M", "DPLL 48M"};
    QCOMPARE(clk->count(), clocks.size());
    for (int i = 0; i < clocks.size(); ++i)
        QCOMPARE(clk->itemText(i), clocks.at(i));

    // The count is compared first, so the loop below cannot index past the end of the table if the
    // list grows.
    QCOMPARE(baud->count(), int(UartRateTable.size()));
    for (int i = 0; i < baud->count(); ++i) {
        const UartRate &rate = UartRateTable.at(size_t(i));
        QCOMPARE(baud->itemText(i), QString::number(rate.baud));
        // The rate is kept under Qt::UserRole and the code one role above it.
        const QVariant r = baud->itemData(i, Qt::UserRole);
        const QVariant c = baud->itemData(i, Qt::UserRole + 1);
        // toUInt() would convert a signed number without complaint, so the stored type is checked
        // on its own.
        QCOMPARE(r.userType(), int(QMetaType::UInt));
        QCOMPARE(c.userType(), int(QMetaType::UInt));
        QCOMPARE(r.toUInt(), quint32(rate.baud));
        QCOMPARE(c.toUInt(), rate.code);
    }
}

// Each of the four clock entries appears once, each time with another rate, so a word that ignored
// either list could not match every row.
void TestDialogs::uartWord_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<quint32>("word");

    QTest::newRow("1500000, XTAL 24M") << QStringLiteral("XTAL 24M") << "1500000" << 0x01000001u;
    QTest::newRow("230400, default") << QStringLiteral("默认") << "230400" << 0xFF080006u;
    QTest::newRow("9600, RC 24M") << QStringLiteral("RC 24M") << "9600" << 0x0000009Cu;
    QTest::newRow("512000, DPLL 48M") << QStringLiteral("DPLL 48M") << "512000" << 0x020F0002u;
}

// The word follows what the user picks in the two lists.
void TestDialogs::uartWord()
{
    QFETCH(QString, clock);
    QFETCH(QString, rate);
    QFETCH(quint32, word);

    // None of the rows uses 115200, so the rate always has to change from the proposal for the
    // word to come out right.
    UartSetting d(115200);
    auto *clk = child<QComboBox>(&d, "clkCombo");
    auto *baud = child<QComboBox>(&d, "baudCombo");
    // findText() returns -1 for an unknown text, which would clear the selection; a renamed entry
    // then fails at the comparisons below.
    clk->setCurrentIndex(clk->findText(clock));
    baud->setCurrentIndex(baud->findText(rate));
    QCOMPARE(d.uartSettingWord(), word);
    QCOMPARE(d.selectedBaud(), rate.toInt());
}

// The modem-line sequences: shown as stored (the preset that drives nothing in the window's
// language), read back as typed, and a bad step keeps the dialog open with the step named.
// One column of labels and one of boxes: every box starts at the same left edge; every box is
// named.
void TestDialogs::uartAligned()
{
    UartSetting d(115200);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // x() counts from the parent widget, so comparing it says something only while the boxes share
    // one parent. The first box serves as the reference for the other three.
    const int left = child<QComboBox>(&d, "clkCombo")->x();
    for (const char *name : {"baudCombo", "linesBeforeCombo", "linesAfterCombo"})
        QVERIFY2(child<QComboBox>(&d, name)->x() == left, name);
    // Assistive tools name the boxes by what they are, not by the values they hold.
    const QList<QPair<const char *, QString>> names = {
        {"clkCombo", QStringLiteral("时钟源")},
        {"baudCombo", QStringLiteral("波特率")},
        {"linesBeforeCombo", QStringLiteral("连接前的复位")},
        {"linesAfterCombo", QStringLiteral("运行后的复位")}};
    // The name is asked through Qt's accessibility interface, the route a screen reader takes, so
    // it does not matter how the dialog provides it.
    for (const auto &name : names)
        QCOMPARE(QAccessible::queryAccessibleInterface(child<QComboBox>(&d, name.first))
                     ->text(QAccessible::Name),
                 name.second);
}

void TestDialogs::uartLineSequences()
{
    UartSetting d(115200);
    auto *before = child<QComboBox>(&d, "linesBeforeCombo");
    auto *after = child<QComboBox>(&d, "linesAfterCombo");
    // A preset is listed under its stored name, except "none", which appears only as the
    // translated entry. Looking for it by its stored name therefore has to fail.
    QVERIFY(before->findText(QStringLiteral("rts-reset-dtr-boot")) >= 0);
    QCOMPARE(before->findText(QStringLiteral("none")), -1);
    // An empty stored sequence counts as "none": it is shown as the translated entry and read back
    // as "none", not as an empty string. The next call checks that an explicit "none" is shown the
    // same way.
    d.setLineSequences(QString(), QStringLiteral("dtr-reset"));
    QCOMPARE(before->currentText(), QStringLiteral("无"));
    QCOMPARE(d.linesBefore(), QStringLiteral("none"));
    QCOMPARE(after->currentText(), QStringLiteral("dtr-reset"));
    QCOMPARE(d.linesAfter(), QStringLiteral("dtr-reset"));
    d.setLineSequences(QStringLiteral("none"), QString());
    QCOMPARE(before->currentText(), QStringLiteral("无"));

    // This text matches no entry, so it only arrives if the box can be edited. The first two steps
    // are accepted later in this test, which leaves "dtr=2" as the bad one.
    before->setCurrentText(QStringLiteral("dtr=1,wait=50,dtr=2"));
    d.show();
    QTest::mouseClick(child<QPushButton>(&d, "okBtn"), Qt::LeftButton);
    // The dialog was never finished before, so Rejected is simply its initial result; the visible
    // window shows that the click did not close it.
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.isVisible());
    auto *error = child<QLabel>(&d, "linesError");
    QVERIFY(error->isVisible());
    QVERIFY2(error->text().contains(QStringLiteral("dtr=2")), qPrintable(error->text()));

    // The correction goes into the same open dialog after the failed attempt. The blanks at both
    // ends must not count as a bad step and must be gone from what linesBefore() returns.
    before->setCurrentText(QStringLiteral(" dtr=1,wait=50,dtr=0 "));
    QTest::mouseClick(child<QPushButton>(&d, "okBtn"), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.linesBefore(), QStringLiteral("dtr=1,wait=50,dtr=0"));
}

// Widgets need a QApplication, which this macro creates. The class is declared in a source file,
// so its moc output has to be included below.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
