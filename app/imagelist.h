#pragma once

#include "operations/downloadplan.h"
#include "operations/imageformat.h"
#include "protocol/commands.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QButtonGroup;
class QItemSelection;
class QMimeData;
class QSettings;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class QWidget;

namespace Ui
{
class BootldrTool;
}

// The image list of the main window: its model and memory-type filter, the type tabs, adding
// (file dialog and drops), deleting and clearing, the options row that follows the tab shown, and
// the list kept from one start to the next (never the key). Job files are JobFiles'.
class ImageList : public QObject
{
    Q_OBJECT

public:
    // Item data role under which the list keeps the machine value of every cell.
    static constexpr int ImageRole = Qt::UserRole + 1;
    // Under these roles the image column keeps the file's format (an ImageFormat as int) and, for
    // a file that carries its own addresses, which of its images the row is.
    static constexpr int FormatRole = Qt::UserRole + 2;
    static constexpr int SegmentRole = Qt::UserRole + 3;
    // Texts of the type column, indexed by MemoryType.
    static constexpr const char *memoryTypeNames[] = {"RAM", "FLASH", "OTP"};
    static constexpr int RowHeight = 36; // px

    // Asks for image files: (caption, start path, filter) -> chosen paths.
    using AskFiles = std::function<QStringList(const QString &, const QString &, const QString &)>;

    // Works on the form's appGroup; window is the form's owner, the parent of the model's
    // helpers. The type tabs start on Flash.
    ImageList(Ui::BootldrTool *form, QSettings &settings, AskFiles askFiles, QWidget *window);
    ~ImageList() override;

    // The chosen memory type, or NoMemoryType when no tab is checked.
    quint8 currentMemoryType() const { return memoryType; }
    // Every row of every type, in the order they were added.
    QList<DownloadImage> images() const;
    // The options row as a download sees it; empty (and said through showMessage) when the key
    // typed for encryption is not one, or when images marked for encryption would go out plain.
    std::optional<DownloadOptions> downloadOptions();
    // The options row without the key: verification and start as shown.
    DownloadOptions shownOptions() const;
    // The user chose encryption for the list's Flash images ("加密 Bin" checked while there is a
    // Flash image), whichever tab is shown now.
    bool encryptionMarked() const;

    // Adds image files as the add button and a drop do (see the .cpp).
    void addImageFiles(const QStringList &paths);
    // Empties the list ("清空列表"); the options stay.
    void clearList();
    // Puts the list kept from the last start back (once, after the window is wired): the rows
    // whose file is still there, the tab and the options; the files gone are named in a message.
    void restoreRemembered();
    // What the options row has checked, whichever tab is shown.
    struct Checks {
        bool start = false;
        bool verify = false;
        bool encrypt = false;
        bool operator==(const Checks &other) const
        {
            return start == other.start && verify == other.verify && encrypt == other.encrypt;
        }
        bool operator!=(const Checks &other) const { return !(*this == other); }
    };
    Checks checks() const;
    // Replaces the list and the options with a job's: the tab of its first image, verification,
    // start, and encryption with its key when it could be read. keySource (not empty when the
    // key came from the job's environment variable or key file) says where: the key is then
    // shown masked, with its source in the field's tooltip and accessible description.
    void showJob(const QList<DownloadImage> &images, const DownloadOptions &options, bool encrypted,
                 std::optional<quint32> key, const QString &keySource = QString());
    // The actions of the list's context menu (opening and saving jobs, clearing the list).
    void setListActions(const QList<QAction *> &actions) { listActions = actions; }

    // A job file by its name: the extension .bljob.
    static bool isJobFile(const QString &path);
    // The job file an event carries (a drop of exactly one .bljob file), else empty.
    static QString droppedJob(const QMimeData *data);

signals:
    void showMessage(QString text);
    // Something worth the run log: the files of the remembered list that are gone, a list
    // cleared.
    void notable(QString text);
    // A tab was clicked: the chosen type (NoMemoryType when none is checked now).
    void memoryTypeChanged(quint8 type);
    // A job file was dropped onto the list.
    void jobDropped(QString path);

protected:
    // Image files dropped onto the list; the arrow keys on the memory tabs.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onTabClicked(bool checked);
    void onMemoryTypeClicked(int id);
    void onAddClicked();
    void onDeleteClicked();
    void onImageSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onImageItemChanged(QStandardItem *item);
    void onListMenu(const QPoint &position);

private:
    bool encrypting() const;
    bool hasFlashImage() const;
    // Asks for image files with the file dialog; empty when cancelled.
    QStringList askImageFiles();
    void appendImageRow(quint8 type, quint32 address, const QString &path, ImageFormat format,
                        int segment);
    void removeAllRows();
    void chooseTab(quint8 type);
    // Shows autoBootCheck, verifyCheck and the Flash options as the rows of the chosen type say.
    void updateImageOptions();
    void updateFlashOptions(bool show);
    // Writes the list and its options to the settings, for the next start.
    void remember();
    // The arrow keys on a memory tab: the focus goes to the tab beside it.
    bool moveBetweenTabs(QObject *watched, QEvent *event);
    // The local files among dropped data, folders left out.
    static QStringList droppedFiles(const QMimeData *data);

    Ui::BootldrTool *ui = nullptr;
    QWidget *window = nullptr;
    QSettings &settings;
    AskFiles askFiles;
    QStandardItemModel *imageModel = nullptr;
    QSortFilterProxyModel *imageFilter = nullptr;
    QButtonGroup *memoryTypeGroup = nullptr;
    QList<QAction *> listActions;
    int selectedRow = -1;
    // The selected image's row of imageModel, which keeps its place while the filter moves or
    // hides rows.
    QPersistentModelIndex selectedImage;
    quint8 memoryType = Flash;
    QString browsePath;
    // Until the list kept from the last start is back, nothing is written over it.
    bool restoring = true;
    // A job's start address where it is not its first image type's base: the start follows it
    // while that type's tab is shown.
    std::optional<std::pair<quint8, quint32>> jobStart;
};
