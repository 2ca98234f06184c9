#include "engine/portreturn.h"

#include "link/serialiohelper.h"

#include <QCoreApplication>
#include <QTimer>

namespace
{

constexpr qint64 PortReturnMs = 5000; // a lost device that is back within this counts as a retry
constexpr int ReopenIntervalMs = 100; // how often a lost port is looked for

} // namespace

PortReturn::PortReturn(SerialIOHelper *link, QObject *parent)
    : QObject(parent), link(link), retry(new QTimer(this))
{
    retry->setSingleShot(true);
    connect(retry, &QTimer::timeout, this, &PortReturn::tryOpen);
}

bool PortReturn::begin()
{
    identity = link->portIdentity();
    if (identity.isEmpty())
        return false;
    clock.start();
    retry->start(ReopenIntervalMs);
    return true;
}

void PortReturn::stop()
{
    retry->stop();
}

void PortReturn::tryOpen()
{
    // The same adapter may come back under another name.
    const QString moved = SerialIOHelper::portWithIdentity(identity);
    if (!moved.isEmpty() && moved != link->portName())
        link->setPortName(moved);
    QString error;
    if (!link->openPort(&error)) {
        if (clock.elapsed() < PortReturnMs)
            retry->start(ReopenIntervalMs);
        else
            emit gone(QString());
        return;
    }
    if (link->portIdentity() != identity) {
        link->closePort();
        emit gone(
            QCoreApplication::translate("TaskRunner", "%1（重新出现的是另一个设备，不再发送）"));
        return;
    }
    emit returned();
}
