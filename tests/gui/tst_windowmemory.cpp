// What the window keeps and offers from one start to the next: the image list with its tab and
// options (never the key), the run log shown or not, the focus on its first control, and the
// shortcuts that its menu and tooltips name.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/runlogpanel.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listKeptBetweenStarts();
    void fileGoneIsNamed();
    void listCleared();
    void logPanelShownAndKept();
    void focusStartsOnTheFirstControl();
    void shortcutsNamed();

private:
    QString write(const QString &name, int size);
    static void addFiles(BootldrTool &w, const QStringList &paths);

    QTemporaryDir settingsDir;
    QTemporaryDir files;
};

void TestWindowMemory::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QVERIFY(files.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestWindowMemory::init()
{
    QSettings().clear();
}

QString TestWindowMemory::write(const QString &name, int size)
{
    const QString path = files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestWindowMemory::addFiles(BootldrTool &w, const QStringList &paths)
{
    w.openFileNames = [paths](QWidget *, const QString &, const QString &, const QString &) {
        return paths;
    };
    part<QPushButton>(w, "binAddBtn")->click();
}

// The rows, the tab and the options come back at the next start; the key never does.
void TestWindowMemory::listKeptBetweenStarts()
{
    const QString flash = write(QStringLiteral("app_0x2000.bin"), 3000);
    const QString ram = write(QStringLiteral("data.bin"), 100);
    {
        BootldrTool w;
        addFiles(w, {flash});
        part<QCheckBox>(w, "encFlashCheck")->click();
        QTest::keyClicks(part<QLineEdit>(w, "binEncEdit"), QStringLiteral("5A5AA5A5"));
        part<QPushButton>(w, "ramBtn")->click();
        addFiles(w, {ram});
        part<QCheckBox>(w, "autoBootCheck")->click(); // off
    }
    QVERIFY(!QSettings().allKeys().isEmpty());
    for (const QString &key : QSettings().allKeys())
        QVERIFY2(!QSettings().value(key).toString().contains(QStringLiteral("5A5AA5A5")),
                 qPrintable(key));

    BootldrTool w;
    QVERIFY(part<QPushButton>(w, "ramBtn")->isChecked());
    QVERIFY(!part<QPushButton>(w, "flashBtn")->isChecked());
    auto *table = part<QTableView>(w, "binsTable");
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("data.bin"));
    QVERIFY(!part<QCheckBox>(w, "autoBootCheck")->isChecked());
    part<QPushButton>(w, "flashBtn")->click();
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("0x10002000"));
    // Encryption stays chosen; the key is typed again.
    QVERIFY(part<QCheckBox>(w, "encFlashCheck")->isChecked());
    QVERIFY(part<QLineEdit>(w, "binEncEdit")->isEnabled());
    QCOMPARE(part<QLineEdit>(w, "binEncEdit")->text(), QString());
}

void TestWindowMemory::fileGoneIsNamed()
{
    const QString kept = write(QStringLiteral("kept.bin"), 10);
    const QString gone = write(QStringLiteral("gone.bin"), 10);
    {
        BootldrTool w;
        addFiles(w, {kept, gone});
    }
    QVERIFY(QFile::remove(gone));
    BootldrTool w;
    auto *table = part<QTableView>(w, "binsTable");
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("kept.bin"));
    QCOMPARE(part<QStatusBar>(w, "statusbar")->currentMessage(),
             QStringLiteral("上次列表中的 1 个文件已不存在，未恢复：gone.bin"));
    QVERIFY(w.runLog()->log().text().contains(QStringLiteral("gone.bin")));
}

void TestWindowMemory::listCleared()
{
    const QString path = write(QStringLiteral("app.bin"), 10);
    {
        BootldrTool w;
        addFiles(w, {path, path});
        QAction *clear = w.findChild<QAction *>(QStringLiteral("clearListAction"));
        QVERIFY(clear);
        QVERIFY(part<QPushButton>(w, "jobBtn")->menu()->actions().contains(clear));
        clear->trigger();
        QCOMPARE(part<QTableView>(w, "binsTable")->model()->rowCount(), 0);
        QVERIFY(!part<QCheckBox>(w, "autoBootCheck")->isVisibleTo(&w));
    }
    BootldrTool w;
    QCOMPARE(part<QTableView>(w, "binsTable")->model()->rowCount(), 0);
}

// The log button and Ctrl+L show the run log below the list, the window growing by its height
// and back; whether it is shown is kept.
void TestWindowMemory::logPanelShownAndKept()
{
    {
        BootldrTool w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int closed = w.height();
        QVERIFY(!w.isLogShown());
        QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(w.isLogShown());
        QVERIFY(part<QPushButton>(w, "logBtn")->isChecked());
        QTRY_VERIFY(w.runLog()->isVisible());
        // Taller by the panel (as far as the screen allows), the list keeping its height.
        QTRY_VERIFY(w.height() > closed);
        const QWidget *list = part(w, "binsTable");
        QTRY_VERIFY(w.runLog()->mapTo(&w, QPoint(0, 0)).y() >
                    list->mapTo(&w, QPoint(0, list->height())).y());
        part<QPushButton>(w, "logBtn")->click();
        QVERIFY(!w.isLogShown());
        QTRY_COMPARE(w.height(), closed);
        part<QPushButton>(w, "logBtn")->click();
    }
    BootldrTool w;
    QVERIFY(w.isLogShown());
    QVERIFY(part<QPushButton>(w, "logBtn")->isChecked());
}

// The window opens with the focus on its first control, not on the title bar's buttons.
void TestWindowMemory::focusStartsOnTheFirstControl()
{
    BootldrTool w;
    // Chosen before the window is first active: whatever activates it (the window system, a
    // click on its logo) gives the focus back to it, not to the first button of the title bar.
    QCOMPARE(w.focusWidget(), part(w, "portCombo"));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), part(w, "portCombo"));
}

// Every shortcut is in the job menu and in its button's tooltip; F5 programs.
void TestWindowMemory::shortcutsNamed()
{
    BootldrTool w;
    QMap<QString, QString> keys;
    for (QAction *action : part<QPushButton>(w, "jobBtn")->menu()->actions())
        if (!action->isSeparator())
            keys.insert(action->objectName(), action->shortcut().toString());
    QCOMPARE(keys.value(QStringLiteral("programAction")), QStringLiteral("F5"));
    QCOMPARE(keys.value(QStringLiteral("eraseAction")), QStringLiteral("Ctrl+E"));
    QCOMPARE(keys.value(QStringLiteral("readAction")), QStringLiteral("Ctrl+R"));
    QCOMPARE(keys.value(QStringLiteral("logAction")), QStringLiteral("Ctrl+L"));
    QCOMPARE(keys.value(QStringLiteral("openJobAction")), QStringLiteral("Ctrl+O"));
    QCOMPARE(keys.value(QStringLiteral("saveJobAction")), QStringLiteral("Ctrl+S"));
    const QList<QPair<const char *, const char *>> tips = {
        {"binWriteBtn", "F5"}, {"binEraseBtn", "Ctrl+E"}, {"regReadBtn", "Ctrl+R"},
        {"logBtn", "Ctrl+L"},  {"jobBtn", "Ctrl+O"},      {"jobBtn", "Ctrl+S"}};
    for (const auto &tip : tips)
        QVERIFY2(part(w, tip.first)->toolTip().contains(QLatin1String(tip.second)), tip.first);

    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy shown(&w, &BootldrTool::showMessage);
    QTest::keyClick(&w, Qt::Key_F5);
    QTRY_COMPARE(shown.value(0).value(0).toString(), QStringLiteral("请先指定需要烧录的 App 文件"));
}

QTEST_MAIN(TestWindowMemory)
#include "tst_windowmemory.moc"
