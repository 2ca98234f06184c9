// bootldr-sim: the virtual boot loader target on a pseudo-terminal, for demos and for work
// without hardware. Prints the terminal's path as its first line and serves it until SIGINT or
// SIGTERM.

#include "protocol/commands.h"
#include "sim/simport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace
{

constexpr int ExitUsage = 2;

// One --dump option after its checks: parseDump has found the region inside the target's memory,
// so writeDumps reads it without testing again.
struct Dump {
    quint32 address;
    int size;
    QString file;
};

// Ends the process, so callers need no return after it. std::exit does not destroy main's local
// objects; calls therefore belong before SimPort is created, while there is no terminal or link to
// clean up.
[[noreturn]] void usageError(const QString &message)
{
    QTextStream(stderr) << "bootldr-sim: " << message << "\n"
                        << "Try 'bootldr-sim --help' for the options.\n";
    std::exit(ExitUsage);
}

// An unsigned number in decimal or, with 0x, in hexadecimal.
bool parseUnsigned(const QString &text, quint64 *value)
{
    // The prefix fixes the base: "0x10" is 16 and "010" is 10. A bare "0x" leaves no digits and
    // fails. On failure *value is overwritten too, so callers must go by the result.
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith("0x", Qt::CaseInsensitive))
        *value = t.mid(2).toULongLong(&ok, 16);
    else
        *value = t.toULongLong(&ok, 10);
    return ok && !t.isEmpty();
}

int intOption(const QCommandLineParser &parser, const QString &name, int min, int max, int fallback)
{
    // The fallback skips the range check, so a caller can pass a value outside the range to mark
    // an option that was not given.
    if (!parser.isSet(name))
        return fallback;
    quint64 value = 0;
    // Compared as 64-bit numbers before narrowing: 4294967297 is refused here, where a cast first
    // would turn it into 1. min must not be negative, because as quint64 it would become huge and
    // refuse ordinary values.
    if (!parseUnsigned(parser.value(name), &value) || value < quint64(min) || value > quint64(max))
        usageError(QStringLiteral("--%1 wants a number from %2 to %3, not '%4'")
                       .arg(name)
                       .arg(min)
                       .arg(max)
                       .arg(parser.value(name)));
    return int(value);
}

Dump parseDump(const QString &text, const SimTarget &target)
{
    // The file name may itself hold colons: split at the first two only.
    const int first = text.indexOf(':');
    // "0x1000:16:a:b" splits into address 4096, size 16 and file "a:b". With fewer than two colons
    // second is -1, and the text is refused before it is cut up.
    const int second = first < 0 ? -1 : text.indexOf(':', first + 1);
    quint64 address = 0;
    quint64 size = 0;
    if (second < 0 || !parseUnsigned(text.left(first), &address) ||
        !parseUnsigned(text.mid(first + 1, second - first - 1), &size) ||
        text.mid(second + 1).isEmpty())
        usageError(QStringLiteral("--dump wants ADDR:SIZE:FILE, not '%1'").arg(text));
    // The limits come first because the casts after them would cut off larger numbers. An empty
    // result from memory is taken to mean that the region leaves the target's areas.
    if (address > 0xFFFFFFFFu || size == 0 || size > 0x7FFFFFFF ||
        target.memory(quint32(address), int(size)).isEmpty())
        usageError(
            QStringLiteral("--dump %1: the region is not inside RAM, Flash or OTP").arg(text));
    return Dump{quint32(address), int(size), text.mid(second + 1)};
}

void writeDumps(SimPort &sim, const QList<Dump> &dumps)
{
    for (const Dump &d : dumps) {
        // The file is written after withTarget has returned, so slow output does not prolong the
        // access to the target. Each region is fetched separately; on SIGUSR1 the port is not
        // stopped, so two dumps can differ in age.
        const QByteArray bytes =
            sim.withTarget([&](SimTarget &t) { return t.memory(d.address, d.size); });
        QFile file(d.file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            QTextStream(stderr) << "bootldr-sim: cannot write " << d.file << ": "
                                << file.errorString() << "\n";
    }
}

// main converts this with fromLatin1, so it must stay plain ASCII: a UTF-8 character would show up
// as several wrong ones. The sizes and defaults are quoted as text and must be kept in step with
// the code by hand.
const char *description =
    "Virtual boot loader target on a pseudo-terminal.\n"
    "\n"
    "Prints the terminal's path (e.g. /dev/pts/5) as the first line of its output and answers\n"
    "the boot loader's requests on it until SIGINT or SIGTERM. Open that path (or the --link)\n"
    "as the serial port, 8N1.\n"
    "\n"
    "Target: RAM at 0x00001000 (64 KiB, zero; see --ram-size), Flash at 0x10000000 (128\n"
    "blocks of 4 KiB, erased to 0xFF), OTP at 0x1F800000 (8 KiB, 0xFF; see --otp-size).\n"
    "Requests past their ends are refused with status 3. Register 0x40000000 reads 0x0000ABCD,\n"
    "other registers read 0 until written; register 0x41001111 is the UART setting (clock\n"
    "source in bits 24..31, rate code in bits 0..23), answered at the old rate.\n"
    "\n"
    "The port's rate must match the target's UART rate, or the bytes are treated as line\n"
    "garbage and not answered (see --any-rate).\n"
    "\n"
    "Log (--log): one line '> HEX' per request, then '< HEX' with the bytes answered or\n"
    "'< (no answer: reason)'.\n"
    "\n"
    "Numbers may be decimal or hexadecimal with 0x. A bad option or value exits with code 2.\n"
    "SIGUSR1 writes the --dump files at once; SIGINT and SIGTERM write them and exit.\n"
    "SIGUSR2 pulls the board out and plugs it in again: a new terminal behind the same --link,\n"
    "its path printed as a new line (with --volatile-ram the board resets).";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("bootldr-sim");
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({
        {"link", "Make a symbolic link PATH to the terminal (removed at exit).", "PATH"},
        {"baud",
         "The target's starting UART rate (1200 ... 1500000, a rate of the tool's list); "
         "also turns on line timing: every byte takes 10 bit times at the target's "
         "current rate. Without it: 115200, answers at once.",
         "N"},
        {"any-rate", "Answer whatever rate the port is set to."},
        {"exact",
         "Exact timing: every answer goes out at its due time to within microseconds (spins "
         "near due times); at exit, how late the answers went out is printed on stderr."},
        {"ignore-handshakes", "Give no answer to the first N handshakes.", "N"},
        {"silent-request", "Give no answer to the Nth request of any kind (1-based).", "N"},
        {"lost-answer", "Carry out the Nth request of any kind (1-based), but lose its answer.",
         "N"},
        {"stray-bytes", "Write N bytes without the magic before every response.", "N"},
        {"split-at", "Write every response as its first N bytes, a pause, then the rest.", "N"},
        {"split-pause", "The pause of --split-at (default 0).", "MS"},
        {"error-command", "Answer requests with this command code (0..63) with --error-status.",
         "CODE"},
        {"error-status", "The status of --error-command (default 3).", "S"},
        {"delay", "Wait MS milliseconds before every answer.", "MS"},
        {"late-request",
         "Answer the Nth request (1-based) --late-ms later than the others, e.g. after the "
         "tool has given up on it.",
         "N"},
        {"late-ms", "How much later --late-request is answered (default 2000).", "MS"},
        {"duplicate-answers", "Write every answer twice, back to back (see --duplicate-gap)."},
        {"duplicate-gap",
         "With --duplicate-answers: write the copy MS milliseconds after the answer, ahead of the "
         "next answer.",
         "MS"},
        {"bad-checksums", "Give every answer a wrong header checksum, as noise on the line would."},
        {"garbled-answers",
         "Let every answer arrive as bytes that form no frame, as from a target talking at "
         "another rate."},
        {"latency",
         "Hold every answer MS milliseconds after its last byte, as a USB serial adapter's "
         "latency timer does.",
         "MS"},
        {"corrupt",
         "Store the byte of a download at ADDR inverted, so that a verification by read-back "
         "finds a difference there.",
         "ADDR"},
        {"lose-answers",
         "Lose each answer with the chance P (0 to 1); the request is still carried out.", "P"},
        {"max-rate", "With --noise: the line damages frames only above this rate (bits/s).", "R"},
        {"noise",
         "Damage each request and each answer with the chance P (0 to 1), above --max-rate.", "P"},
        {"lose-switch-answer", "Switch the UART as asked, but lose the switch's answer."},
        {"seed", "Seed of the random faults (default 1).", "S"},
        {"answer-data",
         "Give every answer whose data the protocol does not fix (handshake, download chunk, "
         "erase, boot, register write and UART setting, OTP test, every refusal) N data bytes "
         "of its own (0 to 1024), a running byte counter.",
         "N"},
        {"short-reads",
         "Answer memory reads with at most N data bytes (0: none, length field 4), status 0.", "N"},
        {"flash-ms",
         "A Flash download chunk takes MS milliseconds on the target before its answer "
         "(programming time); RAM and OTP chunks answer at once.",
         "MS"},
        {"first-chunk-erases",
         "A Flash first chunk first erases the 4 KiB block that holds its load address, then "
         "writes."},
        {"volatile-ram",
         "The board resets when it is pulled out and plugged in again (SIGUSR2): RAM zero, "
         "registers as at start, the UART at its starting rate, no download under way."},
        {"ram-size", "The target's RAM from 0x00001000 (default 65536, at most 268431360).",
         "BYTES"},
        {"otp-size", "The target's OTP from 0x1F800000 (default 8192, at most 268431360).",
         "BYTES"},
        {"log", "Write every request and its answer to FILE.", "FILE"},
        {"dump",
         "Write the memory at ADDR, SIZE bytes, to FILE at exit and on SIGUSR1. "
         "May be given more than once.",
         "ADDR:SIZE:FILE"},
    });
    // parse, unlike process, neither exits on an error nor acts on --help and --version. Errors
    // can so leave with ExitUsage, and the two options are handled here. An unknown option is
    // reported even next to --help, because the error test comes first.
    if (!parser.parse(app.arguments()))
        usageError(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();
    // Catches a value given to a flag, as in "--any-rate 5", where the 5 is left over as a
    // positional argument.
    if (!parser.positionalArguments().isEmpty())
        usageError(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    SimFaults faults;
    // With a fallback of 0, giving 0 and leaving the option out have the same effect. The counted
    // requests are 1-based, so 0 names none of them.
    faults.ignoreHandshakes = intOption(parser, "ignore-handshakes", 0, 1000000000, 0);
    faults.silentRequest = intOption(parser, "silent-request", 0, 1000000000, 0);
    faults.lostAnswer = intOption(parser, "lost-answer", 0, 1000000000, 0);
    faults.strayBytes = intOption(parser, "stray-bytes", 0, 65536, 0);
    faults.splitAt = intOption(parser, "split-at", 0, 1000000, 0);
    faults.splitPauseMs = intOption(parser, "split-pause", 0, 3600000, 0);
    // -1 lies outside the codes 0 to 63 and so marks that no command was given; 0 would be a code
    // of its own.
    faults.errorCommand = intOption(parser, "error-command", 0, 63, -1);
    faults.errorStatus = quint8(intOption(parser, "error-status", 0, 255, 3));
    faults.delayMs = intOption(parser, "delay", 0, 3600000, 0);
    faults.lateRequest = intOption(parser, "late-request", 0, 1000000000, 0);
    faults.lateMs = intOption(parser, "late-ms", 0, 3600000, 2000);
    faults.duplicateAnswers = parser.isSet("duplicate-answers");
    faults.duplicateGapMs = intOption(parser, "duplicate-gap", 0, 60000, 0);
    faults.badChecksums = parser.isSet("bad-checksums");
    faults.garbledAnswers = parser.isSet("garbled-answers");
    faults.latencyMs = intOption(parser, "latency", 0, 1000, 0);
    auto chanceOption = [&parser](const QString &name) {
        if (!parser.isSet(name))
            return 0.0;
        bool ok = false;
        const double p = parser.value(name).toDouble(&ok);
        if (!ok || p < 0 || p > 1)
            usageError(QStringLiteral("--%1 wants a chance from 0 to 1, not '%2'")
                           .arg(name, parser.value(name)));
        return p;
    };
    faults.loseAnswers = chanceOption("lose-answers");
    faults.noise = chanceOption("noise");
    faults.noiseAboveRate = intOption(parser, "max-rate", 0, 1500000, 0);
    faults.loseSwitchAnswer = parser.isSet("lose-switch-answer");
    faults.seed = quint32(intOption(parser, "seed", 0, 2147483647, 1));
    // Read with parseUnsigned because an address such as 0xFFFFFFFF does not fit intOption's int.
    // The field is left alone without the option, since 0 is itself an accepted address.
    if (parser.isSet("corrupt")) {
        quint64 address = 0;
        if (!parseUnsigned(parser.value("corrupt"), &address) || address > 0xFFFFFFFFu)
            usageError(QStringLiteral("--corrupt wants a 32-bit address, not '%1'")
                           .arg(parser.value("corrupt")));
        faults.corruptAddress = quint32(address);
    }

    SimBehaviour behaviour;
    behaviour.answerData =
        intOption(parser, "answer-data", 0, SimBehaviour::MaxAnswerData, behaviour.answerData);
    // 0 is a real setting, an answer without data, so it cannot double as the fallback; without
    // the option the field keeps its initial value. The limit turns words into bytes, four each.
    if (parser.isSet("short-reads"))
        behaviour.shortReads = intOption(parser, "short-reads", 0, MaxMemoryReadWords * 4, 0);
    behaviour.flashChunkMs = intOption(parser, "flash-ms", 0, 3600000, 0);
    behaviour.firstChunkErases = parser.isSet("first-chunk-erases");
    behaviour.volatileRam = parser.isSet("volatile-ram");
    behaviour.ramSize = quint32(
        intOption(parser, "ram-size", 0, int(SimBehaviour::MaxAreaSize), int(behaviour.ramSize)));
    behaviour.otpSize = quint32(
        intOption(parser, "otp-size", 0, int(SimBehaviour::MaxAreaSize), int(behaviour.otpSize)));

    qint32 baud = 115200;
    if (parser.isSet("baud")) {
        quint64 value = 0;
        // The size test must stand before the cast to qint32, and both before uartRateCode, whose
        // 0 is taken to mean that the target has no such rate.
        if (!parseUnsigned(parser.value("baud"), &value) || value > 0x7FFFFFFF ||
            SimTarget::uartRateCode(qint32(value)) == 0)
            usageError(QStringLiteral("--baud wants one of 1200, 4800, 9600, 19200, 56000, 115200, "
                                      "128000, 230400, 256000, 512000, 1000000, 1500000, not '%1'")
                           .arg(parser.value("baud")));
        baud = qint32(value);
    }

    QList<Dump> dumps;
    {
        // Built from the finished behaviour, so that regions are checked against the areas as
        // --ram-size and --otp-size set them. It must therefore stay after the block above.
        const SimTarget blank(behaviour);
        for (const QString &d : parser.values("dump"))
            dumps.append(parseDump(d, blank));
    }

    // Declared before sim and so destroyed after it: the exchange observer below keeps a plain
    // pointer to this file.
    std::unique_ptr<QFile> log;
    if (parser.isSet("log")) {
        log = std::make_unique<QFile>(parser.value("log"));
        if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            usageError(QStringLiteral("cannot write the log %1: %2")
                           .arg(log->fileName(), log->errorString()));
    }

    // The handled are taken by sigwait below; every thread started from here on blocks them.
    sigset_t handled;
    sigemptyset(&handled);
    for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP})
        sigaddset(&handled, s);
    // New threads inherit the mask, so this must come before sim.start. Without it a signal could
    // reach a thread that does not block it and end the process by its default action, with no
    // dumps written. A signal that arrives before sigwait stays pending; several of the same kind
    // can merge into one.
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    // Lets a write to a closed pipe fail with an error instead of ending the process, for instance
    // when the reader of the printed path has gone.
    std::signal(SIGPIPE, SIG_IGN);

    SimPort sim;
    sim.withTarget([baud](SimTarget &t) { t.setUartRate(baud); });
    sim.setFaults(faults);
    sim.setBehaviour(behaviour);
    // --baud 115200 differs from no --baud: the rate is the same, but giving the option also turns
    // on line timing.
    sim.setLineEmulation(parser.isSet("baud"));
    sim.setRequireMatchingRate(!parser.isSet("any-rate"));
    sim.setExactTiming(parser.isSet("exact"));
    if (log) {
        // A 12-byte request becomes "> " and 24 hex digits. The flush hands finished exchanges to
        // the system at once, so they can be followed live and outlast a killed process.
        sim.setExchangeObserver([file = log.get()](const SimExchange &e) {
            QByteArray lines = "> " + e.request.toHex().toUpper() + "\n";
            if (e.answered())
                lines += "< " + e.response.toHex().toUpper() + "\n";
            else
                lines += "< (" + e.note.toUtf8() + ")\n";
            file->write(lines);
            file->flush();
        });
    }

    QString error;
    if (!sim.open(&error)) {
        QTextStream(stderr) << "bootldr-sim: cannot open a pseudo-terminal: " << error << "\n";
        return 1;
    }
    // The link is made after open, when there is a terminal to point to, and before the path is
    // printed, so a script that has read the first line can use either.
    if (parser.isSet("link") && !sim.makeLink(parser.value("link"), &error)) {
        QTextStream(stderr) << "bootldr-sim: cannot make the link " << parser.value("link") << ": "
                            << error << "\n";
        return 1;
    }
    std::printf("%s\n", QFile::encodeName(sim.slavePath()).constData());
    // stdout is block-buffered when it is a pipe; without the flush a script waiting for the path
    // would wait on.
    std::fflush(stdout);
    sim.start();

    for (;;) {
        int s = 0;
        // Signals are taken one at a time in ordinary code, where printf and file output through
        // Qt are allowed, as they would not be in a signal handler. After a failed sigwait s means
        // nothing, so the loop waits again.
        if (sigwait(&handled, &s) != 0)
            continue;
        if (s == SIGUSR1) {
            writeDumps(sim, dumps);
            continue;
        }
        if (s == SIGUSR2) {
            sim.unplug();
            if (!sim.replug(&error)) {
                QTextStream(stderr)
                    << "bootldr-sim: cannot plug the board in again: " << error << "\n";
                // Leaves the loop and not main, so the dumps and the timing report below are still
                // made.
                break;
            }
            std::printf("%s\n", QFile::encodeName(sim.slavePath()).constData());
            std::fflush(stdout);
            continue;
        }
        break; // SIGINT, SIGTERM, SIGHUP
    }
    // Stopping first keeps further requests from changing memory while the final dumps are
    // written, and lets the lateness figures cover the whole run.
    sim.stop();
    writeDumps(sim, dumps);
    if (parser.isSet("exact")) {
        const SimPort::Lateness late = sim.lateness();
        // Nanoseconds become microseconds: 3 answers with 4500 ns in total average 1.5 us. Without
        // answers the average is given as 0, avoiding a division by zero.
        QTextStream(stderr) << "bootldr-sim: " << late.answers << " answers, late by at most "
                            << late.maxNs / 1000.0 << " us, on average "
                            << (late.answers ? late.totalNs / 1000.0 / late.answers : 0.0)
                            << " us\n";
    }
    return 0;
}
