#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QThread>

#include <algorithm>
#include <ctime>

// CPU time of this thread, in ms.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times every event the GUI thread handles from the event loop (the outermost delivery only).
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    double longestEventMs = 0; // thread CPU time since the last reset
    QString longestEvent;      // its receiver's class and the event's type

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Every thread's events pass through here; only the GUI thread's count.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        const double start = threadCpuMs();
        const int type = event->type();
        const QString receiverClass = QString::fromLatin1(receiver->metaObject()->className());
        const bool handled = QApplication::notify(receiver, event);
        const double took = threadCpuMs() - start;
        if (took > longestEventMs) {
            longestEventMs = took;
            longestEvent = QStringLiteral("%1, event type %2").arg(receiverClass).arg(type);
        }
        --depth;
        return handled;
    }

private:
    int depth = 0;
};
