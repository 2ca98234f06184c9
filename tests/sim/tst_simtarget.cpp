/*
 * Tests SimTarget, the simulated boot loader, without a port: request frames go in through
 * handleRequest() or process(), and answers and the target's state are compared directly. Each
 * test or data row builds its own target, so a row depends on nothing but its request and the
 * SimBehaviour given. handleRequest() yields just the answer's bytes, while process() also gives
 * the rate to answer at, the busy time and a note. The table tests pass every answer through
 * checkedStatus(), which verifies the frame before its status counts. The other tests follow state
 * that lasts over several requests: downloads, Flash blocks, the UART rate, fault counters and
 * resets.
 */
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simtarget.h"

#include <QtTest>

namespace
{

// Gives the bytes a value has in a frame, low byte first: 0x0000ABCD becomes CD AB 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b;
    appendLe32(b, v);
    return b;
}

// A request whose header checksum is spoilt.
QByteArray withBadHeaderChecksum(QByteArray frame)
{
    // One added to the low byte is enough, and it also changes the byte when FF wraps to 00. The
    // frame must have a full header.
    frame[HeaderChecksumOffset] = char(frame.at(HeaderChecksumOffset) + 1);
    return frame;
}

QByteArray withBadBodyChecksum(QByteArray frame)
{
    // The body starts with its checksum, so this spoils that and leaves the header valid. The
    // frame must have a body.
    frame[HeaderSize] = char(frame.at(HeaderSize) + 1);
    return frame;
}

// Checks the layout every response shares and returns its status.
int checkedStatus(const QByteArray &request, const QByteArray &response)
{
    // Each broken rule has its own negative result, so a failed comparison shows which one it was;
    // a real status is never negative.
    const FrameView view(response);
    // The header test comes first because at(4) needs the bytes to be there.
    if (!view.hasHeader() || quint8(response.at(4)) != FrameMarker)
        return -1;
    // The header checksum is the sum of the ten bytes before it, cut to 16 bits.
    if (readLe16(response.constData() + HeaderChecksumOffset) !=
        quint16(byteSum(response.left(10))))
        return -2;
    // The size is settled before the body is read, so a length field that promises more than was
    // sent ends here.
    if (response.size() != HeaderSize + view.length())
        return -3;
    // The body checksum is a 32-bit sum over the data after it. A length of 0 means that there is
    // no checksum either.
    if (view.length() > 0 &&
        readLe32(response.constData() + HeaderSize) != byteSum(response.mid(DataOffset)))
        return -4;
    // The answer repeats the parameter of its request, even in a refusal.
    if (view.parameter() != FrameView(request).parameter())
        return -5;
    return view.status();
}

// What answerData gives a fresh target's answers: a running byte counter from 0.
QByteArray counted(int size, int from = 0)
{
    QByteArray bytes;
    // The cast keeps the low byte, so the count runs from 255 on to 0: counted(1024) is four full
    // rounds.
    for (int i = 0; i < size; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// Looks at the status alone and skips the layout checks that checkedStatus() makes.
quint8 statusOf(SimTarget &target, const QByteArray &request)
{
    return FrameView(target.handleRequest(request)).status();
}

} // namespace

// QtTest keeps table values in QVariant, which needs the type declared before addColumn() and
// QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SimBehaviour)

class TestSimTarget : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void registerFields_data();
    void registerFields();
    void downloadContinues();
    void downloadStopsAtAreaEnd();
    void eraseBlocks();
    void memoryReadLimit();
    void uartSwitchAnsweredAtOldRate();
    void uartUnknownCodeKeepsRate();
    void faults();
    void memoryAccessors();
    void behaviour_data();
    void behaviour();
    void firstChunkErases_data();
    void firstChunkErases();
    void flashProgrammingTime();
    void reset();
    void areaSizes();
};

void TestSimTarget::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("data"); // expected data; "-" when the response has no body

    // An empty array cannot stand for "no body", because a read of 0 words has a body with a
    // checksum and no data.
    const QByteArray none("-");
    QTest::newRow("handshake") << handshakeRequest() << 0 << none;
    QTest::newRow("header checksum") << withBadHeaderChecksum(handshakeRequest()) << 1 << none;
    // The marker goes from EE to EF and the checksum is raised by the same 1, so the sum is right
    // and the marker is the only fault.
    QByteArray badMarker = handshakeRequest();
    badMarker[4] = char(0xEF);
    badMarker[HeaderChecksumOffset] = char(quint8(badMarker.at(HeaderChecksumOffset)) + 1);
    QTest::newRow("marker") << badMarker << 1 << none;
    QTest::newRow("body checksum") << withBadBodyChecksum(bootRequest(0x1000)) << 2 << none;
    // The frame is cut within its body, so fewer bytes follow than the header announces; this is
    // reported like a wrong body checksum.
    QTest::newRow("length short of the body") << bootRequest(0x1000).left(18) << 2 << none;
    QTest::newRow("code 2") << encodeFrame(2) << 5 << none;
    QTest::newRow("code 8") << encodeFrame(8, QByteArray("x")) << 5 << none;
    QTest::newRow("code 63") << encodeFrame(63) << 5 << none;

    QTest::newRow("register read preset")
        << registerReadRequest(0x40000000, 31, 0) << 0 << le32(0x0000ABCD);
    QTest::newRow("register read unknown")
        << registerReadRequest(0x50000000, 31, 0) << 0 << le32(0);
    // Bits 15 to 8 of 0x0000ABCD are AB, and the answer has them moved down to bit 0.
    QTest::newRow("register read field")
        << registerReadRequest(0x40000000, 15, 8) << 0 << le32(0xAB);
    QTest::newRow("register read msb < lsb") << registerReadRequest(0x40000000, 3, 4) << 3 << none;
    QTest::newRow("register read msb 32") << registerReadRequest(0x40000000, 32, 0) << 3 << none;
    // The payload has the address but not the bit numbers that must follow it.
    QTest::newRow("register read short payload")
        << encodeFrame(Read, le32(0x40000000), ReadRegister) << 3 << none;
    // Takes the payload of a valid request and changes only the parameter, so nothing else can
    // cause the refusal.
    QTest::newRow("read unknown parameter")
        << encodeFrame(Read, registerReadRequest(0x40000000, 31, 0).mid(DataOffset), 0x0001) << 3
        << none;
    QTest::newRow("register write") << registerWriteRequest(0x40000004, 7, 31, 0) << 0 << none;
    QTest::newRow("register write lsb 40")
        << registerWriteRequest(0x40000004, 7, 31, 40) << 3 << none;

    QTest::newRow("memory read RAM")
        << memoryReadRequest(RamBaseAddress, 4) << 0 << QByteArray(16, 0);
    QTest::newRow("memory read Flash")
        << memoryReadRequest(FlashBaseAddress, 2) << 0 << QByteArray(8, char(0xFF));
    QTest::newRow("memory read OTP")
        << memoryReadRequest(OtpBaseAddress, 1) << 0 << QByteArray(4, char(0xFF));
    QTest::newRow("memory read 0 words")
        << memoryReadRequest(RamBaseAddress, 0) << 0 << QByteArray();
    // RAM has 0x10000 bytes, so offset 0xFFFC is its last word and the second word lies outside.
    QTest::newRow("memory read past RAM")
        << memoryReadRequest(RamBaseAddress + 0xFFFC, 2) << 3 << none;
    QTest::newRow("memory read nowhere") << memoryReadRequest(0x20000000, 1) << 3 << none;
    QTest::newRow("memory read too many words")
        << memoryReadRequest(FlashBaseAddress, MaxMemoryReadWords + 1) << 3 << none;

    QTest::newRow("erase") << eraseRequest(FlashBaseAddress, 1) << 0 << none;
    // An address inside a block stands for the whole block, so the 5 bytes of offset do not push
    // the last block past the end.
    QTest::newRow("erase whole Flash")
        << eraseRequest(FlashBaseAddress + 5, FlashBlockCount) << 0 << none;
    QTest::newRow("erase count 0") << eraseRequest(FlashBaseAddress, 0) << 3 << none;
    // Starting one block later with the full count would need one block more than there is.
    QTest::newRow("erase past the end")
        << eraseRequest(FlashBaseAddress + FlashBlockSize, FlashBlockCount) << 3 << none;
    QTest::newRow("erase outside Flash") << eraseRequest(RamBaseAddress, 1) << 3 << none;

    QTest::newRow("boot") << bootRequest(0x10000000) << 0 << none;
    QTest::newRow("boot without address") << encodeFrame(Boot) << 3 << none;

    // The count is in words: 2048 * 4 bytes fill the 8 KiB of OTP exactly, and 2049 below is
    // refused.
    QTest::newRow("OTP all ones") << otpTestRequest(OtpTestAllOnes, OtpBaseAddress, 2048) << 0
                                  << none;
    QTest::newRow("OTP random") << otpTestRequest(OtpTestRandom, OtpBaseAddress + 4, 16) << 0
                                << none;
    QTest::newRow("OTP past the end")
        << otpTestRequest(OtpTestAllOnes, OtpBaseAddress, 2049) << 3 << none;
    QTest::newRow("OTP outside") << otpTestRequest(OtpTestAllOnes, FlashBaseAddress, 1) << 3
                                 << none;
    QTest::newRow("OTP bad mode") << otpTestRequest(0x0001, OtpBaseAddress, 1) << 3 << none;

    QTest::newRow("download first chunk")
        << downloadChunkRequest(Ram, true, RamBaseAddress, QByteArray(1024, 'a')) << 0 << none;
    QTest::newRow("download later chunk without first")
        << downloadChunkRequest(Flash, false, 0, QByteArray(16, 'a')) << 3 << none;
    // The address is valid for Flash, but it has to lie in the area of the type the chunk names.
    QTest::newRow("download outside the type's area")
        << downloadChunkRequest(Ram, true, FlashBaseAddress, QByteArray(16, 'a')) << 3 << none;
    QTest::newRow("download bad type")
        << downloadChunkRequest(3, true, RamBaseAddress, QByteArray(16, 'a')) << 3 << none;
    // Two bytes are too few for the 4-byte load address a first chunk starts with.
    QTest::newRow("download first chunk without address")
        << encodeFrame(Download, QByteArray(2, 'a'), FirstChunkFlag) << 3 << none;

    QTest::newRow("UART 9600") << uartSettingRequest(156) << 0 << none;
    QTest::newRow("UART unknown rate code") << uartSettingRequest(157) << 3 << none;
    // The rate code 13 is valid, so the refusal comes from the clock source 3 in the top byte.
    QTest::newRow("UART bad clock source") << uartSettingRequest(0x0300000D) << 3 << none;
}

void TestSimTarget::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, data);

    SimTarget target;
    const QByteArray response = target.handleRequest(request);
    QCOMPARE(checkedStatus(request, response), status);
    // Without a body the length is 0 and the answer ends with its header.
    if (data == "-") {
        QCOMPARE(FrameView(response).length(), quint16(0));
        QCOMPARE(response.size(), HeaderSize);
    } else {
        // The length field counts the 4 checksum bytes along with the data.
        QCOMPARE(int(FrameView(response).length()), 4 + data.size());
        QCOMPARE(FrameView(response).data(), data);
    }
}

void TestSimTarget::registerFields_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<quint32>("after");

    QTest::newRow("whole word") << 0x12345678u << 0xCAFEF00Du << 31 << 0 << 0xCAFEF00Du;
    QTest::newRow("low byte") << 0x12345678u << 0xABu << 7 << 0 << 0x123456ABu;
    QTest::newRow("middle nibble") << 0x12345678u << 0xFu << 11 << 8 << 0x12345F78u;
    // The field has 4 bits, so of 0x1F3 only the 3 is stored and bits above the field stay as they
    // were: 0x1234 becomes 0x1233 in the upper half.
    QTest::newRow("value wider than field") << 0x12345678u << 0x1F3u << 19 << 16 << 0x12335678u;
    QTest::newRow("top bit") << 0x00000000u << 1u << 31 << 31 << 0x80000000u;
    QTest::newRow("bit 0") << 0xFFFFFFFFu << 0u << 0 << 0 << 0xFFFFFFFEu;
}

void TestSimTarget::registerFields()
{
    QFETCH(quint32, start);
    QFETCH(quint32, value);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    QFETCH(quint32, after);

    SimTarget target;
    const quint32 address = 0x40001000;
    // Sets the starting value directly, so the request is the only thing that can have changed the
    // bits outside the field.
    target.setRegisterValue(address, start);
    QCOMPARE(
        FrameView(target.handleRequest(registerWriteRequest(address, value, msb, lsb))).status(),
        quint8(0));
    QCOMPARE(target.registerValue(address), after);

    const QByteArray read = target.handleRequest(registerReadRequest(address, msb, lsb));
    const quint32 width = quint32(msb - lsb + 1);
    // The full width is a case of its own because shifting a 32-bit value by 32 is undefined in
    // C++.
    const quint32 mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    // For the middle nibble, 0x12345F78 shifted by 8 and masked with 0xF gives 0xF. The fallback
    // value is expected by no row, so an answer without a word fails.
    QCOMPARE(FrameView(read).word().value_or(0xDEADBEEF), (after >> lsb) & mask);
}

void TestSimTarget::downloadContinues()
{
    SimTarget target;
    const QByteArray first(1024, 'A');
    const QByteArray second(1024, 'B');
    const QByteArray last("tail");
    const quint32 address = FlashBaseAddress + 0x2000;
    QCOMPARE(
        FrameView(target.handleRequest(downloadChunkRequest(Flash, true, address, first))).status(),
        quint8(0));
    // Later chunks carry no load address of their own, and the 0 passed here is not used as one:
    // the target goes on where the last chunk ended.
    QCOMPARE(
        FrameView(target.handleRequest(downloadChunkRequest(Flash, false, 0, second))).status(),
        quint8(0));
    QCOMPARE(FrameView(target.handleRequest(downloadChunkRequest(Flash, false, 0, last))).status(),
             quint8(0));
    // 1024 + 1024 + 4 = 2052 bytes lie without a gap, and the bytes after them are still erased.
    QCOMPARE(target.memory(address, 2052), first + second + last);
    QCOMPARE(target.memory(address + 2052, 4), QByteArray(4, char(0xFF)));

    // A new first chunk starts a new download somewhere else.
    QCOMPARE(
        FrameView(target.handleRequest(downloadChunkRequest(Ram, true, RamBaseAddress + 2, "xy")))
            .status(),
        quint8(0));
    QCOMPARE(FrameView(target.handleRequest(downloadChunkRequest(Ram, false, 0, "z"))).status(),
             quint8(0));
    QCOMPARE(target.memory(RamBaseAddress, 6), QByteArray("\0\0xyz\0", 6));
}

void TestSimTarget::downloadStopsAtAreaEnd()
{
    SimTarget target;
    // Leaves room for exactly 8 bytes. The first chunk fills them, so a single byte more is
    // refused, and the empty chunk at the end would fit, which shows that the refusal itself
    // closed the download.
    const quint32 nearEnd = RamBaseAddress + 0x10000 - 8;
    QCOMPARE(FrameView(
                 target.handleRequest(downloadChunkRequest(Ram, true, nearEnd, QByteArray(8, 'x'))))
                 .status(),
             quint8(0));
    QCOMPARE(FrameView(target.handleRequest(downloadChunkRequest(Ram, false, 0, "y"))).status(),
             quint8(3));
    // After a refused chunk the download is over: later chunks have nothing to continue.
    QCOMPARE(FrameView(target.handleRequest(downloadChunkRequest(Ram, false, 0, ""))).status(),
             quint8(3));
}

void TestSimTarget::eraseBlocks()
{
    SimTarget target;
    // Zeros differ from the FF of erased Flash, so each block shows whether it was erased.
    const QByteArray zeros(3 * FlashBlockSize, '\0');
    QVERIFY(target.writeMemory(FlashBaseAddress, zeros));
    // The block holding the address is the first one erased.
    QCOMPARE(
        FrameView(target.handleRequest(eraseRequest(FlashBaseAddress + FlashBlockSize + 100, 1)))
            .status(),
        quint8(0));
    // The blocks on either side keep their zeros, so the erase went neither back nor on.
    QCOMPARE(target.memory(FlashBaseAddress, FlashBlockSize), QByteArray(FlashBlockSize, '\0'));
    QCOMPARE(target.memory(FlashBaseAddress + FlashBlockSize, FlashBlockSize),
             QByteArray(FlashBlockSize, char(0xFF)));
    QCOMPARE(target.memory(FlashBaseAddress + 2 * FlashBlockSize, FlashBlockSize),
             QByteArray(FlashBlockSize, '\0'));

    // The last block can be erased, one more is refused and changes nothing.
    const quint32 lastBlock = FlashBaseAddress + (FlashBlockCount - 1) * FlashBlockSize;
    QVERIFY(target.writeMemory(lastBlock, "abc"));
    // The range is checked before anything is erased, so the last block survives although it is
    // part of the request.
    QCOMPARE(FrameView(target.handleRequest(eraseRequest(lastBlock, 2))).status(), quint8(3));
    QCOMPARE(target.memory(lastBlock, 3), QByteArray("abc"));
    QCOMPARE(FrameView(target.handleRequest(eraseRequest(lastBlock, 1))).status(), quint8(0));
    QCOMPARE(target.memory(lastBlock, 3), QByteArray(3, char(0xFF)));
}

void TestSimTarget::memoryReadLimit()
{
    SimTarget target;
    QVERIFY(target.writeMemory(FlashBaseAddress, "\x01\x02\x03\x04\x05"));
    const QByteArray largest =
        target.handleRequest(memoryReadRequest(FlashBaseAddress, MaxMemoryReadWords));
    QCOMPARE(FrameView(largest).status(), quint8(0));
    // The length covers the checksum and 4 bytes for each word, and has to fit a 16-bit field.
    QCOMPARE(int(FrameView(largest).length()), 4 + 4 * MaxMemoryReadWords);
    QCOMPARE(largest.size(), HeaderSize + 4 + 4 * MaxMemoryReadWords);
    QCOMPARE(FrameView(largest).data().left(6), QByteArray("\x01\x02\x03\x04\x05\xFF"));
    QCOMPARE(
        FrameView(target.handleRequest(memoryReadRequest(FlashBaseAddress, MaxMemoryReadWords + 1)))
            .status(),
        quint8(3));
    // 0xFFFF words would be 262140 bytes, far more than the length field can express, so the count
    // must be refused and not cut to 16 bits.
    QCOMPARE(FrameView(target.handleRequest(memoryReadRequest(FlashBaseAddress, 0xFFFF))).status(),
             quint8(3));
}

void TestSimTarget::uartSwitchAnsweredAtOldRate()
{
    SimTarget target;
    QCOMPARE(target.uartRate(), 115200);
    QCOMPARE(target.clockSource(), quint8(0xFF));

    // The top byte 2 is the clock source and 0x000D0005 the code for 256000 baud.
    const SimReply reply = target.process(uartSettingRequest(0x02000000 | 0x000D0005));
    QCOMPARE(FrameView(reply.response).status(), quint8(0));
    // The host still listens at the old rate when the answer comes, so the reply carries that rate
    // while the target has already moved on.
    QCOMPARE(reply.answerRate, 115200);
    QCOMPARE(target.uartRate(), 256000);
    QCOMPARE(target.clockSource(), quint8(2));
    // The accepted setting can also be read back as a register, clock source and rate code in one
    // word.
    QCOMPARE(target.registerValue(UartConfigAddress), 0x020D0005u);

    const SimReply next = target.process(uartSettingRequest(0xFF000000 | 13));
    QCOMPARE(next.answerRate, 256000);
    QCOMPARE(target.uartRate(), 115200);
    QCOMPARE(target.clockSource(), quint8(0xFF));

    // Pairs of a rate and its code. The codes have a top byte of 0, so the clock source becomes 0
    // in each round, and uartRateCode() has to map every rate back to the same code.
    const QList<QPair<qint32, quint32>> table = {
        {1200, 1250},         {4800, 312},          {9600, 156},           {19200, 78},
        {56000, 26},          {115200, 13},         {128000, 0x000C000B},  {230400, 0x00080006},
        {256000, 0x000D0005}, {512000, 0x000F0002}, {1000000, 0x00080001}, {1500000, 1}};
    for (const auto &entry : table) {
        QCOMPARE(FrameView(target.handleRequest(uartSettingRequest(entry.second))).status(),
                 quint8(0));
        QCOMPARE(target.uartRate(), entry.first);
        QCOMPARE(target.clockSource(), quint8(0));
        QCOMPARE(SimTarget::uartRateCode(entry.first), entry.second);
    }
}

void TestSimTarget::uartUnknownCodeKeepsRate()
{
    SimTarget target;
    // The clock source 1 would be valid by itself, but a refused setting changes neither part.
    const SimReply reply = target.process(uartSettingRequest(0x01000000 | 12345));
    QCOMPARE(FrameView(reply.response).status(), quint8(3));
    QCOMPARE(target.uartRate(), 115200);
    QCOMPARE(target.clockSource(), quint8(0xFF));
}

void TestSimTarget::faults()
{
    SimTarget target;
    SimFaults f;
    f.ignoreHandshakes = 2;
    // The counter takes in every request, also the ignored ones: handshakes 1 and 2 are ignored, 3
    // is answered, and the register read is number 4.
    f.silentRequest = 4;
    f.errorCommand = Erase;
    f.errorStatus = 4;
    target.setFaults(f);

    QVERIFY(target.handleRequest(handshakeRequest()).isEmpty());
    QVERIFY(target.handleRequest(handshakeRequest()).isEmpty());
    QCOMPARE(FrameView(target.handleRequest(handshakeRequest())).status(), quint8(0));
    const SimReply silent = target.process(registerReadRequest(0x40000000, 31, 0));
    QVERIFY(silent.response.isEmpty());
    QVERIFY(silent.note.contains("silent"));
    QCOMPARE(FrameView(target.handleRequest(registerReadRequest(0x40000000, 31, 0))).status(),
             quint8(0));
    QCOMPARE(FrameView(target.handleRequest(eraseRequest(FlashBaseAddress, 1))).status(),
             quint8(4));
    // The error is bound to the erase command, so a handshake right after it succeeds.
    QCOMPARE(FrameView(target.handleRequest(handshakeRequest())).status(), quint8(0));

    // Setting the faults again restarts their counting.
    target.setFaults(f);
    QVERIFY(target.handleRequest(handshakeRequest()).isEmpty());
}

void TestSimTarget::memoryAccessors()
{
    SimTarget target;
    QCOMPARE(target.memory(RamBaseAddress, 4), QByteArray(4, '\0'));
    // A range that starts outside an area gives nothing at all, not the part that lies inside.
    QVERIFY(target.memory(RamBaseAddress - 1, 4).isEmpty());
    // Two of the four bytes lie past the 8 KiB, so this read is refused as a whole too; the write
    // below uses the very last byte.
    QVERIFY(target.memory(OtpBaseAddress + 8 * 1024 - 2, 4).isEmpty());
    QVERIFY(!target.writeMemory(0x30000000, "x"));
    QVERIFY(target.writeMemory(OtpBaseAddress + 8 * 1024 - 1, "x"));
    // Empty until a boot request has been accepted, which tells "no boot" from a boot to address
    // 0.
    QVERIFY(!target.bootAddress());
    target.handleRequest(bootRequest(0x00001234));
    QCOMPARE(target.bootAddress().value_or(0), 0x00001234u);
}

void TestSimTarget::behaviour_data()
{
    QTest::addColumn<SimBehaviour>("behaviour");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("data"); // expected data; "-" when the response has no body

    const QByteArray none("-");
    // With answerData set, answers that have no data of their own carry that many counted bytes,
    // refusals included. Reads that succeed keep their real data.
    SimBehaviour word;
    word.answerData = 4;
    QTest::newRow("data: handshake") << word << handshakeRequest() << 0 << counted(4);
    QTest::newRow("data: download chunk")
        << word << downloadChunkRequest(Ram, true, RamBaseAddress, "abcd") << 0 << counted(4);
    QTest::newRow("data: erase") << word << eraseRequest(FlashBaseAddress, 1) << 0 << counted(4);
    QTest::newRow("data: boot") << word << bootRequest(0x1000) << 0 << counted(4);
    QTest::newRow("data: register write")
        << word << registerWriteRequest(0x40000004, 7, 31, 0) << 0 << counted(4);
    QTest::newRow("data: UART setting") << word << uartSettingRequest(13) << 0 << counted(4);
    QTest::newRow("data: OTP test")
        << word << otpTestRequest(OtpTestAllOnes, OtpBaseAddress, 4) << 0 << counted(4);
    QTest::newRow("data: a refusal") << word << memoryReadRequest(0x20000000, 1) << 3 << counted(4);
    QTest::newRow("data: a damaged header")
        << word << withBadHeaderChecksum(handshakeRequest()) << 1 << counted(4);
    QTest::newRow("data: register read keeps its value")
        << word << registerReadRequest(0x40000000, 31, 0) << 0 << le32(0x0000ABCD);
    QTest::newRow("data: memory read keeps its bytes")
        << word << memoryReadRequest(FlashBaseAddress, 2) << 0 << QByteArray(8, char(0xFF));
    SimBehaviour most;
    most.answerData = SimBehaviour::MaxAnswerData;
    QTest::newRow("data: 1024 bytes") << most << handshakeRequest() << 0 << counted(1024);

    // A length of 0 takes the data away but leaves the body with its checksum, so an empty array
    // is expected here and not "-". Register reads and refusals are not shortened.
    SimBehaviour empty;
    empty.shortReads = 0;
    QTest::newRow("short reads 0: no data")
        << empty << memoryReadRequest(FlashBaseAddress, 4) << 0 << QByteArray();
    QTest::newRow("short reads 0: register read whole")
        << empty << registerReadRequest(0x40000000, 31, 0) << 0 << le32(0x0000ABCD);
    QTest::newRow("short reads 0: refusal as before")
        << empty << memoryReadRequest(0x20000000, 1) << 3 << none;
    // A limit, not a fixed size: 4 words are cut from 16 to 6 bytes, while 1 word is below it and
    // stays whole.
    SimBehaviour six;
    six.shortReads = 6;
    QTest::newRow("short reads 6: cut")
        << six << memoryReadRequest(FlashBaseAddress, 4) << 0 << QByteArray(6, char(0xFF));
    QTest::newRow("short reads 6: a shorter read whole")
        << six << memoryReadRequest(FlashBaseAddress, 1) << 0 << QByteArray(4, char(0xFF));

    // The default RAM runs from 0x1000 up to 0x11000, so 0x00020000 is outside; with 0x40000 bytes
    // the end moves to 0x41000.
    const SimBehaviour plain;
    SimBehaviour large;
    large.ramSize = 0x40000;
    large.otpSize = 0x8000;
    QTest::newRow("RAM 64 KiB: 0x00020000 refused")
        << plain << memoryReadRequest(0x00020000, 1) << 3 << none;
    QTest::newRow("RAM 256 KiB: 0x00020000")
        << large << memoryReadRequest(0x00020000, 1) << 0 << QByteArray(4, '\0');
    QTest::newRow("RAM 256 KiB: last word")
        << large << memoryReadRequest(0x00040FFC, 1) << 0 << QByteArray(4, '\0');
    QTest::newRow("RAM 256 KiB: past the end")
        << large << memoryReadRequest(0x00040FFC, 2) << 3 << none;
    // 0x40FF0 + 17 = 0x41001, one byte past the end.
    QTest::newRow("RAM 256 KiB: a download past the end")
        << large << downloadChunkRequest(Ram, true, 0x00040FF0, QByteArray(17, 'x')) << 3 << none;
    QTest::newRow("OTP 8 KiB: 0x1F804000 refused")
        << plain << memoryReadRequest(0x1F804000, 1) << 3 << none;
    QTest::newRow("OTP 32 KiB: 0x1F804000")
        << large << memoryReadRequest(0x1F804000, 1) << 0 << QByteArray(4, char(0xFF));
    // 4096 words are 0x4000 bytes, so the test ends exactly at 0x1F808000, the end of the 32 KiB.
    QTest::newRow("OTP 32 KiB: test to the end")
        << large << otpTestRequest(OtpTestRandom, 0x1F804000, 4096) << 0 << none;
    QTest::newRow("OTP 32 KiB: past the end")
        << large << memoryReadRequest(0x1F808000, 1) << 3 << none;
}

void TestSimTarget::behaviour()
{
    QFETCH(SimBehaviour, behaviour);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, data);

    SimTarget target(behaviour);
    const QByteArray response = target.handleRequest(request);
    QCOMPARE(checkedStatus(request, response), status);
    if (data == "-") {
        QCOMPARE(response.size(), HeaderSize);
    } else {
        QCOMPARE(int(FrameView(response).length()), 4 + data.size());
        QCOMPARE(FrameView(response).data(), data);
    }
}

void TestSimTarget::firstChunkErases_data()
{
    QTest::addColumn<bool>("erases");
    QTest::newRow("written over") << false;
    QTest::newRow("the block erased first") << true;
}

// A Flash first chunk erases the block holding its load address (only that one, even when the
// chunk runs on into the next), then writes; later chunks and RAM chunks erase nothing.
void TestSimTarget::firstChunkErases()
{
    QFETCH(bool, erases);
    SimBehaviour behaviour;
    behaviour.firstChunkErases = erases;
    SimTarget target(behaviour);
    const quint32 block = FlashBaseAddress + FlashBlockSize;
    // Three blocks of zeros: one before the target block, the block itself and the one after it,
    // so an erase shows in each.
    QVERIFY(target.writeMemory(FlashBaseAddress, QByteArray(3 * FlashBlockSize, '\0')));
    QVERIFY(target.writeMemory(RamBaseAddress, "ram"));

    QCOMPARE(statusOf(target, downloadChunkRequest(Flash, true, block + 100, "abc")), quint8(0));
    QCOMPARE(statusOf(target, downloadChunkRequest(Flash, false, 0, "def")), quint8(0));
    const char rest = erases ? char(0xFF) : '\0';
    // Had the second chunk erased as well, "abc" would be gone.
    QCOMPARE(target.memory(block, 106), QByteArray(100, rest) + QByteArray("abcdef"));
    QCOMPARE(target.memory(block + 106, FlashBlockSize - 106),
             QByteArray(FlashBlockSize - 106, rest));
    QCOMPARE(target.memory(FlashBaseAddress, FlashBlockSize), QByteArray(FlashBlockSize, '\0'));

    // Two bytes fall into this block and two into the next, which must not be erased for them.
    QCOMPARE(
        statusOf(target, downloadChunkRequest(Flash, true, block + FlashBlockSize - 2, "wxyz")),
        quint8(0));
    QCOMPARE(target.memory(block + FlashBlockSize - 2, 4), QByteArray("wxyz"));
    // The zeros after "yz" prove that the next block was only written to.
    QCOMPARE(target.memory(block + FlashBlockSize + 2, FlashBlockSize - 2),
             QByteArray(FlashBlockSize - 2, '\0'));

    QCOMPARE(statusOf(target, downloadChunkRequest(Ram, true, RamBaseAddress + 3, "!")), quint8(0));
    QCOMPARE(target.memory(RamBaseAddress, 5), QByteArray("ram!\0", 5));
}

// A Flash chunk that is written takes the programming time; nothing else does.
void TestSimTarget::flashProgrammingTime()
{
    SimBehaviour behaviour;
    behaviour.flashChunkMs = 120;
    // All rows share this target and run in order, because the later chunk needs the first one
    // before it.
    SimTarget target(behaviour);
    const struct {
        const char *what;
        QByteArray request;
        int busyMs;
    } rows[] = {
        {"Flash first chunk", downloadChunkRequest(Flash, true, FlashBaseAddress, "ab"), 120},
        {"Flash later chunk", downloadChunkRequest(Flash, false, 0, "cd"), 120},
        {"RAM chunk", downloadChunkRequest(Ram, true, RamBaseAddress, "ab"), 0},
        {"OTP chunk", downloadChunkRequest(Otp, true, OtpBaseAddress, "ab"), 0},
        {"refused Flash chunk", downloadChunkRequest(Flash, true, RamBaseAddress, "ab"), 0},
        {"erase", eraseRequest(FlashBaseAddress, 1), 0},
    };
    // The time is reported in the reply and not measured here. A refused chunk reports 0, since
    // nothing was programmed.
    for (const auto &row : rows)
        QVERIFY2(target.process(row.request).busyMs == row.busyMs, row.what);
}

// A reset loses RAM, registers, the UART's rate and the download under way; Flash and OTP stay.
void TestSimTarget::reset()
{
    SimTarget target;
    // This becomes the starting rate a reset returns to, unlike the 9600 asked for by request
    // below.
    target.setUartRate(56000);
    QVERIFY(target.writeMemory(RamBaseAddress, "ram"));
    QVERIFY(target.writeMemory(OtpBaseAddress, "otp"));
    QCOMPARE(statusOf(target, downloadChunkRequest(Flash, true, FlashBaseAddress, "ab")),
             quint8(0));
    // Overwrites the preset value, so its return after the reset shows that registers get their
    // initial contents back and are not just cleared.
    QCOMPARE(statusOf(target, registerWriteRequest(0x40000000, 1, 31, 0)), quint8(0));
    QCOMPARE(statusOf(target, uartSettingRequest(156)), quint8(0));
    QCOMPARE(statusOf(target, bootRequest(0x1000)), quint8(0));
    QCOMPARE(target.uartRate(), 9600);

    target.reset();
    QCOMPARE(target.uartRate(), 56000);
    QCOMPARE(target.clockSource(), quint8(0xFF));
    QCOMPARE(target.memory(RamBaseAddress, 3), QByteArray(3, '\0'));
    QCOMPARE(target.registerValue(0x40000000), 0x0000ABCDu);
    QVERIFY(!target.bootAddress());
    QCOMPARE(target.memory(FlashBaseAddress, 2), QByteArray("ab"));
    QCOMPARE(target.memory(OtpBaseAddress, 3), QByteArray("otp"));
    // The Flash bytes survive, but the position to continue from does not.
    QCOMPARE(statusOf(target, downloadChunkRequest(Flash, false, 0, "cd")), quint8(3));
}

// RAM and OTP take the behaviour's sizes, keeping what they hold as far as it fits.
void TestSimTarget::areaSizes()
{
    SimTarget target;
    QVERIFY(target.writeMemory(RamBaseAddress, "ram"));
    QVERIFY(target.writeMemory(OtpBaseAddress, "otp"));
    QVERIFY(target.memory(0x00020000, 4).isEmpty());

    SimBehaviour behaviour;
    behaviour.ramSize = 0x20000;
    behaviour.otpSize = 0x4000;
    // New sizes apply to a target already in use. RAM grows by zeros and OTP by FF, the erased
    // state, behind what they held.
    target.setBehaviour(behaviour);
    QCOMPARE(target.memory(RamBaseAddress, 3), QByteArray("ram"));
    QCOMPARE(target.memory(0x00020FFC, 4), QByteArray(4, '\0'));
    // RAM starts at 0x1000, so 0x20000 bytes end at 0x21000, which is the first address outside.
    QVERIFY(target.memory(0x00021000, 1).isEmpty());
    QCOMPARE(target.memory(OtpBaseAddress, 3), QByteArray("otp"));
    QCOMPARE(target.memory(0x1F803FFC, 4), QByteArray(4, char(0xFF)));
    QVERIFY(target.memory(0x1F804000, 1).isEmpty());

    behaviour.ramSize = 2;
    behaviour.otpSize = 0;
    target.setBehaviour(behaviour);
    QCOMPARE(target.memory(RamBaseAddress, 2), QByteArray("ra"));
    // Two bytes are left, so a read of three gives nothing, and a size of 0 leaves an area without
    // a readable byte.
    QVERIFY(target.memory(RamBaseAddress, 3).isEmpty());
    QVERIFY(target.memory(OtpBaseAddress, 1).isEmpty());
    QCOMPARE(target.behaviour().ramSize, 2u);
}

QTEST_GUILESS_MAIN(TestSimTarget)
#include "tst_simtarget.moc"
