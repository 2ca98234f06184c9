#pragma once

#include "link/linesequence.h"

#include <QObject>
#include <QString>

#include <optional>

class LinkPort;
class LinkTraces;
class QTimer;

// Drives a LineSequence on the link's port step by step, its waits on a timer (the thread goes
// on serving its events), each step traced with whether the port took it. Keeps the levels the
// sequence left and sets them again whenever the port is opened afresh, until another port is
// chosen.
class LineDriver : public QObject
{
    Q_OBJECT

public:
    LineDriver(LinkPort *port, LinkTraces *traces, QObject *parent = nullptr);

    // The port to drive from now on (another kind of port was chosen).
    void setPort(LinkPort *next) { port = next; }
    // The port must be open (error: why it could not be opened, and nothing is driven).
    void drive(const LineSequence &sequence, const QString &openError);
    // The port was opened afresh: the levels a sequence left go back to them.
    void restoreLevels();
    // Another port was chosen: no level is kept for it.
    void forgetLevels();

signals:
    // The steps are done: refused of them were refused by the port. With an error the port
    // could not be opened and no step was driven.
    void driven(QString error, int refused);

private:
    void nextStep();
    bool setLine(LineSequence::Step::Kind line, bool level);

    LinkPort *port;
    LinkTraces *traces;
    QTimer *waitTimer;
    QList<LineSequence::Step> steps; // what is left of the sequence being driven
    int refused = 0;
    std::optional<bool> dtrLevel;
    std::optional<bool> rtsLevel;
};
