#pragma once

#include <QByteArray>
#include <QString>

// The master side of a pseudo-terminal, played by a test: it writes exact bytes when told and
// collects whatever the program on the slave side writes.
class PtyPeer
{
public:
    PtyPeer() = default;
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    // Creates the pseudo-terminal in raw mode, 8N1; false (with errorText) when that fails.
    bool open();
    QString slavePath() const { return slaveName; }
    QString errorText() const { return lastError; }
    // Closes the master: whoever holds the slave side sees the line hang up.
    void close();

    bool write(const QByteArray &bytes);
    // Everything the slave side has written so far (what is waiting is read first).
    QByteArray received();
    void clearReceived() { collected.clear(); }
    // Waits until the slave side has written something, without reading it.
    bool waitForData(int timeoutMs) const;
    // True while some program holds the slave side open.
    bool slaveOpen() const;
    // The output rate set on the slave side, in bits/s (0 when unknown).
    qint32 slaveRate() const;

private:
    int masterFd = -1;
    QString slaveName;
    QString lastError;
    QByteArray collected;
};
