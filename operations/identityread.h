#pragma once

#include "protocol/frame.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// The read that tells one device from another (a unique ID register, a range of OTP), made at the
// start of a download before anything is written: a 32-bit register, or length bytes of memory.
struct IdentityRead {
    static constexpr int MaxLength = 256; // bytes a memory identity may have
    static constexpr int WordBytes = 4;   // memory is read in whole 32-bit words

    enum class Kind { Register, Memory };
    Kind kind = Kind::Register;
    quint32 address = 0;
    int length = WordBytes; // bytes of a memory identity (1 to MaxLength)

    // The request: the whole register, or the words that hold the bytes.
    Frame request() const;
    // Whether a memory identity's words lie inside one memory area (a register may be anywhere).
    bool insideArea() const;
    // The identity from what the run read: a register's value with its most significant byte
    // first (its hexadecimal reads as the value), or the first length bytes of the memory read.
    // Empty when the read did not answer.
    QByteArray identity(const QByteArray &memory, std::optional<quint32> registerValue) const;

    bool operator==(const IdentityRead &other) const
    {
        return kind == other.kind && address == other.address &&
               (kind == Kind::Register || length == other.length);
    }
    bool operator!=(const IdentityRead &other) const { return !(*this == other); }
};
