/*
 * Computes a CRC-32 with a table built at compile time, so each input byte costs one lookup
 * instead of eight shift steps.
 */
#include "operations/crc32.h"

#include <array>

namespace
{

constexpr quint32 ReflectedPolynomial = 0xEDB88320;

// The remainder of every byte value, eight steps of the division at once.
constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 value = 0; value < 256; ++value) {
        quint32 remainder = value;
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 1) ? (remainder >> 1) ^ ReflectedPolynomial : remainder >> 1;
        table[value] = remainder;
    }
    return table;
}

constexpr std::array<quint32, 256> Table = makeTable();

} // namespace

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFF;
    const auto *at = reinterpret_cast<const uchar *>(bytes.constData());
    const auto *end = at + bytes.size();
    // The reflected form consumes bits from the low end, so the low byte picks the entry.
    for (; at != end; ++at)
        crc = Table[(crc ^ *at) & 0xFF] ^ (crc >> 8);
    // Empty input skips the loop and gives 0.
    return crc ^ 0xFFFFFFFF;
}
