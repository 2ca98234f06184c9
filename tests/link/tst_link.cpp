// The serial link against a scripted peer on a real pseudo-terminal: the peer reads the request
// bytes the link writes and answers with exact bytes at exact moments.

#include "link/serialiohelper.h"
#include "linkprobe.h"
#include "messagecapture.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/requests.h"
#include "ptypeer.h"
#include "symlinks.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

namespace
{

constexpr qint32 Rate = 115200; // bits/s

// A request the link waits over a second for: long enough for the test to see the request and
// answer it (a handshake at 115200 bits/s waits only a few tens of milliseconds).
QByteArray slowRequest()
{
    return eraseRequest(FlashBaseAddress, 1);
}

// A response carrying a 32-bit value, as the target answers a register read.
QByteArray valueResponse(quint32 value)
{
    QByteArray data;
    appendLe32(data, value);
    return encodeFrame(0, data);
}

QByteArray corrupted(QByteArray frame)
{
    frame[HeaderChecksumOffset] = char(frame[HeaderChecksumOffset] ^ 0x5A);
    frame[HeaderSize] = char(frame[HeaderSize] ^ 0x5A);
    return frame;
}

// Runs every call queued on the link before this one.
void drainLink(SerialIOHelper *link)
{
    QMetaObject::invokeMethod(
        link, [] {}, Qt::BlockingQueuedConnection);
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void responseTimeout_data();
    void responseTimeout();

    void reassembly_data();
    void reassembly();
    void twoResponsesInOneRead();
    void nothingAnswersWhileIdle();
    void lateAnswersBeforeAnExpectedShape();
    void partialResponseAcrossTimeout();
    void silentPeer();
    void ioPending();
    void refusedSend_data();
    void refusedSend();
    void readyReadInsideSend();
    void portOperationsInOrder();
    void peerVanishesMidWait();
    void teardown_data();
    void teardown();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString path; // a symbolic link to the peer's slave side: the link's port name
    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<SerialIOHelper> link;
    std::unique_ptr<LinkProbe> probe;
    std::unique_ptr<QSignalSpy> receivedSpy;
    std::unique_ptr<QSignalSpy> timeoutSpy;
    std::unique_ptr<QSignalSpy> errorSpy;
};

void TestLink::initTestCase()
{
    // The frame-level lines some cases count.
    QLoggingCategory::setFilterRules(QStringLiteral("bootldr.link.debug=true"));
}

void TestLink::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("port"));
    peer = std::make_unique<PtyPeer>();
    QVERIFY2(peer->open(), qPrintable(peer->errorText()));
    QVERIFY(repointSymlink(path, peer->slavePath()));

    link = std::make_unique<SerialIOHelper>();
    link->setPortName(path);
    link->setBaudRate(Rate);
    probe = std::make_unique<LinkProbe>(link.get());
    receivedSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::received);
    timeoutSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::timeout);
    errorSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::error);
}

void TestLink::cleanup()
{
    receivedSpy.reset();
    timeoutSpy.reset();
    errorSpy.reset();
    probe.reset();
    link.reset();
    peer.reset();
    dir.reset();
}

void TestLink::responseTimeout_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<int>("expectedMs");

    // Wait = base + 10 bits for every byte of request and expected response, rounded up, + 20,
    // + 32 for an adapter's latency both ways (but for a handshake).
    const QByteArray image(1024, '\x5A');
    QByteArray memoryPayload;
    appendLe32(memoryPayload, 0x20000000);
    appendLe16(memoryPayload, 64);

    QTest::newRow("handshake, 115200") << handshakeRequest() << 115200 << 23;
    QTest::newRow("handshake, 1500000") << handshakeRequest() << 1500000 << 21;
    QTest::newRow("handshake, 4800") << handshakeRequest() << 4800 << 70;
    QTest::newRow("handshake, 2400 (no rounding)") << handshakeRequest() << 2400 << 120;
    QTest::newRow("handshake, 1200") << handshakeRequest() << 1200 << 220;
    QTest::newRow("handshake, no rate known") << handshakeRequest() << 0 << 220;
    QTest::newRow("register read, 115200")
        << registerReadRequest(0x40000000, 31, 0) << 115200 << 56;
    QTest::newRow("register read, 1200") << registerReadRequest(0x40000000, 31, 0) << 1200 << 402;
    QTest::newRow("register write, 115200")
        << registerWriteRequest(0x40000000, 1, 31, 0) << 115200 << 56;
    QTest::newRow("memory read 256 words, 115200")
        << memoryReadRequest(0x20000000, 256) << 115200 << 345;
    QTest::newRow("memory read 64 words, 1200")
        << memoryReadRequest(0x20000000, 64) << 1200 << 2702;
    QTest::newRow("memory read 0 words, 9600") << memoryReadRequest(0x20000000, 0) << 9600 << 292;
    QTest::newRow("largest memory read, 1200")
        << memoryReadRequest(0x20000000, MaxMemoryReadWords) << 1200 << 546636;
    QTest::newRow("memory read told by the parameter's low byte")
        << encodeFrame(Read, memoryPayload, 0x0110) << 1200 << 2702;
    QTest::newRow("memory read header without a word count")
        << encodeFrame(Read, QByteArray(), ReadMemory) << 115200 << 255;
    QTest::newRow("first download chunk, 115200")
        << downloadChunkRequest(Flash, true, FlashBaseAddress, image) << 115200 << 1144;
    QTest::newRow("first download chunk, 1200")
        << downloadChunkRequest(Flash, true, FlashBaseAddress, image) << 1200 << 9852;
    QTest::newRow("erase, 115200") << eraseRequest(FlashBaseAddress, 1) << 115200 << 1056;
    QTest::newRow("boot, 9600") << bootRequest(FlashBaseAddress) << 9600 << 86;
    QTest::newRow("OTP test, 57600")
        << otpTestRequest(OtpTestAllOnes, OtpBaseAddress, 16) << 57600 << 58;
}

void TestLink::responseTimeout()
{
    QFETCH(QByteArray, request);
    QFETCH(qint32, baud);
    QFETCH(int, expectedMs);
    QCOMPARE(SerialIOHelper::responseTimeout(request, baud), expectedMs);
}

void TestLink::reassembly_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray r = valueResponse(0x12345678);
    const QByteArray empty = encodeFrame(0);
    QTest::newRow("whole") << QByteArrayList{r} << r;
    QTest::newRow("header, then body") << QByteArrayList{r.left(12), r.mid(12)} << r;
    QTest::newRow("split in the magic") << QByteArrayList{r.left(2), r.mid(2)} << r;
    QTest::newRow("split in the length") << QByteArrayList{r.left(9), r.mid(9)} << r;
    QTest::newRow("byte by byte") << [&] {
        QByteArrayList bytes;
        for (char c : r)
            bytes << QByteArray(1, c);
        return bytes;
    }() << r;
    QTest::newRow("three stray bytes in front") << QByteArrayList{"\x01\x02\x03" + r} << r;
    QTest::newRow("stray bytes that begin a magic")
        << QByteArrayList{QByteArray("\xD4\xC3\xB2") + r} << r;
    QTest::newRow("stray bytes in a read of their own") << QByteArrayList{"\x55\xAA\x00", r} << r;
    QTest::newRow("many stray bytes, then a split response")
        << QByteArrayList{QByteArray(40, '\x7F') + r.left(3), r.mid(3)} << r;
    // A frame damaged on the line answers nothing; the good one after it does.
    QTest::newRow("a damaged frame first") << QByteArrayList{corrupted(r), r} << r;
    QTest::newRow("a damaged header whose length runs past the answer") << QByteArrayList{[&] {
        QByteArray bad = r;
        bad[LengthOffset] = char(0x7F);
        return bad.left(HeaderSize);
    }() + r} << r;
    QTest::newRow("header only") << QByteArrayList{empty} << empty;
}

void TestLink::reassembly()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, expected);

    const QByteArray request = slowRequest();
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);
    for (const QByteArray &chunk : chunks) {
        QVERIFY(peer->write(chunk));
        QTest::qWait(5); // lets the pieces arrive in reads of their own
    }
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), expected);
    QCOMPARE(errorSpy->count(), 0);
    QCOMPARE(timeoutSpy->count(), 0);

    // The link is idle again: the next frame goes out.
    peer->clearReceived();
    emit probe->send(slowRequest());
    QTRY_COMPARE(peer->received(), slowRequest());
    QCOMPARE(errorSpy->count(), 0);
}

void TestLink::twoResponsesInOneRead()
{
    const QByteArray first = valueResponse(1);
    const QByteArray second = valueResponse(2);
    const QByteArray request = slowRequest();

    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);
    QVERIFY(peer->write(first + second));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), first);

    // The second answers no frame: it is dropped, and the handed-on response stopped the timer.
    QTest::qWait(SerialIOHelper::responseTimeout(request, Rate) + 200);
    QCOMPARE(receivedSpy->count(), 1);
    QCOMPARE(timeoutSpy->count(), 0);

    // The next request's answer is its own.
    peer->clearReceived();
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);
    QVERIFY(peer->write(valueResponse(3)));
    QTRY_COMPARE(receivedSpy->count(), 2);
    QCOMPARE(receivedSpy->at(1).at(0).toByteArray(), valueResponse(3));
}

void TestLink::nothingAnswersWhileIdle()
{
    // An answer that comes while no frame is in flight, and one still waiting in the port's
    // input when the next request is written: neither is taken for that request's answer.
    const QByteArray request = slowRequest();
    QVERIFY(peer->write(valueResponse(9)));
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);
    QVERIFY(peer->write(valueResponse(1)));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), valueResponse(1));

    QVERIFY(peer->write(valueResponse(8))); // late: the link is idle
    QTest::qWait(50);
    peer->clearReceived();
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);
    QVERIFY(peer->write(valueResponse(2)));
    QTRY_COMPARE(receivedSpy->count(), 2);
    QCOMPARE(receivedSpy->at(1).at(0).toByteArray(), valueResponse(2));
}

void TestLink::lateAnswersBeforeAnExpectedShape()
{
    // A request whose answer carries eight data bytes: answers of another shape are late ones,
    // and each of the allowed number (three here) gives the request a full wait again.
    const QByteArray request = memoryReadRequest(RamBaseAddress, 2);
    const int waitMs = SerialIOHelper::responseTimeout(request, Rate);
    QByteArray eight;
    appendLe32(eight, 0x11111111);
    appendLe32(eight, 0x22222222);
    QMetaObject::invokeMethod(
        link.get(), [&] { link->sendExpecting(request, 8, 3); }, Qt::QueuedConnection);
    QTRY_COMPARE(peer->received(), request);
    QVERIFY(peer->write(encodeFrame(0) + valueResponse(7)));
    QTest::qWait(waitMs * 2 / 3);
    QVERIFY(peer->write(encodeFrame(0)));
    QTest::qWait(waitMs * 2 / 3); // past the first wait: renewed by the late answers
    QCOMPARE(timeoutSpy->count(), 0);
    QVERIFY(peer->write(encodeFrame(0, eight)));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), encodeFrame(0, eight));
    QCOMPARE(timeoutSpy->count(), 0);
}

void TestLink::partialResponseAcrossTimeout()
{
    const QByteArray response = valueResponse(0xCAFEF00D);
    emit probe->send(slowRequest());
    QTRY_VERIFY(!peer->received().isEmpty());

    // Eleven bytes are not even a header: nothing is handed on, the wait runs out.
    QVERIFY(peer->write(response.left(11)));
    QTRY_COMPARE(timeoutSpy->count(), 1);
    QCOMPARE(receivedSpy->count(), 0);
    QTRY_VERIFY(!peer->slaveOpen());

    // They answered nothing and are gone: the rest of that response completes nothing, and
    // the next request takes only a whole answer of its own.
    peer->clearReceived();
    emit probe->send(slowRequest());
    QTRY_COMPARE(peer->received(), slowRequest());
    QVERIFY(peer->write(response.mid(11)));
    QTest::qWait(50);
    QCOMPARE(receivedSpy->count(), 0);
    QVERIFY(peer->write(response));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), response);
    QCOMPARE(timeoutSpy->count(), 1);
}

void TestLink::silentPeer()
{
    MessageCapture log;
    for (int i = 1; i <= 3; ++i) {
        peer->clearReceived();
        emit probe->send(handshakeRequest());
        QTRY_COMPARE(peer->received(), handshakeRequest());
        QTRY_COMPARE(timeoutSpy->count(), i);
        QTRY_VERIFY(!peer->slaveOpen()); // each time-out closes the port, each send reopens it
    }
    QCOMPARE(errorSpy->count(), 0);
    QCOMPARE(receivedSpy->count(), 0);
    QCOMPARE(log.count(QStringLiteral("++++ D4C3B2A1EE0000000000D803")), 3);
    QCOMPARE(log.count(QStringLiteral("timeout")), 3);
}

void TestLink::ioPending()
{
    MessageCapture log;
    const QByteArray request = slowRequest();
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);

    emit probe->send(handshakeRequest());
    QTRY_COMPARE(errorSpy->count(), 1);
    QCOMPARE(errorSpy->at(0).at(0).toString(), QStringLiteral("IO is pending"));
    QCOMPARE(log.count(QStringLiteral("Serial IO is pending")), 1);
    drainLink(link.get());
    QCOMPARE(peer->received(), request); // nothing of the refused frame was written

    // The frame in flight keeps waiting for its response.
    QVERIFY(peer->write(encodeFrame(0)));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(timeoutSpy->count(), 0);
}

void TestLink::refusedSend_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expectedError"); // empty: any text

    QTest::newRow("no such port") << QStringLiteral("/nonexistent/tty") << handshakeRequest()
                                  << QString();
    QTest::newRow("empty frame") << QString() << QByteArray() << QStringLiteral("Empty frame");
}

void TestLink::refusedSend()
{
    QFETCH(QString, portName);
    QFETCH(QByteArray, frame);
    QFETCH(QString, expectedError);
    if (!portName.isEmpty())
        link->setPortName(portName);

    // Nothing is left pending: the second send fails the same way, not as "IO is pending".
    for (int i = 1; i <= 2; ++i) {
        emit probe->send(frame);
        QTRY_COMPARE(errorSpy->count(), i);
        const QString text = errorSpy->at(i - 1).at(0).toString();
        QVERIFY(!text.isEmpty());
        QVERIFY(text != QStringLiteral("IO is pending"));
        if (!expectedError.isEmpty())
            QCOMPARE(text, expectedError);
    }
    QTest::qWait(SerialIOHelper::responseTimeout(frame, Rate) + 100);
    QCOMPARE(timeoutSpy->count(), 0);
}

void TestLink::readyReadInsideSend()
{
    // A frame larger than the pseudo-terminal takes at once: the link waits for the rest to
    // leave while the peer's answer is already coming in.
    const QByteArray frame = encodeFrame(Handshake, QByteArray(40000, '\x33'));
    const QByteArray response = valueResponse(0xA5A5A5A5);
    bool wholeFrameArrived = false;
    PtyPeer &far = *peer;
    std::thread peerThread([&] {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(20);
        // Answer before reading anything, so that the frame cannot leave in the meantime.
        far.waitForData(20000);
        far.write(response);
        std::this_thread::sleep_for(milliseconds(30));
        while (far.received().size() < frame.size() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        wholeFrameArrived = far.received() == frame;
    });

    emit probe->send(frame);
    QTRY_COMPARE_WITH_TIMEOUT(receivedSpy->count(), 1, 20000);
    peerThread.join();
    QVERIFY(wholeFrameArrived);
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), response);
    QCOMPARE(errorSpy->count(), 0);

    // The response ended the wait for good: no time-out follows, and the link is idle.
    QTest::qWait(SerialIOHelper::responseTimeout(frame, Rate) + 200);
    QCOMPARE(timeoutSpy->count(), 0);
    peer->clearReceived();
    emit probe->send(slowRequest());
    QTRY_COMPARE(peer->received(), slowRequest());
    QVERIFY(peer->write(encodeFrame(0)));
    QTRY_COMPARE(receivedSpy->count(), 2);
}

void TestLink::portOperationsInOrder()
{
    PtyPeer other;
    QVERIFY2(other.open(), qPrintable(other.errorText()));

    // A rate given before the frame is on the line when the frame is written.
    link->setBaudRate(4800);
    emit probe->send(slowRequest());
    QTRY_COMPARE(peer->received(), slowRequest());
    QCOMPARE(peer->slaveRate(), 4800);
    QVERIFY(peer->write(encodeFrame(0)));
    QTRY_COMPARE(receivedSpy->count(), 1);

    // Another thread closes the port, names another one and sends: all in that order.
    std::thread engineThread([&] {
        link->closePort();
        link->setPortName(other.slavePath());
        link->setBaudRate(1200);
        emit probe->send(slowRequest());
    });
    engineThread.join();
    QCOMPARE(link->portName(), other.slavePath());
    QTRY_COMPARE(other.received(), slowRequest());
    QCOMPARE(other.slaveRate(), 1200);
    QVERIFY(!peer->slaveOpen());
    QCOMPARE(peer->received(), slowRequest());
    QVERIFY(other.write(valueResponse(7)));
    QTRY_COMPARE(receivedSpy->count(), 2);

    // A new rate for the open port applies before the next frame.
    other.clearReceived();
    link->setBaudRate(57600);
    emit probe->send(slowRequest());
    QTRY_COMPARE(other.received(), slowRequest());
    QCOMPARE(other.slaveRate(), 57600);
    QCOMPARE(errorSpy->count(), 0);
}

void TestLink::peerVanishesMidWait()
{
    QSignalSpy lostSpy(probe.get(), &LinkProbe::portLost);
    const QByteArray request = slowRequest();
    emit probe->send(request);
    QTRY_COMPARE(peer->received(), request);

    // The adapter is pulled out: the wait ends long before its time-out, naming the port.
    peer->close();
    QTRY_COMPARE(lostSpy.count(), 1);
    QCOMPARE(lostSpy.at(0).at(0).toString(), path);
    QCOMPARE(timeoutSpy->count(), 0);
    QCOMPARE(errorSpy->count(), 0);

    // Reported once; the closed port reports nothing more and no time-out follows.
    QTest::qWait(SerialIOHelper::responseTimeout(request, Rate) + 200);
    QCOMPARE(lostSpy.count(), 1);
    QCOMPARE(timeoutSpy->count(), 0);

    // Plugged in again under the same name: the next frame opens it.
    PtyPeer replugged;
    QVERIFY2(replugged.open(), qPrintable(replugged.errorText()));
    QVERIFY(repointSymlink(path, replugged.slavePath()));
    emit probe->send(slowRequest());
    QTRY_COMPARE(replugged.received(), slowRequest());
    QVERIFY(replugged.write(encodeFrame(0)));
    QTRY_COMPARE(receivedSpy->count(), 1);
    QCOMPARE(lostSpy.count(), 1);
}

void TestLink::teardown_data()
{
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("waiting");

    QTest::newRow("never opened") << false << false;
    QTest::newRow("open, idle") << true << false;
    QTest::newRow("waiting for a response") << true << true;
}

void TestLink::teardown()
{
    QFETCH(bool, opened);
    QFETCH(bool, waiting);

    if (opened) {
        emit probe->send(slowRequest());
        QTRY_VERIFY(!peer->received().isEmpty());
        if (!waiting) {
            QVERIFY(peer->write(encodeFrame(0)));
            QTRY_COMPARE(receivedSpy->count(), 1);
        }
    }
    MessageCapture log;
    link.reset();
    QCOMPARE(log.lines(), QStringList());
    if (opened)
        QVERIFY(!peer->slaveOpen()); // the port was closed on the way out
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
