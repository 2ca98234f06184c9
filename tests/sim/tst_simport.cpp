/*
 * Tests SimPort, which serves a simulated target behind a pseudo-terminal, by talking to it
 * through a real QSerialPort. For each test init() opens the terminal and then starts the worker,
 * and cleanup() destroys it all, so faults, behaviour and recorded exchanges never carry over. A
 * request travels from writeAll() through the terminal to the worker and the SimTarget, and its
 * answer comes back through readFor(). Beside the bytes, the tests look at the list of exchanges,
 * where unanswered requests appear too, and reach into the target through withTarget(). Several
 * tests measure time, with limits set a little below the nominal value.
 */
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

// Reads from port until want bytes are there or timeoutMs has passed.
QByteArray readFor(QSerialPort &port, int want, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < want && clock.elapsed() < timeoutMs) {
        // The remaining time is held at 1 ms or more: the clock may pass the limit after the
        // loop's check, and QSerialPort takes a negative timeout as waiting without end.
        if (port.bytesAvailable() ||
            port.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            got += port.readAll();
    }
    return got;
}

// Whatever arrives within ms.
QByteArray readQuiet(QSerialPort &port, int ms)
{
    // The size asked for is far above the largest answer read here, 1040 bytes, so the call lasts
    // the full time. An empty result proves silence for that time only.
    return readFor(port, 1 << 20, ms);
}

// False when the bytes were not all accepted or none were written within a second. Success says
// nothing about the worker having read them.
bool writeAll(QSerialPort &port, const QByteArray &bytes)
{
    return port.write(bytes) == bytes.size() && port.waitForBytesWritten(1000);
}

// Built field by field and not with the request encoder: 4 bytes magic, 1 marker, 1 status, two
// 16-bit fields and the checksum make 12.
QByteArray handshakeResponse()
{
    // Status 0, parameter 0, no body.
    QByteArray r;
    appendLe32(r, FrameMagic);
    r.append(char(FrameMarker));
    r.append(char(0));
    appendLe16(r, 0);
    appendLe16(r, 0);
    // The sum is taken before the append, so it covers exactly the ten bytes in front of the
    // checksum.
    appendLe16(r, quint16(byteSum(r)));
    return r;
}

} // namespace

class TestSimPort : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test and each data row; if it fails, the test itself is not
    // run.
    void init();
    void cleanup();

    void handshakeRoundTrip();
    void reopenManyTimes();
    void linkOpens();
    void headerAndBodyWrittenApart();
    void resynchronisesOnMagic();
    void ignoreHandshakes();
    void silentRequest();
    void strayBytes();
    void splitResponse();
    void errorStatus();
    void delay();
    void rateMismatchDropped();
    void nonStandardRate();
    void anyRate();
    void uartSwitch();
    void lineEmulationTiming();
    void lineEmulationAnswersSwitchAtOldRate();
    void withTargetSeesWrites();
    void restartKeepsTerminal();
    void incompleteFrameDropped();
    void flashProgrammingTime_data();
    void flashProgrammingTime();
    void replugSameBoard_data();
    void replugSameBoard();
    void replugNewBoard();

private:
    // Hands back a port even when opening failed, after a warning, so isOpen() tells whether it
    // can be used. The default is the rate a fresh target listens at.
    std::unique_ptr<QSerialPort> openPort(qint32 baud = 115200);

    // Owns the terminal and the worker. linkOpens() destroys it early, which cleanup() tolerates
    // since resetting a null pointer does nothing.
    std::unique_ptr<SimPort> sim;
};

void TestSimPort::init()
{
    sim = std::make_unique<SimPort>();
    QString error;
    // The terminal has to be open before slavePath() has a name to give and before the worker
    // starts serving it.
    QVERIFY2(sim->open(&error), qPrintable(error));
    QVERIFY(sim->slavePath().startsWith("/dev/"));
    sim->start();
    QVERIFY(sim->isRunning());
}

void TestSimPort::cleanup()
{
    sim.reset();
}

std::unique_ptr<QSerialPort> TestSimPort::openPort(qint32 baud)
{
    auto port = std::make_unique<QSerialPort>(sim->slavePath());
    port->setBaudRate(baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite))
        qWarning() << "open" << sim->slavePath() << port->errorString();
    return port;
}

void TestSimPort::handshakeRoundTrip()
{
    auto port = openPort();
    QVERIFY(port->isOpen());
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
    // Waits for the record itself and does not take the answer's arrival as proof that the
    // exchange is in the list.
    QVERIFY(sim->waitForExchanges(1, 1000));
    const QList<SimExchange> seen = sim->exchanges();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].request, handshakeRequest());
    QCOMPARE(seen[0].response, handshakeResponse());
    sim->clearExchanges();
    QVERIFY(sim->exchanges().isEmpty());
}

// Closing the port must not end the simulator's side of the terminal: the same SimPort has to
// serve 60 ports one after another.
void TestSimPort::reopenManyTimes()
{
    for (int i = 0; i < 60; ++i) {
        auto port = openPort(i % 2 ? 115200 : 115200);
        QVERIFY2(port->isOpen(), qPrintable(QString::number(i)));
        QVERIFY(writeAll(*port, registerReadRequest(0x40000000, 31, 0)));
        // A register answer is 12 header bytes, 4 checksum bytes and the 4-byte value. A fresh
        // target holds 0x0000ABCD at this address.
        const QByteArray response = readFor(*port, 20, 2000);
        QCOMPARE(response.size(), 20);
        QCOMPARE(FrameView(response).word().value_or(0), 0x0000ABCDu);
        port->close();
    }
    QVERIFY(sim->waitForExchanges(60, 1000));
    // The wait proves at least 60 exchanges; the exact count also rules out requests taken twice.
    QCOMPARE(sim->exchanges().size(), 60);
}

void TestSimPort::linkOpens()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyBOOT");
    QString error;
    QVERIFY2(sim->makeLink(link, &error), qPrintable(error));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim->slavePath());
    QSerialPort port(link);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QVERIFY(writeAll(port, handshakeRequest()));
    QCOMPARE(readFor(port, 12, 2000), handshakeResponse());
    port.close();
    sim.reset();
    // Both checks are needed: exists() follows the link, so for a link left pointing to a closed
    // terminal it would be false as well.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestSimPort::headerAndBodyWrittenApart()
{
    auto port = openPort();
    const QByteArray request = memoryReadRequest(FlashBaseAddress, 16);
    QVERIFY(writeAll(*port, request.left(HeaderSize)));
    // Silence shows that the receiver waits for the announced body. The pause has to stay shorter
    // than the time after which an incomplete frame is dropped, or the second half would have no
    // header to belong to.
    QVERIFY(readQuiet(*port, 150).isEmpty());
    QVERIFY(writeAll(*port, request.mid(HeaderSize)));
    const QByteArray response = readFor(*port, 16 + 64, 2000);
    QCOMPARE(FrameView(response).status(), quint8(0));
    QCOMPARE(FrameView(response).data(), QByteArray(64, char(0xFF)));
}

void TestSimPort::resynchronisesOnMagic()
{
    auto port = openPort();
    // The noise holds the first two magic bytes and then breaks off, so the receiver has to give
    // up a partial match and search on. The length is given because the noise contains a zero
    // byte.
    QVERIFY(writeAll(*port, QByteArray("\x01\xD4\xC3\x00noise", 9) + handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
    // The noise leaves no exchange of its own.
    QCOMPARE(sim->exchanges().size(), 1);
}

void TestSimPort::ignoreHandshakes()
{
    SimFaults f;
    f.ignoreHandshakes = 2;
    sim->setFaults(f);
    auto port = openPort();
    for (int i = 0; i < 2; ++i) {
        QVERIFY(writeAll(*port, handshakeRequest()));
        // Silence counts only after the request was handled, so the record is awaited first and
        // the port is watched after that.
        QVERIFY(sim->waitForExchanges(i + 1, 2000));
        QVERIFY(readQuiet(*port, 50).isEmpty());
    }
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
    const QList<SimExchange> seen = sim->exchanges();
    QCOMPARE(seen.size(), 3);
    QVERIFY(!seen[0].answered() && !seen[1].answered() && seen[2].answered());
    QCOMPARE(seen[0].request, handshakeRequest());
    QVERIFY(seen[0].note.contains("ignored"));
}

void TestSimPort::silentRequest()
{
    SimFaults f;
    // Requests are counted from 1, so the handshake is answered and the first boot request is not.
    // The fault strikes once: the same boot request sent again gets its answer.
    f.silentRequest = 2;
    sim->setFaults(f);
    auto port = openPort();
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
    QVERIFY(writeAll(*port, bootRequest(0x1000)));
    QVERIFY(sim->waitForExchanges(2, 2000));
    QVERIFY(readQuiet(*port, 50).isEmpty());
    QVERIFY(!sim->exchanges().at(1).answered());
    QVERIFY(writeAll(*port, bootRequest(0x1000)));
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(0));
}

void TestSimPort::strayBytes()
{
    SimFaults f;
    f.strayBytes = 5;
    sim->setFaults(f);
    auto port = openPort();
    QVERIFY(writeAll(*port, handshakeRequest()));
    const QByteArray got = readFor(*port, 17, 2000);
    QCOMPARE(got.size(), 17);
    // D4 is the first byte of the magic, so none of the stray bytes can be taken for the start of
    // a frame.
    QVERIFY(!got.left(5).contains('\xD4'));
    QCOMPARE(got.mid(5), handshakeResponse());
    // The recorded answer is what went out on the line, stray bytes included.
    QCOMPARE(sim->exchanges().at(0).response, got);
}

void TestSimPort::splitResponse()
{
    SimFaults f;
    // The cut falls right after the header, so 12 bytes come first and the other 8 of the 20 after
    // the pause.
    f.splitAt = 12;
    f.splitPauseMs = 300;
    sim->setFaults(f);
    auto port = openPort();
    QVERIFY(writeAll(*port, registerReadRequest(0x40000000, 31, 0)));
    const QByteArray head = readFor(*port, 12, 2000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(head.size(), 12);
    const QByteArray rest = readFor(*port, 8, 3000);
    // The clock starts when the head has been read, a little after the pause began, so the limit
    // is 250 ms and not 300.
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rest.size(), 8);
    QCOMPARE(FrameView(head + rest).word().value_or(0), 0x0000ABCDu);
}

void TestSimPort::errorStatus()
{
    SimFaults f;
    f.errorCommand = Erase;
    f.errorStatus = 4;
    sim->setFaults(f);
    auto port = openPort();
    QVERIFY(writeAll(*port, eraseRequest(FlashBaseAddress, 1)));
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(4));
    // Another command is answered normally, so the fault is tied to the command it names.
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(0));
}

void TestSimPort::delay()
{
    SimFaults f;
    f.delayMs = 300;
    sim->setFaults(f);
    auto port = openPort();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 3000), handshakeResponse());
    QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
}

void TestSimPort::rateMismatchDropped()
{
    auto port = openPort(9600);
    QVERIFY(writeAll(*port, handshakeRequest()));
    QVERIFY(sim->waitForExchanges(1, 2000));
    QVERIFY(readQuiet(*port, 100).isEmpty());
    const SimExchange dropped = sim->exchanges().at(0);
    QVERIFY(!dropped.answered());
    // The note names the port's rate, which makes a wrong setting visible in the record.
    QVERIFY2(dropped.note.contains("9600"), qPrintable(dropped.note));

    // Correcting the rate on the open port is enough; it need not be reopened.
    QVERIFY(port->setBaudRate(115200));
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
}

void TestSimPort::nonStandardRate()
{
    // Rates without a B constant reach the terminal through termios2.
    for (qint32 rate : {56000, 128000, 256000, 512000}) {
        sim->withTarget([rate](SimTarget &t) { t.setUartRate(rate); });
        auto port = openPort(rate);
        QVERIFY(writeAll(*port, handshakeRequest()));
        QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
        // 57600 is less than 3 % away from 56000, so the row shows that a near rate is refused and
        // not rounded to the right one.
        QVERIFY(port->setBaudRate(rate == 56000 ? 57600 : 115200));
        QVERIFY(writeAll(*port, handshakeRequest()));
        QVERIFY(readQuiet(*port, 100).isEmpty());
    }
}

void TestSimPort::anyRate()
{
    sim->setRequireMatchingRate(false);
    auto port = openPort(9600);
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
}

void TestSimPort::uartSwitch()
{
    auto port = openPort();
    // The top byte selects the clock source, here 1, and the rest is the rate code, 156 for 9600
    // baud. The answer is still read at 115200, because the switch takes effect after it.
    QVERIFY(writeAll(*port, uartSettingRequest(0x01000000 | 156)));
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(0));
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.uartRate(); }), 9600);
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.clockSource(); }), quint8(1));

    // The old rate is garbage to the target now.
    QVERIFY(writeAll(*port, handshakeRequest()));
    // The second record is the handshake dropped for its rate; the first is the setting request.
    QVERIFY(sim->waitForExchanges(2, 2000));
    QVERIFY(readQuiet(*port, 100).isEmpty());

    QVERIFY(port->setBaudRate(9600));
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
}

void TestSimPort::lineEmulationTiming()
{
    sim->withTarget([](SimTarget &t) { t.setUartRate(9600); });
    sim->setLineEmulation(true);
    auto port = openPort(9600);
    // 22 request bytes and 16 + 1024 response bytes take 1062 * 10 / 9600 s = 1.106 s on the line.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(writeAll(*port, memoryReadRequest(RamBaseAddress, 256)));
    const QByteArray response = readFor(*port, 16 + 1024, 5000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(response.size(), 16 + 1024);
    // The limit lies 16 ms below the 1106 ms worked out above.
    QVERIFY2(elapsed >= 1090, qPrintable(QString::number(elapsed)));

    // Turned off again, the same exchange still works.
    sim->setLineEmulation(false);
    QVERIFY(writeAll(*port, memoryReadRequest(RamBaseAddress, 256)));
    QCOMPARE(readFor(*port, 16 + 1024, 5000).size(), 16 + 1024);
}

void TestSimPort::lineEmulationAnswersSwitchAtOldRate()
{
    sim->withTarget([](SimTarget &t) { t.setUartRate(1200); });
    sim->setLineEmulation(true);
    auto port = openPort(1200);
    // A 26-byte request and its 12-byte answer at 1200 baud take 38 * 10 / 1200 s = 317 ms,
    // although the answer switches the target to 115200.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(writeAll(*port, uartSettingRequest(13)));
    QCOMPARE(FrameView(readFor(*port, 12, 3000)).status(), quint8(0));
    // Were the answer sent at the new rate, the total would be near 26 * 10 / 1200 s = 217 ms plus
    // about 1 ms, well under this limit.
    QVERIFY2(clock.elapsed() >= 310, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.uartRate(); }), 115200);
}

void TestSimPort::withTargetSeesWrites()
{
    auto port = openPort();
    QVERIFY(writeAll(*port, downloadChunkRequest(Ram, true, RamBaseAddress + 16, "hello")));
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(0));
    // The function runs on the simulator's own target, so it sees what the request has just
    // written.
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.memory(RamBaseAddress + 16, 5); }),
             QByteArray("hello"));
}

void TestSimPort::restartKeepsTerminal()
{
    auto port = openPort();
    // Only the worker stops. The terminal stays open, so the port remains usable and the bytes
    // written meanwhile wait there.
    sim->stop();
    QVERIFY(!sim->isRunning());
    QVERIFY(writeAll(*port, handshakeRequest()));
    QVERIFY(readQuiet(*port, 100).isEmpty());
    sim->start();
    // The request written while stopped is answered once the worker runs again.
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
}

void TestSimPort::incompleteFrameDropped()
{
    auto port = openPort();
    // A header announcing a body that never comes is dropped after a while, and the receiver
    // takes the next request again.
    QVERIFY(writeAll(*port, bootRequest(0x1000).left(HeaderSize + 2)));
    // The drop is recorded like an exchange, which lets the test wait for it without knowing the
    // receiver's time limit; 5 s only has to be longer.
    QVERIFY(sim->waitForExchanges(1, 5000));
    QVERIFY(!sim->exchanges().at(0).answered());
    QVERIFY(sim->exchanges().at(0).note.contains("incomplete"));
    QVERIFY(writeAll(*port, handshakeRequest()));
    QCOMPARE(readFor(*port, 12, 2000), handshakeResponse());
}

void TestSimPort::flashProgrammingTime_data()
{
    QTest::addColumn<bool>("emulate");
    QTest::addColumn<bool>("lost");
    QTest::newRow("answers at once") << false << false;
    QTest::newRow("line emulation") << true << false;
    QTest::newRow("answers lost") << false << true;
}

// A Flash chunk is answered once it is programmed, and the request behind it only after that,
// whether or not the chunk's answer is lost.
void TestSimPort::flashProgrammingTime()
{
    QFETCH(bool, emulate);
    QFETCH(bool, lost);
    // The exchange times are in nanoseconds, so the 200 ms become 200,000,000.
    constexpr qint64 ProgrammingNs = 200 * 1000000LL;
    SimBehaviour behaviour;
    behaviour.flashChunkMs = 200;
    sim->setBehaviour(behaviour);
    sim->setLineEmulation(emulate);
    if (lost) {
        SimFaults faults;
        faults.loseAnswers = 1;
        sim->setFaults(faults);
    }
    auto port = openPort();
    const QByteArray chunk = downloadChunkRequest(Flash, true, FlashBaseAddress, "ab");
    // Both requests go out in one write, so the handshake is already waiting while the chunk is
    // being programmed.
    QVERIFY(writeAll(*port, chunk + handshakeRequest()));
    QVERIFY(sim->waitForExchanges(2, 3000));
    const QList<SimExchange> seen = sim->exchanges();
    QCOMPARE(seen.at(0).request, chunk);
    QCOMPARE(seen.at(0).answered(), !lost);
    QVERIFY(seen.at(0).answeredNs - seen.at(0).receivedNs >= ProgrammingNs);
    // Measured from the chunk's arrival, not the handshake's own, since it is the chunk that holds
    // the handshake up.
    QVERIFY(seen.at(1).answeredNs - seen.at(0).receivedNs >= ProgrammingNs);
    // Two bare answers of 12 bytes each; with the first one lost these 24 bytes would never come.
    if (!lost)
        QCOMPARE(readFor(*port, 24, 2000).size(), 24);
}

void TestSimPort::replugSameBoard_data()
{
    QTest::addColumn<bool>("volatileRam");
    QTest::newRow("the board keeps its state") << false;
    QTest::newRow("the board resets") << true;
}

// Pulled and plugged in again behind the same link, the board keeps RAM, its UART rate and the
// download under way, unless its RAM is volatile: then it starts afresh (Flash kept).
void TestSimPort::replugSameBoard()
{
    QFETCH(bool, volatileRam);
    SimBehaviour behaviour;
    behaviour.volatileRam = volatileRam;
    sim->setBehaviour(behaviour);
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyBOOT");
    QVERIFY(sim->makeLink(link));
    auto port = openPort();
    // The order matters: the Flash chunk follows the RAM chunk so that it is the download under
    // way, and the UART setting comes last because this port cannot talk to the target after the
    // switch to 9600.
    for (const QByteArray &request :
         {downloadChunkRequest(Ram, true, RamBaseAddress, "ram"),
          downloadChunkRequest(Flash, true, FlashBaseAddress, "flash"), uartSettingRequest(156)}) {
        QVERIFY(writeAll(*port, request));
        QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(0));
    }
    // The port is closed before the board is pulled, and a new one is opened on the new path
    // below.
    port.reset();

    sim->unplug();
    QVERIFY(!QFileInfo(link).isSymLink());
    QString error;
    QVERIFY2(sim->replug(&error), qPrintable(error));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim->slavePath());
    // The same board came back, so there is no pulled one to hand out.
    QVERIFY(!sim->previousTarget());
    const qint32 rate = volatileRam ? 115200 : 9600;
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.uartRate(); }), rate);
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.memory(RamBaseAddress, 3); }),
             volatileRam ? QByteArray(3, '\0') : QByteArray("ram"));
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 5); }),
             QByteArray("flash"));

    // The download goes on only on the board that kept it.
    port = openPort(rate);
    QVERIFY(writeAll(*port, downloadChunkRequest(Flash, false, 0, "!")));
    // A later chunk needs a download to continue. The board that reset has none and refuses with
    // status 3, although its Flash still holds the first chunk.
    QCOMPARE(FrameView(readFor(*port, 12, 2000)).status(), quint8(volatileRam ? 3 : 0));
}

// Another board behind the same link: a fresh target with the same behaviour and starting rate;
// the one pulled out keeps what it was given.
void TestSimPort::replugNewBoard()
{
    SimBehaviour behaviour;
    behaviour.answerData = 4;
    sim->setBehaviour(behaviour);
    // This sets the starting rate, which the new board takes over. The switch to 9600 requested
    // below belongs to the old board alone.
    sim->withTarget([](SimTarget &t) { t.setUartRate(56000); });
    auto port = openPort(56000);
    QVERIFY(writeAll(*port, downloadChunkRequest(Flash, true, FlashBaseAddress, "half")));
    // Four bytes of answer data make the answer 12 + 4 + 4 = 20 bytes long.
    QCOMPARE(FrameView(readFor(*port, 20, 2000)).status(), quint8(0));
    QVERIFY(writeAll(*port, uartSettingRequest(156)));
    QCOMPARE(FrameView(readFor(*port, 20, 2000)).status(), quint8(0));
    port.reset();
    QVERIFY(!sim->previousTarget());

    sim->unplug();
    QString error;
    QVERIFY2(sim->replug(&error, SimPort::Replug::NewBoard), qPrintable(error));
    // Holds the pulled board as it was left, with its download and its 9600 baud, so it can be
    // checked beside the new one.
    const std::optional<SimTarget> pulled = sim->previousTarget();
    QVERIFY(pulled);
    QCOMPARE(pulled->memory(FlashBaseAddress, 4), QByteArray("half"));
    QCOMPARE(pulled->uartRate(), 9600);
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 4); }),
             QByteArray(4, char(0xFF)));
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.uartRate(); }), 56000);

    // The new board knows no download, and answers with data of its own from its own count.
    port = openPort(56000);
    QVERIFY(writeAll(*port, downloadChunkRequest(Flash, false, 0, "rest")));
    const QByteArray refused = readFor(*port, 20, 2000);
    QCOMPARE(FrameView(refused).status(), quint8(3));
    // The count starts at 0 again. Carried on from the old board's two answers of 4 bytes, it
    // would start at 8.
    QCOMPARE(FrameView(refused).data(), QByteArray("\x00\x01\x02\x03", 4));
    QCOMPARE(sim->withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, 4); }),
             QByteArray(4, char(0xFF)));
}

QTEST_GUILESS_MAIN(TestSimPort)
#include "tst_simport.moc"
