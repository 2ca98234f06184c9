#pragma once

#include <QString>
#include <QtGlobal>

// The pseudo-terminal a SimPort serves: its master side (non-blocking), a descriptor of our own on
// the slave side that keeps the terminal alive and raw while the tool closes and reopens it, an
// event descriptor that wakes the worker, and a symbolic link to the slave if asked for.
class SimTerminal
{
public:
    SimTerminal() = default;
    ~SimTerminal(); // closes the terminal and removes the link
    SimTerminal(const SimTerminal &) = delete;
    SimTerminal &operator=(const SimTerminal &) = delete;

    // Opens a new terminal, its slave raw 8N1 at baud; true when it is open already.
    bool open(qint32 baud, QString *error = nullptr);
    bool isOpen() const { return masterFd >= 0; }
    // Closes the descriptors; the link, if any, stays named for relink.
    void close();

    QString slavePath() const { return slaveName; }
    // A symbolic link to the slave (an earlier link is removed).
    bool makeLink(const QString &path, QString *error = nullptr);
    // Removes the link from the file system; forget: it is not made again by relink.
    void removeLink(bool forget);
    // Points the link named before at the present slave; true when there is none.
    bool relink(QString *error = nullptr);

    int master() const { return masterFd; }
    int wakeDescriptor() const { return wakeFd; }
    // Wakes whoever polls wakeDescriptor(); drainWakeUps() takes the wake-ups back.
    void wakeUp();
    void drainWakeUps();

    // The rate the tool set on the port (the slave's output rate), 0 when it cannot be read.
    qint32 rate() const;

private:
    int masterFd = -1;
    int slaveFd = -1;
    int wakeFd = -1;
    QString slaveName;
    QString linkPath;
};
