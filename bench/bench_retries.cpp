// Retries that resume, through the real engine, link and pseudo-terminal to the line-emulating
// virtual target: 512 KiB downloaded at 1500000 baud with about one answer in a hundred lost,
// against the same download on a loss-free line, with and without verification, on the virtual
// target's own behaviour and on a target whose first chunk erases the block it falls in. An image
// that went on after a lost answer is read back whole before it counts, so a lossy download
// without verification reads the image once more. Prints the figures with the goal and MET or
// NOT MET.
#include "bench/benchutil.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "sim/simbehaviour.h"
#include "sim/simport.h"

#include <QTextStream>

#include <algorithm>

static QTextStream out(stdout);

namespace
{

constexpr qint32 Baud = 1500000;          // bits/s
constexpr int ImageSize = 512 * 1024;     // bytes
constexpr double LostShare = 0.01;        // answers lost
constexpr double GoalRatio = 1.2;         // lossy time against loss-free time
constexpr quint32 Seeds[] = {11, 23, 37}; // one lossy run per seed

struct Figures {
    qint64 ns = -1;
    int retries = 0;
    int lost = 0; // requests the target left unanswered
    bool intact = false;
};

Figures downloadOnce(const DownloadPlan &plan, const QByteArray &image, const SimBehaviour &target,
                     double lose, quint32 seed)
{
    Figures figures;
    SimPort sim;
    if (!sim.open())
        return figures;
    sim.withTarget([](SimTarget &t) { t.setUartRate(Baud); });
    sim.setBehaviour(target);
    sim.setLineEmulation(true);
    SimFaults faults;
    faults.loseAnswers = lose;
    faults.seed = seed;
    sim.setFaults(faults);
    sim.start();

    TaskEngine engine;
    QObject::connect(&engine, &TaskEngine::retrying, [&figures] { ++figures.retries; });
    BenchRun bench(engine);
    TaskRun run;
    run.frames = plan.frames;
    run.readBacks = plan.readBacks;
    run.portName = sim.slavePath();
    run.baud = Baud;
    figures.ns = bench.run(run);
    if (figures.ns < 0)
        out << "  run failed: " << bench.lastProblem << "\n";
    sim.stop();
    for (const SimExchange &e : sim.exchanges())
        figures.lost += e.answered() ? 0 : 1;
    figures.intact =
        sim.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, ImageSize); }) == image;
    return figures;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QByteArray image(ImageSize, Qt::Uninitialized);
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char((i * 13 + i / 509) & 0xFF);
    DownloadImage flash;
    flash.type = Flash;
    flash.address = FlashBaseAddress;
    flash.bytes = image;
    SimBehaviour erasing;
    erasing.firstChunkErases = true;

    bool intact = true;
    out << "512 KiB at " << Baud << " baud, 512 chunks, line emulated, " << LostShare * 100
        << " % of the answers lost\n";
    for (const bool verify : {true, false}) {
        DownloadOptions options;
        options.verify = verify;
        const DownloadPlan plan = planDownload({flash}, options);
        for (const bool erases : {false, true}) {
            QList<double> cleanMs;
            QList<double> lossyMs;
            const SimBehaviour target = erases ? erasing : SimBehaviour();
            const QString kind = QStringLiteral("%1, %2").arg(
                verify ? QStringLiteral("with verification")
                       : QStringLiteral("without verification"),
                erases ? QStringLiteral("a target whose first chunk erases its block")
                       : QStringLiteral("the virtual target's own behaviour"));
            out << kind << ":\n";
            for (quint32 seed : Seeds) {
                const Figures clean = downloadOnce(plan, image, target, 0, seed);
                const Figures lossy = downloadOnce(plan, image, target, LostShare, seed);
                if (clean.ns < 0 || lossy.ns < 0)
                    return 1;
                intact = intact && clean.intact && lossy.intact;
                cleanMs << clean.ns / 1e6;
                lossyMs << lossy.ns / 1e6;
                out << QString::asprintf("  seed %2u: loss-free %7.1f ms; lossy %7.1f ms, %d "
                                         "answers lost, %d retries, memory %s\n",
                                         seed, clean.ns / 1e6, lossy.ns / 1e6, lossy.lost,
                                         lossy.retries, lossy.intact ? "intact" : "DIFFERS");
            }
            const double ratio = median(lossyMs) / median(cleanMs);
            if (verify && !erases)
                out << QString::asprintf("  median loss-free %.1f ms, median with lost answers "
                                         "%.1f ms: %.2fx (goal: under %.1fx) %s\n",
                                         median(cleanMs), median(lossyMs), ratio, GoalRatio,
                                         ratio < GoalRatio ? "MET" : "NOT MET");
            else
                out << QString::asprintf("  median loss-free %.1f ms, median with lost answers "
                                         "%.1f ms: %.2fx (for information)\n",
                                         median(cleanMs), median(lossyMs), ratio);
        }
    }
    out << "every byte in place after every run: " << (intact ? "MET" : "NOT MET") << "\n";
    out.flush();
    return 0;
}
