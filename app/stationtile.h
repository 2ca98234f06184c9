#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QString>

class QLabel;

// One socket of the station window, readable from across the bench: its port, its state in
// words, a sign and a colour (等待, 烧录 with its progress, 通过 in green, 失败 in red with the
// reason), the board's serial number and time, and the socket's passes, failures and yield.
class StationTile : public QFrame
{
    Q_OBJECT

public:
    enum class State { Idle, Waiting, Programming, Passed, Failed, Stopped };

    explicit StationTile(const QString &port, QWidget *parent = nullptr);

    QString port() const { return portName; }
    State state() const { return current; }
    int passed() const { return passes; }
    int failed() const { return failures; }

    void setWaiting();
    void setProgramming(int percent);
    // serial: the board's number as it holds it, empty without one.
    void setPassed(const QString &serial, qint64 elapsedMs);
    void setFailed(const QString &reason, const QString &serial, qint64 elapsedMs);
    void setStopped();
    // The time of the board being programmed, shown again.
    void tick();

    // The words of a state, as the tile shows them (without progress).
    static QString stateText(State state);

private:
    void show(State state, const QString &detail);
    void showCounters();

    QString portName;
    State current = State::Idle;
    int passes = 0;
    int failures = 0;
    QElapsedTimer clock; // of the board being programmed
    QLabel *stateLabel = nullptr;
    QLabel *detailLabel = nullptr;
    QLabel *serialLabel = nullptr;
    QLabel *timeLabel = nullptr;
    QLabel *countLabel = nullptr;
};
