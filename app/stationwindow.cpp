#include "app/stationwindow.h"

#include "app/stationtile.h"
#include "engine/taskengine.h"
#include "job/jobdownload.h"
#include "job/jobstation.h"
#include "operations/portcatalog.h"
#include "station/stationport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace
{

constexpr int TickMs = 200;         // between updates of the times shown
constexpr int HeaderPointSize = 16; // the totals and buttons, read from afar
constexpr int TilesPerRow = 4;

} // namespace

StationWindow::StationWindow(const QString &jobPath, const QStringList &ports,
                             const QString &report, QWidget *parent)
    : QWidget(parent, Qt::Window), jobPath(jobPath), ports(ports), reportOverride(report)
{
    setObjectName(QStringLiteral("stationWindow"));
    setWindowTitle(tr("工位 — %1").arg(QFileInfo(jobPath).fileName()));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    jobLabel = new QLabel(tr("作业：%1").arg(QDir::toNativeSeparators(jobPath)), this);
    jobLabel->setObjectName(QStringLiteral("stationJob"));
    reportLabel = new QLabel(this);
    reportLabel->setObjectName(QStringLiteral("stationReport"));
    reportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    startButton = new QPushButton(tr("开始"), this);
    startButton->setObjectName(QStringLiteral("stationStart"));
    startButton->setEnabled(false);
    stopButton = new QPushButton(tr("停止"), this);
    stopButton->setObjectName(QStringLiteral("stationStop"));
    stopButton->setEnabled(false);
    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("stationTotals"));
    statusLabel = new QLabel(tr("正在读取作业…"), this);
    statusLabel->setObjectName(QStringLiteral("stationStatus"));
    statusLabel->setWordWrap(true);
    for (QWidget *widget : {static_cast<QWidget *>(startButton), static_cast<QWidget *>(stopButton),
                            static_cast<QWidget *>(totalsLabel)}) {
        QFont font = widget->font();
        font.setPointSize(HeaderPointSize);
        widget->setFont(font);
    }
    header->addWidget(startButton);
    header->addWidget(stopButton);
    header->addSpacing(24);
    header->addWidget(totalsLabel, 1);
    layout->addLayout(header);
    layout->addWidget(jobLabel);
    layout->addWidget(reportLabel);
    auto *grid = new QGridLayout;
    for (int i = 0; i < ports.size(); ++i) {
        auto *tile = new StationTile(ports.at(i), this);
        tileList << tile;
        grid->addWidget(tile, i / TilesPerRow, i % TilesPerRow);
    }
    layout->addLayout(grid, 1);
    layout->addWidget(statusLabel);
    connect(startButton, &QPushButton::clicked, this, &StationWindow::start);
    connect(stopButton, &QPushButton::clicked, this, &StationWindow::stop);
    clock = new QTimer(this);
    clock->setInterval(TickMs);
    connect(clock, &QTimer::timeout, this, [this] {
        for (StationTile *tile : qAsConst(tileList))
            tile->tick();
    });
    showTotals();

    // Its images are loaded as bootldr run loads them, which takes longer than the GUI thread
    // may stall for large ones.
    QPointer<StationWindow> self(this);
    const QString path = jobPath;
    QThreadPool::globalInstance()->start([self, path] {
        const JobDownload loaded =
            JobDownload::load(path, QProcessEnvironment::systemEnvironment());
        QMetaObject::invokeMethod(
            qApp,
            [self, loaded] {
                if (self)
                    self->onLoaded(loaded);
            },
            Qt::QueuedConnection);
    });
}

StationWindow::~StationWindow()
{
    // Ports end their sessions as they go; nothing is waited for here.
    sockets.clear();
}

QStringList StationWindow::defaultPorts()
{
    const QString extra = QProcessEnvironment::systemEnvironment().value(
        QLatin1String(PortCatalog::ExtraPortsVariable));
    QStringList found;
    for (const KnownPort &port : PortCatalog::knownPorts(PortCatalog::systemPorts(), extra)) {
        if (port.adapter || !port.listedBySystem)
            found << port.location;
    }
    return found;
}

bool StationWindow::isLoaded() const
{
    return download && download->ok();
}

void StationWindow::onLoaded(const JobDownload &loaded)
{
    download = std::make_unique<JobDownload>(loaded);
    if (!download->ok()) {
        showStatus(download->error());
        emit this->loaded(false);
        return;
    }
    const QString report = reportOverride.isEmpty() ? download->job().report : reportOverride;
    reportLabel->setText(report.isEmpty() ? tr("报告：无")
                                          : tr("报告：%1").arg(QDir::toNativeSeparators(report)));
    startButton->setEnabled(!ports.isEmpty());
    showStatus(ports.isEmpty() ? tr("没有端口：请在端口列表中接入适配器，或用 BOOTLDR_PORTS 指定")
                               : tr("作业已读取，可以开始"));
    emit this->loaded(true);
}

void StationWindow::start()
{
    if (!isLoaded() || running > 0)
        return;
    const QString report = reportOverride.isEmpty() ? download->job().report : reportOverride;
    station = std::make_unique<JobStation>(*download, report);
    QString error;
    if (!station->check(&error)) {
        showStatus(error);
        station.reset();
        return;
    }
    sockets.clear();
    StationPort::Setup setup;
    setup.baud = TaskEngine::DefaultBaudRate;
    setup.loop = true;
    setup.job = StationPort::targetJob(*download, setup.baud);
    setup.knownPorts = [] {
        return PortCatalog::knownPorts(PortCatalog::systemPorts(),
                                       QProcessEnvironment::systemEnvironment().value(
                                           QLatin1String(PortCatalog::ExtraPortsVariable)));
    };
    for (StationTile *tile : qAsConst(tileList)) {
        sockets.push_back(std::make_unique<StationPort>(tile->port(), *station, setup));
        StationPort *socket = sockets.back().get();
        connect(socket, &StationPort::noted, tile, [tile] { tile->setWaiting(); });
        connect(socket, &StationPort::connected, tile, [tile] { tile->setProgramming(0); });
        connect(socket, &StationPort::progressed, tile,
                [tile](const QString &, const ProgressSnapshot &snapshot) {
                    tile->setProgramming(snapshot.percent);
                });
        connect(socket, &StationPort::warned, this,
                [this](const QString &place, const QString &text) {
                    showStatus(QStringLiteral("%1: %2").arg(place, text));
                });
        connect(
            socket, &StationPort::boardEnded, this,
            [this, tile](const TargetResult &result, const QString &, const QJsonObject &fields) {
                onBoardEnded(tile, result,
                             fields.value(QStringLiteral("serial_number")).toString());
            });
        connect(socket, &StationPort::finished, this, [this, tile] {
            tile->setStopped();
            if (--running > 0)
                return;
            clock->stop();
            startButton->setEnabled(true);
            stopButton->setEnabled(false);
            showStatus(tr("工位已停止"));
            emit stopped();
            if (closeWhenStopped)
                close();
        });
        ++running;
        tile->setWaiting();
    }
    startButton->setEnabled(false);
    stopButton->setEnabled(true);
    clock->start();
    showStatus(tr("工位运行中：放入板子即开始烧录"));
    for (const auto &socket : sockets)
        socket->start();
}

void StationWindow::stop()
{
    if (running == 0)
        return;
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
    showTotals();
}

void StationWindow::showTotals()
{
    int passed = 0;
    int failed = 0;
    for (const StationTile *tile : qAsConst(tileList)) {
        passed += tile->passed();
        failed += tile->failed();
    }
    const int total = passed + failed;
    const QString yield =
        total > 0 ? QStringLiteral("%1%").arg(100.0 * passed / total, 0, 'f', 1) : tr("—");
    totalsLabel->setText(tr("合计：通过 %1  失败 %2  良率 %3").arg(passed).arg(failed).arg(yield));
    totalsLabel->setAccessibleName(totalsLabel->text());
}

void StationWindow::showStatus(const QString &text)
{
    statusLabel->setText(text);
    statusLabel->setAccessibleName(text);
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    // Boards being programmed are finished first; the window closes when every socket stopped.
    if (running > 0) {
        closeWhenStopped = true;
        stop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
