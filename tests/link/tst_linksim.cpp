// The serial link against the virtual target on a pseudo-terminal: real requests, real
// answers, the target's line timing and its faults.

#include "link/serialiohelper.h"
#include "linkprobe.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"
#include "sim/simport.h"
#include "symlinks.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{

constexpr qint32 Rate = 115200; // bits/s
constexpr int WaitMs = 20000;   // upper bound for anything to show up; never reached when well

} // namespace

class TestLinkSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitCoversTheLine_data();
    void waitCoversTheLine();
    void faultsOnTheLine_data();
    void faultsOnTheLine();
    void pausedAnswerIsWaitedFor();
    void silentTarget();
    void targetVanishesMidWait();

private:
    bool startTarget(std::unique_ptr<SimPort> &target);

    std::unique_ptr<QTemporaryDir> dir;
    QString path; // a symbolic link to the target's pseudo-terminal: the link's port name
    std::unique_ptr<SimPort> sim;
    std::unique_ptr<SerialIOHelper> link;
    std::unique_ptr<LinkProbe> probe;
    std::unique_ptr<QSignalSpy> receivedSpy;
    std::unique_ptr<QSignalSpy> timeoutSpy;
    std::unique_ptr<QSignalSpy> errorSpy;
};

bool TestLinkSim::startTarget(std::unique_ptr<SimPort> &target)
{
    target = std::make_unique<SimPort>();
    QString error;
    if (!target->open(&error)) {
        qWarning("cannot open the virtual target: %s", qPrintable(error));
        return false;
    }
    target->start();
    return target->isRunning();
}

void TestLinkSim::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("port"));
    QVERIFY(startTarget(sim));
    QVERIFY(repointSymlink(path, sim->slavePath()));

    link = std::make_unique<SerialIOHelper>();
    link->setPortName(path);
    link->setBaudRate(Rate);
    probe = std::make_unique<LinkProbe>(link.get());
    receivedSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::received);
    timeoutSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::timeout);
    errorSpy = std::make_unique<QSignalSpy>(probe.get(), &LinkProbe::error);
}

void TestLinkSim::cleanup()
{
    receivedSpy.reset();
    timeoutSpy.reset();
    errorSpy.reset();
    probe.reset();
    link.reset();
    sim.reset();
    dir.reset();
}

void TestLinkSim::waitCoversTheLine_data()
{
    QTest::addColumn<qint32>("baud");
    for (qint32 baud : {1200, 4800, 19200, 115200, 1500000})
        QTest::newRow(qPrintable(QString::number(baud))) << baud;
}

void TestLinkSim::waitCoversTheLine()
{
    QFETCH(qint32, baud);

    // Every byte takes its 10 bit times both ways, at a rate the target also uses. A memory
    // read is long on the wire at low rates; its wait has to cover request and response.
    sim->setLineEmulation(true);
    sim->withTarget([baud](SimTarget &t) { t.setUartRate(baud); });
    link->setBaudRate(baud);
    constexpr quint16 Words = 64;
    QByteArray contents;
    for (int i = 0; i < Words * 4; ++i)
        contents.append(char(i * 7 + 1));
    QVERIFY(sim->withTarget([&](SimTarget &t) { return t.writeMemory(RamBaseAddress, contents); }));

    emit probe->send(memoryReadRequest(RamBaseAddress, Words));
    QTRY_VERIFY_WITH_TIMEOUT(receivedSpy->count() + timeoutSpy->count() + errorSpy->count() > 0,
                             WaitMs);
    QCOMPARE(timeoutSpy->count(), 0);
    QCOMPARE(errorSpy->count(), 0);
    const QByteArray response = receivedSpy->at(0).at(0).toByteArray();
    QCOMPARE(FrameView(response).status(), quint8(0));
    QCOMPARE(FrameView(response).data(), contents);
}

void TestLinkSim::faultsOnTheLine_data()
{
    QTest::addColumn<int>("strayBytes");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<int>("pauseMs");

    QTest::newRow("stray bytes in front") << 3 << 0 << 0;
    QTest::newRow("split after the header") << 0 << 12 << 50;
    QTest::newRow("split in the magic") << 0 << 2 << 50;
    QTest::newRow("stray bytes, split in the length") << 5 << 9 << 50;
}

void TestLinkSim::faultsOnTheLine()
{
    QFETCH(int, strayBytes);
    QFETCH(int, splitAt);
    QFETCH(int, pauseMs);

    SimFaults faults;
    faults.strayBytes = strayBytes;
    faults.splitAt = splitAt;
    faults.splitPauseMs = pauseMs;
    sim->setFaults(faults);

    // A memory read waits a few hundred milliseconds, longer than the pause in the answer.
    emit probe->send(memoryReadRequest(RamBaseAddress, 16));
    QTRY_COMPARE_WITH_TIMEOUT(receivedSpy->count(), 1, WaitMs);
    QCOMPARE(timeoutSpy->count(), 0);
    QVERIFY(sim->waitForExchanges(1, WaitMs));
    const QByteArray written = sim->exchanges().at(0).response;
    const QByteArray response = receivedSpy->at(0).at(0).toByteArray();
    QCOMPARE(response.size(), HeaderSize + 4 + 16 * 4);
    QCOMPARE(response, written.right(response.size())); // whole, without the stray bytes

    // The next exchange starts clean.
    sim->setFaults(SimFaults());
    emit probe->send(memoryReadRequest(RamBaseAddress, 1));
    QTRY_COMPARE_WITH_TIMEOUT(receivedSpy->count(), 2, WaitMs);
    QCOMPARE(receivedSpy->at(1).at(0).toByteArray(), sim->exchanges().at(1).response);
}

void TestLinkSim::pausedAnswerIsWaitedFor()
{
    // A handshake waits far less than the pause; its answer had begun, so it is waited for
    // instead of turning into noise.
    SimFaults faults;
    faults.splitAt = 5;
    faults.splitPauseMs = 100;
    sim->setFaults(faults);
    emit probe->send(handshakeRequest());
    QTRY_COMPARE_WITH_TIMEOUT(receivedSpy->count() + timeoutSpy->count(), 1, WaitMs);
    QCOMPARE(timeoutSpy->count(), 0);
    QVERIFY(sim->waitForExchanges(1, WaitMs));
    QCOMPARE(receivedSpy->at(0).at(0).toByteArray(), sim->exchanges().at(0).response);
}

void TestLinkSim::silentTarget()
{
    SimFaults faults;
    faults.ignoreHandshakes = 3;
    sim->setFaults(faults);

    // Unanswered handshakes each end in a time-out that closes the port; the next one opens it
    // again, until the target answers (as the task engine repeats them).
    for (int sent = 1; sent <= 20 && receivedSpy->isEmpty(); ++sent) {
        emit probe->send(handshakeRequest());
        QTRY_VERIFY_WITH_TIMEOUT(receivedSpy->count() + timeoutSpy->count() == sent, WaitMs);
    }
    QVERIFY(timeoutSpy->count() >= 3);
    QCOMPARE(receivedSpy->count(), 1);
    QCOMPARE(errorSpy->count(), 0);
    QCOMPARE(FrameView(receivedSpy->at(0).at(0).toByteArray()).status(), quint8(0));
}

void TestLinkSim::targetVanishesMidWait()
{
    QSignalSpy lostSpy(probe.get(), &LinkProbe::portLost);
    SimFaults faults;
    faults.silentRequest = 1;
    sim->setFaults(faults);
    const QByteArray request = eraseRequest(FlashBaseAddress, 1); // waits over a second

    emit probe->send(request);
    QVERIFY(sim->waitForExchanges(1, WaitMs));
    sim.reset(); // the pseudo-terminal goes away like a pulled adapter
    QTRY_COMPARE_WITH_TIMEOUT(lostSpy.count(), 1, WaitMs);
    QCOMPARE(timeoutSpy->count(), 0);
    QTest::qWait(SerialIOHelper::responseTimeout(request, Rate) + 200);
    QCOMPARE(lostSpy.count(), 1);
    QCOMPARE(errorSpy->count(), 0);
    QCOMPARE(timeoutSpy->count(), 0);

    // A new target under the same name: the next frame reaches it.
    std::unique_ptr<SimPort> replugged;
    QVERIFY(startTarget(replugged));
    QVERIFY(repointSymlink(path, replugged->slavePath()));
    emit probe->send(request);
    QTRY_COMPARE_WITH_TIMEOUT(receivedSpy->count(), 1, WaitMs);
    QCOMPARE(FrameView(receivedSpy->at(0).at(0).toByteArray()).status(), quint8(0));
    QCOMPARE(lostSpy.count(), 1);
    QCOMPARE(timeoutSpy->count(), 0);
    sim = std::move(replugged);
}

QTEST_GUILESS_MAIN(TestLinkSim)
#include "tst_linksim.moc"
