/*
 * Runs ser2net as a child process and tells the test where to reach each terminal. Starting goes
 * in order: pick a port per terminal, write the configuration into the temporary folder, launch
 * the program, then poll the kernel's socket table until all the ports listen. The port list ties
 * it together, as its order matches the terminals and both the polling and the URLs read it.
 * Stopping kills the process before it removes the folder holding the configuration and log.
 */
#include "tests/support/serialserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

namespace
{

constexpr int StartLimitMs = 5000;
constexpr int PollMs = 5;

QString program()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("ser2net"));
    // The first search covers PATH only, and an ordinary user's PATH often lacks the sbin folders.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("ser2net"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

} // namespace

SerialServer::~SerialServer()
{
    stop();
}

bool SerialServer::available()
{
    return !program().isEmpty();
}

quint16 SerialServer::freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose the number; the probe stops listening when it goes out of
    // scope, so that ser2net can bind it.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool SerialServer::start(Kind accepterKind, const QStringList &terminals, qint32 baud,
                         QString *error)
{
    kind = accepterKind;
    if (!dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QByteArray config = "%YAML 1.1\n---\n";
    for (int i = 0; i < terminals.size(); ++i) {
        const quint16 port = freePort();
        if (port == 0) {
            *error = QStringLiteral("no free port");
            return false;
        }
        ports << port;
        const QByteArray accepter = kind == Kind::Rfc2217 ? "telnet(rfc2217),tcp" : "tcp";
        // chardelay off: the server passes an answer on at once instead of waiting for more
        // characters first (1 ms at least per answer, a download's whole difference).
        config += "connection: &line" + QByteArray::number(i) + "\n  accepter: " + accepter +
                  ",127.0.0.1," + QByteArray::number(port) + "\n  connector: serialdev," +
                  QFile::encodeName(terminals[i]) + "," + QByteArray::number(baud) +
                  "n81,local\n  options:\n    kickolduser: false\n    chardelay: false\n";
    }
    const QString configPath = dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        *error = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    // Closing flushes the buffered text, so ser2net reads a complete configuration.
    file.close();
    // What it says (a missing mDNS daemon, ...) goes to its log, shown when it fails to start.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(dir.filePath(QStringLiteral("ser2net.log")));
    // -n: in the foreground; -u: no UUCP lock files of its own.
    process.start(program(),
                  {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), configPath,
                   QStringLiteral("-P"), dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!process.waitForStarted(StartLimitMs)) {
        *error = QStringLiteral("ser2net did not start: %1").arg(process.errorString());
        return false;
    }
    // Listening is seen in the system's socket table: a connection to look would be a user.
    QElapsedTimer clock;
    // This limit counts from here, apart from the wait for the process to start.
    clock.start();
    for (;;) {
        bool all = true;
        for (quint16 port : ports)
            all = all && listening(port);
        if (all)
            return true;
        if (process.state() != QProcess::Running || clock.elapsed() > StartLimitMs) {
            // The log must be read before stop(), which deletes it with the folder.
            QFile log(dir.filePath(QStringLiteral("ser2net.log")));
            log.open(QIODevice::ReadOnly);
            *error = QStringLiteral("ser2net does not listen: %1")
                         .arg(QString::fromLocal8Bit(log.readAll()));
            stop();
            return false;
        }
        QThread::msleep(PollMs);
    }
}

// An index out of range gives port 0, the default of value().
QString SerialServer::url(int i) const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(kind == Kind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp"))
        .arg(ports.value(i));
}

void SerialServer::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Waiting for the end keeps the process from using the folder while it is removed.
        process.waitForFinished(StartLimitMs);
    }
    ports.clear();
    dir.remove();
}

bool SerialServer::listening(quint16 port) const
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // local_address 0100007F:PORT in state 0A (LISTEN).
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    // The kernel writes the address as little-endian hex and the port as four digits, so 3000 is
    // sought as 0100007F:0BB8. The heading row cannot match, and the size check drops the empty
    // last line.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}
