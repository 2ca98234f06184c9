/*
 * Routes Qt's log messages into the living capture through a static handler, which finds it by one
 * atomic pointer; a mutex guards the stored lines.
 */
#include "messagecapture.h"

#include <QMutexLocker>
#include <QStringList>

#include <atomic>

namespace
{
std::atomic<MessageCapture *> active{nullptr};
}

MessageCapture::MessageCapture()
{
    // Set before the handler is installed, so that the first message already finds its capture.
    active = this;
    previous = qInstallMessageHandler(handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
    active = nullptr;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    MessageCapture *capture = active;
    if (!capture)
        return;
    QMutexLocker locker(&capture->mutex);
    capture->captured.append({type, text});
}

QStringList MessageCapture::lines() const
{
    QMutexLocker locker(&mutex);
    QStringList out;
    for (const Line &line : captured)
        out << line.text;
    return out;
}

QStringList MessageCapture::warnings() const
{
    QMutexLocker locker(&mutex);
    QStringList out;
    for (const Line &line : captured) {
        if (line.type != QtDebugMsg && line.type != QtInfoMsg)
            out << line.text;
    }
    return out;
}

int MessageCapture::count(const QString &line) const
{
    // lines() locks the mutex itself and QMutex is not recursive, so it must not be held here.
    return lines().count(line);
}

void MessageCapture::clear()
{
    QMutexLocker locker(&mutex);
    captured.clear();
}
