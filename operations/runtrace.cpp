/*
 * Stores a run's events undecoded: the first fill head, later ones go to tail, which becomes a
 * ring when full. Reader copies that state and decodes it in order, putting one line where events
 * were left out.
 */
#include "operations/runtrace.h"

#include "operations/traceformatter.h"

void RunTrace::start(qint64 start, bool isKeyed)
{
    clear();
    startNs = start;
    keyed = isKeyed;
}

void RunTrace::add(const LinkEvent &event)
{
    ++seen;
    if (head.size() < HeadEvents) {
        head.append(event);
        return;
    }
    if (tail.size() < TailEvents) {
        tail.append(event);
        return;
    }
    // An answer in the tail is named after the request before it, which may be left out.
    if (tail.at(tailStart).kind == LinkEvent::Kind::Sent)
        droppedRequest = tail.at(tailStart);
    // The 2201st event overwrites slot 0 and moves tailStart to 1, now the oldest kept.
    tail[tailStart] = event;
    tailStart = (tailStart + 1) % TailEvents;
}

void RunTrace::clear()
{
    head.clear();
    tail.clear();
    tailStart = 0;
    seen = 0;
    droppedRequest = LinkEvent();
}

QStringList RunTrace::lines() const
{
    QStringList lines;
    for (Reader reader(*this); !reader.atEnd();)
        lines << reader.next();
    return lines;
}

// One formatter for all of them: an answer is named after the request before it.
RunTrace::Reader::Reader(const RunTrace &trace)
    : events(trace), formatter(trace.startNs, trace.keyed)
{
    const qint64 left = events.seen - events.head.size() - events.tail.size();
    // The gap counts as one line, however many events it stands for.
    total = int(events.head.size() + events.tail.size()) + (left > 0 ? 1 : 0);
}

QString RunTrace::Reader::next()
{
    const int headSize = int(events.head.size());
    const qint64 left = events.seen - headSize - events.tail.size();
    const int index = at++;
    if (index < headSize)
        return formatter.line(events.head.at(index));
    int tailIndex = index - headSize;
    if (left > 0) {
        if (tailIndex == 0) {
            // Formatted only for its effect on the formatter, with the text discarded: an answer
            // that opens the tail can then be named after its request.
            if (events.droppedRequest.kind == LinkEvent::Kind::Sent)
                formatter.line(events.droppedRequest);
            return RunTrace::tr("…… 略去 %1 条 ……").arg(left);
        }
        --tailIndex;
    }
    // Until the ring is full tailStart is 0, so this is plain indexing.
    return formatter.line(events.tail.at((events.tailStart + tailIndex) % events.tail.size()));
}
