// Soak: 100 downloads of 512 KiB in one process, through the real engine, link and a
// pseudo-terminal to the virtual target, each with a fault drawn at random: late, doubled,
// split, damaged or garbled answers, a refused chunk, a chunk answered after its time-out, a
// target that goes away. Every run must end either complete with the image in the target's
// memory, or cleanly failed with nothing sent after the failure. Prints the runs completed, the
// runs that failed cleanly, the wrong outcomes (which must be 0) and the growth of the heap in
// use across the runs (with the resident size for information).
#include "bench/benchutil.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "sim/simbehaviour.h"
#include "sim/simport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <unistd.h>

namespace
{

QTextStream out(stdout);

constexpr int Runs = 100;
constexpr int ImageSize = 512 * 1024; // bytes: the whole Flash area
constexpr int RunLimitMs = 120000;    // a run that has not ended by then hangs

struct Fault {
    Fault(const char *name, const SimFaults &faults, bool vanish = false,
          const SimBehaviour &behaviour = SimBehaviour())
        : name(name), faults(faults), vanish(vanish), behaviour(behaviour)
    {
    }
    const char *name;
    SimFaults faults;
    bool vanish = false;    // the target goes away in the middle of the run
    SimBehaviour behaviour; // what the target does its own way
};

QList<Fault> faultTable()
{
    QList<Fault> table;
    table.append({"none", SimFaults()});
    SimFaults f;
    f.lateRequest = 1; // the first handshake answered after later ones were sent
    f.lateMs = 100;
    table.append({"late handshake answers", f});
    f.lateMs = 1500;
    table.append({"very late handshake answers", f});
    f = SimFaults();
    f.splitAt = 5;
    f.splitPauseMs = 100;
    table.append({"split answers", f});
    f = SimFaults();
    f.errorCommand = Download;
    f.errorStatus = 4;
    table.append({"a chunk refused", f});
    f = SimFaults();
    f.duplicateAnswers = true;
    table.append({"answers sent twice", f});
    f = SimFaults();
    f.lateRequest = 50; // a chunk, answered after the tool gave up on it
    f.lateMs = 1500;
    table.append({"a chunk answered after its time-out", f});
    f = SimFaults();
    f.badChecksums = true;
    table.append({"damaged answers", f});
    f = SimFaults();
    f.garbledAnswers = true;
    table.append({"answers at another rate", f});
    table.append({"target killed", SimFaults(), true});
    f = SimFaults();
    f.duplicateAnswers = true;
    f.duplicateGapMs = 5;
    table.append({"answers sent twice, the copy 5 ms later", f});
    f = SimFaults();
    f.loseAnswers = 0.02;
    SimBehaviour erases;
    erases.firstChunkErases = true;
    table.append({"a first chunk erases its block, answers lost", f, false, erases});
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("target"));
    auto plug = [&](std::unique_ptr<SimPort> &sim) {
        sim = std::make_unique<SimPort>();
        if (!sim->open())
            return false;
        ::unlink(QFile::encodeName(port).constData());
        if (::symlink(QFile::encodeName(sim->slavePath()).constData(),
                      QFile::encodeName(port).constData()) != 0)
            return false;
        sim->start();
        return true;
    };
    std::unique_ptr<SimPort> sim;
    if (!plug(sim)) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }

    const QList<Fault> table = faultTable();
    const QString image = dir.filePath(QStringLiteral("flash.bin"));
    TaskEngine engine;
    int completed = 0;
    int failedCleanly = 0;
    int wrong = 0;
    qint64 rssAfterFirstKiB = 0;
    qint64 heapAfterFirstKiB = 0;
    QMap<QString, int> endings;

    for (int run = 1; run <= Runs; ++run) {
        const Fault &fault = table.at(int(QRandomGenerator::global()->bounded(table.size())));
        // Fresh contents every run, so that an image of an earlier run cannot pass for this one.
        QByteArray bytes(ImageSize, Qt::Uninitialized);
        for (int i = 0; i < ImageSize; i += 4)
            *reinterpret_cast<quint32 *>(bytes.data() + i) = QRandomGenerator::global()->generate();
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        DownloadImage flash;
        flash.type = Flash;
        flash.address = FlashBaseAddress;
        flash.path = image;
        const DownloadPlan plan = planDownload({flash}, {});

        sim->setFaults(fault.faults);
        sim->setBehaviour(fault.behaviour);
        QTextStream(stderr) << "run " << run << ": " << fault.name << "\n";
        QEventLoop loop;
        RunOutcome outcome = RunOutcome::Cancelled;
        QString text;
        int done = 0;
        bool ended = false;
        QObject context;
        QObject::connect(&engine, &TaskEngine::progressChanged, &context, [&](int d) { done = d; });
        QObject::connect(&engine, &TaskEngine::runFinished, &context,
                         [&](RunOutcome o, const QString &t) {
                             outcome = o;
                             text = t;
                             ended = true;
                             loop.quit();
                         });
        QTimer killer;
        if (fault.vanish) {
            QObject::connect(&killer, &QTimer::timeout, &context, [&] {
                if (done >= 100) {
                    sim->vanish();
                    killer.stop();
                }
            });
            killer.start(1);
        }
        QTimer::singleShot(RunLimitMs, &loop, &QEventLoop::quit);
        engine.startTaskRun(plan.frames, port, 115200);
        loop.exec();

        // Which of this run's frames reached the target, and how they were answered.
        const QList<SimExchange> log = sim->exchanges();
        QHash<QByteArray, int> index;
        for (int i = 0; i < plan.frames.size(); ++i)
            index.insert(plan.frames.at(i), i);
        QList<int> seen;
        bool allAnswered = true;
        for (const SimExchange &e : log) {
            const auto at = index.constFind(e.request);
            if (at == index.constEnd())
                continue;
            seen << *at;
            allAnswered = allAnswered && e.answered() && FrameView(e.response).status() == 0;
        }
        // In order, each frame once; an image found wanting goes again from its first chunk.
        bool inOrder = seen.isEmpty() || seen.first() == 0;
        for (int i = 1; i < seen.size(); ++i)
            inOrder = inOrder && (seen.at(i) == seen.at(i - 1) + 1 || seen.at(i) == 0);

        QString problem;
        if (!ended) {
            problem = QStringLiteral("the run never ended");
        } else if (!inOrder) {
            problem = QStringLiteral("frames out of order or repeated");
        } else if (outcome == RunOutcome::Completed) {
            const QByteArray arrived =
                sim->withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, ImageSize); });
            // Lost answers leave frames unanswered that the run resumed after.
            const bool loses = fault.faults.loseAnswers > 0;
            if (!loses && (seen.size() != plan.frames.size() || !allAnswered))
                problem = QStringLiteral("reported complete, but not every frame was answered");
            else if (arrived != bytes)
                problem = QStringLiteral("reported complete, but the image is not in memory");
        } else if (seen.size() > done + 1 && seen.count(0) == 1) {
            problem =
                QStringLiteral("%1 frames sent after the failure").arg(seen.size() - done - 1);
        }
        const QString ending = outcome == RunOutcome::Completed ? QStringLiteral("complete") : text;
        endings[QStringLiteral("%1: %2").arg(QLatin1String(fault.name), ending)] += 1;
        if (!problem.isEmpty()) {
            ++wrong;
            out << "run " << run << " (" << fault.name << "): WRONG: " << problem << "\n";
        } else if (outcome == RunOutcome::Completed) {
            ++completed;
        } else {
            ++failedCleanly;
        }
        out.flush();

        if (fault.vanish && !plug(sim)) { // plugged in again under the same name
            out << "cannot open a pseudo-terminal\n";
            return 1;
        }
        sim->clearExchanges();
        if (run == 1) {
            heapAfterFirstKiB = heapInUseKiB();
            rssAfterFirstKiB = procStatusKiB("VmRSS:");
        }
    }

    out << "\nendings by fault:\n";
    for (auto it = endings.constBegin(); it != endings.constEnd(); ++it)
        out << "  " << it.value() << " x " << it.key() << "\n";
    const qint64 heapKiB = heapInUseKiB();
    const qint64 rssKiB = procStatusKiB("VmRSS:");
    out << "\n"
        << Runs << " downloads of 512 KiB: " << completed << " completed, " << failedCleanly
        << " failed cleanly, " << wrong << " wrong outcomes (goal: 0, "
        << (wrong == 0 ? "MET" : "NOT MET") << ")\n";
    // Nothing of a run may stay behind it: the heap in use grows by at most 2 MiB over all the
    // runs. The resident size also holds what the allocator keeps for reuse, more or less of it
    // as the runs' faults fall: for information.
    const double growthMiB = (heapKiB - heapAfterFirstKiB) / 1024.0;
    out << "heap in use after the first run " << heapAfterFirstKiB / 1024.0 << " MiB, after the "
        << "last " << heapKiB / 1024.0 << " MiB: growth " << growthMiB
        << " MiB (goal: at most 2 MiB, " << (growthMiB <= 2 ? "MET" : "NOT MET") << ")\n"
        << "resident memory after the first run " << rssAfterFirstKiB / 1024.0
        << " MiB, after the last " << rssKiB / 1024.0 << " MiB (for information)\n";
    return wrong == 0 ? 0 : 1;
}
