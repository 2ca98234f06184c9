#pragma once

#include "sim/simbehaviour.h"
#include "sim/simfaults.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <random>

// What the target made of one request.
struct SimReply {
    QByteArray response;   // one response frame; empty when the target does not answer
    QString note;          // why there is no answer, or what the request did (for logs)
    qint32 answerRate = 0; // the UART rate the response goes out at (the rate before a switch)
    int extraDelayMs = 0;  // a fault holds this answer back this much longer
    int busyMs = 0;        // the target works this long on the request before it can answer
                           // (and before it takes the next one): Flash programming time
};

// The boot loader of the virtual target as a pure model: no I/O, no threads, no clocks.
//
// Memory: RAM at 0x00001000 (zero at start), Flash at 0x10000000 (128 blocks of 4 KiB, erased to
// 0xFF at start), OTP at 0x1F800000 (0xFF at start, like unprogrammed cells); RAM and OTP as large
// as the behaviour says (64 KiB and 8 KiB by default). Downloads write plainly into any of them;
// Flash needs no erase before a write. The behaviour (SimBehaviour) sets the freedoms the
// protocol leaves to a target: data in answers, short reads, Flash programming time, a first
// chunk that erases its block, RAM lost at a reset.
//
// Registers: a map of 32-bit registers, unknown ones read 0; 0x40000000 starts as 0x0000ABCD.
// A bit field MSB..LSB reads as the field shifted down to bit 0; a field write replaces only
// the field's bits with the low bits of the value. The UART setting register 0x41001111 always
// takes and gives the whole setting word (MSB and LSB are checked but do not select a field).
//
// Status codes: 1 header checksum (or marker) wrong, 2 body checksum or length wrong,
// 5 unknown command, 3 any other refusal. The response repeats the request's parameter.
class SimTarget
{
public:
    SimTarget();
    explicit SimTarget(const SimBehaviour &behaviour);

    // One complete request frame (header plus the body its length field gives) to one response
    // frame; empty when a fault says not to answer. A request with a wrong header checksum is
    // answered from its 12 header bytes alone.
    QByteArray handleRequest(const QByteArray &request);
    // The same with the reason for a missing answer and the rate the answer goes out at.
    SimReply process(const QByteArray &request);

    // Memory contents; empty when any part of the range lies outside the memory areas.
    QByteArray memory(quint32 address, int size) const;
    bool writeMemory(quint32 address, const QByteArray &bytes);

    quint32 registerValue(quint32 address) const;
    void setRegisterValue(quint32 address, quint32 value);

    std::optional<quint32> bootAddress() const { return boot; }

    // The target's UART: 115200 baud and clock source 0xFF (default) at start. setUartRate sets
    // the rate the target runs at now and starts at after a reset; the UART setting register
    // changes only the rate it runs at.
    qint32 uartRate() const { return rate; }
    void setUartRate(qint32 baud) { rate = startRate = baud; }
    qint32 startingRate() const { return startRate; }
    quint8 clockSource() const { return clock; }

    // Replaces the behaviour; RAM and OTP take its sizes (what they held is kept as far as it
    // fits, new bytes are as at start).
    void setBehaviour(const SimBehaviour &b);
    SimBehaviour behaviour() const { return behave; }
    // The board is reset (power lost and back): RAM zero, registers as at start, the UART at its
    // starting rate and clock source, no download under way, no boot address. Flash and OTP
    // keep what they hold.
    void reset();

    // Replaces the faults and restarts their counting.
    void setFaults(const SimFaults &f);
    SimFaults faults() const { return activeFaults; }

    // True with the given chance, from the faults' seeded generator.
    bool chance(double probability);
    // The line damages frames at the target's present rate (the noise fault).
    bool noisyLine() const { return activeFaults.noise > 0 && rate > activeFaults.noiseAboveRate; }

    // Rate code of the UART setting word for a baud rate, and back; 0 / nullopt when unknown.
    static quint32 uartRateCode(qint32 baud);
    static std::optional<qint32> uartRateForCode(quint32 code);

private:
    struct Area {
        quint32 base;
        QByteArray bytes;
        bool contains(quint32 address, qint64 size) const;
    };

    Area *areaFor(quint32 address, qint64 size);
    const Area *areaFor(quint32 address, qint64 size) const;

    // process without the faults that lose answers.
    SimReply carryOut(const QByteArray &request);
    quint8 download(quint16 parameter, const QByteArray &payload, QString *note);
    quint8 erase(const QByteArray &payload, QString *note);
    quint8 read(quint16 parameter, const QByteArray &payload, QByteArray *data, QString *note);
    quint8 write(const QByteArray &payload, QString *note);
    quint8 otpTest(quint16 parameter, const QByteArray &payload, QString *note);

    Area ram;
    Area flash;
    Area otp;
    QHash<quint32, quint32> registers;
    std::optional<quint32> boot;
    qint32 rate = 115200;
    qint32 startRate = 115200;
    quint8 clock = 0xFF;
    SimBehaviour behave;
    quint8 answerDataCounter = 0; // the running counter of the data of answers (answerData)

    // Download continuation: where the next chunk goes, while a download is under way.
    std::optional<quint32> nextChunkAddress;

    SimFaults activeFaults;
    std::mt19937 random;
    int handshakesSeen = 0;
    int requestsSeen = 0;
};
