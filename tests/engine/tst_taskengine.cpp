#include "engine/taskengine.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simport.h"

#include <QSignalSpy>
#include <QtTest>

// The engine on the real link, for the cases the window cannot reach: responses no well-behaved
// target sends, and the engine's own starting values.
class TestTaskEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAtTheDefaultRates();
    void unknownStatusHasAMessage();
    void shortRegisterResponseChangesNothing();
    void emptyMemoryReadHandsOnAnEmptyBlock();
    void shortFrameHasAddressZero();

private:
    // Injects a response as if the link had received it.
    void deliver(const QByteArray &rsp);
    // Starts a run of the given frames and waits until its handshake is answered.
    void connectWith(const QList<Frame> &frames);

    SimPort *sim = nullptr;
    TaskEngine *engine = nullptr;
};

static QByteArray response(quint8 status, const QByteArray &data, int lengthField = -1)
{
    Frame rsp = encodeFrame(0, data);
    rsp[CommandOffset] = char(status);
    if (lengthField >= 0) {
        rsp[LengthOffset] = char(lengthField & 0xFF);
        rsp[LengthOffset + 1] = char(lengthField >> 8);
    }
    return rsp;
}

void TestTaskEngine::init()
{
    sim = new SimPort;
    QVERIFY(sim->open());
    sim->start();
    engine = new TaskEngine;
}

void TestTaskEngine::cleanup()
{
    delete engine;
    delete sim;
}

void TestTaskEngine::deliver(const QByteArray &rsp)
{
    QVERIFY(QMetaObject::invokeMethod(engine, "onReceived", Qt::DirectConnection,
                                      Q_ARG(QByteArray, rsp)));
}

void TestTaskEngine::connectWith(const QList<Frame> &frames)
{
    // A port that cannot open: every frame the engine sends fails at the link, so the test
    // decides what comes back and nothing times out behind its back.
    engine->taskQueue = frames;
    engine->startTaskRun(QStringLiteral("/nonexistent/bootldr-port"), 115200);
    QSignalSpy sent(engine, &TaskEngine::send);
    deliver(response(0, QByteArray())); // the handshake's answer
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toByteArray(), frames.first());
}

void TestTaskEngine::startsAtTheDefaultRates()
{
    QCOMPARE(engine->baudRate(), 115200);
    // A write to the UART register from the register panel before any rate was chosen keeps
    // the rate the target already uses.
    QCOMPARE(engine->pendingBaud(), 115200);
}

void TestTaskEngine::unknownStatusHasAMessage()
{
    SimFaults faults;
    faults.errorCommand = Read;
    faults.errorStatus = 200;
    sim->setFaults(faults);
    QSignalSpy messages(engine, &TaskEngine::showMessage);
    engine->taskQueue = {registerReadRequest(0x40000000, 31, 0)};
    engine->startTaskRun(sim->slavePath(), 115200);
    QTRY_VERIFY(messages.contains(QVariantList{QStringLiteral("错误[200]：未定义的状态码")}));
    QCOMPARE(engine->taskQueue.size(), 1);
}

void TestTaskEngine::shortRegisterResponseChangesNothing()
{
    connectWith({registerReadRequest(0x40000000, 31, 0)});
    QSignalSpy values(engine, &TaskEngine::registerValueRead);
    QSignalSpy messages(engine, &TaskEngine::showMessage);
    QSignalSpy sent(engine, &TaskEngine::send);
    deliver(response(0, QByteArray::fromHex("CDAB00"))); // three of the four value bytes
    QCOMPARE(values.count(), 0);
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.first().first().toString().contains(QStringLiteral("不完整")));
    QCOMPARE(sent.count(), 0);
    QCOMPARE(engine->taskQueue.size(), 1);
}

void TestTaskEngine::emptyMemoryReadHandsOnAnEmptyBlock()
{
    connectWith({memoryReadRequest(0x1000, 0)});
    QSignalSpy blocks(engine, &TaskEngine::memReady);
    QSignalSpy messages(engine, &TaskEngine::showMessage);
    deliver(response(0, QByteArray(), 4).append(QByteArray(4, '\0')));
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks.first().first().toByteArray(), QByteArray());
    QVERIFY(messages.contains(QVariantList{QStringLiteral("任务运行完成")}));
}

void TestTaskEngine::shortFrameHasAddressZero()
{
    // A write frame cut short after its parameter: the engine must not read the missing address
    // bytes, and with address 0 it is no UART switch.
    Frame cut = registerWriteRequest(UartConfigAddress, 0, 0, 0).left(18);
    connectWith({cut});
    QSignalSpy switched(engine, &TaskEngine::baudSwitched);
    deliver(response(0, QByteArray()));
    QCOMPARE(switched.count(), 0);
    QCOMPARE(engine->baudRate(), 115200);
}

QTEST_GUILESS_MAIN(TestTaskEngine)
#include "tst_taskengine.moc"
