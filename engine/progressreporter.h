#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

// A run's progress as front ends hear of it: frames answered and the data bytes of a long answer
// received so far, said at most 30 times a second (the last report always), so that reports
// never crowd the path from an answer to the next request.
class ProgressReporter : public QObject
{
    Q_OBJECT

public:
    explicit ProgressReporter(QObject *parent = nullptr);

    void startRun();
    // Something moved: a report is due, now or when the last one is old enough.
    void moved(int done, qint64 bytesInFlight);
    // Says what is due at once (force) or when the interval allows.
    void report(bool force);
    void stop();

signals:
    void progress(int done, qint64 bytesInFlight);

private:
    QElapsedTimer clock;
    QTimer *flush;
    bool dirty = false;
    int done = 0;
    qint64 inFlight = 0;
};
