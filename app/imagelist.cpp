#include "app/imagelist.h"

#include "ui_bootldrtool.h"

#include "job/jobdownload.h"
#include "job/jobfile.h"
#include "operations/download.h"
#include "operations/imagefilename.h"
#include "operations/imageloader.h"
#include "operations/numberparser.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QThreadPool>
#include <QUrl>

namespace
{

const QString BrowsePathKey = QStringLiteral("BrowsePath");
const QString VerifyKey = QStringLiteral("VerifyAfterWrite");
// The environment variable bootldr reads a download's key from: a job saved with encryption
// names it, as the key itself is never written into a job.
const QString JobKeyVariable = QStringLiteral("BOOTLDR_KEY");

bool hasKeySource(const Job &job)
{
    return !job.keyVariable.isEmpty() || !job.keyFile.isEmpty();
}

// A job read for the window: its images and options, the key when it could be read, and why it
// could not; or the refusal of the whole job.
struct OpenedJob {
    Job job;
    QList<DownloadImage> images;
    DownloadOptions options;
    std::optional<quint32> key;
    QString keyProblem;
    QString error;
};

// Loads the job at path as bootldr run would. A job whose only fault is a key that cannot be
// read here (its variable not set in the window's environment, its key file elsewhere) still
// opens: the window asks for the key instead.
OpenedJob readJob(const QString &path)
{
    OpenedJob opened;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const JobDownload full = JobDownload::load(path, environment);
    if (full.ok()) {
        opened.job = full.job();
        opened.images = full.images();
        opened.options = full.options();
        if (hasKeySource(opened.job))
            opened.key = full.options().key;
        return opened;
    }
    opened.error = full.error();
    QString unreadable;
    const QByteArray text = JobFile::read(path, &unreadable);
    if (text.isNull())
        return opened;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const JobFile::Parsed parsed = JobFile::parse(text, absolute);
    if (!parsed.ok() || !hasKeySource(parsed.job))
        return opened;
    Job keyless = parsed.job;
    keyless.keyVariable.clear();
    keyless.keyFile.clear();
    const JobDownload withoutKey =
        JobDownload::prepare(keyless, absolute, QByteArray(), parsed.lines, environment);
    if (!withoutKey.ok())
        return opened;
    opened.job = parsed.job;
    opened.images = withoutKey.images();
    opened.options = withoutKey.options();
    opened.keyProblem = opened.error;
    opened.error.clear();
    return opened;
}

} // namespace

ImageList::ImageList(Ui::BootldrTool *form, QSettings &settings, AskFiles askFiles, QWidget *window)
    : QObject(window), ui(form), window(window), settings(settings), askFiles(std::move(askFiles)),
      imageModel(new QStandardItemModel(this)), imageFilter(new QSortFilterProxyModel(this))
{
    imageModel->setHorizontalHeaderLabels({tr("类型"), tr("地址"), tr("镜像")});
    ui->binsTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->binsTable->verticalHeader()->setDefaultSectionSize(RowHeight);

    imageFilter->setSourceModel(imageModel);
    imageFilter->setFilterKeyColumn(0);
    imageFilter->setFilterRole(ImageRole);
    imageFilter->setFilterFixedString(QString::number(memoryType));
    ui->binsTable->setModel(imageFilter);
    // One Tab stop, even when empty; the arrow keys move within it.
    ui->binsTable->setFocusPolicy(Qt::StrongFocus);
    ui->binsTable->setTabKeyNavigation(false);
    // Image files dropped onto the list are added like chosen ones.
    ui->binsTable->setAcceptDrops(true);
    ui->binsTable->viewport()->setAcceptDrops(true);
    ui->binsTable->viewport()->installEventFilter(this);

    // The tabs form one segmented control: at most one is checked, and a click on the checked
    // one leaves none. Each tab's own handler runs before the group's.
    for (QAbstractButton *tab : {ui->ramBtn, ui->flashBtn, ui->otpBtn})
        connect(tab, &QAbstractButton::clicked, this, &ImageList::onTabClicked);
    memoryTypeGroup = new QButtonGroup(window);
    memoryTypeGroup->setExclusive(false);
    memoryTypeGroup->addButton(ui->ramBtn, Ram);
    memoryTypeGroup->addButton(ui->flashBtn, Flash);
    memoryTypeGroup->addButton(ui->otpBtn, Otp);
    connect(memoryTypeGroup, &QButtonGroup::idClicked, this, &ImageList::onMemoryTypeClicked);
    ui->flashBtn->click();
    // One Tab stop for the three, at first the chosen one, and the arrow keys move between them;
    // as in any button group, the stop follows the one last focused.
    for (QAbstractButton *tab : {ui->ramBtn, ui->flashBtn, ui->otpBtn}) {
        tab->setFocusPolicy(tab->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        tab->installEventFilter(this);
    }

    // Job files: the job button's menu, the list's context menu, Ctrl+S and Ctrl+O.
    askJobToSave = [window](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getSaveFileName(window, caption, dir, filter);
    };
    askJobToOpen = [window](const QString &caption, const QString &dir, const QString &filter) {
        return QFileDialog::getOpenFileName(window, caption, dir, filter);
    };
    auto *jobMenu = new QMenu(window);
    connect(jobMenu->addAction(tr("打开作业…")), &QAction::triggered, this,
            &ImageList::askAndOpenJob);
    connect(jobMenu->addAction(tr("保存作业…")), &QAction::triggered, this,
            &ImageList::askAndSaveJob);
    ui->jobBtn->setMenu(jobMenu);
    ui->jobBtn->setToolTip(tr("作业文件（.bljob）：镜像列表和选项，供 bootldr run 使用"));
    ui->binsTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->binsTable, &QWidget::customContextMenuRequested, this, &ImageList::onListMenu);
    for (const QKeySequence::StandardKey key : {QKeySequence::Open, QKeySequence::Save}) {
        auto *shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this,
                key == QKeySequence::Open ? &ImageList::askAndOpenJob : &ImageList::askAndSaveJob);
    }

    connect(ui->binAddBtn, &QAbstractButton::clicked, this, &ImageList::onAddClicked);
    connect(ui->binDelBtn, &QAbstractButton::clicked, this, &ImageList::onDeleteClicked);
    connect(ui->binsTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImageList::onImageSelectionChanged);
    connect(imageModel, &QStandardItemModel::itemChanged, this, &ImageList::onImageItemChanged);
    connect(ui->encFlashCheck, &QCheckBox::clicked, ui->binEncEdit, &QWidget::setEnabled);
    // The style rule for an empty key depends on the text: evaluate it again on every change.
    connect(ui->binEncEdit, &QLineEdit::textChanged, this,
            [this] { this->window->style()->polish(ui->binEncEdit); });

    ui->binEncEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(keyPattern()), window));
    ui->binDelBtn->hide();
    ui->otpTestBtn->setVisible(memoryType == Otp);
    updateFlashOptions(true);
    ui->autoBootCheck->hide();
    // Verification after a download is remembered from one start to the next.
    ui->verifyCheck->hide();
    ui->verifyCheck->setChecked(settings.value(VerifyKey, false).toBool());
    connect(ui->verifyCheck, &QCheckBox::toggled, this,
            [this](bool on) { this->settings.setValue(VerifyKey, on); });
}

ImageList::~ImageList()
{
    // The widgets outlive this object until the window's destructor is done.
    ui->binsTable->viewport()->removeEventFilter(this);
    disconnect(ui->binsTable->selectionModel(), nullptr, this, nullptr);
}

QList<DownloadImage> ImageList::images() const
{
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
    return images;
}

bool ImageList::encrypting() const
{
    return ui->encFlashCheck->isVisibleTo(window) && ui->encFlashCheck->isChecked();
}

DownloadOptions ImageList::shownOptions() const
{
    DownloadOptions options;
    if (ui->autoBootCheck->isVisibleTo(window) && ui->autoBootCheck->isChecked())
        options.bootAddress = jobStart && jobStart->first == memoryType
                                  ? jobStart->second
                                  : memoryBaseAddress(memoryType);
    options.verify = ui->verifyCheck->isVisibleTo(window) && ui->verifyCheck->isChecked();
    return options;
}

std::optional<DownloadOptions> ImageList::downloadOptions()
{
    DownloadOptions options = shownOptions();
    if (encrypting()) {
        // With encryption chosen, the images never go out untransformed for want of a key.
        const std::optional<quint32> typed = parseKeyText(ui->binEncEdit->text());
        if (!typed) {
            emit showMessage(tr("请检查密钥是否合法"));
            return std::nullopt;
        }
        options.key = *typed;
    }
    return options;
}

bool ImageList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && moveBetweenTabs(watched, event))
        return true;
    if (watched != ui->binsTable->viewport())
        return QObject::eventFilter(watched, event);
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
        const QString job = droppedJob(drop->mimeData());
        if (!job.isEmpty()) {
            openJob(job);
            return true;
        }
        if (memoryType == NoMemoryType)
            emit showMessage(tr("请先选择 App 类型"));
        else
            addImageFiles(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool ImageList::moveBetweenTabs(QObject *watched, QEvent *event)
{
    // A group that is not exclusive leaves the arrow keys to its buttons' Tab stops, and only one
    // of these has one.
    const QList<QAbstractButton *> tabs = {ui->ramBtn, ui->flashBtn, ui->otpBtn};
    const int at = tabs.indexOf(qobject_cast<QAbstractButton *>(watched));
    if (at < 0)
        return false;
    int step = 0;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    for (int next = at + step; next >= 0 && next < tabs.size(); next += step) {
        if (tabs.at(next)->isVisible() && tabs.at(next)->isEnabled()) {
            tabs.at(next)->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

QStringList ImageList::droppedFiles(const QMimeData *data)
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

void ImageList::onTabClicked(bool checked)
{
    if (!checked)
        return;
    for (QAbstractButton *tab : {ui->ramBtn, ui->flashBtn, ui->otpBtn})
        if (tab != sender())
            tab->setChecked(false);
}

void ImageList::onMemoryTypeClicked(int id)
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
    emit memoryTypeChanged(memoryType);
}

void ImageList::updateFlashOptions(bool show)
{
    if (memoryType == Flash)
        ui->binEraseBtn->show();
    const bool visible = imageModel->rowCount() > 0 && show;
    ui->encFlashCheck->setVisible(visible);
    ui->binEncLabel->setVisible(visible);
    ui->binEncEdit->setVisible(visible);
}

void ImageList::onAddClicked()
{
    if (memoryType == NoMemoryType) {
        emit showMessage(tr("请先选择 App 类型"));
        return;
    }
    addImageFiles(askImageFiles());
}

QStringList ImageList::askImageFiles()
{
    if (browsePath.isEmpty())
        browsePath = settings.value(BrowsePathKey).toString();
    if (browsePath.isEmpty())
        browsePath = QDir::currentPath();
    return askFiles(tr("请选择 App 程序文件"), browsePath,
                    tr("Bin(*.bin);;Intel HEX(*.hex *.ihex);;"
                       "S-record(*.srec *.s19 *.s28 *.s37 *.mot);;ELF(*.elf *.axf *.out);;"
                       "All Files(*)"));
}

// A raw file becomes one row of the chosen memory type at the address its name gives; a HEX,
// S-record or ELF file becomes one row per run of data, each with its own address and type. Such
// files are loaded off the GUI thread first; a file that does not load is refused with a message
// and adds nothing. The first file's path is remembered for the next dialog.
void ImageList::addImageFiles(const QStringList &paths)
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
    QPointer<ImageList> self(this);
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

void ImageList::appendImageRow(quint8 type, quint32 address, const QString &path,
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

void ImageList::updateImageOptions()
{
    const int shown = imageFilter->rowCount();
    ui->autoBootCheck->setVisible(shown > 0);
    ui->verifyCheck->setVisible(shown > 0);
    updateFlashOptions(memoryType == Flash && shown > 0);
}

void ImageList::onDeleteClicked()
{
    // The filter may have moved the selected row since it was selected (another tab, a row
    // added or removed): take its row now.
    selectedRow = imageFilter->mapFromSource(selectedImage).row();
    if (selectedRow >= 0)
        imageFilter->removeRow(selectedRow);
    updateImageOptions();
}

void ImageList::onImageSelectionChanged(const QItemSelection &selected,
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

void ImageList::onImageItemChanged(QStandardItem *item)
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

bool ImageList::isJobFile(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String(JobFile::Extension),
                                            Qt::CaseInsensitive) == 0;
}

QString ImageList::droppedJob(const QMimeData *data)
{
    const QStringList files = droppedFiles(data);
    return files.size() == 1 && isJobFile(files.first()) ? files.first() : QString();
}

void ImageList::onListMenu(const QPoint &position)
{
    QMenu menu;
    connect(menu.addAction(tr("打开作业…")), &QAction::triggered, this, &ImageList::askAndOpenJob);
    QAction *save = menu.addAction(tr("保存作业…"));
    connect(save, &QAction::triggered, this, &ImageList::askAndSaveJob);
    save->setEnabled(imageModel->rowCount() > 0);
    menu.exec(ui->binsTable->viewport()->mapToGlobal(position));
}

QString ImageList::jobFolder() const
{
    if (!lastJobPath.isEmpty())
        return lastJobPath;
    const QString images =
        browsePath.isEmpty() ? settings.value(BrowsePathKey).toString() : browsePath;
    return images.isEmpty() ? QDir::currentPath() : QFileInfo(images).absolutePath();
}

void ImageList::askAndSaveJob()
{
    if (imageModel->rowCount() == 0) {
        emit showMessage(tr("列表中没有镜像，没有可保存的作业"));
        return;
    }
    const QString filter = tr("作业文件 (*.%1)").arg(QLatin1String(JobFile::Extension));
    QString path = askJobToSave(tr("保存作业"), jobFolder(), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QLatin1String(JobFile::Extension);
    saveJob(path);
}

void ImageList::askAndOpenJob()
{
    const QString filter =
        tr("作业文件 (*.%1);;All Files(*)").arg(QLatin1String(JobFile::Extension));
    const QString path = askJobToOpen(tr("打开作业"), jobFolder(), filter);
    if (!path.isEmpty())
        openJob(path);
}

void ImageList::saveJob(const QString &path)
{
    const QList<DownloadImage> rows = images();
    if (rows.isEmpty()) {
        emit showMessage(tr("列表中没有镜像，没有可保存的作业"));
        return;
    }
    // Kept from the job opened last: what the window does not show.
    Job job = lastJob;
    const bool encrypted = encrypting();
    if (!encrypted) {
        job.keyVariable.clear();
        job.keyFile.clear();
    } else if (!hasKeySource(job)) {
        job.keyVariable = JobKeyVariable;
    }
    // Describing the rows reads the files that carry their own addresses, which takes longer
    // than the GUI thread may stall for large ones.
    QPointer<ImageList> self(this);
    const DownloadOptions options = shownOptions();
    QThreadPool::globalInstance()->start([self, path, rows, options, job]() mutable {
        QString failure = JobDownload::describe(job, rows, options);
        if (failure.isEmpty())
            failure = JobFile::save(job, path);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, path, job, failure] {
                if (self)
                    self->showSavedJob(path, job, failure);
            },
            Qt::QueuedConnection);
    });
}

void ImageList::showSavedJob(const QString &path, const Job &job, const QString &failure)
{
    if (!failure.isEmpty()) {
        emit showMessage(tr("作业未保存：%1").arg(failure));
        return;
    }
    lastJob = job;
    lastJobPath = QFileInfo(path).absoluteFilePath();
    const QString name = QFileInfo(path).fileName();
    if (!hasKeySource(job))
        emit showMessage(tr("作业已保存：%1").arg(name));
    else if (!job.keyVariable.isEmpty())
        emit showMessage(tr("作业已保存：%1（不含密钥：bootldr run 从环境变量 %2 读取）")
                             .arg(name, job.keyVariable));
    else
        emit showMessage(tr("作业已保存：%1（不含密钥：bootldr run 从密钥文件 %2 读取）")
                             .arg(name, QFileInfo(job.keyFile).fileName()));
    emit jobSaved(lastJobPath);
}

void ImageList::openJob(const QString &path)
{
    // Its images are loaded as bootldr run loads them, which takes longer than the GUI thread
    // may stall for large ones.
    QPointer<ImageList> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        const OpenedJob opened = readJob(path);
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, path, opened] {
                if (!self)
                    return;
                if (!opened.error.isEmpty()) {
                    emit self->showMessage(opened.error);
                    return;
                }
                self->showJob(path, opened.job, opened.images, opened.options, opened.key,
                              opened.keyProblem);
            },
            Qt::QueuedConnection);
    });
}

void ImageList::showJob(const QString &path, const Job &job, const QList<DownloadImage> &images,
                        const DownloadOptions &options, std::optional<quint32> key,
                        const QString &keyProblem)
{
    imageModel->removeRows(0, imageModel->rowCount());
    selectedImage = QPersistentModelIndex();
    selectedRow = -1;
    ui->binDelBtn->hide();
    for (const DownloadImage &image : images)
        appendImageRow(image.type, image.address, image.path,
                       image.format.value_or(ImageFormat::Raw), image.segment);
    // The tab of the first image, where the options row shows the job's options.
    if (!images.isEmpty()) {
        QAbstractButton *tab = memoryTypeGroup->button(images.first().type);
        if (tab && !tab->isChecked())
            tab->click();
    }
    ui->verifyCheck->setChecked(options.verify);
    ui->autoBootCheck->setChecked(options.bootAddress.has_value());
    jobStart.reset();
    if (options.bootAddress && !images.isEmpty() &&
        *options.bootAddress != memoryBaseAddress(images.first().type))
        jobStart = std::make_pair(quint8(images.first().type), *options.bootAddress);
    const bool encrypted = hasKeySource(job);
    ui->encFlashCheck->setChecked(encrypted);
    ui->binEncEdit->setEnabled(encrypted);
    ui->binEncEdit->setText(key ? QString::number(*key, 16).toUpper() : QString());
    updateImageOptions();
    lastJob = job;
    lastJobPath = QFileInfo(path).absoluteFilePath();

    const QString name = QFileInfo(path).fileName();
    if (!keyProblem.isEmpty())
        emit showMessage(
            tr("作业已打开：%1，但密钥未能读取，请输入密钥：%2").arg(name, keyProblem));
    else
        emit showMessage(tr("作业已打开：%1（%n 个镜像）", nullptr, images.size()).arg(name));
    emit jobOpened(lastJobPath);
}
