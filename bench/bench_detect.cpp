// bootldr detect, in-process against the virtual target with the line emulated, at its worst:
// - the target at the rate tried last (1200 baud): every other rate's handshakes go unanswered;
// - no target answering at any rate: the whole search, every handshake timed out.
// Each is run a few times; the median and the longest are printed against the bound the help
// states (the waits of every handshake, RateSearch::worstCaseMs) with a goal of at most 1.5 times
// that bound (opening the port again after each unanswered handshake is the rest).
#include "bench/quietcli.h"
#include "operations/ratesearch.h"
#include "sim/simport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

namespace
{

QTextStream out(stdout);
constexpr int Runs = 5;

Timed detectOnce(const SimFaults &faults, qint32 targetRate)
{
    SimPort sim;
    if (!sim.open())
        return Timed();
    sim.withTarget([targetRate](SimTarget &t) { t.setUartRate(targetRate); });
    sim.setFaults(faults);
    sim.setLineEmulation(true);
    sim.start();
    return runQuietly({"-p", sim.slavePath(), "detect"});
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT MET");
}

bool measure(const QString &what, const SimFaults &faults, qint32 targetRate, int exitCode,
             double boundSeconds)
{
    QList<double> seconds;
    for (int i = 0; i < Runs; ++i) {
        const Timed timed = detectOnce(faults, targetRate);
        if (timed.exitCode != exitCode) {
            out << what << ": exit code " << timed.exitCode << ", not " << exitCode << "\n";
            return false;
        }
        seconds << timed.seconds;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.at(Runs / 2);
    const double longest = seconds.last();
    out << what << ": median " << QString::number(median, 'f', 3) << " s, longest "
        << QString::number(longest, 'f', 3) << " s over " << Runs << " runs; "
        << QString::number(longest / boundSeconds, 'f', 2)
        << " times the stated bound (goal: at most 1.5): " << verdict(longest <= 1.5 * boundSeconds)
        << "\n";
    out.flush();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<qint32> rates = RateSearch::candidates();
    const double bound = RateSearch::worstCaseMs(rates) / 1000.0;
    out << "rates tried: " << rates.size() << ", at most " << RateSearch::HandshakesPerRate
        << " handshakes each; stated bound (every handshake's wait): "
        << QString::number(bound, 'f', 3) << " s\n";
    SimFaults none;
    SimFaults silent;
    silent.ignoreHandshakes = 1000000;
    bool ok = measure(QStringLiteral("target at 1200 baud (tried last)"), none, 1200, 0, bound);
    ok = measure(QStringLiteral("no answer at any rate"), silent, 115200, 3, bound) && ok;
    return ok ? 0 : 1;
}
