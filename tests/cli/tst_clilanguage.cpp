// One language a run, to the last line: every command of bootldr, its help, its usage errors, the
// refusals of its input (the system's reasons included) and its runs against the virtual target,
// in a Chinese and in an English locale. No line of a Chinese run holds an English phrase and no
// line of an English run a Chinese character. Only the trace (--trace), which shows the link's
// own notes, and JSON, which is English by design, stay out.

#include "clirunner.h"

#include "job/jobreport.h"
#include "protocol/commands.h"
#include "tests/operations/imagewriter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Chinese characters and the full-width punctuation of Chinese sentences.
const QRegularExpression ChineseText(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}"
                                                    "\\x{FF00}-\\x{FFEF}]"));
// What a Chinese line may hold in Latin letters: code (command lines, options, paths, numbers,
// key names), names of things (Flash, Intel HEX) and single words. Two words of letters in a row
// ("No such", "FLASH at", "Unknown option") are an English phrase.
const QRegularExpression
    EnglishPhrase(QStringLiteral("(?<![\\w./@:=<>-])[A-Za-z]{2,} [A-Za-z]{2,}(?![\\w./@:=<>-])"));
// Spans of a Chinese line that are code or a name, taken out before looking for English: a
// command line (up to the Chinese punctuation around it), and names of two words. "Unknown
// error" is the name of the target's status 3, which the window shows as it stands in both
// languages.
const QRegularExpression
    CodeSpan(QStringLiteral("bootldr(-\\w+)?( [^\\s\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}]+)*"
                            "|Intel HEX|USB to UART Bridge|Unknown error"));

QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestCliLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLineInTheRunsLanguage_data();
    void everyLineInTheRunsLanguage();

private:
    QString file(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
};

QString TestCliLanguage::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestCliLanguage::initTestCase()
{
    QVERIFY(dir.isValid());
    file("fw.hex", writeIntelHex({{RamBaseAddress, pattern(40, 1)},
                                  {FlashBaseAddress + 0x100, pattern(1500, 2)}}));
    file("raw.bin", pattern(3000));
    file("bad.hex", ":0400000001020304F1\n:00000001FF\n");
    file("key.txt", "A5C3E1F7\n");
    const QByteArray job = "{\"bootldr_job\": 1, \"images\": [{\"file\": \"fw.hex\"}], "
                           "\"verify\": true, \"serial_number\": {\"address\": \"0x10000180\", "
                           "\"format\": \"decimal\", \"width\": 8, \"start\": 1, \"counter\": "
                           "\"serial.counter\"}, \"report\": \"line.csv\"}\n";
    file("line.bljob", job);
    QByteArray elsewhere = job;
    file("elsewhere.bljob", elsewhere.replace("line.csv", "reports/line.csv"));
    file("broken.bljob", "{\"bootldr_job\": 1, \"images\": [\n");
    file("verfy.bljob", "{\"bootldr_job\": 1, \"verfy\": true, \"images\": []}\n");
    JobRecord record;
    record.time = QDateTime(QDate(2024, 5, 6), QTime(10, 0), Qt::UTC);
    record.station = "bench";
    record.port = "/dev/ttyUSB0";
    record.serialNumber = 7;
    record.outcome = "verify-failed";
    record.message = "0x10000400";
    record.elapsedMs = 2500;
    QString error;
    QVERIFY2(JobReport(dir.filePath("records.csv")).append(record, &error), qPrintable(error));
    file("cut.jsonl", JobReport::jsonLine(record) + "{\"time\": \n");
    file("notes.sqlite", "not a database\n");
}

void TestCliLanguage::everyLineInTheRunsLanguage_data()
{
    // Each row: its arguments, whether it runs on a virtual target (with these faults), and its
    // exit code (that the row shows what it is meant to).
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onTarget");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<int>("exitCode");

    const QString d = dir.path() + QLatin1Char('/');
    const SimFaults none;
    auto usage = [&](const char *name, const QStringList &arguments, int exitCode = 2) {
        QTest::newRow(name) << arguments << false << none << exitCode;
    };
    auto target = [&](const char *name, const QStringList &arguments,
                      const SimFaults &faults = SimFaults(), int exitCode = 0) {
        QTest::newRow(name) << arguments << true << faults << exitCode;
    };

    // Help and usage.
    usage("bootldr alone", {});
    usage("--help", {"--help"}, 0);
    usage("help write", {"help", "write"}, 0);
    for (const char *command : {"ports", "ping", "detect", "reg-read", "reg-write", "read", "write",
                                "verify", "erase", "boot", "otp-test", "uart", "run", "report"})
        QTest::newRow(qPrintable(QStringLiteral("%1 --help").arg(command)))
            << QStringList{command, "--help"} << false << none << 0;
    usage("unknown command", {"flash"});
    usage("unknown option (Qt's own words)", {"ping", "--fast"});
    usage("help of an unknown command", {"help", "flash"});
    usage("an option given a value it does not take", {"ping", "--json=x"});

    // Input refused before anything is sent; the port is named but never opened.
    const QStringList port = {"-p", d + "no-port"};
    usage("missing argument", port + QStringList{"reg-read"});
    usage("bad number", port + QStringList{"reg-read", "0xG"});
    usage("bad rate", port + QStringList{"-b", "115201", "ping"});
    usage("a range past the address space", port + QStringList{"read", "0xFFFFFFF0", "64"});
    usage("missing image", port + QStringList{"write", d + "none.bin"});
    usage("malformed HEX", port + QStringList{"write", d + "bad.hex"});
    usage("no number after @", port + QStringList{"write", d + "raw.bin@0xZZ"});
    usage("raw image outside every area", port + QStringList{"write", d + "raw.bin@0x18000000"});
    usage("missing key file (the system's reason)",
          port + QStringList{"write", "--key-file", d + "no-key.txt", d + "raw.bin"});
    usage("output in a missing folder (the system's reason)",
          port + QStringList{"read", "0x1000", "4", "-o", d + "none/out.bin"});
    usage("output is a folder (the system's reason)",
          port + QStringList{"read", "0x1000", "4", "-o", d});
    usage("missing job (the system's reason)", port + QStringList{"run", d + "none.bljob"});
    usage("job with a syntax error (Qt's own words)",
          port + QStringList{"run", d + "broken.bljob"});
    usage("job with an unknown key", port + QStringList{"run", d + "verfy.bljob"});
    usage("report in a missing folder", port + QStringList{"run", d + "elsewhere.bljob"});
    usage("a quota of none", port + QStringList{"run", d + "line.bljob", "--quota", "0"});
    usage("report", {"report", d + "records.csv", "--outcome", "fail"}, 0);
    usage("report: no record matches", {"report", d + "records.csv", "--serial", "8"}, 0);
    usage("report: bad filter", {"report", d + "records.csv", "--since", "yesterday"});
    usage("report: a line cut off (Qt's own words)", {"report", d + "cut.jsonl"});
    usage("report: not a database", {"report", d + "notes.sqlite"});
    usage("bad line sequence", port + QStringList{"--before", "rts=2", "ping"});
    usage("port identity not found", {"-p", "usb-serial:NONE", "ping"});
    usage("no port at all", {"ping"});
    usage("the port will not open", port + QStringList{"ping"}, 4);

    // Runs on the virtual target, and their failures.
    target("ports", {"ports"});
    target("ping", {"ping"});
    target("detect", {"detect"});
    target("reg-read", {"reg-read", "0x40000000", "--msb", "15", "--lsb", "8"});
    target("reg-write", {"reg-write", "0x40000004", "0x12345678"});
    target("read", {"read", "0x1000", "40"});
    target("read into a file", {"read", "0x1000", "40", "-o", d + "out.bin"});
    target("write, verify and boot",
           {"write", "--verify", "--boot", d + "fw.hex", d + "raw.bin@0x10010000"});
    target("write with a key file", {"write", "--key-file", d + "key.txt", d + "raw.bin"});
    target("write at a fast rate", {"write", "--fast-baud", "1500000", d + "raw.bin"});
    target("verify: a difference", {"verify", d + "raw.bin"}, SimFaults(), 5);
    target("erase", {"erase", "0x10000000", "1"});
    target("boot", {"boot", "0x10000000"});
    target("otp-test", {"otp-test", "0x1F800000", "4"});
    target("uart at the rate in use", {"uart", "115200"});
    target("uart", {"uart", "230400", "--clock", "xtal24m"});
    target("run", {"run", d + "line.bljob"});
    target("run with an operator, a quota and a failing hook",
           {"run", d + "line.bljob", "--operator", "op", "--quota", "1", "--on-pass", "exit 4"});
    SimFaults refused;
    refused.errorCommand = Read;
    target("error status", {"reg-read", "0x40000000"}, refused, 1);
    SimFaults corrupt;
    corrupt.corruptAddress = FlashBaseAddress + 0x10;
    target("verification failed", {"write", "--verify", d + "raw.bin"}, corrupt, 5);
    SimFaults corruptInJob;
    corruptInJob.corruptAddress = FlashBaseAddress + 0x200;
    target("job failing on a device", {"run", d + "line.bljob"}, corruptInJob, 5);
    // A time-out; the diagnosis after the handshakes ran out, the engine's text too, would take
    // seconds of handshakes.
    SimFaults late;
    late.delayMs = 400;
    target("time-out", {"boot", "0x10000000"}, late, 3);
    target("register read unconfirmed", {"reg-read", "0x40000000"}, late, 7);
    SimFaults fastRefused;
    fastRefused.errorCommand = Write;
    target("fast rate refused", {"write", "--fast-baud", "1500000", d + "raw.bin"}, fastRefused);
}

void TestCliLanguage::everyLineInTheRunsLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, onTarget);
    QFETCH(SimFaults, faults);
    QFETCH(int, exitCode);

    for (const bool chinese : {true, false}) {
        CliRunner runner;
        runner.environment.insert(QStringLiteral("LANG"),
                                  chinese ? QStringLiteral("zh_CN.UTF-8") : QStringLiteral("C"));
        runner.environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath("state"));
        SimPort sim;
        QStringList given = arguments;
        if (onTarget) {
            QVERIFY(startTarget(sim, faults));
            given = QStringList{"-p", sim.slavePath()} + arguments;
            // For bootldr ports, which lists it.
            runner.environment.insert(QStringLiteral("BOOTLDR_PORTS"), sim.slavePath());
        }
        const CliRun run = runner.run(given);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        const QStringList lines =
            (run.out + QLatin1Char('\n') + run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty(), "the run said nothing");
        for (const QString &line : lines) {
            if (chinese) {
                QString text = line;
                text.remove(CodeSpan).remove(dir.path());
                const QRegularExpressionMatch english = EnglishPhrase.match(text);
                QVERIFY2(
                    !english.hasMatch(),
                    qPrintable(
                        QStringLiteral("Chinese run: '%1' in: %2").arg(english.captured(), line)));
            } else {
                QVERIFY2(!line.contains(ChineseText), qPrintable("English run: " + line));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestCliLanguage)
#include "tst_clilanguage.moc"
