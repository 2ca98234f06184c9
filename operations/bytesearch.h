#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Finding bytes in a block of memory, for the memory viewer: what the user typed as bytes,
// a search forwards or backwards from a place that wraps around the block's ends, and an address
// of the block as an offset into it.
class ByteSearch
{
public:
    // Hexadecimal bytes, two digits each, blanks and commas between them allowed, each byte or
    // the whole text with an optional "0x": "DE AD be ef", "0xDEADBEEF", "de,ad". Empty for an
    // odd number of digits, a character that is no digit, or no digit at all.
    static std::optional<QByteArray> hexBytes(const QString &text);
    // Text as its UTF-8 bytes; empty for no text.
    static std::optional<QByteArray> textBytes(const QString &text);

    struct Found {
        int offset = -1;      // where the bytes start; -1 when they are nowhere
        bool wrapped = false; // found only after passing the block's end (or start)
    };
    // The next place of needle in block after from (forwards) or before it (backwards); from may
    // be -1 (forwards from the start) or block's size (backwards from the end). Past the end the
    // search goes on from the other end, up to from itself.
    static Found find(const QByteArray &block, const QByteArray &needle, int from, bool forward);

    // The offset of address in a block of size bytes starting at base; empty outside it.
    static std::optional<int> offsetOf(quint32 base, int size, quint64 address);
};
