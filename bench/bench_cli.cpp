// bootldr, the command-line tool, in-process against virtual targets with the line emulated:
// - a 512 KiB download at 115200 baud against the wire time of its frames (goal: 0.95 or more);
// - verifying 512 KiB at 115200 against the wire time of its frames (goal: 0.95 or more);
// - four targets at once against one (goal: at most 1.15 times as long);
// - the same download with --fast-baud 1500000, the switches included (goal: 10 times faster).
// --quick uses 128 KiB instead of 512 KiB.
#include "bench/quietcli.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "sim/simport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <vector>

namespace
{

QTextStream out(stdout);

constexpr qint64 BitsPerByte = 10; // 8N1
constexpr qint32 StartBaud = 115200;

// Runs bootldr with these arguments on fresh targets, one per port, and times the whole run.
Timed runOnTargets(int targets, const QStringList &arguments,
                   const std::function<void(SimTarget &)> &prepare = {})
{
    std::vector<std::unique_ptr<SimPort>> sims;
    QStringList ports;
    for (int i = 0; i < targets; ++i) {
        sims.push_back(std::make_unique<SimPort>());
        SimPort &sim = *sims.back();
        if (!sim.open())
            return Timed();
        if (prepare)
            sim.withTarget([&prepare](SimTarget &t) { prepare(t); });
        sim.setLineEmulation(true);
        sim.start();
        ports << QStringLiteral("-p") << sim.slavePath();
    }
    return runQuietly(ports + arguments);
}

// Bits on the wire for a run of these frames and the answers of the given data sizes, the
// handshake and its answer included.
qint64 wireBits(const QList<Frame> &frames, qint64 answerDataBytes)
{
    qint64 bytes = 2 * HeaderSize + answerDataBytes;
    for (const Frame &frame : frames)
        bytes += frame.size() + HeaderSize;
    return bytes * BitsPerByte;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int size = (quick ? 128 : 512) * 1024;

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("flash.bin"));
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; i += 4)
        *reinterpret_cast<quint32 *>(bytes.data() + i) = QRandomGenerator::global()->generate();
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
        return 1;
    file.close();
    const QString at = image + QStringLiteral("@0x10000000");

    DownloadOptions options;
    const DownloadPlan write =
        planDownload({{Flash, FlashBaseAddress, image, bytes, std::nullopt, 0}}, options);
    options.sendImages = false;
    options.verify = true;
    const DownloadPlan verify =
        planDownload({{Flash, FlashBaseAddress, image, bytes, std::nullopt, 0}}, options);
    out << size / 1024 << " KiB image, " << write.frames.size() << " download frames, "
        << verify.frames.size() << " read-backs; line emulated, starting at " << StartBaud
        << " baud\n";

    const Timed one = runOnTargets(1, {"write", at});
    if (one.exitCode != 0) {
        out << "the download failed: " << one.err << "\n";
        return 1;
    }
    const double writeWire = double(wireBits(write.frames.toList(), 0)) / StartBaud;
    const double writeShare = writeWire / one.seconds;
    out << "download at " << StartBaud << ": " << one.seconds << " s against a wire time of "
        << writeWire << " s: " << writeShare << " of it (goal 0.95: " << verdict(writeShare >= 0.95)
        << ")\n";

    const Timed check = runOnTargets(
        1, {"verify", at}, [&bytes](SimTarget &t) { t.writeMemory(FlashBaseAddress, bytes); });
    if (check.exitCode != 0) {
        out << "the verification failed: " << check.err << "\n";
        return 1;
    }
    const double verifyWire =
        double(wireBits(verify.frames.toList(), BodyChecksumSize * verify.frames.size() + size)) /
        StartBaud;
    const double verifyShare = verifyWire / check.seconds;
    out << "verify at " << StartBaud << ": " << check.seconds << " s against a wire time of "
        << verifyWire << " s: " << verifyShare
        << " of it (goal 0.95: " << verdict(verifyShare >= 0.95) << ")\n";

    const Timed four = runOnTargets(4, {"write", at});
    if (four.exitCode != 0) {
        out << "the download to four targets failed: " << four.err << "\n";
        return 1;
    }
    const double ratio = four.seconds / one.seconds;
    out << "four targets at once: " << four.seconds << " s, " << ratio
        << " times one target (goal at most 1.15: " << verdict(ratio <= 1.15) << ")\n";

    const Timed fast = runOnTargets(1, {"write", "--fast-baud", "1500000", at});
    if (fast.exitCode != 0) {
        out << "the download with --fast-baud failed: " << fast.err << "\n";
        return 1;
    }
    const double speedUp = one.seconds / fast.seconds;
    out << "--fast-baud 1500000: " << fast.seconds << " s with both switches, " << speedUp
        << " times faster (goal 10: " << verdict(speedUp >= 10) << ")\n";
    return 0;
}
