#pragma once

#include <QtGlobal>

#include <optional>

// What the virtual target does its own way where the boot loader's protocol leaves the choice to
// the target: not faults, but the freedoms a real board may take. The defaults are the plainest
// target: answers with no data of their own, whole memory reads, chunks written at once.
struct SimBehaviour {
    static constexpr quint32 DefaultRamSize = 64 * 1024; // bytes
    static constexpr quint32 DefaultOtpSize = 8 * 1024;  // bytes
    static constexpr int MaxAnswerData = 1024;           // bytes, the most answerData may be
    // The most RAM or OTP the virtual target holds (its memory is kept in the process).
    static constexpr quint32 MaxAreaSize = 256 * 1024 * 1024 - 4096; // bytes

    // Every answer whose data the protocol does not fix (all but a register or memory read with
    // status 0: handshake, download chunk, erase, boot, register write and the UART setting,
    // OTP test, and every refusal) carries this many data bytes: a running byte counter, so that
    // no two answers carry the same.
    int answerData = 0; // bytes, 0 to MaxAnswerData
    // Memory reads are answered with at most this many data bytes (0: none, length field 4),
    // status 0; without a value, with all the bytes asked for.
    std::optional<int> shortReads; // bytes
    // A Flash download chunk that is written takes this long on the target before its answer
    // (programming time); RAM and OTP chunks answer at once. The target takes no other request
    // while it programs.
    int flashChunkMs = 0; // milliseconds
    // A Flash first chunk (FirstChunkFlag) first erases (to 0xFF) the 4 KiB block that holds its
    // load address, then writes.
    bool firstChunkErases = false;
    // The board resets when it is pulled out (SimPort::unplug): RAM back to zero, registers back
    // to their values at start, the UART back to its starting rate, download continuation and
    // boot address forgotten. Flash and OTP keep what they hold.
    bool volatileRam = false;
    // How much RAM (from RamBaseAddress) and OTP (from OtpBaseAddress) the target has; requests
    // past the end are refused with status 3. At most MaxAreaSize each.
    quint32 ramSize = DefaultRamSize; // bytes
    quint32 otpSize = DefaultOtpSize; // bytes
};
