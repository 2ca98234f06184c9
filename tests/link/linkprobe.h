#pragma once

#include "link/serialiohelper.h"

#include <QObject>

// Talks to a link as the task engine does: frames go out and signals come back through queued
// connections, so that a test thread sees them in its own event loop.
class LinkProbe : public QObject
{
    Q_OBJECT

public:
    explicit LinkProbe(SerialIOHelper *link);

signals:
    void send(const QByteArray &frame);
    void received(const QByteArray &frame);
    void timeout();
    void error(const QString &text);
    void portLost(const QString &name);
};
