#pragma once

#include "link/linkevent.h"
#include "operations/traceformatter.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The frame trace of one run, kept to a bounded size: its first events and its last ones, with
// the number left out between them. Its lines are those of bootldr --trace (TraceFormatter),
// made only when asked for; a keyed run's payloads are never shown.
class RunTrace
{
    Q_DECLARE_TR_FUNCTIONS(RunTrace)

public:
    static constexpr int HeadEvents = 200;  // kept from the start of a run
    static constexpr int TailEvents = 2000; // kept from its end

    // Starts afresh for a run that began at startNs on the steady clock; keyed: its payloads
    // carry keyed image bytes.
    void start(qint64 startNs, bool keyed);
    void add(const LinkEvent &event);
    void clear();

    bool isEmpty() const { return head.isEmpty(); }
    // Events seen, kept or not.
    qint64 eventCount() const { return seen; }
    // The decoded lines, with one line for the events left out.
    QStringList lines() const;

    // The same lines one at a time, each decoded only when it is taken.
    class Reader;

private:
    qint64 startNs = 0;
    bool keyed = false;
    QList<LinkEvent> head;
    QList<LinkEvent> tail; // a ring of TailEvents once full; tailStart is its oldest
    int tailStart = 0;
    qint64 seen = 0;
    LinkEvent droppedRequest; // the last request left out, when one was
};

// The same lines one at a time, each decoded only when it is taken: a long trace's text
// (thousands of frames of a KiB each) is made over several passes of an event loop. Reads
// the trace as it was when made.
class RunTrace::Reader
{
public:
    explicit Reader(const RunTrace &trace);
    bool atEnd() const { return at >= total; }
    QString next();

private:
    RunTrace events; // a cheap copy: the lists are shared
    TraceFormatter formatter;
    int at = 0;    // of the lines
    int total = 0; // the events kept, and the line of those left out
};
