/*
 * Checks the texts made from a run's figures and the two bounded stores behind them. Progress
 * snapshots and run records are filled by hand and compared with whole expected strings, so
 * spacing, units and rounding are all part of the contract. The log is tested by adding entries
 * past its limit, the trace by feeding it link events with made-up times. No port or target is
 * involved, and the results do not depend on the clock.
 */
#include "operations/crc32.h"
#include "operations/runlog.h"
#include "operations/runsummary.h"
#include "operations/runtrace.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QtTest>

// The words about a run, as the window's status line and run log give them and bootldr may: the
// progress line, the end-of-run summary with its sizes, rate and CRC-32, the log's bounded lines
// and the trace of a run with its first and last frames.
class TestRunSummary : public QObject
{
    Q_OBJECT

private slots:
    void progressText_data();
    void progressText();
    void bytesText_data();
    void bytesText();
    void summaryLine_data();
    void summaryLine();
    void logLineAndImages();
    void crcOfKnownBytes();
    void logKeepsItsBound();
    void traceKeepsFirstAndLast();
    void traceOfAKeyedRunHidesPayloads();
};

namespace
{

PlannedImage image(const char *name, quint8 type, quint32 address, qint64 size, quint32 crc)
{
    return PlannedImage{QString::fromLatin1(name), type, address, size, crc};
}

// The time is in nanoseconds on the same scale as the first argument of RunTrace::start(); the
// tests start at 0, so it is also the time since the start.
LinkEvent linkEvent(LinkEvent::Kind kind, const QByteArray &bytes, qint64 ns)
{
    LinkEvent e;
    e.kind = kind;
    e.bytes = bytes;
    e.steadyNs = ns;
    return e;
}

} // namespace

void TestRunSummary::progressText_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate"); // bytes a second; 0 while unknown
    QTest::addColumn<double>("left"); // seconds; negative while unknown
    QTest::addColumn<QString>("text");

    // Sizes count in 1024s but rates in 1000s: 11200 bytes a second is 11.2 KB/s.
    QTest::newRow("download under way")
        << "write" << qint64(256 * 1024) << qint64(512 * 1024) << 11200.0 << 23.0
        << "烧录 256/512 KiB · 11.2 KB/s · 剩余 0:23";
    // An unknown rate and time left are dropped together with their separators, not shown as zero.
    QTest::newRow("rate not yet known")
        << "write" << qint64(0) << qint64(512 * 1024) << 0.0 << -1.0 << "烧录 0/512 KiB";
    QTest::newRow("read-back") << "verify" << qint64(3 * 1024 * 1024) << qint64(16 * 1024 * 1024)
                               << 146000.0 << 90.4 << "校验 3/16 MiB · 146.0 KB/s · 剩余 1:30";
    // The done part is cut, not rounded: 1000 / 1024 is 0.976 and shows as 0.9. The time left is
    // rounded, 5.6 s to 0:06.
    QTest::newRow("memory read") << "read" << qint64(1000) << qint64(65528) << 11520.0 << 5.6
                                 << "读取 0.9/64.0 KiB · 11.5 KB/s · 剩余 0:06";
    // Zero seconds left is a known value and is printed; a negative one means unknown.
    QTest::newRow("start after the images") << "run" << qint64(3000) << qint64(3000) << 300000.0
                                            << 0.0 << "运行 2.9/2.9 KiB · 300.0 KB/s · 剩余 0:00";
}

void TestRunSummary::progressText()
{
    QFETCH(QString, phase);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(double, left);
    QFETCH(QString, text);

    ProgressSnapshot s;
    s.phase = phase;
    s.doneBytes = done;
    s.totalBytes = total;
    s.bytesPerSecond = rate;
    s.secondsLeft = left;
    QCOMPARE(RunSummary::progressText(s), text);
    // The cancelled text keeps only what stands before the first separator, because rate and time
    // left mean nothing after a stop.
    QCOMPARE(RunSummary::cancelledText(s),
             QStringLiteral("已中断：") + text.section(QStringLiteral(" · "), 0, 0));
}

void TestRunSummary::bytesText_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("size"); // of total alone

    QTest::newRow("bytes") << qint64(3) << qint64(700) << "3/700 B"
                           << "700 B";
    // The total chooses the unit for both figures, and a total of whole units is shown without
    // decimals.
    QTest::newRow("whole KiB") << qint64(100 * 1024) << qint64(512 * 1024) << "100/512 KiB"
                               << "512 KiB";
    // 524287 / 1024 is 511.999; rounding would show 512/512 while a byte is still to come.
    QTest::newRow("never rounded up to the end")
        << qint64(512 * 1024 - 1) << qint64(512 * 1024) << "511/512 KiB"
        << "512 KiB";
    QTest::newRow("a part of a KiB") << qint64(1536) << qint64(4000) << "1.5/3.9 KiB"
                                     << "3.9 KiB";
    // The total is 1.5 MiB, so both figures get a decimal, even the done part that is exactly 1.
    QTest::newRow("MiB, not whole") << qint64(1024 * 1024) << qint64(1536 * 1024) << "1.0/1.5 MiB"
                                    << "1.5 MiB";
    QTest::newRow("16 MiB") << qint64(0) << qint64(16 * 1024 * 1024) << "0/16 MiB"
                            << "16 MiB";
}

void TestRunSummary::bytesText()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QFETCH(QString, size);
    QCOMPARE(RunSummary::bytesText(done, total), text);
    QCOMPARE(RunSummary::sizeText(total), size);
}

void TestRunSummary::summaryLine_data()
{
    QTest::addColumn<RunRecord>("record");
    QTest::addColumn<QString>("line");

    RunRecord download;
    download.kind = RunRecord::Kind::Download;
    download.images = {image("boot.bin", Flash, FlashBaseAddress, 32 * 1024, 1),
                       image("app.bin", Flash, FlashBaseAddress + 0x8000, 48 * 1024, 2),
                       image("data.bin", Ram, RamBaseAddress, 16 * 1024, 3)};
    download.verify = true;
    // With verification the 96 KiB of images pass twice, once written and once read back. The line
    // still gives the image size, not this total.
    download.totalBytes = 2 * 96 * 1024;
    download.doneBytes = download.totalBytes;
    download.seconds = 12.44;
    download.bytesPerSecond = 7800;
    QTest::newRow("download, verified")
        << download << "烧录完成：3 个镜像 96 KiB，12.4 s，7.8 KB/s，已校验";
    // Streaming a record into a row copies it, so the same variable can be changed for the next
    // row.
    download.verify = false;
    QTest::newRow("download, not verified")
        << download << "烧录完成：3 个镜像 96 KiB，12.4 s，7.8 KB/s，未校验";

    // A failed run shows how far it came in place of image count and rate: 34/256 KiB, and 3.06 s
    // as 3.1 s.
    RunRecord failed = download;
    failed.outcome = RunOutcome::TimedOut;
    failed.reason = QStringLiteral("操作超时");
    failed.totalBytes = 256 * 1024;
    failed.doneBytes = 34 * 1024;
    failed.seconds = 3.06;
    QTest::newRow("download timed out") << failed << "烧录失败：操作超时（34/256 KiB，3.1 s）";

    // The reason already says that the run was stopped and how far it came, so the line adds only
    // the time and no failure prefix.
    RunRecord stopped = download;
    stopped.outcome = RunOutcome::Cancelled;
    stopped.reason = QStringLiteral("已中断：烧录 256/512 KiB");
    stopped.seconds = 20;
    QTest::newRow("download stopped") << stopped << "已中断：烧录 256/512 KiB（20.0 s）";

    // No images and no byte totals are set, so neither size nor rate appears; after a refusal the
    // brackets hold the time alone.
    RunRecord erase;
    erase.kind = RunRecord::Kind::Erase;
    erase.seconds = 0.84;
    QTest::newRow("erase") << erase << "擦除完成，0.8 s";
    erase.outcome = RunOutcome::ErrorStatus;
    erase.reason = QStringLiteral("错误[3]：未知错误");
    QTest::newRow("erase refused") << erase << "擦除失败：错误[3]：未知错误（0.8 s）";

    RunRecord read;
    read.kind = RunRecord::Kind::MemoryRead;
    read.totalBytes = 65528;
    read.doneBytes = 65528;
    read.seconds = 5.9;
    read.bytesPerSecond = 11240;
    QTest::newRow("memory read") << read << "读取存储区完成：63.9 KiB，5.9 s，11.2 KB/s";
}

void TestRunSummary::summaryLine()
{
    QFETCH(RunRecord, record);
    QFETCH(QString, line);
    QCOMPARE(RunSummary::line(record), line);
}

// The log's line names the time, port, rate and retries; a download's images follow, each with
// its size and the CRC-32 of its bytes.
void TestRunSummary::logLineAndImages()
{
    RunRecord r;
    r.kind = RunRecord::Kind::Download;
    r.started = QDateTime(QDate(2026, 1, 5), QTime(14, 3, 12));
    r.port = QStringLiteral("/dev/ttyUSB0");
    r.baud = 115200;
    r.retries = 2;
    r.seconds = 1;
    // The checksum is printed as the record carries it; the name and size here have no real bytes
    // behind them. 1500 / 1024 is 1.46 and is cut to 1.4.
    r.images = {image("app_0x2000.bin", Flash, FlashBaseAddress + 0x2000, 1500, 0xCBF43926)};
    QCOMPARE(RunSummary::logLine(r),
             QStringLiteral("14:03:12  /dev/ttyUSB0 115200  烧录完成：1 个镜像 1.4 KiB，1.0 s，"
                            "未校验；重试 2 次"));
    QCOMPARE(RunSummary::imageLines(r),
             QStringList{QStringLiteral(
                 "    app_0x2000.bin：FLASH 0x10002000，1.4 KiB（1500 字节），CRC-32 0xCBF43926")});
    // An empty port gets a placeholder, so the line keeps its columns.
    r.port.clear();
    QVERIFY(RunSummary::logLine(r).contains(QStringLiteral("  未选择串口 115200  ")));
}

void TestRunSummary::crcOfKnownBytes()
{
    // This is the standard check value of the CRC-32 used by zlib and Ethernet; a wrong
    // polynomial, bit order or final inversion would change it.
    QCOMPARE(crc32(QByteArray("123456789")), quint32(0xCBF43926));
    QCOMPARE(crc32(QByteArray()), quint32(0));
    // Zeros give a non-zero result because the register starts with all ones, so runs of zeros of
    // different lengths can be told apart.
    QCOMPARE(crc32(QByteArray(32, '\0')), quint32(0x190A55AD));
}

// The oldest entries go first, whole; every day starts with its date.
void TestRunSummary::logKeepsItsBound()
{
    // The bound counts lines, not entries, and date lines count too.
    RunLog log(5);
    const QDateTime day1(QDate(2026, 1, 5), QTime(23, 59, 0));
    const QDateTime day2(QDate(2026, 1, 6), QTime(0, 1, 0));
    // add() returns just the lines it appended, here the date line and the entry.
    QCOMPARE(log.add(day1, QStringLiteral("a")),
             (QStringList{QStringLiteral("—— 2026-01-05 ——"), QStringLiteral("23:59:00  a")}));
    // The same day needs no new date line: two lines more make four. The next entry brings its own
    // date line, which would make six, so the first two lines go and four remain.
    log.add(day1, QStringLiteral("b"), {QStringLiteral("    b1")});
    QCOMPARE(log.lineCount(), 4);
    log.add(day2, QStringLiteral("c"));
    // Six would be too many: the first entry (with its date line) is gone.
    QCOMPARE(log.lines(),
             (QStringList{QStringLiteral("23:59:00  b"), QStringLiteral("    b1"),
                          QStringLiteral("—— 2026-01-06 ——"), QStringLiteral("00:01:00  c")}));
    QCOMPARE(log.text(), log.lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    log.clear();
    QCOMPARE(log.lineCount(), 0);
    // Clearing also forgets the last date, so the next entry writes its date line again.
    QCOMPARE(log.add(day2, QStringLiteral("d")).size(), 2);
}

// A long run keeps its first and last frames; the answer after the gap is still named after its
// request.
void TestRunSummary::traceKeepsFirstAndLast()
{
    RunTrace trace;
    trace.start(0, false);
    // This makes twice as many events as the trace keeps, so a gap in the middle is certain.
    const int reads = RunTrace::HeadEvents + RunTrace::TailEvents; // two events each
    for (int i = 0; i < reads; ++i) {
        // Request i is sent at 2 * i ms and answered 1 ms later.
        trace.add(linkEvent(LinkEvent::Kind::Sent, registerReadRequest(quint32(i), 31, 0),
                            qint64(i) * 2000000));
        trace.add(linkEvent(LinkEvent::Kind::Received, QByteArray(20, '\0'),
                            qint64(i) * 2000000 + 1000000));
    }
    // A last request without its answer: the first event kept at the end is an answer.
    trace.add(linkEvent(LinkEvent::Kind::Sent, handshakeRequest(), qint64(reads) * 2000000));
    QCOMPARE(trace.eventCount(), qint64(2 * reads + 1));
    const QStringList lines = trace.lines();
    QCOMPARE(lines.size(), RunTrace::HeadEvents + RunTrace::TailEvents + 1);
    QVERIFY2(lines.first().contains(QStringLiteral("-> register-read")), qPrintable(lines.first()));
    // One line stands for the gap, so size() - 1 events were kept and the rest of the 2 * reads +
    // 1 must be reported as left out.
    QCOMPARE(lines.at(RunTrace::HeadEvents),
             QStringLiteral("…… 略去 %1 条 ……").arg(2 * reads + 1 - (lines.size() - 1)));
    // The request of this answer fell into the gap, so its name has to be remembered apart from
    // the frames that are kept.
    QVERIFY2(lines.at(RunTrace::HeadEvents + 1).contains(QStringLiteral("<- register-read")),
             qPrintable(lines.at(RunTrace::HeadEvents + 1)));
    // reads * 2000000 ns is reads * 2.0 ms, printed ten characters wide with three decimals.
    QCOMPARE(lines.last(), QStringLiteral("%1 ms  -> handshake  param 0x0000  12 bytes: ")
                                   .arg(reads * 2.0, 10, 'f', 3) +
                               QString::fromLatin1(handshakeRequest().toHex(' ').toUpper()));

    // Starting again discards the events of the run before.
    trace.start(0, false);
    QVERIFY(trace.isEmpty());
    QVERIFY(trace.lines().isEmpty());
}

void TestRunSummary::traceOfAKeyedRunHidesPayloads()
{
    const QByteArray chunk(64, '\x11');
    const Frame frame = downloadChunkRequest(Flash, true, FlashBaseAddress, chunk);
    RunTrace trace;
    // The second argument marks the run as keyed. The payload is all 0x11, so a shown payload
    // would contain "11 11".
    trace.start(0, true);
    trace.add(linkEvent(LinkEvent::Kind::Sent, frame, 0));
    const QString line = trace.lines().first();
    QVERIFY2(!line.contains(QStringLiteral("11 11")), qPrintable(line));
    QVERIFY2(line.contains(QStringLiteral("not shown: keyed data")), qPrintable(line));
    // The same frame in a run without a key must show its bytes; this proves that the search above
    // could have found them.
    trace.start(0, false);
    trace.add(linkEvent(LinkEvent::Kind::Sent, frame, 0));
    QVERIFY(trace.lines().first().contains(QStringLiteral("11 11")));
}

QTEST_MAIN(TestRunSummary)
#include "tst_runsummary.moc"
