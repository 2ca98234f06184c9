#pragma once

#include "engine/framelist.h"
#include "engine/taskengine.h"
#include "operations/imageformat.h"
#include "protocol/commands.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

struct DownloadPlan;
class MemView;
class PortWatcher;
class QButtonGroup;
class QItemSelection;
class QMimeData;
class QProgressBar;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class SpinImage;

namespace Ui
{
class BootldrTool;
}

// The main window: frameless form, port list, register panel and image list, over the task engine.
class BootldrTool : public QMainWindow
{
    Q_OBJECT

public:
    // Item data role under which the image list keeps the machine value of every cell.
    static constexpr int ImageRole = Qt::UserRole + 1;
    // Under these roles the image column keeps the file's format (an ImageFormat as int) and, for
    // a file that carries its own addresses, which of its images the row is.
    static constexpr int FormatRole = Qt::UserRole + 2;
    static constexpr int SegmentRole = Qt::UserRole + 3;
    // Texts of the image list's type column, indexed by MemoryType.
    static constexpr const char *memoryTypeNames[] = {"RAM", "FLASH", "OTP"};
    static constexpr int StatusTimeout = 15000;  // ms a status line stays
    static constexpr int IndicatorPeriod = 1600; // ms per turn of the connection indicator
    static constexpr int BorderWidth = 1;        // px, the style sheet's window border
    static constexpr int ContentInset = 19;      // px from the window's edge to its content

    // Asks for image files: (parent, caption, start path, filter) -> chosen paths.
    using OpenFileNames =
        std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)>;

    explicit BootldrTool(QWidget *parent = nullptr);
    ~BootldrTool() override;

    TaskEngine *taskEngine() const { return engine; }
    // Source of the device events that refresh the port list.
    PortWatcher *portWatcher() const { return devices; }

    // The file dialog of the image list; QFileDialog::getOpenFileNames unless replaced.
    OpenFileNames openFileNames;

public slots:
    // Refills portCombo: the system's serial ports, then the ones named in BOOTLDR_PORT and
    // BOOTLDR_PORTS. The chosen entry stays chosen while it is listed (choosePort).
    void refreshPorts();

    // The frames of the last task run this window started, in order.
    QList<Frame> queuedFrames() const { return taskQueue.toList(); }

signals:
    void showMessage(QString text);
    void memReady(QByteArray data);

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    using NativeResult = qintptr;
#else
    using NativeResult = long;
#endif
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, NativeResult *result) override;
    // Image files dropped onto the image list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_baudBtn_clicked();
    void on_regReadBtn_clicked();
    void on_regWriteBtn_clicked();
    void on_memoryBtn_clicked();
    void on_otpBtn_clicked(bool checked);
    void on_flashBtn_clicked(bool checked);
    void on_ramBtn_clicked(bool checked);
    void on_binAddBtn_clicked();
    void on_binDelBtn_clicked();
    void on_binWriteBtn_clicked();
    void on_binEraseBtn_clicked();
    void on_otpTestBtn_clicked();
    void on_binBootBtn_clicked();
    void onViewMem(uint32_t addr, uint16_t len);

    void onMemoryTypeClicked(int id);
    void onImageSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onImageItemChanged(QStandardItem *item);

private:
    void connectEngine();
    void showIndicator(TaskEngine::Indicator state);
    // Starts a task run with taskQueue on the chosen port at the chosen rate.
    void startTaskRun(const QList<TaskRun::ReadBack> &readBacks = {},
                      const QString &announcement = QString());
    // Makes frame the only entry of taskQueue and starts a task run.
    void runTask(const Frame &frame, const QString &announcement = QString());
    // True (and says so) while a download's frames are still being built.
    bool refuseWhilePreparing();
    // Queues one register read or write built from the register panel and starts a task run.
    void registerRequest(bool read);
    void downloadImages();
    void startDownload(const DownloadPlan &plan);
    void eraseFlash();
    void bootFromAddress();
    // Asks for image files with the file dialog; empty when cancelled.
    QStringList askImageFiles();
    // Adds image files to the list, and remembers the first one's path for the next dialog:
    // where the add button and a drop end. A raw file becomes one row of the chosen memory type
    // at the address its name gives; a HEX, S-record or ELF file becomes one row per run of data,
    // each with its own address and type. Such files are loaded off the GUI thread first; a file
    // that does not load is refused with a message and adds nothing.
    void addImageFiles(const QStringList &paths);
    void appendImageRow(quint8 type, quint32 address, const QString &path, ImageFormat format,
                        int segment);
    // Shows autoBootCheck, verifyCheck and the Flash options as the rows of the chosen type say.
    void updateImageOptions();
    // The local files among dropped data, folders left out.
    static QStringList droppedFiles(const QMimeData *data);
    void updateFlashOptions(bool show);

    Ui::BootldrTool *ui = nullptr;
    TaskEngine *engine = nullptr;
    QStandardItemModel *imageModel = nullptr;
    QSortFilterProxyModel *imageFilter = nullptr;
    QProgressBar *progressBar = nullptr;
    SpinImage *spinImage = nullptr;
    PortWatcher *devices = nullptr;
    // The memory viewer, created on first use; the window owns it as its parent.
    QPointer<MemView> memView;
    QButtonGroup *memoryTypeGroup = nullptr;
    int selectedRow = -1;
    // The selected image's row of imageModel, which keeps its place while the filter moves or
    // hides rows.
    QPersistentModelIndex selectedImage;
    bool dragging = false;
    bool addressAutoFill = true;
    quint8 memoryType = Flash;
    QPoint dragStart;
    QPoint dragOffset;
    QSettings settings;
    FrameList taskQueue;
    QString browsePath;
    // The rate a UART setting request of the next run switches to.
    std::optional<qint32> pendingBaud;
    // A download's frames are being built off the GUI thread.
    bool preparingDownload = false;
    // BOOTLDR_PORT, the port to choose when the list is first filled; empty after that.
    QString startPort;
};
