#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// Cuts whole answers out of the bytes received, one at a time, drops what is damaged (a header or
// body checksum that does not hold, bytes that form no frame) and tells whether an answer fits
// what the frame in flight waits for.
class AnswerFramer
{
public:
    // What the frame in flight takes as its answer.
    struct Expectation {
        // False: any whole answer. True: only status 0 with exactly dataLength data bytes, or a
        // refusal (any other status) with whatever data.
        bool exact = false;
        int dataLength = 0;
        // Not exact: status 0 with this many data bytes is another request's answer (a copy of
        // the engine's barrier answer, whose length no answer of the run has); -1 for none.
        int foreignDataLength = -1;
    };

    struct Piece {
        enum class Kind {
            NeedMore, // nothing whole yet; the bytes stay
            Answer,   // a whole answer whose checksums hold
            Damaged,  // a frame, or a header, whose checksum does not hold: dropped
        };
        Kind kind = Kind::NeedMore;
        QByteArray bytes; // the answer, or what was dropped (a header alone when only it was there)
        QString why;      // of a damaged piece
    };

    // What has been received and not taken yet; the port reads onto its end.
    QByteArray &buffer() { return rx; }
    void clear() { rx.clear(); }
    // The next piece from the front of the buffer.
    Piece next();
    // True when the last call of next found no magic at all in the buffer.
    bool searching() const { return noMagic; }
    // True when the buffer begins with a frame's magic: an answer has begun to come.
    bool beginsAnswer() const;

    // Data bytes an answer carries after its body checksum.
    static int dataLength(const QByteArray &response);
    static bool fits(const QByteArray &response, const Expectation &expectation);
    // The answer arriving at the front of the buffer, once its header is whole and holds: the
    // data it announces and how many of them are here.
    struct Arriving {
        quint8 status = 0;
        int dataLength = 0;
        int dataReceived = 0;
        int bytesMissing = 0;
    };
    std::optional<Arriving> arriving() const;

private:
    QByteArray rx;
    bool noMagic = false;
};
