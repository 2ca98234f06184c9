#pragma once

#include "station/targetresult.h"
#include "operations/progresssnapshot.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QIODevice;

// Everything bootldr says. Results go to stdout; progress, status lines, traces and errors to
// stderr. With --json, stdout carries one JSON object per line and event instead (connected,
// progress, warning, retry, result, error, summary) and stderr only the trace. Error and warning
// lines start with "bootldr: " and name the port they are about; with several ports every line
// starts with its port instead.
//
// Progress on a terminal is one line, rewritten in place (all ports on it); elsewhere one line per
// port every 10 %.
class Reporter
{
    Q_DECLARE_TR_FUNCTIONS(Reporter)

public:
    struct Mode {
        bool json = false;
        bool quiet = false;
        bool terminal = false; // stderr is a terminal
        bool severalPorts = false;
    };

    // startNs: the program's start on the steady clock (std::chrono::steady_clock), from which
    // the events count their time, as the traces do.
    Reporter(QIODevice *out, QIODevice *err, const Mode &mode, const QString &command,
             qint64 startNs);

    // Bad input found before anything was sent (exit code 2); with the hint to --help.
    void usageError(const QString &text, bool hint);
    // No command given (exit code 2): the usage on stderr; with --json an error event saying why.
    void usage(const QString &why, const QString &usageText);
    // Lines about the command's input, before the run.
    void plan(const QStringList &lines);
    void connected(const QString &port, int handshakes, qint32 baud);
    void progress(const QString &port, const ProgressSnapshot &snapshot);
    void note(const QString &port, const QString &text);
    void warning(const QString &port, const QString &text);
    // A frame goes again after its answer was lost or damaged (frame: its index in the command's
    // run; cause: why): a warning line, or a retry event.
    void retry(const QString &port, int frame, const QString &cause, int attempt, int limit);
    void trace(const QString &port, const QString &line);
    // A line another program wrote (a board's hook): on stderr whatever the mode, prefixed
    // with the port when there are several.
    void passOn(const QString &port, const QString &line);
    // The end on one port (or of a command without a port): the result lines and fields for a
    // success, the notes for stderr; the message and exit code for a failure.
    void result(const TargetResult &result, const QStringList &lines, const QJsonObject &fields,
                const QStringList &notes);
    // A device's end under bootldr run: its PASS or FAIL line for stdout; with --json, the
    // result or error event with fields instead.
    void verdict(const TargetResult &result, const QString &line, const QJsonObject &fields);
    // After several ports: a table of how each ended.
    void summary(const QList<TargetResult> &results, int exitCode);

    // Text for stdout alone (help, version).
    void print(const QString &text);

    // Why stdout did not take everything written to it (a full disk), empty while it did.
    QString outputFailure() const { return outFailure; }
    // The program's exit code once everything is said: at least ExitOutput when stdout did not
    // take it all, which is said on stderr.
    int exitCode(int code);

    // m:ss for a duration in seconds; --:-- while unknown.
    static QString durationText(double seconds);
    // One progress line's figures: "write  45%  236.0/524.3 kB  11.2 kB/s  0:21 left".
    static QString progressText(const ProgressSnapshot &snapshot);
    // The name of a progress phase ("write", "verify", "read", "run", "all") for people.
    static QString phaseText(const QString &phase);

private:
    void event(const QString &kind, const QString &port, QJsonObject fields);
    void toErr(const QString &port, const QString &text);
    void toOut(const QString &port, const QString &text);
    QString prefixed(const QString &port, const QString &text) const;
    void endLive(const QString &port);
    void clearLiveLine();
    void drawLiveLine();
    void write(QIODevice *device, const QString &text);
    // An error line: "bootldr: " (with several ports the port, added by toErr) and the message,
    // with the port named when the message does not name it.
    QString failureLine(const TargetResult &result) const;

    QIODevice *out;
    QIODevice *err;
    Mode mode;
    QString command;
    qint64 startNs = 0;
    // The ports whose progress the live line shows, in the order they started, with their last
    // figures; the tens of percent already reported (off a terminal); the last percentage sent
    // as a JSON event.
    QStringList liveOrder;
    QMap<QString, ProgressSnapshot> live;
    bool liveShown = false;
    QMap<QString, int> reportedTens;
    QMap<QString, int> reportedPercent;
    QString outFailure;
};
