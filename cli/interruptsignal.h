#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT (Ctrl-C) as a Qt signal on the thread that made this object: the handler only writes a
// byte to a pipe, which the event loop reads. A second SIGINT ends the process at once, as if
// nothing had been installed.
class InterruptSignal : public QObject
{
    Q_OBJECT

public:
    explicit InterruptSignal(QObject *parent = nullptr);
    ~InterruptSignal() override;

signals:
    void interrupted();

private:
    void onReadable();

    QSocketNotifier *notifier = nullptr;
};
