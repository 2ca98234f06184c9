#include "app/bootldrtool.h"

#include "ui_bootldrtool.h"

#include "app/closeguard.h"
#include "app/comboaccessible.h"
#include "app/dialogs/addrbooter.h"
#include "app/dialogs/flasherasedialog.h"
#include "app/dialogs/memview.h"
#include "app/dialogs/otpdialog.h"
#include "app/dialogs/uartsetting.h"
#include "app/imagelist.h"
#include "app/jobfiles.h"
#include "app/portchoice.h"
#include "app/portcombobox.h"
#include "app/portwatcher.h"
#include "app/registerpanel.h"
#include "app/runlogpanel.h"
#include "app/runpresenter.h"
#include "app/settingsformat.h"
#include "app/spinimage.h"
#include "app/stationwindow.h"
#include "app/statusbar.h"
#include "app/tabaccessible.h"
#include "app/widgetlook.h"
#include "app/windowactions.h"
#include "link/linesequence.h"
#include "link/portaddress.h"
#include "operations/downloadplan.h"
#include "operations/portcatalog.h"
#include "operations/runsummary.h"
#include "protocol/requests.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QWindow>

#include <chrono>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

static void initResources()
{
    Q_INIT_RESOURCE(bootldrtool);
}

namespace
{

const QString PortKey = QStringLiteral("Port");
// Network ports typed into the port box and used, the latest first.
const QString TypedPortsKey = QStringLiteral("TypedPorts");
constexpr int TypedPortsKept = 10;
constexpr int PortTextInset = 4; // px between the port box's edge and its typed text
// The modem-line sequences of every run (a preset's name or steps), from the UART dialog.
const QString LinesBeforeKey = QStringLiteral("LinesBefore");
const QString LinesAfterKey = QStringLiteral("LinesAfter");
// Whether the run log is shown.
const QString LogShownKey = QStringLiteral("RunLogShown");

// The port to choose at start, whatever port was saved; listed like those above if need be.
const char *const StartPortVariable = "BOOTLDR_PORT";
const quint32 BaudRates[] = {1200,   4800,   9600,   19200,  56000,   115200,
                             128000, 230400, 256000, 512000, 1000000, 1500000}; // bits/s

#ifdef Q_OS_WIN
// Device notification of WM_DEVICECHANGE (values of dbt.h).
constexpr WPARAM DeviceArrival = 0x8000;
constexpr WPARAM DeviceRemoveComplete = 0x8004;
#endif

qint64 steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QPoint localPosition(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->localPos().toPoint();
#endif
}

} // namespace

BootldrTool::BootldrTool(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::BootldrTool), engine(new TaskEngine),
      startPort(QString::fromLocal8Bit(qgetenv(StartPortVariable)))
{
    initResources();
    substituteStyleFonts();
    openFileNames = [](QWidget *owner, const QString &caption, const QString &dir,
                       const QString &filter) {
        return QFileDialog::getOpenFileNames(owner, caption, dir, filter);
    };

    setStyleSheet(styleSheetText());
    ui->setupUi(this);

    runPresenter = new RunPresenter(engine, ui->statusbar, this);
    // The window has no resize border; the grip would also draw outside the rounded corner.
    ui->statusbar->setSizeGripEnabled(false);
    // The border runs around the whole window: the title bar and the status bar sit inside it.
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    // The status line and the progress bar line up with the content above them, clear of the
    // rounded corner.
    ui->statusbar->setContentsMargins(ContentInset - BorderWidth, 0, ContentInset - BorderWidth, 0);
    styleComboPopups(this);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    ui->deviceLayout->insertWidget(4, runPresenter->indicator(), 0);

    for (QPushButton *button : {ui->regReadBtn, ui->regWriteBtn, ui->memoryBtn, ui->binAddBtn,
                                ui->binDelBtn, ui->jobBtn, ui->otpTestBtn})
        button->setProperty("secondary", true);
    ui->ramBtn->setProperty("tab", true);
    ui->ramBtn->setProperty("left", true);
    ui->flashBtn->setProperty("tab", true);
    ui->flashBtn->setProperty("middle", true);
    ui->otpBtn->setProperty("tab", true);
    ui->otpBtn->setProperty("right", true);
    // Assistive tools toggle the tabs by a click too, and find the rate box by its name. The
    // form's set-up may already have made the plain interfaces; drop them so the next query
    // comes from the factories.
    QAccessible::installFactory(TabAccessible::create);
    QAccessible::installFactory(ComboAccessible::create);
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->ramBtn, ui->flashBtn, ui->otpBtn,
                                                            ui->portCombo, ui->baudCombo})
        if (QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(widget))
            if (!dynamic_cast<TabAccessible *>(plain) && !dynamic_cast<ComboAccessible *>(plain))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    ui->binBootBtn->setProperty("primary", true);
    ui->binWriteBtn->setProperty("highlight", true);
    ui->binEraseBtn->setProperty("highlight", true);

    // A port the system does not list (a serial server's, rfc2217://HOST:PORT) is typed in.
    ui->portCombo->setEditable(true);
    ui->portCombo->setInsertPolicy(QComboBox::NoInsert);
    ui->portCombo->lineEdit()->setPlaceholderText(tr("串口，或 rfc2217://主机:端口"));
    // The text stands where the rate box's does (its style sheet's padding is not the line's).
    ui->portCombo->lineEdit()->setTextMargins(PortTextInset, 0, 0, 0);
    devices = new PortWatcher(this);
    refreshPorts();

    imageList = new ImageList(
        ui, settings,
        [this](const QString &caption, const QString &dir, const QString &filter) {
            return openFileNames(this, caption, dir, filter);
        },
        this);
    jobs = new JobFiles(imageList, settings, this);
    registerPanel = new RegisterPanel(ui, imageList->currentMemoryType(), this);
    connect(imageList, &ImageList::memoryTypeChanged, registerPanel,
            &RegisterPanel::followMemoryType);
    connect(imageList, &ImageList::showMessage, this, &BootldrTool::showMessage);
    connect(jobs, &JobFiles::showMessage, this, &BootldrTool::showMessage);
    connect(registerPanel, &RegisterPanel::showMessage, this, &BootldrTool::showMessage);
    connect(runPresenter, &RunPresenter::showMessage, this, &BootldrTool::showMessage);
    SettingsFormat::watch(&settings);
    connect(
        SettingsFormat::instance(), &SettingsFormat::writeFailed, this,
        [this](const QString &reason) { emit showMessage(tr("无法保存设置：%1").arg(reason)); });
    connect(runPresenter, &RunPresenter::cancelRequested, this, &BootldrTool::cancelRun);
    connect(runPresenter, &RunPresenter::runEnded, this, &BootldrTool::showOutcome);
    closeGuard = new CloseGuard(runPresenter, this);
    connect(closeGuard, &CloseGuard::stopAndClose, this, &BootldrTool::closeAfterRun);
    connect(runPresenter, &RunPresenter::busyChanged, this, [this](bool busy) {
        if (memView)
            memView->setReadEnabled(!busy);
        if (!busy && closingAfterRun) {
            close();
            emit closedAfterRun();
        }
    });
    runPresenter->setBusyControls({ui->portCombo, ui->baudCombo, ui->baudBtn, ui->regReadBtn,
                                   ui->regWriteBtn, ui->binWriteBtn, ui->binEraseBtn,
                                   ui->binBootBtn, ui->otpTestBtn});

    connect(this, &BootldrTool::showMessage, this, &BootldrTool::showLine);
    // The last run's outcome stays: when a line of the moment is gone, it is shown again.
    connect(ui->statusbar, &QStatusBar::messageChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !outcome.isEmpty())
            ui->statusbar->showMessage(outcome);
    });
    connectEngine();
    setUpLog();
    setUpActions();
    connect(devices, &PortWatcher::portsChanged, this, &BootldrTool::refreshPorts);
    // Without device events (a sandbox, no udev) the list is still right when it is opened.
    connect(ui->portCombo, &PortComboBox::popupAboutToShow, this, &BootldrTool::refreshPorts);
    connect(ui->btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);

    for (int i = 0; i < ui->baudCombo->count() && i < int(std::size(BaudRates)); ++i)
        ui->baudCombo->setItemData(i, BaudRates[i]);

    // Tab follows the reading order: the device row, the register panel, the memory tabs and
    // options, the image list and its buttons, and the title bar's buttons last.
    const QList<QWidget *> reading = {
        ui->portCombo,     ui->baudCombo,      ui->baudBtn,     ui->regReadBtn,    ui->regWriteBtn,
        ui->memoryBtn,     ui->regAddrEdit,    ui->msbSpin,     ui->lsbSpin,       ui->regValEdit,
        ui->ramBtn,        ui->flashBtn,       ui->otpBtn,      ui->encFlashCheck, ui->binEncEdit,
        ui->autoBootCheck, ui->verifyCheck,    ui->binsTable,   ui->binAddBtn,     ui->binDelBtn,
        ui->jobBtn,        ui->otpTestBtn,     ui->binWriteBtn, ui->binEraseBtn,   ui->binBootBtn,
        logPanel,          logPanel->button(), ui->btnMin,      ui->btnClose};
    for (int i = 1; i < reading.size(); ++i)
        setTabOrder(reading.at(i - 1), reading.at(i));
    // The window opens with the focus on its first control, never on the title bar's buttons,
    // which the pointer serves (the keyboard reaches them last).
    ui->portCombo->setFocus(Qt::OtherFocusReason);

    // The list of the last start, once everything that shows its messages is wired.
    imageList->restoreRemembered();
}

BootldrTool::~BootldrTool()
{
    // The widgets outlive the form object until QWidget's destructor: no slot may reach them
    // through it once it is gone, and the parts that work on them go first.
    disconnect(engine, nullptr, this, nullptr);
    disconnect(ui->statusbar, nullptr, this, nullptr);
    delete runPresenter;
    delete registerPanel;
    delete imageList;
    delete ui;
    delete engine;
}

void BootldrTool::connectEngine()
{
    // The engine's status lines; its progress reaches the status line through the presenter.
    connect(engine, &TaskEngine::showMessage, this, &BootldrTool::showMessage);
    connect(engine, &TaskEngine::memReady, this, &BootldrTool::memReady);
    connect(engine, &TaskEngine::portApplied, this,
            [this](const QString &name) { rememberPort(name); });
    connect(engine, &TaskEngine::registerValueRead, registerPanel, &RegisterPanel::showValue);
    connect(engine, &TaskEngine::baudSwitched, this,
            [this](qint32 baud) { ui->baudCombo->setCurrentText(QString::number(baud)); });
}

void BootldrTool::setUpLog()
{
    logPanel = new RunLogPanel(settings, centralWidget());
    logPanel->hide();
    ui->ctrlLayout->addWidget(logPanel);
    connect(logPanel, &RunLogPanel::showMessage, this, &BootldrTool::showMessage);
    logPanel->follow(engine);
    connect(imageList, &ImageList::notable, logPanel, &RunLogPanel::addEvent);
    connect(jobs, &JobFiles::notable, logPanel, &RunLogPanel::addEvent);
    // Its button, at the right end of the status bar.
    ui->statusbar->addPermanentWidget(logPanel->button(), 0);
    connect(logPanel->button(), &QPushButton::toggled, this, &BootldrTool::setLogShown);
}

void BootldrTool::setUpActions()
{
    actions = new WindowActions(ui, jobs, imageList, this, [this] { refuseWhileBusy(); });
    connect(actions, &WindowActions::showMessage, this, &BootldrTool::showMessage);
    connect(actions, &WindowActions::logToggled, this, &BootldrTool::setLogShown);
    connect(actions, &WindowActions::stationRequested, this, [this] {
        const QString path = jobs->askForJob();
        if (!path.isEmpty())
            openStation(path);
    });
    if (settings.value(LogShownKey, false).toBool())
        setLogShown(true);
}

bool BootldrTool::isLogShown() const
{
    return logPanel && logPanel->isVisibleTo(const_cast<BootldrTool *>(this));
}

void BootldrTool::setLogShown(bool on)
{
    {
        const QSignalBlocker buttonBlocker(logPanel->button());
        const QSignalBlocker actionBlocker(actions->logAction());
        logPanel->button()->setChecked(on);
        actions->logAction()->setChecked(on);
    }
    if (on == isLogShown())
        return;
    settings.setValue(LogShownKey, on);
    logPanel->setShown(on, ui->ctrlLayout->spacing());
}

void BootldrTool::showLine(const QString &text)
{
    ui->statusbar->showMessage(text, StatusTimeout);
}

void BootldrTool::showOutcome(const RunRecord &record)
{
    outcome = RunSummary::line(record);
    ui->statusbar->showMessage(outcome);
    logPanel->addRun(record);
}

void BootldrTool::startTaskRun(const RunRecord &record, const QList<TaskRun::ReadBack> &readBacks,
                               const QString &announcement, bool keyed)
{
    TaskRun run;
    run.announcement = announcement;
    run.frames = taskQueue;
    run.readBacks = readBacks;
    run.portName = chosenPort();
    // A name that is no port, or a switch the port's line cannot follow, is said before anything
    // is sent.
    QString refusal;
    if (!PortAddress::parse(run.portName, &refusal) ||
        (pendingBaud && !(refusal = PortAddress::rateSwitchRefusal(run.portName)).isEmpty())) {
        pendingBaud.reset();
        emit showMessage(refusal);
        return;
    }
    run.baud = ui->baudCombo->currentData(Qt::UserRole).toInt();
    // The rate in the box is the rate of this run, also on the port in use.
    run.applyBaud = true;
    run.pendingBaud = pendingBaud;
    pendingBaud.reset();
    run.linesBefore =
        LineSequence::parse(settings.value(LinesBeforeKey).toString()).value_or(LineSequence());
    run.linesAfter =
        LineSequence::parse(settings.value(LinesAfterKey).toString()).value_or(LineSequence());
    // The outcome of the last run stays until this one starts.
    outcome.clear();
    RunRecord started = record;
    started.started = QDateTime::currentDateTime();
    runPresenter->runStarting(run, started);
    if (logPanel->traceWanted())
        logPanel->startTrace(steadyNowNs(), keyed);
    engine->startTaskRun(run);
}

QString BootldrTool::chosenPort() const
{
    // An entry of the list as it shows, or a name typed in.
    const QString shown = ui->portCombo->currentText().trimmed();
    const int index = ui->portCombo->currentIndex();
    if (index >= 0 && ui->portCombo->itemText(index) == shown)
        return ui->portCombo->itemData(index, Qt::UserRole).toString();
    const int listed = ui->portCombo->findData(shown, Qt::UserRole);
    return listed >= 0 ? ui->portCombo->itemData(listed, Qt::UserRole).toString() : shown;
}

void BootldrTool::rememberPort(const QString &name)
{
    settings.setValue(PortKey, name);
    if (!PortAddress::looksLikeUrl(name))
        return;
    QStringList typed = settings.value(TypedPortsKey).toStringList();
    typed.removeAll(name);
    typed.prepend(name);
    settings.setValue(TypedPortsKey, QStringList(typed.mid(0, TypedPortsKept)));
    if (ui->portCombo->findData(name, Qt::UserRole) < 0) {
        const QSignalBlocker blocker(ui->portCombo);
        ui->portCombo->addItem(name, name);
        ui->portCombo->setCurrentIndex(ui->portCombo->count() - 1);
    }
}

bool BootldrTool::refuseWhileBusy()
{
    const bool busy = runPresenter->isBusy();
    if (busy)
        emit showMessage(tr("任务运行中，请稍候"));
    return busy;
}

void BootldrTool::cancelRun()
{
    // A download still being prepared never starts; a run under way is the presenter's.
    if (preparingDownload)
        downloadCancelled = true;
}

void BootldrTool::closeAfterRun()
{
    closingAfterRun = true;
    if (!runPresenter->isBusy()) {
        close();
        emit closedAfterRun();
        return;
    }
    runPresenter->requestCancel();
}

void BootldrTool::closeEvent(QCloseEvent *event)
{
    // During a run the user is asked first; after closeAfterRun, the run's end closes it.
    if (closingAfterRun ? !runPresenter->isBusy() : closeGuard->allowsClose()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
}

void BootldrTool::refreshPorts()
{
    const QString current = ui->portCombo->currentData(Qt::UserRole).toString();
    const QSignalBlocker blocker(ui->portCombo);
    ui->portCombo->clear();

    // The ports named in the environment: BOOTLDR_PORT first, then those of BOOTLDR_PORTS.
    QStringList named =
        PortAddress::splitList(QString::fromLocal8Bit(qgetenv(PortCatalog::ExtraPortsVariable)));
    const QString forced = QString::fromLocal8Bit(qgetenv(StartPortVariable));
    if (!forced.isEmpty())
        named.prepend(forced);
    named += settings.value(TypedPortsKey).toStringList();

    QList<PortEntry> entries;
    const QList<KnownPort> ports =
        PortCatalog::knownPorts(PortCatalog::systemPorts(), named.join(QLatin1Char(':')));
    for (const KnownPort &port : ports) {
        // A port without a description (common off Windows) shows its name alone.
        QString text = port.name;
        if (!port.listedBySystem)
            text += tr(" (虚拟串口)");
        else if (!port.description.isEmpty())
            text += QStringLiteral(" (") + port.description + QStringLiteral(")");
        ui->portCombo->addItem(text, port.name);
        PortEntry entry;
        entry.name = port.name;
        entry.named = named.contains(port.name) || named.contains(port.location);
        entry.adapter = port.adapter;
        entries << entry;
    }

    ui->portCombo->setCurrentIndex(
        choosePort(entries, current, startPort, settings.value(PortKey).toString()));
    startPort.clear();
}

void BootldrTool::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = localPosition(event);
    if (QRect(QPoint(0, 0), ui->title->size()).contains(position)) {
        // The window system moves the window where it can: on Wayland a window cannot move
        // itself. Elsewhere the window follows the mouse on its own.
        if (event->button() == Qt::LeftButton && windowHandle() &&
            windowHandle()->startSystemMove())
            return;
        dragStart = position;
        dragging = true;
    }
}

void BootldrTool::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    setCursor(Qt::ArrowCursor);
}

void BootldrTool::mouseMoveEvent(QMouseEvent *event)
{
    if (isFullScreen())
        return;
    dragOffset = localPosition(event) - dragStart;
    if (dragging) {
        setCursor(Qt::ClosedHandCursor);
        move(pos() + dragOffset);
        event->accept();
    }
}

void BootldrTool::paintEvent(QPaintEvent *)
{
    // Lets the style sheet's background, border and corner radius apply to the window itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

bool BootldrTool::nativeEvent(const QByteArray &eventType, void *message, NativeResult *result)
{
    Q_UNUSED(eventType)
    Q_UNUSED(result)
#ifdef Q_OS_WIN
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DEVICECHANGE &&
        (msg->wParam == DeviceArrival || msg->wParam == DeviceRemoveComplete))
        refreshPorts();
#else
    Q_UNUSED(message)
#endif
    return false;
}

void BootldrTool::on_regReadBtn_clicked()
{
    if (const std::optional<Frame> frame = registerPanel->request(true))
        runTask(RunRecord::Kind::RegisterRead, *frame);
}

void BootldrTool::on_regWriteBtn_clicked()
{
    if (const std::optional<Frame> frame = registerPanel->request(false))
        runTask(RunRecord::Kind::RegisterWrite, *frame);
}

void BootldrTool::openImageFiles(const QStringList &paths)
{
    if (paths.size() == 1 && ImageList::isJobFile(paths.first()))
        jobs->openJob(paths.first());
    else
        imageList->addImageFiles(paths);
}

void BootldrTool::runTask(RunRecord::Kind kind, const Frame &frame, const QString &announcement)
{
    if (refuseWhileBusy())
        return;
    taskQueue = FrameList{frame};
    RunRecord record;
    record.kind = kind;
    startTaskRun(record, {}, announcement);
}

void BootldrTool::on_binWriteBtn_clicked()
{
    downloadImages();
}

void BootldrTool::downloadImages()
{
    if (refuseWhileBusy())
        return;

    const std::optional<DownloadOptions> options = imageList->downloadOptions();
    if (!options)
        return;
    const QList<DownloadImage> images = imageList->images();

    // Reading and cutting the images can take long (16 MiB: about 0.1 s): it happens on a pool
    // thread, and the run starts when every frame is built. Changes to the list or the files
    // after this point do not touch the run.
    preparingDownload = true;
    downloadCancelled = false;
    runPresenter->setPreparing(true);
    QPointer<BootldrTool> self(this);
    QThreadPool::globalInstance()->start([self, images, options = *options] {
        const DownloadPlan plan = planDownload(images, options);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, plan, verify = options.verify, keyed = options.key != 0] {
                self->startDownload(plan, verify, keyed);
            },
            Qt::QueuedConnection);
    });
}

void BootldrTool::startDownload(const DownloadPlan &plan, bool verify, bool keyed)
{
    preparingDownload = false;
    if (downloadCancelled || !plan.ok()) {
        runPresenter->setPreparing(false);
        emit showMessage(downloadCancelled ? tr("已中断：未发送任何数据") : plan.error);
        return;
    }
    taskQueue = plan.frames;
    RunRecord record;
    record.kind = RunRecord::Kind::Download;
    record.images = plan.images;
    record.verify = verify;
    // Busy without a break: the run is handed over before the preparation ends.
    startTaskRun(record, plan.readBacks, QString(), keyed);
    runPresenter->setPreparing(false);
}

void BootldrTool::on_binEraseBtn_clicked()
{
    eraseFlash();
}

void BootldrTool::eraseFlash()
{
    FlashEraseDialog dialog(this, FlashBaseAddress, FlashBlockCount);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog refuses addresses that leave no block; never send a count below one.
    const int blocks = dialog.blockCount();
    if (blocks < 1)
        return;
    runTask(RunRecord::Kind::Erase, eraseRequest(dialog.address(), quint16(blocks)));
}

void BootldrTool::on_otpTestBtn_clicked()
{
    OTPDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    runTask(RunRecord::Kind::OtpTest,
            otpTestRequest(dialog.testMode(), dialog.address(), dialog.wordCount()));
}

void BootldrTool::on_binBootBtn_clicked()
{
    bootFromAddress();
}

void BootldrTool::bootFromAddress()
{
    AddrBooter dialog(int(memoryBaseAddress(imageList->currentMemoryType())), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const quint32 address = dialog.address();
    // Shown while the run connects, after the engine's first lines; its later lines replace it.
    runTask(RunRecord::Kind::Boot, bootRequest(address),
            tr("正在从地址 0x%1启动").arg(QString::number(address, 16).toUpper()));
}

void BootldrTool::on_baudBtn_clicked()
{
    UartSetting dialog(engine->baudRate(), this);
    dialog.setLineSequences(settings.value(LinesBeforeKey).toString(),
                            settings.value(LinesAfterKey).toString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings.setValue(LinesBeforeKey, dialog.linesBefore());
    settings.setValue(LinesAfterKey, dialog.linesAfter());
    if (dialog.selectedBaud() == engine->baudRate())
        return;
    if (refuseWhileBusy())
        return;
    pendingBaud = dialog.selectedBaud();
    runTask(RunRecord::Kind::UartSetting, uartSettingRequest(dialog.uartSettingWord()));
}

void BootldrTool::on_memoryBtn_clicked()
{
    const quint32 address = memoryBaseAddress(imageList->currentMemoryType());
    if (memView) {
        memView->setAddress(address);
    } else {
        memView = new MemView(address, this);
        connect(memView, &MemView::view, this, &BootldrTool::onViewMem);
        connect(this, &BootldrTool::memReady, memView, &MemView::onMemReady);
        memView->setReadEnabled(!runPresenter->isBusy());
    }
    memView->show();
}

void BootldrTool::onViewMem(uint32_t addr, uint16_t len)
{
    // A longer read could not be answered: its response length would not fit 16 bits.
    if (len > MaxMemoryReadWords) {
        emit showMessage(tr("请检查长度是否合法（最多 %1 Word）").arg(MaxMemoryReadWords));
        return;
    }
    runTask(RunRecord::Kind::MemoryRead, memoryReadRequest(addr, len));
}

void BootldrTool::openStation(const QString &jobPath, const QStringList &ports,
                              const QString &onPass, const QString &onFail)
{
    auto *station = new StationWindow(jobPath, ports, QString(), this);
    station->setHooks(onPass, onFail);
    station->setAttribute(Qt::WA_DeleteOnClose);
    station->show();
}
