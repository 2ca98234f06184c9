#pragma once

#include <QByteArray>

// Cuts complete response frames, one at a time, out of the bytes received so far: finds the
// magic, skips what cannot begin a response and waits until the length in the header is there.
class ResponseAssembler
{
public:
    enum class Outcome {
        NeedMore,  // nothing complete yet; the bytes stay for the next call
        Searching, // no magic found: only the last bytes, which may begin one, are kept
        Complete,  // a whole response was taken from the front of the buffer
    };

    // Looks at buffer; on Complete moves the response at its front into response.
    static Outcome takeResponse(QByteArray &buffer, QByteArray &response);
};
