#pragma once

#include "job/job.h"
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
// (file dialog and drops), deleting, the options row that follows the listed images, and job
// files written from the list and its options or read into them.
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
    // Asks for one file: (caption, start path, filter) -> the chosen path, empty when cancelled.
    using AskFile = std::function<QString(const QString &, const QString &, const QString &)>;

    // Works on the form's appGroup; window is the form's owner, the parent of the model's
    // helpers. The type tabs start on Flash.
    ImageList(Ui::BootldrTool *form, QSettings &settings, AskFiles askFiles, QWidget *window);
    ~ImageList() override;

    // The chosen memory type, or NoMemoryType when no tab is checked.
    quint8 currentMemoryType() const { return memoryType; }
    // Every row of every type, in the order they were added.
    QList<DownloadImage> images() const;
    // The options row as a download sees it; empty (and said through showMessage) when the key
    // typed for encryption is not one.
    std::optional<DownloadOptions> downloadOptions();

    // Adds image files as the add button and a drop do (see the .cpp).
    void addImageFiles(const QStringList &paths);

    // Job files (see JobFile): the list and its options written as a job, or replaced by one.
    // The file dialogs of "保存作业…" and "打开作业…"; QFileDialog's unless replaced.
    AskFile askJobToSave;
    AskFile askJobToOpen;
    // Writes every row, the verification, the start and whether the images are encrypted as a
    // job at path. The key itself is never written: the job names where bootldr run reads it
    // (the environment variable BOOTLDR_KEY, or the source of the job opened last). What the
    // window does not show (serial numbers, report, fast rate, retries) is kept from the job
    // opened last. The rows are described off the GUI thread; jobSaved or showMessage follow.
    void saveJob(const QString &path);
    // Reads the job at path and its images off the GUI thread, then replaces the list and its
    // options with them, whole; a job that does not load (the refusal names its line and key)
    // changes nothing. jobOpened or showMessage follow.
    void openJob(const QString &path);
    // A job file by its name: the extension .bljob.
    static bool isJobFile(const QString &path);
    // The job file an event carries (a drop of exactly one .bljob file), else empty.
    static QString droppedJob(const QMimeData *data);

signals:
    void showMessage(QString text);
    // A tab was clicked: the chosen type (NoMemoryType when none is checked now).
    void memoryTypeChanged(quint8 type);
    // A job replaced the list and its options.
    void jobOpened(QString path);
    // The list and its options were written as the job at path.
    void jobSaved(QString path);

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
    // The options row without the key: verification and start as shown; encrypting tells
    // whether the key applies.
    DownloadOptions shownOptions() const;
    bool encrypting() const;
    // Puts a loaded job in place of the list and the options; key: the job's key, if read.
    void showJob(const QString &path, const Job &job, const QList<DownloadImage> &images,
                 const DownloadOptions &options, std::optional<quint32> key,
                 const QString &keyProblem);
    // The end of saveJob: failure is the reason nothing was written, if any.
    void showSavedJob(const QString &path, const Job &job, const QString &failure);
    void askAndSaveJob();
    void askAndOpenJob();
    QString jobFolder() const;
    // Asks for image files with the file dialog; empty when cancelled.
    QStringList askImageFiles();
    void appendImageRow(quint8 type, quint32 address, const QString &path, ImageFormat format,
                        int segment);
    // Shows autoBootCheck, verifyCheck and the Flash options as the rows of the chosen type say.
    void updateImageOptions();
    void updateFlashOptions(bool show);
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
    int selectedRow = -1;
    // The selected image's row of imageModel, which keeps its place while the filter moves or
    // hides rows.
    QPersistentModelIndex selectedImage;
    quint8 memoryType = Flash;
    QString browsePath;
    // The job opened or saved last: what the window does not show is kept from it.
    Job lastJob;
    QString lastJobPath;
    // A job's start address where it is not its first image type's base: the start follows it
    // while that type's tab is shown.
    std::optional<std::pair<quint8, quint32>> jobStart;
};
