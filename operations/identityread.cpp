/*
 * Builds the read request for a device's identity, checks its range and turns the values read into
 * identity bytes.
 */
#include "operations/identityread.h"

#include "protocol/commands.h"
#include "protocol/requests.h"

namespace
{

constexpr quint8 WholeRegisterMsb = 31; // bit fields of a whole 32-bit register
constexpr quint8 WholeRegisterLsb = 0;

} // namespace

Frame IdentityRead::request() const
{
    if (kind == Kind::Register)
        return registerReadRequest(address, WholeRegisterMsb, WholeRegisterLsb);
    // Rounds up to whole words: 5 bytes need (5 + 3) / 4 = 2.
    return memoryReadRequest(address, quint16((length + WordBytes - 1) / WordBytes));
}

bool IdentityRead::insideArea() const
{
    if (kind == Kind::Register)
        return true;
    const quint8 type = memoryTypeAt(address);
    const quint64 words = quint64((length + WordBytes - 1) / WordBytes);
    // The rounded-up words must fit, not just length; 64-bit arithmetic keeps the sum from
    // wrapping near the top of the address space.
    return type != NoMemoryType && quint64(address) + words * WordBytes <= memoryAreaEnd(type);
}

QByteArray IdentityRead::identity(const QByteArray &memory,
                                  std::optional<quint32> registerValue) const
{
    // Drops the bytes that rounding up to words added.
    if (kind == Kind::Memory)
        return memory.left(length);
    if (!registerValue)
        return QByteArray();
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((*registerValue >> shift) & 0xFF));
    return bytes;
}
