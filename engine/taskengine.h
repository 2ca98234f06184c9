#pragma once

#include "engine/runoutcome.h"
#include "engine/taskrun.h"
#include "link/linkevent.h"
#include "protocol/frame.h"

#include <QList>
#include <QObject>
#include <QString>

class SerialIOHelper;
class TaskRunner;

// The task engine as front ends see it: turns a list of request frames into a task run (applies
// the port, repeats the handshake until the boot loader answers, sends the frames one at a time,
// acts on every response). The work happens on the link's thread; this object stays on the
// thread that made it and hands on everything through its signals, which arrive queued there.
class TaskEngine : public QObject
{
    Q_OBJECT

public:
    // States of the connection indicator.
    enum class Indicator { Connecting, Connected, Disconnected };
    Q_ENUM(Indicator)

    static constexpr int HandshakeLimit = 210;        // handshake frames per task run
    static constexpr qint32 DefaultBaudRate = 115200; // bits/s

    explicit TaskEngine(QObject *parent = nullptr);
    ~TaskEngine() override;

    // Starts a task run. A run started while another is under way is refused (runRefused) and
    // sends nothing.
    void startTaskRun(const TaskRun &run);
    // The same for frames on the chosen port (its system name, empty when none is chosen) at the
    // chosen rate, which applies only when the port changes.
    void startTaskRun(const FrameList &frames, const QString &portName, qint32 baud);
    // Stops the run after the frame in flight.
    void cancel();

    // The UART rate the target is taken to use, and the rate to switch to once a UART setting
    // request is acknowledged.
    qint32 baudRate() const;
    qint32 pendingBaud() const;
    // Sets the rate a UART setting request switches to, for the runs started after this call.
    void setPendingBaud(qint32 baud);

    // Frame traces through the traced signal; off by default.
    void setTracing(bool on);
    // The port stays open when an answer does not come, so that nothing but a lost port
    // (portLost) closes it and no run opens it afresh on whatever is behind its name by then;
    // off by default (a port of this machine is opened afresh after a time-out).
    void keepPortOverTimeouts(bool on);

signals:
    void showMessage(QString text);
    void memReady(QByteArray data);
    void registerValueRead(quint32 value);
    void indicatorChanged(TaskEngine::Indicator state);
    // A run with `total` frames started; the progress bar is shown only when total > 1.
    void progressStarted(int total);
    // Frames answered so far, and the data bytes of the answer in flight received so far (a long
    // memory read's, 0 for other frames); reported at most 30 times a second, the last one
    // always. Progress goes only through these signals, never through showMessage.
    void progressChanged(int done, qint64 bytesInFlight = 0);
    void progressFinished();
    // A failure ended the run: the progress chunk turns red.
    void progressFailed();
    void baudSwitched(qint32 baud);
    // A run chose a port other than the one in use.
    void portApplied(QString portName);
    void runRefused(QString text);
    void runFinished(RunOutcome outcome, QString text);
    // The frame at index (0 for the run's first) goes again after its answer was lost or
    // damaged: the attempt-th retry of at most limit.
    void retrying(int frame, QString cause, int attempt, int limit);
    void traced(LinkEvent event);
    // The port failed or went away (an adapter pulled out), during a run or between runs; the
    // port is closed, and the next run opens it again.
    void portLost(QString portName);

private:
    SerialIOHelper *serialIO = nullptr;
    TaskRunner *runner = nullptr;
};
