#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// ser2net serving terminals (the virtual targets' pseudo-terminals) on 127.0.0.1 for a test: its
// configuration written at start, one accepter per terminal of the kind asked (rfc2217:// or
// tcp://) on a free port. Stopped, and its files removed, by stop or the destructor whatever
// happened.
class SerialServer
{
public:
    enum class Kind { Rfc2217, Tcp };

    SerialServer() = default;
    ~SerialServer();
    SerialServer(const SerialServer &) = delete;
    SerialServer &operator=(const SerialServer &) = delete;

    // Whether ser2net can be run here.
    static bool available();
    // Starts ser2net with an accepter of kind for each terminal (at baud, the line's starting
    // rate) and waits until every one listens; false with the reason when it cannot.
    bool start(Kind kind, const QStringList &terminals, qint32 baud, QString *error);
    // The URL of the accepter of terminal i.
    QString url(int i) const;
    // Kills the server at once (its connections drop); removes its files.
    void stop();

    // A free TCP port on 127.0.0.1 (free when asked).
    static quint16 freePort();

private:
    bool listening(quint16 port) const;

    Kind kind = Kind::Rfc2217;
    QProcess process;
    QTemporaryDir dir;
    QList<quint16> ports;
};
