#pragma once

#include "sim/simbehaviour.h"
#include "sim/simfaults.h"
#include "sim/simtarget.h"
#include "sim/simterminal.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// One request the virtual target saw and what it answered.
struct SimExchange {
    QByteArray request;  // the request frame, or the dropped bytes
    QByteArray response; // everything written back (stray bytes included); empty when not answered
    QString note;        // why there was no answer, or what the request did
    // On the steady clock (std::chrono::steady_clock): when the request's last byte arrived,
    // and when its answer was written (when it was given up, if unanswered).
    qint64 receivedNs = 0;
    qint64 answeredNs = 0;
    qint64 firstByteSeenNs = 0; // when the target first read a byte of the request
    bool answered() const { return !response.isEmpty(); }
};

// A SimTarget behind a pseudo-terminal, served by a worker thread of its own. The tool opens
// slavePath() (or a link to it) as its serial port, any number of times.
//
// The incoming bytes are resynchronised on the magic like a real receiver; a request is
// answered once its whole length is there. With line emulation every byte takes 10 bits at the
// target's current UART rate in either direction, and a long answer arrives in slices of 1 KiB
// as its bytes cross the line. With the rate check on, bytes sent while the
// port's rate differs from the target's UART rate are line garbage: dropped, not answered.
class SimPort
{
public:
    SimPort();
    ~SimPort();
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    // Opens the pseudo-terminal; its slave side is raw 8N1 at the target's UART rate.
    bool open(QString *error = nullptr);
    QString slavePath() const;
    // A symbolic link to the slave, removed by the destructor.
    bool makeLink(const QString &path, QString *error = nullptr);

    void setFaults(const SimFaults &faults);
    // The target's freedoms (data in answers, short reads, Flash programming time, ...).
    void setBehaviour(const SimBehaviour &behaviour);
    void setLineEmulation(bool on);
    // Exact timing: answers go out at their due time to within microseconds (nanosecond waits,
    // a spin over the last stretch) instead of whole milliseconds late. Costs a core's worth of
    // spinning near each due time.
    void setExactTiming(bool on);

    // How late answers went out against their due time, since the start or clearExchanges().
    struct Lateness {
        qint64 answers = 0;
        qint64 maxNs = 0;
        qint64 totalNs = 0;
    };
    Lateness lateness() const;
    void setRequireMatchingRate(bool on); // default true

    // Starts and stops the worker (start opens the pseudo-terminal when needed).
    void start();
    void stop();
    bool isRunning() const { return running; }
    // Stops and closes the terminal for good, as when the target's process is killed: the
    // tool's open port fails and the port's name disappears.
    void vanish();
    // A USB adapter pulled out and plugged in again: unplug closes the terminal and removes the
    // link (the target keeps its memory and state); replug opens a new terminal behind the same
    // link and serves it. Behind it is the same board (reset first when its behaviour has
    // volatileRam: RAM zero, the UART at its starting rate, no download under way), or another
    // board: a fresh target with the same behaviour, faults and starting rate, while the one
    // pulled out is kept as previousTarget().
    enum class Replug { SameBoard, NewBoard };
    void unplug();
    bool replug(QString *error = nullptr, Replug board = Replug::SameBoard);
    // The board that was pulled out before the last replug with a new board (its memory as it
    // was when it was pulled out); nullopt before any.
    std::optional<SimTarget> previousTarget() const;

    QList<SimExchange> exchanges() const;
    void clearExchanges();
    // True once at least count exchanges are recorded; false after timeoutMs without.
    bool waitForExchanges(int count, int timeoutMs);

    // Called on the worker thread with every exchange as it is recorded (for logs).
    void setExchangeObserver(std::function<void(const SimExchange &)> observer);

    // Runs f on the target under the worker's lock and returns its result.
    template <typename F> auto withTarget(F &&f)
    {
        std::lock_guard<std::mutex> lock(targetMutex);
        return f(target);
    }

private:
    // A piece of an answer, written to the pseudo-terminal when it is due.
    struct Output {
        qint64 dueNs = 0;
        QByteArray bytes;
        bool recordsExchange = false; // the answer's last piece: record the exchange as it goes out
        SimExchange exchange;
    };

    void run();
    qint64 pollTimeoutNs() const;
    void readInput();
    void parseInput();
    void dropInput(int count);
    void dropStaleInput();
    void answer(const QByteArray &request, qint64 arrivedNs);
    // Records a request without an answer once it has arrived and the target is done with it.
    void queueNoAnswer(const QByteArray &request, qint64 arrivedNs, const QString &note,
                       qint64 doneNs = 0);
    void writeDueOutput();
    void record(const SimExchange &exchange);
    mutable std::mutex targetMutex; // guards target, previous, faults and the line settings
    SimTarget target;
    std::unique_ptr<SimTarget> previous;
    SimFaults faults;
    bool lineEmulation = false;
    std::atomic<bool> exactTiming{false};
    bool requireMatchingRate = true;

    mutable std::mutex exchangeMutex;
    std::condition_variable exchangeAdded;
    std::vector<SimExchange> recorded; // not a QList: a copy handed out never shares it
    Lateness late;
    std::function<void(const SimExchange &)> observer;

    SimTerminal terminal;
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};

    // Worker state.
    QByteArray rxBuffer;
    std::vector<qint64> rxArrivalNs; // per byte of rxBuffer: when its last bit arrived
    std::vector<qint64> rxSeenNs;    // per byte of rxBuffer: when the target read it
    std::vector<bool> rxGarbage;     // per byte of rxBuffer: received at a mismatching rate
    qint64 rxLineFreeNs = 0;
    qint64 lastInputNs = 0;
    qint64 txLineFreeNs = 0;
    qint64 lastOutputDueNs = 0;
    qint64 busyUntilNs = 0;     // the target works on a request until then
    qint64 firstByteSeenNs = 0; // of the frame being answered
    QString garbageNote;        // why the bytes in rxBuffer received at a wrong rate are dropped
    std::deque<Output> outputs;
};
