#include "app/appidentity.h"
#include "operations/hextext.h"
#include "app/dialogs/memview.h"
#include "protocol/commands.h"
#include "tests/support/testsupport.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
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

// The memory viewer: read requests, the text shown, and what a save writes where.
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
    QTest::newRow("Flash, longest") << FlashBaseAddress << 16384 << "0x10000000";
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
             QStringLiteral("0102"));
}

void TestMemView::show_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("little-endian word") << QByteArray::fromHex("341200ab") << "341200AB";
    QTest::newRow("empty payload clears") << QByteArray() << "";
    // 300 bytes: nine lines of 32 bytes and one of 12.
    const QString line = QStringLiteral("5A").repeated(32) + QLatin1Char('\n');
    QTest::newRow("long block, lines of 32 bytes")
        << QByteArray(300, '\x5a') << line.repeated(9) + QStringLiteral("5A").repeated(12);
}

// Each read replaces the whole text.
void TestMemView::show()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    MemView view(OtpBaseAddress);
    auto *memText = view.findChild<QPlainTextEdit *>(QStringLiteral("memText"));
    memText->setPlainText(QStringLiteral("earlier text"));
    view.onMemReady(bytes);
    QCOMPARE(memText->toPlainText(), text);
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
