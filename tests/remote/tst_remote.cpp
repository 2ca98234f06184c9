// bootldr on targets behind the real ser2net on 127.0.0.1, over rfc2217:// and tcp://: the main
// paths, the rate switch (the virtual target answers only at the rate the server set on its
// terminal), a job on two remote targets at once, a connection dropped mid-download, the errors,
// and the waits over a slow network (a relay that holds every byte 20 ms each way).

#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "tests/cli/clirunner.h"
#include "tests/support/delayrelay.h"
#include "tests/support/serialserver.h"
#include "tests/support/testfiles.h"
#include "tests/support/testsupport.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(SerialServer::Kind)

namespace
{

constexpr qint32 StartRate = 115200;

// Bytes with many 0xFF among them (Telnet's IAC, doubled on the way).
QByteArray ffRich(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 3 == 0 ? 0xFF : (i * 7 + 1) & 0xFF);
    return bytes;
}

// Virtual targets behind ser2net, one accepter each.
struct Remote {
    std::vector<std::unique_ptr<SimPort>> targets;
    SerialServer server;

    bool start(SerialServer::Kind kind, int count = 1, bool lineEmulation = false)
    {
        QStringList terminals;
        for (int i = 0; i < count; ++i) {
            targets.push_back(std::make_unique<SimPort>());
            if (!startTarget(*targets.back(), SimFaults(), lineEmulation))
                return false;
            terminals << targets.back()->slavePath();
        }
        QString error;
        if (!server.start(kind, terminals, StartRate, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }
    SimPort &sim(int i = 0) { return *targets[size_t(i)]; }
    QString url(int i = 0) const { return server.url(i); }
};

} // namespace

class TestRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainPaths_data();
    void mainPaths();
    void rateSwitch_data();
    void rateSwitch();
    void jobOnTwoTargets_data();
    void jobOnTwoTargets();
    void droppedMidDownload_data();
    void droppedMidDownload();
    void errorsNameTheUrl();
    void waitsCoverTheRoundTrip();
    void windowTakesATypedUrl();

private:
    QString file(const QString &name, const QByteArray &bytes);
    static void kinds();

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    CliRunner runner;
};

QString TestRemote::file(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

void TestRemote::kinds()
{
    QTest::addColumn<SerialServer::Kind>("kind");
    QTest::newRow("rfc2217") << SerialServer::Kind::Rfc2217;
    QTest::newRow("tcp") << SerialServer::Kind::Tcp;
}

void TestRemote::initTestCase()
{
    QVERIFY2(SerialServer::available(), "ser2net is not installed (scripts/setup.sh installs it)");
    QVERIFY(dir.isValid());
    QVERIFY(settingsDir.isValid());
    setApplicationIdentity();
    useSettingsIn(settingsDir.path());
}

void TestRemote::mainPaths_data()
{
    kinds();
}

void TestRemote::mainPaths()
{
    QFETCH(SerialServer::Kind, kind);
    Remote remote;
    QVERIFY(remote.start(kind));
    const QString url = remote.url();
    const QByteArray image = ffRich(5000);
    const QString path = file(QStringLiteral("ff.bin"), image);
    remote.sim().withTarget([](SimTarget &t) {
        t.setRegisterValue(0x40000010, 0xFFFF00FF);
        return 0;
    });

    const CliRun ping = runner.run({"-p", url, "--trace", "ping"});
    QVERIFY2(ping.exitCode == 0, qPrintable(ping.err));
    QVERIFY2(ping.err.contains(QStringLiteral("round trip")), qPrintable(ping.err));

    // Modem lines: the server's terminal has none, so it does not acknowledge them (rfc2217://),
    // or the port cannot carry them (tcp://); the step says so and the command goes on.
    const CliRun lines = runner.run({"-p", url, "--trace", "--before", "dtr=1", "ping"});
    QVERIFY2(lines.exitCode == 0, qPrintable(lines.err));
    QVERIFY2(lines.err.contains(kind == SerialServer::Kind::Rfc2217
                                    ? QStringLiteral("did not acknowledge the DTR setting")
                                    : QStringLiteral("has no modem lines")),
             qPrintable(lines.err));

    const CliRun reg = runner.run({"-p", url, "reg-read", "0x40000010"});
    QVERIFY2(reg.exitCode == 0, qPrintable(reg.err));
    QVERIFY2(reg.out.contains(QStringLiteral("0xFFFF00FF"), Qt::CaseInsensitive),
             qPrintable(reg.out));

    const CliRun write =
        runner.run({"-p", url, "write", "--verify", path + QStringLiteral("@0x10000000")});
    QVERIFY2(write.exitCode == 0, qPrintable(write.err));
    QCOMPARE(remote.sim().withTarget([](SimTarget &t) { return t.memory(0x10000000, 5000); }),
             image);
    const CliRun keyed = runner.run({"-p", url, "write", "--key", "0x5A5AA5A5", "--verify",
                                     path + QStringLiteral("@0x10002000")});
    QVERIFY2(keyed.exitCode == 0, qPrintable(keyed.err));

    const QString dump = dir.filePath(QStringLiteral("dump.bin"));
    const CliRun read = runner.run({"-p", url, "read", "0x10000000", "5000", "-o", dump});
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    QFile dumped(dump);
    QVERIFY(dumped.open(QIODevice::ReadOnly));
    QCOMPARE(dumped.readAll(), image);

    const CliRun erase = runner.run({"-p", url, "erase", "0x10000000", "1"});
    QVERIFY2(erase.exitCode == 0, qPrintable(erase.err));
    QCOMPARE(remote.sim().withTarget([](SimTarget &t) { return t.memory(0x10000000, 16); }),
             QByteArray(16, char(0xFF)));
}

void TestRemote::rateSwitch_data()
{
    kinds();
}

void TestRemote::rateSwitch()
{
    QFETCH(SerialServer::Kind, kind);
    Remote remote;
    QVERIFY(remote.start(kind));
    const QString url = remote.url();
    const QByteArray image = ffRich(20 * 1024);
    const QString path = file(QStringLiteral("fast.bin"), image);

    const CliRun fast = runner.run({"-p", url, "--trace", "write", "--verify", "--fast-baud",
                                    "1500000", path + QStringLiteral("@0x10000000")});
    const qint32 rateAfter = remote.sim().withTarget([](SimTarget &t) { return t.uartRate(); });
    const CliRun uart = runner.run({"-p", url, "uart", "1500000"});
    if (kind == SerialServer::Kind::Tcp) {
        // The line cannot follow: refused before anything is sent, saying why.
        for (const CliRun &run : {fast, uart}) {
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(url) && run.err.contains(QStringLiteral("rfc2217://")),
                     qPrintable(run.err));
        }
        QVERIFY(remote.sim().exchanges().isEmpty());
        return;
    }
    QVERIFY2(fast.exitCode == 0, qPrintable(fast.err));
    // The rate went to the server once each way, never per frame.
    QCOMPARE(fast.err.count(QStringLiteral("cannot set the rate")), 0);
    QCOMPARE(remote.sim().withTarget([](SimTarget &t) { return t.memory(0x10000000, 20 * 1024); }),
             image);
    QCOMPARE(rateAfter, StartRate);
    QVERIFY2(uart.exitCode == 0, qPrintable(uart.err));
    QCOMPARE(remote.sim().withTarget([](SimTarget &t) { return t.uartRate(); }), 1500000);
    // The target now answers at the new rate only: the server's line follows -b.
    const CliRun ping = runner.run({"-p", url, "-b", "1500000", "ping"});
    QVERIFY2(ping.exitCode == 0, qPrintable(ping.err));
}

void TestRemote::jobOnTwoTargets_data()
{
    kinds();
}

void TestRemote::jobOnTwoTargets()
{
    QFETCH(SerialServer::Kind, kind);
    Remote remote;
    QVERIFY(remote.start(kind, 2));
    const QByteArray image = ffRich(3000);
    file(QStringLiteral("job.bin"), image);
    const QString job = file(QStringLiteral("remote.bljob"),
                             "{\"bootldr_job\": 1, \"images\": [{\"file\": \"job.bin\", "
                             "\"address\": \"0x10000000\"}], \"verify\": true}\n");
    const QString report = dir.filePath(QStringLiteral("remote.jsonl"));
    QFile::remove(report);
    const CliRun run =
        runner.run({"-p", remote.url(0), "-p", remote.url(1), "run", job, "--report", report});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(remote.sim(i).withTarget([](SimTarget &t) { return t.memory(0x10000000, 3000); }),
                 image);
    QFile records(report);
    QVERIFY(records.open(QIODevice::ReadOnly));
    const QByteArray lines = records.readAll();
    QVERIFY2(lines.contains(remote.url(0).toUtf8()) && lines.contains(remote.url(1).toUtf8()),
             lines.constData());
}

void TestRemote::droppedMidDownload_data()
{
    kinds();
}

void TestRemote::droppedMidDownload()
{
    // The server goes away under a download: a lost port without identity, never resumed.
    QFETCH(SerialServer::Kind, kind);
    Remote remote;
    QVERIFY(remote.start(kind, 1, true));
    const QString url = remote.url();
    const QString path = file(QStringLiteral("long.bin"), ffRich(64 * 1024));
    runner.whileRunning = [&remote](BootldrCli &) {
        remote.sim().waitForExchanges(8, 5000);
        remote.server.stop();
    };
    const CliRun run = runner.run({"-p", url, "write", path + QStringLiteral("@0x10000000")});
    runner.whileRunning = nullptr;
    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains(url) && run.err.contains("nothing more is sent"),
             qPrintable(run.err));
}

void TestRemote::errorsNameTheUrl()
{
    // Refused, unknown host, busy, and a name that is no URL of ours: each said with the URL.
    const QString refused = QStringLiteral("rfc2217://127.0.0.1:%1").arg(SerialServer::freePort());
    const CliRun noServer = runner.run({"-p", refused, "ping"});
    QCOMPARE(noServer.exitCode, 4);
    QVERIFY2(noServer.err.contains(refused) && noServer.err.contains("refused"),
             qPrintable(noServer.err));

    const QString unknown = QStringLiteral("tcp://no-such-host.invalid:4000");
    const CliRun noHost = runner.run({"-p", unknown, "ping"});
    QCOMPARE(noHost.exitCode, 4);
    QVERIFY2(noHost.err.contains(unknown) && noHost.err.contains("host"), qPrintable(noHost.err));

    const CliRun badUrl = runner.run({"-p", "rfc2217://127.0.0.1", "ping"});
    QCOMPARE(badUrl.exitCode, 2);
    QVERIFY2(badUrl.err.contains("rfc2217://127.0.0.1"), qPrintable(badUrl.err));
    runner.environment.insert(QStringLiteral("BOOTLDR_PORT"), QStringLiteral("tcp://host:99999"));
    const CliRun badVariable = runner.run({"ping"});
    runner.environment.clear();
    QCOMPARE(badVariable.exitCode, 2);
    QVERIFY2(badVariable.err.contains("tcp://host:99999"), qPrintable(badVariable.err));

    // Another client holds the line: the server says so and closes.
    for (const SerialServer::Kind kind : {SerialServer::Kind::Rfc2217, SerialServer::Kind::Tcp}) {
        Remote remote;
        QVERIFY(remote.start(kind));
        QTcpSocket holder;
        holder.connectToHost(QStringLiteral("127.0.0.1"),
                             quint16(remote.url().section(':', -1).toUInt()));
        QVERIFY(holder.waitForConnected(2000));
        // The line is the holder's once the server has opened it: it answers a handshake.
        holder.write(handshakeRequest());
        QVERIFY(holder.waitForBytesWritten(2000));
        QVERIFY(remote.sim().waitForExchanges(1, 2000));
        const CliRun busy = runner.run({"-p", remote.url(), "ping"});
        QCOMPARE(busy.exitCode, 4);
        QVERIFY2(busy.err.contains(remote.url()) && busy.err.contains("busy"),
                 qPrintable(busy.err));
    }
}

void TestRemote::waitsCoverTheRoundTrip()
{
    // 20 ms each way: a handshake's own wait (the line and a margin) is shorter than the round
    // trip, so without it every handshake would time out.
    Remote remote;
    QVERIFY(remote.start(SerialServer::Kind::Rfc2217));
    DelayRelay relay(20);
    QVERIFY(relay.start(quint16(remote.url().section(':', -1).toUInt())));
    const QString url = QStringLiteral("rfc2217://127.0.0.1:%1").arg(relay.port());
    const CliRun run = runner.run({"-p", url, "--trace", "reg-read", "0x40000010"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QRegularExpression measured(QStringLiteral("round trip (\\d+) ms"));
    const QRegularExpressionMatch match = measured.match(run.err);
    QVERIFY2(match.hasMatch() && match.captured(1).toInt() >= 40, qPrintable(run.err));
    // One handshake was enough.
    int handshakes = 0;
    for (const QByteArray &request : allRequestsSeen(remote.sim()))
        handshakes += request.size() == HeaderSize && FrameView(request).code() == Handshake;
    QCOMPARE(handshakes, 1);
}

void TestRemote::windowTakesATypedUrl()
{
    // A URL typed into the port box is used, and chosen again by the next window; a typed name
    // that is no port is said, naming it, before anything is sent.
    Remote remote;
    QVERIFY(remote.start(SerialServer::Kind::Rfc2217));
    remote.sim().withTarget([](SimTarget &t) {
        t.setRegisterValue(0x40000010, 0x1234ABCD);
        return 0;
    });
    {
        BootldrTool window;
        auto *ports = part<QComboBox>(window, "portCombo");
        ports->setEditText(remote.url());
        part<QLineEdit>(window, "regAddrEdit")->setText(QStringLiteral("0x40000010"));
        part<QPushButton>(window, "regReadBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(part<QLineEdit>(window, "regValEdit")->text(),
                                  QStringLiteral("0x1234ABCD"), 5000);
    }
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("Port")).toString(), remote.url());
    BootldrTool again;
    auto *ports = part<QComboBox>(again, "portCombo");
    QCOMPARE(ports->currentData().toString(), remote.url());

    ports->setEditText(QStringLiteral("rfc2217://127.0.0.1"));
    part<QPushButton>(again, "regReadBtn")->click();
    QVERIFY2(part<QStatusBar>(again, "statusbar")->currentMessage().contains("rfc2217://127.0.0.1"),
             qPrintable(part<QStatusBar>(again, "statusbar")->currentMessage()));
}

QTEST_MAIN(TestRemote)
#include "tst_remote.moc"
