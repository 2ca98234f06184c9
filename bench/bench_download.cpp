// Image download through the real engine, link and pseudo-terminal to the virtual target:
// frames per second; the share of the wire's limit reached against the exactly timed target at
// 115200 and 1500000 baud; at 1500000 the turnaround next to that of a bare POSIX client doing
// the same exchange (the floor this machine allows), as a ratio; verification by read-back; the
// peak memory of a 16 MiB image in the engine and in the bootldr program. Every figure is
// printed with its goal and MET or NOT MET, or marked as for information.
#include "bench/ackpeer.h"
#include "bench/bareclient.h"
#include "bench/benchutil.h"
#include "link/linkevent.h"
#include "operations/download.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

static QTextStream out(stdout);

static QString writeImage(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        for (int i = 0; i < block.size(); i += 4)
            *reinterpret_cast<quint32 *>(block.data() + i) = QRandomGenerator::global()->generate();
        f.write(block.constData(), qMin<qint64>(left, block.size()));
    }
    return path;
}

// What one run against the line-emulating target showed: the share of the wire's limit
// reached, and the turnaround seen by the target (an answer's last byte written to the next
// request's first byte read: both pseudo-terminal crossings and the client's own time).
struct LineFigures {
    double share = 0;
    double turnaroundUs = 0; // median
    double turnaroundP99Us = 0;
    double ownUs = 0; // the tool's own time on its link thread, median (0 for the bare client)
};

static QPair<double, double> medianAndP99(QList<double> values)
{
    if (values.isEmpty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    return {values.at(values.size() / 2), values.at(values.size() * 99 / 100)};
}

static LineFigures turnaroundsOf(const SimPort &sim)
{
    LineFigures figures;
    QList<double> turnaroundUs;
    const QList<SimExchange> log = sim.exchanges();
    for (int i = 1; i < log.size(); ++i)
        turnaroundUs << (log.at(i).firstByteSeenNs - log.at(i - 1).answeredNs) / 1e3;
    const auto t = medianAndP99(turnaroundUs);
    figures.turnaroundUs = t.first;
    figures.turnaroundP99Us = t.second;
    return figures;
}

static bool openTarget(SimPort &sim, qint32 baud, int latencyMs, bool exact)
{
    if (!sim.open())
        return false;
    sim.withTarget([baud](SimTarget &t) { t.setUartRate(baud); });
    sim.setLineEmulation(true);
    sim.setExactTiming(exact);
    SimFaults faults;
    faults.latencyMs = latencyMs;
    sim.setFaults(faults);
    sim.start();
    return true;
}

// The tool: the real engine and link.
static bool toolRun(const FrameList &frames, qint32 baud, int latencyMs, bool exact,
                    LineFigures *figures)
{
    SimPort sim;
    if (!openTarget(sim, baud, latencyMs, exact))
        return false;
    TaskEngine engine;
    BenchRun bench(engine);
    // The link's own record of when it took each answer and wrote the next frame.
    QList<qint64> takenNs;
    QList<qint64> writtenNs;
    engine.setTracing(true);
    QObject::connect(&engine, &TaskEngine::traced, [&](const LinkEvent &event) {
        if (event.kind == LinkEvent::Kind::Received)
            takenNs << event.steadyNs;
        else if (event.kind == LinkEvent::Kind::Sent)
            writtenNs << event.steadyNs;
    });
    const qint64 ns = bench.run(frames, sim.slavePath(), baud);
    if (ns < 0) {
        out << "  run at " << baud << " failed: " << bench.lastProblem << "\n";
        return false;
    }
    QCoreApplication::processEvents(); // the last trace events
    sim.stop();
    *figures = turnaroundsOf(sim);
    // The exchanges of the connection (handshake, barrier) are part of the run and its limit.
    qint64 bits = 0;
    for (const SimExchange &e : sim.exchanges())
        bits += 10 * qint64(e.request.size() + e.response.size());
    figures->share = double(bits) / baud / (ns / 1e9);
    QList<double> own;
    for (int i = 0; i + 1 < writtenNs.size() && i < takenNs.size(); ++i)
        own << (writtenNs.at(i + 1) - takenNs.at(i)) / 1e3;
    figures->ownUs = medianAndP99(own).first;
    return true;
}

// The floor: a bare POSIX client doing the same stop-and-wait exchange.
static bool bareRun(const QList<QByteArray> &frames, qint32 baud, LineFigures *figures)
{
    SimPort sim;
    if (!openTarget(sim, baud, 0, true))
        return false;
    QList<QByteArray> all = QList<QByteArray>{handshakeRequest()} + frames;
    std::vector<const unsigned char *> pointers;
    std::vector<int> sizes;
    for (const QByteArray &f : all) {
        pointers.push_back(reinterpret_cast<const unsigned char *>(f.constData()));
        sizes.push_back(f.size());
    }
    QElapsedTimer clock;
    clock.start();
    const int answered = bare_run(QFile::encodeName(sim.slavePath()).constData(), baud,
                                  pointers.data(), sizes.data(), int(all.size()));
    const qint64 ns = clock.nsecsElapsed();
    if (answered != all.size()) {
        out << "  the bare client failed after " << answered << " frames\n";
        return false;
    }
    sim.stop();
    *figures = turnaroundsOf(sim);
    qint64 bits = 0;
    for (const SimExchange &e : sim.exchanges())
        bits += 10 * qint64(e.request.size() + e.response.size());
    figures->share = double(bits) / baud / (ns / 1e9);
    return true;
}

// Holds the calling thread, and every thread it starts meanwhile, on the processor it runs on;
// gives the old set back at the end.
class OneProcessor
{
public:
    OneProcessor()
    {
        CPU_ZERO(&previous);
        if (::sched_getaffinity(0, sizeof previous, &previous) != 0 || CPU_COUNT(&previous) < 2)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor()
    {
        if (pinned)
            ::sched_setaffinity(0, sizeof previous, &previous);
    }
    bool held() const { return pinned; }

private:
    cpu_set_t previous;
    bool pinned = false;
};

static QString verdict(bool met)
{
    return met ? QStringLiteral("MET") : QStringLiteral("NOT MET");
}

// Reading 512 KiB back for verification against the line-emulating target at 115200: the share
// of the wire's limit reached.
static bool verifyEmulated(const QByteArray &image, qint32 baud)
{
    SimPort sim;
    if (!sim.open())
        return false;
    sim.withTarget([&](SimTarget &t) {
        t.setUartRate(baud);
        t.writeMemory(FlashBaseAddress, image);
    });
    sim.setLineEmulation(true);
    sim.setExactTiming(true);
    sim.start();

    TaskRun run;
    run.portName = sim.slavePath();
    run.baud = baud;
    const int chunk = MaxMemoryReadWords * 4; // bytes in one response
    qint64 bytes = 2 * HeaderSize;            // the handshake and its answer
    for (int offset = 0; offset < image.size(); offset += chunk) {
        const QByteArray expected = image.mid(offset, chunk);
        const quint32 address = FlashBaseAddress + quint32(offset);
        run.readBacks.append({int(run.frames.size()), address, expected});
        run.frames.append(memoryReadRequest(address, quint16(expected.size() / 4)));
        bytes += run.frames.last().size() + DataOffset + expected.size();
    }
    TaskEngine engine;
    QEventLoop loop;
    QElapsedTimer clock;
    QString result;
    qint64 ns = -1;
    QObject::connect(&engine, &TaskEngine::showMessage, [&](const QString &text) {
        if (text.startsWith(QStringLiteral("校验")) && !text.startsWith(QStringLiteral("校验 ")))
            result = text;
    });
    QObject::connect(&engine, &TaskEngine::runFinished, [&](RunOutcome outcome, const QString &) {
        if (outcome == RunOutcome::Completed)
            ns = clock.nsecsElapsed();
        loop.quit();
    });
    clock.start();
    engine.startTaskRun(run);
    loop.exec();
    if (ns < 0 || result != QStringLiteral("校验成功")) {
        out << "  verification at " << baud << " failed: " << result << "\n";
        return false;
    }
    const double limitS = double(bytes * 10) / baud;
    const double share = limitS / (ns / 1e9);
    out << "verifying 512 KiB by read-back, line emulated at " << baud << " baud: " << ns / 1e9
        << " s against a wire limit of " << limitS << " s: " << share
        << " of the limit (goal: at least 0.95): " << verdict(share >= 0.95) << "\n";
    return true;
}

// Peak resident memory (KiB) of the bootldr program writing a file, or -1.
static qint64 programPeakKiB(const QString &file, const QString &port)
{
    QProcess program;
    program.start(QStringLiteral(BOOTLDR_EXECUTABLE),
                  {"-q", "-p", port, "write", file + QStringLiteral("@0x1000")});
    if (!program.waitForFinished(600000) || program.exitCode() != 0) {
        out << "bootldr write failed: " << program.readAllStandardError() << "\n";
        return -1;
    }
    rusage usage;
    if (::getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return -1;
    return usage.ru_maxrss; // the largest of the children so far: run the small one first
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    QTemporaryDir dir;
    const QString image = writeImage(dir, QStringLiteral("flash.bin"), 512 * 1024);
    const QList<QByteArray> frames = buildDownloadFrames(FlashBaseAddress, Flash, image, 0);
    out << "512 KiB Flash image: " << frames.size() << " frames\n";

    {
        SimPort sim;
        if (!sim.open())
            return 1;
        sim.start();
        TaskEngine engine;
        BenchRun bench(engine);
        qint64 connectedNs = 0;
        const qint64 ns = bench.run(frames, sim.slavePath(), 115200, &connectedNs);
        if (ns < 0) {
            out << "run failed: " << bench.lastProblem << "\n";
            return 1;
        }
        const double perFrameUs = (ns - connectedNs) / 1e3 / frames.size();
        QFile f(image);
        f.open(QIODevice::ReadOnly);
        const QByteArray arrived =
            sim.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 512 * 1024); });
        out << "no line emulation: " << frames.size() / ((ns - connectedNs) / 1e9) << " frames/s, "
            << perFrameUs
            << " us a frame, link, pseudo-terminal and target included (for information); "
            << "image arrived intact (goal): " << verdict(arrived == f.readAll()) << "\n";
    }

    if (!quick) {
        LineFigures slow;
        if (!toolRun(frames, 115200, 0, true, &slow))
            return 1;
        out << "115200 baud, exact target: " << slow.share
            << " of the wire (goal: at least 0.99): " << verdict(slow.share >= 0.99) << "\n";
        QFile file(image);
        file.open(QIODevice::ReadOnly);
        if (!verifyEmulated(file.readAll(), 115200))
            return 1;
    }

    // The floor this machine allows against the exactly timed target at 1500000 baud: the bare
    // client and the tool run in turns, a pair at a time, so that both meet the same state of
    // the machine (on a virtual machine the host's load shifts from second to second). The
    // figure is the median over the pairs of the tool's median turnaround over the bare
    // client's. The same, with the whole process held on one processor, shows each client's own
    // path without the cost of waking a thread on another processor.
    constexpr qint32 Fast = 1500000;
    const int pairs = quick ? 3 : 7;
    QList<LineFigures> bare;
    QList<LineFigures> tool;
    QList<double> pairRatios;
    for (int i = 0; i < pairs; ++i) {
        LineFigures b;
        LineFigures t;
        if (!bareRun(frames, Fast, &b) || !toolRun(frames, Fast, 0, true, &t))
            return 1;
        bare << b;
        tool << t;
        pairRatios << t.turnaroundUs / b.turnaroundUs;
    }
    QList<double> onePairRatios;
    QList<double> oneBare;
    QList<double> oneTool;
    {
        OneProcessor pinned;
        for (int i = 0; pinned.held() && i < 3; ++i) {
            LineFigures b;
            LineFigures t;
            if (!bareRun(frames, Fast, &b) || !toolRun(frames, Fast, 0, true, &t))
                return 1;
            oneBare << b.turnaroundUs;
            oneTool << t.turnaroundUs;
            onePairRatios << t.turnaroundUs / b.turnaroundUs;
        }
    }
    auto column = [](const QList<LineFigures> &runs, double LineFigures::*field) {
        QList<double> values;
        for (const LineFigures &f : runs)
            values << f.*field;
        return values;
    };
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.at(v.size() / 2);
    };
    auto minMedMax = [&median](QList<double> v) {
        std::sort(v.begin(), v.end());
        return QStringLiteral("%1 / %2 / %3")
            .arg(v.first(), 0, 'f', 3)
            .arg(median(v), 0, 'f', 3)
            .arg(v.last(), 0, 'f', 3);
    };
    const QList<double> toolShare = column(tool, &LineFigures::share);
    const double ratio = median(pairRatios);
    out << "1500000 baud, exact target, " << pairs
        << " runs of each in turns (min / median / max):\n"
        << "  share of the wire: bare client " << minMedMax(column(bare, &LineFigures::share))
        << ", tool " << minMedMax(toolShare)
        << " (goal: tool median at least 0.97): " << verdict(median(toolShare) >= 0.97) << "\n"
        << "  turnaround seen by the target, answer out to next request in, median: bare client "
        << minMedMax(column(bare, &LineFigures::turnaroundUs)) << " us, tool "
        << minMedMax(column(tool, &LineFigures::turnaroundUs))
        << " us; 99th percentile: bare client "
        << minMedMax(column(bare, &LineFigures::turnaroundP99Us)) << " us, tool "
        << minMedMax(column(tool, &LineFigures::turnaroundP99Us)) << " us\n"
        << "  tool's turnaround over the bare client's, run for run: " << minMedMax(pairRatios)
        << " (goal: median at most 1.2): " << verdict(ratio <= 1.2) << "\n"
        << "  of which the tool's own time on its link thread, answer taken to next frame "
        << "written: median " << median(column(tool, &LineFigures::ownUs))
        << " us (for information)\n";
    if (!onePairRatios.isEmpty())
        out << "  the same on one processor, three runs of each: turnaround bare client "
            << minMedMax(oneBare) << " us, tool " << minMedMax(oneTool) << " us; ratio "
            << minMedMax(onePairRatios) << " (for information)\n";

    // What the driver's low-latency mode is worth: a USB bridge's latency timer at 1 and 16 ms.
    if (!quick) {
        for (int latency : {1, 16}) {
            LineFigures held;
            if (!toolRun(frames, Fast, latency, true, &held))
                return 1;
            out << "1500000 baud with an adapter holding answers " << latency
                << " ms: " << held.share << " of the wire (for information)\n";
        }
    }

    {
        // One copy of the image: the engine in this process, then the program.
        const QString big = writeImage(dir, QStringLiteral("big.bin"), 16 * 1024 * 1024);
        AckPeer peer;
        auto engine = std::make_unique<TaskEngine>();
        BenchRun bench(*engine);
        const qint64 idleKiB = procStatusKiB("VmRSS:");
        qint64 ns;
        {
            DownloadImage flash;
            flash.type = Ram;
            flash.address = RamBaseAddress;
            flash.path = big;
            DownloadOptions options;
            options.key = 0x5A5AA5A5;
            const DownloadPlan plan = planDownload({flash}, options);
            ns = bench.run(plan.frames, peer.slavePath(), 115200);
        }
        const qint64 peakKiB = procStatusKiB("VmHWM:");
        if (ns < 0) {
            out << "16 MiB run failed: " << bench.lastProblem << "\n";
            return 1;
        }
        const double times = (peakKiB - idleKiB) / (16.0 * 1024);
        out << "16 MiB keyed image through the engine in " << ns / 1e9 << " s: peak "
            << (peakKiB - idleKiB) / 1024.0 << " MiB above the idle process, " << times
            << " times the image (goal: at most 1.5): " << verdict(times <= 1.5) << "\n";

        engine.reset(); // the port is free for the program
        const QString small = writeImage(dir, QStringLiteral("small.bin"), 64 * 1024);
        const qint64 smallKiB = programPeakKiB(small, peer.slavePath());
        const qint64 bigKiB = programPeakKiB(big, peer.slavePath());
        if (smallKiB < 0 || bigKiB < 0) {
            out << "bootldr write failed\n";
            return 1;
        }
        const double programTimes = (bigKiB - smallKiB) / (16.0 * 1024);
        out << "bootldr write of 16 MiB: peak " << bigKiB / 1024.0 << " MiB, "
            << (bigKiB - smallKiB) / 1024.0 << " MiB above a 64 KiB write, " << programTimes
            << " times the image (goal: at most 1.5): " << verdict(programTimes <= 1.5) << "\n";
    }
    return 0;
}
