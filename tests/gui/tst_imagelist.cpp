// The image list of the main window: rows from chosen files, the memory-type filter, address
// edits, deletion and the controls that follow the list.

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/imagelist.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace
{

// A shown main window whose file dialog answers from a list.
struct ShownList {
    // The replacement records how it was called and returns the prepared answer. It captures this,
    // so a ShownList has to stay where it was built and must not be copied or moved.
    ShownList()
    {
        window.openFileNames = [this](QWidget *parent, const QString &caption, const QString &dir,
                                      const QString &filter) {
            ++dialogs;
            dialogParent = parent;
            dialogCaption = caption;
            dialogDir = dir;
            dialogFilter = filter;
            return answer;
        };
        window.show();
    }

    // The tabs toggle: clicking one that is not checked switches to it, clicking the checked one
    // leaves no type chosen and lists every row. A new window starts on Flash.
    void tab(const char *name) { QTest::mouseClick(part(window, name), Qt::LeftButton); }
    // The answer has to be set before the click, because the dialog function is called during it.
    // An empty list stands for a cancelled dialog.
    void add(const QStringList &files)
    {
        answer = files;
        part<QPushButton>(window, "binAddBtn")->click();
    }
    // This is the model of the view, so row numbers count the rows shown under the current filter,
    // not those of the whole list.
    QAbstractItemModel *shown() const { return part<QTableView>(window, "binsTable")->model(); }
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return shown()->index(row, column).data(role);
    }
    QStringList shownFiles() const
    {
        QStringList files;
        for (int row = 0; row < shown()->rowCount(); ++row)
            files << cell(row, 2).toString();
        return files;
    }
    void select(int row) { part<QTableView>(window, "binsTable")->selectRow(row); }
    // click() works on a hidden button too, so tests can ask for a removal while the window does
    // not offer one and see that nothing happens.
    void remove() { part<QPushButton>(window, "binDelBtn")->click(); }
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents,
    // which isVisible() would mix in.
    bool visible(const char *name) const { return !part(window, name)->isHidden(); }
    // autoBootCheck, then the three encryption controls.
    QList<bool> options() const
    {
        return {visible("autoBootCheck"), visible("encFlashCheck"), visible("binEncLabel"),
                visible("binEncEdit")};
    }

    BootldrTool window;
    QStringList answer;
    int dialogs = 0;
    QWidget *dialogParent = nullptr;
    QString dialogCaption, dialogDir, dialogFilter;
};

// Expected values in the order of options(): all four controls with Flash rows on screen, none
// without any rows, and only the first one for RAM or OTP rows.
const QList<bool> allShown = {true, true, true, true};
const QList<bool> allHidden = {false, false, false, false};
const QList<bool> autoBootOnly = {true, false, false, false};

} // namespace

class TestImageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addressFromFileName_data();
    void addressFromFileName();
    void dialogAndBrowsePath();
    void severalFilesAtOnce();
    void cancelledDialog();
    void addWithoutType();
    void filterByType();
    void addressEdits_data();
    void addressEdits();
    void otherColumnsNotEditable();
    void deleteSelected();
    void deleteAfterFilterMovedRows();
    void selectionShowsDelete();
    void optionsFollowTheTab();
    void optionsWithOnlyRamRows();
    void dropFiles_data();
    void dropFiles();

private:
    QTemporaryDir settingsDir;
};

void TestImageList::initTestCase()
{
    // The folder and identity come first, since each window reads its settings and writes the
    // chosen path to them.
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestImageList::init()
{
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    settings.clear();
    // Writes the cleared state out at once, so the next window starts with neither a path nor a
    // list from the test before.
    settings.sync();
}

void TestImageList::addressFromFileName_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("address");
    QTest::addColumn<QString>("addressText");

    // The address is the base of the chosen memory plus a number taken from the file name. Here
    // the part after the underscore gives 0x2000, and with the Flash base 0x10000000 that makes
    // 0x10002000.
    QTest::newRow("hexadecimal suffix") << "flashBtn"
                                        << "app_0x2000.bin"
                                        << "FLASH" << 1 << 0x10002000u << "0x10002000";
    // "app" is no number in any notation, so the offset is 0 and the image goes to the base.
    QTest::newRow("no number") << "flashBtn"
                               << "app.bin"
                               << "FLASH" << 1 << 0x10000000u << "0x10000000";
    // Without an underscore the whole name is tried. "cafe" has no prefix but consists of
    // hexadecimal digits, so an ordinary word can move an image, here by 0xCAFE.
    QTest::newRow("whole base name is a number") << "flashBtn"
                                                 << "cafe.bin"
                                                 << "FLASH" << 1 << 0x1000CAFEu << "0x1000CAFE";
    // Digits alone are read as decimal: 10 becomes 0xA and not 0x10, unlike the name above, which
    // only makes sense as hexadecimal.
    QTest::newRow("decimal suffix") << "flashBtn"
                                    << "boot_10.bin"
                                    << "FLASH" << 1 << 0x1000000Au << "0x1000000A";
    // 0x12345 loses its top digit and leaves 0x2345, which keeps the result within 64 KiB of the
    // base.
    QTest::newRow("low 16 bits only") << "flashBtn"
                                      << "fw_0x12345.bin"
                                      << "FLASH" << 1 << 0x10002345u << "0x10002345";
    // The name ends at the first dot, which leaves "fw_rev". Its suffix "rev" is no number, so the
    // 0x100 further on has no effect and the offset is 0.
    QTest::newRow("text before the first dot") << "flashBtn"
                                               << "fw_rev.2_0x100.bin"
                                               << "FLASH" << 1 << 0x10000000u << "0x10000000";
    // The full 32-bit value is still accepted as a number and then cut to 0xFFFF, instead of
    // counting as no number at all.
    QTest::newRow("largest offset") << "flashBtn"
                                    << "x_0xFFFFFFFF.bin"
                                    << "FLASH" << 1 << 0x1000FFFFu << "0x1000FFFF";
    // The prefix 0b marks base 2, so 101 gives 5. The name has no extension, which must not
    // matter.
    QTest::newRow("base 2 suffix") << "flashBtn"
                                   << "img_0b101"
                                   << "FLASH" << 1 << 0x10000005u << "0x10000005";
    // The same name as in the first row, but with the RAM base 0x1000: 0x1000 + 0x2000 = 0x3000.
    QTest::newRow("RAM") << "ramBtn"
                         << "app_0x2000.bin"
                         << "RAM" << 0 << 0x3000u << "0x3000";
    // Decimal 10 on the OTP base: 0x1F800000 + 0xA = 0x1F80000A.
    QTest::newRow("OTP") << "otpBtn"
                         << "boot_10.bin"
                         << "OTP" << 2 << 0x1F80000Au << "0x1F80000A";
}

void TestImageList::addressFromFileName()
{
    QFETCH(QString, tab);
    QFETCH(QString, file);
    QFETCH(QString, typeText);
    QFETCH(int, type);
    QFETCH(uint, address);
    QFETCH(QString, addressText);
    ShownList list;
    // Flash is already chosen in a new window. Clicking its tab would uncheck it, and the add
    // button would then refuse.
    if (tab != QLatin1String("flashBtn"))
        list.tab(qPrintable(tab));
    // The test creates no such file: the row has to come from the path alone.
    const QString path = QStringLiteral("/images/") + file;
    list.add({path});

    QCOMPARE(list.shown()->rowCount(), 1);
    QCOMPARE(list.cell(0, 0).toString(), typeText);
    QCOMPARE(list.cell(0, 1).toString(), addressText);
    QCOMPARE(list.cell(0, 2).toString(), file);
    // ImageRole carries the values behind the texts: the type as int, the address as unsigned int
    // and the full path, of which the cell shows only the file name.
    const QVariant typeValue = list.cell(0, 0, ImageList::ImageRole);
    // The stored types are compared as well, since toInt() and toUInt() would convert another type
    // without notice.
    QCOMPARE(typeValue.userType(), int(QMetaType::Int));
    QCOMPARE(typeValue.toInt(), type);
    const QVariant addressValue = list.cell(0, 1, ImageList::ImageRole);
    QCOMPARE(addressValue.userType(), int(QMetaType::UInt));
    QCOMPARE(addressValue.toUInt(), address);
    QCOMPARE(list.cell(0, 2, ImageList::ImageRole).toString(), path);
}

void TestImageList::dialogAndBrowsePath()
{
    {
        // The inner block destroys the first window before the second one is built, so the path
        // the second one shows can only come from the settings.
        ShownList list;
        list.add({QStringLiteral("/images/first/app.bin")});
        QCOMPARE(list.dialogs, 1);
        QCOMPARE(list.dialogParent, &list.window);
        QCOMPARE(list.dialogCaption, QStringLiteral("请选择 App 程序文件"));
        // One entry per format; "*" shows files without an extension too.
        QCOMPARE(list.dialogFilter, QStringLiteral("Bin(*.bin);;Intel HEX(*.hex *.ihex);;"
                                                   "S-record(*.srec *.s19 *.s28 *.s37 *.mot);;"
                                                   "ELF(*.elf *.axf *.out);;All Files(*)"));
        // Nothing remembered yet: the working folder.
        QCOMPARE(list.dialogDir, QDir::currentPath());
        list.add({QStringLiteral("/images/second/boot.bin")});
        // The folder is recorded when the dialog opens, before the new file is taken over. It
        // therefore still names the file of the first add.
        QCOMPARE(list.dialogDir, QStringLiteral("/images/first/app.bin"));
    }
    // The next start opens at the file chosen last.
    ShownList later;
    // An empty answer is enough, as only the folder passed to the dialog matters here. It must
    // also not replace the remembered path.
    later.add({});
    QCOMPARE(later.dialogDir, QStringLiteral("/images/second/boot.bin"));
}

void TestImageList::severalFilesAtOnce()
{
    ShownList list;
    // The same file is given twice on purpose: duplicates stay, and the rows keep the order of the
    // selection.
    list.add({QStringLiteral("/a/one_0x10.bin"), QStringLiteral("/b/two_0x20.bin"),
              QStringLiteral("/a/one_0x10.bin")});
    QCOMPARE(list.shownFiles(), QStringList({"one_0x10.bin", "two_0x20.bin", "one_0x10.bin"}));
    QCOMPARE(list.cell(1, 1, ImageList::ImageRole).toUInt(), 0x10000020u);
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    // The path remembered is that of the first file; dropFiles() checks the same with two
    // different names.
    QCOMPARE(settings.value(QStringLiteral("BrowsePath")).toString(),
             QStringLiteral("/a/one_0x10.bin"));
}

void TestImageList::cancelledDialog()
{
    ShownList list;
    list.add({});
    QCOMPARE(list.dialogs, 1);
    QCOMPARE(list.shown()->rowCount(), 0);
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    // The key must be absent and not merely empty, so a cancelled dialog writes nothing at all.
    QVERIFY(!settings.contains(QStringLiteral("BrowsePath")));
    QCOMPARE(list.options(), allHidden);
}

void TestImageList::addWithoutType()
{
    ShownList list;
    list.add({QStringLiteral("/images/app.bin")});
    list.tab("ramBtn");
    list.add({QStringLiteral("/images/ram.bin")});
    // Unchecking the checked tab lists every type.
    list.tab("ramBtn");
    // With no type chosen the list shows the rows of all types in the order in which they were
    // added.
    QCOMPARE(list.shownFiles(), QStringList({"app.bin", "ram.bin"}));
    const int dialogs = list.dialogs;
    list.add({QStringLiteral("/images/more.bin")});
    // The count has not moved, so the window refuses before it asks for a file rather than after.
    QCOMPARE(list.dialogs, dialogs);
    QCOMPARE(part<QStatusBar>(list.window, "statusbar")->currentMessage(),
             QStringLiteral("请先选择 App 类型"));
    QCOMPARE(list.shown()->rowCount(), 2);
}

void TestImageList::filterByType()
{
    ShownList list;
    list.add({QStringLiteral("/f/flash1.bin"), QStringLiteral("/f/flash2.bin")});
    list.tab("otpBtn");
    list.add({QStringLiteral("/o/otp.bin")});
    QCOMPARE(list.shownFiles(), QStringList({"otp.bin"}));
    list.tab("flashBtn");
    QCOMPARE(list.shownFiles(), QStringList({"flash1.bin", "flash2.bin"}));
    // A type without rows gives an empty list but loses nothing: the second click on the same tab
    // brings all three rows back.
    list.tab("ramBtn");
    QCOMPARE(list.shownFiles(), QStringList());
    list.tab("ramBtn");
    QCOMPARE(list.shownFiles(), QStringList({"flash1.bin", "flash2.bin", "otp.bin"}));
}

void TestImageList::addressEdits_data()
{
    QTest::addColumn<QStringList>("typed"); // one text after the other
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("address");
    // An edit gives the complete address, not an offset to the base: 32 becomes 0x20 and not
    // 0x10000020. The text stays as typed and is not turned into hexadecimal.
    QTest::newRow("decimal") << QStringList{"32"} << "32" << 0x20u;
    QTest::newRow("hexadecimal") << QStringList{"0x1f800010"} << "0x1f800010" << 0x1F800010u;
    QTest::newRow("no number keeps the address") << QStringList{"xyz"} << "xyz" << 0x10002000u;
    // What is kept is the last valid address, the 0x20 of the first edit, and not the one the row
    // started with.
    QTest::newRow("no number after a number") << QStringList{"32", "xyz"} << "xyz" << 0x20u;
    QTest::newRow("empty keeps the address") << QStringList{""} << "" << 0x10002000u;
    // 0x100000000 is 2^32, one more than 32 bits can hold. It counts as no number instead of
    // wrapping round to 0.
    QTest::newRow("above 32 bits keeps the address")
        << QStringList{"0x100000000"} << "0x100000000" << 0x10002000u;
}

void TestImageList::addressEdits()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, text);
    QFETCH(uint, address);
    ShownList list;
    // The row starts at 0x10002000, which is the address the rows without a valid number expect to
    // find unchanged.
    list.add({QStringLiteral("/images/app_0x2000.bin")});
    const QModelIndex cell = list.shown()->index(0, 1);
    QVERIFY(list.shown()->flags(cell) & Qt::ItemIsEditable);
    // setData() has to return true for invalid text as well: the text is accepted and only the
    // address behind it stays. Text and address can therefore differ, and code that needs the
    // address has to read ImageRole.
    for (const QString &t : typed)
        QVERIFY(list.shown()->setData(cell, t, Qt::EditRole));
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(ImageList::ImageRole).toUInt(), address);
    QCOMPARE(cell.data(ImageList::ImageRole).userType(), int(QMetaType::UInt));
}

void TestImageList::otherColumnsNotEditable()
{
    ShownList list;
    list.add({QStringLiteral("/images/app.bin")});
    QVERIFY(!(list.shown()->flags(list.shown()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(list.shown()->flags(list.shown()->index(0, 2)) & Qt::ItemIsEditable));
}

void TestImageList::deleteSelected()
{
    ShownList list;
    list.add({QStringLiteral("/i/a.bin"), QStringLiteral("/i/b.bin"), QStringLiteral("/i/c.bin")});
    // Nothing selected: nothing removed.
    list.remove();
    QCOMPARE(list.shown()->rowCount(), 3);

    list.select(1);
    list.remove();
    QCOMPARE(list.shownFiles(), QStringList({"a.bin", "c.bin"}));
    // Removing the row also ends the selection, so the button disappears and the next click has
    // nothing to act on, although another row now stands in the same place.
    QVERIFY(!list.visible("binDelBtn"));
    // The removed row's place is no selection.
    list.remove();
    QCOMPARE(list.shownFiles(), QStringList({"a.bin", "c.bin"}));

    // Row 1 is now c.bin, because the rows behind a removed one move up. Removing it and then row
    // 0 empties the list.
    list.select(1);
    list.remove();
    list.select(0);
    list.remove();
    QCOMPARE(list.shown()->rowCount(), 0);
}

void TestImageList::deleteAfterFilterMovedRows()
{
    // Flash a, RAM r, Flash b: b is selected as the second Flash row, then every type is
    // listed, which puts r between them. Delete removes b, the row the user chose.
    ShownList list;
    list.add({QStringLiteral("/i/a.bin")});
    list.tab("ramBtn");
    list.add({QStringLiteral("/i/r.bin")});
    list.tab("flashBtn");
    list.add({QStringLiteral("/i/b.bin")});
    // In the filtered view b.bin has row number 1. With all types listed, number 1 is r.bin and
    // b.bin is number 2, so a remembered number would delete the wrong image.
    list.select(1);
    QCOMPARE(list.cell(1, 2).toString(), QStringLiteral("b.bin"));
    // Flash is the checked tab, so this click unchecks it and lists every type.
    list.tab("flashBtn");
    QCOMPARE(list.shownFiles(), QStringList({"a.bin", "r.bin", "b.bin"}));
    list.remove();
    QCOMPARE(list.shownFiles(), QStringList({"a.bin", "r.bin"}));
}

void TestImageList::selectionShowsDelete()
{
    ShownList list;
    list.add({QStringLiteral("/i/a.bin"), QStringLiteral("/i/b.bin")});
    // Adding rows selects none of them, so there is nothing to delete yet.
    QVERIFY(!list.visible("binDelBtn"));
    list.select(0);
    QVERIFY(list.visible("binDelBtn"));
    // A change that only deselects hides it, although another row stays selected.
    auto *table = part<QTableView>(list.window, "binsTable");
    // Select without a clearing flag adds row 1 to the selection and leaves row 0 selected, which
    // selectRow() would not do.
    table->selectionModel()->select(list.shown()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(list.visible("binDelBtn"));
    table->selectionModel()->select(list.shown()->index(1, 0),
                                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QVERIFY(!list.visible("binDelBtn"));
    // Row 0 is still selected, yet nothing is removed: once the button is hidden, its click has no
    // effect either.
    list.remove();
    QCOMPARE(list.shown()->rowCount(), 2);
    // A selected row that another tab hides is no longer selected.
    list.select(1);
    list.tab("ramBtn");
    QVERIFY(!list.visible("binDelBtn"));
}

// The options row is always the one of the tab shown: after an add or a delete, and after every
// switch of the tab.
void TestImageList::optionsFollowTheTab()
{
    ShownList list;
    QCOMPARE(list.options(), allHidden);
    list.add({QStringLiteral("/i/app.bin")});
    QCOMPARE(list.options(), allShown);
    QVERIFY(list.visible("binEraseBtn"));

    // The Flash row still exists, but RAM has none of its own, so the options disappear. The rows
    // of the shown tab count, not those of the whole list.
    list.tab("ramBtn");
    QCOMPARE(list.options(), allHidden);
    QVERIFY(!list.visible("binEraseBtn"));
    list.tab("otpBtn");
    QVERIFY(list.visible("otpTestBtn"));
    list.add({QStringLiteral("/i/otp.bin")});
    // Rows exist, but OTP is no Flash: no encryption.
    QCOMPARE(list.options(), autoBootOnly);

    list.tab("flashBtn");
    QCOMPARE(list.options(), allShown);
    QVERIFY(list.visible("binEraseBtn"));
    QVERIFY(!list.visible("otpTestBtn"));
    // Row 0 of the Flash view is app.bin. otp.bin is filtered out and is neither selected nor
    // removed.
    list.select(0);
    list.remove();
    // The last Flash row is gone; the OTP row does not count.
    QCOMPARE(list.options(), allHidden);
    // The erase button depends on the tab alone, unlike the options, and stays even when no Flash
    // image is left.
    QVERIFY(list.visible("binEraseBtn"));
    list.tab("otpBtn");
    QCOMPARE(list.options(), autoBootOnly);
}

void TestImageList::optionsWithOnlyRamRows()
{
    ShownList list;
    list.tab("ramBtn");
    list.add({QStringLiteral("/i/ram.bin")});
    QCOMPARE(list.options(), autoBootOnly);
    // The switch leads to a tab without rows and back again, so the options have to be worked out
    // anew each time, without any add or delete to trigger it.
    list.tab("flashBtn");
    QCOMPARE(list.shown()->rowCount(), 0);
    QCOMPARE(list.options(), allHidden);
    list.tab("ramBtn");
    QCOMPARE(list.options(), autoBootOnly);
}

void TestImageList::dropFiles_data()
{
    QTest::addColumn<QString>("tab");           // clicked before the drop; empty for none
    QTest::addColumn<QStringList>("dropped");   // in a temporary folder; "/" ends a folder
    QTest::addColumn<QStringList>("remote");    // addresses that are no local files
    QTest::addColumn<bool>("accepted");         // the drag is taken
    QTest::addColumn<QStringList>("shown");     // the list after the drop
    QTest::addColumn<QList<uint>>("addresses"); // their load addresses
    QTest::addColumn<QString>("message");       // the status line after the drop

    QTest::newRow("one image, Flash")
        << "" << QStringList{"app_0x2000.bin"} << QStringList{} << true
        << QStringList{"app_0x2000.bin"} << QList<uint>{0x10002000u} << "";
    // The folder gives no row and the two files keep their order. With the RAM base 0x1000, the
    // suffix 10 gives 0x100A and "noext" gives 0x1000.
    QTest::newRow("several images, RAM, folders left out")
        << "ramBtn" << QStringList{"boot_10.bin", "fw/", "noext"} << QStringList{} << true
        << QStringList{"boot_10.bin", "noext"} << QList<uint>{0x100Au, 0x1000u} << "";
    // One local file among the addresses is enough for the drag to be taken; the remote one is
    // then skipped without a message.
    QTest::newRow("remote addresses left out")
        << "otpBtn" << QStringList{"otp.bin"} << QStringList{"https://example.org/fw.bin"} << true
        << QStringList{"otp.bin"} << QList<uint>{0x1F800000u} << "";
    // A folder and a remote address leave nothing to add, so the drag is refused on entry and no
    // drop follows.
    QTest::newRow("no local file: refused")
        << "" << QStringList{"fw/"} << QStringList{"https://example.org/fw.bin"} << false
        << QStringList{} << QList<uint>{} << "";
    // The click unchecks the tab a new window starts with. The drag is still taken, because it
    // does carry a file; only the drop finds that no type is chosen and says so.
    QTest::newRow("no type chosen")
        << "flashBtn" << QStringList{"app.bin"} << QStringList{} << true << QStringList{}
        << QList<uint>{} << QStringLiteral("请先选择 App 类型");
}

// Files dropped onto the list become rows as chosen files do, without a dialog.
void TestImageList::dropFiles()
{
    QFETCH(QString, tab);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, remote);
    QFETCH(bool, accepted);
    QFETCH(QStringList, shown);
    QFETCH(QList<uint>, addresses);
    QFETCH(QString, message);

    // Real files and folders are needed here, unlike in the tests with made-up paths, because the
    // list has to tell them apart.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QUrl> urls;
    for (const QString &name : dropped) {
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            // Opening for writing creates the file, and it is closed at the end of the block. An
            // empty file is enough, since nothing reads its content.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        urls << QUrl::fromLocalFile(path);
    }
    for (const QString &address : remote)
        urls << QUrl(address);

    ShownList list;
    if (!tab.isEmpty())
        list.tab(qPrintable(tab));
    // The events keep only a pointer to this object, so it has to live until both have been sent.
    QMimeData data;
    data.setUrls(urls);
    // A table view receives drag and drop events through its viewport, so they are sent there and
    // not to the view.
    QWidget *viewport = part<QTableView>(list.window, "binsTable")->viewport();
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // A window system delivers a drop only after the drag was accepted, and the test keeps to that
    // order.
    if (accepted) {
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
    }

    QCOMPARE(list.dialogs, 0);
    QCOMPARE(list.shownFiles(), shown);
    // shownFiles() has been compared just above, so every expected address has a row to be read
    // from.
    for (int row = 0; row < addresses.size(); ++row)
        QCOMPARE(list.cell(row, 1, ImageList::ImageRole).toUInt(), addresses[row]);
    QCOMPARE(part<QStatusBar>(list.window, "statusbar")->currentMessage(), message);
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    // A drop remembers its first file just as the dialog does. When nothing was added the key is
    // missing, and the empty string it then reads as equals the QString() expected here.
    QCOMPARE(settings.value(QStringLiteral("BrowsePath")).toString(),
             shown.isEmpty() ? QString() : dir.filePath(shown.first()));
    // The options row has to react to a drop as it does to the add button: it shows exactly when
    // rows were added.
    QCOMPARE(list.visible("autoBootCheck"), !shown.isEmpty());
}

QTEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
