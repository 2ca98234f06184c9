#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

QByteArray exchange(QSerialPort &port, const QByteArray &request, int want, int timeoutMs = 3000)
{
    port.write(request);
    port.waitForBytesWritten(1000);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < want && clock.elapsed() < timeoutMs)
        if (port.bytesAvailable() || port.waitForReadyRead(100))
            got += port.readAll();
    return got;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The log's lines once it holds at least count of them.
QList<QByteArray> logLines(const QString &path, int count)
{
    QList<QByteArray> lines;
    waitFor([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines.size() >= count;
    });
    return lines;
}

} // namespace

class TestSimExe : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void firstLineIsPath();
    void linkMadeAndRemoved();
    void badOptionsExit2_data();
    void badOptionsExit2();
    void helpDescribesOptions();
    void handshakeAnswered();
    void dumpOnSigusr1AndLog();
    void faultOptionsApply();

private:
    // Starts the program and returns the first line of its output.
    QString startSim(const QStringList &arguments);

    std::unique_ptr<QProcess> sim;
};

QString TestSimExe::startSim(const QStringList &arguments)
{
    sim = std::make_unique<QProcess>();
    sim->setProcessChannelMode(QProcess::SeparateChannels);
    sim->start(QStringLiteral(BOOTLDR_SIM_EXE), arguments);
    if (!sim->waitForStarted(5000))
        return QString();
    QElapsedTimer clock;
    clock.start();
    while (!sim->canReadLine() && clock.elapsed() < 5000)
        sim->waitForReadyRead(100);
    return QString::fromLocal8Bit(sim->readLine()).trimmed();
}

void TestSimExe::cleanup()
{
    if (sim && sim->state() != QProcess::NotRunning) {
        sim->terminate();
        if (!sim->waitForFinished(5000))
            sim->kill();
    }
    sim.reset();
}

void TestSimExe::firstLineIsPath()
{
    const QString path = startSim({});
    QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
    QVERIFY(QFileInfo::exists(path));
    sim->terminate();
    QVERIFY(sim->waitForFinished(5000));
    QCOMPARE(sim->exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim->exitCode(), 0);
}

void TestSimExe::linkMadeAndRemoved()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("bootldr");
    const QString path = startSim({"--link", link});
    QVERIFY(!path.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);
    ::kill(pid_t(sim->processId()), SIGINT);
    QVERIFY(sim->waitForFinished(5000));
    QCOMPARE(sim->exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimExe::badOptionsExit2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--no-such-option"};
    QTest::newRow("positional") << QStringList{"extra"};
    QTest::newRow("baud not a rate") << QStringList{"--baud", "57600"};
    QTest::newRow("baud text") << QStringList{"--baud", "fast"};
    QTest::newRow("negative delay") << QStringList{"--delay", "-5"};
    QTest::newRow("error command 64") << QStringList{"--error-command", "64"};
    QTest::newRow("error status 256") << QStringList{"--error-status", "256"};
    QTest::newRow("missing value") << QStringList{"--split-at"};
    QTest::newRow("dump outside") << QStringList{"--dump", "0x20000000:16:/tmp/x"};
    QTest::newRow("dump malformed") << QStringList{"--dump", "0x1000:16"};
}

void TestSimExe::badOptionsExit2()
{
    QFETCH(QStringList, arguments);
    QProcess p;
    p.start(QStringLiteral(BOOTLDR_SIM_EXE), arguments);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!p.readAllStandardError().trimmed().isEmpty());
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestSimExe::helpDescribesOptions()
{
    QProcess p;
    p.start(QStringLiteral(BOOTLDR_SIM_EXE), {"--help"});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    const QByteArray text = p.readAllStandardOutput();
    for (const char *option : {"--link", "--baud", "--any-rate", "--ignore-handshakes",
                               "--silent-request", "--stray-bytes", "--split-at", "--split-pause",
                               "--error-command", "--error-status", "--delay", "--log", "--dump"})
        QVERIFY2(text.contains(option), option);
}

void TestSimExe::handshakeAnswered()
{
    const QString path = startSim({});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray response = exchange(port, QByteArray::fromHex("D4C3B2A1EE0000000000D803"), 12);
    QCOMPARE(response.size(), 12);
    QVERIFY(FrameView(response).hasHeader());
    QCOMPARE(FrameView(response).status(), quint8(0));
}

void TestSimExe::dumpOnSigusr1AndLog()
{
    QTemporaryDir dir;
    const QString dump = dir.filePath("ram.bin");
    const QString flashDump = dir.filePath("flash.bin");
    const QString log = dir.filePath("sim.log");
    const QString path =
        startSim({"--dump", "0x1000:8:" + dump, "--dump",
                  QString::number(FlashBaseAddress) + ":4:" + flashDump, "--log", log});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    const QByteArray download = downloadChunkRequest(Ram, true, RamBaseAddress + 2, "abc");
    const QByteArray response = exchange(port, download, 12);
    QCOMPARE(FrameView(response).status(), quint8(0));

    QVERIFY(!QFileInfo::exists(dump));
    ::kill(pid_t(sim->processId()), SIGUSR1);
    QVERIFY(waitFor([&] { return QFileInfo(dump).size() == 8; }));
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\0\0abc\0\0\0", 8));
    QVERIFY(waitFor([&] { return QFileInfo(flashDump).size() == 4; }));

    const QList<QByteArray> lines = logLines(log, 2);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], "> " + download.toHex().toUpper());
    QCOMPARE(lines[1], "< " + response.toHex().toUpper());
}

void TestSimExe::faultOptionsApply()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("sim.log");
    const QString path = startSim(
        {"--ignore-handshakes", "1", "--error-command", "4", "--error-status", "5", "--log", log});
    QSerialPort port(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QVERIFY(exchange(port, handshakeRequest(), 12, 300).isEmpty());
    QCOMPARE(FrameView(exchange(port, handshakeRequest(), 12)).status(), quint8(0));
    QCOMPARE(FrameView(exchange(port, bootRequest(0x1000), 12)).status(), quint8(5));
    const QList<QByteArray> lines = logLines(log, 6);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines[1].startsWith("< (no answer:"), lines[1].constData());
}

QTEST_GUILESS_MAIN(TestSimExe)
#include "tst_simexe.moc"
