// bootldr, in-process, downloading to the virtual target with the line emulated, directly on
// its pseudo-terminal and through the real ser2net on 127.0.0.1 (rfc2217://), in one run:
// - the share of the wire reached at 115200 and at 1500000 baud, directly and through the
//   server; goal: through the server at least 0.97 of the direct share at 115200, 0.9 at 1500000;
// - through a relay that holds every byte 20 ms each way, at 115200: the share of the wire
//   (goal 0.75), with the round trip each chunk costs beside it (stop-and-wait: one per chunk).
// --quick uses 128 KiB instead of 512 KiB.
#include "bench/quietcli.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "sim/simport.h"
#include "tests/support/delayrelay.h"
#include "tests/support/serialserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace
{

QTextStream out(stdout);

constexpr qint64 BitsPerByte = 10; // 8N1
constexpr int RelayDelayMs = 20;   // each way

enum class Path { Direct, Server, Relay };

// One download of the image to a fresh target at baud, by the path given.
Timed download(Path path, qint32 baud, const QString &at)
{
    SimPort sim;
    if (!sim.open())
        return Timed();
    sim.withTarget([baud](SimTarget &t) {
        t.setUartRate(baud);
        return 0;
    });
    sim.setLineEmulation(true);
    sim.start();
    SerialServer server;
    std::unique_ptr<DelayRelay> relay;
    QString port = sim.slavePath();
    Timed timed;
    if (path != Path::Direct) {
        if (!server.start(SerialServer::Kind::Rfc2217, {sim.slavePath()}, baud, &timed.err))
            return timed;
        port = server.url(0);
        if (path == Path::Relay) {
            relay = std::make_unique<DelayRelay>(RelayDelayMs);
            if (!relay->start(quint16(port.section(QLatin1Char(':'), -1).toUInt())))
                return timed;
            port = QStringLiteral("rfc2217://127.0.0.1:%1").arg(relay->port());
        }
    }
    return runQuietly({"-p", port, "-b", QString::number(baud), "write", at});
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
    if (!SerialServer::available()) {
        out << "ser2net is not installed (scripts/setup.sh installs it)\n";
        return 1;
    }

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
    const DownloadPlan plan =
        planDownload({{Flash, FlashBaseAddress, image, bytes, std::nullopt, 0}}, DownloadOptions());
    qint64 wireBytes = 2 * HeaderSize;
    for (const Frame &frame : plan.frames.toList())
        wireBytes += frame.size() + HeaderSize;
    const int chunks = plan.frames.size();
    out << size / 1024 << " KiB image, " << chunks
        << " download frames; line emulated; ser2net on 127.0.0.1, rfc2217://\n";

    auto share = [&](Path path, qint32 baud, const QString &name, Timed *kept = nullptr) {
        const Timed timed = download(path, baud, at);
        if (timed.exitCode != 0) {
            out << name << " at " << baud << ": failed (" << timed.exitCode << "): " << timed.err
                << "\n";
            return 0.0;
        }
        const double wire = double(wireBytes * BitsPerByte) / baud;
        const double s = wire / timed.seconds;
        out << name << " at " << baud << ": " << timed.seconds << " s, wire " << wire
            << " s: share " << s << "\n";
        if (kept)
            *kept = timed;
        return s;
    };

    for (const qint32 baud : {115200, 1500000}) {
        const double direct = share(Path::Direct, baud, QStringLiteral("pseudo-terminal"));
        const double served = share(Path::Server, baud, QStringLiteral("through ser2net"));
        const double goal = baud == 115200 ? 0.97 : 0.9;
        const double ratio = direct > 0 ? served / direct : 0;
        out << "  through the server / direct at " << baud << ": " << ratio << " (goal " << goal
            << ": " << verdict(ratio >= goal) << ")\n";
    }

    Timed relayed;
    const double relayShare =
        share(Path::Relay, 115200, QStringLiteral("through a 20 ms relay and ser2net"), &relayed);
    const double wire = double(wireBytes * BitsPerByte) / 115200;
    const double perChunkMs = relayed.seconds > 0 ? (relayed.seconds - wire) * 1000 / chunks : 0;
    out << "  share of the wire " << relayShare << " (goal 0.75: " << verdict(relayShare >= 0.75)
        << "); time beyond the wire per chunk " << perChunkMs << " ms, against a round trip of "
        << 2 * RelayDelayMs << " ms through the relay\n";
    return 0;
}
