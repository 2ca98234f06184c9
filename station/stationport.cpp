#include "station/stationport.h"

#include "engine/taskengine.h"
#include "operations/portidentity.h"
#include "operations/traceformatter.h"
#include "station/boardhook.h"
#include "station/boardwatch.h"
#include "station/exitcode.h"
#include "station/portsession.h"
#include "station/stationquota.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

StationPort::StationPort(const QString &given, JobStation &station, const Setup &setup,
                         QObject *parent)
    : QObject(parent), portGiven(given), station(station), setup(setup)
{
    // The quota's last pass stops every port; a board in progress is finished first.
    if (setup.quota)
        connect(setup.quota, &StationQuota::reached, this, &StationPort::stop);
}

StationPort::~StationPort() = default;

TargetJob StationPort::targetJob(const JobDownload &download, qint32 baud)
{
    const Job &described = download.job();
    TargetJob job;
    job.keyed = download.options().key != 0;
    job.endsWithBoot = download.options().bootAddress.has_value();
    job.retries = described.retries;
    if (described.fastBaud && *described.fastBaud != baud)
        job.fastBaud = TargetJob::FastBaud{*described.fastBaud, described.clockIndex};
    return job;
}

void StationPort::start()
{
    if (setup.loop) {
        lookForBoard();
        return;
    }
    if (stopping) {
        finish();
        return;
    }
    if (!takePlace()) {
        // Once: every place is held by a board in progress; one that fails frees its place.
        step = Step::Waiting;
        QTimer::singleShot(PollMs, this, &StationPort::start);
        return;
    }
    KnownPort named;
    named.name = portGiven;
    named.location = portGiven;
    program(present().value_or(named));
}

bool StationPort::takePlace()
{
    if (!setup.quota)
        return true;
    holdsPlace = setup.quota->take();
    return holdsPlace;
}

void StationPort::stop()
{
    stopping = true;
    if (step == Step::Finished)
        return;
    if (step == Step::Programming) {
        // A station finishes the board first; a single run stops after the frame in flight, as
        // every command does.
        if (!setup.loop && session)
            session->interrupt();
        return;
    }
    if (session) {
        session->interrupt(); // the probe's end finishes the port
    } else {
        watch.reset();
        finish();
    }
}

std::function<QList<KnownPort>()>
StationPort::sharedPortList(std::function<QList<KnownPort>()> list, int freshMs)
{
    struct Shared {
        QElapsedTimer age;
        QList<KnownPort> ports;
    };
    auto shared = std::make_shared<Shared>();
    return [shared, list = std::move(list), freshMs] {
        if (!shared->age.isValid() || shared->age.elapsed() >= freshMs) {
            shared->ports = list();
            shared->age.start();
        }
        return shared->ports;
    };
}

std::optional<KnownPort> StationPort::present() const
{
    QString error;
    const std::optional<QList<KnownPort>> ports =
        PortIdentity::resolve(portGiven, setup.knownPorts(), &error);
    if (!ports || ports->isEmpty())
        return std::nullopt;
    const KnownPort &port = ports->first();
    // A device node or link that is gone; names without a path are left to the port's opening.
    if (QDir::isAbsolutePath(port.location) && !QFileInfo::exists(port.location))
        return std::nullopt;
    return port;
}

void StationPort::lookForBoard()
{
    if (stopping) {
        finish();
        return;
    }
    step = Step::Waiting;
    if (setup.quota && !setup.quota->hasRoom()) {
        // Every place of the quota is held by a board in progress elsewhere: no board starts
        // here unless one of those fails.
        const QString note = tr("数量已满：等待其他插座上烧录中的板子");
        if (note != lastWaitNote)
            emit noted(portGiven, note);
        lastWaitNote = note;
        QTimer::singleShot(PollMs, this, &StationPort::lookForBoard);
        return;
    }
    const std::optional<KnownPort> port = present();
    const QString note =
        port ? tr("等待 %1 上的目标").arg(port->location) : tr("等待 %1 出现").arg(portGiven);
    if (note != lastWaitNote)
        emit noted(portGiven, note);
    lastWaitNote = note;
    if (!port) {
        // A device node or link is looked at often (a look costs a file's status), a port
        // named by its identity less often (a look lists the ports).
        const int pollMs = QDir::isAbsolutePath(portGiven) ? AbsentPollMs : PollMs;
        QTimer::singleShot(pollMs, this, &StationPort::lookForBoard);
        return;
    }
    step = Step::Probing;
    const KnownPort found = *port;
    probe(found.location, 0, [this, found](const TargetResult &result) {
        // A port that cannot be opened is said once, not at every look.
        if (result.outcome == RunOutcome::PortError && result.message != lastProblem)
            emit warned(portGiven, result.message);
        lastProblem = result.outcome == RunOutcome::PortError ? result.message : QString();
        if (stopping)
            finish();
        else if (result.ok() && takePlace())
            program(found);
        else
            QTimer::singleShot(PollMs, this, &StationPort::lookForBoard);
    });
}

void StationPort::program(const KnownPort &port)
{
    step = Step::Programming;
    current = port;
    lastWaitNote.clear();
    device = station.device(port.location, port.serialNumber, port.usbPath);
    beginBoard();
}

void StationPort::beginBoard()
{
    const KnownPort port = current;
    TargetResult refused;
    refused.port = port.location;
    refused.retryLimit = setup.job.retries;
    if (!station.tryBegin(device)) {
        if (!stopping) {
            QTimer::singleShot(LockPollMs, this, &StationPort::beginBoard);
            return;
        }
        // Not waited for any longer: nothing was taken, nothing sent.
        refused.outcome = RunOutcome::Cancelled;
        refused.exitCode = ExitInterrupted;
        refused.message = tr("等待序列号计数文件的锁时被中断");
        refused.elapsedMs = device.clock.elapsed();
        finishBoard(refused);
        return;
    }
    if (!device.plan.ok()) {
        // No number (a counter that cannot be used, or numbers used up), or none this plan can
        // write: nothing is sent, and no board after this one would fare better.
        refused.exitCode = device.counterFailed ? ExitOutput : ExitUsage;
        refused.message = device.plan.error;
        refused.elapsedMs = device.clock.elapsed();
        failureCode = refused.exitCode;
        failureReason = refused.message;
        finishBoard(refused);
        return;
    }
    TargetJob job = setup.job;
    job.frames = device.plan.frames;
    job.readBacks = device.plan.readBacks;
    session = std::make_unique<PortSession>(port.location, setup.baud, job);
    PortSession *s = session.get();
    const QString name = port.location;
    connect(s, &PortSession::connected, this,
            [this, name](int handshakes, qint32 baud) { emit connected(name, handshakes, baud); });
    connect(s, &PortSession::progressed, this,
            [this, name](const ProgressSnapshot &snapshot) { emit progressed(name, snapshot); });
    connect(s, &PortSession::noted, this,
            [this, name](const QString &text) { emit noted(name, text); });
    connect(s, &PortSession::warned, this,
            [this, name](const QString &text) { emit warned(name, text); });
    connect(s, &PortSession::retried, this,
            [this, name](int frame, const QString &cause, int attempt, int limit) {
                emit retried(name, frame, cause, attempt, limit);
            });
    if (setup.trace) {
        auto formatter = std::make_shared<TraceFormatter>(setup.startNs, job.keyed);
        connect(s, &PortSession::traced, this, [this, name, formatter](const LinkEvent &event) {
            emit traced(name, formatter->line(event));
        });
    }
    connect(s, &PortSession::finished, this, [this, s] {
        const TargetResult result = s->result();
        // A looping port keeps the port open from the board's run to its watch; a port lost
        // in between (the board pulled as its record is written) is not opened again.
        if (setup.loop) {
            handedEngine.reset(s->releaseEngine());
            lostSinceRun = false;
            if (handedEngine)
                connect(handedEngine.get(), &TaskEngine::portLost, this,
                        [this] { lostSinceRun = true; });
        }
        discardSession([this, result] { finishBoard(result); });
    });
    s->start();
}

void StationPort::finishBoard(const TargetResult &result)
{
    ended = result;
    endBoard();
}

void StationPort::endBoard()
{
    const TargetResult result = ended;
    const QString outcome = outcomeName(result.outcome, result.exitCode);
    QString trouble;
    // The frames that may have reached the board: those answered and the one in flight.
    const int framesSent = result.reached ? result.framesDone + 1 : 0;
    // The job's identity read is the plan's only memory or register read apart from read-backs.
    const std::optional<IdentityRead> &identity = station.download().job().identity;
    const QByteArray deviceId =
        identity ? identity->identity(result.memory, result.registerValue) : QByteArray();
    if (!station.tryFinish(device,
                           {result.exitCode, outcome, result.message, result.retries,
                            result.retryLimit, framesSent, deviceId},
                           &trouble)) {
        if (!stopping) {
            QTimer::singleShot(LockPollMs, this, &StationPort::endBoard);
            return;
        }
        // A stop is not held up by a lock another process keeps: the number is a gap, never a
        // duplicate, and the record is missing, which is said.
        QStringList lost;
        if (!device.givenBack)
            lost << tr("序列号没有退回");
        if (!device.recorded)
            lost << tr("报告中没有这块板的记录");
        trouble = tr("停止时锁仍被占用：%1").arg(lost.join(tr("；")));
    }
    if (!trouble.isEmpty()) {
        // A counter or report that cannot be written stops the port: every board after this
        // one would lose its number or its record. The board itself passed or failed as its
        // run did.
        emit warned(result.port, trouble);
        failureCode = qMax(failureCode, int(ExitOutput));
        if (failureReason.isEmpty())
            failureReason = trouble;
    }
    const bool pass = result.ok();
    (pass ? passed : failed) += 1;
    boards << result;
    if (holdsPlace) {
        holdsPlace = false;
        setup.quota->settle(pass); // the quota's last pass stops this port too
    }

    QStringList parts;
    if (!pass)
        parts << result.message;
    if (device.serialNumber) {
        // As the board holds it: the text of the text formats.
        const bool text = SerialNumber::isText(station.download().job().serialNumber->format);
        const QString number =
            text ? QString::fromLatin1(device.serialData) : QString::number(*device.serialNumber);
        parts << (pass              ? tr("序列号 %1")
                  : device.spent    ? tr("序列号 %1 已用在这块板上，不再发放")
                  : device.returned ? tr("序列号 %1 已退回")
                                    : tr("序列号 %1 没有退回"))
                     .arg(number);
    }
    const QString deviceText = QString::fromLatin1(deviceId.toHex().toUpper());
    if (!deviceId.isEmpty())
        parts << tr("身份 %1").arg(deviceText);
    parts << tr("%1 秒").arg(result.elapsedMs / 1000.0, 0, 'f', 1);
    if (setup.loop)
        parts << tr("本端口通过 %1，失败 %2").arg(passed).arg(failed);
    const QString where = PortIdentity::isIdentity(portGiven)
                              ? QStringLiteral("%1 (%2)").arg(result.port, portGiven)
                              : result.port;
    const QString line = (pass ? QStringLiteral("======== PASS ======== ")
                               : QStringLiteral("######## FAIL ######## ")) +
                         where + QStringLiteral(": ") + parts.join(tr("；"));
    QJsonObject fields{{QStringLiteral("usb_serial"), current.serialNumber},
                       {QStringLiteral("usb_location"), current.usbPath}};
    if (device.serialNumber)
        fields.insert(QStringLiteral("serial_number"), QString::number(*device.serialNumber));
    const WorkAssignment &work = station.assignment();
    for (const auto &[key, value] : {std::pair{QStringLiteral("operator"), work.operatorName},
                                     std::pair{QStringLiteral("batch"), work.batch},
                                     std::pair{QStringLiteral("work_order"), work.workOrder}}) {
        if (!value.isEmpty())
            fields.insert(key, value);
    }
    if (!deviceId.isEmpty())
        fields.insert(QStringLiteral("device_id"), deviceText);
    emit boardEnded(result, line, fields);
    runHook(result);

    if (setup.loop && failureCode != 0) {
        emit warned(portGiven, tr("本端口停止：%1").arg(failureReason));
        finish();
    } else if (setup.loop && !stopping) {
        waitForRemoval();
    } else {
        finish();
    }
}

void StationPort::waitForRemoval()
{
    step = Step::WaitingForRemoval;
    if ((ended.portLost && !ended.ok()) || lostSinceRun) {
        handedEngine.reset();
        // The board's port went away under the run, or since: whatever answers there now is
        // another board.
        emit noted(portGiven, tr("板子已移走"));
        afterHook([this] { lookForBoard(); });
        return;
    }
    emit noted(portGiven, tr("等待移走板子"));
    const qint32 baud = ended.baud > 0 ? ended.baud : setup.baud;
    watch = std::make_unique<BoardWatch>(current.location, baud, handedEngine.release());
    connect(watch.get(), &BoardWatch::gone, this, [this] {
        // Dropped once its signal has returned; the next look waits until its engine has closed
        // the port (a port is opened by one at a time).
        BoardWatch *ended = watch.release();
        connect(ended, &QObject::destroyed, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (stopping) {
                    finish();
                    return;
                }
                emit noted(portGiven, tr("板子已移走"));
                afterHook([this] { lookForBoard(); });
            });
        });
        ended->deleteLater();
    });
    watch->start();
}

void StationPort::runHook(const TargetResult &result)
{
    const bool pass = result.ok();
    const QString command = pass ? setup.onPass : setup.onFail;
    if (command.isEmpty())
        return;
    BoardHook::Board board;
    board.port = result.port;
    board.usbSerial = current.serialNumber;
    if (device.serialNumber)
        board.serialNumber = QString::number(*device.serialNumber);
    board.outcome = outcomeName(result.outcome, result.exitCode);
    board.exitCode = result.exitCode;
    board.message = result.message;
    board.record = JobReport::jsonLine(device.record).trimmed();
    hook = std::make_unique<BoardHook>(
        pass ? QStringLiteral("--on-pass") : QStringLiteral("--on-fail"), command,
        BoardHook::environment(setup.environment, board), setup.hookLimitMs);
    const QString place = result.port;
    connect(hook.get(), &BoardHook::said, this,
            [this, place](const QString &line) { emit hookSaid(place, line); });
    connect(hook.get(), &BoardHook::warned, this,
            [this, place](const QString &text) { emit warned(place, text); });
    hook->start();
}

void StationPort::afterHook(const std::function<void()> &then)
{
    if (!hook || hook->isFinished()) {
        then();
        return;
    }
    connect(hook.get(), &BoardHook::finished, this,
            [this, then] { QTimer::singleShot(0, this, then); });
}

void StationPort::probe(const QString &location, int cutOffMs,
                        std::function<void(const TargetResult &)> done)
{
    session = std::make_unique<PortSession>(location, setup.baud, TargetJob());
    PortSession *s = session.get();
    if (cutOffMs > 0) {
        auto answered = std::make_shared<bool>(false);
        connect(s, &PortSession::connected, this, [answered] { *answered = true; });
        QTimer::singleShot(cutOffMs, s, [s, answered] {
            if (!*answered)
                s->interrupt();
        });
    }
    connect(s, &PortSession::finished, this, [this, s, done] {
        const TargetResult result = s->result();
        discardSession([done, result] { done(result); });
    });
    s->start();
}

void StationPort::discardSession(const std::function<void()> &then)
{
    // Called from the session's own signal: it goes once that has returned, and the next one
    // starts once it is gone with its engine, which closes the port (a port is opened by one at
    // a time).
    PortSession *s = session.release();
    connect(s, &QObject::destroyed, this,
            [this, then] { QTimer::singleShot(0, this, [then] { then(); }); });
    s->deleteLater();
}

void StationPort::finish()
{
    if (step == Step::Finished)
        return;
    step = Step::Finished;
    handedEngine.reset(); // closes the port
    afterHook([this] { emit finished(); });
}
