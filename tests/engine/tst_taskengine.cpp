// The task engine on the real link, for what the window's end-to-end tests cannot reach: exact
// answers from a scripted peer (late, short, of one shape or another), overlapping runs, the
// draining of late answers before a run's first frame and after its last, refusals that came late,
// cancelling, and coalesced progress.

#include "engine/taskengine.h"
#include "link/serialiohelper.h"
#include "operations/download.h"
#include "operations/loadedimage.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simport.h"
#include "tests/link/ptypeer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{

// At 1200 bits/s a handshake waits 220 ms: time enough for the test to answer on purpose late
// or in time.
constexpr qint32 SlowRate = 1200;

// A response with valid checksums carrying this status and data.
QByteArray response(quint8 status = 0, const QByteArray &data = QByteArray())
{
    QByteArray rsp = encodeFrame(0, data);
    rsp[CommandOffset] = char(status);
    const quint16 sum = quint16(byteSum(rsp.left(HeaderChecksumOffset)));
    rsp[HeaderChecksumOffset] = char(sum & 0xFF);
    rsp[HeaderChecksumOffset + 1] = char(sum >> 8);
    return rsp;
}

// The whole request frames in a stream of bytes the peer received, cut at their lengths.
QList<QByteArray> framesIn(const QByteArray &stream)
{
    QList<QByteArray> frames;
    int at = 0;
    while (stream.size() - at >= HeaderSize) {
        const int size = HeaderSize + readLe16(stream.constData() + at + LengthOffset);
        if (stream.size() - at < size)
            break; // the rest is still on its way
        frames << stream.mid(at, size);
        at += size;
    }
    return frames;
}

} // namespace

class TestTaskEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAtTheDefaultRates();
    void unknownStatusEndsTheRun();
    void shortRegisterResponseEndsTheRun();
    void emptyMemoryReadHandsOnAnEmptyBlock();
    void overlappingRunIsRefused();
    void lateHandshakeAnswersAreDrained();
    void barrierShapeDiffersFromLateReads();
    void aRefusedBarrierStillDrains();
    void lateRefusalFailsTheRun();
    void copiesOfAnswersAreDrained();
    void aCopyInTheBarriersPlaceKeepsReads();
    void answersOutOfStepFailTheRun();
    void answerWithoutDataIsABadResponse();
    void damagedAnswerResumesAsFirstChunk_data();
    void damagedAnswerResumesAsFirstChunk();
    void retriesRunOut();
    void startIsNeverRepeated_data();
    void startIsNeverRepeated();
    void cancelStopsAfterTheFrameInFlight();
    void progressIsCoalesced();
    void progressMovesInsideALongRead();

private:
    // Waits until the peer has received count whole frames; returns them all.
    QList<QByteArray> waitForFrames(int count);
    // Starts a run that sends no frame twice.
    void startOnce(const QList<Frame> &frames);
    // Answers the handshake that is the count-th frame and the barrier read that follows it
    // (a new engine knows nothing of the port's past); returns the barrier's word count.
    int answerConnection(int count = 1);
    // Answers the barrier read that is the count-th frame; returns its word count (-1 when the
    // frame is no barrier).
    int answerBarrier(int count);

    std::unique_ptr<PtyPeer> peer;
    std::unique_ptr<TaskEngine> engine;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> messages;
    QByteArray seen; // everything the peer received so far
};

void TestTaskEngine::init()
{
    peer = std::make_unique<PtyPeer>();
    QVERIFY2(peer->open(), qPrintable(peer->errorText()));
    engine = std::make_unique<TaskEngine>();
    finished = std::make_unique<QSignalSpy>(engine.get(), &TaskEngine::runFinished);
    messages = std::make_unique<QSignalSpy>(engine.get(), &TaskEngine::showMessage);
    seen.clear();
}

void TestTaskEngine::cleanup()
{
    messages.reset();
    finished.reset();
    engine.reset();
    peer.reset();
}

QList<QByteArray> TestTaskEngine::waitForFrames(int count)
{
    QList<QByteArray> frames;
    // The caller compares what came; running out of time is no failure of its own here.
    [[maybe_unused]] const bool arrived = QTest::qWaitFor(
        [&] {
            seen += peer->received();
            peer->clearReceived();
            frames = framesIn(seen);
            return frames.size() >= count;
        },
        10000);
    return frames;
}

void TestTaskEngine::startOnce(const QList<Frame> &frames)
{
    TaskRun run;
    run.frames = frames;
    run.portName = peer->slavePath();
    run.baud = SlowRate;
    run.retries = 0;
    engine->startTaskRun(run);
}

int TestTaskEngine::answerConnection(int count)
{
    waitForFrames(count);
    peer->write(response());
    return answerBarrier(count + 1);
}

int TestTaskEngine::answerBarrier(int count)
{
    const QByteArray barrier = waitForFrames(count).value(count - 1);
    const FrameView view(barrier);
    if (view.code() != Read || view.parameter() != ReadMemory || view.word(0) != RamBaseAddress) {
        qWarning("frame %d is no barrier read", count);
        return -1;
    }
    const int words = readLe16(barrier.constData() + DataOffset + 4);
    peer->write(response(0, QByteArray(4 * words, '\0')));
    return words;
}

void TestTaskEngine::startsAtTheDefaultRates()
{
    QCOMPARE(engine->baudRate(), 115200);
    // A write to the UART register from the register panel before any rate was chosen keeps
    // the rate the target already uses.
    QCOMPARE(engine->pendingBaud(), 115200);
}

void TestTaskEngine::unknownStatusEndsTheRun()
{
    const Frame read = registerReadRequest(0x40000000, 31, 0);
    engine->startTaskRun({read, read}, peer->slavePath(), SlowRate);
    QVERIFY(answerConnection() >= 2);
    QCOMPARE(waitForFrames(3).last(), read);
    peer->write(response(200));

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::ErrorStatus);
    QCOMPARE(finished->first().at(1).toString(), QStringLiteral("错误[200]：未定义的状态码"));
    // Nothing more of the run goes out.
    QTest::qWait(300);
    QCOMPARE(waitForFrames(3).size(), 3);
}

void TestTaskEngine::shortRegisterResponseEndsTheRun()
{
    QSignalSpy values(engine.get(), &TaskEngine::registerValueRead);
    engine->startTaskRun({registerReadRequest(0x40000000, 31, 0)}, peer->slavePath(), SlowRate);
    answerConnection();
    waitForFrames(3);
    peer->write(response(0, QByteArray::fromHex("CDAB00"))); // three of the four value bytes

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::BadResponse);
    QVERIFY(finished->first().at(1).toString().contains(QStringLiteral("不完整")));
    QCOMPARE(values.count(), 0);
}

void TestTaskEngine::emptyMemoryReadHandsOnAnEmptyBlock()
{
    QSignalSpy blocks(engine.get(), &TaskEngine::memReady);
    engine->startTaskRun({memoryReadRequest(0x1000, 0)}, peer->slavePath(), SlowRate);
    answerConnection();
    waitForFrames(3);
    QByteArray empty = response(0, QByteArray());
    empty[LengthOffset] = 4; // a body checksum and no data
    empty += QByteArray(4, '\0');
    empty[HeaderChecksumOffset] = char(empty.at(HeaderChecksumOffset) + 4);
    peer->write(empty);
    QVERIFY(answerBarrier(4) > 0); // the closing barrier

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks.first().first().toByteArray(), QByteArray());
}

void TestTaskEngine::overlappingRunIsRefused()
{
    QSignalSpy refused(engine.get(), &TaskEngine::runRefused);
    const Frame first = bootRequest(0x1000);
    engine->startTaskRun({first}, peer->slavePath(), SlowRate);
    waitForFrames(1);
    engine->startTaskRun({eraseRequest(FlashBaseAddress, 1)}, peer->slavePath(), SlowRate);
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("任务运行中，请稍候"));

    // The run in flight goes on untouched, and nothing of the refused one was sent.
    answerConnection();
    QCOMPARE(waitForFrames(3).at(2), first);
    peer->write(response());
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
    QTest::qWait(100);
    QCOMPARE(waitForFrames(3).size(), 3);
}

void TestTaskEngine::lateHandshakeAnswersAreDrained()
{
    const Frame task = bootRequest(FlashBaseAddress);
    engine->startTaskRun({task}, peer->slavePath(), SlowRate);

    // The first handshake goes unanswered; its answer comes while the second is in flight,
    // and the second's answer after that, where the task frame's would be.
    QList<QByteArray> frames = waitForFrames(2);
    const int handshakes = frames.size();
    for (int i = 0; i < handshakes; ++i)
        peer->write(response());

    // A barrier read of two words or more at the RAM base goes out before the task frame (one
    // word would look like a register's value).
    frames = waitForFrames(handshakes + 1);
    const QByteArray barrier = frames.last();
    const int words = readLe16(barrier.constData() + DataOffset + 4);
    QVERIFY(words >= 2);
    QCOMPARE(barrier, memoryReadRequest(RamBaseAddress, quint16(words)));
    QTest::qWait(100);
    QCOMPARE(waitForFrames(handshakes + 1).size(), handshakes + 1); // waiting for its answer
    peer->write(response(0, QByteArray(4 * words, '\0')));
    QCOMPARE(waitForFrames(handshakes + 2).last(), task);
    peer->write(response());

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
}

void TestTaskEngine::barrierShapeDiffersFromLateReads()
{
    // A read of two words times out: its answer (eight data bytes) may still come.
    const Frame twoWords = memoryReadRequest(0x2000, 2);
    startOnce({twoWords});
    answerConnection();
    waitForFrames(3);
    QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, 5000);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::TimedOut);

    // The next run's barrier does not read two words, so that the late data cannot pass for
    // it; a register value (one word) and the run's own read of four words are avoided as well.
    engine->startTaskRun({memoryReadRequest(0x2000, 4)}, peer->slavePath(), SlowRate);
    waitForFrames(4);
    peer->write(response(0, QByteArray::fromHex("CDAB000011110000"))); // the late read's data
    peer->write(response());                                           // the handshake's answer
    const QByteArray barrier = waitForFrames(5).last();
    const int words = readLe16(barrier.constData() + DataOffset + 4);
    QVERIFY2(words > 2 && words != 4, qPrintable(QString::number(words)));
    QCOMPARE(barrier, memoryReadRequest(RamBaseAddress, quint16(words)));
    peer->write(response(0, QByteArray(4 * words, '\0')));
    QCOMPARE(waitForFrames(6).last(), memoryReadRequest(0x2000, 4));
    peer->write(response(0, QByteArray(16, '\x5A')));
    answerBarrier(7);
    QTRY_COMPARE(finished->count(), 2);
    QCOMPARE(finished->last().at(0).value<RunOutcome>(), RunOutcome::Completed);
}

void TestTaskEngine::aRefusedBarrierStillDrains()
{
    // A target that refuses memory reads answers the barrier with an error status: the answer
    // still comes in order, after every earlier one, and the run goes on.
    const Frame task = bootRequest(0x1000);
    engine->startTaskRun({task}, peer->slavePath(), SlowRate);
    waitForFrames(1);
    peer->write(response());
    waitForFrames(2);
    peer->write(response(5));
    QCOMPARE(waitForFrames(3).last(), task);
    peer->write(response());
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
}

void TestTaskEngine::lateRefusalFailsTheRun()
{
    // A target that answers the last chunk twice, with status 0 and then a refusal: the refusal
    // that comes when another answer was taken already still ends the run, which completes only
    // once a closing barrier shows that every answer of its own has come.
    const Frame chunk = downloadChunkRequest(Ram, true, RamBaseAddress, QByteArray(16, 'x'));
    const Frame next = downloadChunkRequest(Ram, false, RamBaseAddress, QByteArray(16, 'y'));
    engine->startTaskRun({chunk, next}, peer->slavePath(), SlowRate);
    answerConnection();
    QCOMPARE(waitForFrames(3).last(), chunk);
    peer->write(response());
    QCOMPARE(waitForFrames(4).last(), next);
    peer->write(response() + response(4));
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::ErrorStatus);
    QCOMPARE(finished->first().at(1).toString(), QStringLiteral("错误[4]：下载写入校验和错误"));
}

void TestTaskEngine::copiesOfAnswersAreDrained()
{
    // A target that sends every answer twice, the copy after a pause: once a copy is seen, a
    // barrier goes before every frame, so that no copy is taken for the next frame's answer.
    const Frame first = memoryReadRequest(0x2000, 1);
    const Frame second = memoryReadRequest(0x2004, 1);
    engine->startTaskRun({first, second}, peer->slavePath(), SlowRate);
    waitForFrames(1);
    peer->write(response());
    QTest::qWait(20);
    peer->write(response()); // the handshake's copy, in the barrier's wait
    const int words = answerBarrier(2);
    QCOMPARE(waitForFrames(3).last(), first);
    peer->write(response(0, QByteArray::fromHex("11111111")));
    // The barrier's copy and the read's copy come before the next barrier's answer.
    peer->write(response(0, QByteArray(4 * words, '\0')));
    peer->write(response(0, QByteArray::fromHex("11111111")));
    // Every barrier of the run keeps its length: its own answers are not the target's lengths
    // to avoid (else each barrier would be a word longer than the last).
    QCOMPARE(answerBarrier(4), words);
    QCOMPARE(waitForFrames(5).last(), second);
    peer->write(response(0, QByteArray::fromHex("22222222")));
    peer->write(response(0, QByteArray::fromHex("22222222")));
    QCOMPARE(answerBarrier(6), words);
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
}

void TestTaskEngine::aCopyInTheBarriersPlaceKeepsReads()
{
    // A target that sends copies: a copy of the last answer comes where a barrier's answer is
    // due, and the barrier's own answer never does. A quiet line tells this once; the barrier
    // after it is a read again, as the target's reads still serve (a quiet line before every
    // frame would cost most of a second each).
    const Frame first = memoryReadRequest(0x2000, 1);
    const Frame second = memoryReadRequest(0x2004, 1);
    engine->startTaskRun({first, second}, peer->slavePath(), SlowRate);
    waitForFrames(1);
    peer->write(response());
    QTest::qWait(20);
    peer->write(response()); // the handshake's copy, in the barrier's wait
    QVERIFY(answerBarrier(2) > 0);
    QCOMPARE(waitForFrames(3).last(), first);
    peer->write(response(0, QByteArray::fromHex("11111111")));
    const QByteArray before = waitForFrames(4).value(3);
    QCOMPARE(FrameView(before).word(0), std::optional<quint32>(RamBaseAddress));
    peer->write(response(0, QByteArray::fromHex("11111111"))); // the read's copy, and nothing else
    QCOMPARE(waitForFrames(5).last(), second);
    peer->write(response(0, QByteArray::fromHex("22222222")));
    QVERIFY(answerBarrier(6) > 0); // the closing barrier: a read
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
}

void TestTaskEngine::answersOutOfStepFailTheRun()
{
    // A copy taken for the next frame's answer (the target sent an answer twice, unseen until
    // then): the read's own answer comes late, in the closing barrier's wait, and is no copy of
    // one taken. The run fails; it never completes on shifted answers.
    QSignalSpy blocks(engine.get(), &TaskEngine::memReady);
    const Frame first = memoryReadRequest(0x2000, 1);
    const Frame second = memoryReadRequest(0x2004, 1);
    engine->startTaskRun({first, second}, peer->slavePath(), SlowRate);
    answerConnection();
    QCOMPARE(waitForFrames(3).last(), first);
    peer->write(response(0, QByteArray::fromHex("11111111")));
    QCOMPARE(waitForFrames(4).last(), second);
    peer->write(response(0, QByteArray::fromHex("11111111"))); // the first's copy, taken
    const QByteArray closing = waitForFrames(5).last();
    QVERIFY(FrameView(closing).word(0) == std::optional<quint32>(RamBaseAddress));
    peer->write(response(0, QByteArray::fromHex("22222222"))); // the second's own, late
    answerBarrier(5);
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::BadResponse);
    QVERIFY(finished->first().at(1).toString().contains(QStringLiteral("错位")));
}

void TestTaskEngine::answerWithoutDataIsABadResponse()
{
    // A read answered with status 0 but with less than its words: what came is handed on, and
    // the run says the answer was short; neither a time-out nor a success.
    QSignalSpy blocks(engine.get(), &TaskEngine::memReady);
    engine->startTaskRun({memoryReadRequest(0x2000, 4)}, peer->slavePath(), SlowRate);
    answerConnection();
    waitForFrames(3);
    peer->write(response(0, QByteArray::fromHex("01020304")));
    answerBarrier(4); // in step: the failure is the read's
    QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, 5000);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::BadResponse);
    QCOMPARE(finished->first().at(1).toString(),
             QStringLiteral("错误：内存读取的响应不完整：收到 4 字节，请求 16 字节"));
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks.first().first().toByteArray(), QByteArray::fromHex("01020304"));
}

void TestTaskEngine::cancelStopsAfterTheFrameInFlight()
{
    const QList<Frame> frames = {bootRequest(1), bootRequest(2), bootRequest(3)};
    engine->startTaskRun(frames, peer->slavePath(), SlowRate);
    answerConnection();
    waitForFrames(3);
    engine->cancel();
    peer->write(response());

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Cancelled);
    QVERIFY(finished->first().at(1).toString().contains(QStringLiteral("1/3")));
    QTest::qWait(100);
    QCOMPARE(waitForFrames(3).size(), 3);
}

void TestTaskEngine::progressIsCoalesced()
{
    SimPort sim;
    QVERIFY(sim.open());
    sim.start();
    QList<Frame> chunks;
    for (int i = 0; i < 400; ++i)
        chunks << downloadChunkRequest(Ram, i == 0, RamBaseAddress, QByteArray(64, char(i)));
    QSignalSpy progress(engine.get(), &TaskEngine::progressChanged);

    QElapsedTimer clock;
    clock.start();
    engine->startTaskRun(chunks, sim.slavePath(), 115200);
    QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, 30000);
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);

    // At most one report per 33 ms of the run, and the last one always.
    QVERIFY(!progress.isEmpty());
    QVERIFY2(
        progress.count() <= elapsedMs / 33 + 2,
        qPrintable(QStringLiteral("%1 reports in %2 ms").arg(progress.count()).arg(elapsedMs)));
    QCOMPARE(progress.last().first().toInt(), chunks.size());
    // Progress goes through the progress signals alone: the status lines are the run's states.
    QCOMPARE(messages->last().first().toString(), QStringLiteral("任务运行完成"));
    for (const QList<QVariant> &message : qAsConst(*messages))
        QVERIFY2(!message.first().toString().contains(QLatin1Char('/')),
                 qPrintable(message.first().toString()));
}

void TestTaskEngine::progressMovesInsideALongRead()
{
    // One read of 16 KiB whose answer comes in pieces: every piece is reported while the frame
    // is still in flight, with the frames done still 0.
    constexpr int Words = 4096;
    constexpr int Bytes = 4 * Words;
    constexpr int Pieces = 4;
    QSignalSpy progress(engine.get(), &TaskEngine::progressChanged);
    QSignalSpy blocks(engine.get(), &TaskEngine::memReady);
    startOnce({memoryReadRequest(RamBaseAddress, Words)});
    answerConnection();
    waitForFrames(3);
    QByteArray data(Bytes, '\0');
    for (int i = 0; i < Bytes; ++i)
        data[i] = char(i * 7);
    const int frames = 3;
    const QByteArray answer = response(0, data);
    const int piece = (answer.size() + Pieces - 1) / Pieces;
    auto lastInFlight = [&progress] {
        return progress.isEmpty() ? qint64(-1) : progress.last().at(1).toLongLong();
    };
    for (int at = piece; at < answer.size(); at += piece) {
        // The pieces so far, as data bytes: the header and the body checksum are no data.
        peer->write(answer.mid(at - piece, piece));
        QTRY_COMPARE(lastInFlight(), qint64(at - DataOffset));
        QCOMPARE(progress.last().at(0).toInt(), 0);
        QCOMPARE(finished->count(), 0);
    }
    const int reportsInFlight = progress.count();
    QVERIFY(reportsInFlight >= Pieces - 1);
    peer->write(answer.mid(piece * (Pieces - 1)));
    answerBarrier(frames + 1);
    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks.first().first().toByteArray(), data);
    // The last report: the frame done, nothing in flight.
    QCOMPARE(progress.last().at(0).toInt(), 1);
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(0));
}

void TestTaskEngine::damagedAnswerResumesAsFirstChunk_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lost");    // the chunk whose answer comes damaged
    QTest::addColumn<int>("resumed"); // the chunk the image goes on from
    // A chunk begins the 4 KiB block the lost one falls in: the image goes on from there, as a
    // first chunk with its own address, and is read back whole.
    QTest::newRow("from the chunk that begins the block") << 0x1C00u << 3500 << 2 << 1;
    // The lost chunk is the one that begins its block.
    QTest::newRow("from the lost chunk itself") << 0x1C00u << 3500 << 1 << 1;
    // The block holds the image's start too: the image goes again from its first chunk, and
    // needs no reading back.
    QTest::newRow("from the image's first chunk") << 0x1400u << 2500 << 1 << 0;
}

void TestTaskEngine::damagedAnswerResumesAsFirstChunk()
{
    // A chunk's answer is damaged on the line: the engine gives it up at once, reconnects
    // (handshake, barrier) and goes on as the first of the rest of the image, with its own
    // address, from the chunk that begins the block the lost chunk falls in (a target may erase
    // the block of a first chunk). What that first chunk did is the target's: the image is read
    // back whole before the run counts.
    QFETCH(quint32, address);
    QFETCH(int, size);
    QFETCH(int, lost);
    QFETCH(int, resumed);
    QSignalSpy retried(engine.get(), &TaskEngine::retrying);
    QByteArray image(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        image[i] = char(i * 7);
    const QList<Frame> chunks = buildDownloadFrames(LoadedImage{Ram, address, image}, 0);
    engine->startTaskRun(chunks, peer->slavePath(), SlowRate);
    answerConnection();
    int frame = 2; // the handshake and the barrier
    for (int i = 0; i < lost; ++i) {
        QCOMPARE(waitForFrames(++frame).last(), chunks.at(i));
        peer->write(response());
    }
    QCOMPARE(waitForFrames(++frame).last(), chunks.at(lost));
    QByteArray damaged = response();
    damaged[HeaderChecksumOffset] = char(damaged.at(HeaderChecksumOffset) ^ 0x40);
    peer->write(damaged);
    answerConnection(frame + 1);
    frame += 2;
    QCOMPARE(waitForFrames(++frame).last(),
             downloadChunkRequest(Ram, true, address + quint32(resumed) * 1024,
                                  image.mid(resumed * 1024, 1024)));
    peer->write(response());
    for (int i = resumed + 1; i < chunks.size(); ++i) {
        QCOMPARE(waitForFrames(++frame).last(), chunks.at(i));
        peer->write(response());
    }
    if (resumed > 0) {
        QCOMPARE(waitForFrames(++frame).last(), memoryReadRequest(address, quint32(size + 3) / 4));
        peer->write(response(0, image));
    }
    answerBarrier(++frame);

    QTRY_COMPARE(finished->count(), 1);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::Completed);
    QCOMPARE(retried.count(), 1);
    QCOMPARE(retried.first().at(0).toInt(), lost);
    QCOMPARE(retried.first().at(2).toInt(), 1);
    QCOMPARE(retried.first().at(3).toInt(), TaskRun::DefaultRetries);
    bool said = false;
    for (const QList<QVariant> &message : qAsConst(*messages))
        said = said || message.first().toString() == QStringLiteral("重试 1/2：应答受损");
    QVERIFY(said);
}

void TestTaskEngine::retriesRunOut()
{
    // A memory read that is never answered goes once more (the run allows one retry), then the
    // run ends with the time-out.
    QSignalSpy retried(engine.get(), &TaskEngine::retrying);
    TaskRun run;
    run.frames = {memoryReadRequest(0x2000, 1)};
    run.portName = peer->slavePath();
    run.baud = SlowRate;
    run.retries = 1;
    engine->startTaskRun(run);
    answerConnection();
    waitForFrames(3);
    answerConnection(4);
    QCOMPARE(waitForFrames(6).last(), run.frames.first());
    QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, 5000);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), RunOutcome::TimedOut);
    QCOMPARE(retried.count(), 1);
    QTest::qWait(300);
    QCOMPARE(waitForFrames(6).size(), 6); // nothing more
}

void TestTaskEngine::startIsNeverRepeated_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<QString>("text");
    // A start may have started the program; a register read or write may have read a FIFO or
    // cleared a bit: neither goes twice, whatever the retries allow.
    QTest::newRow("start") << bootRequest(0x1000) << RunOutcome::TimedOut
                           << QStringLiteral("操作超时");
    QTest::newRow("register write")
        << registerWriteRequest(0x40000000, 1, 31, 0) << RunOutcome::Unconfirmed
        << QStringLiteral("无应答：写入可能已执行，也可能未执行（不会重复写入）");
    QTest::newRow("register read")
        << registerReadRequest(0x40000000, 31, 0) << RunOutcome::Unconfirmed
        << QStringLiteral("无应答：读取可能已在目标上执行（寄存器读取不会重复）");
}

void TestTaskEngine::startIsNeverRepeated()
{
    QFETCH(QByteArray, frame);
    QFETCH(RunOutcome, outcome);
    QFETCH(QString, text);
    QSignalSpy retried(engine.get(), &TaskEngine::retrying);
    engine->startTaskRun({frame}, peer->slavePath(), SlowRate);
    answerConnection();
    QCOMPARE(waitForFrames(3).last(), frame);
    QTRY_COMPARE_WITH_TIMEOUT(finished->count(), 1, 5000);
    QCOMPARE(finished->first().at(0).value<RunOutcome>(), outcome);
    QCOMPARE(finished->first().at(1).toString(), text);
    QCOMPARE(retried.count(), 0);
    QTest::qWait(100);
    QCOMPARE(waitForFrames(3).size(), 3); // sent once
}

QTEST_GUILESS_MAIN(TestTaskEngine)
#include "tst_taskengine.moc"
