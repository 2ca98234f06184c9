#pragma once

#include "engine/framelist.h"
#include "engine/taskengine.h"
#include "operations/runrecord.h"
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
class JobFiles;
class MemView;
class CloseGuard;
class PortWatcher;
class QPushButton;
class RegisterPanel;
class RunLogPanel;
class RunPresenter;
class WindowActions;

namespace Ui
{
class BootldrTool;
}

// The main window: frameless form and port list; wires the register panel, the image list, its
// job files, the run's presentation and the run log to the task engine, starts the operations'
// task runs, keeps the last run's outcome in the status line and asks before closing during a
// run.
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
    RunLogPanel *runLog() const { return logPanel; }
    JobFiles *jobFiles() const { return jobs; }
    // The outcome of the last run, which the status line shows until the next run starts.
    QString lastOutcome() const { return outcome; }
    // The run log panel is shown (the log button, Ctrl+L); remembered from one start to the next.
    bool isLogShown() const;
    void setLogShown(bool on);
    // Source of the device events that refresh the port list.
    PortWatcher *portWatcher() const { return devices; }

    // The file dialog of the image list; QFileDialog::getOpenFileNames unless replaced.
    OpenFileNames openFileNames;

    // Puts image files named outside the window (its command line, a file manager) in the image
    // list, as the add button does; a single job file (.bljob) is opened instead.
    void openImageFiles(const QStringList &paths);
    // The station window ("工位") for the job at path: one tile per port given, else per socket
    // chosen last, else per adapter of the port list; onPass and onFail: the operator's commands
    // after each board (empty: none).
    void openStation(const QString &jobPath, const QStringList &ports = QStringList(),
                     const QString &onPass = QString(), const QString &onFail = QString());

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
    // During a run: asks whether to stop it after the frame in flight and close, or keep it
    // running. A termination signal (closeAfterRun) is never asked about.
    void closeEvent(QCloseEvent *event) override;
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
    void setUpActions();
    void setUpLog();
    // Starts a task run with taskQueue on the chosen port at the chosen rate, the rate in the
    // box being the rate in force; record says what it does, keyed whether its payloads carry
    // keyed image bytes.
    void startTaskRun(const RunRecord &record, const QList<TaskRun::ReadBack> &readBacks = {},
                      const QString &announcement = QString(), bool keyed = false);
    // Makes frame the only entry of taskQueue and starts a task run.
    void runTask(RunRecord::Kind kind, const Frame &frame, const QString &announcement = QString());
    // A run has ended: its outcome stays in the status line, and it goes into the log.
    void showOutcome(const RunRecord &record);
    // A status line of the moment; the outcome comes back when it is gone.
    void showLine(const QString &text);
    // True (and says so) while a run is active or a download's frames are still being built:
    // for routes that the disabled controls do not cover (keyboard, the memory viewer).
    bool refuseWhileBusy();
    void cancelRun();
    void downloadImages();
    void startDownload(const DownloadPlan &plan, bool verify, bool keyed);
    void eraseFlash();
    void bootFromAddress();

    Ui::BootldrTool *ui = nullptr;
    TaskEngine *engine = nullptr;
    ImageList *imageList = nullptr;
    RegisterPanel *registerPanel = nullptr;
    RunPresenter *runPresenter = nullptr;
    JobFiles *jobs = nullptr;
    RunLogPanel *logPanel = nullptr;
    WindowActions *actions = nullptr;
    CloseGuard *closeGuard = nullptr;
    PortWatcher *devices = nullptr;
    QString outcome; // the last run's, shown until the next run starts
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
