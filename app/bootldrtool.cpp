#include "app/bootldrtool.h"

#include "ui_bootldrtool.h"

#include "app/portwatcher.h"
#include "app/spinimage.h"
#include "app/tabaccessible.h"
#include "operations/addrbooter.h"
#include "operations/download.h"
#include "operations/downloadplan.h"
#include "operations/flasherasedialog.h"
#include "operations/imagefilename.h"
#include "operations/memview.h"
#include "operations/numberparser.h"
#include "operations/otpdialog.h"
#include "operations/uartsetting.h"
#include "protocol/requests.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>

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
const QString BrowsePathKey = QStringLiteral("BrowsePath");
// Serial devices the system does not enumerate, paths separated by ':'.
const char *const ExtraPortsVariable = "BOOTLDR_PORTS";
const QString FailedChunkStyle = QStringLiteral("QProgressBar::chunk { background: #f82020; }");
const quint32 BaudRates[] = {1200,   4800,   9600,   19200,  56000,   115200,
                             128000, 230400, 256000, 512000, 1000000, 1500000}; // bits/s

#ifdef Q_OS_WIN
// Device notification of WM_DEVICECHANGE (values of dbt.h).
constexpr WPARAM DeviceArrival = 0x8000;
constexpr WPARAM DeviceRemoveComplete = 0x8004;
#endif

// The style sheet names a Windows font; elsewhere an installed CJK family takes its place.
void substituteStyleFont()
{
    QFont::insertSubstitutions(
        QStringLiteral("Microsoft YaHei"),
        {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
         QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback")});
}

QString styleSheetText()
{
    QFile file(QStringLiteral(":/bootldrtool.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QPixmap stateImage(const QString &path)
{
    return QPixmap::fromImage(QImage(path));
}

QString baseAddressText(quint8 type)
{
    return QStringLiteral("0x") + QString::number(memoryBaseAddress(type), 16);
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
      imageModel(new QStandardItemModel), imageFilter(new QSortFilterProxyModel),
      progressBar(new QProgressBar), spinImage(new SpinImage(nullptr, IndicatorPeriod)),
      settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvanta"),
               QStringLiteral("BootLoader"))
{
    initResources();
    substituteStyleFont();
    openFileNames = [](QWidget *owner, const QString &caption, const QString &dir,
                       const QString &filter) {
        return QFileDialog::getOpenFileNames(owner, caption, dir, filter);
    };

    setStyleSheet(styleSheetText());
    ui->setupUi(this);

    progressBar->hide();
    ui->statusbar->addPermanentWidget(progressBar, 0);
    // The window has no resize border; the grip would also draw outside the rounded corner.
    ui->statusbar->setSizeGripEnabled(false);
    progressBar->setAccessibleName(tr("进度"));

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    spinImage->hide();
    spinImage->setAccessibleName(tr("连接状态"));
    ui->deviceLayout->insertWidget(4, spinImage, 0);

    for (QPushButton *button : {ui->regReadBtn, ui->regWriteBtn, ui->memoryBtn, ui->binAddBtn,
                                ui->binDelBtn, ui->otpTestBtn})
        button->setProperty("secondary", true);
    ui->ramBtn->setProperty("tab", true);
    ui->ramBtn->setProperty("left", true);
    ui->flashBtn->setProperty("tab", true);
    ui->flashBtn->setProperty("middle", true);
    ui->otpBtn->setProperty("tab", true);
    ui->otpBtn->setProperty("right", true);
    // Assistive tools toggle the tabs by a click too. The form's set-up already made the plain
    // button interfaces; drop them so the next query comes from the tab factory.
    QAccessible::installFactory(TabAccessible::create);
    for (QPushButton *tab : {ui->ramBtn, ui->flashBtn, ui->otpBtn})
        if (QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(tab))
            if (!dynamic_cast<TabAccessible *>(plain))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
    ui->binBootBtn->setProperty("primary", true);
    ui->binWriteBtn->setProperty("highlight", true);
    ui->binEraseBtn->setProperty("highlight", true);

    devices = new PortWatcher(this);
    refreshPorts();

    imageModel->setHorizontalHeaderLabels({tr("类型"), tr("地址"), tr("镜像")});
    ui->binsTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->binsTable->verticalHeader()->setDefaultSectionSize(36); // px per row

    imageFilter->setSourceModel(imageModel);
    imageFilter->setFilterKeyColumn(0);
    imageFilter->setFilterRole(ImageRole);
    imageFilter->setFilterFixedString(QString::number(memoryType));
    ui->binsTable->setModel(imageFilter);

    memoryTypeGroup = new QButtonGroup(this);
    memoryTypeGroup->setExclusive(false);
    memoryTypeGroup->addButton(ui->ramBtn, Ram);
    memoryTypeGroup->addButton(ui->flashBtn, Flash);
    memoryTypeGroup->addButton(ui->otpBtn, Otp);
    connect(memoryTypeGroup, &QButtonGroup::idClicked, this, &BootldrTool::onMemoryTypeClicked);
    ui->flashBtn->click();

    ui->regAddrEdit->setText(baseAddressText(memoryType));

    // Once the user types an address, switching the memory type no longer overwrites it.
    connect(
        ui->regAddrEdit, &QLineEdit::textEdited, ui->regAddrEdit,
        [this] { addressAutoFill = false; }, Qt::DirectConnection);
    connect(this, &BootldrTool::showMessage, this,
            [this](const QString &text) { ui->statusbar->showMessage(text, StatusTimeout); });
    connectEngine();
    connect(devices, &PortWatcher::portsChanged, this, &BootldrTool::refreshPorts);
    connect(ui->binsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BootldrTool::onImageSelectionChanged);
    connect(imageModel, &QStandardItemModel::itemChanged, this, &BootldrTool::onImageItemChanged);
    // The bit field stays ordered: LSB never above MSB.
    connect(ui->msbSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { ui->lsbSpin->setMaximum(v); });
    connect(ui->lsbSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { ui->msbSpin->setMinimum(v); });
    connect(ui->btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->encFlashCheck, &QCheckBox::clicked, ui->binEncEdit, &QWidget::setEnabled);
    // The style rule for an empty key depends on the text: evaluate it again on every change.
    connect(ui->binEncEdit, &QLineEdit::textChanged, this,
            [this] { style()->polish(ui->binEncEdit); });

    for (int i = 0; i < ui->baudCombo->count() && i < int(std::size(BaudRates)); ++i)
        ui->baudCombo->setItemData(i, BaudRates[i]);

    ui->binEncEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(keyPattern()), this));
    ui->binDelBtn->hide();
    ui->otpTestBtn->setVisible(memoryType == Otp);
    updateFlashOptions(true);
    ui->autoBootCheck->hide();
}

BootldrTool::~BootldrTool()
{
    // The widgets outlive the form object until QWidget's destructor: no slot may reach them
    // through it once it is gone.
    disconnect(engine, nullptr, this, nullptr);
    disconnect(imageModel, nullptr, this, nullptr);
    disconnect(ui->binsTable->selectionModel(), nullptr, this, nullptr);
    delete ui;
    delete engine;
    delete imageFilter;
    delete imageModel;
}

void BootldrTool::connectEngine()
{
    connect(engine, &TaskEngine::showMessage, this, &BootldrTool::showMessage);
    connect(engine, &TaskEngine::memReady, this, &BootldrTool::memReady);
    connect(engine, &TaskEngine::portApplied, this,
            [this](const QString &name) { settings.setValue(PortKey, name); });
    connect(engine, &TaskEngine::registerValueRead, this, [this](quint32 value) {
        ui->regValEdit->setText(QStringLiteral("0x") + QString::number(value, 16).toUpper());
    });
    connect(engine, &TaskEngine::indicatorChanged, this, &BootldrTool::showIndicator);
    connect(engine, &TaskEngine::progressStarted, this, [this](int total) {
        progressBar->setMaximum(total);
        if (total > 1) {
            progressBar->setStyleSheet(QString());
            progressBar->show();
        }
    });
    connect(engine, &TaskEngine::progressChanged, progressBar, &QProgressBar::setValue);
    connect(engine, &TaskEngine::progressFinished, progressBar, &QWidget::hide);
    connect(engine, &TaskEngine::progressFailed, this,
            [this] { progressBar->setStyleSheet(FailedChunkStyle); });
    connect(engine, &TaskEngine::baudSwitched, this,
            [this](qint32 baud) { ui->baudCombo->setCurrentText(QString::number(baud)); });
}

void BootldrTool::showIndicator(TaskEngine::Indicator state)
{
    switch (state) {
    case TaskEngine::Indicator::Connecting:
        spinImage->setPixmap(stateImage(QStringLiteral(":/connecting.svg")));
        spinImage->show();
        spinImage->start();
        break;
    case TaskEngine::Indicator::Connected:
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/connected.svg")));
        break;
    case TaskEngine::Indicator::Disconnected:
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/disconnected.svg")));
        break;
    }
}

void BootldrTool::startTaskRun(const QList<TaskRun::ReadBack> &readBacks,
                               const QString &announcement)
{
    TaskRun run;
    run.announcement = announcement;
    run.frames = taskQueue;
    run.readBacks = readBacks;
    run.portName = ui->portCombo->currentData(Qt::UserRole).toString();
    run.baud = ui->baudCombo->currentData(Qt::UserRole).toInt();
    run.pendingBaud = pendingBaud;
    pendingBaud.reset();
    engine->startTaskRun(run);
}

bool BootldrTool::refuseWhilePreparing()
{
    if (preparingDownload)
        emit showMessage(tr("任务运行中，请稍候"));
    return preparingDownload;
}

void BootldrTool::refreshPorts()
{
    const QSignalBlocker blocker(ui->portCombo);
    ui->portCombo->clear();

    QStringList listed;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        // A port without a description (common off Windows) shows its name alone.
        const QString description = port.description();
        ui->portCombo->addItem(description.isEmpty() ? port.portName()
                                                     : port.portName() + QStringLiteral(" (") +
                                                           description + QStringLiteral(")"),
                               port.portName());
        listed << port.portName() << port.systemLocation();
    }
    const QStringList extra = QString::fromLocal8Bit(qgetenv(ExtraPortsVariable))
                                  .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &path : extra) {
        if (listed.contains(path))
            continue;
        listed << path;
        ui->portCombo->addItem(path + tr(" (虚拟串口)"), path);
    }

    const QString saved = settings.value(PortKey).toString();
    ui->portCombo->setCurrentIndex(saved.isEmpty() ? 0 : ui->portCombo->findData(saved));
}

void BootldrTool::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = localPosition(event);
    if (QRect(QPoint(0, 0), ui->title->size()).contains(position)) {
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
    registerRequest(true);
}

void BootldrTool::on_regWriteBtn_clicked()
{
    registerRequest(false);
}

void BootldrTool::registerRequest(bool read)
{
    bool ok = false;
    const quint32 address = parseNumber(ui->regAddrEdit->text(), &ok);
    if (!ok) {
        emit showMessage(tr("请检查地址是否合法"));
        return;
    }
    const quint8 msb = quint8(ui->msbSpin->value());
    const quint8 lsb = quint8(ui->lsbSpin->value());
    Frame frame;
    if (read) {
        frame = registerReadRequest(address, msb, lsb);
    } else {
        const quint32 value = parseNumber(ui->regValEdit->text(), &ok);
        if (!ok) {
            emit showMessage(tr("请检查当前值是否合法"));
            return;
        }
        frame = registerWriteRequest(address, value, msb, lsb);
    }
    runTask(frame);
}

void BootldrTool::on_otpBtn_clicked(bool checked)
{
    if (checked) {
        ui->flashBtn->setChecked(false);
        ui->ramBtn->setChecked(false);
    }
}

void BootldrTool::on_flashBtn_clicked(bool checked)
{
    if (checked) {
        ui->otpBtn->setChecked(false);
        ui->ramBtn->setChecked(false);
    }
}

void BootldrTool::on_ramBtn_clicked(bool checked)
{
    if (checked) {
        ui->flashBtn->setChecked(false);
        ui->otpBtn->setChecked(false);
    }
}

void BootldrTool::onMemoryTypeClicked(int id)
{
    memoryType = quint8(id);
    const QAbstractButton *tab = memoryTypeGroup->button(id);
    if (tab && tab->isChecked()) {
        imageFilter->setFilterFixedString(QString::number(id));
    } else {
        memoryType = NoMemoryType;
        imageFilter->setFilterFixedString(QString());
    }
    ui->binEraseBtn->setVisible(memoryType == Flash);
    ui->otpTestBtn->setVisible(memoryType == Otp);
    if (addressAutoFill && memoryType != NoMemoryType)
        ui->regAddrEdit->setText(baseAddressText(memoryType));
}

void BootldrTool::updateFlashOptions(bool show)
{
    if (memoryType == Flash)
        ui->binEraseBtn->show();
    const bool visible = imageModel->rowCount() > 0 && show;
    ui->encFlashCheck->setVisible(visible);
    ui->binEncLabel->setVisible(visible);
    ui->binEncEdit->setVisible(visible);
}

void BootldrTool::on_binAddBtn_clicked()
{
    if (memoryType == NoMemoryType) {
        emit showMessage(tr("请先选择 App 类型"));
        return;
    }
    addImageFiles(MemoryType(memoryType), memoryBaseAddress(memoryType));
    const int shown = imageFilter->rowCount();
    ui->autoBootCheck->setVisible(shown > 0);
    updateFlashOptions(memoryType == Flash && shown > 0);
}

void BootldrTool::addImageFiles(MemoryType type, quint32 baseAddress)
{
    if (browsePath.isEmpty())
        browsePath = settings.value(BrowsePathKey).toString();
    if (browsePath.isEmpty())
        browsePath = QDir::currentPath();

    const QStringList files = openFileNames(this, tr("请选择 App 程序文件"), browsePath,
                                            tr("Bin(*.bin);;All Files(*.*)"));
    if (files.isEmpty())
        return;
    browsePath = QFileInfo(files.first()).absoluteFilePath();
    settings.setValue(BrowsePathKey, browsePath);

    for (const QString &path : files) {
        const QFileInfo file(path);
        const quint32 loadAddress = loadAddressFromFileName(path, baseAddress);

        auto *typeItem = new QStandardItem(QString::fromLatin1(memoryTypeNames[type]));
        typeItem->setData(int(type), ImageRole);
        typeItem->setEditable(false);
        auto *addressItem =
            new QStandardItem(QStringLiteral("0x") + QString::number(loadAddress, 16).toUpper());
        addressItem->setData(uint(loadAddress), ImageRole);
        auto *fileItem = new QStandardItem(file.fileName());
        fileItem->setData(path, ImageRole);
        fileItem->setEditable(false);
        imageModel->appendRow({typeItem, addressItem, fileItem});
    }
}

void BootldrTool::on_binDelBtn_clicked()
{
    // The filter may have moved the selected row since it was selected (another tab, a row
    // added or removed): take its row now.
    selectedRow = selectedImage.isValid() ? selectedImage.row() : -1;
    if (selectedRow >= 0)
        imageFilter->removeRow(selectedRow);
    const int shown = imageFilter->rowCount();
    ui->autoBootCheck->setVisible(shown > 0);
    updateFlashOptions(memoryType == Flash && shown > 0);
}

void BootldrTool::onImageSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    const QModelIndexList indexes = selected.indexes();
    selectedImage =
        indexes.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(indexes.first());
    selectedRow = selectedImage.isValid() ? selectedImage.row() : -1;
    ui->binDelBtn->setVisible(selectedRow >= 0);
}

void BootldrTool::onImageItemChanged(QStandardItem *item)
{
    if (item->column() != 1)
        return;
    bool ok = false;
    const quint32 address = parseNumber(item->data(Qt::DisplayRole).toString(), &ok);
    const QVariant stored = item->data(ImageRole);
    // Storing raises itemChanged once more; that pass finds the value in place.
    if (ok && (!stored.isValid() || stored.toUInt() != address))
        item->setData(uint(address), ImageRole);
}

void BootldrTool::runTask(const Frame &frame, const QString &announcement)
{
    if (refuseWhilePreparing())
        return;
    taskQueue.clear();
    taskQueue.append(frame);
    startTaskRun({}, announcement);
}

void BootldrTool::on_binWriteBtn_clicked()
{
    downloadImages();
}

void BootldrTool::downloadImages()
{
    if (refuseWhilePreparing())
        return;

    DownloadOptions options;
    if (ui->encFlashCheck->isVisibleTo(this) && ui->encFlashCheck->isChecked()) {
        // With encryption chosen, the images never go out untransformed for want of a key.
        const std::optional<quint32> typed = parseKeyText(ui->binEncEdit->text());
        if (!typed) {
            emit showMessage(tr("请检查密钥是否合法"));
            return;
        }
        options.key = *typed;
    }
    if (ui->autoBootCheck->isVisibleTo(this) && ui->autoBootCheck->isChecked())
        options.bootAddress = memoryBaseAddress(memoryType);

    QList<DownloadImage> images;
    for (int row = 0; row < imageModel->rowCount(); ++row) {
        DownloadImage image;
        image.type = quint8(imageModel->item(row, 0)->data(ImageRole).toInt());
        image.address = imageModel->item(row, 1)->data(ImageRole).toUInt();
        image.path = imageModel->item(row, 2)->data(ImageRole).toString();
        images.append(image);
    }

    // Reading and cutting the images can take long (16 MiB: about 0.1 s): it happens on a pool
    // thread, and the run starts when every frame is built. Changes to the list or the files
    // after this point do not touch the run.
    preparingDownload = true;
    QPointer<BootldrTool> self(this);
    QThreadPool::globalInstance()->start([self, images, options] {
        const DownloadPlan plan = planDownload(images, options);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self, [self, plan] { self->startDownload(plan); }, Qt::QueuedConnection);
    });
}

void BootldrTool::startDownload(const DownloadPlan &plan)
{
    preparingDownload = false;
    if (!plan.ok()) {
        emit showMessage(plan.error);
        return;
    }
    taskQueue = plan.frames;
    startTaskRun(plan.readBacks);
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
    runTask(eraseRequest(dialog.address(), quint16(blocks)));
}

void BootldrTool::on_otpTestBtn_clicked()
{
    OTPDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    runTask(otpTestRequest(dialog.testMode(), dialog.address(), dialog.wordCount()));
}

void BootldrTool::on_binBootBtn_clicked()
{
    bootFromAddress();
}

void BootldrTool::bootFromAddress()
{
    AddrBooter dialog(int(memoryBaseAddress(memoryType)), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const quint32 address = dialog.address();
    // Shown while the run connects, after the engine's first lines; its later lines replace it.
    runTask(bootRequest(address),
            tr("正在从地址 0x") + QString::number(address, 16).toUpper() + tr("启动"));
}

void BootldrTool::on_baudBtn_clicked()
{
    UartSetting dialog(engine->baudRate(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedBaud() == engine->baudRate())
        return;
    if (refuseWhilePreparing())
        return;
    pendingBaud = dialog.selectedBaud();
    runTask(uartSettingRequest(dialog.uartSettingWord()));
}

void BootldrTool::on_memoryBtn_clicked()
{
    const quint32 address = memoryBaseAddress(memoryType);
    if (memView) {
        memView->setAddress(address);
    } else {
        memView = new MemView(address, this);
        connect(memView, &MemView::view, this, &BootldrTool::onViewMem);
        connect(this, &BootldrTool::memReady, memView, &MemView::onMemReady);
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
    runTask(memoryReadRequest(addr, len));
}
