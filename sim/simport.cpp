#include "sim/simport.h"

#include "protocol/frame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{

constexpr qint64 NsPerMs = 1000000;
constexpr int BitsPerByte = 10;      // start bit, 8 data bits, stop bit
constexpr int WireSliceBytes = 1024; // with line emulation, a long answer leaves in such slices
// A frame whose rest does not come within this time is dropped, as a real receiver would.
constexpr qint64 IncompleteFrameTimeoutNs = 2000 * NsPerMs;
constexpr int IdlePollMs = 200;
constexpr qint64 ExactSpinNs = 150000; // exact timing: spin over the last 150 us before a due time

const QByteArray magic = [] {
    QByteArray m;
    appendLe32(m, FrameMagic);
    return m;
}();

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Time n bytes take on the line at baud.
qint64 wireNs(qint64 bytes, qint32 baud)
{
    return baud > 0 ? bytes * BitsPerByte * 1000000000LL / baud : 0;
}

// Filler written before a response; none of it can be taken for the magic's first byte.
QByteArray strayBytes(int count)
{
    static const char pattern[] = {'\x00', '\x55', '\xAA', '\xFF', '\x13'};
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(pattern[i % int(sizeof pattern)]);
    return bytes;
}

} // namespace

SimPort::SimPort() = default;

SimPort::~SimPort()
{
    stop();
}

bool SimPort::open(QString *error)
{
    const qint32 rate = withTarget([](SimTarget &t) { return t.uartRate(); });
    return terminal.open(rate, error);
}

QString SimPort::slavePath() const
{
    return terminal.slavePath();
}

bool SimPort::makeLink(const QString &path, QString *error)
{
    return terminal.makeLink(path, error);
}

void SimPort::setFaults(const SimFaults &f)
{
    std::lock_guard<std::mutex> lock(targetMutex);
    faults = f;
    target.setFaults(f);
}

void SimPort::setBehaviour(const SimBehaviour &behaviour)
{
    std::lock_guard<std::mutex> lock(targetMutex);
    target.setBehaviour(behaviour);
}

void SimPort::setLineEmulation(bool on)
{
    std::lock_guard<std::mutex> lock(targetMutex);
    lineEmulation = on;
}

void SimPort::setExactTiming(bool on)
{
    exactTiming = on;
}

SimPort::Lateness SimPort::lateness() const
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    return late;
}

void SimPort::setRequireMatchingRate(bool on)
{
    std::lock_guard<std::mutex> lock(targetMutex);
    requireMatchingRate = on;
}

void SimPort::start()
{
    if (running || !open())
        return;
    stopping = false;
    running = true;
    worker = std::thread(&SimPort::run, this);
}

void SimPort::stop()
{
    if (!running)
        return;
    stopping = true;
    terminal.wakeUp();
    worker.join();
    running = false;
}

void SimPort::vanish()
{
    stop();
    terminal.close();
    terminal.removeLink(true);
}

void SimPort::unplug()
{
    // The link stays named: replug points it at the new terminal.
    stop();
    terminal.close();
    terminal.removeLink(false);
    rxBuffer.clear();
    rxArrivalNs.clear();
    rxSeenNs.clear();
    rxGarbage.clear();
    outputs.clear();
    busyUntilNs = 0;
}

bool SimPort::replug(QString *error, Replug board)
{
    {
        std::lock_guard<std::mutex> lock(targetMutex);
        if (board == Replug::NewBoard) {
            SimTarget fresh(target.behaviour());
            fresh.setUartRate(target.startingRate());
            fresh.setFaults(faults);
            previous = std::make_unique<SimTarget>(std::move(target));
            target = std::move(fresh);
        } else if (target.behaviour().volatileRam) {
            target.reset();
        }
    }
    if (!open(error) || !terminal.relink(error))
        return false;
    start();
    return true;
}

std::optional<SimTarget> SimPort::previousTarget() const
{
    std::lock_guard<std::mutex> lock(targetMutex);
    return previous ? std::optional<SimTarget>(*previous) : std::nullopt;
}

QList<SimExchange> SimPort::exchanges() const
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    QList<SimExchange> copy;
    copy.reserve(int(recorded.size()));
    for (const SimExchange &e : recorded)
        copy.append(e);
    return copy;
}

void SimPort::clearExchanges()
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    recorded.clear();
    late = Lateness();
}

bool SimPort::waitForExchanges(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(exchangeMutex);
    return exchangeAdded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return int(recorded.size()) >= count; });
}

void SimPort::setExchangeObserver(std::function<void(const SimExchange &)> f)
{
    std::lock_guard<std::mutex> lock(exchangeMutex);
    observer = std::move(f);
}

void SimPort::record(const SimExchange &exchange)
{
    std::function<void(const SimExchange &)> notify;
    {
        std::lock_guard<std::mutex> lock(exchangeMutex);
        recorded.push_back(exchange);
        notify = observer;
    }
    exchangeAdded.notify_all();
    if (notify)
        notify(exchange);
}

void SimPort::run()
{
    bool slackSet = false;
    while (!stopping) {
        const bool exact = exactTiming;
        if (exact && !slackSet) {
            // Wake-ups within a microsecond of the time asked for, not the default 50.
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
            slackSet = true;
        }
        pollfd fds[2] = {{terminal.master(), POLLIN, 0}, {terminal.wakeDescriptor(), POLLIN, 0}};
        const bool writeBlocked = !outputs.empty() && outputs.front().dueNs <= nowNs();
        if (writeBlocked)
            fds[0].events |= POLLOUT;
        qint64 waitNs = writeBlocked ? IdlePollMs * NsPerMs : pollTimeoutNs();
        if (exact && !writeBlocked && !outputs.empty())
            waitNs = std::max<qint64>(0, waitNs - ExactSpinNs); // spin over the last stretch
        int ready;
        if (exact) {
            const timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
            ready = ::ppoll(fds, 2, &ts, nullptr);
        } else {
            // Rounded up so that a due time is never polled for early.
            ready = ::poll(fds, 2, int((waitNs + NsPerMs - 1) / NsPerMs));
        }
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            terminal.drainWakeUps();
        if (fds[0].revents & POLLIN)
            readInput();
        parseInput();
        writeDueOutput();
    }
}

qint64 SimPort::pollTimeoutNs() const
{
    const qint64 now = nowNs();
    qint64 until = now + IdlePollMs * NsPerMs;
    if (!outputs.empty())
        until = std::min(until, outputs.front().dueNs);
    if (!rxBuffer.isEmpty())
        until =
            std::min(until, std::max(lastInputNs, rxArrivalNs.back()) + IncompleteFrameTimeoutNs);
    return std::max<qint64>(0, until - now);
}

void SimPort::readInput()
{
    char buffer[65536];
    const ssize_t n = ::read(terminal.master(), buffer, sizeof buffer);
    if (n <= 0)
        return;
    const qint64 seen = nowNs();
    lastInputNs = seen;

    qint32 targetRate;
    bool emulate;
    bool checkRate;
    {
        std::lock_guard<std::mutex> lock(targetMutex);
        targetRate = target.uartRate();
        emulate = lineEmulation;
        checkRate = requireMatchingRate;
    }
    const qint32 toolRate = terminal.rate();
    const bool garbage = checkRate && toolRate > 0 && toolRate != targetRate;
    if (garbage && garbageNote.isEmpty())
        garbageNote =
            QStringLiteral("no answer: line garbage, the port runs at %1 baud, the target at %2")
                .arg(toolRate)
                .arg(targetRate);

    // Each byte's last bit arrives 10 bit times after the previous one, once the line is free;
    // bytes sent at another rate take the line for as long as that rate says.
    const qint32 lineRate = garbage ? toolRate : targetRate;
    const qint64 start = emulate ? std::max(seen, rxLineFreeNs) : seen;
    rxBuffer.append(buffer, int(n));
    for (ssize_t i = 0; i < n; ++i) {
        rxArrivalNs.push_back(emulate ? start + wireNs(i + 1, lineRate) : seen);
        rxSeenNs.push_back(seen);
        rxGarbage.push_back(garbage);
    }
    if (emulate)
        rxLineFreeNs = rxArrivalNs.back();
}

void SimPort::dropInput(int count)
{
    rxBuffer.remove(0, count);
    rxArrivalNs.erase(rxArrivalNs.begin(), rxArrivalNs.begin() + count);
    rxSeenNs.erase(rxSeenNs.begin(), rxSeenNs.begin() + count);
    rxGarbage.erase(rxGarbage.begin(), rxGarbage.begin() + count);
}

void SimPort::parseInput()
{
    for (;;) {
        // Resynchronise: drop everything before the magic, keep a possible start of it.
        const int at = rxBuffer.indexOf(magic);
        if (at < 0) {
            if (rxBuffer.size() > magic.size() - 1)
                dropInput(rxBuffer.size() - (magic.size() - 1));
        } else if (at > 0) {
            dropInput(at);
        }
        if (rxBuffer.isEmpty()) {
            garbageNote.clear();
            return;
        }
        if (at != 0 || rxBuffer.size() < HeaderSize) {
            dropStaleInput();
            return;
        }

        // A header that fails its checksum is answered from its 12 bytes; its length field
        // cannot be trusted to wait for.
        const bool headerOk = readLe16(rxBuffer.constData() + HeaderChecksumOffset) ==
                              quint16(byteSum(rxBuffer.left(HeaderChecksumOffset)));
        const int size =
            headerOk ? HeaderSize + readLe16(rxBuffer.constData() + LengthOffset) : HeaderSize;
        if (rxBuffer.size() < size) {
            dropStaleInput();
            return;
        }
        const QByteArray frame = rxBuffer.left(size);
        const qint64 arrived = rxArrivalNs[size_t(size - 1)];
        firstByteSeenNs = rxSeenNs.front();
        const bool garbage =
            std::any_of(rxGarbage.begin(), rxGarbage.begin() + size, [](bool g) { return g; });
        dropInput(size);
        if (garbage) {
            queueNoAnswer(frame, arrived, garbageNote);
            garbageNote.clear();
        } else {
            answer(frame, arrived);
        }
    }
}

// Bytes of an unfinished frame that have waited too long for their rest are dropped.
void SimPort::dropStaleInput()
{
    if (rxBuffer.isEmpty() ||
        std::max(lastInputNs, rxArrivalNs.back()) + IncompleteFrameTimeoutNs > nowNs())
        return;
    const QByteArray partial = rxBuffer;
    const qint64 arrived = rxArrivalNs.back();
    firstByteSeenNs = rxSeenNs.front();
    dropInput(rxBuffer.size());
    if (partial.startsWith(magic))
        queueNoAnswer(partial, arrived,
                      QStringLiteral("no answer: incomplete frame dropped, its rest did not come"));
    garbageNote.clear();
}

void SimPort::queueNoAnswer(const QByteArray &request, qint64 arrivedNs, const QString &note,
                            qint64 doneNs)
{
    Output out;
    out.dueNs = std::max({arrivedNs, doneNs, lastOutputDueNs});
    out.recordsExchange = true;
    out.exchange.request = request;
    out.exchange.note = note;
    out.exchange.receivedNs = arrivedNs;
    out.exchange.firstByteSeenNs = firstByteSeenNs;
    lastOutputDueNs = out.dueNs;
    outputs.push_back(out);
}

void SimPort::answer(const QByteArray &request, qint64 arrivedNs)
{
    SimReply reply;
    SimFaults f;
    bool emulate;
    QByteArray received = request;
    {
        std::lock_guard<std::mutex> lock(targetMutex);
        // A noisy line damages one byte of the request, or of the answer.
        if (target.noisyLine() && target.chance(faults.noise)) {
            const int at = int(target.chance(0.5) ? HeaderChecksumOffset : received.size() - 1);
            received[at] = char(received.at(at) ^ 0x10);
        }
        const bool answerDamaged = target.noisyLine() && target.chance(faults.noise);
        reply = target.process(received);
        if (answerDamaged && !reply.response.isEmpty()) {
            reply.response[HeaderChecksumOffset + 1] =
                char(reply.response.at(HeaderChecksumOffset + 1) ^ 0x21);
            reply.note += QStringLiteral(" (answer damaged on the line)");
        }
        f = faults;
        emulate = lineEmulation;
    }
    // The target takes a request once it is done with the one before (a Flash chunk it
    // programs), and may work on it a while itself.
    const qint64 readyNs = std::max(arrivedNs, busyUntilNs) + reply.busyMs * NsPerMs;
    busyUntilNs = readyNs;
    if (reply.response.isEmpty()) {
        queueNoAnswer(received, arrivedNs, reply.note, readyNs);
        return;
    }

    // The answer leaves at the rate the target had when the request came (a UART switch takes
    // effect after its own answer).
    const qint32 rate = emulate ? reply.answerRate : 0;
    QByteArray response = reply.response;
    if (f.badChecksums)
        response[HeaderChecksumOffset] = char(response.at(HeaderChecksumOffset) ^ 0x5A);
    if (f.garbledAnswers) {
        // What a receiver at another rate makes of a frame: bytes, but never the magic.
        for (char &c : response)
            c = char(quint8(c) ^ 0x5A);
    }
    QByteArray bytes = strayBytes(f.strayBytes) + response;
    if (f.duplicateAnswers && f.duplicateGapMs == 0)
        bytes += response;
    const int split = f.splitAt > 0 ? f.strayBytes + f.splitAt : 0;
    SimExchange exchange{received, bytes, reply.note, arrivedNs, 0, firstByteSeenNs};

    qint64 due = std::max(
        {readyNs + (f.delayMs + reply.extraDelayMs) * NsPerMs, txLineFreeNs, lastOutputDueNs});
    QList<QByteArray> pieces;
    if (split > 0 && split < bytes.size())
        pieces = {bytes.left(split), bytes.mid(split)};
    else
        pieces = {bytes};
    QList<bool> pauseBefore;
    for (int i = 0; i < pieces.size(); ++i)
        pauseBefore << (i > 0);
    if (rate > 0) {
        // On a real line a long answer arrives byte by byte: it leaves in slices, each when
        // its last byte would have crossed the wire.
        QList<QByteArray> slices;
        QList<bool> slicePauses;
        for (int i = 0; i < pieces.size(); ++i) {
            for (int at = 0; at < pieces[i].size(); at += WireSliceBytes) {
                slices << pieces[i].mid(at, WireSliceBytes);
                slicePauses << (at == 0 && pauseBefore[i]);
            }
        }
        pieces = slices;
        pauseBefore = slicePauses;
    }
    for (int i = 0; i < pieces.size(); ++i) {
        if (pauseBefore[i])
            due += f.splitPauseMs * NsPerMs;
        due += wireNs(pieces[i].size(), rate);
        if (i == pieces.size() - 1)
            due += f.latencyMs * NsPerMs;
        Output out;
        out.dueNs = due;
        out.bytes = pieces[i];
        out.recordsExchange = i == pieces.size() - 1;
        if (out.recordsExchange)
            out.exchange = exchange;
        outputs.push_back(out);
    }
    if (f.duplicateAnswers && f.duplicateGapMs > 0) {
        // The copy after a pause, ahead of whatever the target answers next.
        due += f.duplicateGapMs * NsPerMs + wireNs(response.size(), rate);
        Output copy;
        copy.dueNs = due;
        copy.bytes = response;
        outputs.push_back(copy);
    }
    txLineFreeNs = due;
    lastOutputDueNs = due;
}

void SimPort::writeDueOutput()
{
    while (!outputs.empty() && outputs.front().dueNs <= nowNs()) {
        Output &out = outputs.front();
        // Recorded just before its last piece goes out, so whoever has read a whole response
        // finds its exchange recorded (and logged).
        const qint64 now = nowNs();
        if (!out.bytes.isEmpty()) {
            std::lock_guard<std::mutex> lock(exchangeMutex);
            ++late.answers;
            late.maxNs = std::max(late.maxNs, now - out.dueNs);
            late.totalNs += now - out.dueNs;
        }
        if (out.recordsExchange) {
            out.recordsExchange = false;
            out.exchange.answeredNs = now;
            record(out.exchange);
        }
        while (!out.bytes.isEmpty()) {
            const ssize_t n =
                ::write(terminal.master(), out.bytes.constData(), size_t(out.bytes.size()));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return; // the terminal's queue is full (EAGAIN): try again when it drains
            }
            out.bytes.remove(0, int(n));
        }
        outputs.pop_front();
    }
}
