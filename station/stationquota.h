#pragma once

#include <QObject>

// How many boards a station passes before it stops (bootldr run --quota, the station window's
// quota), over all its sockets together. A socket takes a place before it starts a board and
// settles it when the board ends: a pass keeps it, a failure frees it. Boards in progress hold
// their places, so the passes never exceed the quota, however many sockets run at once.
class StationQuota : public QObject
{
    Q_OBJECT

public:
    // limit: the passes to stop after (at least 1).
    explicit StationQuota(int limit, QObject *parent = nullptr);

    int limit() const { return cap; }
    int passed() const { return passes; }
    int inProgress() const { return running; }
    bool isReached() const { return passes >= cap; }
    // Whether a board could start now.
    bool hasRoom() const { return passes + running < cap; }
    // A place for a board about to start; false, with nothing taken, when there is none.
    bool take();
    // The end of a board that held a place.
    void settle(bool passed);

signals:
    void changed();
    // The last pass the quota allows: every socket stops (a board still in progress ends first).
    void reached();

private:
    int cap;
    int passes = 0;
    int running = 0;
};
