/*
 * Joins the probe's signals to a SerialIOHelper's in both directions; being queued, each delivery
 * runs in the receiver's thread once its event loop turns.
 */
#include "linkprobe.h"

LinkProbe::LinkProbe(SerialIOHelper *link)
{
    connect(this, &LinkProbe::send, link, &SerialIOHelper::send, Qt::QueuedConnection);
    connect(link, &SerialIOHelper::received, this, &LinkProbe::received, Qt::QueuedConnection);
    connect(link, &SerialIOHelper::timeout, this, &LinkProbe::timeout, Qt::QueuedConnection);
    connect(link, &SerialIOHelper::error, this, &LinkProbe::error, Qt::QueuedConnection);
    connect(link, &SerialIOHelper::portLost, this, &LinkProbe::portLost, Qt::QueuedConnection);
}
