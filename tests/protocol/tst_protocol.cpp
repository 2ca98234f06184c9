/*
 * Checks request builders and encodeFrame() against literal bytes, field offsets and independently
 * computed sums, then reads frames back through FrameView. Qt Test runs each _data() slot first
 * and calls its partner once per row. Some expected frames are themselves built with
 * encodeFrame(), so those rows pin down only the command, payload and parameter; the literal rows
 * and the checksum tests cover the framing.
 */
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "protocol/status.h"

#include <QRandomGenerator>
#include <QtTest>

// Wire format: frames byte for byte, request builders, the response view and status texts.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void frameShape_data();
    void frameShape();
    void oversizePayloadIsRefused();
    void headerChecksumOverRandomFrames();
    void commandByteNeverHasTopBits();
    void bodyChecksumCountsHighBytesUnsigned();
    void byteSumOfAnyLengthAndAlignment();
    void downloadChunks();
    void viewReadsWithinBounds();
    void statusTexts_data();
    void statusTexts();
};

static QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

void TestProtocol::requests_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    // With no payload the frame ends after the header checksum, the sum of the ten bytes before
    // it: D4+C3+B2+A1+EE = 0x3D8, stored low byte first as D8 03.
    QTest::newRow("handshake") << handshakeRequest() << hex("D4 C3 B2 A1 EE 00 00 00 00 00 D8 03");
    // The length 0A counts the four body checksum bytes plus six of payload. The body checksum
    // covers the payload alone: 0x40 + 0x1F = 0x5F.
    QTest::newRow("register read 0x40000000 31..0")
        << registerReadRequest(0x40000000, 31, 0)
        << hex("D4 C3 B2 A1 EE 05 00 00 0A 00 E7 03 5F 00 00 00 00 00 00 40 1F 00");
    QTest::newRow("boot 0x10000000")
        << bootRequest(0x10000000)
        << hex("D4 C3 B2 A1 EE 04 00 00 08 00 E4 03 10 00 00 00 00 00 00 10");
    // Shares command byte 05 with the register read; the parameter 0x0010 tells the two apart. The
    // word count follows the address as 16 bits, low byte first.
    QTest::newRow("memory read 64 words at 0x20000000")
        << memoryReadRequest(0x20000000, 64)
        << hex("D4 C3 B2 A1 EE 05 10 00 0A 00 F7 03 60 00 00 00 00 00 00 20 40 00");
    QTest::newRow("register write") << registerWriteRequest(0x40000000, 0x12345678, 7, 4)
                                    << encodeFrame(Write, hex("00 00 00 40 78 56 34 12 07 04"), 0);
    QTest::newRow("erase") << eraseRequest(0x10000000, 1)
                           << encodeFrame(Erase, hex("00 00 00 10 01 00 00 00"), 0);
    QTest::newRow("otp random") << otpTestRequest(OtpTestRandom, 0x1F800000, 64)
                                << encodeFrame(OtpTest, hex("00 00 80 1F 40 00"), 0x10);
    // The setting word travels as an ordinary Write to 0x41001111, low byte first, with both
    // trailing bytes zero.
    QTest::newRow("uart 1500000 XTAL")
        << uartSettingRequest(0x01000001)
        << encodeFrame(Write, hex("11 11 00 41 01 00 00 01 00 00"), 0);
}

void TestProtocol::requests()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' ').toUpper(), expected.toHex(' ').toUpper());
}

void TestProtocol::frameShape_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<int>("frameSize");
    QTest::addColumn<int>("lengthField");
    // An empty payload drops the body checksum too, so the length is 0. Otherwise the length is
    // payload plus 4 and the frame is payload plus 16: one byte gives 5 and 17.
    QTest::newRow("empty") << 0 << 12 << 0;
    QTest::newRow("one byte") << 1 << 17 << 5;
    // 1028 is a 1024-byte chunk preceded by its four-byte address.
    QTest::newRow("largest the tool builds") << 1028 << 1044 << 1032;
    QTest::newRow("largest the length field holds") << MaxPayloadSize << 12 + 65535 << 65535;
}

void TestProtocol::frameShape()
{
    QFETCH(int, payloadSize);
    QFETCH(int, frameSize);
    QFETCH(int, lengthField);
    const Frame frame = encodeFrame(Download, QByteArray(payloadSize, '\x5A'), 0x0100);
    QCOMPARE(frame.size(), frameSize);
    FrameView view(frame);
    QVERIFY(view.hasHeader());
    QCOMPARE(int(view.length()), lengthField);
    QCOMPARE(view.parameter(), quint16(0x0100));
    QCOMPARE(view.data(), QByteArray(payloadSize, '\x5A'));
}

void TestProtocol::oversizePayloadIsRefused()
{
    // One byte over the limit no longer fits the 16-bit length field. A 70000-byte payload would
    // wrap it to 70004 - 65536 = 4468, a plausible but wrong length, so encodeFrame() must return
    // an empty frame instead.
    QVERIFY(encodeFrame(Download, QByteArray(MaxPayloadSize + 1, 'x'), 0).isEmpty());
    QVERIFY(encodeFrame(Download, QByteArray(70000, 'x'), 0).isEmpty());
}

void TestProtocol::headerChecksumOverRandomFrames()
{
    // The fixed seed repeats the same frames on every run, so a failure can be reproduced.
    QRandomGenerator rng(1234);
    for (int i = 0; i < 2000; ++i) {
        QByteArray payload(int(rng.bounded(40)), Qt::Uninitialized);
        for (char &c : payload)
            c = char(rng.bounded(256));
        const Frame frame =
            encodeFrame(quint8(rng.bounded(256)), payload, quint16(rng.bounded(65536)));
        quint32 sum = 0;
        for (int k = 0; k < 10; ++k)
            sum += quint8(frame.at(k));
        QCOMPARE(readLe16(frame.constData() + HeaderChecksumOffset), quint16(sum));
        // An empty payload leaves a 12-byte frame, and reading a body checksum at offset 12 would
        // run past its end.
        if (!payload.isEmpty())
            QCOMPARE(readLe32(frame.constData() + 12), byteSum(payload));
    }
}

void TestProtocol::commandByteNeverHasTopBits()
{
    for (int code = 0; code < 256; ++code) {
        const Frame frame = encodeFrame(quint8(code));
        // Only the low six bits of the code reach the wire, so 0xC1 goes out as 0x01.
        QCOMPARE(quint8(frame.at(CommandOffset)), quint8(code & 0x3F));
    }
    QCOMPARE(quint8(encodeFrame(0xC1).at(CommandOffset)), quint8(0x01));
}

void TestProtocol::bodyChecksumCountsHighBytesUnsigned()
{
    // Added as a signed char, 0xFF would count as -1 and give FF FF FF FF here.
    QCOMPARE(encodeFrame(Download, hex("FF")).mid(12, 4), hex("FF 00 00 00"));
    QCOMPARE(byteSum(QByteArray(1000, '\x80')), quint32(128000));
    QCOMPARE(byteSum(QByteArray()), quint32(0));
    // The sum wraps at 2^32 rather than saturating or going negative.
    QCOMPARE(quint32(byteSum(QByteArray(3, '\xFF')) + 0xFFFFFD03u), quint32(0));
}

void TestProtocol::byteSumOfAnyLengthAndAlignment()
{
    // The sum runs sixteen bytes at a time where it can: every length and start, and frames
    // around a chunk's size, must give the byte-by-byte sum and checksums that hold.
    QRandomGenerator rng(99);
    QByteArray bytes(2200, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    for (int i = 0; i < 3000; ++i) {
        // Starts 0 to 16 cover every offset within a sixteen-byte block. The size may come out as
        // 0, and start plus size stays inside the buffer.
        const int start = int(rng.bounded(17));
        const int size = int(rng.bounded(bytes.size() - start));
        quint32 expected = 0;
        for (int k = start; k < start + size; ++k)
            expected += quint8(bytes.at(k));
        QCOMPARE(byteSum(bytes.constData() + start, size), expected);
    }
    // Past 2^32 the sum wraps: 17 MiB of 0xFF is 0xFF * 17 * 2^20 modulo 2^32.
    QCOMPARE(byteSum(QByteArray(17 * 1024 * 1024, '\xFF')), quint32(0xFFull * 17 * 1024 * 1024));

    // Sizes on either side of 16 and 1024 exercise the leftover bytes after the last full block.
    for (int size : {1, 15, 16, 17, 1023, 1024, 1025, 1028}) {
        Frame frame = encodeFrame(Download, bytes.left(size), 0x0500);
        QVERIFY2(checksumsValid(frame), qPrintable(QString::number(size)));
        // Flipping the lowest bit of one payload byte shifts the sum by exactly one, so no other
        // byte can cancel the change.
        const int at = int(DataOffset + rng.bounded(size));
        frame[at] = char(frame.at(at) ^ 0x01);
        QVERIFY2(!checksumsValid(frame), qPrintable(QString::number(size)));
    }
}

void TestProtocol::downloadChunks()
{
    const QByteArray image(1024, '\x11');
    // The first chunk adds 0x0400 to the parameter and puts the address before the data. The
    // memory kind adds 0x0100 for Flash, 0x0200 for Otp and nothing for Ram, so a first Otp chunk
    // carries 0x0600.
    const FrameView first(downloadChunkRequest(Flash, true, 0x10002000, image));
    QCOMPARE(first.code(), quint8(Download));
    QCOMPARE(first.parameter(), quint16(0x0500));
    QCOMPARE(first.data().size(), 1028);
    QCOMPARE(first.word(0).value(), 0x10002000u);
    // Later chunks carry the data alone: the address passed in does not appear in the payload.
    const FrameView later(downloadChunkRequest(Flash, false, 0x10002000, image.left(1)));
    QCOMPARE(later.parameter(), quint16(0x0100));
    QCOMPARE(later.data(), image.left(1));
    QCOMPARE(FrameView(downloadChunkRequest(Otp, true, 0, image)).parameter(), quint16(0x0600));
    QCOMPARE(FrameView(downloadChunkRequest(Ram, false, 0, image)).parameter(), quint16(0x0000));
}

void TestProtocol::viewReadsWithinBounds()
{
    // A response carrying 0x12345678 at offsets 16 to 19.
    QByteArray rsp = hex("D4 C3 B2 A1 EE 00 00 00 08 00 00 00 00 00 00 00 78 56 34 12");
    QCOMPARE(FrameView(rsp).word(0).value(), 0x12345678u);
    QVERIFY(!FrameView(rsp).word(1).has_value());
    // word() needs all four bytes and yields no value with three, whereas data() returns whatever
    // part has arrived.
    QVERIFY(!FrameView(rsp.left(19)).word(0).has_value());
    QCOMPARE(FrameView(rsp.left(16)).data(), QByteArray());
    QCOMPARE(FrameView(rsp.left(19)).data(), hex("78 56 34"));
    // Truncated frames read as zeros, never past the end.
    QCOMPARE(FrameView(QByteArray()).status(), quint8(0));
    // The length sits at offsets 8 and 9, so nine bytes cut it in half; it must read as 0, not as
    // the 8 from its low byte.
    QCOMPARE(FrameView(rsp.left(9)).length(), quint16(0));
    QVERIFY(!FrameView(rsp.left(11)).hasHeader());
    // Twelve bytes with the right opening bytes are enough. The checksum field here is zero and
    // does not match, so hasHeader() says nothing about checksums.
    QVERIFY(FrameView(rsp.left(12)).hasHeader());
    rsp[0] = 0;
    QVERIFY(!FrameView(rsp).hasHeader());
}

void TestProtocol::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << QStringLiteral("错误[1]：指令头校验和错误");
    QTest::newRow("2") << 2 << QStringLiteral("错误[2]：消息体校验和错误");
    // Code 3 has a text of its own, distinct from the one shared by undefined codes such as 6 and
    // 255.
    QTest::newRow("3") << 3 << QStringLiteral("错误[3]：Unknown error");
    QTest::newRow("4") << 4 << QStringLiteral("错误[4]：下载写入校验和错误");
    QTest::newRow("5") << 5 << QStringLiteral("错误[5]：不支持的命令类型");
    QTest::newRow("6") << 6 << QStringLiteral("错误[6]：未定义的状态码");
    QTest::newRow("255") << 255 << QStringLiteral("错误[255]：未定义的状态码");
}

void TestProtocol::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(statusText(status), text);
}

// No application object is created, so tests added here cannot rely on one or on its event loop.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
