#pragma once

#include <QtGlobal>

class QThread;
class RelayWorker;

// A TCP relay on 127.0.0.1 that holds every byte delayMs in each direction, as a slow network
// would, on a thread of its own: connections to port() are carried to 127.0.0.1:targetPort.
class DelayRelay
{
public:
    explicit DelayRelay(int delayMs);
    ~DelayRelay();
    DelayRelay(const DelayRelay &) = delete;
    DelayRelay &operator=(const DelayRelay &) = delete;

    bool start(quint16 targetPort);
    quint16 port() const { return listening; }

private:
    int delayMs;
    quint16 listening = 0;
    QThread *thread = nullptr;
    RelayWorker *worker = nullptr;
};
