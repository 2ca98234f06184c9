/*
 * Formats link events as trace lines, choosing the layout by the kind of event. A sent frame is
 * remembered, and a received one takes its name from that frame, so events must be passed in the
 * order they happened. Frame bytes of each kind go through one helper, which cuts them to the
 * header when the trace is keyed.
 */
#include "operations/traceformatter.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/status.h"

TraceFormatter::TraceFormatter(qint64 startNs, bool keyed) : startNs(startNs), keyed(keyed) {}

QString TraceFormatter::requestName(const QByteArray &request)
{
    const FrameView view(request);
    switch (view.code()) {
    case Handshake:
        return QStringLiteral("handshake");
    case Download:
        return QStringLiteral("download");
    case Erase:
        return QStringLiteral("erase");
    case Boot:
        return QStringLiteral("boot");
    case Read:
        // Any parameter other than ReadMemory is named a register read.
        return view.parameter() == ReadMemory ? QStringLiteral("memory-read")
                                              : QStringLiteral("register-read");
    case Write:
        return view.word(0) == UartConfigAddress ? QStringLiteral("uart-setting")
                                                 : QStringLiteral("register-write");
    case OtpTest:
        return QStringLiteral("otp-test");
    default:
        return QStringLiteral("code %1").arg(view.code());
    }
}

QString TraceFormatter::bytesText(const QByteArray &bytes) const
{
    // The count printed first is still the full size: a keyed frame of 20 bytes shows 12 and
    // reports 8 more.
    const bool hidden = keyed && bytes.size() > HeaderSize;
    const QByteArray shown = hidden ? bytes.left(HeaderSize) : bytes;
    QString text = QStringLiteral("%1 bytes: ").arg(bytes.size()) +
                   QString::fromLatin1(shown.toHex(' ').toUpper());
    if (hidden)
        text += QStringLiteral(" (%1 more not shown: keyed data)").arg(bytes.size() - HeaderSize);
    return text;
}

QString TraceFormatter::line(const LinkEvent &event)
{
    // Nanoseconds to milliseconds, padded to ten characters so that the columns line up: 1234567
    // ns after the start gives 1.235.
    const QString time = QStringLiteral("%1 ms").arg((event.steadyNs - startNs) / 1e6, 10, 'f', 3);
    const FrameView view(event.bytes);
    const QString parameter =
        QStringLiteral("param 0x%1").arg(view.parameter(), 4, 16, QLatin1Char('0'));
    switch (event.kind) {
    case LinkEvent::Kind::Sent:
        // Kept until the next request is sent, so a second answer to the same request gets the
        // same name.
        inFlight = event.bytes;
        return QStringLiteral("%1  -> %2  %3  %4")
            .arg(time, requestName(event.bytes), parameter, bytesText(event.bytes));
    case LinkEvent::Kind::Received: {
        const quint8 status = view.status();
        const QString statusLine =
            status == 0 ? QStringLiteral("status 0")
                        : QStringLiteral("status %1 (%2)").arg(status).arg(statusText(status));
        return QStringLiteral("%1  <- %2  %3  %4  %5")
            .arg(time, requestName(inFlight), parameter, statusLine, bytesText(event.bytes));
    }
    case LinkEvent::Kind::Late:
        return QStringLiteral("%1  <- dropped (%2)  %3")
            .arg(time, event.note, bytesText(event.bytes));
    case LinkEvent::Kind::Noise:
        return QStringLiteral("%1  <- noise (%2)  %3")
            .arg(time, event.note, bytesText(event.bytes));
    case LinkEvent::Kind::Note:
        break;
    }
    // The multi-argument arg() fills both places in one pass, so a percent sign in the note is not
    // taken for a placeholder.
    return QStringLiteral("%1  -- %2").arg(time, event.note);
}
