/*
 * exec() turns the given ports into distinct places, makes one StationPort for each, wires its
 * signals to the reporter and runs an event loop until the last port has finished. It then folds
 * the ports' results into one exit code. stop() may come at any time, even before the ports exist;
 * it leaves its mark in stopping and stopSignal, which exec() reads both after starting the ports
 * and when it works out the code.
 */
#include "cli/stationrun.h"

#include "cli/reporter.h"
#include "engine/terminationsignal.h"
#include "operations/portidentity.h"
#include "station/exitcode.h"
#include "station/stationquota.h"

#include <QEventLoop>

StationRun::StationRun(const QStringList &givenPorts, JobStation &station, Reporter &reporter,
                       const StationPort::Setup &setup, QObject *parent)
    : QObject(parent), givenPorts(givenPorts), station(station), reporter(reporter), setup(setup)
{
}

StationRun::~StationRun() = default;

// Duplicates are found by resolved location, so a port named once by path and once by its USB
// place is still refused. What goes into places is the text as given, except for all-usb, which
// becomes one entry per adapter. On failure places may be partly filled.
bool StationRun::expand(QStringList *places)
{
    // One snapshot serves every argument, so that all of them are resolved against the same set of
    // ports.
    const QList<KnownPort> known = setup.knownPorts();
    QStringList locations;
    for (const QString &given : givenPorts) {
        QString error;
        const std::optional<QList<KnownPort>> found = PortIdentity::resolve(given, known, &error);
        if (!found) {
            reporter.usageError(error, false);
            return false;
        }
        for (const KnownPort &port : *found) {
            if (locations.contains(port.location)) {
                reporter.usageError(tr("%1 出现了两次").arg(port.location), false);
                return false;
            }
            locations << port.location;
            // Every adapter of all-usb is followed by where it is plugged in, when known, so
            // that it keeps its place when plugged in again.
            if (given != QLatin1String(PortIdentity::AllUsb))
                *places << given;
            else if (!port.usbPath.isEmpty())
                *places << QLatin1String(PortIdentity::PathPrefix) + port.usbPath;
            else
                *places << port.location;
        }
    }
    return true;
}

int StationRun::exec()
{
    QStringList places;
    if (!expand(&places))
        return ExitUsage;
    QEventLoop loop;
    if (setup.quota) {
        connect(setup.quota, &StationQuota::reached, this, [this] {
            reporter.note(
                QString(),
                tr("已达到数量：通过 %1 块板，烧录中的板子完成后结束").arg(setup.quota->limit()));
        });
    }
    int running = 0;
    for (const QString &slot : places) {
        ports.push_back(std::make_unique<StationPort>(slot, station, setup));
        StationPort *port = ports.back().get();
        connect(port, &StationPort::noted, this,
                [this](const QString &place, const QString &text) { reporter.note(place, text); });
        connect(
            port, &StationPort::warned, this,
            [this](const QString &place, const QString &text) { reporter.warning(place, text); });
        connect(port, &StationPort::connected, this,
                [this](const QString &name, int handshakes, qint32 baud) {
                    reporter.connected(name, handshakes, baud);
                });
        connect(port, &StationPort::progressed, this,
                [this](const QString &name, const ProgressSnapshot &snapshot) {
                    reporter.progress(name, snapshot);
                });
        connect(port, &StationPort::retried, this,
                [this](const QString &name, int frame, const QString &cause, int attempt,
                       int limit) { reporter.retry(name, frame, cause, attempt, limit); });
        connect(port, &StationPort::traced, this,
                [this](const QString &name, const QString &line) { reporter.trace(name, line); });
        connect(port, &StationPort::hookSaid, this,
                [this](const QString &name, const QString &line) { reporter.passOn(name, line); });
        connect(port, &StationPort::boardEnded, this,
                [this](const TargetResult &result, const QString &line, const QJsonObject &fields) {
                    reporter.verdict(result, line, fields);
                });
        ++running;
        // The lambda holds references to running and loop, locals of exec(). A port can finish
        // inside start(), when quit() has no loop to end; the count is therefore tested before the
        // loop is entered.
        connect(ports.back().get(), &StationPort::finished, this, [&running, &loop] {
            if (--running == 0)
                loop.quit();
        });
    }
    // Started only after every port is connected and counted, so that nothing a port emits from
    // start() is lost.
    for (const auto &port : ports)
        port->start();
    // A stop() that came before the ports were made reached none of them, so it is repeated here.
    if (stopping)
        stop(stopSignal);
    // Ports that ended at once (a counter that cannot be used) have ended already.
    if (running > 0)
        loop.exec();

    int exitCode = ExitSuccess;
    QList<TargetResult> all;
    for (const auto &port : ports) {
        // A code the port itself stopped with counts in both modes; the boards' codes are added
        // further down, for a single run only.
        exitCode = qMax(exitCode, port->stoppedWith());
        // Copied by value: only the copy gets the signal's code, such as 143 for SIGTERM (128 +
        // 15), and the port keeps its own result.
        for (TargetResult result : port->results()) {
            if (result.exitCode == ExitInterrupted && stopSignal != 0)
                result.exitCode = TerminationSignal::exitCodeFor(stopSignal);
            all << result;
        }
        if (setup.loop) {
            int passed = 0;
            // Five results of which three are ok give 3 passed and 2 failed.
            for (const TargetResult &result : port->results())
                passed += result.ok() ? 1 : 0;
            reporter.note(QString(), tr("%1：通过 %2，失败 %3")
                                         .arg(port->given())
                                         .arg(passed)
                                         .arg(port->results().size() - passed));
        }
    }
    if (!setup.loop) {
        for (const TargetResult &result : qAsConst(all))
            exitCode = qMax(exitCode, result.exitCode);
        if (all.size() > 1)
            reporter.summary(all, exitCode);
    }
    // Destroyed while running and loop still exist, since the ports' connections refer to them.
    ports.clear();
    return exitCode;
}

void StationRun::stop(int signalNumber)
{
    stopping = true;
    // The first signal decides the exit code: SIGINT and then SIGTERM still ends with 130. Each
    // call is passed on to the ports all the same.
    if (stopSignal == 0)
        stopSignal = signalNumber;
    for (const auto &port : ports)
        port->stop();
}
