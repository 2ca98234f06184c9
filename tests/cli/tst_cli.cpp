// bootldr end to end: every command run in-process against the virtual target on real
// pseudo-terminals, checked in the target's request log and memory, by exit code, and by what it
// printed (text and JSON).

#include "clirunner.h"

#include "cli/interruptsignal.h"
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "tests/operations/imagewriter.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace
{

const QString Objcopy = QStringLiteral(BOOTLDR_OBJCOPY);
const QString Linker = QStringLiteral(BOOTLDR_LD);

// Bytes that differ from one position to the next, so that a byte in the wrong place shows.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

QList<QByteArray> imageFrames(quint8 type, quint32 address, const QByteArray &bytes,
                              quint32 key = 0)
{
    return buildDownloadFrames(LoadedImage{type, address, bytes}, key);
}

int countCode(const QList<QByteArray> &requests, quint8 code)
{
    return int(std::count_if(requests.begin(), requests.end(),
                             [code](const QByteArray &r) { return FrameView(r).code() == code; }));
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandBytes_data();
    void commandBytes();
    void elfFile();
    void exitCodes_data();
    void exitCodes();
    void portLostMidRun();
    void interruptStopsAfterTheFrameInFlight();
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
    void portsCommand();
    void helpAndVersion();
    void executableStarts();

private:
    QString file(const QString &name, const QByteArray &bytes);
    // Runs the arguments with -p on a fresh target; the target is kept for inspection.
    CliRun runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults = SimFaults(),
                 bool lineEmulation = false);

    QTemporaryDir dir;
    CliRunner runner;
    QByteArray raw3000;
    QByteArray hexRam;
    QByteArray hexFlash;
    QByteArray srecOtp;
};

QString TestCli::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

CliRun TestCli::runOn(SimPort &sim, const QStringList &arguments, const SimFaults &faults,
                      bool lineEmulation)
{
    if (!startTarget(sim, faults, lineEmulation))
        return CliRun();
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
    file(QStringLiteral("fw.hex"),
         writeIntelHex({{RamBaseAddress, hexRam}, {FlashBaseAddress + 0x100, hexFlash}}));
    file(QStringLiteral("fw.srec"), writeSRecord({{OtpBaseAddress + 0x10, srecOtp}}));
    file(QStringLiteral("bad.hex"), ":0400000001020304F1\n:00000001FF\n");
    file(QStringLiteral("tail.bin"), pattern(4096));
    file(QStringLiteral("zeros.bin"), QByteArray(2048, '\0'));
    file(QStringLiteral("image20k.bin"), pattern(20 * 1024, 5));
    file(QStringLiteral("image64k.bin"), pattern(64 * 1024, 6));
}

void TestCli::commandBytes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QByteArray>>("frames"); // after the connecting handshake

    const QString d = dir.path() + QLatin1Char('/');
    QTest::newRow("ping") << QStringList{"ping"} << QList<QByteArray>();
    QTest::newRow("reg-read whole")
        << QStringList{"reg-read", "0x40000000"}
        << QList<QByteArray>{QByteArray::fromHex("D4C3B2A1EE0500000A00E7035F000000000000401F00")};
    QTest::newRow("reg-read field")
        << QStringList{"reg-read", "0x40000000", "--msb", "15", "--lsb", "8"}
        << QList<QByteArray>{registerReadRequest(0x40000000, 15, 8)};
    QTest::newRow("reg-write field binary")
        << QStringList{"reg-write", "0x40000004", "0b1010", "--msb", "7", "--lsb", "4"}
        << QList<QByteArray>{registerWriteRequest(0x40000004, 10, 7, 4)};
    QTest::newRow("read 1k") << QStringList{"read", "0x1000", "1k"}
                             << QList<QByteArray>{memoryReadRequest(0x1000, 256)};
    QTest::newRow("read longer than one response")
        << QStringList{"read", "0x10000000", "70000"}
        << QList<QByteArray>{memoryReadRequest(0x10000000, MaxMemoryReadWords),
                             memoryReadRequest(0x10000000 + 4 * MaxMemoryReadWords, 1118)};
    QTest::newRow("erase") << QStringList{"erase", "0x10001000", "2"}
                           << QList<QByteArray>{eraseRequest(0x10001000, 2)};
    QTest::newRow("boot") << QStringList{"boot", "0x1F800000"}
                          << QList<QByteArray>{
                                 QByteArray::fromHex("D4C3B2A1EE0400000800E4039F000000"
                                                     "0000801F")};
    QTest::newRow("otp-test ones")
        << QStringList{"otp-test", "0x1F800000", "1"}
        << QList<QByteArray>{otpTestRequest(OtpTestAllOnes, 0x1F800000, 1)};
    QTest::newRow("otp-test random")
        << QStringList{"otp-test", "0x1F800000", "64", "--mode", "random"}
        << QList<QByteArray>{otpTestRequest(OtpTestRandom, 0x1F800000, 64)};
    QTest::newRow("uart xtal24m 1500000")
        << QStringList{"uart", "1500000", "--clock", "xtal24m"}
        << QList<QByteArray>{encodeFrame(Write, QByteArray::fromHex("11110041010000010000"))};
    QTest::newRow("write raw at ADDR, type from the area")
        << QStringList{"write", d + "raw3000.bin@0x1000"} << imageFrames(Ram, 0x1000, raw3000);
    QTest::newRow("write raw, address from the file name")
        << QStringList{"write", "--type", "ram", d + "app_0x2000.bin"}
        << imageFrames(Ram, RamBaseAddress + 0x2000, pattern(100));
    QTest::newRow("write raw, Flash base by default")
        << QStringList{"write", d + "raw3000.bin"} << imageFrames(Flash, FlashBaseAddress, raw3000);
    QTest::newRow("write --boot before the file")
        << QStringList{"write", "--boot", d + "raw3000.bin"}
        << imageFrames(Flash, FlashBaseAddress, raw3000) +
               QList<QByteArray>{bootRequest(FlashBaseAddress)};
    QTest::newRow("write --boot=ADDR")
        << QStringList{"write", d + "raw3000.bin", "--boot=0x10000100"}
        << imageFrames(Flash, FlashBaseAddress, raw3000) +
               QList<QByteArray>{bootRequest(0x10000100)};
    QTest::newRow("write --key") << QStringList{"write", "--key", "0x5A5AA5A5",
                                                d + "raw3000.bin@0x1000"}
                                 << imageFrames(Ram, 0x1000, raw3000, 0x5A5AA5A5);
    QTest::newRow("write HEX: a RAM and a Flash image")
        << QStringList{"write", d + "fw.hex"}
        << imageFrames(Ram, RamBaseAddress, hexRam) +
               imageFrames(Flash, FlashBaseAddress + 0x100, hexFlash);
    QTest::newRow("write S-record and raw in list order")
        << QStringList{"write", d + "fw.srec", d + "raw3000.bin@0x10004000"}
        << imageFrames(Otp, OtpBaseAddress + 0x10, srecOtp) +
               imageFrames(Flash, 0x10004000, raw3000);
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
    QCOMPARE(requestsSeen(sim), QList<QByteArray>{handshakeRequest()} + frames);
}

void TestCli::elfFile()
{
    if (Objcopy.isEmpty() || Linker.isEmpty())
        QSKIP("objcopy or ld was not found when the build was configured");
    // One loadable segment at its physical (load) address in Flash, linked elsewhere.
    const QByteArray bytes = pattern(1300, 9);
    file(QStringLiteral("seg.bin"), bytes);
    file(QStringLiteral("seg.ld"), "PHDRS { flash PT_LOAD; }\n"
                                   "SECTIONS { .flash 0x20000000 : AT(0x10000200) "
                                   "{ seg.o(.data) } :flash /DISCARD/ : { *(*) } }\n");
    auto tool = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    if (!tool(Objcopy, {"-I", "binary", "-O", "elf32-i386", "seg.bin", "seg.o"}) ||
        !tool(Linker, {"-m", "elf_i386", "-T", "seg.ld", "-o", "seg.elf", "seg.o"}))
        QSKIP("this binutils cannot make a 32-bit x86 ELF file");

    SimPort sim;
    const CliRun run = runOn(sim, {"write", "--verify", dir.filePath("seg.elf")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QByteArray> requests = requestsSeen(sim);
    QCOMPARE(requests.mid(1, 2), imageFrames(Flash, 0x10000200, bytes));
    QCOMPARE(sim.withTarget([](SimTarget &t) { return t.memory(0x10000200, 1300); }), bytes);
}

void TestCli::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on stderr
    QTest::addColumn<bool>("sent");    // anything reached the target

    const QString d = dir.path() + QLatin1Char('/');
    SimFaults none;
    SimFaults readRefused;
    readRefused.errorCommand = Read;
    SimFaults readUnanswered;
    // Every answer 100 ms late: a register read (24 ms) times out each time it is sent.
    readUnanswered.delayMs = 100;
    SimFaults silent;
    silent.ignoreHandshakes = 100000;
    SimFaults corrupt;
    corrupt.corruptAddress = FlashBaseAddress + 0x10;

    QTest::newRow("0 success") << QStringList{"ping"} << none << 0 << "任务运行完成" << true;
    QTest::newRow("1 error status") << QStringList{"reg-read", "0x40000000"} << readRefused << 1
                                    << "错误[3]：Unknown error" << true;
    QTest::newRow("2 no command") << QStringList{} << none << 2 << "no command" << false;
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
    QTest::newRow("2 erase past the end") << QStringList{"erase", "0x1007F000", "2"} << none << 2
                                          << "BLOCKS: 2 is not from 1 to 1" << false;
    QTest::newRow("2 read of nothing")
        << QStringList{"read", "0x1000", "0"} << none << 2 << "LENGTH" << false;
    QTest::newRow("2 missing image")
        << QStringList{"write", d + "none.bin"} << none << 2 << "无法读取镜像文件" << false;
    QTest::newRow("2 malformed HEX")
        << QStringList{"write", d + "bad.hex"} << none << 2 << "bad.hex" << false;
    QTest::newRow("2 @ADDR on a HEX file") << QStringList{"write", d + "fw.hex@0x1000"} << none << 2
                                           << "carries its own addresses" << false;
    QTest::newRow("2 Flash image past the area") << QStringList{"write", d + "tail.bin@0x1007F800"}
                                                 << none << 2 << "镜像超出 Flash 区域" << false;
    QTest::newRow("2 raw image outside every area")
        << QStringList{"write", d + "tail.bin@0x30000000"} << none << 2 << "give --type" << false;
    QTest::newRow("2 UART word without a rate") << QStringList{"reg-write", "0x41001111", "0x12345"}
                                                << none << 2 << "no rate code" << false;
    QTest::newRow("3 time-out") << QStringList{"reg-read", "0x40000000"} << readUnanswered << 3
                                << "操作超时" << true;
    QTest::newRow("3 handshakes ran out: the diagnosis")
        << QStringList{"ping"} << silent << 3 << "操作超时：线路上没有任何数据" << true;
    QTest::newRow("4 port will not open")
        << QStringList{"-p", d + "no-such-port", "ping"} << none << 4 << "cannot open" << false;
    QTest::newRow("5 verification found a difference")
        << QStringList{"write", "--verify", d + "raw3000.bin"} << corrupt << 5
        << "校验失败：0x10000010" << true;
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
    runner.environment.clear();
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    if (exitCode != 0)
        QVERIFY(run.out.isEmpty());
    if (!sent) {
        QTest::qWait(50);
        QVERIFY(sim.exchanges().isEmpty());
    }
    if (exitCode == 5)
        QVERIFY(!run.err.contains(QStringLiteral("校验成功")));
}

void TestCli::portLostMidRun()
{
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    runner.whileRunning = [&sim](BootldrCli &) {
        QTimer::singleShot(400, [&sim] { sim.vanish(); });
    };
    const CliRun run = runner.run({"-p", sim.slavePath(), "write", dir.filePath("image64k.bin")});
    runner.whileRunning = nullptr;
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(QStringLiteral("串口已断开：") + sim.slavePath()),
             qPrintable(run.err));
}

void TestCli::interruptStopsAfterTheFrameInFlight()
{
    // Ctrl-C through the real signal handler, as the program installs it.
    SimPort sim;
    QVERIFY(startTarget(sim, SimFaults(), true));
    InterruptSignal sigint;
    runner.whileRunning = [&sigint](BootldrCli &cli) {
        QObject::connect(&sigint, &InterruptSignal::interrupted, &cli, &BootldrCli::interrupt);
        QTimer::singleShot(500, [] { std::raise(SIGINT); });
    };
    const CliRun run = runner.run({"-p", sim.slavePath(), "write", dir.filePath("image64k.bin")});
    runner.whileRunning = nullptr;

    QCOMPARE(run.exitCode, 130);
    const QRegularExpression howFar(QStringLiteral("已中断：(\\d+)/64 帧已完成"));
    const QRegularExpressionMatch match = howFar.match(run.err);
    QVERIFY2(match.hasMatch(), qPrintable(run.err));
    // Every frame sent was answered, and the run stopped well before its end.
    QTest::qWait(100);
    const int chunks = countCode(requestsSeen(sim), Download);
    QCOMPARE(chunks, match.captured(1).toInt());
    QVERIFY(chunks > 0 && chunks < 64);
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
        QVERIFY(event.value("time_ms").toDouble(-1) >= lastTime);
        lastTime = qint64(event.value("time_ms").toDouble());
        if (event.value("event") == QLatin1String("progress")) {
            QVERIFY(event.value("percent").toInt() > lastPercent);
            lastPercent = event.value("percent").toInt();
            QVERIFY(event.value("done_bytes").toDouble() <= event.value("total_bytes").toDouble());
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
    QCOMPARE(errors.last().value("message").toString(), QStringLiteral("错误[3]：Unknown error"));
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
    QCOMPARE(countCode(requestsSeen(refusing), Download), 1); // nothing after the refusal

    // Every line about a port starts with it; the table ends with the worst code.
    const QStringList lines = run.errLines();
    QVERIFY(lines.contains(refusing.slavePath() + ": 错误[4]：下载写入校验和错误"));
    QVERIFY(lines.contains(good.slavePath() + ": 任务运行完成"));
    const int table = lines.indexOf(QRegularExpression("^port +exit +time +result$"));
    QVERIFY2(table >= 0, qPrintable(run.err));
    QVERIFY(lines.at(table + 1).startsWith(good.slavePath()));
    QVERIFY(lines.at(table + 1).contains(QRegularExpression(" 0 .*任务运行完成$")));
    QVERIFY(lines.at(table + 2).startsWith(refusing.slavePath()));
    QVERIFY(lines.at(table + 2).contains(QRegularExpression(" 1 .*下载写入校验和错误$")));
    QCOMPARE(lines.last(), QStringLiteral("exit code 1"));
}

void TestCli::verifyReadsBackOnly()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QString image = dir.filePath("raw3000.bin") + "@0x10000000";
    QCOMPARE(runner.run({"-p", sim.slavePath(), "write", image}).exitCode, 0);
    sim.clearExchanges();
    const CliRun same = runner.run({"-p", sim.slavePath(), "verify", image});
    QCOMPARE(same.exitCode, 0);
    QVERIFY(same.errLines().contains(QStringLiteral("校验成功")));
    QCOMPARE(countCode(requestsSeen(sim), Download), 0);

    sim.withTarget([](SimTarget &t) { return t.writeMemory(FlashBaseAddress + 2999, "x"); });
    const CliRun differs = runner.run({"-p", sim.slavePath(), "verify", image});
    QCOMPARE(differs.exitCode, 5);
    QVERIFY2(differs.err.contains(QStringLiteral("校验失败：0x10000BB7")), qPrintable(differs.err));
}

void TestCli::keyNeverShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("variable");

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
    const QStringList common{"--trace", "write", "--verify", dir.filePath("zeros.bin")};
    SimPort traced;
    const CliRun text = runOn(traced, common + arguments);
    SimPort json;
    const CliRun events = runOn(json, QStringList{"--json"} + common + arguments);
    runner.environment.clear();
    QVERIFY2(text.exitCode == 0, qPrintable(text.err));
    QCOMPARE(events.exitCode, 0);
    QCOMPARE(traced.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 4); }),
             QByteArray::fromHex("F7E1C3A5"));

    const QString everything = text.out + text.err + events.out + events.err;
    QVERIFY(everything.contains("-> download")); // the trace was written
    for (const char *form : {"A5C3E1F7", "F7E1C3A5", "F7 E1 C3 A5", "A5 C3 E1 F7", "2781077943"})
        QVERIFY2(!everything.contains(form, Qt::CaseInsensitive), qPrintable(form));

    // A bad key is refused without being repeated.
    runner.environment.insert(QStringLiteral("BOOTLDR_KEY"), QStringLiteral("A5C3E1F7Z"));
    const CliRun bad = runner.run({"-p", "/dev/null", "write", dir.filePath("zeros.bin")});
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

    SimFaults refusing;
    refusing.errorCommand = Write;
    const QString image = dir.filePath("image20k.bin");
    QTest::newRow("up and back") << QStringList{"write", "--fast-baud", "1500000", image}
                                 << SimFaults() << true << true << 115200;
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
    QList<quint32> switches;
    for (const QByteArray &request : requests)
        if (FrameView(request).code() == Write)
            switches << FrameView(request).word(1).value_or(0);
    const quint32 clock = arguments.contains("dpll48m") ? 2u << 24 : 0xFFu << 24;
    QCOMPARE(switches.value(0), clock | 1u); // 1500000
    QCOMPARE(switches.size(), switchedBack ? 2 : 1);
    if (switchedBack)
        QCOMPARE(switches.value(1), clock | 13u); // 115200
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
    runner.terminal = false;
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.isEmpty()); // stdout carries results only
    const QRegularExpression figures(QStringLiteral(
        "write +(\\d+)%  [\\d.]+/20\\.5 kB  [\\d.]+ kB/s  (\\d+:\\d\\d|--:--) left"));
    if (terminal) {
        QVERIFY(run.err.contains("\r"));
        QVERIFY(run.err.contains("\033[K"));
        QVERIFY(figures.match(run.err).hasMatch());
        QVERIFY(run.err.endsWith("任务运行完成\n"));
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
    QCOMPARE(frames.size(), 6);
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
    QTest::addColumn<QString>("portVariable");
    QTest::addColumn<int>("extraPorts"); // how many BOOTLDR_PORTS entries: the target, then others
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");

    QTest::newRow("BOOTLDR_PORT") << QStringLiteral("target") << 2 << 0 << "answered";
    QTest::newRow("the only port listed") << QString() << 1 << 0 << "answered";
    QTest::newRow("two listed: the list") << QString() << 2 << 2 << "2 ports are listed";
    QTest::newRow("none listed") << QString() << 0 << 2 << "no serial port found";
}

void TestCli::portChoice()
{
    QFETCH(QString, portVariable);
    QFETCH(int, extraPorts);
    QFETCH(int, exitCode);
    QFETCH(QString, says);

    SimPort sim;
    QVERIFY(startTarget(sim));
    const QStringList listed =
        QStringList{sim.slavePath(), dir.filePath("other-port")}.mid(0, extraPorts);
    runner.environment.insert(QStringLiteral("BOOTLDR_PORTS"), listed.join(':'));
    if (!portVariable.isEmpty())
        runner.environment.insert(QStringLiteral("BOOTLDR_PORT"), sim.slavePath());
    const CliRun run = runner.run({"ping"});
    runner.environment.clear();
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(says), qPrintable(run.err));
    if (exitCode == 2) {
        for (const QString &port : listed)
            QVERIFY(run.err.contains(port));
    }
}

void TestCli::portsCommand()
{
    runner.systemPorts = {{"ttyUSB0", "/dev/ttyUSB0", "CP2102 USB to UART Bridge", true}};
    runner.environment.insert(QStringLiteral("BOOTLDR_PORTS"),
                              "/tmp/v0:/dev/ttyUSB0:ttyUSB0:/tmp/v1");
    const CliRun run = runner.run({"ports"});
    bool ok = false;
    const QList<QJsonObject> events = runner.run({"--json", "ports"}).events(&ok);
    runner.systemPorts.clear();
    runner.environment.clear();

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("/dev/ttyUSB0  CP2102 USB to UART Bridge\n"
                                     "/tmp/v0       (named in BOOTLDR_PORTS)\n"
                                     "/tmp/v1       (named in BOOTLDR_PORTS)\n"));
    QVERIFY(ok);
    QCOMPARE(events.size(), 1);
    const QJsonArray ports = events.first().value("ports").toArray();
    QCOMPARE(ports.size(), 3);
    QCOMPARE(ports.at(0).toObject().value("location").toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(ports.at(0).toObject().value("listed_by_system").toBool(), true);
    QCOMPARE(ports.at(2).toObject().value("location").toString(), QStringLiteral("/tmp/v1"));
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

    const CliRun write = runner.run({"write", "--help"});
    QCOMPARE(write.exitCode, 0);
    QVERIFY(write.out.startsWith("Usage: bootldr [options] write FILE[@ADDR]..."));
    QVERIFY(write.out.contains("--key-file <FILE>"));
    QVERIFY(write.out.contains("Exit codes:"));
    QCOMPARE(runner.run({"--help", "read"}).out.section('\n', 0, 0),
             QStringLiteral("Usage: bootldr [options] read ADDR LENGTH [-o FILE]"));

    const CliRun version = runner.run({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.contains(QRegularExpression("^bootldr \\d+\\.\\d+\\.\\d+\n$")));
}

void TestCli::executableStarts()
{
    // The program itself: its main, streams and exit code.
    QProcess process;
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE), {"--version"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("bootldr "));
    process.start(QStringLiteral(BOOTLDR_EXECUTABLE), {"no-such-command"});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("unknown command"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
