#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class JobDownload;
class JobStation;
class QLabel;
class QPushButton;
class QTimer;
class StationPort;
class StationTile;
struct TargetResult;

// The station window ("工位"): a job run board after board on several sockets at once, one tile
// each, through the same core StationPort as bootldr run --loop. It loads the job off the GUI
// thread, shows the report's path, starts and stops the station, and counts passes, failures and
// the yield per socket and in total.
class StationWindow : public QWidget
{
    Q_OBJECT

public:
    // ports: the sockets' ports (names, paths or identities); report: the report file, empty
    // for the job's own.
    StationWindow(const QString &jobPath, const QStringList &ports,
                  const QString &report = QString(), QWidget *parent = nullptr);
    ~StationWindow() override;

    // The sockets when none are named: every USB serial adapter and every port of BOOTLDR_PORTS.
    static QStringList defaultPorts();

    bool isLoaded() const;
    bool isRunning() const { return running > 0; }
    const QList<StationTile *> &tiles() const { return tileList; }
    // Starts every socket; nothing when the job did not load or the station is running.
    void start();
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
    void showTotals();
    void showStatus(const QString &text);

    QString jobPath;
    QStringList ports;
    QString reportOverride;
    std::unique_ptr<JobDownload> download;
    std::unique_ptr<JobStation> station;
    std::vector<std::unique_ptr<StationPort>> sockets;
    QList<StationTile *> tileList;
    int running = 0;
    bool closeWhenStopped = false;
    QLabel *jobLabel = nullptr;
    QLabel *reportLabel = nullptr;
    QLabel *totalsLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
    QTimer *clock = nullptr;
};
