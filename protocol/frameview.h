#pragma once

#include "protocol/frame.h"

#include <optional>

// Read-only, bounds-checked view of a request or response frame; never reads past the end.
class FrameView
{
public:
    explicit FrameView(const QByteArray &frame) : bytes(frame) {}

    // True when the header is complete and begins with the magic.
    bool hasHeader() const;
    // Command byte of a request, status of a response; 0 when the byte is missing.
    quint8 code() const { return byteAt(CommandOffset); }
    quint8 status() const { return byteAt(CommandOffset); }
    quint16 parameter() const;
    quint16 length() const;
    // Bytes from offset 16 to the end of the frame (empty when there are none).
    QByteArray data() const;
    // The little-endian word at frame offset 16 + 4 * index, if the frame holds all of it.
    std::optional<quint32> word(int index = 0) const;

private:
    quint8 byteAt(int offset) const;

    const QByteArray bytes; // implicitly shared copy, so a temporary is safe to view
};
