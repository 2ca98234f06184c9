// A station of 16 sockets on virtual targets (line speed, 115200 bits/s), 20 boards each, the
// job a small verified download with serial numbers and a report; each board is swapped for a
// fresh one as soon as its verdict is in (pulled, and the next plugged in SwapMs later). Boards
// per minute of the station (every socket looping) against 16 single downloads at once (each
// board a one-shot run, started as soon as its board is in): goal at least 0.95 of it. Then the
// same station in the window (offscreen, 16 tiles): the GUI thread's costliest event and its
// longest stall, goal at most 16 ms each. `bench_station --quick`: 4 sockets, 3 boards each.
#include "app/stationtile.h"
#include "app/stationwindow.h"
#include "bench/benchutil.h"
#include "bench/timedapplication.h"
#include "job/jobdownload.h"
#include "job/jobstation.h"
#include "protocol/commands.h"
#include "sim/simport.h"
#include "station/stationport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <vector>

namespace
{

constexpr int ImageSize = 8 * 1024; // bytes, into Flash
constexpr int SwapMs = 50;          // from pulling a board to plugging in the next one
constexpr int LimitMs = 600000;     // a phase that takes longer is given up

struct Sockets {
    std::vector<std::unique_ptr<SimPort>> sims;
    QStringList links;
};

// One virtual target per socket, at line speed, behind a link of its own.
bool openSockets(Sockets &sockets, int count, const QTemporaryDir &dir, const QString &prefix)
{
    for (int i = 0; i < count; ++i) {
        sockets.sims.push_back(std::make_unique<SimPort>());
        SimPort &sim = *sockets.sims.back();
        QString error;
        const QString link = dir.filePath(QStringLiteral("%1%2").arg(prefix).arg(i));
        sim.setLineEmulation(true);
        if (!sim.open(&error) || !sim.makeLink(link, &error)) {
            QTextStream(stderr) << error << "\n";
            return false;
        }
        sim.start();
        sockets.links << link;
    }
    return true;
}

// The board in the socket pulled, and a fresh one plugged in SwapMs later; then() once it is in.
void swapBoard(SimPort &sim, QObject *context, std::function<void()> then = nullptr)
{
    sim.unplug();
    QTimer::singleShot(SwapMs, context, [&sim, then] {
        QString error;
        if (!sim.replug(&error, SimPort::Replug::NewBoard))
            QTextStream(stderr) << "replug: " << error << "\n";
        if (then)
            then();
    });
}

StationPort::Setup setupFor(const JobDownload &download, bool loop)
{
    StationPort::Setup setup;
    setup.baud = TaskEngine::DefaultBaudRate;
    setup.loop = loop;
    setup.job = StationPort::targetJob(download, setup.baud);
    setup.knownPorts = [] { return QList<KnownPort>(); };
    return setup;
}

struct Tally {
    int passed = 0;
    int failed = 0;
    double seconds = 0;
    double perMinute() const { return seconds > 0 ? (passed + failed) * 60.0 / seconds : 0; }
};

// Every socket a one-shot run per board, the next started as soon as its board is in.
Tally singleRuns(const JobDownload &download, const QString &report, Sockets &sockets, int boards)
{
    JobStation station(download, report);
    const StationPort::Setup setup = setupFor(download, false);
    Tally tally;
    int finished = 0; // one-shot runs ended
    QEventLoop loop;
    QObject context;
    std::vector<std::unique_ptr<StationPort>> runs(sockets.sims.size());
    std::vector<int> done(sockets.sims.size(), 0);
    std::function<void(int)> startOn = [&](int i) {
        runs[i] = std::make_unique<StationPort>(sockets.links.at(i), station, setup);
        StationPort *run = runs[i].get();
        QObject::connect(run, &StationPort::boardEnded, &context, [&](const TargetResult &result) {
            (result.ok() ? tally.passed : tally.failed) += 1;
        });
        QObject::connect(run, &StationPort::finished, &context, [&, i] {
            ++finished;
            if (++done[i] >= boards) {
                if (finished == boards * int(sockets.sims.size()))
                    loop.quit();
                return;
            }
            swapBoard(*sockets.sims[i], &context, [&, i] { startOn(i); });
        });
        run->start();
    };
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < int(sockets.sims.size()); ++i)
        startOn(i);
    QTimer::singleShot(LimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    tally.seconds = clock.nsecsElapsed() / 1e9;
    runs.clear();
    return tally;
}

// Every socket looping, its board swapped after each verdict, stopped after its last one.
Tally stationRuns(const JobDownload &download, const QString &report, Sockets &sockets, int boards)
{
    JobStation station(download, report);
    const StationPort::Setup setup = setupFor(download, true);
    Tally tally;
    QEventLoop loop;
    QObject context;
    std::vector<std::unique_ptr<StationPort>> ports;
    std::vector<int> done(sockets.sims.size(), 0);
    int left = int(sockets.sims.size());
    QElapsedTimer clock;
    for (int i = 0; i < int(sockets.sims.size()); ++i) {
        ports.push_back(std::make_unique<StationPort>(sockets.links.at(i), station, setup));
        StationPort *port = ports.back().get();
        QObject::connect(port, &StationPort::boardEnded, &context,
                         [&, i, port](const TargetResult &result) {
                             (result.ok() ? tally.passed : tally.failed) += 1;
                             if (++done[i] >= boards) {
                                 tally.seconds = clock.nsecsElapsed() / 1e9;
                                 port->stop();
                                 return;
                             }
                             swapBoard(*sockets.sims[i], &context);
                         });
        QObject::connect(port, &StationPort::finished, &context, [&] {
            if (--left == 0)
                loop.quit();
        });
    }
    clock.start();
    for (auto &port : ports)
        port->start();
    QTimer::singleShot(LimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (left > 0)
        tally.seconds = clock.nsecsElapsed() / 1e9;
    return tally;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    TimedApplication app(argc, argv);
    QTextStream out(stdout);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int socketCount = quick ? 4 : 16;
    const int boards = quick ? 3 : 20;

    // The job: an image into Flash with an 8-digit number in it, verified, with a report.
    QByteArray image(ImageSize, '\0');
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char(i * 7 + i / 253);
    QFile imageFile(dir.filePath(QStringLiteral("app.bin")));
    if (!imageFile.open(QIODevice::WriteOnly) || imageFile.write(image) != image.size())
        return 1;
    imageFile.close();
    const QString jobPath = dir.filePath(QStringLiteral("line.bljob"));
    QFile jobFile(jobPath);
    if (!jobFile.open(QIODevice::WriteOnly) ||
        jobFile.write(
            QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"app.bin\", "
                           "\"address\": \"0x%1\"}], \"verify\": true, \"serial_number\": "
                           "{\"address\": \"0x%2\", \"format\": \"decimal\", \"width\": 8, "
                           "\"start\": 1, \"counter\": \"line.counter\"}, \"report\": "
                           "\"line.jsonl\"}")
                .arg(FlashBaseAddress, 0, 16)
                .arg(FlashBaseAddress + 0x100, 0, 16)
                .toUtf8()) < 0)
        return 1;
    jobFile.close();
    const JobDownload download =
        JobDownload::load(jobPath, QProcessEnvironment::systemEnvironment());
    if (!download.ok()) {
        out << download.error() << "\n";
        return 1;
    }

    out << socketCount << " sockets x " << boards << " boards, " << ImageSize / 1024
        << " KiB verified into Flash with a serial number and a JSON-lines report, at 115200 "
           "bits/s; each board swapped "
        << SwapMs << " ms after its verdict\n";
    out.flush();
    Sockets singleSockets;
    if (!openSockets(singleSockets, socketCount, dir, QStringLiteral("ttySingle")))
        return 1;
    const Tally singles =
        singleRuns(download, dir.filePath(QStringLiteral("singles.jsonl")), singleSockets, boards);
    out << "  single downloads at once: " << singles.passed << " passed, " << singles.failed
        << " failed in " << singles.seconds << " s: " << singles.perMinute()
        << " boards a minute\n";
    out.flush();
    singleSockets = Sockets();

    Sockets stationSockets;
    if (!openSockets(stationSockets, socketCount, dir, QStringLiteral("ttyStation")))
        return 1;
    const Tally station = stationRuns(download, dir.filePath(QStringLiteral("station.jsonl")),
                                      stationSockets, boards);
    const double ratio = singles.perMinute() > 0 ? station.perMinute() / singles.perMinute() : 0;
    out << "  station, every socket looping: " << station.passed << " passed, " << station.failed
        << " failed in " << station.seconds << " s: " << station.perMinute()
        << " boards a minute\n";
    out << "  station boards a minute against single downloads at once: " << ratio
        << " (goal: at least 0.95, " << (ratio >= 0.95 ? "MET" : "NOT MET") << ")\n";
    out.flush();
    stationSockets = Sockets();

    // The window's station on the same number of sockets and boards.
    Sockets windowSockets;
    if (!openSockets(windowSockets, socketCount, dir, QStringLiteral("ttyWindow")))
        return 1;
    StationWindow window(jobPath, windowSockets.links,
                         dir.filePath(QStringLiteral("window.jsonl")));
    window.resize(1600, 900);
    window.show();
    bool loaded = false;
    QObject::connect(&window, &StationWindow::loaded, [&](bool ok) { loaded = ok; });
    QElapsedTimer waited;
    waited.start();
    while (!loaded && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!loaded) {
        out << "  the window did not load the job\n";
        return 1;
    }
    const QList<StationTile *> tiles = window.tiles();
    std::vector<int> seen(tiles.size(), 0);
    int windowBoards = 0;
    int windowPassed = 0;
    bool stopped = false;
    QObject::connect(&window, &StationWindow::stopped, [&] { stopped = true; });
    QObject context;
    // The tiles looked at every few milliseconds: each new verdict has its board swapped.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        for (int i = 0; i < tiles.size(); ++i) {
            const int now = tiles[i]->passed() + tiles[i]->failed();
            if (now == seen[i])
                continue;
            windowBoards += now - seen[i];
            seen[i] = now;
            if (now < boards)
                swapBoard(*windowSockets.sims[size_t(i)], &context);
        }
    });
    GapTicker ticks;
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    QElapsedTimer clock;
    clock.start();
    ticks.reset();
    const qint64 startNs = ticks.nowNs();
    app.longestEventMs = 0;
    watch.start(5);
    // As the start button does once its dialog is answered, without the dialog.
    window.startWith(WorkAssignment());
    while (windowBoards < socketCount * boards && clock.elapsed() < LimitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double windowSeconds = clock.nsecsElapsed() / 1e9;
    const double gapMs = ticks.longestMs();
    const double eventMs = app.longestEventMs;
    const QString eventName = app.longestEvent;
    watch.stop();
    for (StationTile *tile : tiles)
        windowPassed += tile->passed();
    window.stop();
    while (!stopped && clock.elapsed() < LimitMs + 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    out << "  the window's station, " << tiles.size() << " tiles: " << windowPassed << " passed, "
        << windowBoards - windowPassed << " failed in " << windowSeconds
        << " s: " << windowBoards * 60.0 / windowSeconds << " boards a minute\n";
    out << "  (the longest stall ended " << ((ticks.longestAtNs() - startNs) / 1e6)
        << " ms into the run; in "
        << "it the GUI thread ran " << ticks.longestRanMs() << " ms and waited "
        << ticks.longestWaitedMs() << " ms for a CPU)\n";
    out << "  longest GUI-thread stall: " << gapMs << " ms (goal: at most 16 ms, "
        << (gapMs <= 16 ? "MET" : "NOT MET") << ")\n";
    out << "  costliest event on the GUI thread: " << eventMs << " ms of its CPU (" << eventName
        << "; goal: at most 16 ms, " << (eventMs <= 16 ? "MET" : "NOT MET") << ")\n";
    return 0;
}
