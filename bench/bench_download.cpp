// Image download through the real engine, link and pseudo-terminal to the virtual target:
// frames per second, the tool's overhead per frame, the share of the wire's limit reached with
// the line emulated at 115200 and 1500000 baud, and the peak memory of a 16 MiB image.
#include "bench/ackpeer.h"
#include "bench/benchutil.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "sim/simport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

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

static bool emulated(const QString &image, const QList<QByteArray> &frames, qint32 baud)
{
    SimPort sim;
    if (!sim.open())
        return false;
    sim.withTarget([baud](SimTarget &t) { t.setUartRate(baud); });
    sim.setLineEmulation(true);
    sim.start();
    TaskEngine engine;
    BenchRun bench(engine);
    const qint64 ns = bench.run(frames, sim.slavePath(), baud);
    if (ns < 0) {
        out << "  run at " << baud << " failed: " << bench.lastProblem << "\n";
        return false;
    }
    const double limitS = double(wireBits(frames)) / baud;
    out << "line emulated at " << baud << " baud: " << ns / 1e9 << " s against a wire limit of "
        << limitS << " s: " << limitS / (ns / 1e9) << " of the limit\n";
    Q_UNUSED(image);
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

    if (!quick && !emulated(image, frames, 115200))
        return 1;
    if (!emulated(image, frames, 1500000))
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
