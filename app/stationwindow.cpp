/*
 * Runs a job on several sockets at once, with one tile and one StationPort for each port. The
 * constructor builds the controls and loads the job on a pool thread; onLoaded() then enables the
 * start button, start() asks for the assignment, and startWith() creates the station, the quota
 * and the ports. From there the ports' signals drive the tiles, totals and log. The count in
 * running ties it together: it rises for each port made and falls as each reports finished, and
 * while it is above 0 new starts, port changes and closing are held back.
 */
#include "app/stationwindow.h"

#include "app/dialogs/stationportsdialog.h"
#include "app/dialogs/stationstartdialog.h"
#include "app/stationtile.h"
#include "engine/taskengine.h"
#include "job/jobdownload.h"
#include "job/jobstation.h"
#include "operations/portcatalog.h"
#include "operations/portidentity.h"
#include "station/stationport.h"
#include "station/stationquota.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace
{

constexpr int TickMs = 200;         // between updates of the times shown
constexpr int HeaderPointSize = 16; // the totals and buttons, read from afar
constexpr int TilesPerRow = 4;
constexpr int MaxQuota = 10000000; // boards: more is a mistake
constexpr int LogLines = 1000;     // kept in the log
constexpr int LogRows = 5;         // shown at once

// The settings the station keeps for the next time.
const QString PortsKey = QStringLiteral("StationPorts");
const QString QuotaKey = QStringLiteral("StationQuota");
const QString OperatorKey = QStringLiteral("StationOperator");
const QString BatchKey = QStringLiteral("StationBatch");
const QString WorkOrderKey = QStringLiteral("StationWorkOrder");

QProcessEnvironment systemEnvironment()
{
    return QProcessEnvironment::systemEnvironment();
}

} // namespace

StationWindow::StationWindow(const QString &jobPath, const QStringList &ports,
                             const QString &report, QWidget *parent)
    : QWidget(parent, Qt::Window), jobPath(jobPath), reportOverride(report)
{
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(tr("工位 — %1").arg(QFileInfo(jobPath).fileName()));
    // Closing only hides the window; whoever made it still has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QSettings settings;
    portList = ports;
    // Ports given by the caller win, then those saved by setPorts(), then the ones found by
    // defaultPorts(). The caller's ports are not saved here.
    if (portList.isEmpty())
        portList = settings.value(PortsKey).toStringList();
    if (portList.isEmpty())
        portList = defaultPorts();

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    jobLabel = new QLabel(tr("作业：%1").arg(QDir::toNativeSeparators(jobPath)), this);
    jobLabel->setObjectName(QStringLiteral("stationJob"));
    reportLabel = new QLabel(this);
    reportLabel->setObjectName(QStringLiteral("stationReport"));
    reportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    assignmentLabel = new QLabel(this);
    assignmentLabel->setObjectName(QStringLiteral("stationAssignment"));
    startButton = new QPushButton(tr("开始"), this);
    startButton->setObjectName(QStringLiteral("stationStart"));
    startButton->setEnabled(false);
    stopButton = new QPushButton(tr("停止"), this);
    stopButton->setObjectName(QStringLiteral("stationStop"));
    stopButton->setEnabled(false);
    socketsButton = new QPushButton(tr("插座…"), this);
    socketsButton->setObjectName(QStringLiteral("stationSockets"));
    socketsButton->setAccessibleName(tr("选择插座"));
    auto *quotaLabel = new QLabel(tr("数量(&Q)："), this);
    quotaBox = new QSpinBox(this);
    quotaBox->setObjectName(QStringLiteral("stationQuota"));
    quotaBox->setRange(0, MaxQuota);
    // Qt shows this text at the minimum of the range, so 0 must stay the minimum for it to mean no
    // limit.
    quotaBox->setSpecialValueText(tr("不限"));
    // A saved value that is no number reads as 0, no limit; one out of range is brought to the
    // nearest end. The change signal is connected further down, so restoring the value does not
    // write it back.
    quotaBox->setValue(qBound(0, settings.value(QuotaKey, 0).toInt(), MaxQuota));
    quotaBox->setAccessibleName(tr("数量：通过这么多块板后停止，0 为不限"));
    quotaLabel->setBuddy(quotaBox);
    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("stationTotals"));
    statusLabel = new QLabel(tr("正在读取作业…"), this);
    statusLabel->setObjectName(QStringLiteral("stationStatus"));
    statusLabel->setWordWrap(true);
    for (QWidget *widget :
         {static_cast<QWidget *>(startButton), static_cast<QWidget *>(stopButton),
          static_cast<QWidget *>(totalsLabel), static_cast<QWidget *>(assignmentLabel)}) {
        QFont font = widget->font();
        font.setPointSize(HeaderPointSize);
        widget->setFont(font);
    }
    header->addWidget(startButton);
    header->addWidget(stopButton);
    header->addSpacing(24);
    header->addWidget(totalsLabel, 1);
    header->addWidget(quotaLabel);
    header->addWidget(quotaBox);
    header->addWidget(socketsButton);
    layout->addLayout(header);
    layout->addWidget(assignmentLabel);
    layout->addWidget(jobLabel);
    layout->addWidget(reportLabel);
    grid = new QGridLayout;
    layout->addLayout(grid, 1);
    layout->addWidget(statusLabel);
    auto *logLabel = new QLabel(tr("日志（警告和钩子命令的输出）："), this);
    layout->addWidget(logLabel);
    logView = new QPlainTextEdit(this);
    logView->setObjectName(QStringLiteral("stationLog"));
    logView->setAccessibleName(tr("工位日志"));
    logLabel->setBuddy(logView);
    logView->setReadOnly(true);
    logView->setMaximumBlockCount(LogLines);
    logView->setFixedHeight(logView->fontMetrics().lineSpacing() * LogRows + 12);
    layout->addWidget(logView);
    // Needs the grid, the totals label and the quota box, since it ends in showTotals().
    makeTiles();
    connect(startButton, &QPushButton::clicked, this, &StationWindow::start);
    connect(stopButton, &QPushButton::clicked, this, &StationWindow::stop);
    connect(socketsButton, &QPushButton::clicked, this, &StationWindow::chooseSockets);
    connect(quotaBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        QSettings().setValue(QuotaKey, value);
        showTotals();
    });
    clock = new QTimer(this);
    clock->setInterval(TickMs);
    connect(clock, &QTimer::timeout, this, [this] {
        // The timer runs only between startWith() and the end of the last port, and a tile ignores
        // the tick unless it is programming.
        for (StationTile *tile : qAsConst(tileList))
            tile->tick();
    });
    showAssignment(WorkAssignment());
    showTotals();

    // Its images are loaded as bootldr run loads them, which takes longer than the GUI thread
    // may stall for large ones.
    QPointer<StationWindow> self(this);
    // The worker gets its own copy of the path, as it may still be loading when the window is
    // gone.
    const QString path = jobPath;
    QThreadPool::globalInstance()->start([self, path] {
        const JobDownload loaded = JobDownload::load(path, systemEnvironment());
        // Posted to the application object, so the result is handled on the GUI thread. The
        // pointer to the window is tested there, on the thread that also destroys it, so the
        // window cannot vanish between the test and the call.
        QMetaObject::invokeMethod(
            qApp,
            [self, loaded] {
                if (self)
                    self->onLoaded(loaded);
            },
            Qt::QueuedConnection);
    });
}

// Clearing in the body ends the ports before any member is destroyed, whatever order the members
// are declared in.
StationWindow::~StationWindow()
{
    // Ports end their sessions as they go; nothing is waited for here.
    sockets.clear();
}

QStringList StationWindow::defaultPorts()
{
    const QString extra = systemEnvironment().value(QLatin1String(PortCatalog::ExtraPortsVariable));
    QStringList found;
    for (const KnownPort &port : PortCatalog::knownPorts(PortCatalog::systemPorts(), extra)) {
        // Takes adapters and the ports that the system does not list itself. A listed port that is
        // no adapter is left out here but can still be picked from offeredPorts().
        if (port.adapter || !port.listedBySystem)
            found << port.location;
    }
    return found;
}

QStringList StationWindow::offeredPorts()
{
    const QString extra = systemEnvironment().value(QLatin1String(PortCatalog::ExtraPortsVariable));
    QStringList offered;
    for (const KnownPort &port : PortCatalog::knownPorts(PortCatalog::systemPorts(), extra))
        offered << PortIdentity::names(port);
    // Keeps a name from being offered twice when the known ports yield it more than once.
    offered.removeDuplicates();
    return offered;
}

void StationWindow::setHooks(const QString &onPass, const QString &onFail)
{
    // The hooks are read when startWith() fills the setup, so a change counts from the next start.
    passHook = onPass;
    failHook = onFail;
}

bool StationWindow::isLoaded() const
{
    // There is no download until onLoaded() has run, and after a failed load there is one that is
    // not ok.
    return download && download->ok();
}

void StationWindow::makeTiles()
{
    // Deletes the tiles at once, while the handlers made in startWith() hold plain pointers to
    // them, so this must not run while a port does. New tiles count from 0, so the totals start
    // over too.
    qDeleteAll(tileList);
    tileList.clear();
    for (int i = 0; i < portList.size(); ++i) {
        auto *tile = new StationTile(portList.at(i), this);
        tileList << tile;
        // Fills row by row: with 4 to a row, the tile at index 5 goes to row 1, column 1.
        grid->addWidget(tile, i / TilesPerRow, i % TilesPerRow);
    }
    showTotals();
}

void StationWindow::setPorts(const QStringList &ports)
{
    if (running > 0)
        return;
    portList = ports;
    // One tile and one StationPort are made for each entry, so a repeated name would have two of
    // them on the same port.
    portList.removeDuplicates();
    QSettings().setValue(PortsKey, portList);
    makeTiles();
    // Before the job is loaded the button stays off; onLoaded() then decides by the same port
    // list.
    if (isLoaded()) {
        startButton->setEnabled(!portList.isEmpty());
        showStatus(portList.isEmpty() ? tr("没有插座：请用“插座…”选择端口")
                                      : tr("作业已读取，可以开始"));
    }
}

void StationWindow::chooseSockets()
{
    if (running > 0)
        return;
    auto *dialog = new StationPortsDialog(offeredPorts(), portList, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog does not block, so a run may begin before it is accepted; setPorts() checks for
    // that again. Deletion on close is deferred, so the dialog can still be read here.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setPorts(dialog->chosen()); });
    dialog->open();
}

void StationWindow::onLoaded(const JobDownload &loaded)
{
    download = std::make_unique<JobDownload>(loaded);
    if (!download->ok()) {
        showStatus(download->error());
        // The parameter hides the signal of the same name, hence this->.
        emit this->loaded(false);
        return;
    }
    // A report path given to the window goes before the job's own; startWith() chooses in the same
    // way.
    const QString report = reportOverride.isEmpty() ? download->job().report : reportOverride;
    reportLabel->setText(report.isEmpty() ? tr("报告：无")
                                          : tr("报告：%1").arg(QDir::toNativeSeparators(report)));
    startButton->setEnabled(!portList.isEmpty());
    showStatus(
        portList.isEmpty()
            ? tr("没有插座：请在端口列表中接入适配器，或用 BOOTLDR_PORTS 指定，或用“插座…”选择")
            : tr("作业已读取，可以开始"));
    emit this->loaded(true);
}

void StationWindow::start()
{
    if (!isLoaded() || running > 0 || portList.isEmpty())
        return;
    // The environment's values first; those used last where it has none.
    const QSettings settings;
    // Each field is filled in by itself, so a batch from the environment can stand beside an
    // operator saved last time.
    WorkAssignment given = WorkAssignment::fromEnvironment(systemEnvironment());
    if (given.operatorName.isEmpty())
        given.operatorName = settings.value(OperatorKey).toString();
    if (given.batch.isEmpty())
        given.batch = settings.value(BatchKey).toString();
    if (given.workOrder.isEmpty())
        given.workOrder = settings.value(WorkOrderKey).toString();
    auto *dialog = new StationStartDialog(given, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const WorkAssignment chosen = dialog->assignment();
        QSettings settings;
        settings.setValue(OperatorKey, chosen.operatorName);
        settings.setValue(BatchKey, chosen.batch);
        settings.setValue(WorkOrderKey, chosen.workOrder);
        // startWith() repeats the checks of start(), since things may have changed while the
        // dialog was open.
        startWith(chosen);
    });
    dialog->open();
}

void StationWindow::startWith(const WorkAssignment &assignment)
{
    if (!isLoaded() || running > 0 || portList.isEmpty())
        return;
    const QString report = reportOverride.isEmpty() ? download->job().report : reportOverride;
    station = std::make_unique<JobStation>(*download, report);
    QString error;
    // A failed check ends here with its reason shown and the controls as they were, so the user
    // can try again.
    if (!station->check(&error)) {
        showStatus(error);
        station.reset();
        return;
    }
    station->setAssignment(assignment);
    showAssignment(assignment);
    // The ports of the last run were given a pointer to its quota, so they go first.
    sockets.clear();
    quota.reset();
    // With 0 no quota is made, and the ports get a null pointer.
    if (quotaBox->value() > 0) {
        quota = std::make_unique<StationQuota>(quotaBox->value());
        connect(quota.get(), &StationQuota::changed, this, &StationWindow::showTotals);
        connect(quota.get(), &StationQuota::reached, this, [this] {
            showStatus(tr("已达到数量：通过 %1 块板，烧录中的板子完成后停止").arg(quota->limit()));
        });
    }
    StationPort::Setup setup;
    setup.baud = TaskEngine::DefaultBaudRate;
    setup.loop = true;
    // Uses the baud rate, which must therefore be set above.
    setup.job = StationPort::targetJob(*download, setup.baud);
    // The ports are listed when this function is called, not once at the start, so it can report
    // an adapter plugged in later.
    setup.knownPorts = StationPort::sharedPortList([] {
        return PortCatalog::knownPorts(
            PortCatalog::systemPorts(),
            systemEnvironment().value(QLatin1String(PortCatalog::ExtraPortsVariable)));
    });
    setup.quota = quota.get();
    setup.onPass = passHook;
    setup.onFail = failHook;
    setup.environment = systemEnvironment();
    for (StationTile *tile : qAsConst(tileList)) {
        sockets.push_back(std::make_unique<StationPort>(tile->port(), *station, setup));
        StationPort *socket = sockets.back().get();
        // The tile is the context object, so these connections end with it. A verdict on show is
        // kept, because setWaiting() returns early then.
        connect(socket, &StationPort::noted, tile, [tile] { tile->setWaiting(); });
        // The 0 starts the tile's clock for the new board; the progress that follows leaves the
        // clock alone.
        connect(socket, &StationPort::connected, tile, [tile] { tile->setProgramming(0); });
        connect(socket, &StationPort::progressed, tile,
                [tile](const QString &, const ProgressSnapshot &snapshot) {
                    tile->setProgramming(snapshot.percent);
                });
        connect(socket, &StationPort::warned, this,
                [this](const QString &place, const QString &text) {
                    showStatus(QStringLiteral("%1: %2").arg(place, text));
                    log(place, text);
                });
        connect(socket, &StationPort::hookSaid, this, &StationWindow::log);
        // A board without a serial number gives an empty string here, and the tile then shows
        // none.
        connect(
            socket, &StationPort::boardEnded, this,
            [this, tile](const TargetResult &result, const QString &, const QJsonObject &fields) {
                onBoardEnded(tile, result,
                             fields.value(QStringLiteral("serial_number")).toString());
            });
        connect(socket, &StationPort::finished, this, [this, tile] {
            tile->setStopped();
            // Only the last port to finish goes on: with three ports the count falls to 2, then 1,
            // and at 0 the controls come back. The ports stay in the list until the next start, as
            // clearing it here would destroy the sender inside its own signal.
            if (--running > 0)
                return;
            clock->stop();
            setStoppedControls(true);
            showStatus(quota && quota->isReached() ? tr("已达到数量：通过 %1 / %2，工位已停止")
                                                         .arg(quota->passed())
                                                         .arg(quota->limit())
                                                   : tr("工位已停止"));
            // Listeners hear of the stop before the window closes. The close() below passes
            // through closeEvent() again, this time with nothing running.
            emit stopped();
            if (closeWhenStopped)
                close();
        });
        ++running;
        tile->setWaiting();
    }
    setStoppedControls(false);
    clock->start();
    showTotals();
    showStatus(tr("工位运行中：放入板子即开始烧录"));
    // The ports start only after all are counted and the controls are set. If one finished at once
    // inside the loop above, the count could reach 0 with other ports still to be made.
    for (const auto &socket : sockets)
        socket->start();
}

void StationWindow::setStoppedControls(bool stoppedNow)
{
    // Needs no look at the port list: a run cannot begin without ports, and setPorts() refuses to
    // change them during one.
    startButton->setEnabled(stoppedNow);
    stopButton->setEnabled(!stoppedNow);
    socketsButton->setEnabled(stoppedNow);
    // The limit is handed to the quota at the start, so a change during the run would have no
    // effect on it.
    quotaBox->setEnabled(stoppedNow);
}

void StationWindow::stop()
{
    if (running == 0)
        return;
    // Only asks the ports to stop. The count falls, and the controls return, when each port
    // reports finished.
    stopButton->setEnabled(false);
    showStatus(tr("正在停止：烧录中的板子完成后停止"));
    for (const auto &socket : sockets)
        socket->stop();
}

void StationWindow::onBoardEnded(StationTile *tile, const TargetResult &result,
                                 const QString &serial)
{
    if (result.ok())
        tile->setPassed(serial, result.elapsedMs);
    else
        tile->setFailed(result.message, serial, result.elapsedMs);
    // The tile has counted the board by now, so the new sums include it.
    showTotals();
}

void StationWindow::showTotals()
{
    // The sums come from the tiles, so they go on over several runs until makeTiles() replaces the
    // tiles.
    int passed = 0;
    int failed = 0;
    for (const StationTile *tile : qAsConst(tileList)) {
        passed += tile->passed();
        failed += tile->failed();
    }
    const int total = passed + failed;
    // 47 passes and 3 failures give 94.0%; with no board finished a dash avoids dividing by 0.
    const QString yield =
        total > 0 ? QStringLiteral("%1%").arg(100.0 * passed / total, 0, 'f', 1) : tr("—");
    // The quota of the station running, else the one it would start with.
    const int limit = quota && running > 0 ? quota->limit() : quotaBox->value();
    // With a limit of 50 and 12 passes this reads "12 / 50", without one just "12".
    const QString passes =
        limit > 0 ? tr("%1 / %2").arg(passed).arg(limit) : QString::number(passed);
    totalsLabel->setText(tr("合计：通过 %1  失败 %2  良率 %3").arg(passes).arg(failed).arg(yield));
    totalsLabel->setAccessibleName(totalsLabel->text());
}

void StationWindow::showAssignment(const WorkAssignment &assignment)
{
    const auto part = [this](const QString &value) { return value.isEmpty() ? tr("—") : value; };
    assignmentLabel->setText(tr("操作员：%1   批次：%2   工单：%3")
                                 .arg(part(assignment.operatorName), part(assignment.batch),
                                      part(assignment.workOrder)));
    assignmentLabel->setAccessibleName(assignmentLabel->text());
}

void StationWindow::showStatus(const QString &text)
{
    statusLabel->setText(text);
    statusLabel->setAccessibleName(text);
}

void StationWindow::log(const QString &place, const QString &text)
{
    // The three texts are put in by one call, so a "%1" in a command's output is not taken for a
    // placeholder. Beyond LogLines the view drops its oldest lines.
    logView->appendPlainText(
        QStringLiteral("%1  %2: %3")
            .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), place, text));
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    // Boards being programmed are finished first; the window closes when every socket stopped.
    if (running > 0) {
        // Set before stop(), so that a port finishing during that call already finds it; the last
        // one to finish closes the window.
        closeWhenStopped = true;
        stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
