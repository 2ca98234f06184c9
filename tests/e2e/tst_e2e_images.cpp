// Image files that carry their own addresses (Intel HEX, S-record, ELF) and verification by
// read-back, end to end: the real window offscreen, its link on a pseudo-terminal and the virtual
// target, whose memory and request log tell what arrived.

#include "e2efixture.h"
#include "tests/support/testfiles.h"

#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simbehaviour.h"
#include "tests/operations/imagewriter.h"
#include "toolchainfiles.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace
{

const QString RunDone = QStringLiteral("任务运行完成");
const QString Verified = QStringLiteral("校验成功");

// Bytes that differ from one position to the next, so that misplaced bytes show.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
    return bytes;
}

} // namespace

class TestE2eImages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hexWithRamAndFlash();
    void eachFormatArrives_data();
    void eachFormatArrives();
    void malformedFileAddsNothing();
    void verification_data();
    void verification();
    void verifyChoiceIsRemembered();
    void toolchainElf_data();
    void toolchainElf();
    void notImagesAreNotListed_data();
    void notImagesAreNotListed();
    void downloadRefused_data();
    void downloadRefused();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Adds files with the add button (a file dialog answered with paths); waits until the list
    // holds rows more rows, or a status line is shown.
    bool add(const QStringList &paths, int rows);
    QAbstractItemModel *listed() const;
    // Clicks the download button; true when the run ends with "任务运行完成".
    bool download();
    QByteArray memoryAt(quint32 address, int size);
    bool setChecked(const QString &checkBox, bool checked);
    // A 32-bit ELF file whose one loadable segment is linked at 0x20000000 and loaded at
    // loadAddress; empty when this machine's binutils cannot make one.
    QString makeElf(const QByteArray &bytes, quint32 loadAddress);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<E2eFixture> fixture;
};

void TestE2eImages::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
}

void TestE2eImages::cleanup()
{
    fixture.reset();
    dir.reset();
}

QString TestE2eImages::writeFile(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir->filePath(name), bytes);
}

QAbstractItemModel *TestE2eImages::listed() const
{
    // The source model behind the table's filter: every row, whatever tab is chosen.
    auto *proxy = fixture->widget<QTableView>(QStringLiteral("binsTable"))->model();
    auto *filter = qobject_cast<QAbstractProxyModel *>(proxy);
    return filter ? filter->sourceModel() : proxy;
}

bool TestE2eImages::add(const QStringList &paths, int rows)
{
    const int before = listed()->rowCount();
    const int lines = fixture->messages().size();
    fixture->window().openFileNames = [paths](QWidget *, const QString &, const QString &,
                                              const QString &) { return paths; };
    fixture->click(QStringLiteral("binAddBtn"));
    return QTest::qWaitFor(
        [&] { return listed()->rowCount() >= before + rows || fixture->messages().size() > lines; },
        E2eFixture::DefaultWaitMs);
}

bool TestE2eImages::download()
{
    fixture->clearMessages();
    fixture->click(QStringLiteral("binWriteBtn"));
    const auto ended = [this] {
        for (const QString &line : fixture->messages())
            if (line == RunDone || line.startsWith(QStringLiteral("操作超时")) ||
                line.startsWith(QStringLiteral("错误")) ||
                line.startsWith(QStringLiteral("校验失败")) ||
                line.startsWith(QStringLiteral("无法")))
                return true;
        return false;
    };
    return QTest::qWaitFor(ended, E2eFixture::DefaultWaitMs) &&
           fixture->messages().contains(RunDone);
}

QByteArray TestE2eImages::memoryAt(quint32 address, int size)
{
    return fixture->target().withTarget(
        [&](SimTarget &target) { return target.memory(address, size); });
}

bool TestE2eImages::setChecked(const QString &checkBox, bool checked)
{
    auto *box = fixture->widget<QCheckBox>(checkBox);
    if (!box->isVisibleTo(&fixture->window()))
        return false;
    if (box->isChecked() != checked)
        fixture->click(checkBox);
    return box->isChecked() == checked;
}

QString TestE2eImages::makeElf(const QByteArray &bytes, quint32 loadAddress)
{
    const QString objcopy = QStringLiteral(BOOTLDR_OBJCOPY);
    const QString linker = QStringLiteral(BOOTLDR_LD);
    if (objcopy.isEmpty() || linker.isEmpty())
        return QString();
    writeFile(QStringLiteral("seg.bin"), bytes);
    writeFile(QStringLiteral("seg.ld"),
              QStringLiteral("PHDRS { load PT_LOAD; }\n"
                             "SECTIONS { .image 0x20000000 : AT(0x%1) { seg.o(.data) } :load "
                             "/DISCARD/ : { *(*) } }\n")
                  .arg(loadAddress, 0, 16)
                  .toLatin1());
    auto run = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir->path());
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!run(objcopy, {"-I", "binary", "-O", "elf32-i386", "seg.bin", "seg.o"}) ||
        !run(linker, {"-m", "elf_i386", "-T", "seg.ld", "-o", "image.elf", "seg.o"}))
        return QString();
    return dir->filePath(QStringLiteral("image.elf"));
}

void TestE2eImages::hexWithRamAndFlash()
{
    const QByteArray ram = pattern(600, 1);
    const QByteArray flash = pattern(1500, 2);
    const QString hex = writeFile(
        QStringLiteral("firmware.hex"),
        writeIntelHex({{RamBaseAddress + 0x100, ram}, {FlashBaseAddress + 0x400, flash}}));
    QVERIFY(add({hex}, 2));

    // Two rows, each with the address and type its data gives, whatever tab was chosen.
    QAbstractItemModel *rows = listed();
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("RAM"));
    QCOMPARE(rows->index(0, 1).data().toString(), QStringLiteral("0x1100"));
    QCOMPARE(rows->index(1, 0).data().toString(), QStringLiteral("FLASH"));
    QCOMPARE(rows->index(1, 1).data().toString(), QStringLiteral("0x10000400"));
    QCOMPARE(rows->index(1, 2).data().toString(), QStringLiteral("firmware.hex"));
    // The Flash tab, chosen at start, lists the Flash row only.
    QCOMPARE(fixture->widget<QTableView>(QStringLiteral("binsTable"))->model()->rowCount(), 1);

    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    QVERIFY2(download(), qPrintable(fixture->messages().join(QStringLiteral(" | "))));
    QList<QByteArray> chunks;
    for (const QByteArray &request : fixture->requests())
        if (FrameView(request).code() == Download)
            chunks << request;
    QCOMPARE(chunks,
             buildDownloadFrames(LoadedImage{Ram, RamBaseAddress + 0x100, ram}, 0) +
                 buildDownloadFrames(LoadedImage{Flash, FlashBaseAddress + 0x400, flash}, 0));
    QCOMPARE(memoryAt(RamBaseAddress + 0x100, ram.size()), ram);
    QCOMPARE(memoryAt(FlashBaseAddress + 0x400, flash.size()), flash);
}

void TestE2eImages::eachFormatArrives_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("Intel HEX") << "hex";
    QTest::newRow("S-record") << "srec";
    QTest::newRow("ELF") << "elf";
    QTest::newRow("HEX without an extension") << "";
}

void TestE2eImages::eachFormatArrives()
{
    QFETCH(QString, format);
    const quint32 address = FlashBaseAddress + 0x2000;
    const QByteArray bytes = pattern(2100, 3);
    QString path;
    if (format == QLatin1String("elf")) {
        path = makeElf(bytes, address);
        if (path.isEmpty())
            QSKIP("this machine's binutils cannot make a 32-bit ELF file");
    } else if (format == QLatin1String("srec")) {
        path = writeFile(QStringLiteral("fw.srec"), writeSRecord({{address, bytes}}));
    } else {
        // Without an extension the file's first bytes tell its format.
        path = writeFile(format.isEmpty() ? QStringLiteral("firmware") : QStringLiteral("fw.hex"),
                         writeIntelHex({{address, bytes}}));
    }
    QVERIFY(add({path}, 1));
    QCOMPARE(listed()->rowCount(), 1);
    QCOMPARE(listed()->index(0, 1).data().toString(), QStringLiteral("0x10002000"));

    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    QVERIFY2(download(), qPrintable(fixture->messages().join(QStringLiteral(" | "))));
    QCOMPARE(memoryAt(address, bytes.size()), bytes);
    QCOMPARE(memoryAt(address + bytes.size(), 16), QByteArray(16, char(0xFF)));
}

void TestE2eImages::malformedFileAddsNothing()
{
    QByteArray hex = writeIntelHex({{FlashBaseAddress, pattern(64, 4)}});
    // The second line's checksum is wrong.
    QList<QByteArray> lines = hex.split('\n');
    QByteArray &second = lines[1];
    second[second.size() - 1] = second.at(second.size() - 1) == '0' ? '1' : '0';
    const QString path = writeFile(QStringLiteral("broken.hex"), lines.join('\n'));
    const QString good = writeFile(QStringLiteral("good_0x100.bin"), pattern(100, 5));

    fixture->clearMessages();
    QVERIFY(add({path, good}, 1));
    QVERIFY(QTest::qWaitFor([&] { return !fixture->messages().isEmpty(); }, 5000));
    // The broken file is refused, naming it and its line; the good one is listed.
    QCOMPARE(fixture->messages(), QStringList{QStringLiteral("broken.hex 第 2 行：校验和错误")});
    QCOMPARE(listed()->rowCount(), 1);
    QCOMPARE(listed()->index(0, 2).data().toString(), QStringLiteral("good_0x100.bin"));
}

void TestE2eImages::verification_data()
{
    QTest::addColumn<qint64>("corrupt"); // address of a cell that keeps a wrong byte; -1: none
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<QString>("keyText");

    QTest::newRow("matches, then the start") << qint64(-1) << true << "";
    QTest::newRow("matches with a key") << qint64(-1) << false << "5A5AA5A5";
    QTest::newRow("a byte differs: no start") << qint64(FlashBaseAddress + 0x1234) << true << "";
}

void TestE2eImages::verification()
{
    QFETCH(qint64, corrupt);
    QFETCH(bool, autoStart);
    QFETCH(QString, keyText);
    if (corrupt >= 0) {
        SimFaults faults;
        faults.corruptAddress = quint32(corrupt);
        fixture->target().setFaults(faults);
    }
    // Two images, the second right after the first (a.bin goes 0xA above the base): with a key,
    // it covers the bytes that complete the first one's last group. What is read back is what the
    // target holds once both are written.
    const QByteArray first = pattern(5001, 6);
    const QByteArray second = pattern(700, 7);
    QVERIFY(add({writeFile(QStringLiteral("a.bin"), first)}, 1));
    QVERIFY(add({writeFile(QStringLiteral("b_0x1393.bin"), second)}, 1));
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), autoStart));
    QVERIFY(setChecked(QStringLiteral("verifyCheck"), true));
    if (!keyText.isEmpty()) {
        QVERIFY(setChecked(QStringLiteral("encFlashCheck"), true));
        fixture->typeInto(QStringLiteral("binEncEdit"), keyText);
    }

    const bool completes = download();
    const QStringList shown = fixture->messages();
    const QList<QByteArray> requests = fixture->requests();
    int downloads = 0;
    int reads = 0;
    int boots = 0;
    int lastDownload = -1;
    int firstRead = -1;
    for (int i = 0; i < requests.size(); ++i) {
        const FrameView view(requests.at(i));
        downloads += view.code() == Download ? 1 : 0;
        if (view.code() == Download)
            lastDownload = i;
        if (view.code() == Read && view.parameter() == ReadMemory &&
            view.word(0) != std::optional<quint32>(RamBaseAddress)) {
            ++reads;
            if (firstRead < 0)
                firstRead = i;
        }
        boots += view.code() == Boot ? 1 : 0;
    }
    // Five chunks and one, then the two ranges read back, each in one read.
    QVERIFY2(downloads == 6, qPrintable(shown.join(QStringLiteral(" | "))));
    QVERIFY(firstRead > lastDownload);

    if (corrupt < 0) {
        QVERIFY2(completes, qPrintable(shown.join(QStringLiteral(" | "))));
        QCOMPARE(reads, 2);
        // The read-back's progress is said in bytes as soon as it begins.
        QVERIFY2(std::any_of(shown.begin(), shown.end(),
                             [](const QString &line) {
                                 return E2eFixture::isProgressLine(line) &&
                                        line.startsWith(QStringLiteral("校验 "));
                             }),
                 qPrintable(shown.join(QStringLiteral(" | "))));
        QCOMPARE(shown.count(Verified), 1);
        QCOMPARE(boots, autoStart ? 1 : 0);
        if (autoStart) // the start follows the verification
            QCOMPARE(int(FrameView(requests.last()).code()), int(Boot));
        return;
    }
    // The first image's read finds the wrong byte at its address; nothing follows.
    QVERIFY(!completes);
    QCOMPARE(shown.last(), QStringLiteral("校验失败：0x10001234"));
    QCOMPARE(reads, 1);
    QCOMPARE(boots, 0);
    QCOMPARE(shown.count(Verified), 0);
}

void TestE2eImages::verifyChoiceIsRemembered()
{
    QVERIFY(add({writeFile(QStringLiteral("a.bin"), pattern(10, 8))}, 1));
    QVERIFY(!fixture->widget<QCheckBox>(QStringLiteral("verifyCheck"))->isChecked());
    QVERIFY(setChecked(QStringLiteral("verifyCheck"), true));
    QVERIFY(QSettings().value(QStringLiteral("VerifyAfterWrite")).toBool());

    // The next window, with the same settings, finds it chosen.
    BootldrTool next;
    QVERIFY(next.findChild<QCheckBox *>(QStringLiteral("verifyCheck"))->isChecked());
}

void TestE2eImages::toolchainElf_data()
{
    QTest::addColumn<bool>("checksumAtEnd");
    QTest::newRow("linked behind a 1 KiB boot area") << false;
    QTest::newRow("with a checksum in Flash's last two bytes") << true;
}

// An application ELF file as GNU ld links it for a microcontroller, added, written and verified
// from the window: every area holds what objcopy's HEX of the file gives, nothing else.
void TestE2eImages::toolchainElf()
{
    QFETCH(bool, checksumAtEnd);
    if (!ToolchainFiles::missing().isEmpty())
        QSKIP(qPrintable(ToolchainFiles::missing().join(", ") +
                         " not found when the build was configured (scripts/setup.sh installs "
                         "them)"));
    ToolchainFiles tools(dir->path());
    const QString elf = tools.armElf(QStringLiteral("app.elf"), 0x10000400, checksumAtEnd);
    const QString reference = tools.objcopy(elf, QStringLiteral("ihex"), QStringLiteral("ref.hex"));
    QVERIFY(!elf.isEmpty() && !reference.isEmpty());

    QVERIFY(add({elf}, 1));
    QCOMPARE(listed()->index(0, 1).data().toString(), QStringLiteral("0x10000400"));
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    QVERIFY(setChecked(QStringLiteral("verifyCheck"), true));
    QVERIFY2(download(), qPrintable(fixture->messages().join(QStringLiteral(" | "))));
    QCOMPARE(fixture->messages().count(Verified), 1);

    const struct {
        quint32 base;
        quint32 size;
        char fill;
    } areas[] = {{RamBaseAddress, SimBehaviour::DefaultRamSize, '\0'},
                 {FlashBaseAddress, FlashAreaSize, char(0xFF)},
                 {OtpBaseAddress, SimBehaviour::DefaultOtpSize, char(0xFF)}};
    for (const auto &area : areas)
        QVERIFY2(memoryAt(area.base, int(area.size)) ==
                     tools.areaImage(reference, area.base, area.size, area.fill),
                 qPrintable(QStringLiteral("the area at 0x%1 differs").arg(area.base, 0, 16)));
}

void TestE2eImages::notImagesAreNotListed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("says");
    QTest::newRow("a device") << "/dev/zero"
                              << "zero 不是普通文件，不能用作镜像";
    QTest::newRow("a FIFO") << "fifo"
                            << "fifo 不是普通文件，不能用作镜像";
}

// The list takes regular files only; a device or a FIFO is refused at once with a status line,
// never read (a FIFO without a writer would hold the window), and the files chosen with it are
// listed.
void TestE2eImages::notImagesAreNotListed()
{
    QFETCH(QString, path);
    QFETCH(QString, says);
    if (!path.startsWith(QLatin1Char('/'))) {
        path = dir->filePath(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    }
    const QString good = writeFile(QStringLiteral("good.bin"), pattern(10, 9));
    fixture->clearMessages();
    QVERIFY(add({path, good}, 1));
    QVERIFY(fixture->waitForMessage(says));
    QCOMPARE(listed()->rowCount(), 1);
    QCOMPARE(listed()->index(0, 2).data().toString(), QStringLiteral("good.bin"));
}

void TestE2eImages::downloadRefused_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("says");
    QTest::newRow("4 KiB each, overlapping by 2 KiB")
        << QStringList{"app.bin", "b_0x800.bin"}
        << "app.bin 与 b_0x800.bin 在地址 0x10000800 处重叠";
    QTest::newRow("5 GiB") << QStringList{"big.bin"}
                           << "镜像超出 Flash 区域（结束于 0x10080000）：big.bin";
}

// Refused at the click, with the reason, and nothing sent.
void TestE2eImages::downloadRefused()
{
    QFETCH(QStringList, names);
    QFETCH(QString, says);
    for (const QString &name : names) {
        QString path;
        if (name == QLatin1String("big.bin")) {
            path = dir->filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(5) << 30)); // sparse
        } else {
            path = writeFile(name, pattern(4096, 10));
        }
        QVERIFY(add({path}, 1));
    }
    QCOMPARE(listed()->rowCount(), names.size());
    fixture->clearMessages();
    fixture->click(QStringLiteral("binWriteBtn"));
    QVERIFY(fixture->waitForMessage(says));
    QTest::qWait(50);
    QVERIFY(fixture->requests().isEmpty());
}

QTEST_MAIN(TestE2eImages)
#include "tst_e2e_images.moc"
