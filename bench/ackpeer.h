/*
 * Plays the device end of a serial link over a pseudo-terminal. The constructor opens the pair and
 * starts a thread; a client opens slavePath(), and serve() collects its bytes, cuts them into
 * frames by their length field and writes one reply for each. Request checksums are not checked.
 */
#pragma once

#include "protocol/frame.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// A peer that answers every request with a bare status-0 frame (a memory read with zeros) and
// keeps nothing: lets a benchmark send more than the virtual target's memory holds without
// counting its memory.
class AckPeer
{
public:
    AckPeer()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        // On failure the path stays empty and no thread starts, which the destructor allows for.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        path = QString::fromLocal8Bit(ptsname(master));
        // Holding the slave open here keeps the master readable, without hang-ups, while no client
        // has it open.
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave, &t);
        // Raw mode stops the terminal layer from echoing or translating the binary frames.
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        worker = std::thread([this] { serve(); });
    }
    ~AckPeer()
    {
        // The thread must end before the descriptors it uses are closed; the 50 ms poll timeout
        // bounds how long it takes to notice the flag.
        stop = true;
        if (worker.joinable())
            worker.join();
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    QString slavePath() const { return path; }

private:
    void serve()
    {
        QByteArray rx;
        char buf[65536];
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                continue;
            rx.append(buf, int(n));
            // One read may hold several frames or part of one; an incomplete tail stays in rx for
            // the next read.
            while (rx.size() >= HeaderSize) {
                const int size = HeaderSize + readLe16(rx.constData() + LengthOffset);
                if (rx.size() < size)
                    break;
                // A memory read (the engine's barrier) gets its words, as zeros.
                const bool memoryRead = quint8(rx.at(CommandOffset)) == 5 &&
                                        readLe16(rx.constData() + ParameterOffset) == 0x0010 &&
                                        size >= DataOffset + 6;
                // The count is in 32-bit words: a request for 4 gets 16 zero bytes.
                const int words = memoryRead ? readLe16(rx.constData() + DataOffset + 4) : 0;
                QByteArray ack = encodeFrame(0, QByteArray(4 * words, '\0'));
                ack[CommandOffset] = 0;
                // The command byte was changed after encoding, so the header checksum is computed
                // again and stored low byte first: 0x0123 becomes 23 01.
                const quint16 sum = quint16(byteSum(ack.left(HeaderChecksumOffset)));
                ack[HeaderChecksumOffset] = char(sum & 0xFF);
                ack[HeaderChecksumOffset + 1] = char(sum >> 8);
                rx.remove(0, size);
                [[maybe_unused]] ssize_t w = ::write(master, ack.constData(), size_t(ack.size()));
            }
        }
    }

    int master = -1;
    int slave = -1;
    QString path;
    std::thread worker;
    std::atomic<bool> stop{false};
};
