// Retries that resume, through the real engine, link and pseudo-terminal to the line-emulating
// virtual target: 512 KiB downloaded at 1500000 baud with about one answer in a hundred lost,
// against the same download on a loss-free line. Prints the figures with the goal and MET or
// NOT MET.
#include "bench/benchutil.h"
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "protocol/commands.h"
#include "sim/simport.h"

#include <QTextStream>

#include <algorithm>

static QTextStream out(stdout);

namespace
{

constexpr qint32 Baud = 1500000;              // bits/s
constexpr int ImageSize = 512 * 1024;         // bytes
constexpr double LostShare = 0.01;            // answers lost
constexpr double GoalRatio = 1.2;             // lossy time against loss-free time
constexpr quint32 Seeds[] = {11, 23, 37, 41}; // one lossy run per seed

struct Figures {
    qint64 ns = -1;
    int retries = 0;
    int lost = 0; // requests the target left unanswered
    bool intact = false;
};

Figures downloadOnce(const FrameList &frames, const QByteArray &image, double lose, quint32 seed)
{
    Figures figures;
    SimPort sim;
    if (!sim.open())
        return figures;
    sim.withTarget([](SimTarget &t) { t.setUartRate(Baud); });
    sim.setLineEmulation(true);
    SimFaults faults;
    faults.loseAnswers = lose;
    faults.seed = seed;
    sim.setFaults(faults);
    sim.start();

    TaskEngine engine;
    QObject::connect(&engine, &TaskEngine::retrying, [&figures] { ++figures.retries; });
    BenchRun bench(engine);
    figures.ns = bench.run(frames, sim.slavePath(), Baud);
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
    const FrameList frames = buildDownloadFrames(LoadedImage{Flash, FlashBaseAddress, image}, 0);

    out << "512 KiB at " << Baud << " baud, " << frames.size() << " chunks, line emulated\n";
    QList<double> cleanMs;
    QList<double> lossyMs;
    bool intact = true;
    for (quint32 seed : Seeds) {
        const Figures clean = downloadOnce(frames, image, 0, seed);
        const Figures lossy = downloadOnce(frames, image, LostShare, seed);
        if (clean.ns < 0 || lossy.ns < 0)
            return 1;
        intact = intact && clean.intact && lossy.intact;
        cleanMs << clean.ns / 1e6;
        lossyMs << lossy.ns / 1e6;
        out << QString::asprintf("  seed %2u: loss-free %7.1f ms; %4.1f %% lost: %7.1f ms, %d "
                                 "answers lost, %d retries, memory %s\n",
                                 seed, clean.ns / 1e6, LostShare * 100, lossy.ns / 1e6, lossy.lost,
                                 lossy.retries, lossy.intact ? "intact" : "DIFFERS");
    }
    const double ratio = median(lossyMs) / median(cleanMs);
    out << QString::asprintf("median loss-free %.1f ms, median with lost answers %.1f ms: "
                             "%.2fx (goal: under %.1fx) %s\n",
                             median(cleanMs), median(lossyMs), ratio, GoalRatio,
                             ratio < GoalRatio ? "MET" : "NOT MET");
    out << "every byte in place after every run: " << (intact ? "MET" : "NOT MET") << "\n";
    out.flush();
    return 0;
}
