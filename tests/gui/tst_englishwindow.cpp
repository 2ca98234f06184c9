// The window under an English locale: every text it shows, its dialogs' and its status lines in
// English; Qt's own texts left in English.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/dialogs/addrbooter.h"
#include "app/dialogs/flasherasedialog.h"
#include "app/dialogs/memview.h"
#include "app/dialogs/otpdialog.h"
#include "app/dialogs/uartsetting.h"
#include "app/runpresenter.h"
#include "app/uilanguage.h"
#include "operations/runsummary.h"
#include "protocol/commands.h"
#include "protocol/status.h"
#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Factory = std::function<QWidget *()>;
Q_DECLARE_METATYPE(Factory)

namespace
{

// The first range runs from CJK punctuation to the common ideographs, the second covers full-width
// forms. A full-width colon (U+FF1A) left behind an English word is therefore found as well, while
// the middle dot (U+00B7) in the progress text lies outside both ranges.
bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) ||
            (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF))
            return true;
    return false;
}

// Every text a user or an assistive tool meets in window and its children that still holds
// Chinese, each as "object: text".
QStringList chineseTexts(const QWidget *window)
{
    QStringList found;
    auto check = [&](const QObject *o, const QString &text) {
        if (hasChinese(text))
            found << o->objectName() + QStringLiteral(": ") + text;
    };
    // findChildren() does not return the object it is called on, so the window is put in first;
    // otherwise its own title would go unchecked.
    QList<const QWidget *> widgets{window};
    for (const QWidget *w : window->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        check(w, w->windowTitle());
        check(w, w->accessibleName());
        check(w, w->toolTip());
        // The casts return null for other widget types, so each widget adds only the texts its own
        // class has, after the three that every QWidget has.
        if (auto *label = qobject_cast<const QLabel *>(w))
            check(w, label->text());
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            check(w, button->text());
        if (auto *group = qobject_cast<const QGroupBox *>(w))
            check(w, group->title());
        if (auto *edit = qobject_cast<const QLineEdit *>(w))
            check(w, edit->placeholderText());
        // Every entry is read and not just the current one, since the others appear as soon as the
        // list opens.
        if (auto *combo = qobject_cast<const QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                check(w, combo->itemText(i));
        // Only the column headings are read. The cells hold data such as file names, which may
        // contain any script.
        if (auto *table = qobject_cast<const QTableView *>(w))
            for (int c = 0; c < table->model()->columnCount(); ++c)
                check(w, table->model()->headerData(c, Qt::Horizontal).toString());
    }
    return found;
}

} // namespace

class TestEnglishWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void mainWindow();
    void dialogs_data();
    void dialogs();
    void statusLines();
    void optionsRowFits();
    void qtTextsStayEnglish();

private:
    // Held as a member so the folder outlives all the tests that write settings into it; it is
    // removed together with the test object.
    QTemporaryDir settingsDir;
};

void TestEnglishWindow::initTestCase()
{
    // Identity and settings folder are set before any test opens a window or clears QSettings, so
    // that init() empties the temporary store and not the user's own.
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
    // The test's environment: LANG=en_US.UTF-8.
    QCOMPARE(UiLanguage::fromSystem(), UiLanguage::English);
    // Installed once for the whole run, before the first window is built, so all the tests below
    // see their texts in English.
    QVERIFY(UiLanguage::install(UiLanguage::English, qApp));
}

// Every window starts afresh: the list, its tab and options kept by one are not the next's.
void TestEnglishWindow::init()
{
    QSettings().clear();
}

void TestEnglishWindow::mainWindow()
{
    // The variable is present only while the constructor runs, so the port must be picked up
    // there, and the windows of later tests do not list it.
    qputenv("BOOTLDR_PORTS", "/tmp/ttyVA");
    BootldrTool w;
    qunsetenv("BOOTLDR_PORTS");
    QCOMPARE(part<QPushButton>(w, "regReadBtn")->text(), QStringLiteral("Read"));
    QCOMPARE(part<QLabel>(w, "portLabel")->text(), QStringLiteral("Port:"));
    QCOMPARE(part<QGroupBox>(w, "appGroup")->title(), QStringLiteral("Application images"));
    QCOMPARE(part<QTableView>(w, "binsTable")->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Address"));
    auto *ports = part<QComboBox>(w, "portCombo");
    // The entry is found by its data, the bare path, because the visible text carries a translated
    // suffix. If it were missing, the index -1 would give an empty text and the comparison would
    // fail.
    QCOMPARE(ports->itemText(ports->findData(QStringLiteral("/tmp/ttyVA"))),
             QStringLiteral("/tmp/ttyVA (virtual port)"));
    const QStringList left = chineseTexts(&w);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
}

void TestEnglishWindow::dialogs_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<QString>("title");
    // The explicit Factory is needed because a lambda has a type of its own, which would not match
    // the column's type.
    QTest::newRow("memory viewer")
        << Factory([] { return new MemView(OtpBaseAddress); }) << "View memory";
    QTest::newRow("OTP test") << Factory([] { return new OTPDialog; }) << "OTP Test";
    QTest::newRow("Flash erase") << Factory([] {
        return new FlashEraseDialog(nullptr, FlashBaseAddress, FlashBlockCount);
    }) << "Flash";
    QTest::newRow("boot") << Factory([] { return new AddrBooter(int(FlashBaseAddress)); })
                          << "Boot Option";
    QTest::newRow("UART settings")
        << Factory([] { return new UartSetting(115200); }) << "Serial settings";
}

void TestEnglishWindow::dialogs()
{
    QFETCH(Factory, factory);
    QFETCH(QString, title);
    const std::unique_ptr<QWidget> dialog(factory());
    QCOMPARE(dialog->windowTitle(), title);
    const QStringList left = chineseTexts(dialog.get());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
}

void TestEnglishWindow::statusLines()
{
    BootldrTool w;
    // A new window starts with Flash chosen, so this click takes the choice away. The add button
    // then has to answer with the message.
    part<QPushButton>(w, "flashBtn")->click(); // no type chosen
    part<QPushButton>(w, "binAddBtn")->click();
    QCOMPARE(part<QStatusBar>(w, "statusbar")->currentMessage(),
             QStringLiteral("Choose the image type first"));
    QCOMPARE(statusText(1), QStringLiteral("Error [1]: Header checksum error"));
    QCOMPARE(statusText(3), QStringLiteral("Error [3]: Unknown error"));
    QCOMPARE(statusText(42), QStringLiteral("Error [42]: Undefined status"));

    // 256 * 1024 bytes appear as 256 KiB, but the speed counts in thousands: 11200 bytes per
    // second give 11.2 KB/s. 23 seconds become 0:23.
    ProgressSnapshot s;
    s.phase = QStringLiteral("write");
    s.doneBytes = 256 * 1024;
    s.totalBytes = 512 * 1024;
    s.bytesPerSecond = 11200;
    s.secondsLeft = 23;
    QCOMPARE(RunSummary::progressText(s),
             QStringLiteral("Programming 256/512 KiB · 11.2 KB/s · 0:23 left"));
    // Only the phase changes. The text for a stopped run keeps the amounts and drops speed and
    // remaining time, although the snapshot still holds them.
    s.phase = QStringLiteral("verify");
    QCOMPARE(RunSummary::cancelledText(s), QStringLiteral("Stopped: Verifying 256/512 KiB"));
}

// The options row that an image brings fits the window's width in English too.
void TestEnglishWindow::optionsRowFits()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'x'));
    file.close();

    BootldrTool w;
    // Replacing this function keeps a real file dialog from opening, which would wait for a user
    // and block the test.
    w.openFileNames = [path](QWidget *, const QString &, const QString &, const QString &) {
        return QStringList{path};
    };
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    part<QPushButton>(w, "binAddBtn")->click();
    QVERIFY(part(w, "verifyCheck")->isVisible());
    // The layout reacts to the newly shown row through the event loop, so the width is polled
    // until it settles. A row that was too wide would push the window beyond 640.
    QTRY_COMPARE(w.width(), 640);
    QVERIFY(w.minimumSizeHint().width() <= 640);
    // A window that kept its width could still squeeze the check boxes; one narrower than its size
    // hint would cut off its text.
    for (const char *name : {"encFlashCheck", "autoBootCheck", "verifyCheck"})
        QVERIFY2(part(w, name)->width() >= part(w, name)->sizeHint().width(), name);
}

void TestEnglishWindow::qtTextsStayEnglish()
{
    QLineEdit edit;
    // The caller owns the menu that the line edit creates, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    // Only the beginning is compared because Qt may append a tab and the shortcut to the text.
    QVERIFY(menu->actions().first()->text().startsWith(QLatin1String("&Undo")));
}

QTEST_MAIN(TestEnglishWindow)
#include "tst_englishwindow.moc"
