#include "app/imagelist.h"

#include "ui_bootldrtool.h"

#include "job/jobdownload.h"
#include "job/jobfile.h"
#include "operations/download.h"
#include "operations/imagefilename.h"
#include "operations/imageloader.h"
#include "operations/numberparser.h"
#include "operations/rememberedlist.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QThreadPool>
#include <QUrl>

namespace
{

const QString BrowsePathKey = QStringLiteral("BrowsePath");
const QString VerifyKey = QStringLiteral("VerifyAfterWrite");
// The list, its tab and options as they were at the end of the last start (never the key).
const QString RememberedKey = QStringLiteral("ImageList");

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

    // The list's context menu: the job files and clearing, as in the job button's menu.
    ui->binsTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->binsTable, &QWidget::customContextMenuRequested, this, &ImageList::onListMenu);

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

    // Every change of the list, its tab or its options is kept for the next start.
    connect(imageModel, &QAbstractItemModel::rowsInserted, this, &ImageList::remember);
    connect(imageModel, &QAbstractItemModel::rowsRemoved, this, &ImageList::remember);
    connect(imageModel, &QAbstractItemModel::dataChanged, this, &ImageList::remember);
    connect(ui->autoBootCheck, &QCheckBox::toggled, this, &ImageList::remember);
    connect(ui->encFlashCheck, &QCheckBox::toggled, this, &ImageList::remember);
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

bool ImageList::hasFlashImage() const
{
    for (int row = 0; row < imageModel->rowCount(); ++row)
        if (imageModel->item(row, 0)->data(ImageRole).toInt() == Flash)
            return true;
    return false;
}

bool ImageList::encryptionMarked() const
{
    return ui->encFlashCheck->isChecked() && hasFlashImage();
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
    if (encryptionMarked() && !encrypting()) {
        // The key applies only while its box is shown (the Flash tab); images the user marked
        // for encryption never go out plain because another tab is shown.
        emit showMessage(tr("Flash 镜像已选择加密，但加密选项只在 Flash 页生效：请回到 Flash "
                            "页再烧录，或取消“加密 Bin”"));
        return std::nullopt;
    }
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
            emit jobDropped(job);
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
    // The options row is always that of the tab shown: what it shows is what a download does.
    updateImageOptions();
    remember();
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
    menu.addActions(listActions);
    menu.exec(ui->binsTable->viewport()->mapToGlobal(position));
}

void ImageList::removeAllRows()
{
    imageModel->removeRows(0, imageModel->rowCount());
    selectedImage = QPersistentModelIndex();
    selectedRow = -1;
    ui->binDelBtn->hide();
}

void ImageList::clearList()
{
    if (imageModel->rowCount() == 0)
        return;
    const int rows = imageModel->rowCount();
    removeAllRows();
    jobStart.reset();
    updateImageOptions();
    emit showMessage(tr("列表已清空"));
    emit notable(tr("镜像列表已清空（%n 个镜像）", nullptr, rows));
}

void ImageList::chooseTab(quint8 type)
{
    QAbstractButton *tab = memoryTypeGroup->button(type);
    if (tab) {
        if (!tab->isChecked())
            tab->click();
        return;
    }
    // No tab: the one checked is clicked again.
    for (QAbstractButton *checked : memoryTypeGroup->buttons())
        if (checked->isChecked())
            checked->click();
}

ImageList::Checks ImageList::checks() const
{
    return {ui->autoBootCheck->isChecked(), ui->verifyCheck->isChecked(),
            ui->encFlashCheck->isChecked()};
}

void ImageList::showJob(const QList<DownloadImage> &images, const DownloadOptions &options,
                        bool encrypted, std::optional<quint32> key, const QString &keySource)
{
    removeAllRows();
    for (const DownloadImage &image : images)
        appendImageRow(image.type, image.address, image.path,
                       image.format.value_or(ImageFormat::Raw), image.segment);
    // The tab of the first image, where the options row shows the job's options.
    if (!images.isEmpty())
        chooseTab(images.first().type);
    ui->verifyCheck->setChecked(options.verify);
    ui->autoBootCheck->setChecked(options.bootAddress.has_value());
    jobStart.reset();
    if (options.bootAddress && !images.isEmpty() &&
        *options.bootAddress != memoryBaseAddress(images.first().type))
        jobStart = std::make_pair(quint8(images.first().type), *options.bootAddress);
    ui->encFlashCheck->setChecked(encrypted);
    ui->binEncEdit->setEnabled(encrypted);
    ui->binEncEdit->setText(key ? QString::number(*key, 16).toUpper() : QString());
    // A key read from where the job names is a secret of the line: never shown in the clear.
    const bool fromJob = key && !keySource.isEmpty();
    ui->binEncEdit->setEchoMode(fromJob ? QLineEdit::Password : QLineEdit::Normal);
    const QString where = fromJob ? tr("密钥来自%1，不显示").arg(keySource) : QString();
    ui->binEncEdit->setToolTip(where);
    ui->binEncEdit->setAccessibleDescription(where);
    updateImageOptions();
}

void ImageList::remember()
{
    if (restoring)
        return;
    RememberedList list;
    list.images = images();
    list.tab = memoryType;
    list.autoBoot = ui->autoBootCheck->isChecked();
    list.encrypt = ui->encFlashCheck->isChecked();
    settings.setValue(RememberedKey, QString::fromUtf8(list.toJson()));
}

void ImageList::restoreRemembered()
{
    const QString text = settings.value(RememberedKey).toString();
    if (text.isEmpty()) {
        restoring = false;
        return;
    }
    const RememberedList remembered = RememberedList::fromJson(text.toUtf8());
    const QStringList gone = remembered.missingFiles();
    const RememberedList present = remembered.present();
    restoring = true;
    removeAllRows();
    for (const DownloadImage &image : present.images)
        appendImageRow(image.type, image.address, image.path,
                       image.format.value_or(ImageFormat::Raw), image.segment);
    chooseTab(present.tab);
    ui->autoBootCheck->setChecked(present.autoBoot);
    ui->encFlashCheck->setChecked(present.encrypt);
    ui->binEncEdit->setEnabled(present.encrypt);
    updateImageOptions();
    restoring = false;
    remember();
    if (!gone.isEmpty()) {
        const QString text =
            tr("上次列表中的 %n 个文件已不存在，未恢复：%1", nullptr, int(gone.size()))
                .arg(gone.join(QStringLiteral("、")));
        emit showMessage(text);
        emit notable(text);
    }
}
