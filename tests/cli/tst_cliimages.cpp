// bootldr write and verify with image files as real toolchains make them, and with files that
// are no images, run in-process against the virtual target: what lands in its memory is compared
// byte for byte, over every area, with what the toolchain's own HEX of the file holds.

#include "station/exitcode.h"
#include "clirunner.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "sim/simbehaviour.h"
#include "toolchainfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// Bytes that differ from one position to the next, so that a byte in the wrong place shows.
QByteArray pattern(int size, int seed)
{
    // Multiplying by 17, an odd number, makes any 256 bytes in a row nearly all distinct, and i /
    // 241 shifts the sequence so that bytes 256 apart differ too. With seed 1, byte 0 is 3, byte 1
    // is 20 and byte 256 is 4, not 3 again. Another seed gives another value at the same position,
    // so two images can be told apart.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 17 + seed * 3 + i / 241) & 0xFF);
    return bytes;
}

struct Area {
    quint8 type;
    quint32 base;
    quint32 size;
    char fill; // what the virtual target's area holds at start
};

// The sizes of RAM and OTP are the virtual target's defaults, so this table fits only a target
// whose behaviour has not been changed, as in toolchainFiles. The fill must match what such a
// target holds before a write, or every untouched byte would count as a difference.
const Area Areas[] = {{Ram, RamBaseAddress, SimBehaviour::DefaultRamSize, '\0'},
                      {Flash, FlashBaseAddress, FlashAreaSize, char(0xFF)},
                      {Otp, OtpBaseAddress, SimBehaviour::DefaultOtpSize, char(0xFF)}};

} // namespace

// Each test makes its own SimPort and passes it to runOn, which starts the target and runs one
// command on it. The port belongs to the test, so memory and exchanges can still be looked at
// after the command has ended.
class TestCliImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolchainFiles_data();
    void toolchainFiles();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void fileNameWithAt();
    void pastTheTargetsEnd_data();
    void pastTheTargetsEnd();

private:
    QString file(const QString &name, const QByteArray &bytes);
    CliRun runOn(SimPort &sim, const QStringList &arguments);

    // One folder for the whole run. Two data functions write an img.bin here with different
    // contents; this works because Qt Test calls a data function just before the rows of its own
    // test.
    QTemporaryDir dir;
    CliRunner runner;
};

// Qt Test runs this before any data function, and a failure here stops the tests that would write
// into the folder.
void TestCliImages::initTestCase()
{
    QVERIFY(dir.isValid());
}

// Writes the bytes under the test folder and returns the full path, replacing a file of that name.
// A failure ends the whole program through qFatal, because QVERIFY returns without a value and so
// cannot be used in a function that returns one.
QString TestCliImages::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

CliRun TestCliImages::runOn(SimPort &sim, const QStringList &arguments)
{
    // Without a target no command is run, and the caller gets a default CliRun.
    if (!startTarget(sim))
        return CliRun();
    return runner.run(QStringList{QStringLiteral("-p"), sim.slavePath()} + arguments);
}

void TestCliImages::toolchainFiles_data()
{
    // These values choose the branch in toolchainFiles. A new value needs a branch there too, or
    // the reference HEX itself becomes the input, as it does on purpose for "tail hex".
    QTest::addColumn<QString>("file");
    QTest::newRow("ELF linked behind a 1 KiB boot area") << "offset elf";
    QTest::newRow("ELF with a checksum in Flash's last two bytes") << "checksum elf";
    QTest::newRow("srec_cat S-records without an end record") << "srec_cat srec";
    QTest::newRow("S-records named .hex") << "srec as hex";
    QTest::newRow("objcopy HEX followed by Ctrl-Z and blank lines") << "ctrl-z hex";
    QTest::newRow("HEX with a byte-order mark") << "bom hex";
    QTest::newRow("an image in Flash's last two bytes") << "tail hex";
}

// Each file written with --verify: the write and the read-back succeed, and every area holds
// exactly what the reference HEX (objcopy's of an ELF file, srec_cat's of a raw one) gives, with
// every other byte as it was.
void TestCliImages::toolchainFiles()
{
    QFETCH(QString, file);
    if (!ToolchainFiles::missing().isEmpty())
        QSKIP(qPrintable(ToolchainFiles::missing().join(", ") +
                         " not found when the build was configured (scripts/setup.sh installs "
                         "them)"));
    // A folder for each row, so that app.hex or ref.hex of one row cannot stand in for a file that
    // another row failed to make.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ToolchainFiles tools(folder.path());

    QString input;
    QString reference; // Intel HEX of what must land
    auto readAll = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The Ctrl-Z case belongs here although it is a HEX file: it is objcopy's HEX of the ELF with
    // blank lines and the Ctrl-Z added behind it, so the same memory is expected.
    if (file.endsWith(QLatin1String("elf")) || file == QLatin1String("ctrl-z hex")) {
        input = tools.armElf(QStringLiteral("app.elf"), 0x10000400,
                             file == QLatin1String("checksum elf"));
        reference = tools.objcopy(input, QStringLiteral("ihex"), QStringLiteral("reference.hex"));
        if (file == QLatin1String("ctrl-z hex"))
            input =
                tools.write(QStringLiteral("dos.hex"), readAll(reference) + "\r\n  \r\n\t\r\n\x1A");
    } else {
        // Flash runs from 0x10000000 to 0x10080000, so the tail image sits at 0x1007FFFE. It is
        // the second half of the last 4-byte word, where a read-back that rounds its length up
        // from the image's start would leave the area. The other images fill 0x10000400 up to
        // 0x10001788.
        const bool tail = file == QLatin1String("tail hex");
        const QByteArray bytes = tail ? QByteArray("\x5A\xA5", 2) : pattern(5000, 1);
        const quint32 at = tail ? FlashBaseAddress + FlashAreaSize - 2 : 0x10000400;
        const QString raw = tools.write(QStringLiteral("app.bin"), bytes);
        reference = tools.srecCat(raw, at, QStringLiteral("-Intel"), QStringLiteral("ref.hex"));
        // Both S-record cases have the same content and differ only in the name; the one called
        // app.hex passes only if the format is taken from the content.
        if (file == QLatin1String("srec_cat srec"))
            input = tools.srecCat(raw, at, QStringLiteral("-Motorola"), QStringLiteral("app.srec"));
        else if (file == QLatin1String("srec as hex"))
            input = tools.srecCat(raw, at, QStringLiteral("-Motorola"), QStringLiteral("app.hex"));
        else if (file == QLatin1String("bom hex"))
            input = tools.write(QStringLiteral("bom.hex"), "\xEF\xBB\xBF" + readAll(reference));
        else
            input = reference;
    }
    QVERIFY(!input.isEmpty() && !reference.isEmpty());

    SimPort sim;
    const CliRun run = runOn(sim, {QStringLiteral("write"), QStringLiteral("--verify"), input});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2((run.out + run.err).contains(QStringLiteral("Verification passed")),
             qPrintable(run.err));
    // Every read stayed inside an area: the target refused none.
    for (const SimExchange &exchange : sim.exchanges())
        QCOMPARE(FrameView(exchange.response).status(), quint8(0));

    // Whole areas are compared, also those the image never touches, so a stray write to RAM or OTP
    // fails the test as well.
    for (const Area &area : Areas) {
        const QByteArray expected = tools.areaImage(reference, area.base, area.size, area.fill);
        QCOMPARE(expected.size(), int(area.size));
        const QByteArray held =
            sim.withTarget([&](SimTarget &t) { return t.memory(area.base, int(area.size)); });
        if (held != expected) {
            // The search has no bound of its own: it ends because the two arrays are known to
            // differ and are expected to have the same length. An index of 0x400 in Flash is
            // reported as 0x10000400.
            int at = 0;
            while (held.at(at) == expected.at(at))
                ++at;
            QFAIL(qPrintable(QStringLiteral("area 0x%1 differs first at 0x%2")
                                 .arg(area.base, 8, 16, QLatin1Char('0'))
                                 .arg(area.base + quint32(at), 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestCliImages::refusedBeforeSending_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    const QString d = dir.path() + QLatin1Char('/');
    file(QStringLiteral("a.bin"), pattern(4096, 2));
    file(QStringLiteral("b.bin"), pattern(4096, 3));
    file(QStringLiteral("img.bin"), pattern(64, 4));
    const QString big = d + QStringLiteral("big.bin");
    {
        // The size is computed as qint64 because 5 << 30 is 5368709120, more than an int holds.
        // The inner block closes the file before a row uses it.
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(5) << 30)); // sparse
    }
    const QString fifo = d + QStringLiteral("fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QTest::newRow("a device") << QStringList{"write", "/dev/zero"}
                              << "zero is not a regular file and cannot be an image";
    // Opening a FIFO to read normally waits for a writer. The command runs inside this process, so
    // such a wait would hang the test itself.
    QTest::newRow("a FIFO without a writer")
        << QStringList{"write", fifo} << "fifo is not a regular file and cannot be an image";
    QTest::newRow("a FIFO given an address") << QStringList{"write", fifo + "@0x1000"}
                                             << "fifo is not a regular file and cannot be an image";
    // a.bin covers 0x10000000 to 0x10000FFF and b.bin starts at 0x10000800, so they share 0x800
    // bytes. The next row swaps the arguments: the names in the message follow the command line,
    // the address stays.
    QTest::newRow("two images overlapping by 2 KiB")
        << QStringList{"write", d + "a.bin@0x10000000", d + "b.bin@0x10000800"}
        << "a.bin and b.bin overlap at 0x10000800";
    QTest::newRow("verify of two overlapping images")
        << QStringList{"verify", d + "b.bin@0x10000800", d + "a.bin@0x10000000"}
        << "b.bin and a.bin overlap at 0x10000800";
    QTest::newRow("5 GiB for Flash")
        << QStringList{"write", big}
        << "The image runs past the Flash area (it ends at 0x10080000): big.bin";
    QTest::newRow("5 GiB for RAM")
        << QStringList{"write", "--type", "ram", big}
        << "The image runs past the RAM area (it ends at 0x10000000): big.bin";
    QTest::newRow("a bad address after @")
        << QStringList{"write", d + "img.bin@zz"}
        << "img.bin@zz: the address after @, 'zz', is not a 32-bit number";
    // 0x100000000 is 2 to the power 32, the first value that no longer fits.
    QTest::newRow("an address after @ past 32 bits")
        << QStringList{"write", d + "img.bin@0x100000000"} << "'0x100000000', is not a 32-bit";
    QTest::newRow("a raw image outside its type's area")
        << QStringList{"write", "--type", "otp", d + "img.bin@0x1000"}
        << "The image address 0x00001000 is not in the OTP area: img.bin";
}

// Exit code 2, the reason on stderr, and not one byte on the line.
void TestCliImages::refusedBeforeSending()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);

    SimPort sim;
    const CliRun run = runOn(sim, arguments);
    QVERIFY2(run.exitCode == 2, qPrintable(run.err));
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // Gives bytes still under way on the pseudo-terminal time to reach the target; without the
    // wait, the check below could pass too early.
    QTest::qWait(50);
    QVERIFY(sim.exchanges().isEmpty());
}

// A file whose name holds an '@' is that file, whatever follows the '@'.
void TestCliImages::fileNameWithAt()
{
    // "v2.bin" is no address, yet this must not be refused as img.bin@zz is, where no file has the
    // whole name. Without an address the raw image lands at the start of Flash.
    const QByteArray bytes = pattern(300, 5);
    const QString path = file(QStringLiteral("fw@v2.bin"), bytes);
    SimPort sim;
    const CliRun run = runOn(sim, {QStringLiteral("write"), path});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(sim.withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 300); }), bytes);
}

void TestCliImages::pastTheTargetsEnd_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint32>("ramSize"); // what the target has
    QTest::addColumn<quint32>("otpSize");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // the last line on stderr

    const QString img = file(QStringLiteral("img.bin"), pattern(4096, 6));
    const quint32 ram = SimBehaviour::DefaultRamSize;
    const quint32 otp = SimBehaviour::DefaultOtpSize;
    const QString passed = QStringLiteral("Verification passed");
    // The RAM and OTP writes come in pairs: the same command is refused by a small target and
    // succeeds on a larger one (0x40000 is 256 KiB, 0x8000 is 32 KiB). Only the target's size
    // decides.
    QTest::newRow("RAM at 0x00020000, a target with 64 KiB")
        << QStringList{"write", "--verify", "--type", "ram", img + "@0x00020000"} << ram << otp
        << int(ExitTargetError)
        << "The target refused the download chunk to 0x00020000: Error [3]: Unknown error";
    QTest::newRow("RAM at 0x00020000, a target with 256 KiB")
        << QStringList{"write", "--verify", "--type", "ram", img + "@0x00020000"} << 0x40000u << otp
        << int(ExitSuccess) << passed;
    QTest::newRow("OTP at 0x1F804000, a target with 8 KiB")
        << QStringList{"write", "--verify", "--type", "otp", img + "@0x1F804000"} << ram << otp
        << int(ExitTargetError)
        << "The target refused the download chunk to 0x1F804000: Error [3]: Unknown error";
    QTest::newRow("OTP at 0x1F804000, a target with 32 KiB")
        << QStringList{"write", "--verify", "--type", "otp", img + "@0x1F804000"} << ram << 0x8000u
        << int(ExitSuccess) << passed;
    // The 4096 bytes from 0x00010800 are the 1024 words of 4 bytes in the message.
    QTest::newRow("a read-back across the target's end of RAM")
        << QStringList{"verify", "--type", "ram", img + "@0x00010800"} << ram << otp
        << int(ExitTargetError)
        << "The target refused the read of 1024 words at 0x00010800: Error [3]: Unknown error";
    // Only bootldr's own words are translated; the error text at the end stays English. 32 bytes
    // are the 8 words named.
    QTest::newRow("a read past the target's end of OTP, in Chinese")
        << QStringList{"--lang", "zh", "read", "0x1F801FF0", "32"} << ram << otp
        << int(ExitTargetError) << "目标拒绝了读取 0x1F801FF0 起的 8 个字：错误[3]：Unknown error";
}

// RAM and OTP images are planned wherever their areas reach; the target's own end is its to
// tell, and its refusal is reported as what it refused, with its status.
void TestCliImages::pastTheTargetsEnd()
{
    QFETCH(QStringList, arguments);
    QFETCH(quint32, ramSize);
    QFETCH(quint32, otpSize);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    SimPort sim;
    // The sizes are set before runOn starts the target.
    SimBehaviour behaviour;
    behaviour.ramSize = ramSize;
    behaviour.otpSize = otpSize;
    sim.setBehaviour(behaviour);
    const CliRun run = runOn(sim, arguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // Both streams are searched, and only the end of a line is compared, which leaves room for a
    // prefix before the message.
    const QStringList lines = run.errLines() + run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString &line) { return line.endsWith(says); }),
             qPrintable(run.err + run.out));
}

// The guiless main makes a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliImages)
#include "tst_cliimages.moc"
