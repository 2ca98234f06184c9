// Round trip of the task engine through the real link and a pseudo-terminal to the virtual
// target, without line-rate emulation: time to connect, and per register read. With no wire time
// to wait for, the figures are the tool's own share of a round trip:
// - connecting on an open port (handshake and barrier) within 1 ms;
// - a register read's round trip within 250 us, under the wire time of its 28 bytes even at
//   1,500,000 baud (187 us), so that fast rates are not held back by the tool.
#include "bench/benchutil.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QTextStream>
#include <algorithm>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    SimPort sim;
    QString error;
    if (!sim.open(&error)) {
        out << "cannot open a pseudo-terminal: " << error << "\n";
        return 1;
    }
    sim.start();
    TaskEngine engine;
    BenchRun bench(engine);

    const int connects = 200;
    std::vector<double> connectMs;
    for (int i = 0; i < connects; ++i) {
        const qint64 ns = bench.run({}, sim.slavePath(), 115200);
        if (ns < 0) {
            out << "run failed: " << bench.lastProblem << "\n";
            return 1;
        }
        connectMs.push_back(ns / 1e6);
    }
    const double first = connectMs.front();
    std::sort(connectMs.begin() + 1, connectMs.end());
    out << "startTaskRun to connected, first run (opens the port): " << first << " ms\n";
    const double connectMedian = connectMs[connectMs.size() / 2];
    out << "startTaskRun to connected, port open: median " << connectMedian
        << " ms, 95th percentile " << connectMs[connectMs.size() * 95 / 100] << " ms over "
        << connects - 1 << " runs (goal: median at most 1 ms, "
        << (connectMedian <= 1.0 ? "MET" : "NOT MET") << ")\n";

    const int reads = 5000;
    QList<Frame> frames;
    for (int i = 0; i < reads; ++i)
        frames.append(registerReadRequest(0x40000000, 31, 0));
    qint64 connectedNs = 0;
    const qint64 ns = bench.run(frames, sim.slavePath(), 115200, &connectedNs);
    if (ns < 0) {
        out << "run failed: " << bench.lastProblem << "\n";
        return 1;
    }
    const double perRead = (ns - connectedNs) / 1e3 / reads;
    out << "register read round trip: " << perRead << " us per read over " << reads << " reads ("
        << int(1e6 / perRead) << " reads/s; goal: at most 250 us, "
        << (perRead <= 250 ? "MET" : "NOT MET") << ")\n";
    return 0;
}
