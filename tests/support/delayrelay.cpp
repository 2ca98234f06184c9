/*
 * Carries local TCP connections to a target port, passing bytes on only after a fixed delay. The
 * owner's thread only starts and stops the relay; the sockets and timers live in a worker object
 * on a second thread. An accepted connection becomes two independent directions, each queueing
 * what it reads with a due time and writing it out from its own timer. The owner hands work over
 * with blocking queued calls, so neither side needs a lock.
 */
#include "tests/support/delayrelay.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

// The relay's sockets, on the relay's thread.
class RelayWorker : public QObject
{
public:
    RelayWorker(int delayMs, quint16 targetPort) : delayMs(delayMs), targetPort(targetPort)
    {
        clock.start();
    }

    quint16 listen()
    {
        // Created here rather than in the constructor, which runs on the owner's thread: a child
        // must share its parent's thread.
        server = new QTcpServer(this);
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server, &QTcpServer::newConnection, this, &RelayWorker::accept);
        return server->serverPort();
    }

private:
    struct Held {
        qint64 dueMs;
        QByteArray bytes;
    };
    struct Direction {
        QPointer<QTcpSocket> from;
        QPointer<QTcpSocket> to;
        // Due times never decrease, since the delay is fixed and the clock monotonic, so checking
        // the front is enough.
        std::deque<Held> held;
        QTimer *timer;
    };

    void accept()
    {
        while (QTcpSocket *client = server->nextPendingConnection()) {
            auto *target = new QTcpSocket(this);
            target->connectToHost(QHostAddress::LocalHost, targetPort);
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            target->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            carry(client, target);
            carry(target, client);
        }
    }

    void carry(QTcpSocket *from, QTcpSocket *to)
    {
        directions.push_back(
            std::make_unique<Direction>(Direction{from, to, {}, new QTimer(this)}));
        // The lambdas keep this raw pointer; it stays valid as the vector grows because the vector
        // moves only the unique_ptrs.
        Direction *direction = directions.back().get();
        direction->timer->setSingleShot(true);
        direction->timer->setTimerType(Qt::PreciseTimer);
        connect(from, &QTcpSocket::readyRead, this, [this, direction] {
            quickAck(direction->from);
            direction->held.push_back({clock.elapsed() + delayMs, direction->from->readAll()});
            if (!direction->timer->isActive())
                direction->timer->start(delayMs);
        });
        connect(direction->timer, &QTimer::timeout, this, [this, direction] {
            // With a delay of 50, chunks read at 0 and 20 are due at 50 and 70: the first timeout
            // writes one and rearms for 20 ms.
            while (!direction->held.empty() && direction->held.front().dueMs <= clock.elapsed()) {
                if (direction->to)
                    direction->to->write(direction->held.front().bytes);
                direction->held.pop_front();
            }
            if (!direction->held.empty())
                direction->timer->start(
                    int(qMax<qint64>(0, direction->held.front().dueMs - clock.elapsed())));
        });
        // An end on one side ends the other once what it sent has gone on.
        connect(from, &QTcpSocket::disconnected, this, [this, direction] {
            // One millisecond past the delay, so that bytes read just before the end fall due
            // first.
            QTimer::singleShot(delayMs + 1, this, [direction] {
                if (direction->to)
                    direction->to->disconnectFromHost();
            });
        });
    }

    // Acknowledged at once, as a client that answers at once would (no 40 ms delayed ACK that a
    // server's Nagle waits for).
    static void quickAck(QTcpSocket *socket)
    {
#ifdef Q_OS_LINUX
        // Linux does not keep this option set, hence the call at each read.
        const int on = 1;
        if (socket && socket->socketDescriptor() >= 0)
            ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on,
                         sizeof on);
#endif
    }

    int delayMs;
    quint16 targetPort;
    QTcpServer *server = nullptr;
    QElapsedTimer clock;
    std::vector<std::unique_ptr<Direction>> directions;
};

DelayRelay::DelayRelay(int delayMs) : delayMs(delayMs) {}

DelayRelay::~DelayRelay()
{
    if (!thread)
        return;
    // Sockets and timers must be destroyed on their own thread, while its event loop still runs;
    // blocking ensures that happens before quit().
    QMetaObject::invokeMethod(
        worker, [this] { delete worker; }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete thread;
}

bool DelayRelay::start(quint16 targetPort)
{
    thread = new QThread;
    worker = new RelayWorker(delayMs, targetPort);
    worker->moveToThread(thread);
    thread->start();
    // Blocks until the port is known, so port() is valid on return; 0 means listening failed.
    QMetaObject::invokeMethod(
        worker, [this] { listening = worker->listen(); }, Qt::BlockingQueuedConnection);
    return listening != 0;
}
