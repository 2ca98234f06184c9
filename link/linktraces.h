#pragma once

#include "link/linkevent.h"

#include <QList>
#include <QObject>

#include <atomic>

class QTimer;

// The link's frame traces, gathered on its thread and handed over in batches at most about 30
// times a second, so that tracing puts no signal to another thread on the path from an answer to
// the next request. Off until switched on.
class LinkTraces : public QObject
{
    Q_OBJECT

public:
    explicit LinkTraces(QObject *parent = nullptr);

    // Any thread.
    void setOn(bool on) { tracing = on; }
    bool isOn() const { return tracing; }
    // atNs: when it happened on the steady clock; 0 for now.
    void add(LinkEvent::Kind kind, const QByteArray &bytes, const QString &note = QString(),
             qint64 atNs = 0);
    void note(const QString &text) { add(LinkEvent::Kind::Note, QByteArray(), text); }
    // Hands over what was gathered at once (before news that must not overtake it).
    void flush();

    static qint64 steadyNs();

signals:
    void traced(QList<LinkEvent> events);

private:
    std::atomic<bool> tracing{false};
    QList<LinkEvent> batch;
    QTimer *flushTimer;
};
