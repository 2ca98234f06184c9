#include "app/appidentity.h"
#include "app/dialogs/hexgutter.h"
#include "app/dialogs/hextextedit.h"
#include "app/dialogs/memview.h"
#include "app/dialogs/memviewtools.h"
#include "operations/hextext.h"
#include "protocol/commands.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace
{

// The region of every paint of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// A block whose bytes are their own offsets' low bytes: any run of them is found once.
QByteArray counting(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

} // namespace

// The memory viewer: read requests, the text shown, its tools, and what a save writes where.
class TestMemView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowKind();
    void read_data();
    void read();
    void setAddressKeepsTheRest();
    void show_data();
    void show();
    void linesFollowWidth();
    void gutters();
    void gutterPixels();
    void savedAsEditedAfterRelayout();
    void addressesFollowAnEdit();
    void lineBytesChosen();
    void goTo();
    void find();
    void compareWithAFile();
    void escapeCloses();
    void save_data();
    void save();
    void saveNothingShown();
    void saveCancelled();
    void saveTruncates();
    void saveFails_data();
    void saveFails();
    void proposal_data();
    void proposal();

private:
    // Runs the save button with the dialog answering `answer`; returns the start path it got.
    QString clickSave(MemView &view, const QString &answer);
    void setBrowsePath(const QVariant &path);

    MemView::SaveFileDialog platformDialog;
    MemViewTools::OpenFileDialog platformOpenDialog;
    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    int dialogCalls = 0;
};

void TestMemView::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QVERIFY(dir.isValid());
    platformDialog = MemView::saveFileDialog;
    QVERIFY(platformDialog);
    platformOpenDialog = MemViewTools::openFileDialog;
    // The viewer reads the application's settings; keep them apart from the user's.
    QStandardPaths::setTestModeEnabled(true);
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestMemView::init()
{
    setBrowsePath(QVariant());
    dialogCalls = 0;
}

void TestMemView::cleanup()
{
    MemView::saveFileDialog = platformDialog;
    MemViewTools::openFileDialog = platformOpenDialog;
}

void TestMemView::setBrowsePath(const QVariant &path)
{
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    QVERIFY(settings.fileName().startsWith(settingsDir.path()));
    if (path.isValid())
        settings.setValue(QStringLiteral("BrowsePath"), path);
    else
        settings.remove(QStringLiteral("BrowsePath"));
}

QString TestMemView::clickSave(MemView &view, const QString &answer)
{
    QString startPath;
    MemView::saveFileDialog = [&](QWidget *parent, const QString &caption, const QString &start,
                                  const QString &filter) {
        ++dialogCalls;
        [&] {
            QCOMPARE(parent, static_cast<QWidget *>(&view));
            QVERIFY(caption.isEmpty());
            QCOMPARE(filter, QStringLiteral("*.bin"));
        }();
        startPath = start;
        return answer;
    };
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("saveBtn")), Qt::LeftButton);
    return startPath;
}

// A top-level window of its owner with a close button only, and the read button's role.
void TestMemView::windowKind()
{
    QWidget owner;
    MemView view(FlashBaseAddress, &owner);
    QCOMPARE(view.parentWidget(), &owner);
    QVERIFY(view.isWindow());
    QCOMPARE(view.windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = view.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!view.isModal());

    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("readBtn"))->property("secondary"),
             QVariant(true));
    auto *text = view.findChild<QPlainTextEdit *>(QStringLiteral("memText"));
    QVERIFY(text->toPlainText().isEmpty());
    QVERIFY(!text->isReadOnly());
}

void TestMemView::read_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("shown");

    QTest::newRow("OTP, one word") << OtpBaseAddress << 1 << "0x1f800000";
    QTest::newRow("Flash, longest") << FlashBaseAddress << MaxMemoryReadWords << "0x10000000";
    QTest::newRow("RAM") << RamBaseAddress << 64 << "0x1000";
    QTest::newRow("no type") << 0u << 1 << "0x0";
    QTest::newRow("highest address") << 0x7FFFFFFFu << 2 << "0x7fffffff";
}

// The constructor's address is shown; a click asks for the address and length shown.
void TestMemView::read()
{
    QFETCH(quint32, start);
    QFETCH(int, words);
    QFETCH(QString, shown);

    MemView view(start);
    auto *addrSpin = view.findChild<QSpinBox *>(QStringLiteral("addrSpin"));
    QCOMPARE(addrSpin->text(), shown);
    view.findChild<QSpinBox *>(QStringLiteral("lenSpin"))->setValue(words);

    QSignalSpy spy(&view, &MemView::view);
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("readBtn")), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<uint32_t>(), uint32_t(start));
    QCOMPARE(spy.at(0).at(1).value<uint16_t>(), uint16_t(words));
}

void TestMemView::setAddressKeepsTheRest()
{
    MemView view(FlashBaseAddress);
    view.findChild<QSpinBox *>(QStringLiteral("lenSpin"))->setValue(8);
    view.onMemReady(QByteArray::fromHex("0102"));

    view.setAddress(OtpBaseAddress);
    QCOMPARE(view.findChild<QSpinBox *>(QStringLiteral("addrSpin"))->value(), int(OtpBaseAddress));
    QCOMPARE(view.findChild<QSpinBox *>(QStringLiteral("lenSpin"))->value(), 8);
    QCOMPARE(view.findChild<QPlainTextEdit *>(QStringLiteral("memText"))->toPlainText(),
             QStringLiteral("01 02"));
}

void TestMemView::show_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("little-endian word") << QByteArray::fromHex("341200ab");
    QTest::newRow("empty payload clears") << QByteArray();
    QTest::newRow("long block, several lines") << QByteArray(300, '\x5a');
    QTest::newRow("longest read") << QByteArray(MaxMemoryReadWords * 4, '\xa5');
}

// Each read replaces the whole text: the bytes in arrival order, a space between two, as many a
// line as the viewer's width holds.
void TestMemView::show()
{
    QFETCH(QByteArray, bytes);

    MemView view(OtpBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    memText->setPlainText(QStringLiteral("earlier text"));
    view.onMemReady(bytes);
    QTRY_VERIFY(!memText->isFilling());
    QCOMPARE(memText->toPlainText(), encodeHexText(bytes, memText->lineBytes()));
    QVERIFY(!memText->isReadOnly());
}

// The bytes a line follow the width, in fours, and no line runs past the text's view; saving
// still writes the bytes alone.
void TestMemView::linesFollowWidth()
{
    MemView view(RamBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    QByteArray bytes(1000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 37);
    view.onMemReady(bytes);

    // As it opens (unless the system's font needs more for the row of fields), and wider.
    const int opening = qMax(400, view.minimumSizeHint().width());
    int narrower = 0;
    for (const int width : {opening, opening + 520}) {
        view.resize(width, 300);
        QTRY_COMPARE(view.width(), width);
        QTRY_VERIFY(!memText->isFilling());
        const int perLine = memText->lineBytes();
        QVERIFY2(perLine > narrower && (perLine == 8 || perLine == 16 || perLine == 32),
                 qPrintable(QStringLiteral("%1 bytes a line at %2 px").arg(perLine).arg(width)));
        narrower = perLine;
        const QStringList lines = memText->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), (bytes.size() + perLine - 1) / perLine);
        for (const QString &line : lines.mid(0, lines.size() - 1))
            QCOMPARE(line.size(), perLine * 3 - 1);
        QCOMPARE(memText->horizontalScrollBar()->maximum(), 0);
        const int widest = memText->fontMetrics().horizontalAdvance(lines.first());
        QVERIFY2(
            widest < memText->viewport()->width(),
            qPrintable(
                QStringLiteral("%1 px in %2 px").arg(widest).arg(memText->viewport()->width())));

        const QString target = dir.filePath(QStringLiteral("width-%1.bin").arg(width));
        clickSave(view, target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

// Beside each line: the address of its first byte (counting the digits before it, as the user
// left them) and its printable characters.
void TestMemView::gutters()
{
    MemView view(OtpBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    const QByteArray bytes = QByteArray("Hello, world!\x01\x7f\xff") + QByteArray(64, 'A');
    view.onMemReady(bytes);
    QTRY_VERIFY(!memText->isFilling());
    const int perLine = memText->lineBytes();
    const int lines = (bytes.size() + perLine - 1) / perLine;
    for (int line = 0; line < lines; ++line) {
        QCOMPARE(memText->lineAddress(line), quint64(OtpBaseAddress) + quint64(line * perLine));
        QCOMPARE(memText->lineCharacters(line), printableText(bytes.mid(line * perLine, perLine)));
    }
    QCOMPARE(memText->lineCharacters(0).left(4), QStringLiteral("Hell"));

    // The first byte deleted: every later line starts one byte lower.
    QTextCursor cursor(memText->document());
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(memText->lineAddress(0), quint64(OtpBaseAddress));
    QCOMPARE(memText->lineAddress(1), quint64(OtpBaseAddress) + quint64(perLine - 1));
    QCOMPARE(memText->lineCharacters(0), printableText(bytes.mid(1, perLine - 1)));
    // A read from another address counts from there.
    view.findChild<QSpinBox *>(QStringLiteral("addrSpin"))->setValue(0x2000);
    view.findChild<QPushButton *>(QStringLiteral("readBtn"))->click();
    view.onMemReady(bytes);
    QTRY_VERIFY(!memText->isFilling());
    QCOMPARE(memText->lineAddress(1), quint64(0x2000 + perLine));
}

namespace
{

// Pixels of row band [top, top + height) of image within columns [left, right) that differ
// from background.
int inked(const QImage &image, const QRect &area, const QColor &background)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)) != background ? 1 : 0;
    return count;
}

} // namespace

// The gutters as painted: their own ground, a line's address and characters drawn beside it,
// nothing beside the empty space under the last line; the digits in the text between them.
void TestMemView::gutterPixels()
{
    MemView view(RamBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    view.onMemReady(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 36));
    QTRY_VERIFY(!memText->isFilling());
    const int lines = memText->document()->blockCount();
    QVERIFY(lines >= 2);

    const QImage shot = memText->grab().toImage();
    const QColor ground("#f4f4f4");
    const QRect text = memText->viewport()->geometry();
    const int lineHeight = memText->fontMetrics().height();
    const QRect left(memText->contentsRect().left(), text.top(),
                     text.left() - memText->contentsRect().left(), text.height());
    const QRect right(text.right() + 1, text.top(),
                      memText->gutterWidth(HexGutter::Side::Characters), text.height());
    const int firstTop = int(memText->document()->documentMargin());
    for (const QRect &gutter : {left, right}) {
        const QRect firstLine(gutter.left(), gutter.top() + firstTop, gutter.width(), lineHeight);
        const QRect belowText(gutter.left(), gutter.top() + firstTop + (lines + 1) * lineHeight,
                              gutter.width(), lineHeight);
        QVERIFY2(inked(shot, firstLine, ground) > 20, "nothing drawn beside the first line");
        QCOMPARE(inked(shot, belowText, ground), 0);
        QCOMPARE(QColor(shot.pixel(gutter.left() + 2, belowText.top())), ground);
    }
    // The text's own ground is white, with the digits on it.
    const QRect digits(text.left(), text.top() + firstTop, text.width(), lineHeight);
    QVERIFY(inked(shot, digits, Qt::white) > 20);
    QCOMPARE(QColor(shot.pixel(text.left() + 2, text.top() + firstTop + (lines + 1) * lineHeight)),
             QColor(Qt::white));
    // The addresses and characters are not part of the text.
    QVERIFY(!memText->toPlainText().contains(QStringLiteral("00001000")));
    QVERIFY(!memText->toPlainText().contains(QStringLiteral("ABC")));
}

// An edit survives a change of the bytes a line: the text is laid out again from its bytes, and
// the save writes exactly them.
void TestMemView::savedAsEditedAfterRelayout()
{
    MemView view(RamBaseAddress);
    view.resize(400, 300);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    QByteArray bytes(4096, '\x11');
    view.onMemReady(bytes);
    QTRY_VERIFY(!memText->isFilling());
    const int before = memText->lineBytes();

    // The first digit typed over: 11 becomes E1.
    memText->setFocus();
    memText->moveCursor(QTextCursor::Start);
    QTest::keyClick(memText, Qt::Key_Delete);
    QTest::keyClicks(memText, QStringLiteral("E"));
    bytes[0] = '\xe1';

    view.resize(1000, 300);
    QTRY_VERIFY(memText->lineBytes() != before);
    QTRY_VERIFY(!memText->isFilling());
    QCOMPARE(memText->toPlainText(), encodeHexText(bytes, memText->lineBytes()));

    const QString target = dir.filePath(QStringLiteral("relaid.bin"));
    clickSave(view, target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A byte put in at the top: every address below it moves at once, not when scrolled.
void TestMemView::addressesFollowAnEdit()
{
    MemView view(RamBaseAddress);
    view.resize(900, 300);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    // Short lines in a wide view: a longer line needs no scroll bar, which would repaint all.
    memText->setLineBytesChoice(8);
    view.onMemReady(QByteArray(4096, '\x11'));
    QTRY_VERIFY(!memText->isFilling());
    QTest::qWait(50); // the paints of the filling
    HexGutter *addresses = nullptr;
    for (HexGutter *gutter : memText->findChildren<HexGutter *>())
        if (gutter->side() == HexGutter::Side::Address)
            addresses = gutter;
    QVERIFY(addresses);
    memText->setFocus();
    memText->moveCursor(QTextCursor::Start);
    QTest::qWait(50); // the paints of the focus and the move

    PaintWatch watch(addresses);
    QTest::keyClicks(memText, QStringLiteral("22"));
    QCOMPARE(memText->lineAddress(1), quint64(RamBaseAddress) + memText->lineBytes() + 1);
    // Every line shown: the last one's address is painted again as well.
    QTRY_VERIFY(watch.painted.boundingRect().bottom() >=
                addresses->height() - 2 * memText->fontMetrics().height());
}

// 8, 16 or 32 bytes a line as chosen, whatever the width.
void TestMemView::lineBytesChosen()
{
    MemView view(RamBaseAddress);
    view.resize(400, 300);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    const QByteArray bytes = counting(100);
    view.onMemReady(bytes);
    auto *lines = view.findChild<QComboBox *>(QStringLiteral("lineCombo"));
    QCOMPARE(lines->count(), 4);
    for (const int choice : {32, 16, 8}) {
        lines->setCurrentIndex(lines->findData(choice));
        emit lines->activated(lines->currentIndex());
        QTRY_VERIFY(!memText->isFilling());
        QCOMPARE(memText->lineBytes(), choice);
        QCOMPARE(memText->toPlainText(), encodeHexText(bytes, choice));
        QCOMPARE(memText->lineAddress(1), quint64(RamBaseAddress) + choice);
    }
}

// Ctrl+G: an address shown is selected; one outside the bytes shown becomes the next read's.
void TestMemView::goTo()
{
    MemView view(RamBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    auto *tools = view.findChild<MemViewTools *>();
    view.onMemReady(counting(256));
    QTRY_VERIFY(!memText->isFilling());
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
    auto *edit = view.findChild<QLineEdit *>(QStringLiteral("toolEdit"));
    QVERIFY(edit->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, QStringLiteral("0x10A0"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(memText->textCursor().selectedText(), QStringLiteral("A0"));
    QCOMPARE(tools->messageText(), QStringLiteral("已转到 0x000010A0"));

    edit->setText(QStringLiteral("0x20000000"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(view.findChild<QSpinBox *>(QStringLiteral("addrSpin"))->value(), 0x20000000);
    QVERIFY2(tools->messageText().startsWith(QStringLiteral("0x20000000 不在显示的范围内")),
             qPrintable(tools->messageText()));
    edit->setText(QStringLiteral("xyz"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(tools->messageText(), QStringLiteral("请输入地址，如 0x1F800100"));
    // Escape closes the row first, then the viewer.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    QVERIFY(view.isVisible());
}

// Ctrl+F: bytes or text, forwards and backwards, round the ends.
void TestMemView::find()
{
    MemView view(RamBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    auto *tools = view.findChild<MemViewTools *>();
    QByteArray bytes(64, '\0');
    bytes.replace(4, 2, "OK");
    bytes.replace(40, 2, "OK");
    view.onMemReady(bytes);
    QTRY_VERIFY(!memText->isFilling());

    tools->showFind();
    auto *edit = view.findChild<QLineEdit *>(QStringLiteral("toolEdit"));
    auto *mode = view.findChild<QComboBox *>(QStringLiteral("findModeCombo"));
    edit->setText(QStringLiteral("4f 4B"));
    tools->findNext(true);
    QCOMPARE(tools->messageText(), QStringLiteral("在 0x00001004 找到"));
    QCOMPARE(memText->textCursor().selectedText(), QStringLiteral("4F 4B"));
    tools->findNext(true);
    QCOMPARE(tools->messageText(), QStringLiteral("在 0x00001028 找到"));
    tools->findNext(true);
    QCOMPARE(tools->messageText(), QStringLiteral("在 0x00001004 找到（已从开头继续查找）"));
    tools->findNext(false);
    QCOMPARE(tools->messageText(), QStringLiteral("在 0x00001028 找到（已从末尾继续查找）"));

    mode->setCurrentIndex(1); // text
    edit->setText(QStringLiteral("OK"));
    tools->findNext(false);
    QCOMPARE(tools->messageText(), QStringLiteral("在 0x00001004 找到"));
    edit->setText(QStringLiteral("NO"));
    tools->findNext(true);
    QCOMPARE(tools->messageText(), QStringLiteral("未找到"));
    mode->setCurrentIndex(0);
    edit->setText(QStringLiteral("4F4"));
    tools->findNext(true);
    QCOMPARE(tools->messageText(),
             QStringLiteral("请输入十六进制字节，每个字节两位，如 DE AD BE EF"));
}

// Compared with a file: the bytes that differ are marked, the first is named, sizes told.
void TestMemView::compareWithAFile()
{
    MemView view(FlashBaseAddress);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto *memText = view.findChild<HexTextEdit *>(QStringLiteral("memText"));
    auto *tools = view.findChild<MemViewTools *>();
    const QByteArray shown = counting(64);
    view.onMemReady(shown);
    QTRY_VERIFY(!memText->isFilling());

    QByteArray other = shown + QByteArray(8, '\0');
    other[10] = '\x55';
    other[11] = '\x66';
    other[50] = '\x77';
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(other);
    file.close();
    QString asked;
    MemViewTools::openFileDialog = [&](QWidget *, const QString &, const QString &start) {
        asked = start;
        return path;
    };
    view.findChild<QPushButton *>(QStringLiteral("compareBtn"))->click();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(tools->messageText(),
             QStringLiteral("与 image.bin 有 3 个字节不同；第一处在 0x1000000A：这里 0A，文件 55；"
                            "文件有 72 字节，这里显示 64 字节"));
    const QList<QTextEdit::ExtraSelection> marks = memText->extraSelections();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0).cursor.selectedText(), QStringLiteral("0A 0B"));
    QCOMPARE(marks.at(1).cursor.selectedText(), QStringLiteral("32"));

    file.open(QIODevice::WriteOnly);
    file.write(shown);
    file.close();
    tools->compareWith(path);
    QCOMPARE(tools->messageText(), QStringLiteral("与 image.bin 相同（64 字节）"));
    QVERIFY(memText->extraSelections().isEmpty());
}

void TestMemView::escapeCloses()
{
    QWidget owner;
    MemView view(FlashBaseAddress, &owner);
    view.QWidget::show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto *memText = view.findChild<QPlainTextEdit *>(QStringLiteral("memText"));
    memText->setFocus();
    QTest::keyClick(memText, Qt::Key_Escape);
    QVERIFY(!view.isVisible());
}

void TestMemView::save_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("0A0B0C") << "0A0B0C" << QByteArray::fromHex("0a0b0c");
    QTest::newRow("odd digit count") << "ABC" << QByteArray::fromHex("0abc");
    QTest::newRow("edited: blanks, line breaks, lower case")
        << "3412 00ab\nff" << QByteArray::fromHex("341200abff");
    QTest::newRow("no digits: empty file") << "--" << QByteArray();
    QTest::newRow("as shown: lines of 32 bytes")
        << QStringLiteral("0F").repeated(32) + "\n" + "1E" << QByteArray(32, '\x0f') + '\x1e';
}

// The file holds exactly the bytes the text encodes, as the user left it.
void TestMemView::save()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    MemView view(OtpBaseAddress);
    view.findChild<QPlainTextEdit *>(QStringLiteral("memText"))->setPlainText(text);
    const QString target = dir.filePath(QStringLiteral("dump-%1.bin").arg(QTest::currentDataTag()));
    clickSave(view, target);
    QCOMPARE(dialogCalls, 1);

    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(!QSettings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"))
                 .contains(QStringLiteral("BrowsePath")));
}

void TestMemView::saveNothingShown()
{
    MemView view(OtpBaseAddress);
    clickSave(view, dir.filePath(QStringLiteral("never.bin")));
    QCOMPARE(dialogCalls, 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("never.bin"))));
}

void TestMemView::saveCancelled()
{
    MemView view(OtpBaseAddress);
    view.onMemReady(QByteArray::fromHex("01"));
    clickSave(view, QString());
    QCOMPARE(dialogCalls, 1);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("1f800000")).isEmpty());
}

void TestMemView::saveFails_data()
{
    QTest::addColumn<QString>("target");       // in the temporary folder
    QTest::addColumn<bool>("existing");        // a file of 64 bytes is there before
    QTest::addColumn<qint64>("fileSizeLimit"); // bytes a file of this process may reach; 0: none

    QTest::newRow("folder missing") << "missing/folder/x.bin" << false << qint64(0);
    QTest::newRow("a folder of that name") << "folder.bin" << false << qint64(0);
#ifdef Q_OS_UNIX
    // The disk fills up half-way: the file size limit stands in for it.
    QTest::newRow("full half-way, new file") << "new.bin" << false << qint64(4096);
    QTest::newRow("full half-way, file there before") << "old.bin" << true << qint64(4096);
#endif
}

// A failed save says so, naming the file, and leaves no part of the dump behind: a file that was
// there keeps its contents.
void TestMemView::saveFails()
{
    QFETCH(QString, target);
    QFETCH(bool, existing);
    QFETCH(qint64, fileSizeLimit);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder.bin")));
    const QString path = folder.filePath(target);
    const QByteArray before(64, 'x');
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const QStringList entriesBefore =
        QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);

    MemView view(OtpBaseAddress);
    view.onMemReady(QByteArray(64 * 1024, '\x5a'));
    // The warning is modal: read and close it from the event loop it runs.
    QString title, text;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->close();
        }
    });
    poll.start(10);
#ifdef Q_OS_UNIX
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit unlimited = limit;
    if (fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending us
        limit.rlim_cur = rlim_t(fileSizeLimit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
#endif
    clickSave(view, path);
#ifdef Q_OS_UNIX
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
#endif
    poll.stop();

    QCOMPARE(dialogCalls, 1);
    QCOMPARE(title, QStringLiteral("保存失败"));
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), entriesBefore);
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

void TestMemView::saveTruncates()
{
    const QString target = dir.filePath(QStringLiteral("existing.bin"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, 'x'));
    }
    MemView view(OtpBaseAddress);
    view.onMemReady(QByteArray::fromHex("beef"));
    clickSave(view, target);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("beef"));
}

void TestMemView::proposal_data()
{
    QTest::addColumn<QString>("browsePath");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("expected");

    const QString fw = dir.filePath(QStringLiteral("fw"));
    QVERIFY(QDir().mkpath(fw));
    QTest::newRow("image in fw") << fw + "/app.bin" << OtpBaseAddress << fw + "/1f800000";
    QTest::newRow("folder of the image need not hold it")
        << fw + "/gone.bin" << RamBaseAddress << fw + "/1000";
    QTest::newRow("folder gone: the path itself")
        << dir.filePath("nowhere/app.bin") << FlashBaseAddress
        << dir.filePath("nowhere/app.bin/10000000");
    QTest::newRow("no path: working folder")
        << QString() << 0u << QDir::current().absoluteFilePath(QStringLiteral("0"));
}

// The proposal: the folder of the image file chosen last, named after the start address.
void TestMemView::proposal()
{
    QFETCH(QString, browsePath);
    QFETCH(quint32, address);
    QFETCH(QString, expected);

    setBrowsePath(browsePath.isEmpty() ? QVariant() : QVariant(browsePath));
    MemView view(address);
    view.onMemReady(QByteArray::fromHex("00"));
    QCOMPARE(clickSave(view, QString()), expected);
}

QTEST_MAIN(TestMemView)
#include "tst_memview.moc"
