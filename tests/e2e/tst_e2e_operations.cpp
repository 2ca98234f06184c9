// End to end: the memory viewer, the OTP test, Flash erase, boot and the UART settings of the
// real main window, over its real link and a pseudo-terminal, against the virtual target.

#include "e2efixture.h"

#include "app/dialogs/hextextedit.h"
#include "app/dialogs/memview.h"
#include "operations/hextext.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using Fill = std::function<void(QDialog *)>;
// Registering the function type lets QTest keep it in a data column and QFETCH take it out again.
// An empty Fill() stands in the rows that answer the dialog just as it opened.
Q_DECLARE_METATYPE(Fill)

namespace
{

// These texts are compared with the status lines character by character, so a reworded message in
// the window has to be changed here too. Done marks the end of a successful run; Connecting and
// Connected serve to place the boot line in order.
const QString Connecting = QStringLiteral("正在连接设备");
const QString Connected = QStringLiteral("连接成功");
const QString Done = QStringLiteral("任务运行完成");

constexpr quint32 PresetRegister = 0x40000000; // reads 0x0000ABCD on the virtual target
// Blocks of 0x1000 bytes, 128 of them, give 524288 bytes: the area runs from 0x10000000 to
// 0x1007FFFF, which is what the erase rows count with. It is an int because QByteArray takes its
// lengths that way here.
constexpr int FlashSize = int(FlashBlockSize) * FlashBlockCount;
// The longest memory read is 64 KiB on the wire; the link itself allows it several seconds.
constexpr int LongestReadWaitMs = 60000;

// Looks up a descendant by object name and type, at any depth. A missing or differently typed
// widget ends the whole test program through qFatal, so callers use the result without a null
// check; QVERIFY could not do this job, since it returns without a value and this function must
// return one.
template <typename T> T *part(const QObject *owner, const char *name)
{
    T *found = owner->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("%s has no %s", qPrintable(owner->objectName()), name);
    return found;
}

// Null until memoryBtn has been clicked for the first time. The viewer is a window of its own but
// remains a child object of the main window, which is why a search from there finds it, hidden or
// shown.
MemView *viewer(const E2eFixture &f)
{
    return f.window().findChild<MemView *>();
}

// The requests the target saw apart from handshakes, oldest first: a busy machine may let a
// handshake time out and be repeated, which is no concern of the operation under test.
QList<QByteArray> operationRequests(const E2eFixture &f)
{
    QList<QByteArray> frames;
    // Held in a const local, so the range-for below reads the list without detaching it.
    const QList<QByteArray> all = f.requests();
    for (const QByteArray &frame : all)
        if (FrameView(frame).code() != Handshake)
            frames << frame;
    return frames;
}

// Chooses a memory type by clicking its tabs; Flash is chosen at start, and clicking it once more
// leaves no type chosen.
void clickTabs(E2eFixture &f, const QStringList &tabs)
{
    // The order counts: otpBtn then ramBtn ends on RAM, and otpBtn twice ends with no type chosen.
    // An empty list keeps Flash, the choice at start.
    for (const QString &tab : tabs)
        f.click(tab);
}

// Reads the target's preset register as a task run of its own; it must succeed.
void readPresetRegister(E2eFixture &f)
{
    // The old lines are dropped first, since a Done left by an earlier run would satisfy the wait
    // below at once. A failed check in here returns from this helper alone, so a caller has to ask
    // QTest::currentTestFailed() before going on.
    f.clearMessages();
    f.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    f.click(QStringLiteral("regReadBtn"));
    QVERIFY2(f.waitForMessage(Done), qPrintable(f.messages().join(QLatin1Char('|'))));
    // The field shows the value without leading zeros: 0x0000ABCD appears as 0xABCD.
    QCOMPARE(part<QLineEdit>(&f.window(), "regValEdit")->text(), QStringLiteral("0xABCD"));
}

// The operation just finished sent and reported nothing: no status line, and the next task run's
// request is the only one the target ever sees.
void expectNothingSent(E2eFixture &f)
{
    // The log must be looked at before the register read, which clears it. For the same reason the
    // caller has to clear it before the operation it wants to judge, or after checking a message
    // it expected.
    QCOMPARE(f.messages(), QStringList());
    readPresetRegister(f);
    // Without this the frame checks would go on after a failed read and pile a second, misleading
    // failure on the first.
    if (QTest::currentTestFailed())
        return;
    const QList<QByteArray> frames = operationRequests(f);
    // The register read doubles as a fence: a request left over from the operation would stand
    // beside it in the target's record and make the count two.
    QCOMPARE(frames.size(), 1);
    // Bits 31 to 0, that is the whole register.
    QCOMPARE(frames.first(), registerReadRequest(PresetRegister, 31, 0));
}

// Opens the viewer on the memory type chosen by tabs and reads words from its start address.
MemView *readIntoViewer(E2eFixture &f, const QStringList &tabs, int words)
{
    // The tabs come before memoryBtn because opening the viewer sets its address field from the
    // memory type chosen at that moment. The address is not touched afterwards, so the read starts
    // at that memory's base. Null means that no viewer appeared or that the run did not finish;
    // callers then print the collected messages.
    clickTabs(f, tabs);
    f.click(QStringLiteral("memoryBtn"));
    MemView *view = viewer(f);
    if (!view)
        return nullptr;
    part<QSpinBox>(view, "lenSpin")->setValue(words);
    // Cleared after the viewer is open and before the click, so that the Done waited for belongs
    // to this read.
    f.clearMessages();
    QTest::mouseClick(part<QPushButton>(view, "readBtn"), Qt::LeftButton);
    return f.waitForMessage(Done) ? view : nullptr;
}

} // namespace

// The operations of the main window from click to the target's memory and UART, and back.
class TestE2eOperations : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the private slots by name: initTestCase runs once before the rest, cleanup
    // after every test row, and a slot ending in _data fills the table for the test of the same
    // name, which then runs once per row.
    void initTestCase();
    void cleanup();

    void viewerOpensAtBase_data();
    void viewerOpensAtBase();
    void viewerKeptWhenClosed();
    void memoryRead_data();
    void memoryRead();
    void savedAsEdited_data();
    void savedAsEdited();
    void memoryReadOverLimitRefused();
    void longestMemoryRead();

    void otpTestButtonOnlyOnOtpTab_data();
    void otpTestButtonOnlyOnOtpTab();
    void otpTest_data();
    void otpTest();

    void erase_data();
    void erase();
    void eraseRefusedPastTheArea_data();
    void eraseRefusedPastTheArea();

    void bootProposal_data();
    void bootProposal();
    void bootFromAddress();

    void uartSwitch_data();
    void uartSwitch();
    void uartRefusedKeepsRate();

    void dialogsThatSendNothing_data();
    void dialogsThatSendNothing();

private:
    // The save dialog function that MemView started with. The hook is static and so shared by all
    // tests, which makes putting it back a duty of cleanup().
    MemView::SaveFileDialog platformSaveDialog;
};

// Keeps the original hook before a test can replace it. If it were empty, the failed check here
// would make QtTest skip all the tests instead of letting cleanup() restore an empty function.
void TestE2eOperations::initTestCase()
{
    platformSaveDialog = MemView::saveFileDialog;
    QVERIFY(platformSaveDialog);
}

// Runs after a failed row as well, where the test function returned early. The replacements
// capture local variables by reference, so one left in place would reach into a finished
// function's stack at the next save.
void TestE2eOperations::cleanup()
{
    MemView::saveFileDialog = platformSaveDialog;
}

void TestE2eOperations::viewerOpensAtBase_data()
{
    QTest::addColumn<QStringList>("tabs");
    // The values streamed into a row must have exactly the column's type, or QtTest aborts; a bare
    // 0x1000 would be an int, hence the quint32 casts in the rows.
    QTest::addColumn<quint32>("address");

    QTest::newRow("Flash") << QStringList() << quint32(0x10000000);
    QTest::newRow("RAM") << QStringList{"ramBtn"} << quint32(0x1000);
    QTest::newRow("OTP") << QStringList{"otpBtn"} << quint32(0x1F800000);
    QTest::newRow("no type") << QStringList{"flashBtn"} << quint32(0);
}

// The first click creates the viewer as a window of its own at the chosen memory's base.
void TestE2eOperations::viewerOpensAtBase()
{
    QFETCH(QStringList, tabs);
    QFETCH(quint32, address);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    clickTabs(f, tabs);
    // Nothing may exist before the click, otherwise the checks below would not show that the click
    // created the viewer.
    QVERIFY(!viewer(f));

    f.click(QStringLiteral("memoryBtn"));
    MemView *view = viewer(f);
    QVERIFY(view);
    QVERIFY(view->isWindow());
    QTRY_VERIFY(view->isVisible());
    // The spin box holds an int, so the value is cast to match the unsigned column. The bases
    // tested lie below 0x80000000 and survive the cast unchanged.
    QCOMPARE(quint32(part<QSpinBox>(view, "addrSpin")->value()), address);
    QCOMPARE(part<QSpinBox>(view, "lenSpin")->value(), 1);
    QCOMPARE(part<QPlainTextEdit>(view, "memText")->toPlainText(), QString());
}

// Closing only hides the viewer: the next click shows the same one, its text and length kept
// and its address back at the base of the memory type chosen now.
void TestE2eOperations::viewerKeptWhenClosed()
{
    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    f.click(QStringLiteral("memoryBtn"));
    MemView *view = viewer(f);
    QVERIFY(view);
    // Text, length and address all get values that differ from those of a fresh viewer (empty, 1
    // and the Flash base), so a viewer built anew could not pass for the kept one. No read is
    // needed for that.
    part<QPlainTextEdit>(view, "memText")->setPlainText(QStringLiteral("341200AB"));
    part<QSpinBox>(view, "lenSpin")->setValue(7);
    part<QSpinBox>(view, "addrSpin")->setValue(0x10002000);

    // The pointer is used again after this, so the test depends on close() hiding the viewer and
    // not deleting it.
    QVERIFY(view->close());
    QVERIFY(!view->isVisible());
    // Changing the type while the viewer is hidden separates the two rules: text and length stay,
    // while the address 0x10002000 has to give way to the RAM base 0x1000.
    f.click(QStringLiteral("ramBtn"));
    f.click(QStringLiteral("memoryBtn"));

    // Counted first because viewer() returns just one match and would not reveal a second viewer
    // beside the old one.
    QCOMPARE(f.window().findChildren<MemView *>().size(), 1);
    QCOMPARE(viewer(f), view);
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(part<QPlainTextEdit>(view, "memText")->toPlainText(), QStringLiteral("341200AB"));
    QCOMPARE(part<QSpinBox>(view, "lenSpin")->value(), 7);
    QCOMPARE(part<QSpinBox>(view, "addrSpin")->value(), 0x1000);
}

void TestE2eOperations::memoryRead_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QByteArray>("bytes");
    // The request's data is the address in four bytes and the word count in two, both low byte
    // first. For the RAM row 00100000 is 0x1000 and 2000 is 0x0020, the 32 words made by 16 bytes
    // repeated 8 times.
    QTest::addColumn<QByteArray>("payload");

    // More words than a barrier of the engine's reads at the RAM base.
    QTest::newRow("RAM, 32 words")
        << QStringList{"ramBtn"} << quint32(0x1000)
        << QByteArray::fromHex("341200ab785634120000ff10cafebabe").repeated(8)
        << QByteArray::fromHex("001000002000");
    QTest::newRow("Flash, 2 words")
        << QStringList() << quint32(0x10000000) << QByteArray::fromHex("0102030405060708")
        << QByteArray::fromHex("000000100200");
    QTest::newRow("OTP, 1 word") << QStringList{"otpBtn"} << quint32(0x1F800000)
                                 << QByteArray::fromHex("00a5005a")
                                 << QByteArray::fromHex("0000801f0100");
}

// A read shows the target's bytes in arrival order, and a save writes exactly those bytes.
void TestE2eOperations::memoryRead()
{
    QFETCH(QStringList, tabs);
    QFETCH(quint32, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, payload);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // Written straight into the simulated memory and not over the link, so it adds no request to
    // the single one counted below.
    QVERIFY(f.target().withTarget([&](SimTarget &t) { return t.writeMemory(address, bytes); }));

    // The length field counts words of four bytes, so each row's data must be a multiple of four
    // long.
    MemView *view = readIntoViewer(f, tabs, bytes.size() / 4);
    QVERIFY2(view, qPrintable(f.messages().join(QLatin1Char('|'))));
    // In arrival order, as many a line as the viewer's width holds, each line's address and
    // characters beside it.
    auto *text = part<HexTextEdit>(view, "memText");
    // The expected text is built with the viewer's own line length, which depends on its width and
    // on the font, so no number of bytes per line is assumed.
    QCOMPARE(text->toPlainText(), encodeHexText(bytes, text->lineBytes()));
    QCOMPARE(text->lineAddress(0), quint64(address));
    QCOMPARE(text->lineCharacters(0), printableText(bytes.left(text->lineBytes())));

    const QList<QByteArray> frames = operationRequests(f);
    // Even 32 words have to go out as one request; a read split into pieces would show up here.
    QCOMPARE(frames.size(), 1);
    const FrameView request(frames.first());
    QCOMPARE(request.code(), quint8(Read));
    QCOMPARE(request.parameter(), quint16(0x0010));
    QCOMPARE(request.data(), payload);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString imageFolder = dir.filePath(QStringLiteral("fw"));
    QVERIFY(QDir().mkpath(imageFolder));
    // The proposed folder comes from the path of the last image browsed. Only the folder is
    // created: app.bin itself need not exist. The setting is written while the window is already
    // open, so the check below also shows that it is read at the time of the save.
    QSettings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"))
        .setValue(QStringLiteral("BrowsePath"), imageFolder + QStringLiteral("/app.bin"));
    const QString dump = dir.filePath(QStringLiteral("dump.bin"));
    QString proposed;
    QString filter;
    int asked = 0;
    // Replaces the platform's dialog, which would wait for a user. It records what the viewer
    // proposes and answers with a different path, so the test can tell the proposal from the file
    // finally written.
    MemView::saveFileDialog = [&](QWidget *, const QString &, const QString &start,
                                  const QString &filters) {
        ++asked;
        proposed = start;
        filter = filters;
        return dump;
    };
    QTest::mouseClick(part<QPushButton>(view, "saveBtn"), Qt::LeftButton);

    QCOMPARE(asked, 1);
    // The proposed name is the start address in lower-case hex with no prefix or extension, for
    // example 1000 for RAM and 10000000 for Flash.
    QCOMPARE(QFileInfo(proposed).fileName(), QString::number(address, 16));
    // Both sides pass through QFileInfo, so a difference in how the path is spelled does not count
    // as a different folder.
    QCOMPARE(QFileInfo(proposed).absolutePath(), QFileInfo(imageFolder).absoluteFilePath());
    QCOMPARE(filter, QStringLiteral("*.bin"));
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void TestE2eOperations::savedAsEdited_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");

    // The view shows 341200AB from the read before the edit.
    QTest::newRow("replaced, odd digit count") << true << "ABC" << QByteArray::fromHex("0abc");
    QTest::newRow("appended in lower case") << false << " f0" << QByteArray::fromHex("341200abf0");
    // The text becomes 341200AB7, nine digits. The missing digit is put in front of the whole
    // text, not before the last one, so all bytes shift by half: 03 41 20 0A B7.
    QTest::newRow("appended, odd digit count") << false << "7" << QByteArray::fromHex("0341200ab7");
    // Colon, space, hyphen and line break are dropped before the digits are paired, leaving
    // DEADBEEF01.
    QTest::newRow("replaced, with separators")
        << true << "de:ad be-ef\n01" << QByteArray::fromHex("deadbeef01");
}

// What the user typed over the read's text is what the save writes.
void TestE2eOperations::savedAsEdited()
{
    QFETCH(bool, replace);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // A single known word at the RAM base gives each row the same starting text.
    QVERIFY(f.target().withTarget([](SimTarget &t) {
        return t.writeMemory(RamBaseAddress, QByteArray::fromHex("341200ab"));
    }));
    MemView *view = readIntoViewer(f, {QStringLiteral("ramBtn")}, 1);
    QVERIFY2(view, qPrintable(f.messages().join(QLatin1Char('|'))));

    auto *text = part<QPlainTextEdit>(view, "memText");
    QCOMPARE(text->toPlainText(), QStringLiteral("34 12 00 AB"));
    text->setFocus();
    // With everything selected the first typed character replaces the read's text; otherwise the
    // cursor has to be moved to the end explicitly, or the characters would go in wherever it
    // stood after the read.
    if (replace)
        text->selectAll();
    else
        text->moveCursor(QTextCursor::End);
    // Line breaks as the Return key, the rest as typed characters.
    const QStringList lines = typed.split(QLatin1Char('\n'));
    // Return is pressed between two parts and not before the first, so a row without a line break
    // is typed in one go.
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, lines.at(i));
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dump = dir.filePath(QStringLiteral("edited.bin"));
    // The proposal is ignored here; memoryRead checks it.
    MemView::saveFileDialog = [&](QWidget *, const QString &, const QString &, const QString &) {
        return dump;
    };
    QTest::mouseClick(part<QPushButton>(view, "saveBtn"), Qt::LeftButton);

    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
}

// A read whose answer could not fit the 16-bit length field: the length field refuses it, and a
// request for one by another route is refused before anything is sent.
void TestE2eOperations::memoryReadOverLimitRefused()
{
    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    f.click(QStringLiteral("memoryBtn"));
    MemView *view = viewer(f);
    QVERIFY(view);
    auto *length = part<QSpinBox>(view, "lenSpin");
    // The limit is 16382 words, which is 65528 bytes. One word more makes 65532 bytes, leaving
    // just three below 65535 for everything else the length field has to count.
    QCOMPARE(length->maximum(), MaxMemoryReadWords);
    // A value set from code is clamped to the maximum, whereas typed digits are refused one by
    // one, so both ways in are tried.
    length->setValue(MaxMemoryReadWords + 1);
    QCOMPARE(length->value(), MaxMemoryReadWords);
    length->setFocus();
    // Selected so that the digits replace the number shown. 1, 16, 163 and 1638 are accepted in
    // turn; 16384 would exceed 16382, so the 4 is dropped.
    length->selectAll();
    QTest::keyClicks(length, QStringLiteral("16384"));
    QCOMPARE(length->value(), 1638); // the last digit did not go in
    QVERIFY(f.messages().isEmpty());

    f.clearMessages();
    // Emitting the viewer's signal goes round the length field and reaches the window's own limit
    // check. The message is expected at once, without waiting, because the refusal happens before
    // any task run starts.
    emit view->view(RamBaseAddress, MaxMemoryReadWords + 1);
    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().contains(QStringLiteral("16382")),
             qPrintable(f.messages().first()));
    // The refusal has been checked and must go, since expectNothingSent() requires an empty log.
    f.clearMessages();
    expectNothingSent(f);
}

// The longest read the length field allows goes out as one request and comes back whole.
void TestE2eOperations::longestMemoryRead()
{
    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    QByteArray pattern(MaxMemoryReadWords * 4, Qt::Uninitialized);
    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte
    // 256 is (1792 + 1) & 0xFF = 1. A block of the answer that was lost, doubled or swapped with
    // another therefore changes the text.
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char((i * 7 + i / 256) & 0xFF);
    QVERIFY(f.target().withTarget(
        [&](SimTarget &t) { return t.writeMemory(RamBaseAddress, pattern); }));

    // The steps of readIntoViewer() are repeated here because this read needs a longer wait than
    // that helper gives.
    f.click(QStringLiteral("ramBtn"));
    f.click(QStringLiteral("memoryBtn"));
    MemView *view = viewer(f);
    QVERIFY(view);
    part<QSpinBox>(view, "lenSpin")->setValue(MaxMemoryReadWords);
    f.clearMessages();
    QTest::mouseClick(part<QPushButton>(view, "readBtn"), Qt::LeftButton);

    QVERIFY2(f.waitForMessage(Done, 1, LongestReadWaitMs),
             qPrintable(f.messages().join(QLatin1Char('|'))));
    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    // Address 0x1000, then 0x3FFE, which is 16382 words.
    QCOMPARE(FrameView(frames.first()).data(), QByteArray::fromHex("00100000fe3f"));
    // All of it, once the slices are in, in lines of the viewer's width.
    auto *text = part<HexTextEdit>(view, "memText");
    // The run reports Done before the text is complete: the viewer puts a long text in slice by
    // slice, so reading it now could catch a part of it.
    QTRY_VERIFY(!text->isFilling());
    const int perLine = text->lineBytes();
    const QString shown = text->toPlainText();
    // Lines rounded up, less one, as the last line has no break. With 16 bytes a line, 65528 bytes
    // would make (65528 + 15) / 16 = 4096 lines and 4095 breaks. Checked before the full
    // comparison, so that a text cut short fails with two readable numbers.
    QCOMPARE(shown.count(QLatin1Char('\n')), (pattern.size() + perLine - 1) / perLine - 1);
    QVERIFY(shown == encodeHexText(pattern, perLine));
}

void TestE2eOperations::otpTestButtonOnlyOnOtpTab_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("visible");

    QTest::newRow("Flash") << QStringList() << false;
    QTest::newRow("RAM") << QStringList{"ramBtn"} << false;
    QTest::newRow("OTP") << QStringList{"otpBtn"} << true;
    QTest::newRow("no type") << QStringList{"flashBtn"} << false;
    // The last two rows click twice: moving on to another type has to hide the button again, and
    // so does unchecking OTP with nothing chosen in its place.
    QTest::newRow("OTP, then RAM") << QStringList{"otpBtn", "ramBtn"} << false;
    QTest::newRow("OTP unchecked") << QStringList{"otpBtn", "otpBtn"} << false;
}

void TestE2eOperations::otpTestButtonOnlyOnOtpTab()
{
    QFETCH(QStringList, tabs);
    QFETCH(bool, visible);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    clickTabs(f, tabs);
    // isVisible() is true only when the parents are shown too, so the OTP row also relies on the
    // fixture having shown the window.
    QCOMPARE(part<QPushButton>(&f.window(), "otpTestBtn")->isVisible(), visible);
}

// The data holds the address in four bytes and the word count in two, low byte first: 4000 is 64
// and 0004 is 1024. Untouched, the dialog asks for one word at the OTP base with parameter 0;
// choosing mode1Chk turns the parameter into 0x10.
void TestE2eOperations::otpTest_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<quint16>("parameter");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("unchanged") << Fill() << quint16(0) << QByteArray::fromHex("0000801f0100")
                               << Done;
    QTest::newRow("random values, 64 words") << Fill([](QDialog *d) {
        part<QRadioButton>(d, "mode1Chk")->setChecked(true);
        part<QSpinBox>(d, "lenSpin")->setValue(64);
    }) << quint16(0x10) << QByteArray::fromHex("0000801f4000")
                                             << Done;
    // 1024 words are 4096 bytes, so the range ends at 0x1F801FFF, the last byte of the target's 8
    // KiB, and must still be accepted.
    QTest::newRow("last 4 KiB of OTP") << Fill([](QDialog *d) {
        part<QSpinBox>(d, "addrSpin")->setValue(0x1F801000);
        part<QSpinBox>(d, "lenSpin")->setValue(1024);
    }) << quint16(0) << QByteArray::fromHex("0010801f0004")
                                       << Done;
    // The target has 8 KiB of OTP and refuses a range beyond it.
    QTest::newRow("16384 words, refused by the target")
        << Fill([](QDialog *d) { part<QSpinBox>(d, "lenSpin")->setValue(16384); }) << quint16(0)
        << QByteArray::fromHex("0000801f0040") << statusText(3);
}

// One OTP test request with the dialog's range and mode; the next opening starts afresh.
void TestE2eOperations::otpTest()
{
    QFETCH(Fill, fill);
    QFETCH(quint16, parameter);
    QFETCH(QByteArray, payload);
    QFETCH(QString, outcome);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // The OTP tab has to be chosen first, because the test button is hidden for the other memory
    // types.
    f.click(QStringLiteral("otpBtn"));
    f.clearMessages();
    // The answer is arranged before the click, because the dialog opens and closes within it. By
    // the time f.click() returns, dialog->answered already tells whether one appeared.
    const auto dialog = E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, fill);
    f.click(QStringLiteral("otpTestBtn"));
    QVERIFY(dialog->answered);
    QCOMPARE(dialog->className, QStringLiteral("OTPDialog"));

    // The refused row waits for the target's status text in place of Done. The frame checks below
    // apply to it as well, since the dialog lets the range through and the request does go out.
    QVERIFY2(f.waitForMessage(outcome), qPrintable(f.messages().join(QLatin1Char('|'))));
    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    const FrameView request(frames.first());
    QCOMPARE(request.code(), quint8(OtpTest));
    QCOMPARE(request.parameter(), parameter);
    QCOMPARE(request.data(), payload);

    // The starting values differ from the expected ones, so a dialog whose fields were not read
    // cannot pass. The second opening is rejected; its fields must show the defaults and not the
    // values accepted a moment ago.
    int address = 0;
    int words = 0;
    bool allOnes = false;
    const auto again =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject, [&](QDialog *d) {
            address = part<QSpinBox>(d, "addrSpin")->value();
            words = part<QSpinBox>(d, "lenSpin")->value();
            allOnes = part<QRadioButton>(d, "mode0Chk")->isChecked();
        });
    f.click(QStringLiteral("otpTestBtn"));
    QVERIFY(again->answered);
    QCOMPARE(address, 0x1F800000);
    QCOMPARE(words, 1);
    QVERIFY(allOnes);
}

void TestE2eOperations::erase_data()
{
    QTest::addColumn<Fill>("fill");
    // Address and block count take four bytes each, low byte first: 0000041040000000 is 0x10040000
    // and 0x40, or 64 blocks.
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("firstBlock");
    QTest::addColumn<int>("blocks");

    QTest::newRow("unchanged") << Fill() << QByteArray::fromHex("0000001001000000") << 0 << 1;
    // The count is set before the address on purpose: 100 blocks fit at the base, but from
    // 0x10040000 only (0x10080000 - 0x10040000) / 0x1000 = 64 remain, so the dialog has to lower
    // the count when the address changes.
    QTest::newRow("64 blocks above the base, 100 chosen before") << Fill([](QDialog *d) {
        part<QSpinBox>(d, "blocksSpin")->setValue(100);
        part<QSpinBox>(d, "addrSpin")->setValue(0x10040000);
    }) << QByteArray::fromHex("0000041040000000") << 64 << 64;
    // 0x7F800 / 0x1000 is 127, the last block, so the 5 shrinks to 1. The request keeps the
    // address as typed and does not round it down to the start of the block.
    QTest::newRow("inside the last block, 5 chosen before") << Fill([](QDialog *d) {
        part<QSpinBox>(d, "blocksSpin")->setValue(5);
        part<QSpinBox>(d, "addrSpin")->setValue(0x1007F800);
    }) << QByteArray::fromHex("00f8071001000000") << 127 << 1;
    // Blocks are counted from the one that contains the address, so 128 are still allowed at
    // 0x10000800 although that address is not the start of a block.
    QTest::newRow("whole area from inside the first block") << Fill([](QDialog *d) {
        part<QSpinBox>(d, "addrSpin")->setValue(0x10000800);
        part<QSpinBox>(d, "blocksSpin")->setValue(128);
    }) << QByteArray::fromHex("0008001080000000") << 0 << 128;
}

// One erase request; the target's blocks it names read 0xFF afterwards and no other changes.
void TestE2eOperations::erase()
{
    QFETCH(Fill, fill);
    QFETCH(QByteArray, payload);
    QFETCH(int, firstBlock);
    QFETCH(int, blocks);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // A byte other than 0xFF, so a block left alone cannot be taken for an erased one.
    const char written = 0x5A;
    QVERIFY(f.target().withTarget([&](SimTarget &t) {
        return t.writeMemory(FlashBaseAddress, QByteArray(FlashSize, written));
    }));

    f.clearMessages();
    const auto dialog = E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, fill);
    f.click(QStringLiteral("binEraseBtn"));
    QVERIFY(dialog->answered);
    QCOMPARE(dialog->className, QStringLiteral("FlashEraseDialog"));
    QVERIFY2(f.waitForMessage(Done), qPrintable(f.messages().join(QLatin1Char('|'))));

    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    const FrameView request(frames.first());
    QCOMPARE(request.code(), quint8(Erase));
    QCOMPARE(request.parameter(), quint16(0));
    QCOMPARE(request.data(), payload);

    const QByteArray flash =
        f.target().withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, FlashSize); });
    QCOMPARE(flash.size(), FlashSize);
    // A block that is neither all 0xFF nor all 0x5A lands in damaged, which catches an erase that
    // starts or stops inside a block, as an unaligned address might cause.
    QList<int> erased;
    QList<int> damaged;
    for (int block = 0; block < FlashBlockCount; ++block) {
        const QByteArray bytes = flash.mid(block * int(FlashBlockSize), int(FlashBlockSize));
        if (bytes == QByteArray(int(FlashBlockSize), char(0xFF)))
            erased << block;
        else if (bytes != QByteArray(int(FlashBlockSize), written))
            damaged << block;
    }
    QList<int> expected;
    for (int block = firstBlock; block < firstBlock + blocks; ++block)
        expected << block;
    // Comparing lists of block numbers catches a block too many as well as one too few, and the
    // lists show which one it was.
    QCOMPARE(erased, expected);
    QCOMPARE(damaged, QList<int>());
}

void TestE2eOperations::eraseRefusedPastTheArea_data()
{
    QTest::addColumn<int>("address");

    // 0x10000000 + 128 * 0x1000 = 0x10080000 is the first address outside the area, so the count
    // of remaining blocks is zero here and negative in the rows further up.
    QTest::newRow("end of the area") << 0x10080000;
    QTest::newRow("inside the block after the end") << 0x10080800;
    QTest::newRow("one block beyond the end") << 0x10081000;
    // Adding one more block to this address passes the largest int, so a range check that computes
    // the end in int would overflow.
    QTest::newRow("highest block the field takes") << 0x7FFFF000;
}

// No block left at the address: the dialog cannot be confirmed and nothing goes out.
void TestE2eOperations::eraseRefusedPastTheArea()
{
    QFETCH(int, address);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // Both flags start at the value that fails the test, so they must really be set by the
    // function below.
    bool okEnabled = true;
    bool openAfterAccept = false;
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject, [&](QDialog *d) {
            part<QSpinBox>(d, "addrSpin")->setValue(address);
            auto *ok = part<QPushButton>(d, "okBtn");
            okEnabled = ok->isEnabled();
            // Two ways to confirm are tried: a click on the disabled button, then accept() called
            // directly, which does not depend on the button's state. The dialog has to stay open
            // after both, and reject() then closes it so that the click that opened it can return.
            QTest::mouseClick(ok, Qt::LeftButton);
            d->accept();
            openAfterAccept = d->isVisible();
            d->reject();
        });
    f.clearMessages();
    f.click(QStringLiteral("binEraseBtn"));
    QVERIFY(dialog->answered);
    QVERIFY(!okEnabled);
    QVERIFY(openAfterAccept);
    expectNothingSent(f);
}

void TestE2eOperations::bootProposal_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("proposed");

    QTest::newRow("Flash") << QStringList() << 0x10000000;
    QTest::newRow("RAM") << QStringList{"ramBtn"} << 0x1000;
    QTest::newRow("OTP") << QStringList{"otpBtn"} << 0x1F800000;
    QTest::newRow("no type") << QStringList{"flashBtn"} << 0;
}

// The start dialog proposes the chosen memory's base address.
void TestE2eOperations::bootProposal()
{
    QFETCH(QStringList, tabs);
    QFETCH(int, proposed);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    clickTabs(f, tabs);
    // No row expects -1, so a field that was not read fails even in the row whose proposal is 0.
    int shown = -1;
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject, [&](QDialog *d) {
            shown = part<QSpinBox>(d, "addrSpin")->value();
        });
    f.click(QStringLiteral("binBootBtn"));
    QVERIFY(dialog->answered);
    QCOMPARE(dialog->className, QStringLiteral("AddrBooter"));
    QCOMPARE(shown, proposed);
}

// The boot request names the confirmed address, the target records it, and the status bar says
// so while the run is still connecting.
void TestE2eOperations::bootFromAddress()
{
    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    // Set up before the click, so that it records the window's status lines in order from the
    // start of the run, including those between connecting and connected.
    QSignalSpy lines(&f.window(), &BootldrTool::showMessage);
    f.clearMessages();
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, [](QDialog *d) {
            // Flash is still the chosen type, so the dialog proposed 0x10000000. Confirming
            // another address shows that the request follows the field and not the tab.
            part<QSpinBox>(d, "addrSpin")->setValue(0x1F800000);
        });
    f.click(QStringLiteral("binBootBtn"));
    QVERIFY(dialog->answered);
    QVERIFY2(f.waitForMessage(Done), qPrintable(f.messages().join(QLatin1Char('|'))));

    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    const FrameView request(frames.first());
    QCOMPARE(request.code(), quint8(Boot));
    QCOMPARE(request.parameter(), quint16(0));
    // The data is the address alone, low byte first, with no length after it.
    QCOMPARE(request.data(), QByteArray::fromHex("0000801f"));
    const std::optional<quint32> booted =
        f.target().withTarget([](SimTarget &t) { return t.bootAddress(); });
    // The target holds no boot address until a boot request arrives; dialogsThatSendNothing relies
    // on the same rule.
    QVERIFY(booted.has_value());
    QCOMPARE(*booted, quint32(0x1F800000));

    QStringList shown;
    for (const QList<QVariant> &line : qAsConst(lines))
        shown << line.at(0).toString();
    const int bootLine = shown.indexOf(QStringLiteral("正在从地址 0x1F800000启动"));
    QVERIFY2(bootLine >= 0, qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY2(shown.indexOf(Connecting) < bootLine, qPrintable(shown.join(QLatin1Char('|'))));
    // A missing Connected line gives index -1 and fails here, so the run must have connected after
    // the boot line was shown.
    QVERIFY2(bootLine < shown.indexOf(Connected), qPrintable(shown.join(QLatin1Char('|'))));
}

void TestE2eOperations::uartSwitch_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QByteArray>("payload");
    // The last byte of the setting word, its highest, carries the clock source: 060008ff ends in
    // 0xFF for the default, 9c000001 in 1. That is why this column repeats a byte of the payload:
    // it is compared with what the target took over.
    QTest::addColumn<quint8>("clockSource");

    // Payload: the configuration register 0x41001111, the setting word, MSB 0, LSB 0.
    QTest::newRow("230400, default clock")
        << QStringLiteral("默认") << "230400" << QByteArray::fromHex("11110041060008ff0000")
        << quint8(0xFF);
    QTest::newRow("9600, XTAL 24M")
        << "XTAL 24M"
        << "9600" << QByteArray::fromHex("111100419c0000010000") << quint8(1);
    QTest::newRow("1500000, DPLL 48M")
        << "DPLL 48M"
        << "1500000" << QByteArray::fromHex("11110041010000020000") << quint8(2);
    QTest::newRow("56000, RC 24M")
        << "RC 24M"
        << "56000" << QByteArray::fromHex("111100411a0000000000") << quint8(0);
}

// An acknowledged UART setting moves the tool to the new rate: the next run talks at it (the
// target answers only at its own rate) and the next opening of the dialog proposes it.
void TestE2eOperations::uartSwitch()
{
    QFETCH(QString, clock);
    QFETCH(QString, baud);
    QFETCH(QByteArray, payload);
    QFETCH(quint8, clockSource);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    f.clearMessages();
    QString chosenClock;
    QString chosenBaud;
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, [&](QDialog *d) {
            auto *clocks = part<QComboBox>(d, "clkCombo");
            auto *rates = part<QComboBox>(d, "baudCombo");
            // findText() gives -1 for an entry that is not there, which leaves the box without a
            // selection. The texts read back below would then be empty and fail the comparison, so
            // a missing entry cannot pass as the default.
            clocks->setCurrentIndex(clocks->findText(clock));
            rates->setCurrentIndex(rates->findText(baud));
            chosenClock = clocks->currentText();
            chosenBaud = rates->currentText();
        });
    f.click(QStringLiteral("baudBtn"));
    QVERIFY(dialog->answered);
    QCOMPARE(chosenClock, clock);
    QCOMPARE(chosenBaud, baud);
    QVERIFY2(f.waitForMessage(Done), qPrintable(f.messages().join(QLatin1Char('|'))));

    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    const FrameView request(frames.first());
    QCOMPARE(request.code(), quint8(Write));
    QCOMPARE(request.parameter(), quint16(0));
    QCOMPARE(request.data(), payload);

    // The new rate has to arrive in three places: the window's own box, the engine and the target.
    // If one stayed behind, the next run would fail or the window would show a wrong rate.
    QCOMPARE(part<QComboBox>(&f.window(), "baudCombo")->currentText(), baud);
    QCOMPARE(f.engine()->baudRate(), baud.toInt());
    QCOMPARE(f.target().withTarget([](SimTarget &t) { return t.uartRate(); }), baud.toInt());
    QCOMPARE(f.target().withTarget([](SimTarget &t) { return t.clockSource(); }), clockSource);

    // Proves the link at the new rate, as this run has to connect again from the start.
    readPresetRegister(f);
    if (QTest::currentTestFailed())
        return;
    // An attempt at the wrong rate would stay unanswered, and a later retry might hide it from the
    // run's result. Requiring an answer to each recorded exchange, handshakes included, exposes
    // it.
    for (const SimExchange &exchange : f.exchanges())
        QVERIFY2(exchange.answered(), qPrintable(exchange.note));

    QString proposedClock;
    QString proposedBaud;
    const auto again =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject, [&](QDialog *d) {
            proposedClock = part<QComboBox>(d, "clkCombo")->currentText();
            proposedBaud = part<QComboBox>(d, "baudCombo")->currentText();
        });
    f.click(QStringLiteral("baudBtn"));
    QVERIFY(again->answered);
    // Only the rate is remembered: the clock box returns to the default whatever was chosen
    // before.
    QCOMPARE(proposedClock, QStringLiteral("默认"));
    QCOMPARE(proposedBaud, baud);
}

// A target that refuses the setting keeps the tool, and itself, at the old rate.
void TestE2eOperations::uartRefusedKeepsRate()
{
    SimFaults faults;
    // Makes the target answer write requests with an error status. It must be set before the
    // fixture is built, which takes the faults in its constructor. Register reads are not
    // affected, so the check further down can still succeed.
    faults.errorCommand = Write;
    E2eFixture f(faults);
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    f.clearMessages();
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, [](QDialog *d) {
            auto *rates = part<QComboBox>(d, "baudCombo");
            rates->setCurrentIndex(rates->findText(QStringLiteral("230400")));
        });
    f.click(QStringLiteral("baudBtn"));
    QVERIFY(dialog->answered);
    // The expected text is derived from the fault's own status, so the test does not depend on
    // which one that is.
    QVERIFY2(f.waitForMessage(statusText(faults.errorStatus)),
             qPrintable(f.messages().join(QLatin1Char('|'))));
    QVERIFY(!f.messages().contains(Done));

    const QList<QByteArray> frames = operationRequests(f);
    QCOMPARE(frames.size(), 1);
    // The same bytes as for an accepted 230400 in uartSwitch, so it is the target's answer and not
    // the request that makes the difference.
    QCOMPARE(FrameView(frames.first()).data(), QByteArray::fromHex("11110041060008ff0000"));
    QCOMPARE(part<QComboBox>(&f.window(), "baudCombo")->currentText(), QStringLiteral("115200"));
    QCOMPARE(f.engine()->baudRate(), 115200);
    QCOMPARE(f.target().withTarget([](SimTarget &t) { return t.uartRate(); }), 115200);

    // Shows that both ends still talk at 115200 after the refusal.
    readPresetRegister(f);
    if (QTest::currentTestFailed())
        return;

    QString proposedBaud;
    const auto again =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Reject, [&](QDialog *d) {
            proposedBaud = part<QComboBox>(d, "baudCombo")->currentText();
        });
    f.click(QStringLiteral("baudBtn"));
    QVERIFY(again->answered);
    QCOMPARE(proposedBaud, QStringLiteral("115200"));
}

void TestE2eOperations::dialogsThatSendNothing_data()
{
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accept");
    // The column holds Fill, so a lambda has to be converted to it before it goes into a row; its
    // own type would not match.
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("dialogClass");

    const Fill chooseFastRate = [](QDialog *d) {
        auto *rates = part<QComboBox>(d, "baudCombo");
        rates->setCurrentIndex(rates->findText(QStringLiteral("230400")));
    };
    // The length is changed before cancelling, which shows that values entered in a rejected
    // dialog are dropped.
    QTest::newRow("OTP test cancelled")
        << QStringList{"otpBtn"} << "otpTestBtn" << false
        << Fill([](QDialog *d) { part<QSpinBox>(d, "lenSpin")->setValue(64); }) << "OTPDialog";
    QTest::newRow("erase cancelled")
        << QStringList() << "binEraseBtn" << false << Fill() << "FlashEraseDialog";
    QTest::newRow("boot cancelled")
        << QStringList() << "binBootBtn" << false << Fill() << "AddrBooter";
    QTest::newRow("UART settings cancelled after choosing 230400")
        << QStringList() << "baudBtn" << false << chooseFastRate << "UartSetting";
    // These two rows are accepted and still must send nothing: the window compares rates alone, so
    // a new clock source at an unchanged 115200 is not passed on.
    QTest::newRow("UART settings unchanged")
        << QStringList() << "baudBtn" << true << Fill() << "UartSetting";
    QTest::newRow("UART settings, same rate with another clock source")
        << QStringList() << "baudBtn" << true << Fill([](QDialog *d) {
               auto *clocks = part<QComboBox>(d, "clkCombo");
               clocks->setCurrentIndex(clocks->findText(QStringLiteral("RC 24M")));
           })
        << "UartSetting";
}

// Cancelled dialogs, and a UART setting that keeps the rate, leave the target alone.
void TestE2eOperations::dialogsThatSendNothing()
{
    QFETCH(QStringList, tabs);
    QFETCH(QString, button);
    QFETCH(bool, accept);
    QFETCH(Fill, fill);
    QFETCH(QString, dialogClass);

    E2eFixture f;
    QVERIFY2(f.isReady(), qPrintable(f.failure()));
    clickTabs(f, tabs);
    f.clearMessages();
    const auto dialog = E2eFixture::answerNextDialog(
        accept ? E2eFixture::DialogAnswer::Accept : E2eFixture::DialogAnswer::Reject, fill);
    f.click(button);
    QVERIFY(dialog->answered);
    QCOMPARE(dialog->className, dialogClass);

    // Runs before the state checks, because its register read gives a stray request the time to
    // reach the target and alter what they look at.
    expectNothingSent(f);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(f.engine()->baudRate(), 115200);
    QCOMPARE(f.target().withTarget([](SimTarget &t) { return t.uartRate(); }), 115200);
    // 0xFF is the default clock, so the row that chose RC 24M would leave 0 here if its setting
    // had gone out.
    QCOMPARE(f.target().withTarget([](SimTarget &t) { return t.clockSource(); }), quint8(0xFF));
    QVERIFY(!f.target().withTarget([](SimTarget &t) { return t.bootAddress(); }).has_value());
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestE2eOperations)
#include "tst_e2e_operations.moc"
