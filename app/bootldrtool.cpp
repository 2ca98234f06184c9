#include "app/bootldrtool.h"

#include "ui_bootldrtool.h"

#include "app/comboaccessible.h"
#include "app/portchoice.h"
#include "app/portcombobox.h"
#include "app/portwatcher.h"
#include "app/progressbar.h"
#include "app/spinimage.h"
#include "app/statusbar.h"
#include "app/tabaccessible.h"
#include "operations/addrbooter.h"
#include "operations/download.h"
#include "operations/downloadplan.h"
#include "operations/flasherasedialog.h"
#include "operations/imagefilename.h"
#include "operations/imageloader.h"
#include "operations/memview.h"
#include "operations/numberparser.h"
#include "operations/otpdialog.h"
#include "operations/portcatalog.h"
#include "operations/uartsetting.h"
#include "operations/widgetlook.h"
#include "protocol/requests.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QUrl>
#include <QWindow>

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
const QString VerifyKey = QStringLiteral("VerifyAfterWrite");

// The port to choose at start, whatever port was saved; listed like those above if need be.
const char *const StartPortVariable = "BOOTLDR_PORT";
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
      progressBar(new ProgressBar), spinImage(new SpinImage(nullptr, IndicatorPeriod)),
      startPort(QString::fromLocal8Bit(qgetenv(StartPortVariable)))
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
    // The border runs around the whole window: the title bar and the status bar sit inside it.
    setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
    // The status line and the progress bar line up with the content above them, clear of the
    // rounded corner.
    ui->statusbar->setContentsMargins(ContentInset - BorderWidth, 0, ContentInset - BorderWidth, 0);
    styleComboPopups(this);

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
    // Image files dropped onto the list are added like chosen ones.
    ui->binsTable->setAcceptDrops(true);
    ui->binsTable->viewport()->setAcceptDrops(true);
    ui->binsTable->viewport()->installEventFilter(this);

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
    // Without device events (a sandbox, no udev) the list is still right when it is opened.
    connect(ui->portCombo, &PortComboBox::popupAboutToShow, this, &BootldrTool::refreshPorts);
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
    // Verification after a download is remembered from one start to the next.
    ui->verifyCheck->hide();
    ui->verifyCheck->setChecked(settings.value(VerifyKey, false).toBool());
    connect(ui->verifyCheck, &QCheckBox::toggled, this,
            [this](bool on) { settings.setValue(VerifyKey, on); });
}

BootldrTool::~BootldrTool()
{
    // The widgets outlive the form object until QWidget's destructor: no slot may reach them
    // through it once it is gone.
    disconnect(engine, nullptr, this, nullptr);
    disconnect(imageModel, nullptr, this, nullptr);
    ui->binsTable->viewport()->removeEventFilter(this);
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
        spinImage->setStateDescription(tr("正在连接"));
        break;
    case TaskEngine::Indicator::Connected:
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/connected.svg")));
        spinImage->setStateDescription(tr("已连接"));
        break;
    case TaskEngine::Indicator::Disconnected:
        spinImage->stop();
        spinImage->setRotation(0);
        spinImage->setPixmap(stateImage(QStringLiteral(":/disconnected.svg")));
        spinImage->setStateDescription(tr("连接失败"));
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
    const QString current = ui->portCombo->currentData(Qt::UserRole).toString();
    const QSignalBlocker blocker(ui->portCombo);
    ui->portCombo->clear();

    // The ports named in the environment: BOOTLDR_PORT first, then those of BOOTLDR_PORTS.
    QStringList named = QString::fromLocal8Bit(qgetenv(PortCatalog::ExtraPortsVariable))
                            .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString forced = QString::fromLocal8Bit(qgetenv(StartPortVariable));
    if (!forced.isEmpty())
        named.prepend(forced);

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

bool BootldrTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->binsTable->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        if (memoryType == NoMemoryType)
            emit showMessage(tr("请先选择 App 类型"));
        else
            addImageFiles(files);
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

QStringList BootldrTool::droppedFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls)
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files << url.toLocalFile();
    return files;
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
    addImageFiles(askImageFiles());
}

QStringList BootldrTool::askImageFiles()
{
    if (browsePath.isEmpty())
        browsePath = settings.value(BrowsePathKey).toString();
    if (browsePath.isEmpty())
        browsePath = QDir::currentPath();
    return openFileNames(this, tr("请选择 App 程序文件"), browsePath,
                         tr("Bin(*.bin);;Intel HEX(*.hex *.ihex);;"
                            "S-record(*.srec *.s19 *.s28 *.s37 *.mot);;ELF(*.elf *.axf *.out);;"
                            "All Files(*)"));
}

void BootldrTool::addImageFiles(const QStringList &paths)
{
    if (!paths.isEmpty()) {
        browsePath = QFileInfo(paths.first()).absoluteFilePath();
        settings.setValue(BrowsePathKey, browsePath);
    }
    // The extension names the format, unless the first bytes show another. Only regular files
    // are images: a device or FIFO is refused here, never read.
    QStringList files;
    QList<ImageFormat> formats;
    QString firstRefusal;
    bool load = false;
    for (const QString &path : paths) {
        const ImageLoader::Result probe = ImageLoader::identify(path);
        if (!probe.ok()) {
            if (firstRefusal.isEmpty())
                firstRefusal = probe.error;
            continue;
        }
        files << path;
        formats << probe.format;
        load = load || probe.format != ImageFormat::Raw;
    }

    const auto type = quint8(memoryType);
    const quint32 baseAddress = memoryBaseAddress(memoryType);
    auto addRows = [this, files, formats, type, baseAddress,
                    firstRefusal](const QList<ImageLoader::Result> &results) {
        QString refusal = firstRefusal;
        for (int i = 0; i < files.size(); ++i) {
            if (formats.at(i) == ImageFormat::Raw) {
                appendImageRow(type, loadAddressFromFileName(files.at(i), baseAddress), files.at(i),
                               ImageFormat::Raw, 0);
                continue;
            }
            const ImageLoader::Result &result = results.at(i);
            if (!result.ok()) {
                if (refusal.isEmpty())
                    refusal = result.error;
                continue;
            }
            for (int k = 0; k < result.images.size(); ++k)
                appendImageRow(result.images.at(k).memoryType, result.images.at(k).address,
                               files.at(i), result.format, k);
        }
        updateImageOptions();
        if (!refusal.isEmpty())
            emit showMessage(refusal);
    };
    if (!load) {
        addRows({});
        return;
    }

    // Loading a large HEX or ELF file takes longer than the GUI thread may stall.
    QPointer<BootldrTool> self(this);
    QThreadPool::globalInstance()->start([self, files, formats, addRows] {
        QList<ImageLoader::Result> results;
        for (int i = 0; i < files.size(); ++i)
            results << (formats.at(i) == ImageFormat::Raw
                            ? ImageLoader::Result()
                            : ImageLoader::load(files.at(i), formats.at(i)));
        if (self)
            QMetaObject::invokeMethod(
                self, [addRows, results] { addRows(results); }, Qt::QueuedConnection);
    });
}

void BootldrTool::appendImageRow(quint8 type, quint32 address, const QString &path,
                                 ImageFormat format, int segment)
{
    auto *typeItem = new QStandardItem(QString::fromLatin1(memoryTypeNames[type]));
    typeItem->setData(int(type), ImageRole);
    typeItem->setEditable(false);
    auto *addressItem =
        new QStandardItem(QStringLiteral("0x") + QString::number(address, 16).toUpper());
    addressItem->setData(uint(address), ImageRole);
    auto *fileItem = new QStandardItem(QFileInfo(path).fileName());
    fileItem->setData(path, ImageRole);
    fileItem->setData(int(format), FormatRole);
    fileItem->setData(segment, SegmentRole);
    fileItem->setEditable(false);
    imageModel->appendRow({typeItem, addressItem, fileItem});
}

void BootldrTool::updateImageOptions()
{
    const int shown = imageFilter->rowCount();
    ui->autoBootCheck->setVisible(shown > 0);
    ui->verifyCheck->setVisible(shown > 0);
    updateFlashOptions(memoryType == Flash && shown > 0);
}

void BootldrTool::on_binDelBtn_clicked()
{
    // The filter may have moved the selected row since it was selected (another tab, a row
    // added or removed): take its row now.
    selectedRow = imageFilter->mapFromSource(selectedImage).row();
    if (selectedRow >= 0)
        imageFilter->removeRow(selectedRow);
    updateImageOptions();
}

void BootldrTool::onImageSelectionChanged(const QItemSelection &selected,
                                          const QItemSelection &deselected)
{
    // Qt 6 also reports rows that only moved (a filter change), with nothing selected or
    // deselected: the selected image stays, wherever it is shown now.
    if (selected.isEmpty() && deselected.isEmpty()) {
        selectedRow = imageFilter->mapFromSource(selectedImage).row();
        ui->binDelBtn->setVisible(selectedRow >= 0);
        return;
    }
    const QModelIndexList indexes = selected.indexes();
    const QModelIndex shown = indexes.isEmpty() ? QModelIndex() : indexes.first();
    // Kept on the list itself: a filter change may invalidate the filter's own indexes.
    selectedImage = QPersistentModelIndex(imageFilter->mapToSource(shown));
    selectedRow = shown.isValid() ? shown.row() : -1;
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
    taskQueue = FrameList{frame};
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
    options.verify = ui->verifyCheck->isVisibleTo(this) && ui->verifyCheck->isChecked();

    QList<DownloadImage> images;
    for (int row = 0; row < imageModel->rowCount(); ++row) {
        DownloadImage image;
        image.type = quint8(imageModel->item(row, 0)->data(ImageRole).toInt());
        image.address = imageModel->item(row, 1)->data(ImageRole).toUInt();
        image.path = imageModel->item(row, 2)->data(ImageRole).toString();
        image.format = ImageFormat(imageModel->item(row, 2)->data(FormatRole).toInt());
        image.segment = imageModel->item(row, 2)->data(SegmentRole).toInt();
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
            tr("正在从地址 0x%1启动").arg(QString::number(address, 16).toUpper()));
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
