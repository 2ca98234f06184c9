/*
 * Runs one input through the codec in two ways. First it is decoded as received bytes, whole and
 * in pieces, and both results must match; then it is escaped, framed between commands and decoded
 * back. The first mismatch ends the check with its description.
 */
#include "telnetproperty.h"

#include "link/telnetcodec.h"

#include <QByteArray>
#include <QList>

namespace
{

void feedWhole(const QByteArray &stream, QByteArray &data, QList<TelnetCodec::Event> &events)
{
    // A new codec for each call, so no parsing state carries over from an earlier stream.
    TelnetCodec codec;
    codec.feed(stream.constData(), stream.size(), data, events);
}

} // namespace

QString checkTelnetStream(const std::uint8_t *bytes, std::size_t size)
{
    const QByteArray stream(reinterpret_cast<const char *>(bytes), int(size));
    QByteArray wholeData;
    QList<TelnetCodec::Event> wholeEvents;
    feedWhole(stream, wholeData, wholeEvents);

    // The same stream cut in pieces whose lengths the bytes themselves give (1 to 8).
    TelnetCodec codec;
    QByteArray data;
    QList<TelnetCodec::Event> events;
    int at = 0;
    while (at < stream.size()) {
        // The cast keeps bytes above 0x7F from giving a negative remainder: 0xFF gives 1 + 255 % 8
        // = 8. A piece is at least 1, so the loop always advances.
        const int piece = 1 + quint8(stream[at]) % 8;
        const int n = qMin(piece, stream.size() - at);
        codec.feed(stream.constData() + at, n, data, events);
        at += n;
    }
    if (data != wholeData)
        return QStringLiteral("data differs when cut: %1 vs %2")
            .arg(QString::fromLatin1(data.toHex()), QString::fromLatin1(wholeData.toHex()));
    if (events != wholeEvents)
        return QStringLiteral("commands differ when cut (%1 vs %2)")
            .arg(events.size())
            .arg(wholeEvents.size());
    for (const TelnetCodec::Event &event : wholeEvents)
        if (event.payload.size() > TelnetCodec::PayloadLimit)
            return QStringLiteral("a subnegotiation grew past its limit");

    // The input as data, escaped, between a negotiation and a subnegotiation holding it too.
    const QByteArray framed =
        TelnetCodec::negotiation(TelnetCodec::Will, 44) + TelnetCodec::escape(stream) +
        TelnetCodec::subnegotiation(44, stream.left(64)) + TelnetCodec::escape(stream);
    QByteArray back;
    QList<TelnetCodec::Event> commands;
    feedWhole(framed, back, commands);
    // The second copy shows that the codec returns to plain data after the subnegotiation ends.
    if (back != stream + stream)
        return QStringLiteral("escaped data did not come back");
    if (commands.size() != 2 || commands[1].payload != stream.left(64))
        return QStringLiteral("a subnegotiation's payload did not come back");
    return QString();
}
