#pragma once

#include <QtGlobal>

#include <optional>

// Faults the virtual target can be told to show. Counting faults (ignoreHandshakes,
// silentRequest) count from the moment the faults are set, so a test may change them between
// exchanges; a program that sets them once before it starts counts from its start.
struct SimFaults {
    int ignoreHandshakes = 0; // the first N handshakes get no answer
    int silentRequest = 0;    // the Nth request of any kind (1-based) gets no answer; 0 = none
    int lostAnswer = 0;       // the Nth request is carried out, but its answer is lost; 0 = none
    int strayBytes = 0;       // bytes without the magic written before every response
    int splitAt = 0;          // >0: every response is written as its first splitAt bytes,
                              // a pause of splitPauseMs, then the rest
    int splitPauseMs = 0;
    int errorCommand = -1; // requests with this command code are answered with errorStatus;
                           // -1 = none
    quint8 errorStatus = 3;
    int delayMs = 0;     // pause before every answer
    int lateRequest = 0; // the Nth request (1-based) is answered lateMs later than it would be
    int lateMs = 0;
    bool duplicateAnswers = false; // every answer is written twice: back to back, or the copy
    int duplicateGapMs = 0;        // this long after the answer
    bool badChecksums = false;     // every answer's header checksum is wrong (line noise)
    bool garbledAnswers = false;   // every answer arrives as bytes that form no frame, as from a
                                   // target talking at another rate
    int latencyMs = 0; // every answer is held this long after its last byte, as a USB serial
                       // adapter's latency timer does
    // A download that writes this address stores its byte inverted there (a cell that does not
    // keep what it was given), so that a read-back finds a difference.
    std::optional<quint32> corruptAddress;
    // Random faults, drawn from a generator seeded with seed when the faults are set:
    double loseAnswers = 0;        // each answer is lost with this chance (the request is done)
    qint32 noiseAboveRate = 0;     // above this UART rate (bits/s) the line damages frames:
    double noise = 0;              // each request and each answer with this chance
    bool loseSwitchAnswer = false; // a UART switch takes effect, but its answer is lost
    quint32 seed = 1;
};
