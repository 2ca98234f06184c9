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
    // One formatter for all of them: an answer is named after the request before it.
    TraceFormatter formatter(startNs, keyed);
    QStringList lines;
    for (const LinkEvent &event : head)
        lines << formatter.line(event);
    const qint64 left = seen - head.size() - tail.size();
    if (left > 0) {
        lines << tr("…… 略去 %1 条 ……").arg(left);
        if (droppedRequest.kind == LinkEvent::Kind::Sent)
            formatter.line(droppedRequest);
    }
    for (int i = 0; i < tail.size(); ++i)
        lines << formatter.line(tail.at((tailStart + i) % tail.size()));
    return lines;
}
