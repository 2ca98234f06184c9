#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT (Ctrl-C), SIGTERM and SIGHUP as a Qt signal on the thread that made this object, so that
// a program can end its run after the frame in flight and close its ports (which removes their
// lock files) instead of dying with them open. The handler only writes the signal's number to a
// pipe, which the event loop reads. After the first of them the three take their default action
// again: a second one ends the process at once, as if nothing had been installed.
//
// One object at a time per process. On platforms without these signals it never fires.
class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

    // The exit code a shell gives a process ended by signalNumber: 128 + the number.
    static int exitCodeFor(int signalNumber);

signals:
    // signalNumber: SIGINT, SIGTERM or SIGHUP.
    void caught(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *notifier = nullptr;
};
