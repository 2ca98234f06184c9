#pragma once

#include "engine/runoutcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class TaskEngine;

// Watches a board that has been programmed until it is gone, however fast it is swapped for the
// next one. The port stays open throughout, so that a port that goes away (an adapter pulled
// out, a socket whose device node is replaced) is seen the moment it goes, even when another
// board answers under the same name a moment later; a handshake that goes unanswered leaves it
// open. On a port that stays, a board is gone once
// it has not answered a handshake for SilentMs: a board that stops answering and one that starts
// answering are different boards.
class BoardWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int LookEveryMs = 20; // between handshakes while the board answers
    // A board silent this long on a port that stays is gone: long enough that answers lost on a
    // noisy line (a quarter of them) never add up to it, short enough for a quick swap.
    static constexpr int SilentMs = 300;

    // location: the port's system name or path; baud: the rate the board answers at (bits/s).
    // handed: the engine that programmed the board, its port still open (taken over, so that
    // nothing that happens to the port between the run and the watch goes unseen); none: an
    // engine of its own, which opens the port.
    BoardWatch(const QString &location, qint32 baud, TaskEngine *handed = nullptr,
               QObject *parent = nullptr);
    ~BoardWatch() override;

    void start();
    // Stops watching; no gone() after it.
    void stop();

signals:
    // The board is gone: its port was lost or could not be opened, or it stopped answering.
    void gone(const QString &why);

private:
    void look();
    void onRunFinished(RunOutcome outcome, const QString &text);
    void end(const QString &why);

    QString location;
    qint32 baud;
    TaskEngine *engine = nullptr;
    QElapsedTimer lastAnswer;
    bool watching = false;
};
