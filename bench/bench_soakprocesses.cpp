// Soak across programs: 100 runs of the bootldr program, one after the other against one
// virtual target, with the faults falling between them: a program killed in the middle of a
// download, a register read that timed out just before, answers delayed around the read's
// time-out, downloads refused. Each program knows nothing of the one before while the target may
// still be answering it. A run that exits 0 must have had every one of its own frames answered
// with status 0 and its image must be in the target's memory; any other exit is a clean failure
// as long as it is not 0. Prints runs, completed, failed cleanly, killed, and wrong outcomes
// (goal: 0).
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "sim/simport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <chrono>

namespace
{

QTextStream out(stdout);

constexpr int Runs = 100;
constexpr int ProgramLimitMs = 60000; // a program that has not ended by then hangs

struct Outcome {
    int exitCode = -1;
    bool killed = false;
    QString err;
    qint64 endedNs = 0; // on the steady clock, within a millisecond of the program's end
};

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs bootldr with the arguments; killAfterExchanges > 0 kills it once the target has recorded
// that many exchanges since the start.
Outcome runProgram(const QStringList &arguments, SimPort &sim, int killAfterExchanges)
{
    QProcess program;
    // BOOTLDR_PROGRAM runs another build of the program (an older one, to compare).
    program.setProgram(qEnvironmentVariable("BOOTLDR_PROGRAM", QStringLiteral(BOOTLDR_EXECUTABLE)));
    program.setArguments(arguments);
    program.start();
    Outcome result;
    if (!program.waitForStarted()) {
        result.err = program.errorString();
        return result;
    }
    const int before = sim.exchanges().size();
    QElapsedTimer clock;
    clock.start();
    while (!program.waitForFinished(1)) {
        if (killAfterExchanges > 0 && sim.exchanges().size() - before >= killAfterExchanges) {
            program.kill();
            program.waitForFinished();
            result.killed = true;
            return result;
        }
        if (clock.elapsed() > ProgramLimitMs) {
            program.kill();
            program.waitForFinished();
            result.err = QStringLiteral("hung");
            return result;
        }
    }
    result.endedNs = steadyNs();
    result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SimPort sim;
    if (!sim.open()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    sim.start();
    const QString port = sim.slavePath();
    const QString image = dir.filePath(QStringLiteral("image.bin"));

    int completed = 0;
    int failedCleanly = 0;
    int killed = 0;
    int wrong = 0;
    QMap<QString, int> endings;
    QRandomGenerator *random = QRandomGenerator::global();

    for (int run = 1; run <= Runs; ++run) {
        // Faults of this run: answers delayed around a register read's time-out (24 ms at
        // 115200 baud), sometimes every download refused, sometimes a timed-out read just
        // before, sometimes the program killed in the middle.
        SimFaults faults;
        faults.delayMs = int(random->bounded(0, 70));
        const bool refused = random->bounded(4) == 0;
        if (refused) {
            faults.errorCommand = Download;
            faults.errorStatus = 4;
        }
        // Sometimes every answer comes twice, the copy a few milliseconds after it.
        const bool twice = random->bounded(4) == 0;
        if (twice) {
            faults.duplicateAnswers = true;
            faults.duplicateGapMs = int(random->bounded(0, 10));
        }
        sim.setFaults(faults);
        const int scene = int(random->bounded(3));
        QString name =
            QStringLiteral("delay %1 ms%2%3")
                .arg(faults.delayMs)
                .arg(refused ? QStringLiteral(", refused") : QString())
                .arg(twice
                         ? QStringLiteral(", answers twice %1 ms apart").arg(faults.duplicateGapMs)
                         : QString());

        if (scene == 1) {
            name += QStringLiteral(", after a read");
            runProgram({"-p", port, "reg-read", "0x40000000"}, sim, 0);
        } else if (scene == 2) {
            // A download killed after a few chunks: its last chunk's answer is still due.
            name += QStringLiteral(", after a killed download");
            QFile file(image);
            const QByteArray other = randomBytes(16 * 1024);
            if (!file.open(QIODevice::WriteOnly) || file.write(other) != other.size())
                return 1;
            file.close();
            const Outcome cut =
                runProgram({"-p", port, "write", image}, sim, 3 + int(random->bounded(6)));
            killed += cut.killed ? 1 : 0;
        }

        // The judged program: a fresh image, so that nothing of an earlier run can pass for it.
        const QByteArray bytes = randomBytes(2048 + int(random->bounded(2048)));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        const quint32 address = FlashBaseAddress + 0x10000;
        const QList<QByteArray> frames = buildDownloadFrames(LoadedImage{Flash, address, bytes}, 0);
        sim.clearExchanges();
        const Outcome result = runProgram(
            {"-p", port, "write", QStringLiteral("%1@0x%2").arg(image).arg(address, 0, 16)}, sim,
            0);
        QThread::msleep(faults.delayMs + 30); // late answers reach the log

        bool allConfirmed = true;
        bool answeredInTime = true;
        int seen = 0;
        for (const SimExchange &e : sim.exchanges()) {
            if (!frames.contains(e.request))
                continue;
            ++seen;
            allConfirmed = allConfirmed && e.answered() && FrameView(e.response).status() == 0;
            answeredInTime = answeredInTime && e.answeredNs < result.endedNs;
        }
        QString problem;
        if (result.exitCode < 0) {
            problem = QStringLiteral("the program did not end: ") + result.err;
        } else if (result.exitCode == 0) {
            const QByteArray landed =
                sim.withTarget([&](SimTarget &t) { return t.memory(address, bytes.size()); });
            if (seen != frames.size() || !allConfirmed)
                problem = QStringLiteral("exit 0, but the target did not confirm every frame");
            else if (!answeredInTime)
                problem = QStringLiteral("exit 0 before the target answered every frame");
            else if (landed != bytes)
                problem = QStringLiteral("exit 0, but the image is not in the target's memory");
        }
        const QString ending = QStringLiteral("exit %1").arg(result.exitCode);
        endings[ending] += 1;
        if (!problem.isEmpty()) {
            ++wrong;
            out << "run " << run << " (" << name << "): WRONG: " << problem << "\n"
                << result.err << "\n";
        } else if (result.exitCode == 0) {
            ++completed;
        } else {
            ++failedCleanly;
        }
        out.flush();
        QTextStream(stderr) << "run " << run << ": " << name << ": " << ending << "\n";
    }

    out << "\nexit codes:\n";
    for (auto it = endings.constBegin(); it != endings.constEnd(); ++it)
        out << "  " << it.value() << " x " << it.key() << "\n";
    out << "\n"
        << Runs << " downloads, each by a new program: " << completed << " completed, "
        << failedCleanly << " failed cleanly (" << killed
        << " after a program killed mid-download), " << wrong
        << " wrong outcomes (goal: 0): " << (wrong == 0 ? "MET" : "NOT MET") << "\n";
    return wrong == 0 ? 0 : 1;
}
