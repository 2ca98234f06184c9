/*
 * Splits an incoming Telnet stream into plain data and command events, and builds the outgoing
 * sequences. Decoding is a state machine that takes a step per byte, except that runs of data are
 * copied whole. The state, the pending verb and the partial subnegotiation live in the object
 * between calls, so a sequence may be cut at any byte. The building functions are static and touch
 * none of that state.
 */
#include "link/telnetcodec.h"

namespace
{

// The Iac state stores just the four negotiation verbs, so the default case can only be Dont.
TelnetCodec::Event::Kind kindOf(quint8 verb)
{
    switch (verb) {
    case TelnetCodec::Will:
        return TelnetCodec::Event::Kind::Will;
    case TelnetCodec::Wont:
        return TelnetCodec::Event::Kind::Wont;
    case TelnetCodec::Do:
        return TelnetCodec::Event::Kind::Do;
    default:
        return TelnetCodec::Event::Kind::Dont;
    }
}

} // namespace

// Appends to data and events without clearing them. The two are separate, so where a command stood
// among the data bytes is not kept.
void TelnetCodec::feed(const char *bytes, qint64 count, QByteArray &data, QList<Event> &events)
{
    for (qint64 i = 0; i < count; ++i) {
        const quint8 b = quint8(bytes[i]);
        switch (state) {
        case State::Data: {
            // Runs of plain data are copied at once.
            qint64 end = i;
            while (end < count && quint8(bytes[end]) != Iac)
                ++end;
            data.append(bytes + i, int(end - i));
            // Now at the IAC, which the loop's increment steps over, or at count, which ends the
            // loop still in Data.
            i = end;
            if (i < count)
                state = State::Iac;
            break;
        }
        case State::Iac:
            if (b == Iac) {
                data.append(char(Iac));
                state = State::Data;
            } else if (b == Will || b == Wont || b == Do || b == Dont) {
                verb = b;
                state = State::Verb;
            } else if (b == Sb) {
                sbPayload.clear();
                state = State::SbOption;
            } else {
                // NOP, GA, DM, BREAK, ...: a command of its own, no data.
                events.append(Event{Event::Kind::Command, b, {}});
                state = State::Data;
            }
            break;
        case State::Verb:
            events.append(Event{kindOf(verb), b, {}});
            state = State::Data;
            break;
        case State::SbOption:
            sbOption = b;
            state = State::SbData;
            break;
        case State::SbData:
            if (b == Iac)
                state = State::SbIac;
            else if (sbPayload.size() < PayloadLimit)
                sbPayload.append(char(b));
            break;
        case State::SbIac:
            if (b == Iac) {
                // An undoubled 0xFF counts as one byte towards the limit. Past it bytes are
                // dropped, but parsing goes on to find the end.
                if (sbPayload.size() < PayloadLimit)
                    sbPayload.append(char(Iac));
                state = State::SbData;
            } else if (b == Se) {
                events.append(Event{Event::Kind::Subnegotiation, sbOption, sbPayload});
                sbPayload.clear();
                state = State::Data;
            } else {
                // IAC and anything else inside a subnegotiation: the subnegotiation was cut off
                // by a command; it ends here and the command counts as such.
                events.append(Event{Event::Kind::Subnegotiation, sbOption, sbPayload});
                sbPayload.clear();
                state = State::Iac;
                // Reads the same byte again as a command: IAC SB 44 1 IAC WILL 1 gives the
                // subnegotiation, then Will for option 1.
                --i;
            }
            break;
        }
    }
}

void TelnetCodec::reset()
{
    // The verb and sbOption may stay stale, as both are written again before they are read.
    state = State::Data;
    sbPayload.clear();
}

QByteArray TelnetCodec::escape(const QByteArray &data)
{
    if (!data.contains(char(Iac)))
        return data;
    QByteArray out;
    // Room for the doubled bytes: 01 FF 02 takes 3 + 1 = 4.
    out.reserve(data.size() + data.count(char(Iac)));
    for (const char c : data) {
        out.append(c);
        if (quint8(c) == Iac)
            out.append(c);
    }
    return out;
}

QByteArray TelnetCodec::negotiation(quint8 verb, quint8 option)
{
    const char bytes[] = {char(Iac), char(verb), char(option)};
    // The length is explicit because the array has no terminator and an option may be 0.
    return QByteArray(bytes, 3);
}

QByteArray TelnetCodec::subnegotiation(quint8 option, const QByteArray &payload)
{
    const char start[] = {char(Iac), char(Sb), char(option)};
    const char end[] = {char(Iac), char(Se)};
    // Without escaping, a payload holding FF F0 would end the subnegotiation early.
    return QByteArray(start, 3) + escape(payload) + QByteArray(end, 2);
}
