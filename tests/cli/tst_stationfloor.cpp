// What a production floor asks of bootldr run on virtual targets: the operator, batch and work
// order in every record and event (options over the environment); a quota over two sockets that
// never passes one board too many; the operator's hooks after each board, the board's data in
// their environment alone (a port named with shell metacharacters runs nothing), their failures
// and time limit warned of.

#include "clirunner.h"

#include "protocol/commands.h"
#include "station/boardhook.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace
{

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QJsonObject> records(const QString &path)
{
    // Whole lines only: a record being appended is left for the next look.
    QList<QByteArray> lines = contents(path).split('\n');
    lines.removeLast();
    QList<QJsonObject> all;
    for (const QByteArray &line : qAsConst(lines))
        all << QJsonDocument::fromJson(line).object();
    return all;
}

// A file of `env -0`: its variables.
QMap<QString, QString> environmentIn(const QString &path)
{
    QMap<QString, QString> variables;
    for (const QByteArray &entry : contents(path).split('\0')) {
        const int equals = entry.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromUtf8(entry.left(equals)),
                             QString::fromUtf8(entry.mid(equals + 1)));
    }
    return variables;
}

} // namespace

class TestStationFloor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void assignmentInEveryRecord();
    void quotaOverTwoSockets();
    void hooksGetTheBoardInTheirEnvironment();
    void hookOutlastingItsLimitIsKilled();

private:
    QString job(const QString &name, const QString &extra = QString());

    QTemporaryDir dir;
    CliRunner runner;
};

void TestStationFloor::initTestCase()
{
    QVERIFY(dir.isValid());
    QFile image(dir.filePath("app.bin"));
    QVERIFY(image.open(QIODevice::WriteOnly) && image.write(QByteArray(700, '\x5A')) == 700);
    runner.environment.insert("PATH", qEnvironmentVariable("PATH"));
}

QString TestStationFloor::job(const QString &name, const QString &extra)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    const QByteArray text =
        QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"app.bin\", \"address\": "
                       "\"0x%1\"}], \"verify\": true, \"serial_number\": {\"address\": \"0x%2\", "
                       "\"format\": \"u32le\", \"start\": 100, \"counter\": \"%3.counter\"}%4}")
            .arg(FlashBaseAddress, 0, 16)
            .arg(FlashBaseAddress + 0x400, 0, 16)
            .arg(name, extra)
            .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestStationFloor::assignmentInEveryRecord()
{
    SimPort sim;
    QVERIFY(startTarget(sim));
    const QString path = job("assigned.bljob");
    const QString report = dir.filePath("assigned.jsonl");
    // From the environment; an option goes before it.
    runner.environment.insert("BOOTLDR_OPERATOR", "Li Wei");
    runner.environment.insert("BOOTLDR_BATCH", "B-7");
    const CliRun fromEnvironment =
        runner.run({"-p", sim.slavePath(), "run", path, "--report", report});
    QVERIFY2(fromEnvironment.exitCode == 0, qPrintable(fromEnvironment.err));
    QVERIFY2(fromEnvironment.err.contains("Operator Li Wei, batch B-7"),
             qPrintable(fromEnvironment.err));
    bool ok = false;
    const QList<QJsonObject> events =
        runner
            .run({"--json", "-p", sim.slavePath(), "run", path, "--report", report, "--batch",
                  "B-8", "--work-order", "WO 42"})
            .events(&ok);
    runner.environment.remove("BOOTLDR_OPERATOR");
    runner.environment.remove("BOOTLDR_BATCH");
    QVERIFY(ok && !events.isEmpty());
    const QJsonObject result = events.last();
    QCOMPARE(result.value("event").toString(), "result");
    QCOMPARE(result.value("operator").toString(), "Li Wei");
    QCOMPARE(result.value("batch").toString(), "B-8");
    QCOMPARE(result.value("work_order").toString(), "WO 42");

    const QList<QJsonObject> written = records(report);
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0].value("operator").toString(), "Li Wei");
    QCOMPARE(written[0].value("batch").toString(), "B-7");
    QCOMPARE(written[0].value("work_order").toString(), "");
    QCOMPARE(written[1].value("batch").toString(), "B-8");
    QCOMPARE(written[1].value("work_order").toString(), "WO 42");

    // An empty value and a quota of none are refused, naming the option, before anything is
    // sent.
    const int requests = requestsSeen(sim).size();
    for (const QStringList &bad : {QStringList{"--operator", ""}, QStringList{"--quota", "0"},
                                   QStringList{"--on-pass", ""}}) {
        const CliRun refused = runner.run(QStringList{"-p", sim.slavePath(), "run", path} + bad);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(bad.first()), qPrintable(refused.err));
    }
    QCOMPARE(requestsSeen(sim).size(), requests);
}

void TestStationFloor::quotaOverTwoSockets()
{
    // Two sockets, a quota of 3: each board pulled as its record is written and the next one
    // put in 0.05 s later. Exactly three pass, the third socket's place never taken twice.
    const QString path = job("quota.bljob");
    const QString report = dir.filePath("quota.jsonl");
    SimPort targets[2];
    QStringList arguments;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(startTarget(targets[i]));
        const QString link = dir.filePath(QStringLiteral("ttyQuota%1").arg(i));
        QVERIFY(targets[i].makeLink(link));
        arguments << "-p" << link;
    }
    QElapsedTimer clock;
    clock.start();
    int seen = 0;
    runner.whileRunning = [&](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&] {
            if (clock.elapsed() > 30000) {
                cli.interrupt(SIGINT); // the checks below say what did not happen
                return;
            }
            const QList<QJsonObject> now = records(report);
            for (; seen < now.size(); ++seen) {
                const QString port = now[seen].value("port").toString();
                SimPort *sim = &targets[port.endsWith("ttyQuota0") ? 0 : 1];
                sim->unplug();
                QTimer::singleShot(50, &cli,
                                   [sim] { sim->replug(nullptr, SimPort::Replug::NewBoard); });
            }
        });
        timer->start(5);
    };
    const CliRun run = runner.run(
        arguments + QStringList{"run", "--loop", "--quota", "3", path, "--report", report});
    runner.whileRunning = nullptr;
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(run.err));
    QCOMPARE(run.out.count("======== PASS ========"), 3);
    QVERIFY2(run.err.contains("Quota reached: 3 boards passed"), qPrintable(run.err));
    const QList<QJsonObject> written = records(report);
    QCOMPARE(written.size(), 3);
    for (const QJsonObject &record : written)
        QCOMPARE(record.value("exit_code").toInt(), 0);
    QCOMPARE(contents(dir.filePath("quota.bljob.counter")), QByteArray("next=103\n"));
}

void TestStationFloor::hooksGetTheBoardInTheirEnvironment()
{
    // A board that passes and one that fails, each followed by its hook; the failing board's
    // port named with shell metacharacters, which reach the hook as they are and run nothing.
    const QString path = job("hooked.bljob");
    const QString report = dir.filePath("hooked.jsonl");
    SimPort good;
    SimPort refusing;
    SimFaults faults;
    faults.errorCommand = Download;
    faults.errorStatus = 4;
    QVERIFY(startTarget(good));
    QVERIFY(startTarget(refusing, faults));
    const QString odd = dir.filePath("ttyOdd$(touch pwned);touch pwned2 `touch pwned3`");
    QVERIFY(refusing.makeLink(odd));
    runner.environment.insert("HOOK_DIR", dir.path());
    const CliRun run =
        runner.run({"-p", good.slavePath(), "-p", odd, "run", path, "--report", report, "--on-pass",
                    "env -0 > \"$HOOK_DIR/pass.env\"; echo label for $BOOTLDR_SERIAL_NUMBER",
                    "--on-fail", "cd \"$HOOK_DIR\" && env -0 > fail.env; exit 3"});
    runner.environment.remove("HOOK_DIR");
    QCOMPARE(run.exitCode, 1);
    // Its output on stderr; its failure warned of, with its exit code.
    QVERIFY2(run.err.contains("label for 100"), qPrintable(run.err));
    QVERIFY2(run.err.contains("The --on-fail command ended with exit code 3"), qPrintable(run.err));

    const QList<QJsonObject> written = records(report);
    QCOMPARE(written.size(), 2);
    const QMap<QString, QString> pass = environmentIn(dir.filePath("pass.env"));
    const QMap<QString, QString> fail = environmentIn(dir.filePath("fail.env"));
    QCOMPARE(pass.value("BOOTLDR_PORT"), good.slavePath());
    QCOMPARE(pass.value("BOOTLDR_SERIAL_NUMBER"), "100");
    QCOMPARE(pass.value("BOOTLDR_OUTCOME"), "completed");
    QCOMPARE(pass.value("BOOTLDR_EXIT_CODE"), "0");
    QCOMPARE(pass.value("BOOTLDR_USB_SERIAL"), "");
    QCOMPARE(fail.value("BOOTLDR_PORT"), odd);
    QCOMPARE(fail.value("BOOTLDR_OUTCOME"), "error-status");
    QCOMPARE(fail.value("BOOTLDR_EXIT_CODE"), "1");
    QVERIFY2(fail.value("BOOTLDR_MESSAGE").contains("refused the download"),
             qPrintable(fail.value("BOOTLDR_MESSAGE")));
    // The record as the report holds it.
    for (const QJsonObject &record : written) {
        const bool failed = record.value("port").toString() == odd;
        QCOMPARE(QJsonDocument::fromJson((failed ? fail : pass).value("BOOTLDR_RECORD").toUtf8())
                     .object(),
                 record);
    }
    for (const char *name : {"pwned", "pwned2", "pwned3"}) {
        QVERIFY(!QFile::exists(dir.filePath(name)));
        QVERIFY(!QFile::exists(QDir::current().filePath(name)));
    }
}

void TestStationFloor::hookOutlastingItsLimitIsKilled()
{
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    BoardHook hook("--on-pass", "echo started; exec sleep 30", environment, 300);
    QSignalSpy said(&hook, &BoardHook::said);
    QSignalSpy warned(&hook, &BoardHook::warned);
    QSignalSpy finished(&hook, &BoardHook::finished);
    QElapsedTimer clock;
    clock.start();
    hook.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().first().toString(), "started");
    QCOMPARE(warned.size(), 1);
    QVERIFY2(warned.first().first().toString().contains("0.3"),
             qPrintable(warned.first().first().toString()));
}

QTEST_GUILESS_MAIN(TestStationFloor)
#include "tst_stationfloor.moc"
