// Image download through the real engine, link and pseudo-terminal to the virtual target:
// frames per second, the tool's overhead per frame, the share of the wire's limit reached with
// the line emulated at 115200 and 1500000 baud, and the peak memory of a 16 MiB image.
#include "bench/ackpeer.h"
#include "bench/benchutil.h"
#include "link/linkevent.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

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

// Bits on the wire for a run of these frames: every request and its 12-byte answer, 10 bits a
// byte, the handshake included.
static qint64 wireBits(const QList<QByteArray> &frames)
{
    qint64 bytes = 2 * HeaderSize;
    for (const QByteArray &f : frames)
        bytes += f.size() + HeaderSize;
    return bytes * 10;
}

// Median and 95th percentile of a list of figures.
static QPair<double, double> spread(QList<double> values)
{
    if (values.isEmpty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    return {values.at(values.size() / 2), values.at(values.size() * 95 / 100)};
}

// A run against the line-emulating target: the share of the wire's limit reached, the tool's
// turnaround (an answer's last byte written to the next request's first byte read, on the
// target's side) and how late the target itself was.
static bool emulated(const QList<QByteArray> &frames, qint32 baud, int latencyMs, bool exact,
                     double goal)
{
    SimPort sim;
    if (!sim.open())
        return false;
    sim.withTarget([baud](SimTarget &t) { t.setUartRate(baud); });
    sim.setLineEmulation(true);
    sim.setExactTiming(exact);
    SimFaults faults;
    faults.latencyMs = latencyMs;
    sim.setFaults(faults);
    sim.start();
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
    const double limitS = double(wireBits(frames)) / baud;
    const double share = limitS / (ns / 1e9);
    out << "line emulated at " << baud << " baud" << (exact ? ", exact target" : "")
        << (latencyMs ? QStringLiteral(", adapter latency %1 ms").arg(latencyMs) : QString())
        << ": " << ns / 1e9 << " s against a wire limit of " << limitS << " s: " << share
        << " of the limit";
    if (goal > 0)
        out << " (goal: at least " << goal << (share >= goal ? ", met)" : ", NOT MET)");
    out << "\n";

    QList<double> toolUs;
    for (int i = 0; i + 1 < writtenNs.size() && i < takenNs.size(); ++i)
        toolUs << (writtenNs.at(i + 1) - takenNs.at(i)) / 1e3;
    const auto own = spread(toolUs);
    out << "  the tool's own turnaround (answer taken to next frame written, on the link's "
        << "thread): median " << own.first << " us, 95th percentile " << own.second << " us"
        << (own.first < 100 ? " (goal: under 100 us, met)" : " (goal: under 100 us, NOT MET)")
        << "\n";
    QList<double> turnaroundUs;
    const QList<SimExchange> log = sim.exchanges();
    for (int i = 1; i < log.size(); ++i)
        turnaroundUs << (log.at(i).firstByteSeenNs - log.at(i - 1).answeredNs) / 1e3;
    const auto t = spread(turnaroundUs);
    const SimPort::Lateness late = sim.lateness();
    out << "  round trip seen by the target (answer written to next request read, both "
        << "pseudo-terminal crossings included): median " << t.first << " us, 95th percentile "
        << t.second << " us" << (latencyMs ? " (latency included)" : "")
        << "; target late by at most " << late.maxNs / 1e3 << " us, on average "
        << (late.answers ? late.totalNs / 1e3 / late.answers : 0.0) << " us\n";
    return true;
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
        << " of the limit (goal: at least 0.95, " << (share >= 0.95 ? "met" : "NOT MET") << ")\n";
    return true;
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
        out << "no line emulation: " << frames.size() / ((ns - connectedNs) / 1e9) << " frames/s, "
            << perFrameUs << " us a frame (link, pseudo-terminal and target"
            << " included)\n";
        QFile f(image);
        f.open(QIODevice::ReadOnly);
        const QByteArray arrived =
            sim.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 512 * 1024); });
        out << "  image arrived intact: " << (arrived == f.readAll() ? "yes" : "NO") << "\n";
    }

    if (!quick && !emulated(frames, 115200, 0, true, 0.95))
        return 1;
    if (!quick) {
        QFile file(image);
        file.open(QIODevice::ReadOnly);
        if (!verifyEmulated(file.readAll(), 115200))
            return 1;
    }
    if (!emulated(frames, 1500000, 0, false, 0))
        return 1;
    if (!emulated(frames, 1500000, 0, true, 0.97))
        return 1;
    // What the driver's low-latency mode is worth: a USB bridge's latency timer at 1 and 16 ms.
    for (int latency : {1, 16})
        if (!emulated(frames, 1500000, latency, true, 0))
            return 1;

    {
        const QString big = writeImage(dir, QStringLiteral("big.bin"), 16 * 1024 * 1024);
        AckPeer peer;
        TaskEngine engine;
        BenchRun bench(engine);
        const qint64 idleKiB = procStatusKiB("VmRSS:");
        QList<Frame> bigFrames = buildDownloadFrames(FlashBaseAddress, Flash, big, 0x5A5AA5A5);
        const int count = bigFrames.size();
        const qint64 ns = bench.run(bigFrames, peer.slavePath(), 115200);
        const qint64 peakKiB = procStatusKiB("VmHWM:");
        if (ns < 0) {
            out << "16 MiB run failed: " << bench.lastProblem << "\n";
            return 1;
        }
        out << "16 MiB image, " << count << " frames sent in " << ns / 1e9 << " s: peak "
            << (peakKiB - idleKiB) / 1024.0 << " MiB above the idle process ("
            << (peakKiB - idleKiB) / (16.0 * 1024) << " times the image)\n";
    }
    return 0;
}
