#pragma once

#include "engine/framelist.h"
#include "engine/taskengine.h"
#include "protocol/commands.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

struct DownloadPlan;
class ImageList;
class MemView;
class PortWatcher;
class RegisterPanel;
class RunPresenter;

namespace Ui
{
class BootldrTool;
}

// The main window: frameless form and port list; wires the register panel, the image list and
// the run's presentation to the task engine, and starts the operations' task runs.
class BootldrTool : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int StatusTimeout = 15000; // ms a status line stays
    static constexpr int BorderWidth = 1;       // px, the style sheet's window border
    static constexpr int ContentInset = 19;     // px from the window's edge to its content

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

    // Puts image files named outside the window (its command line, a file manager) in the image
    // list, as the add button does; a single job file (.bljob) is opened instead.
    void openImageFiles(const QStringList &paths);

public slots:
    // Refills portCombo: the system's serial ports, then the ones named in BOOTLDR_PORT and
    // BOOTLDR_PORTS. The chosen entry stays chosen while it is listed (choosePort).
    void refreshPorts();

    // A termination signal (SIGTERM, SIGHUP, SIGINT): the run under way stops after the frame in
    // flight, and the window closes once it has ended, closing its port; at once when idle.
    void closeAfterRun();

    // The frames of the last task run this window started, in order.
    QList<Frame> queuedFrames() const { return taskQueue.toList(); }

signals:
    void showMessage(QString text);
    void memReady(QByteArray data);
    // closeAfterRun has closed the window: the program may end.
    void closedAfterRun();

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

private slots:
    void on_baudBtn_clicked();
    void on_regReadBtn_clicked();
    void on_regWriteBtn_clicked();
    void on_memoryBtn_clicked();
    void on_binWriteBtn_clicked();
    void on_binEraseBtn_clicked();
    void on_otpTestBtn_clicked();
    void on_binBootBtn_clicked();
    void onViewMem(uint32_t addr, uint16_t len);

private:
    void connectEngine();
    // Starts a task run with taskQueue on the chosen port at the chosen rate.
    void startTaskRun(const QList<TaskRun::ReadBack> &readBacks = {},
                      const QString &announcement = QString());
    // Makes frame the only entry of taskQueue and starts a task run.
    void runTask(const Frame &frame, const QString &announcement = QString());
    // True (and says so) while a run is active or a download's frames are still being built:
    // for routes that the disabled controls do not cover (keyboard, the memory viewer).
    bool refuseWhileBusy();
    void cancelRun();
    void downloadImages();
    void startDownload(const DownloadPlan &plan);
    void eraseFlash();
    void bootFromAddress();

    Ui::BootldrTool *ui = nullptr;
    TaskEngine *engine = nullptr;
    ImageList *imageList = nullptr;
    RegisterPanel *registerPanel = nullptr;
    RunPresenter *runPresenter = nullptr;
    PortWatcher *devices = nullptr;
    // The memory viewer, created on first use; the window owns it as its parent.
    QPointer<MemView> memView;
    bool dragging = false;
    QPoint dragStart;
    QPoint dragOffset;
    QSettings settings;
    FrameList taskQueue;
    // The rate a UART setting request of the next run switches to.
    std::optional<qint32> pendingBaud;
    // A download's frames are being built off the GUI thread; and the user stopped it meanwhile.
    bool preparingDownload = false;
    bool downloadCancelled = false;
    bool closingAfterRun = false; // closeAfterRun was asked for
    // BOOTLDR_PORT, the port to choose when the list is first filled; empty after that.
    QString startPort;
    // The port to use: the entry chosen, or a name typed into the port box.
    QString chosenPort() const;
    // A port the engine used: saved as the one to choose next time; a network port also kept in
    // the list of names typed in.
    void rememberPort(const QString &name);
};
