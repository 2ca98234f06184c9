/*
 * Splits the received byte stream into whole answers and damaged pieces. next() consumes the front
 * of the buffer and yields at most one piece per call, so a caller repeats it until it gets
 * NeedMore. arriving() and beginsAnswer() only look at the same buffer and take nothing from it,
 * while fits() judges an answer already cut out.
 */
#include "link/answerframer.h"

#include "link/responseassembler.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"

namespace
{

bool headerChecksumValid(const QByteArray &bytes)
{
    return bytes.size() >= HeaderSize &&
           readLe16(bytes.constData() + HeaderChecksumOffset) ==
               static_cast<quint16>(byteSum(bytes.constData(), HeaderChecksumOffset));
}

} // namespace

int AnswerFramer::dataLength(const QByteArray &response)
{
    const int length = FrameView(response).length();
    // The header's length covers the body checksum as well as the data; a length too short for the
    // checksum counts as no data rather than a negative number.
    return length > BodyChecksumSize ? length - BodyChecksumSize : 0;
}

bool AnswerFramer::fits(const QByteArray &response, const Expectation &expectation)
{
    if (FrameView(response).status() != 0)
        return true;
    // The default foreignDataLength of -1 rules nothing out, because dataLength() is never
    // negative.
    if (!expectation.exact)
        return dataLength(response) != expectation.foreignDataLength;
    return dataLength(response) == expectation.dataLength;
}

AnswerFramer::Piece AnswerFramer::next()
{
    Piece piece;
    QByteArray response;
    const auto outcome = ResponseAssembler::takeResponse(rx, response);
    noMagic = outcome == ResponseAssembler::Outcome::Searching;
    if (outcome == ResponseAssembler::Outcome::Searching)
        return piece;
    if (outcome == ResponseAssembler::Outcome::NeedMore) {
        // A header that fails its checksum cannot be trusted for the length to wait for: the
        // next magic after its first byte is looked for.
        if (rx.size() >= HeaderSize && !headerChecksumValid(rx)) {
            piece.kind = Piece::Kind::Damaged;
            piece.bytes = rx.left(HeaderSize);
            piece.why = QStringLiteral("header checksum wrong");
            // One byte goes although the whole header is reported, so successive damaged pieces
            // may overlap, yet each call still makes progress.
            rx.remove(0, 1);
        }
        return piece;
    }
    if (!checksumsValid(response)) {
        // A frame damaged on the line could carry any status: it answers nothing. A magic may
        // hide inside it.
        piece.kind = Piece::Kind::Damaged;
        piece.why = QStringLiteral("checksum wrong");
        // Must come before response is moved from. Its tail returns to the front, ahead of the
        // bytes that followed it.
        rx.prepend(response.mid(1));
        piece.bytes = std::move(response);
        return piece;
    }
    piece.kind = Piece::Kind::Answer;
    piece.bytes = std::move(response);
    return piece;
}

bool AnswerFramer::beginsAnswer() const
{
    return rx.size() >= int(sizeof(FrameMagic)) && readLe32(rx.constData()) == FrameMagic;
}

std::optional<AnswerFramer::Arriving> AnswerFramer::arriving() const
{
    if (rx.size() < HeaderSize || !FrameView(rx.left(HeaderSize)).hasHeader() ||
        !headerChecksumValid(rx))
        return std::nullopt;
    const QByteArray header = rx.left(HeaderSize);
    Arriving a;
    a.status = FrameView(header).status();
    a.dataLength = dataLength(header);
    // Negative until DataOffset bytes are here, hence the lower bound. The upper one leaves out
    // bytes of a following answer: 20 bytes past DataOffset with 16 announced count as 16.
    a.dataReceived = qBound(0, int(rx.size()) - DataOffset, a.dataLength);
    a.bytesMissing = qMax(0, HeaderSize + int(FrameView(header).length()) - int(rx.size()));
    return a;
}
