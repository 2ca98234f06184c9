/*
 * Writes what the program has to say to two devices, as text lines or, in JSON mode, as one object
 * per event. Text lines go through toErr() and toOut(), which take the live progress line off the
 * screen, write, and draw it again; JSON goes through event() to out. All of it ends in write(),
 * which remembers the first failure on out; exitCode() turns that into the final code, so it
 * belongs after the last output. The live line rests on members that change together: live holds
 * each port's figures, liveOrder their order, liveShown whether the line is on screen.
 */
#include "cli/reporter.h"

#include "cli/signallatch.h"
#include "cli/terminaltext.h"
#include "engine/terminationsignal.h"
#include "station/exitcode.h"

#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace
{

constexpr double BytesPerKilobyte = 1000;
constexpr qint64 NsPerMs = 1000000;
const QString ClearToEnd = QStringLiteral("\033[K"); // erases the rest of a terminal line

} // namespace

Reporter::Reporter(QIODevice *out, QIODevice *err, const Mode &mode, const QString &command,
                   qint64 startNs)
    : out(out), err(err), mode(mode), command(command), startNs(startNs)
{
}

void Reporter::write(QIODevice *device, const QString &text)
{
    if (!device)
        return;
    // Compared in bytes after encoding, so a short write is a failure just like an error return.
    // Only the first failure on out is kept, so later ones can't replace the original cause.
    const QByteArray bytes = text.toUtf8();
    // What stdout refuses is the result lost: kept, to end with an error. A refused line on
    // stderr has nowhere else to go.
    if (device->write(bytes) != bytes.size() && device == out && outFailure.isEmpty())
        outFailure = device->errorString();
}

// With no failure the code passes through. Otherwise qMax() only raises it, so a run that already
// failed with a higher code keeps that code.
int Reporter::exitCode(int code)
{
    if (outFailure.isEmpty())
        return code;
    // A signal that stopped a write into a pipe that took nothing ends the program as signals do.
    const int signalNumber = SignalLatch::caught();
    // A caught signal is taken as the reason for the lost output, so no message is written for it.
    if (signalNumber != 0)
        return qMax(code, TerminationSignal::exitCodeFor(signalNumber));
    clearLiveLine();
    write(err, QStringLiteral("bootldr: ") + tr("无法写入标准输出：%1").arg(outFailure) +
                   QLatin1Char('\n'));
    return qMax(code, int(ExitOutput));
}

QString Reporter::prefixed(const QString &port, const QString &text) const
{
    return mode.severalPorts && !port.isEmpty() ? port + QStringLiteral(": ") + text : text;
}

// The line takes the place of the live one, which is drawn again below it. With no progress to
// show, or in JSON mode, where live stays empty, both calls do nothing.
void Reporter::toErr(const QString &port, const QString &text)
{
    clearLiveLine();
    write(err, prefixed(port, text) + QLatin1Char('\n'));
    drawLiveLine();
}

void Reporter::toOut(const QString &port, const QString &text)
{
    // On a terminal both streams may share the screen: the live line steps aside.
    clearLiveLine();
    write(out, prefixed(port, text) + QLatin1Char('\n'));
    drawLiveLine();
}

// fields is a copy, and the keys set here replace those the caller gave under the same name. A
// compact document holds no raw line break, as JSON escapes those inside strings, so each event is
// one line.
void Reporter::event(const QString &kind, const QString &port, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), kind);
    // Read from the same clock as startNs, so the difference counts from the start of the program
    // and is untouched by changes to the wall clock; it is cut to whole milliseconds.
    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    fields.insert(QStringLiteral("time_ms"), (now - startNs) / NsPerMs);
    if (!command.isEmpty())
        fields.insert(QStringLiteral("command"), command);
    if (!port.isEmpty())
        fields.insert(QStringLiteral("port"), port);
    write(out, QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) +
                   QLatin1Char('\n'));
}

void Reporter::print(const QString &text)
{
    write(out, text);
}

void Reporter::usageError(const QString &text, bool hint)
{
    if (mode.json) {
        event(QStringLiteral("error"), QString(),
              {{QStringLiteral("exit_code"), int(ExitUsage)},
               {QStringLiteral("outcome"), usageOutcomeName()},
               {QStringLiteral("message"), text}});
        return;
    }
    toErr(QString(), QStringLiteral("bootldr: ") + text);
    if (hint)
        toErr(QString(), tr("运行“bootldr --help”了解更多信息。"));
}

void Reporter::usage(const QString &why, const QString &usageText)
{
    if (mode.json)
        usageError(why, false);
    else
        write(err, usageText);
}

void Reporter::plan(const QStringList &lines)
{
    if (mode.json || mode.quiet)
        return;
    for (const QString &line : lines)
        toErr(QString(), line);
}

void Reporter::connected(const QString &port, int handshakes, qint32 baud)
{
    if (mode.json) {
        event(QStringLiteral("connected"), port,
              {{QStringLiteral("handshakes"), handshakes}, {QStringLiteral("baud"), baud}});
        return;
    }
    if (!mode.quiet)
        toErr(port, tr("%n 次握手后连接成功，波特率 %1", nullptr, handshakes).arg(baud));
}

QString Reporter::durationText(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("--:--");
    // Rounded to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60. Minutes run
    // on past an hour: 3661 gives 61:01.
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString Reporter::phaseText(const QString &phase)
{
    if (phase == QLatin1String("write"))
        return tr("写入");
    if (phase == QLatin1String("verify"))
        return tr("校验");
    if (phase == QLatin1String("read"))
        return tr("读取");
    if (phase == QLatin1String("run"))
        return tr("运行");
    if (phase == QLatin1String("all"))
        return tr("全部");
    return phase;
}

QString Reporter::progressText(const ProgressSnapshot &s)
{
    // Sizes and speed are divided by 1000, not 1024: 236000 bytes show as 236.0 kB. The percentage
    // is padded to three places so that the figures after it keep their position.
    return tr("%1 %2%  %3/%4 kB  %5 kB/s  剩余 %6")
        .arg(phaseText(s.phase))
        .arg(s.percent, 3)
        .arg(s.doneBytes / BytesPerKilobyte, 0, 'f', 1)
        .arg(s.totalBytes / BytesPerKilobyte, 0, 'f', 1)
        .arg(s.bytesPerSecond / BytesPerKilobyte, 0, 'f', 1)
        .arg(durationText(s.secondsLeft));
}

void Reporter::progress(const QString &port, const ProgressSnapshot &s)
{
    if (mode.json) {
        // An event is sent only when the port's percentage has changed, which keeps the stream
        // short; the default of -1 lets a first 0 % through.
        if (reportedPercent.value(port, -1) == s.percent)
            return;
        reportedPercent.insert(port, s.percent);
        event(QStringLiteral("progress"), port,
              {{QStringLiteral("phase"), s.phase},
               {QStringLiteral("percent"), s.percent},
               {QStringLiteral("done_frames"), s.doneFrames},
               {QStringLiteral("total_frames"), s.totalFrames},
               {QStringLiteral("done_bytes"), s.doneBytes},
               {QStringLiteral("total_bytes"), s.totalBytes},
               {QStringLiteral("bytes_per_s"), qRound64(s.bytesPerSecond)},
               {QStringLiteral("seconds_left"),
                s.secondsLeft < 0 ? QJsonValue() : QJsonValue(s.secondsLeft)}});
        return;
    }
    if (mode.quiet)
        return;
    if (mode.terminal) {
        // A port joins liveOrder at its first snapshot only, so its place on the line stays the
        // same while its figures are replaced.
        if (!live.contains(port))
            liveOrder << port;
        live.insert(port, s);
        liveShown = false; // drawn over: the line ends by clearing what is left of the old one
        drawLiveLine();
        return;
    }
    // Tens already reported are skipped: 9 gives 0 and prints nothing, 10 to 19 print one line,
    // and a jump from 8 to 31 prints only the one for 31.
    const int tens = s.percent / 10;
    if (tens <= reportedTens.value(port, 0))
        return;
    reportedTens.insert(port, tens);
    toErr(port, progressText(s));
}

void Reporter::clearLiveLine()
{
    if (!liveShown)
        return;
    write(err, QStringLiteral("\r") + ClearToEnd);
    liveShown = false;
}

void Reporter::drawLiveLine()
{
    // liveShown stops a second drawing of the same figures; progress() resets it because its
    // figures are new.
    if (live.isEmpty() || liveShown)
        return;
    QString text;
    if (liveOrder.size() == 1) {
        text = progressText(live.first());
    } else {
        // Several ports: each one's percentage, then the figures of all of them together.
        ProgressSnapshot all;
        all.phase = QStringLiteral("all");
        for (const QString &port : qAsConst(liveOrder)) {
            const ProgressSnapshot &s = live.value(port);
            text += QStringLiteral("%1 %2%  ").arg(QFileInfo(port).fileName()).arg(s.percent);
            all.doneBytes += s.doneBytes;
            all.totalBytes += s.totalBytes;
            all.bytesPerSecond += s.bytesPerSecond;
            // The ports run side by side, so the longest remaining time stands for all of them.
            all.secondsLeft = qMax(all.secondsLeft, s.secondsLeft);
        }
        // Weighted by bytes, not an average of the percentages: 50 of 100 bytes on one port and 0
        // of 300 on another give 12. The test avoids a division by zero while no size is known.
        all.percent = all.totalBytes > 0 ? int(100 * all.doneBytes / all.totalBytes) : 0;
        text += progressText(all);
    }
    write(err, QStringLiteral("\r") + text + ClearToEnd);
    liveShown = true;
}

void Reporter::note(const QString &port, const QString &text)
{
    if (!mode.json && !mode.quiet)
        toErr(port, text);
}

void Reporter::passOn(const QString &port, const QString &line)
{
    toErr(port, line);
}

void Reporter::warning(const QString &port, const QString &text)
{
    if (mode.json)
        event(QStringLiteral("warning"), port, {{QStringLiteral("message"), text}});
    else
        toErr(port, mode.severalPorts ? tr("警告：%1").arg(text)
                                      : QStringLiteral("bootldr: ") + tr("警告：%1").arg(text));
}

void Reporter::retry(const QString &port, int frame, const QString &cause, int attempt, int limit)
{
    // The engine's own words for it, as the window's status line shows them.
    const QString text = QCoreApplication::translate("TaskRunner", "重试 %1/%2：%3")
                             .arg(attempt)
                             .arg(limit)
                             .arg(cause);
    // JSON mode must not take this path, or the retry would come out as a warning event without
    // its frame and attempt figures.
    if (!mode.json) {
        // With one port the line names it; with several every line starts with its port.
        warning(port,
                mode.severalPorts || port.isEmpty() ? text : port + QStringLiteral(": ") + text);
        return;
    }
    event(QStringLiteral("retry"), port,
          {{QStringLiteral("frame"), frame},
           {QStringLiteral("cause"), cause},
           {QStringLiteral("attempt"), attempt},
           {QStringLiteral("limit"), limit},
           {QStringLiteral("message"), text}});
}

void Reporter::trace(const QString &port, const QString &line)
{
    toErr(port, line);
}

void Reporter::result(const TargetResult &r, const QStringList &lines, const QJsonObject &fields,
                      const QStringList &notes)
{
    // Taken off first, so that the lines below are not followed by the progress of a port that has
    // ended.
    endLive(r.port);
    if (mode.json) {
        // The keys inserted here come after the command's own fields and win over them where names
        // collide.
        QJsonObject all = fields;
        all.insert(QStringLiteral("exit_code"), r.exitCode);
        all.insert(QStringLiteral("outcome"), outcomeName(r.outcome, r.exitCode));
        all.insert(QStringLiteral("message"), r.message);
        all.insert(QStringLiteral("elapsed_ms"), r.elapsedMs);
        if (!r.port.isEmpty()) {
            all.insert(QStringLiteral("retries"), r.retries);
            all.insert(QStringLiteral("retry_limit"), r.retryLimit);
        }
        if (r.carriedBaud > 0)
            all.insert(QStringLiteral("carried_baud"), r.carriedBaud);
        if (r.framesTotal > 0) {
            all.insert(QStringLiteral("done_frames"), r.framesDone);
            all.insert(QStringLiteral("total_frames"), r.framesTotal);
            all.insert(QStringLiteral("done_bytes"), r.bytesDone);
            all.insert(QStringLiteral("total_bytes"), r.bytesTotal);
        }
        event(r.ok() ? QStringLiteral("result") : QStringLiteral("error"), r.port, all);
        return;
    }
    // On failure the result lines and notes are dropped and only the message is shown, on stderr
    // and even when quiet.
    if (!r.ok()) {
        toErr(r.port, failureLine(r));
        return;
    }
    for (const QString &line : lines)
        toOut(r.port, line);
    if (mode.quiet)
        return;
    for (const QString &line : notes)
        toErr(r.port, line);
    if (!r.message.isEmpty())
        toErr(r.port, r.message);
}

// remove() returns 0 for a port with no live progress, and nothing is touched then. Otherwise the
// line is drawn again with the ports still running, or stays cleared after the last one.
void Reporter::endLive(const QString &port)
{
    // The port's live progress ends with its run.
    if (live.remove(port) > 0) {
        liveOrder.removeAll(port);
        clearLiveLine();
        drawLiveLine();
    }
}

void Reporter::verdict(const TargetResult &r, const QString &line, const QJsonObject &fields)
{
    if (mode.json) {
        result(r, {}, fields, {});
        return;
    }
    endLive(r.port);
    // The line gets no port prefix even with several ports, so it must itself say which device it
    // is about.
    toOut(QString(), line);
}

QString Reporter::failureLine(const TargetResult &r) const
{
    if (mode.severalPorts)
        return r.message;
    // The port's own lines name it already.
    const bool named =
        r.port.isEmpty() || r.outcome == RunOutcome::PortError || r.outcome == RunOutcome::PortLost;
    return QStringLiteral("bootldr: ") +
           (named ? r.message : r.port + QStringLiteral(": ") + r.message);
}

void Reporter::summary(const QList<TargetResult> &results, int exitCode)
{
    if (mode.json) {
        QJsonArray ports;
        for (const TargetResult &r : results)
            ports.append(
                QJsonObject{{QStringLiteral("port"), r.port},
                            {QStringLiteral("exit_code"), r.exitCode},
                            {QStringLiteral("outcome"), outcomeName(r.outcome, r.exitCode)},
                            {QStringLiteral("message"), r.message},
                            {QStringLiteral("elapsed_ms"), r.elapsedMs}});
        event(QStringLiteral("summary"), QString(),
              {{QStringLiteral("exit_code"), exitCode}, {QStringLiteral("ports"), ports}});
        return;
    }
    if (mode.quiet)
        return;
    // Columns: port, exit code, time, the last word; headings padded by their display width.
    const QString portHeading = tr("串口");
    const QString exitHeading = tr("退出码");
    const QString timeHeading = tr("时间");
    int width = displayWidth(portHeading);
    for (const TargetResult &r : results)
        width = qMax(width, displayWidth(r.port));
    const int exitWidth = qMax(4, displayWidth(exitHeading));
    constexpr int TimeWidth = 8; // "123.4 s "
    toErr(QString(), padded(portHeading, width) + QStringLiteral("  ") +
                         padded(exitHeading, exitWidth) + QStringLiteral("  ") +
                         padded(timeHeading, TimeWidth) + QStringLiteral("  ") + tr("结果"));
    // The negative width aligns left: 12345 ms becomes "12.3 s" with two blanks after it. The
    // message is filled in last, so a percent marker inside it is not replaced by a later
    // argument.
    for (const TargetResult &r : results)
        toErr(QString(),
              QStringLiteral("%1  %2  %3  %4")
                  .arg(padded(r.port, width))
                  .arg(r.exitCode, exitWidth)
                  .arg(QStringLiteral("%1 s").arg(r.elapsedMs / 1000.0, 0, 'f', 1), -TimeWidth)
                  .arg(r.message));
    toErr(QString(), tr("退出码 %1").arg(exitCode));
}
