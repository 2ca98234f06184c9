#pragma once

#include "job/workassignment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class JobDownload;
class JobStation;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class StationPort;
class StationQuota;
class StationTile;
struct TargetResult;

// The station window ("工位"): a job run board after board on several sockets at once, one tile
// each, through the same core StationPort as bootldr run --loop. It loads the job off the GUI
// thread, shows the report's path, asks for the operator, batch and work order as the station
// starts, starts and stops the station (at its quota too), and counts passes, failures and the
// yield per socket and in total. The sockets, the quota and the last operator, batch and work
// order are kept in the window's settings; warnings and the hooks' output go to its log.
class StationWindow : public QWidget
{
    Q_OBJECT

public:
    // ports: the sockets' ports (names, paths or identities), empty for those chosen last (else
    // defaultPorts()); report: the report file, empty for the job's own.
    StationWindow(const QString &jobPath, const QStringList &ports,
                  const QString &report = QString(), QWidget *parent = nullptr);
    ~StationWindow() override;

    // The sockets when none are named: every USB serial adapter and every port of BOOTLDR_PORTS.
    static QStringList defaultPorts();
    // What the socket chooser offers: every port the window knows, by each of its names.
    static QStringList offeredPorts();

    // The operator's commands after each board that passed or failed (empty: none).
    void setHooks(const QString &onPass, const QString &onFail);
    bool isLoaded() const;
    bool isRunning() const { return running > 0; }
    const QList<StationTile *> &tiles() const { return tileList; }
    QStringList ports() const { return portList; }
    // The sockets, while the station is stopped; kept for the next time.
    void setPorts(const QStringList &ports);
    // Asks for the operator, batch and work order, then starts every socket; nothing when the
    // job did not load or the station is running.
    void start();
    // Starts every socket with these in the records.
    void startWith(const WorkAssignment &assignment);
    // Every socket finishes the board it programs, then stops.
    void stop();

signals:
    void loaded(bool ok);
    void stopped();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onLoaded(const JobDownload &download);
    void onBoardEnded(StationTile *tile, const TargetResult &result, const QString &serial);
    void chooseSockets();
    void makeTiles();
    void showTotals();
    void showAssignment(const WorkAssignment &assignment);
    void showStatus(const QString &text);
    void log(const QString &place, const QString &text);
    void setStoppedControls(bool stoppedNow);

    QString jobPath;
    QStringList portList;
    QString reportOverride;
    QString passHook;
    QString failHook;
    std::unique_ptr<JobDownload> download;
    std::unique_ptr<JobStation> station;
    std::unique_ptr<StationQuota> quota;
    std::vector<std::unique_ptr<StationPort>> sockets;
    QList<StationTile *> tileList;
    int running = 0;
    bool closeWhenStopped = false;
    QGridLayout *grid = nullptr;
    QLabel *jobLabel = nullptr;
    QLabel *reportLabel = nullptr;
    QLabel *assignmentLabel = nullptr;
    QLabel *totalsLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *socketsButton = nullptr;
    QSpinBox *quotaBox = nullptr;
    QPlainTextEdit *logView = nullptr;
    QTimer *clock = nullptr;
};
