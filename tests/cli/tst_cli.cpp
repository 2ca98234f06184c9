// bootldr end to end: every command run in-process against the virtual target on real
// pseudo-terminals, checked in the target's request log and memory, by exit code, and by what it
// printed (text and JSON).

#include "clirunner.h"

#include "engine/terminationsignal.h"
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "operations/uartratetable.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "tests/operations/imagewriter.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// Both paths are compiled in from build definitions. elfFile treats an empty one as "no such tool"
// and skips itself, so the suite still runs on a machine without binutils.
const QString Objcopy = QStringLiteral(BOOTLDR_OBJCOPY);
const QString Linker = QStringLiteral(BOOTLDR_LD);

// Bytes that differ from one position to the next, so that a byte in the wrong place shows.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    // The step of 7 alone would repeat every 256 bytes, and a chunk written 1024 bytes off would
    // look right. The i / 251 term breaks that up: byte 0 is 0x00, byte 256 is 0x01 and byte 1024
    // is 0x04. The seed sets images apart from one another, so one image in another's place also
    // shows.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

// The expected frames come from buildDownloadFrames itself, so a comparison with them checks which
// image, address, type, key and order the command chose. The encoding is pinned separately by the
// rows of commandBytes_data that spell out their bytes. Key 0 stands for a download without --key.
QList<QByteArray> imageFrames(quint8 type, quint32 address, const QByteArray &bytes,
                              quint32 key = 0)
{
    return buildDownloadFrames(LoadedImage{type, address, bytes}, key);
}

int countCode(const QList<QByteArray> &requests, quint8 code)
{
    // The cast is there because std::count_if returns a signed difference type, while QCOMPARE
    // wants both of its arguments to have the same type, here int.
    return int(std::count_if(requests.begin(), requests.end(),
                             [code](const QByteArray &r) { return FrameView(r).code() == code; }));
}

QString systemReason(int error)
{
    // The expected text is asked of the C library instead of being written out, so the checks hold
    // whatever wording the platform uses for an error number.
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isCharacterDevice(const QString &path)
{
    // A path that cannot be examined counts as "not a device": the mode is looked at only after
    // stat() has succeeded. outputDestinations uses this to show that writing to a terminal left
    // its node a device and did not put a regular file in its place.
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The lock file QSerialPort keeps for an open port, wherever it put it; empty when there is none.
QString serialLockFile(const QString &port)
{
    QString name = port;
    // The lock's name is the port's path without /dev/, with the remaining slashes turned into
    // underscores: /dev/pts/5 gives LCK..pts_5. A path outside /dev/ keeps its leading slash,
    // which becomes an underscore too.
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name = QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Which folder holds the lock depends on what exists and can be written on the machine, so
    // they are tried in turn and the first hit is returned. The caller has to look while the port
    // is open, because closing it takes the file away.
    for (const char *folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                               "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"}) {
        const QString path = QString::fromLatin1(folder) + QLatin1Char('/') + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

// A pseudo-terminal of the test's own, raw: its slave is a character device node that bytes can
// be written into, and read back on the master.
class TestTerminal
{
public:
    // A constructor cannot report failure here, so it stops at the first step that fails and
    // leaves held at -1. Callers must ask isOpen() before they use path(). Whatever was opened
    // until then is still closed by the destructor.
    TestTerminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slave = QString::fromLocal8Bit(::ptsname(master));
        // The test keeps a slave descriptor of its own for the object's whole life. Without it,
        // the program closing the slave would be the last close, and on Linux reads from the
        // master would then fail with EIO. O_NOCTTY keeps the terminal from becoming the test's
        // controlling one.
        held = ::open(QFile::encodeName(slave).constData(), O_RDWR | O_NOCTTY);
        // Raw mode is what lets binary data through: with the usual output processing a 0x0A byte
        // would reach the master as 0D 0A, and the comparison with the image would fail. The
        // current settings are read first because cfmakeraw() changes an existing structure and
        // does not fill in a new one.
        struct termios raw = {};
        ::tcgetattr(held, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(held, TCSANOW, &raw);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~TestTerminal()
    {
        // The check for negative values covers both a constructor that gave up early and a master
        // that hangUp() has already closed.
        for (int fd : {held, master})
            if (fd >= 0)
                ::close(fd);
    }
    // held is the last descriptor to be opened, so a valid one implies that the master and the
    // slave's path are good as well.
    bool isOpen() const { return held >= 0; }
    QString path() const { return slave; }
    QByteArray readAll()
    {
        // The master is non-blocking, so the loop ends as soon as nothing more is waiting. The
        // result is what has arrived up to now, possibly nothing; a caller that needs a certain
        // amount has to call again and join the pieces.
        QByteArray bytes;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, int(n));
        return bytes;
    }
    // The far end goes away, as a terminal window closed: writes into the slave fail from now on.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        // Forgetting the number matters: the system may hand the same one to the next file opened,
        // and the destructor would then close a descriptor that belongs to something else.
        master = -1;
    }

private:
    int master = -1;
    int held = -1;
    QString slave;
};

} // namespace

// QTest keeps table cells as QVariant, so a type used with addColumn and QFETCH has to be known to
// the meta-type system. The macro has to stand outside the unnamed namespace and before its first
// use in the tables.
Q_DECLARE_METATYPE(SimFaults)

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot before the others, and the rest rely on it: the image files they name
    // by path exist only once it has run.
    void initTestCase();
    void commandBytes_data();
    void commandBytes();
    void elfFile();
    void exitCodes_data();
    void exitCodes();
    void portLostMidRun();
    void interruptStopsAfterTheFrameInFlight();
    void terminationClosesThePort_data();
    void terminationClosesThePort();
    void outputRefusedBeforeAnythingIsSent_data();
    void outputRefusedBeforeAnythingIsSent();
    void outputDestinations_data();
    void outputDestinations();
    void uartAtTheRateInUse();
    void jsonEvents();
    void longReadInOrder();
    void severalPortsOneFailing();
    void verifyReadsBackOnly();
    void keyNeverShown_data();
    void keyNeverShown();
    void fastBaud_data();
    void fastBaud();
    void progress_data();
    void progress();
    void trace();
    void portChoice_data();
    void portChoice();
    void usageBeforePorts_data();
    void usageBeforePorts();
    void portsCommand();
    void baudFromTheEnvironment();
    void oneLanguagePerRun_data();
    void oneLanguagePerRun();
    void helpAndVersion();
    void executableStarts();

private:
    QString file(const QString &name, const QByteArray &bytes);
    // Runs the arguments with -p on a fresh target; the target is kept for inspection.
    CliRun runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults = SimFaults(),
                 bool lineEmulation = false);

    // The one folder is shared by the whole suite and removed with the test object. Files written
    // by one test stay for the later ones, so a new file needs a name that is not in use yet.
    QTemporaryDir dir;
    // One runner serves every test, so its environment, ports, terminal flag and whileRunning hook
    // live on from one run to the next. A test that sets one of them has to put it back, and best
    // before its first check, because a failing QVERIFY or QCOMPARE returns from the test on the
    // spot.
    CliRunner runner;
    // These four keep the contents of the image files written at the start, so that tables and
    // checks can work out the expected frames and memory without reading the files back.
    QByteArray raw3000;
    QByteArray hexRam;
    QByteArray hexFlash;
    QByteArray srecOtp;
};

QString TestCli::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // QVERIFY cannot be used in a function that returns a value, so a failed write ends the
    // program with qFatal. The byte count is compared as well, since a short write would otherwise
    // turn up later as a puzzling image mismatch. Opening for writing truncates, so a name used
    // again replaces the old contents.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

CliRun TestCli::runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults,
                      bool lineEmulation)
{
    // When the target cannot start, the caller gets a default CliRun with exit code -1. No test
    // expects that code, so the failure surfaces at the caller's own check of the exit code.
    if (!startTarget(sim, faults, lineEmulation))
        return CliRun();
    // The port option goes in front, so the arguments may begin with further global options, such
    // as --json, or directly with the command. The caller owns the SimPort, which is why its log
    // and memory can still be examined after the run.
    return runner.run(QStringList{QStringLiteral("-p"), sim.slavePath()} + arguments);
}

void TestCli::initTestCase()
{
    QVERIFY(dir.isValid());
    raw3000 = pattern(3000);
    hexRam = pattern(40, 1);
    hexFlash = pattern(1500, 2);
    srecOtp = pattern(64, 3);
    file(QStringLiteral("raw3000.bin"), raw3000);
    file(QStringLiteral("app_0x2000.bin"), pattern(100));
    // One HEX file with data in two areas: it has to be split into a RAM image and a Flash image,
    // and commandBytes checks both and their order.
    file(QStringLiteral("fw.hex"),
         writeIntelHex({{RamBaseAddress, hexRam}, {FlashBaseAddress + 0x100, hexFlash}}));
    file(QStringLiteral("fw.srec"), writeSRecord({{OtpBaseAddress + 0x10, srecOtp}}));
    // The record is well formed except for its checksum. Its bytes 04, 00, 00, 00, 01, 02, 03 and
    // 04 add up to 0x0E, so F2 would bring the sum to zero, and the line ends in F1.
    file(QStringLiteral("bad.hex"), ":0400000001020304F1\n:00000001FF\n");
    file(QStringLiteral("tail.bin"), pattern(4096));
    file(QStringLiteral("zeros.bin"), QByteArray(2048, '\0'));
    file(QStringLiteral("image20k.bin"), pattern(20 * 1024, 5));
    // At 1024 bytes a chunk this image makes 64 download frames, the number that the interruption
    // tests look for in "n/64". With line timing switched on it takes several seconds, long enough
    // to be stopped in the middle.
    file(QStringLiteral("image64k.bin"), pattern(64 * 1024, 6));
}

void TestCli::commandBytes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QByteArray>>("frames"); // after the connecting handshake

    const QString d = dir.path() + QLatin1Char('/');
    QTest::newRow("ping") << QStringList{"ping"} << QList<QByteArray>();
    // Without --msb and --lsb the request covers the whole register, so the frame ends in 1F 00:
    // bit 31 down to bit 0. The bytes are written out and not built by registerReadRequest, so
    // this row also holds the encoding itself in place.
    QTest::newRow("reg-read whole")
        << QStringList{"reg-read", "0x40000000"}
        << QList<QByteArray>{QByteArray::fromHex("D4C3B2A1EE0500000A00E7035F000000000000401F00")};
    QTest::newRow("reg-read field")
        << QStringList{"reg-read", "0x40000000", "--msb", "15", "--lsb", "8"}
        << QList<QByteArray>{registerReadRequest(0x40000000, 15, 8)};
    // The binary literal 0b1010 is 10, and it is passed on as the value of the field, together
    // with the bounds 7 and 4. It is not moved up to 0xA0 before the request is built.
    QTest::newRow("reg-write field binary")
        << QStringList{"reg-write", "0x40000004", "0b1010", "--msb", "7", "--lsb", "4"}
        << QList<QByteArray>{registerWriteRequest(0x40000004, 10, 7, 4)};
    // The command counts in bytes and the request in 32-bit words: 1k is 1024 bytes, hence 256
    // words.
    QTest::newRow("read 1k") << QStringList{"read", "0x1000", "1k"}
                             << QList<QByteArray>{memoryReadRequest(0x1000, 256)};
    // 70000 bytes are 17500 words, more than one answer can carry. The first request takes
    // MaxMemoryReadWords, and the second starts four bytes per word further on and asks for the
    // 1118 words that are left.
    QTest::newRow("read longer than one response")
        << QStringList{"read", "0x10000000", "70000"}
        << QList<QByteArray>{memoryReadRequest(0x10000000, MaxMemoryReadWords),
                             memoryReadRequest(0x10000000 + 4 * MaxMemoryReadWords, 1118)};
    QTest::newRow("erase") << QStringList{"erase", "0x10001000", "2"}
                           << QList<QByteArray>{eraseRequest(0x10001000, 2)};
    // Spelled out like the register read above. The last four bytes are the start address
    // 0x1F800000, least significant byte first.
    QTest::newRow("boot") << QStringList{"boot", "0x1F800000"}
                          << QList<QByteArray>{
                                 QByteArray::fromHex("D4C3B2A1EE0400000800E4039F000000"
                                                     "0000801F")};
    // No --mode is given, so this row also settles that the all-ones test is the default.
    QTest::newRow("otp-test ones")
        << QStringList{"otp-test", "0x1F800000", "1"}
        << QList<QByteArray>{otpTestRequest(OtpTestAllOnes, 0x1F800000, 1)};
    QTest::newRow("otp-test random")
        << QStringList{"otp-test", "0x1F800000", "64", "--mode", "random"}
        << QList<QByteArray>{otpTestRequest(OtpTestRandom, 0x1F800000, 64)};
    // The payload is the register address 0x41001111 followed by the setting word 0x01000001, both
    // least significant byte first, and two closing bytes. The 1 at the low end of the word is the
    // same rate code that fastBaud expects for 1500000 baud.
    QTest::newRow("uart xtal24m 1500000")
        << QStringList{"uart", "1500000", "--clock", "xtal24m"}
        << QList<QByteArray>{encodeFrame(Write, QByteArray::fromHex("11110041010000010000"))};
    // The rate is already 115200, but a new clock is asked for, so a request has to go out.
    // Without --clock the same command sends nothing at all, which uartAtTheRateInUse checks.
    QTest::newRow("uart: a new clock at the rate in use")
        << QStringList{"uart", "115200", "--clock", "xtal24m"}
        << QList<QByteArray>{uartSettingRequest(uartSettingWord(2, uartRateFor(115200)->code))};
    QTest::newRow("write raw at ADDR, type from the area")
        << QStringList{"write", d + "raw3000.bin@0x1000"} << imageFrames(Ram, 0x1000, raw3000);
    // The number in the file's name is an offset into the area chosen with --type: 0x2000 in the
    // name lands at RamBaseAddress + 0x2000.
    QTest::newRow("write raw, address from the file name")
        << QStringList{"write", "--type", "ram", d + "app_0x2000.bin"}
        << imageFrames(Ram, RamBaseAddress + 0x2000, pattern(100));
    QTest::newRow("write raw, Flash base by default")
        << QStringList{"write", d + "raw3000.bin"} << imageFrames(Flash, FlashBaseAddress, raw3000);
    // --boot takes an address only when it is attached with an equals sign. Here the file name
    // follows it and must be read as the image, not as the address, so the start goes to the base
    // of Flash.
    QTest::newRow("write --boot before the file")
        << QStringList{"write", "--boot", d + "raw3000.bin"}
        << imageFrames(Flash, FlashBaseAddress, raw3000) +
               QList<QByteArray>{bootRequest(FlashBaseAddress)};
    QTest::newRow("write --boot=ADDR")
        << QStringList{"write", d + "raw3000.bin", "--boot=0x10000100"}
        << imageFrames(Flash, FlashBaseAddress, raw3000) +
               QList<QByteArray>{bootRequest(0x10000100)};
    // Same image and address as in the first write row, so the key is the only difference: the
    // expected frames are built with it, and the addresses stay as they are.
    QTest::newRow("write --key") << QStringList{"write", "--key", "0x5A5AA5A5",
                                                d + "raw3000.bin@0x1000"}
                                 << imageFrames(Ram, 0x1000, raw3000, 0x5A5AA5A5);
    QTest::newRow("write HEX: a RAM and a Flash image")
        << QStringList{"write", d + "fw.hex"}
        << imageFrames(Ram, RamBaseAddress, hexRam) +
               imageFrames(Flash, FlashBaseAddress + 0x100, hexFlash);
    // Frames go out in the order in which the files were given, whatever their format.
    QTest::newRow("write S-record and raw in list order")
        << QStringList{"write", d + "fw.srec", d + "raw3000.bin@0x10004000"}
        << imageFrames(Otp, OtpBaseAddress + 0x10, srecOtp) +
               imageFrames(Flash, 0x10004000, raw3000);
    // 3000 bytes are 750 words, which fit one read. The list holds no download frame, so a verify
    // that wrote something would fail here.
    QTest::newRow("verify: reads only") << QStringList{"verify", d + "raw3000.bin@0x1000"}
                                        << QList<QByteArray>{memoryReadRequest(0x1000, 750)};
}

void TestCli::commandBytes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QByteArray>, frames);

    SimPort sim;
    const CliRun run = runOn(sim, arguments);
    // verify reads what nothing wrote: only the exit code differs.
    const int expectedCode = arguments.first() == QLatin1String("verify") ? 5 : 0;
    QVERIFY2(run.exitCode == expectedCode, qPrintable(run.err));
    // The whole list is compared, so a request too many, one left out or two swapped all fail. The
    // single handshake comes first in each row, and for ping it is the only entry. The barrier
    // reads are not in the list because requestsSeen drops them.
    QCOMPARE(requestsSeen(sim), QList<QByteArray>{handshakeRequest()} + frames);
}

void TestCli::elfFile()
{
    if (Objcopy.isEmpty() || Linker.isEmpty())
        QSKIP("objcopy or ld was not found when the build was configured");
    // One loadable segment at its physical (load) address in Flash, linked elsewhere.
    const QByteArray bytes = pattern(1300, 9);
    file(QStringLiteral("seg.bin"), bytes);
    // The section is linked to run at 0x20000000, while AT places its load address at 0x10000200.
    // Only the second lies in Flash, so an image taken from the run address would go to the wrong
    // place and the checks below would tell.
    file(QStringLiteral("seg.ld"), "PHDRS { flash PT_LOAD; }\n"
                                   "SECTIONS { .flash 0x20000000 : AT(0x10000200) "
                                   "{ seg.o(.data) } :flash /DISCARD/ : { *(*) } }\n");
    // True only when the tool started, finished within 30 seconds, did not crash and returned 0.
    // The kind of exit is asked before the code because an exit code means nothing after a crash.
    // The working directory lets the commands use bare file names.
    auto tool = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    // objcopy wraps the raw bytes into the .data section of an object file, which is the section
    // the linker script picks up. Binutils built for another processor may not know the i386
    // formats, and then the test is skipped, not failed.
    if (!tool(Objcopy, {"-I", "binary", "-O", "elf32-i386", "seg.bin", "seg.o"}) ||
        !tool(Linker, {"-m", "elf_i386", "-T", "seg.ld", "-o", "seg.elf", "seg.o"}))
        QSKIP("this binutils cannot make a 32-bit x86 ELF file");

    SimPort sim;
    const CliRun run = runOn(sim, {"write", "--verify", dir.filePath("seg.elf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QByteArray> requests = requestsSeen(sim);
    // Entry 0 is the handshake. 1300 bytes make two chunks, of 1024 and 276 bytes, so entries 1
    // and 2 are the download; the requests of --verify come after them.
    QCOMPARE(requests.mid(1, 2), imageFrames(Flash, 0x10000200, bytes));
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.memory(0x10000200, 1300); }), bytes);
}

void TestCli::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on stderr
    // This column steers two checks in exitCodes: a failure that got as far as the target has to
    // name the port in its error line, and a run that did not must leave the target's log empty.
    QTest::addColumn<bool>("sent");    // anything reached the target

    const QString d = dir.path() + QLatin1Char('/');
    SimFaults none;
    SimFaults readRefused;
    readRefused.errorCommand = Read;
    SimFaults readUnanswered;
    // Every answer 400 ms late: a register read (256 ms) or a start (254 ms) times out; neither
    // goes twice.
    readUnanswered.delayMs = 400;
    // Far more handshakes than a run will try, so to the program the target is silent from start
    // to end.
    SimFaults silent;
    silent.ignoreHandshakes = 100000;
    // One place in Flash that will not hold what was written, at offset 0x10. The row for exit
    // code 5 expects the report to name exactly that address, 0x10000010.
    SimFaults corrupt;
    corrupt.corruptAddress = FlashBaseAddress + 0x10;

    QTest::newRow("0 success") << QStringList{"ping"} << none << 0 << "Done" << true;
    QTest::newRow("1 error status") << QStringList{"reg-read", "0x40000000"} << readRefused << 1
                                    << "Error [3]: Unknown error" << true;
    QTest::newRow("2 unknown command")
        << QStringList{"flash"} << none << 2 << "unknown command" << false;
    QTest::newRow("2 unknown option")
        << QStringList{"ping", "--fast"} << none << 2 << "fast" << false;
    QTest::newRow("2 bad number") << QStringList{"reg-read", "0xG"} << none << 2
                                  << "ADDR: '0xG' is not a 32-bit number" << false;
    QTest::newRow("2 missing argument")
        << QStringList{"erase", "0x10000000"} << none << 2 << "missing arguments" << false;
    QTest::newRow("2 bad rate") << QStringList{"-b", "115201", "ping"} << none << 2
                                << "not a rate of the target" << false;
    QTest::newRow("2 LSB above MSB") << QStringList{"reg-read", "0", "--msb", "3", "--lsb", "4"}
                                     << none << 2 << "--lsb 4 is above --msb 3" << false;
    QTest::newRow("2 erase outside Flash")
        << QStringList{"erase", "0x1000", "1"} << none << 2 << "is not in Flash" << false;
    // The address is that of the last block in Flash, so the range allowed for BLOCKS shrinks to
    // "1 to 1". The limit depends on the address and is not a fixed number.
    QTest::newRow("2 erase past the end") << QStringList{"erase", "0x1007F000", "2"} << none << 2
                                          << "BLOCKS: 2 is not from 1 to 1" << false;
    QTest::newRow("2 read of nothing")
        << QStringList{"read", "0x1000", "0"} << none << 2 << "LENGTH" << false;
    QTest::newRow("2 missing image") << QStringList{"write", d + "none.bin"} << none << 2
                                     << "Cannot read the image file" << false;
    QTest::newRow("2 malformed HEX")
        << QStringList{"write", d + "bad.hex"} << none << 2 << "bad.hex" << false;
    QTest::newRow("2 @ADDR on a HEX file") << QStringList{"write", d + "fw.hex@0x1000"} << none << 2
                                           << "carries its own addresses" << false;
    // The start address is fine, but 4096 bytes from 0x1007F800 end at 0x10080800. The end of the
    // image has to be checked as well as its beginning.
    QTest::newRow("2 Flash image past the area")
        << QStringList{"write", d + "tail.bin@0x1007F800"} << none << 2
        << "runs past the Flash area" << false;
    // 0x18000000 lies in no known area, so the type cannot be derived from the address and the
    // user is told to give it.
    QTest::newRow("2 raw image outside every area")
        << QStringList{"write", d + "tail.bin@0x18000000"} << none << 2 << "give --type" << false;
    // The address is that of the UART setting, the same register the uart command writes. A word
    // for it is looked at before it is sent, and one that holds no known rate code is refused as
    // bad usage.
    QTest::newRow("2 UART word without a rate") << QStringList{"reg-write", "0x41001111", "0x12345"}
                                                << none << 2 << "no rate code" << false;
    QTest::newRow("3 time-out") << QStringList{"boot", "0x10000000"} << readUnanswered << 3
                                << "Timed out" << true;
    // Same delay as in the row above but another exit code: for a register read the program says
    // that it may have been carried out although no answer came, and code 7 keeps that apart from
    // a plain time-out.
    QTest::newRow("7 a register read unanswered: never sent twice")
        << QStringList{"reg-read", "0x40000000"} << readUnanswered << 7
        << "No answer: the read may have been carried out" << true;
    QTest::newRow("3 handshakes ran out: the diagnosis")
        << QStringList{"ping"} << silent << 3 << "Timed out: nothing at all came back" << true;
    // This row brings its own -p, which has to win over the BOOTLDR_PORT that exitCodes sets. If
    // it did not, the ping would reach the target and succeed.
    QTest::newRow("4 port will not open") << QStringList{"-p", d + "no-such-port", "ping"} << none
                                          << 4 << "Cannot open serial port" << false;
    QTest::newRow("5 verification found a difference")
        << QStringList{"write", "--verify", d + "raw3000.bin"} << corrupt << 5
        << "Verification failed: 0x10000010" << true;
}

void TestCli::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(SimFaults, faults);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(bool, sent);

    SimPort sim;
    QVERIFY(startTarget(sim, faults));
    // The target's port comes from the environment; a -p of the row's own wins.
    runner.environment.insert(QStringLiteral("BOOTLDR_PORT"), sim.slavePath());
    const CliRun run = runner.run(arguments);
    // Cleared before the first check on purpose: a failing check leaves the function at once, and
    // the variable would then still be set for the rows and tests that follow.
    runner.environment.clear();
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    if (exitCode != 0) {
        // Results belong on stdout and errors on stderr, so a script that reads stdout must get
        // nothing from a failed run.
        QVERIFY(run.out.isEmpty());
        // The error line: the program's name first, and the port when the run reached it.
        const QString line = run.errLines().filter(says).value(0);
        QVERIFY2(line.startsWith("bootldr: "), qPrintable(line));
        if (sent)
            QVERIFY2(line.contains(sim.slavePath()), qPrintable(line));
    }
    if (!sent) {
        // The target answers on its own time, so bytes that were sent could still be on their way
        // when the run returns. The short wait gives them the chance to show up in the log before
        // it is declared empty.
        QTest::qWait(50);
        QVERIFY2(sim.exchanges().isEmpty(), qPrintable(sim.exchanges().value(0).request.toHex() +
                                                       " " + sim.exchanges().value(0).note));
    }
    if (exitCode == 5)
        QVERIFY(!run.err.contains(QStringLiteral("Verification passed")));
}

void TestCli::portLostMidRun()
{
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    // The hook is called once the run is under way, so the 400 ms count from there. With line
    // timing 64 KiB take several seconds, which puts the loss of the port in the middle of the
    // download.
    runner.whileRunning = [&sim](BootldrCli &) {
        QTimer::singleShot(400, [&sim] { sim.vanish(); });
    };
    const CliRun run = runner.run({"-p", sim.slavePath(), "write", dir.filePath("image64k.bin")});
    // The hook holds a reference to this test's sim. It has to go before the function ends, or a
    // later run through the shared runner would call it with an object that no longer exists.
    runner.whileRunning = nullptr;
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(
        run.err.contains(QStringLiteral("bootldr: The serial port is gone: ") + sim.slavePath()),
        qPrintable(run.err));
}

void TestCli::interruptStopsAfterTheFrameInFlight()
{
    // Ctrl-C through the real signal handler, as the program installs it.
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    TerminationSignal sigint;
    // The connection can only be made here, because the BootldrCli object exists just for the
    // length of the run. Using it as the receiver means that the connection ends with it.
    runner.whileRunning = [&sigint](BootldrCli &cli) {
        QObject::connect(&sigint, &TerminationSignal::caught, &cli, &BootldrCli::interrupt);
        QTimer::singleShot(500, [] { std::raise(SIGINT); });
    };
    const CliRun run = runner.run({"-p", sim.slavePath(), "write", dir.filePath("image64k.bin")});
    runner.whileRunning = nullptr;

    // 130 is 128 plus the number of SIGINT, 2, the shell's convention for a program ended by a
    // signal.
    QCOMPARE(run.exitCode, 130);
    const QRegularExpression howFar(QStringLiteral("Interrupted: (\\d+)/64 frames done"));
    const QRegularExpressionMatch match = howFar.match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(run.err));
    // Every frame sent was answered, and the run stopped well before its end.
    QTest::qWait(100);
    // Counted after a pause, so that a frame sent after the interruption would be in the log too.
    // The target's count has to equal the number the program reported: one more would mean that a
    // frame was sent and its answer not waited for.
    const int chunks = countCode(requestsSeen(sim), Download);
    QCOMPARE(chunks, match.captured(1).toInt());
    // Zero chunks would mean the signal came before the download, and 64 that it came too late. In
    // both cases the test would not have shown anything about stopping in the middle.
    QVERIFY(chunks > 0 && chunks < 64);
}

void TestCli::terminationClosesThePort_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestCli::terminationClosesThePort()
{
    // The program itself, ended by the signal in the middle of a download: it stops after the
    // frame in flight, closes the port (its lock file goes) and says how far it got.
    QFETCH(int, signalNumber);
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment());
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE),
                  {"-p", sim.slavePath(), "write", dir.filePath("image64k.bin")});
    QVERIFY(process.waitForStarted(30000));
    // The signal is tied to what the target has seen and not to a fixed time, since a new process
    // takes an unknown while to start. After three chunks the download is surely under way, with
    // most of the 64 still to come.
    QVERIFY(QTest::qWaitFor([&sim] { return countCode(requestsSeen(sim), Download) >= 3; }, 30000));
    // Looked up while the program still holds the port. The path is kept for the end, where the
    // same file must be gone.
    const QString lock = serialLockFile(sim.slavePath());
    QVERIFY(::kill(pid_t(process.processId()), signalNumber) == 0);
    QVERIFY(process.waitForFinished(30000));

    // NormalExit tells a program that handled the signal and returned by itself from one that the
    // signal killed. The code is then 143 for SIGTERM (128 + 15) and 129 for SIGHUP (128 + 1).
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signalNumber);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)/64")).match(err);
    QVERIFY2(match.hasMatch(), qPrintable(err));
    QTest::qWait(100);
    const int chunks = countCode(requestsSeen(sim), Download);
    QCOMPARE(chunks, match.captured(1).toInt()); // every frame sent was answered
    QVERIFY(chunks < 64);
    // The skip comes after the checks on the exit code and the frame count, so these still count
    // on a machine where no lock file could be made.
    if (lock.isEmpty())
        QSKIP("QSerialPort made no lock file here (no lock folder it can write)");
    QVERIFY2(!QFileInfo::exists(lock), qPrintable(lock));
}

void TestCli::outputRefusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");

    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out-folder")));
    QTest::newRow("missing folder")
        << dir.filePath(QStringLiteral("no-folder/dump.bin")) << systemReason(ENOENT);
    QTest::newRow("a folder") << dir.filePath(QStringLiteral("out-folder")) << systemReason(EISDIR);
    // File modes do not bind root, so a read-only folder would not refuse it anything. Only an
    // ordinary user gets this row; for root the branch below looks for a folder that refuses new
    // files by its nature.
    if (::geteuid() != 0) {
        const QString readOnly = dir.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("read-only")));
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        QTest::newRow("read-only folder")
            << readOnly + QStringLiteral("/dump.bin") << systemReason(EACCES);
    } else if (QFileInfo(QStringLiteral("/sys/kernel")).isDir()) {
        // Root writes into any folder by its modes; sysfs creates no files for anyone.
        QTest::newRow("read-only folder (sysfs)")
            << QStringLiteral("/sys/kernel/bootldr-dump.bin") << systemReason(EACCES);
    }
}

void TestCli::outputRefusedBeforeAnythingIsSent()
{
    QFETCH(QString, output);
    QFETCH(QString, reason);

    SimPort sim;
    // The output file is named in the arguments, so whether it can be written is known before the
    // port is used. Finding out only after a long read would throw the data away.
    const CliRun run = runOn(sim, {"read", "0x10000000", "4k", "-o", output});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(output) && run.err.contains(reason), qPrintable(run.err));
    QTest::qWait(50);
    // Not even a handshake may have gone out. The wait above gives stray bytes time to reach the
    // target.
    QVERIFY(sim.exchanges().isEmpty());
}

void TestCli::outputDestinations_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("regular file") << "file" << 0;
    QTest::newRow("standard output") << "-" << 0;
    QTest::newRow("a terminal's device node") << "terminal" << 0;
    // A device that refuses the bytes (the test's own terminal, hung up while the run is under
    // way; never a device node of the machine's own).
    QTest::newRow("device refusing the write") << "hung-up terminal" << 6;
}

void TestCli::outputDestinations()
{
    QFETCH(QString, destination);
    QFETCH(int, exitCode);

    // Every row makes a terminal, but only the two terminal rows look at it. It has to outlive the
    // run, because what the program wrote is read from its master end afterwards.
    TestTerminal terminal;
    QString output = destination;
    if (destination == QLatin1String("file")) {
        output = dir.filePath(QStringLiteral("destination.bin"));
    } else if (destination.endsWith(QLatin1String("terminal"))) {
        QVERIFY(terminal.isOpen());
        // The program gets the path of the slave, an ordinary device node to it, while the test
        // listens on the master.
        output = terminal.path();
    }
    if (destination == QLatin1String("hung-up terminal")) {
        // Opened before anything is sent; the bytes come once the reads are answered.
        runner.whileRunning = [&terminal](BootldrCli &) { terminal.hangUp(); };
    }
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QByteArray flash = pattern(5000, 4);
    // The contents are put straight into the target's memory, so the test depends on the read
    // command alone and not on a download that went before.
    sim.withTarget([&flash](SimTarget &t) { return t.writeMemory(FlashBaseAddress, flash); });
    const CliRun run =
        runner.run({"-p", sim.slavePath(), "read", "0x10000000", "5000", "-o", output});
    runner.whileRunning = nullptr;
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // The run itself went well either way: every read was answered.
    const QList<SimExchange> exchanges = sim.exchanges();
    // 5000 bytes are 1250 words, one request. Finding it in the log, with the loop below, shows
    // that the reading itself succeeded, so exit code 6 can only come from the output side.
    QVERIFY(requestsSeen(sim).contains(memoryReadRequest(FlashBaseAddress, 1250)));
    for (const SimExchange &exchange : exchanges)
        QVERIFY(exchange.answered() && FrameView(exchange.response).status() == 0);

    if (exitCode != 0) {
        // Said as what it is: the file and the system's reason, not success.
        QVERIFY2(run.err.contains(output) && run.err.contains(systemReason(EIO)),
                 qPrintable(run.err));
        return;
    }
    QByteArray written;
    if (destination == QLatin1String("-")) {
        // The raw bytes are needed here: the pattern is not text, and turning it into a QString
        // would change the values that do not decode.
        written = run.outBytes;
    } else if (destination == QLatin1String("terminal")) {
        // Still a device after the run: a program that writes a new file and renames it over the
        // target would have left a regular file under this name.
        QVERIFY(isCharacterDevice(output));
        // A terminal hands over its data in pieces, so each call adds to what came before until
        // 5000 bytes are there or five seconds have passed.
        QVERIFY(QTest::qWaitFor(
            [&] { return (written += terminal.readAll()).size() >= flash.size(); }, 5000));
    } else {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
    }
    QCOMPARE(written, flash);
}

void TestCli::uartAtTheRateInUse()
{
    // Nothing to change: nothing is sent, and the command still ends with a result.
    SimPort sim;
    const CliRun run = runOn(sim, {"--json", "-b", "115200", "uart", "115200"});
    QCOMPARE(run.exitCode, 0);
    bool ok = false;
    const QList<QJsonObject> events = run.events(&ok);
    QVERIFY(ok);
    // Exactly one event: a "connected" in front of the result would mean that the port had been
    // used, although there was nothing to change.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("event").toString(), QStringLiteral("result"));
    QCOMPARE(events.first().value("outcome").toString(), QStringLiteral("completed"));
    QCOMPARE(events.first().value("baud").toInt(), 115200);
    QVERIFY(events.first().value("message").toString().contains("115200"));
    QTest::qWait(50);
    QVERIFY(sim.exchanges().isEmpty());
}

void TestCli::jsonEvents()
{
    SimPort sim;
    const CliRun run =
        runOn(sim, {"--json", "write", "--verify", dir.filePath("image20k.bin") + "@0x1000"},
              SimFaults(), true);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    bool ok = false;
    const QList<QJsonObject> events = run.events(&ok);
    QVERIFY(ok);
    QVERIFY(events.size() >= 3);

    qint64 lastTime = 0;
    int lastPercent = -1;
    for (const QJsonObject &event : events) {
        QCOMPARE(event.value("command").toString(), QStringLiteral("write"));
        QCOMPARE(event.value("port").toString(), sim.slavePath());
        // The default of -1 makes an event without a time fail, since the time is compared with 0
        // or more. Equal times are allowed, going back is not.
        QVERIFY(event.value("time_ms").toDouble(-1) >= lastTime);
        lastTime = qint64(event.value("time_ms").toDouble());
        if (event.value("event") == QLatin1String("progress")) {
            // The percentage has to rise with every progress event, across both phases. It
            // therefore runs once from start to 100 for the whole command and does not begin again
            // when the verification starts.
            QVERIFY(event.value("percent").toInt() > lastPercent);
            lastPercent = event.value("percent").toInt();
            QVERIFY(event.value("done_bytes").toDouble() <= event.value("total_bytes").toDouble());
            // With --verify each byte is moved twice, written and read back, so the total is 2 *
            // 20480 = 40960. The result event further down counts the image once, 20480.
            QCOMPARE(event.value("total_bytes").toInt(), 2 * 20 * 1024);
            QVERIFY(QStringList({"write", "verify"}).contains(event.value("phase").toString()));
        }
    }
    QCOMPARE(events.first().value("event").toString(), QStringLiteral("connected"));
    QCOMPARE(events.first().value("handshakes").toInt(), 1);
    QCOMPARE(events.first().value("baud").toInt(), 115200);
    QCOMPARE(lastPercent, 100);
    const QJsonObject result = events.last();
    QCOMPARE(result.value("event").toString(), QStringLiteral("result"));
    QCOMPARE(result.value("exit_code").toInt(), 0);
    QCOMPARE(result.value("outcome").toString(), QStringLiteral("completed"));
    QCOMPARE(result.value("verified").toBool(), true);
    QCOMPARE(result.value("bytes").toInt(), 20 * 1024);
    const QJsonObject image = result.value("images").toArray().at(0).toObject();
    QCOMPARE(image.value("type").toString(), QStringLiteral("ram"));
    QCOMPARE(image.value("address").toInt(), 0x1000);

    // Failures are error events with the outcome's stable name; bad input has no port.
    SimPort refusing;
    SimFaults faults;
    faults.errorCommand = Read;
    const CliRun failed = runOn(refusing, {"--json", "reg-read", "0x40000000"}, faults);
    const QList<QJsonObject> errors = failed.events(&ok);
    QVERIFY(ok);
    QCOMPARE(errors.last().value("event").toString(), QStringLiteral("error"));
    QCOMPARE(errors.last().value("exit_code").toInt(), 1);
    QCOMPARE(errors.last().value("outcome").toString(), QStringLiteral("error-status"));
    QCOMPARE(errors.last().value("message").toString(),
             QStringLiteral("The target refused the read of register 0x40000000: Error [3]: "
                            "Unknown error"));
    // LENGTH is left out, so the command fails while its arguments are being read. The answer is
    // still a JSON event, but no port was chosen yet and the event must not name one.
    const CliRun usage = runner.run({"--json", "read", "0x1000"});
    const QList<QJsonObject> usageEvents = usage.events(&ok);
    QVERIFY(ok);
    QCOMPARE(usageEvents.size(), 1);
    QCOMPARE(usageEvents.first().value("outcome").toString(), QStringLiteral("usage"));
    QCOMPARE(usageEvents.first().value("exit_code").toInt(), 2);
    QVERIFY(!usageEvents.first().contains("port"));
}

void TestCli::longReadInOrder()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    // The size is chosen to be awkward: too long for one response, so several have to be joined in
    // order, and one byte past a multiple of four, so the last word is only partly wanted.
    const QByteArray flash = pattern(70001);
    sim.withTarget([&flash](SimTarget &t) { return t.writeMemory(FlashBaseAddress, flash); });
    const QString out = dir.filePath("dump.bin");
    const CliRun saved =
        runner.run({"-p", sim.slavePath(), "read", "0x10000000", "70001", "-o", out});
    QCOMPARE(saved.exitCode, 0);
    QVERIFY(saved.out.isEmpty());
    QFile dump(out);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(dump.readAll(), flash);

    // Printed: 16 bytes a line, the last one short, with the address and the characters.
    const CliRun printed = runner.run({"-p", sim.slavePath(), "read", "0x10000000", "70001"});
    QCOMPARE(printed.exitCode, 0);
    const QStringList lines = printed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), (70001 + 15) / 16);
    QCOMPARE(lines.first(),
             QStringLiteral("10000000  00 07 0E 15 1C 23 2A 31  38 3F 46 4D 54 5B 62 69"
                            "  |.....#*18?FMT[bi|"));
    // The last line starts at offset 70000, which is 0x11170, and holds a single byte, 0x26, shown
    // as "&". The 48 spaces stand for the 15 absent bytes at three columns each, the extra gap in
    // the middle of the line and the two columns before the bar.
    QCOMPARE(lines.last(), QStringLiteral("10011170  %1%2|%3|")
                               .arg(QString::number(quint8(flash.back()), 16).toUpper(), 2, '0')
                               .arg(QString(3 * 15 + 1 + 2, ' '))
                               .arg(QChar(flash.back())));
}

void TestCli::severalPortsOneFailing()
{
    SimPort good;
    SimPort refusing;
    SimFaults faults;
    faults.errorCommand = Download;
    faults.errorStatus = 4;
    QVERIFY(startTarget(good));
    QVERIFY(startTarget(refusing, faults));
    const CliRun run = runner.run(
        {"-p", good.slavePath(), "-p", refusing.slavePath(), "write", dir.filePath("raw3000.bin")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(good.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 3000); }),
             raw3000);
    // The image has three chunks, and the refusal of the first ends this port's run. The other
    // port carries on and gets the whole image, as the check above shows.
    QCOMPARE(countCode(requestsSeen(refusing), Download), 1); // nothing after the refusal

    // Every line about a port starts with it; the table ends with the worst code.
    const QStringList lines = run.errLines();
    QVERIFY(lines.contains(refusing.slavePath() +
                           ": The target refused the download chunk to 0x10000000: Error [4]: "
                           "Download checksum error"));
    QVERIFY(lines.contains(good.slavePath() + ": Done"));
    // The table's heading is searched for because the lines before it come from two runs side by
    // side and their number and order are not fixed. After the heading the rows follow the order
    // of the -p options.
    const int table = lines.indexOf(QRegularExpression("^port +exit +time +result$"));
    QVERIFY2(table >= 0, qPrintable(run.err));
    QVERIFY(lines.at(table + 1).startsWith(good.slavePath()));
    QVERIFY(lines.at(table + 1).contains(QRegularExpression(" 0 .*Done$")));
    QVERIFY(lines.at(table + 2).startsWith(refusing.slavePath()));
    QVERIFY(lines.at(table + 2).contains(QRegularExpression(" 1 .*Download checksum error$")));
    QCOMPARE(lines.last(), QStringLiteral("exit code 1"));
}

void TestCli::verifyReadsBackOnly()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QString image = dir.filePath("raw3000.bin") + "@0x10000000";
    QCOMPARE(runner.run({"-p", sim.slavePath(), "write", image}).exitCode, 0);
    // The log still holds the download just made. Emptying it makes the count of download requests
    // below speak for verify alone.
    sim.clearExchanges();
    const CliRun same = runner.run({"-p", sim.slavePath(), "verify", image});
    QCOMPARE(same.exitCode, 0);
    QVERIFY(same.errLines().contains(QStringLiteral("Verification passed")));
    QCOMPARE(countCode(requestsSeen(sim), Download), 0);

    // Only the last byte of the image is changed: offset 2999 is 0xBB7, so the report has to name
    // 0x10000BB7. A comparison that stopped at the last full word or chunk would pass by mistake.
    sim.withTarget([](SimTarget &t) { return t.writeMemory(FlashBaseAddress + 2999, "x"); });
    const CliRun differs = runner.run({"-p", sim.slavePath(), "verify", image});
    QCOMPARE(differs.exitCode, 5);
    QVERIFY2(differs.err.contains(QStringLiteral("Verification failed: 0x10000BB7")),
             qPrintable(differs.err));
}

void TestCli::keyNeverShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");

    // The file ends in a line break, as an editor leaves it, and uses the 0x prefix. The other
    // rows give the key without a prefix, one of them in lower case, so the accepted spellings are
    // covered as well.
    const QString keyFile = file(QStringLiteral("key.txt"), "0xA5C3E1F7\n");
    QTest::newRow("--key") << QStringList{"--key", "A5C3E1F7"} << QString();
    QTest::newRow("--key-file") << QStringList{"--key-file", keyFile} << QString();
    QTest::newRow("BOOTLDR_KEY") << QStringList{} << QStringLiteral("a5c3e1f7");
}

void TestCli::keyNeverShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, variable);

    // An image of zeros: transformed, every word of it is the key.
    if (!variable.isEmpty())
        runner.environment.insert(QStringLiteral("BOOTLDR_KEY"), variable);
    // Tracing is on because it prints frame bytes, and the image is zeros because transforming a
    // zero word gives the key itself. Together they are the hardest case for keeping it out of the
    // output.
    const QStringList common{"--trace", "write", "--verify", dir.filePath("zeros.bin")};
    SimPort traced;
    const CliRun text = runOn(traced, common + arguments);
    SimPort json;
    const CliRun events = runOn(json, QStringList{"--json"} + common + arguments);
    runner.environment.clear();
    QVERIFY2(text.exitCode == 0, qPrintable(text.err));
    QCOMPARE(events.exitCode, 0);
    // The first word in Flash is the key, least significant byte first. This shows that the key
    // was really applied; without it, finding no trace of it in the output would prove nothing.
    QCOMPARE(traced.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 4); }),
             QByteArray::fromHex("F7E1C3A5"));

    const QString everything = text.out + text.err + events.out + events.err;
    QVERIFY(everything.contains("-> download")); // the trace was written
    // The frames carry the key with its lowest byte first and the trace prints bytes with spaces
    // between them, so the search covers both byte orders, with and without spaces, in upper or
    // lower case.
    for (const char *form : {"A5C3E1F7", "F7E1C3A5", "F7 E1 C3 A5", "A5 C3 E1 F7", "2781077943"})
        QVERIFY2(!everything.contains(form, Qt::CaseInsensitive), qPrintable(form));

    // A bad key is refused without being repeated.
    runner.environment.insert(QStringLiteral("BOOTLDR_KEY"), QStringLiteral("A5C3E1F7Z"));
    // The port does not exist, yet the exit code has to be 2 and not 4: a malformed key is
    // reported before the port is opened.
    const CliRun bad =
        runner.run({"-p", dir.filePath("no-port"), "write", dir.filePath("zeros.bin")});
    runner.environment.clear();
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(!bad.err.contains("A5C3E1F7", Qt::CaseInsensitive));
}

void TestCli::fastBaud_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<bool>("switchedUp");
    QTest::addColumn<bool>("switchedBack");
    QTest::addColumn<qint32>("rateAfter");

    // Write is the register write that carries the rate switch. The download uses another command,
    // so it goes through although the switch is refused.
    SimFaults refusing;
    refusing.errorCommand = Write;
    const QString image = dir.filePath("image20k.bin");
    QTest::newRow("up and back") << QStringList{"write", "--fast-baud", "1500000", image}
                                 << SimFaults() << true << true << 115200;
    // After the start the target runs its own program and no longer listens for a switch, so the
    // rate stays at 1500000 and the log holds one switch only.
    QTest::newRow("no way back after a start")
        << QStringList{"write", "--fast-baud", "1500000", "--clock", "dpll48m", "--boot", image}
        << SimFaults() << true << false << 1500000;
    QTest::newRow("refused: stays at the starting rate")
        << QStringList{"write", "--fast-baud", "1500000", image} << refusing << false << false
        << 115200;
}

void TestCli::fastBaud()
{
    QFETCH(QStringList, arguments);
    QFETCH(SimFaults, faults);
    QFETCH(bool, switchedUp);
    QFETCH(bool, switchedBack);
    QFETCH(qint32, rateAfter);

    SimPort sim;
    const CliRun run = runOn(sim, arguments, faults, true);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.uartRate(); }), rateAfter);
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 20 * 1024); }),
             pattern(20 * 1024, 5));

    // The request log: switch (refused or not), the download, the switch back; each its own run.
    const QList<QByteArray> requests = requestsSeen(sim);
    // Word 1 of a register write's payload is the value; word 0 is the address. A frame too short
    // to have one gives 0, which matches none of the settings expected below.
    QList<quint32> switches;
    for (const QByteArray &request : requests)
        if (FrameView(request).code() == Write)
            switches << FrameView(request).word(1).value_or(0);
    // The clock sits in the top byte of the setting: 2 for dpll48m and 0xFF when no --clock is
    // given. The rate code is at the low end, so the default clock with 1500000 baud gives
    // 0xFF000001.
    const quint32 clock = arguments.contains("dpll48m") ? 2u << 24 : 0xFFu << 24;
    QCOMPARE(switches.value(0), clock | 1u); // 1500000
    // A refused switch counts here too, and it is in the log just once: the program tries it,
    // warns and goes on at the starting rate.
    QCOMPARE(switches.size(), switchedBack ? 2 : 1);
    if (switchedBack)
        QCOMPARE(switches.value(1), clock | 13u); // 115200
    // One handshake opens the connection, one follows the switch up, or its refusal, before the
    // download, and a third belongs to the switch back where there is one.
    QCOMPARE(countCode(requests, Handshake), switchedBack ? 3 : 2);
    QCOMPARE(run.err.contains("warning: the target refused 1500000 baud"), !switchedUp);
}

void TestCli::progress_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("pipe: every 10 %") << false;
    QTest::newRow("terminal: one line in place") << true;
}

void TestCli::progress()
{
    QFETCH(bool, terminal);

    SimPort sim;
    runner.terminal = terminal;
    const CliRun run = runOn(sim, {"write", dir.filePath("image20k.bin")}, SimFaults(), true);
    // Put back before the checks, so that a failure in this row does not leave the next tests with
    // a terminal.
    runner.terminal = false;
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty()); // stdout carries results only
    // The sizes are in units of 1000 bytes, so 20480 bytes read as 20.5 kB. The time left may be
    // dashes, as long as there is no estimate yet.
    const QRegularExpression figures(QStringLiteral(
        "write +(\\d+)%  [\\d.]+/20\\.5 kB  [\\d.]+ kB/s  (\\d+:\\d\\d|--:--) left"));
    if (terminal) {
        QVERIFY(run.err.contains("\r"));
        // Going back to the start of the line is not enough by itself: when the new text is
        // shorter, the end of the old one would remain. This sequence clears the rest of the line.
        QVERIFY(run.err.contains("\033[K"));
        QVERIFY(figures.match(run.err).hasMatch());
        QVERIFY(run.err.endsWith("Done\n"));
        return;
    }
    QVERIFY(!run.err.contains("\r"));
    QList<int> percents;
    for (const QString &line : run.errLines()) {
        const QRegularExpressionMatch match = figures.match(line);
        if (match.hasMatch())
            percents << match.captured(1).toInt();
    }
    // One line a step of ten: coalescing may skip a step, never repeat one.
    QVERIFY2(percents.size() >= 5 && percents.size() <= 10, qPrintable(run.err));
    // The final figure has to be printed even if steps before it were skipped. The loop below
    // compares whole tens: 19 followed by 21 is fine, 21 followed by 29 would be the same step
    // twice.
    QCOMPARE(percents.last(), 100);
    for (int i = 1; i < percents.size(); ++i)
        QVERIFY(percents.at(i) / 10 > percents.at(i - 1) / 10);
}

void TestCli::trace()
{
    SimPort sim;
    const CliRun run = runOn(sim, {"--trace", "reg-read", "0x40000000"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("0xABCD\n"));
    const QStringList frames = run.errLines().filter(QRegularExpression(" (->|<-) "));
    // Four requests and their four answers: the handshake, a barrier read, the register read and a
    // second barrier read. Here the barriers are visible, while requestsSeen leaves them out.
    QCOMPARE(frames.size(), 8);
    const QString time = QStringLiteral("^ *\\d+\\.\\d{3} ms  ");
    QVERIFY(frames.at(0).contains(QRegularExpression(
        time + "-> handshake  param 0x0000  12 bytes: D4 C3 B2 A1 EE 00 00 00 00 00 D8 03$")));
    QVERIFY(frames.at(1).contains(QRegularExpression(time + "<- handshake  param 0x0000  status 0  "
                                                            "12 bytes: D4 C3 B2 A1")));
    // The barrier that drains answers from before this program opened the port.
    QVERIFY2(frames.at(2).contains(QRegularExpression(time + "-> memory-read ")),
             qPrintable(frames.at(2)));
    QVERIFY(frames.at(4).contains(QRegularExpression(
        time +
        "-> register-read  param 0x0000  22 bytes: D4 C3 B2 A1 EE 05 .* 00 00 00 40 1F 00$")));
    QVERIFY(frames.at(5).contains(
        QRegularExpression(time + "<- register-read  .*status 0  20 bytes: .* CD AB 00 00$")));
    // And the barrier that shows the read's answer was its own.
    QVERIFY2(frames.at(6).contains(QRegularExpression(time + "-> memory-read ")),
             qPrintable(frames.at(6)));
    // The times count from one common start and are printed in the order of the events, so they
    // may stay equal but never fall.
    double last = 0;
    for (const QString &line : frames) {
        const double ms = line.section(" ms", 0, 0).trimmed().toDouble();
        QVERIFY(ms >= last);
        last = ms;
    }
    // Whether the port took the low-latency mode (a pseudo-terminal does not).
    QVERIFY(run.err.contains(QRegularExpression("-- low-latency mode (on|refused|not available)")));
}

void TestCli::portChoice_data()
{
    // Ports as the system lists them, "location;description;adapter;serial", and the entries of
    // BOOTLDR_PORTS; TARGET stands for the virtual target's port, OTHER for a path with nothing on
    // it.
    QTest::addColumn<QStringList>("system");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("portVariable"); // BOOTLDR_PORT names the target
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("BOOTLDR_PORT") << QStringList{"OTHER;CP2102;1;"} << QStringList{"OTHER"} << true
                                  << 0 << "answered";
    QTest::newRow("the only BOOTLDR_PORTS entry, said aloud")
        << QStringList{"OTHER;;0;"} << QStringList{"TARGET"} << false << 0
        << "using TARGET (named in BOOTLDR_PORTS)";
    QTest::newRow("the only USB adapter, said aloud")
        << QStringList{"OTHER;;0;", "TARGET;CP2102;1;0001"} << QStringList() << false << 0
        << "using TARGET (CP2102, usb-serial:0001)";
    QTest::newRow("a plain system port is never taken unasked")
        << QStringList{"TARGET;;0;"} << QStringList() << false << 2
        << "no USB serial adapter found";
    QTest::newRow("a system port named in BOOTLDR_PORTS is named")
        << QStringList{"OTHER;CP2102;0;", "TARGET;;0;"} << QStringList{"TARGET"} << false << 0
        << "using TARGET (named in BOOTLDR_PORTS)";
    // One port qualifies as a USB adapter and the other because it is named in BOOTLDR_PORTS.
    // Neither takes precedence, so the program lists both and does not choose.
    QTest::newRow("two candidates: the list")
        << QStringList{"TARGET;CP2102;1;"} << QStringList{"OTHER"} << false << 2
        << "2 ports could be the target's";
}

void TestCli::portChoice()
{
    QFETCH(QStringList, system);
    QFETCH(QStringList, extra);
    QFETCH(bool, portVariable);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    SimPort sim;
    QVERIFY(startTarget(sim));
    const QString other = dir.filePath("other-port");
    auto place = [&](QString text) {
        return text.replace("TARGET", sim.slavePath()).replace("OTHER", other);
    };
    runner.systemPorts.clear();
    for (const QString &entry : system) {
        // Empty parts are kept by split(), so "OTHER;;0;" still gives four fields and the last
        // index used below exists.
        const QStringList f = place(entry).split(';');
        runner.systemPorts.append(
            {QFileInfo(f.at(0)).fileName(), f.at(0), f.at(1), true, f.at(2) == "1", f.at(3)});
    }
    QStringList entries;
    for (const QString &entry : extra)
        entries << place(entry);
    runner.environment.insert(QStringLiteral("BOOTLDR_PORTS"), entries.join(':'));
    if (portVariable)
        runner.environment.insert(QStringLiteral("BOOTLDR_PORT"), sim.slavePath());
    const CliRun run = runner.run({"ping"});
    runner.environment.clear();
    runner.systemPorts.clear();
    QCOMPARE(run.exitCode, exitCode);
    // The expected text goes through the same replacement, since it may contain the port's path.
    // Both streams are searched because the rows expect results as well as notices and errors.
    QVERIFY2((run.out + run.err).contains(place(says)), qPrintable(run.err));
    if (exitCode == 2) {
        // Nothing was opened, and the ports known are listed.
        QVERIFY(run.errLines().first().startsWith("bootldr: "));
        QVERIFY(run.err.contains(sim.slavePath()));
        QTest::qWait(50);
        QVERIFY2(sim.exchanges().isEmpty(), qPrintable(sim.exchanges().value(0).request.toHex() +
                                                       " " + sim.exchanges().value(0).note));
    }
}

void TestCli::usageBeforePorts_data()
{
    // With no port to be found: a command that is not whole hears of that first.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    QTest::newRow("missing argument") << QStringList{"reg-read"} << "missing arguments";
    QTest::newRow("missing image")
        << QStringList{"write", dir.filePath("missing.hex")} << "Cannot read the image file";
    // Both the port and the number are bad here. The number has to be reported, which shows that
    // the arguments are checked before the identity is looked up.
    QTest::newRow("bad number, port by identity")
        << QStringList{"-p", "usb-serial:NONE", "erase", "0xG", "1"} << "is not a 32-bit number";
    QTest::newRow("a whole command: the ports")
        << QStringList{"reg-read", "0x40000000"} << "no USB serial adapter found";
    QTest::newRow("a whole command: the identity")
        << QStringList{"-p", "usb-serial:NONE", "ping"} << "usb-serial:NONE: no such port found";
}

void TestCli::usageBeforePorts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // A plain serial port without a USB adapter is listed but never chosen by itself, so a run
    // without -p has nothing to use, and the rows can tell which complaint comes first.
    runner.systemPorts = {{"ttyS0", "/dev/ttyS0", QString(), true, false, QString()}};
    const CliRun run = runner.run(arguments);
    runner.systemPorts.clear();
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.errLines().value(0).startsWith("bootldr: ") &&
                 run.errLines().value(0).contains(says),
             qPrintable(run.err));
}

void TestCli::portsCommand()
{
    runner.systemPorts = {
        {"ttyUSB0", "/dev/ttyUSB0", "CP2102 USB to UART Bridge", true, true, "0001"},
        {"ttyS0", "/dev/ttyS0", QString(), true, false, QString()}};
    // A port the system lists too is named there all the same, and listed once.
    runner.environment.insert(QStringLiteral("BOOTLDR_PORTS"), "/tmp/v0:/dev/ttyS0:ttyS0:/tmp/v1");
    // Neither this path nor the two under /tmp in BOOTLDR_PORTS has to exist: the command only
    // lists ports and does not open them.
    runner.environment.insert(QStringLiteral("BOOTLDR_PORT"), "/tmp/v2");
    const CliRun run = runner.run({"ports"});
    bool ok = false;
    const QList<QJsonObject> events = runner.run({"--json", "ports"}).events(&ok);
    // Both variables go before the third run, which shows what the default is when nothing is
    // named: the only USB adapter.
    runner.environment.remove(QStringLiteral("BOOTLDR_PORT"));
    runner.environment.remove(QStringLiteral("BOOTLDR_PORTS"));
    // Without BOOTLDR_PORT and BOOTLDR_PORTS the only adapter is the default.
    const CliRun adapterOnly = runner.run({"ports"});
    runner.systemPorts.clear();
    runner.environment.clear();

    QCOMPARE(run.exitCode, 0);
    // System ports come first, then the entries of BOOTLDR_PORTS in their order, then
    // BOOTLDR_PORT. The four entries of BOOTLDR_PORTS add only two lines, because /dev/ttyS0 and
    // ttyS0 are the same port, already listed by the system.
    QCOMPARE(run.out, QStringLiteral("/dev/ttyUSB0  CP2102 USB to UART Bridge, usb-serial:0001\n"
                                     "/dev/ttyS0    named in BOOTLDR_PORTS\n"
                                     "/tmp/v0       named in BOOTLDR_PORTS\n"
                                     "/tmp/v1       named in BOOTLDR_PORTS\n"
                                     "/tmp/v2       named in BOOTLDR_PORT (default)\n"));
    QVERIFY(adapterOnly.out.startsWith(
        "/dev/ttyUSB0  CP2102 USB to UART Bridge, usb-serial:0001 (default)\n"));
    QVERIFY(ok);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("default_port").toString(), QStringLiteral("/tmp/v2"));
    const QJsonArray ports = events.first().value("ports").toArray();
    QCOMPARE(ports.size(), 5);
    const QJsonObject adapter = ports.at(0).toObject();
    QCOMPARE(adapter.value("location").toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(adapter.value("serial_number").toString(), QStringLiteral("0001"));
    QCOMPARE(adapter.value("usb_adapter").toBool(), true);
    QCOMPARE(adapter.value("listed_by_system").toBool(), true);
    // isNull() is false for a key that is not there, so the field has to be present with the value
    // null. A reader of the JSON can count on finding it for every port.
    QVERIFY(adapter.value("named_in").isNull());
    QCOMPARE(ports.at(1).toObject().value("named_in").toString(), QStringLiteral("BOOTLDR_PORTS"));
    QCOMPARE(ports.at(1).toObject().value("listed_by_system").toBool(), true);
    QCOMPARE(ports.at(3).toObject().value("named_in").toString(), QStringLiteral("BOOTLDR_PORTS"));
    QCOMPARE(ports.at(4).toObject().value("named_in").toString(), QStringLiteral("BOOTLDR_PORT"));
    QCOMPARE(ports.at(4).toObject().value("default").toBool(), true);
}

void TestCli::baudFromTheEnvironment()
{
    // BOOTLDR_BAUD gives the rate -b would; -b wins; a bad value is refused by its name.
    SimPort sim;
    QVERIFY(startTarget(sim));
    // The target itself is set to 9600, so the connection only comes about if the program really
    // uses the rate from the variable. The lambda returns 0 merely because withTarget hands a
    // value back.
    sim.withTarget([](SimTarget &t) {
        t.setUartRate(9600);
        return 0;
    });
    bool ok = false;
    runner.environment.insert(QStringLiteral("BOOTLDR_BAUD"), QStringLiteral("9600"));
    const QList<QJsonObject> events =
        runner.run({"--json", "-p", sim.slavePath(), "ping"}).events(&ok);
    // The bad value stays in place for the next two runs. The first is refused because of it,
    // while the second succeeds, since the rate given with -b makes the variable irrelevant.
    runner.environment.insert(QStringLiteral("BOOTLDR_BAUD"), QStringLiteral("1234"));
    const CliRun bad = runner.run({"-p", sim.slavePath(), "ping"});
    const CliRun given = runner.run({"-b", "9600", "-p", sim.slavePath(), "ping"});
    runner.environment.clear();
    QVERIFY(ok);
    QCOMPARE(events.first().value("event").toString(), QStringLiteral("connected"));
    QCOMPARE(events.first().value("baud").toInt(), 9600);
    QCOMPARE(events.last().value("exit_code").toInt(), 0);
    QCOMPARE(bad.exitCode, 2);
    QVERIFY2(bad.err.startsWith("bootldr: BOOTLDR_BAUD: '1234' is not a rate"),
             qPrintable(bad.err));
    QCOMPARE(given.exitCode, 0);
}

void TestCli::oneLanguagePerRun_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("chinese");

    QTest::newRow("C locale: English") << QStringList() << QStringList() << false;
    QTest::newRow("Chinese locale") << QStringList{"LANG=zh_CN.UTF-8"} << QStringList() << true;
    // LANGUAGE is a list in order of preference and goes before LANG and, in the next row, even
    // before LC_ALL. Only its first entry decides in these rows.
    QTest::newRow("LANGUAGE first: Chinese")
        << QStringList{"LANG=en_US.UTF-8", "LANGUAGE=zh_CN:en"} << QStringList() << true;
    QTest::newRow("LANGUAGE first: English")
        << QStringList{"LC_ALL=zh_CN.UTF-8", "LANGUAGE=en_GB:zh"} << QStringList() << false;
    QTest::newRow("--lang en over a Chinese locale")
        << QStringList{"LANG=zh_CN.UTF-8"} << QStringList{"--lang", "en"} << false;
    QTest::newRow("--lang=zh over the C locale")
        << QStringList() << QStringList{"--lang=zh"} << true;
}

void TestCli::oneLanguagePerRun()
{
    // A run that connects and then fails: the status line, the engine's and the target's words
    // and the tool's own, all in one language; JSON in English whatever it is.
    QFETCH(QStringList, environment);
    QFETCH(QStringList, options);
    QFETCH(bool, chinese);

    SimFaults refusing;
    refusing.errorCommand = Read;
    // Split at the first equals sign only, so a value could contain further ones.
    for (const QString &variable : environment)
        runner.environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    SimPort text;
    const CliRun run = runOn(text, options + QStringList{"reg-read", "0x40000000"}, refusing);
    SimPort json;
    const CliRun events =
        runOn(json, options + QStringList{"--json", "reg-read", "0x40000000"}, refusing);
    // This run needs no target: the image file does not exist, which is found before the port is
    // opened. It adds a message that is the tool's own, not the engine's or the target's.
    const CliRun usage = runner.run(
        options + QStringList{"-p", dir.filePath("no-port"), "write", dir.filePath("none.bin")});
    runner.environment.clear();

    QCOMPARE(run.exitCode, 1);
    const QRegularExpression cjk(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
    // Two lines from the run, the connection and the refusal, and the first line of the usage
    // error. The fixed count makes sure that no line in between escapes the check of its language.
    const QStringList lines = run.errLines() + usage.errLines().mid(0, 1);
    QCOMPARE(lines.size(), 3);
    // The comparison works both ways: an English run may not hold a single Chinese character, and
    // in a Chinese run each line must have at least one. A message left untranslated is caught
    // here.
    for (const QString &line : lines)
        QVERIFY2(line.contains(cjk) == chinese, qPrintable(line));
    QVERIFY(run.err.contains(chinese ? "1 次握手后连接成功" : "connected after 1 handshake"));
    QVERIFY(run.err.contains(chinese ? "错误[3]" : "Error [3]"));
    QVERIFY(usage.err.contains(chinese ? "无法读取镜像文件" : "Cannot read the image file"));

    bool ok = false;
    const QList<QJsonObject> list = events.events(&ok);
    QVERIFY(ok);
    QVERIFY(events.err.isEmpty());
    QCOMPARE(list.last().value("message").toString(),
             QStringLiteral("The target refused the read of register 0x40000000: Error [3]: "
                            "Unknown error"));
    QCOMPARE(list.last().value("outcome").toString(), QStringLiteral("error-status"));
}

void TestCli::helpAndVersion()
{
    const CliRun help = runner.run({"--help"});
    QCOMPARE(help.exitCode, 0);
    for (const char *command : {"ports", "ping", "reg-read", "reg-write", "read", "write", "verify",
                                "erase", "boot", "otp-test", "uart"})
        QVERIFY2(help.out.contains(QStringLiteral("\n  %1 ").arg(command)), command);
    QVERIFY(help.out.contains("Exit codes:"));
    QVERIFY(help.out.contains("  130  interrupted"));

    QVERIFY(help.out.contains("BOOTLDR_BAUD"));
    QVERIFY(help.out.contains("Examples:\n  bootldr "));
    // Every command's help ends with its examples, two or three.
    for (const char *command : {"ports", "ping", "reg-read", "reg-write", "read", "write", "verify",
                                "erase", "boot", "otp-test", "uart"}) {
        const QString text = runner.run({command, "--help"}).out;
        const QString examples = text.section(QStringLiteral("\nExamples:\n"), 1);
        // An example is a line indented by two spaces that starts with bootldr, possibly after
        // settings such as NAME=value. The multiline option lets the caret match at each line and
        // not only at the start of the text.
        const int count = examples.count(
            QRegularExpression("^  (\\S+=\\S+ )*bootldr ", QRegularExpression::MultilineOption));
        QVERIFY2(count >= 2 && count <= 3, command);
    }
    const CliRun badLanguage = runner.run({"--lang", "fr", "ping"});
    QCOMPARE(badLanguage.exitCode, 2);
    QVERIFY(badLanguage.err.startsWith("bootldr: --lang: 'fr' is not en or zh"));

    // A command's help: its own options, and where the global ones are.
    const CliRun write = runner.run({"write", "--help"});
    QCOMPARE(write.exitCode, 0);
    QVERIFY(write.out.startsWith("Usage: bootldr [options] write FILE[@ADDR]..."));
    QVERIFY(write.out.contains("--key-file <FILE>"));
    QVERIFY(write.out.contains("Exit codes:"));
    // Global options may be mentioned but not described again. That is why --retries is searched
    // for together with its <N>: the bare name does appear in the line that points to the global
    // help.
    QVERIFY2(!write.out.contains("--port") && !write.out.contains("--retries <N>"),
             qPrintable(write.out));
    // simplified() turns line breaks and runs of spaces into single spaces, so the check does not
    // depend on where the help text is wrapped.
    QVERIFY2(write.out.simplified().contains(
                 "Global options (-p, -b, --before, --after, --lang, --trace, "
                 "--json, -q, --retries): see 'bootldr --help'."),
             qPrintable(write.out));
    QCOMPARE(runner.run({"--help", "read"}).out.section('\n', 0, 0),
             QStringLiteral("Usage: bootldr [options] read ADDR LENGTH [-o FILE]"));
    // The two ways of asking for help must give the very same text, for a single command and for
    // the program as a whole.
    QCOMPARE(runner.run({"help", "write"}).out, write.out);
    QCOMPARE(runner.run({"help"}).out, help.out);
    const CliRun unknown = runner.run({"help", "flash"});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.startsWith("bootldr: unknown command 'flash'"));
    // -p takes ports by what they are too.
    QVERIFY(help.out.contains("usb-serial:SERIAL"));

    // bootldr alone: the usage, on stderr, with the exit code of bad usage.
    const CliRun alone = runner.run({});
    QCOMPARE(alone.exitCode, 2);
    QVERIFY(alone.out.isEmpty());
    QVERIFY2(alone.err.startsWith("Usage: bootldr [options] COMMAND [ARGUMENTS]\n"),
             qPrintable(alone.err));
    QVERIFY(alone.err.contains("\n  write ") && alone.err.contains("'bootldr help COMMAND'"));
    bool ok = false;
    // With --json even the bare usage has to be one JSON event, so a script never meets plain text
    // on stdout.
    const QList<QJsonObject> events = runner.run({"--json"}).events(&ok);
    QVERIFY(ok);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().value("outcome").toString(), QStringLiteral("usage"));

    const CliRun version = runner.run({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.contains(QRegularExpression("^bootldr \\d+\\.\\d+\\.\\d+\n$")));
}

void TestCli::executableStarts()
{
    // The program itself: its main, streams and exit code.
    QProcess process;
    // The other tests call the command line code inside this process; here the built program is
    // started, which covers its main as well.
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE), {"--version"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("bootldr "));
    // The same QProcess can be started again because the first run has finished. Its output was
    // read before this point, so the check on stderr below sees the second run only.
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE), {"no-such-command"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("unknown command"));
}

// The guiless main creates a QCoreApplication, which gives the event loop that the runs, timers
// and processes need, without asking for a display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
