// The station window on four virtual sockets: each board pulled as soon as its verdict shows and
// the next one inserted 0.05 s later,
// with faults on some sockets (every download refused, answers lost); every board gets a verdict
// and a record, every number is on one board only, every board that passed holds its image, a
// socket that loses a tenth of its answers passes most boards, tiles and totals count them, and
// the words of every state are there for those who cannot tell the colours apart. The window
// and bootldr run --loop write the same records for the same boards. Screenshots in both
// languages go to BOOTLDR_SCREENSHOT_DIR when it is set.

#include "app/stationtile.h"
#include "app/stationwindow.h"
#include "app/uilanguage.h"
#include "protocol/commands.h"
#include "sim/simport.h"
#include "tests/cli/clirunner.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

namespace
{

constexpr int Sockets = 4;
constexpr quint32 SerialAddress = FlashBaseAddress + 0x40; // inside the image
constexpr int SerialWidth = 6;

QByteArray patterned(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + 5);
    return bytes;
}

// The faults of each socket's boards: none; every download refused; answers lost; one lost.
SimFaults faultsOf(int socket)
{
    SimFaults faults;
    if (socket == 1) {
        faults.errorCommand = Download;
        faults.errorStatus = 4;
    } else if (socket == 2) {
        faults.loseAnswers = 0.1;
        faults.seed = 7;
    } else if (socket == 3) {
        faults.lostAnswer = 3;
    }
    return faults;
}

} // namespace

class TestE2eStation : public QObject
{
    Q_OBJECT

private slots:
    // First: the English row below leaves its language installed.
    void sameRecordsAsBootldrRun();
    void boardsOnFourSockets_data();
    void boardsOnFourSockets();
};

namespace
{

// A job of a small image with a serial number in it, verified, into dir; returns its path.
QString writeJob(const QTemporaryDir &dir, const QString &name, const QByteArray &image,
                 const QString &counter, const QString &report)
{
    QFile imageFile(dir.filePath("app.bin"));
    if (!imageFile.open(QIODevice::WriteOnly) || imageFile.write(image) != image.size())
        return QString();
    imageFile.close();
    const QString path = dir.filePath(name);
    QFile job(path);
    if (!job.open(QIODevice::WriteOnly) ||
        job.write(QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"app.bin\", "
                                 "\"address\": \"0x%1\"}], \"verify\": true, \"serial_number\": "
                                 "{\"address\": \"0x%2\", \"format\": \"decimal\", \"width\": "
                                 "%3, \"start\": 1, \"counter\": \"%4\"}, \"report\": \"%5\"}")
                      .arg(FlashBaseAddress, 0, 16)
                      .arg(SerialAddress, 0, 16)
                      .arg(SerialWidth)
                      .arg(counter, report)
                      .toUtf8()) < 0)
        return QString();
    return path;
}

bool startSockets(std::vector<std::unique_ptr<SimPort>> &targets, QStringList &ports,
                  const QTemporaryDir &dir, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        targets.push_back(std::make_unique<SimPort>());
        SimPort &sim = *targets.back();
        QString error;
        sim.setFaults(faultsOf(i));
        const QString link = dir.filePath(QStringLiteral("%1%2").arg(prefix).arg(i));
        if (!sim.open(&error) || !sim.makeLink(link, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        sim.start();
        ports << link;
    }
    return true;
}

QList<QJsonObject> recordsIn(const QString &path)
{
    QFile file(path);
    QList<QJsonObject> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().trimmed().split('\n'))
        records << QJsonDocument::fromJson(line).object();
    return records;
}

} // namespace

void TestE2eStation::sameRecordsAsBootldrRun()
{
    // The same two boards (one passing, one whose downloads are refused) through bootldr run
    // --loop and through the window's station, both in Chinese: the same records, field for
    // field, apart from times, ports and numbers.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray image = patterned(300);
    // One job for both (its path and digest are in the records), its counter started afresh.
    const QString job = writeJob(dir, "same.bljob", image, "same.counter", "same.jsonl");
    QVERIFY(!job.isEmpty());

    std::vector<std::unique_ptr<SimPort>> cliTargets;
    QStringList cliPorts;
    QVERIFY(startSockets(cliTargets, cliPorts, dir, "ttyCli", 2));
    CliRunner runner;
    runner.environment.insert("LANG", "zh_CN.UTF-8");
    runner.whileRunning = [&dir](BootldrCli &cli) {
        auto *timer = new QTimer(&cli);
        QObject::connect(timer, &QTimer::timeout, &cli, [&dir, &cli, timer] {
            if (recordsIn(dir.filePath("cli.jsonl")).size() >= 2) {
                cli.interrupt(SIGINT);
                timer->stop();
            }
        });
        timer->start(10);
    };
    const CliRun run = runner.run({"-p", cliPorts.at(0), "-p", cliPorts.at(1), "run", "--loop", job,
                                   "--report", dir.filePath("cli.jsonl")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY(QFile::remove(dir.filePath("same.counter")));

    std::vector<std::unique_ptr<SimPort>> windowTargets;
    QStringList windowPorts;
    QVERIFY(startSockets(windowTargets, windowPorts, dir, "ttyWindow", 2));
    StationWindow window(job, windowPorts, dir.filePath("window.jsonl"));
    QSignalSpy loaded(&window, &StationWindow::loaded);
    QVERIFY(loaded.wait(10000));
    window.startWith(WorkAssignment()); // no operator, batch or work order, as for bootldr run
    QVERIFY(QTest::qWaitFor([&] { return recordsIn(dir.filePath("window.jsonl")).size() >= 2; },
                            20000));
    QSignalSpy stopped(&window, &StationWindow::stopped);
    window.stop();
    QVERIFY(stopped.count() == 1 || stopped.wait(10000));

    // Per socket, the same fields with the same values; which socket took which number first
    // is up to the sockets' race.
    const QSet<QString> apart{"time",         "elapsed_ms",    "port",       "usb_serial",
                              "usb_location", "serial_number", "serial_data"};
    const QList<QJsonObject> byCli = recordsIn(dir.filePath("cli.jsonl"));
    const QList<QJsonObject> byWindow = recordsIn(dir.filePath("window.jsonl"));
    QCOMPARE(byCli.size(), 2);
    QCOMPARE(byWindow.size(), 2);
    for (int socket = 0; socket < 2; ++socket) {
        auto of = [](const QList<QJsonObject> &records, const QString &port) {
            for (const QJsonObject &record : records)
                if (record.value("port").toString() == port)
                    return record;
            return QJsonObject();
        };
        QJsonObject a = of(byCli, cliPorts.at(socket));
        QJsonObject b = of(byWindow, windowPorts.at(socket));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const QStringList aKeys = a.keys();
        const QStringList bKeys = b.keys();
        QCOMPARE(aKeys, bKeys); // sorted
        for (const QString &key : aKeys)
            if (!apart.contains(key))
                QVERIFY2(a.value(key) == b.value(key),
                         qPrintable(QStringLiteral("%1: %2 | %3")
                                        .arg(key, QJsonDocument(a).toJson(QJsonDocument::Compact),
                                             QJsonDocument(b).toJson(QJsonDocument::Compact))));
    }
}

void TestE2eStation::boardsOnFourSockets_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("boards"); // per socket
    QTest::newRow("Chinese") << false << 20;
    QTest::newRow("English") << true << 2;
}

void TestE2eStation::boardsOnFourSockets()
{
    QFETCH(bool, english);
    QFETCH(int, boards);
    if (english)
        QVERIFY(UiLanguage::install(UiLanguage::English, qApp));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray image = patterned(600);
    QFile imageFile(dir.filePath("app.bin"));
    QVERIFY(imageFile.open(QIODevice::WriteOnly) && imageFile.write(image) == image.size());
    imageFile.close();
    const QString jobPath = dir.filePath("line.bljob");
    QFile job(jobPath);
    QVERIFY(job.open(QIODevice::WriteOnly));
    job.write(QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"app.bin\", "
                             "\"address\": \"0x%1\"}], \"verify\": true, \"serial_number\": "
                             "{\"address\": \"0x%2\", \"format\": \"decimal\", \"width\": %3, "
                             "\"start\": 1, \"counter\": \"line.counter\"}, \"report\": "
                             "\"line.jsonl\"}")
                  .arg(FlashBaseAddress, 0, 16)
                  .arg(SerialAddress, 0, 16)
                  .arg(SerialWidth)
                  .toUtf8());
    job.close();

    std::vector<std::unique_ptr<SimPort>> targets;
    QStringList ports;
    for (int i = 0; i < Sockets; ++i) {
        targets.push_back(std::make_unique<SimPort>());
        SimPort &sim = *targets.back();
        QString error;
        QVERIFY2(sim.open(&error), qPrintable(error));
        sim.setFaults(faultsOf(i));
        sim.start();
        const QString link = dir.filePath(QStringLiteral("ttySocket%1").arg(i));
        QVERIFY2(sim.makeLink(link, &error), qPrintable(error));
        ports << link;
    }

    StationWindow window(jobPath, ports);
    window.resize(1280, 520);
    window.show();
    QSignalSpy loaded(&window, &StationWindow::loaded);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QVERIFY(window.findChild<QLabel *>("stationReport")->text().contains("line.jsonl"));
    window.findChild<QPushButton *>("stationStart")->click();
    // Asked for the operator, batch and work order first.
    QDialog *asked = window.findChild<QDialog *>("stationStartDialog");
    QVERIFY(asked);
    asked->accept();
    QVERIFY(window.isRunning());

    // Each verdict shown, the board is swapped for the next at once.
    const QList<StationTile *> tiles = window.tiles();
    QCOMPARE(tiles.size(), Sockets);
    QVector<int> seen(Sockets, 0);
    QList<QByteArray> held; // the number on every board that passed
    QList<int> wrong;       // sockets where a board passed without its image
    QStringList stateWords;
    auto verdicts = [&] {
        for (int i = 0; i < Sockets; ++i) {
            const int now = tiles[i]->passed() + tiles[i]->failed();
            if (now == seen[i])
                continue;
            seen[i] = now;
            stateWords << tiles[i]->accessibleName();
            if (tiles[i]->state() == StationTile::State::Passed) {
                held << targets[i]->withTarget(
                    [](SimTarget &t) { return t.memory(SerialAddress, SerialWidth); });
                // The image whole around its number.
                QByteArray flash = targets[i]->withTarget(
                    [&image](SimTarget &t) { return t.memory(FlashBaseAddress, image.size()); });
                flash.replace(int(SerialAddress - FlashBaseAddress), SerialWidth,
                              image.mid(int(SerialAddress - FlashBaseAddress), SerialWidth));
                if (flash != image)
                    wrong << i;
            }
            if (now < boards) {
                // The next board 0.05 s after this one is pulled.
                targets[i]->unplug();
                SimPort *target = targets[i].get();
                QTimer::singleShot(50, &window, [target] {
                    QString error;
                    if (!target->replug(&error, SimPort::Replug::NewBoard))
                        qWarning("%s", qPrintable(error));
                });
            }
        }
        return std::all_of(seen.begin(), seen.end(), [boards](int n) { return n >= boards; });
    };
    QVERIFY2(QTest::qWaitFor(verdicts, 120000),
             qPrintable(QStringLiteral("%1 %2 %3 %4: %5 | %6 | %7 | %8")
                            .arg(seen[0])
                            .arg(seen[1])
                            .arg(seen[2])
                            .arg(seen[3])
                            .arg(tiles[0]->accessibleName(), tiles[1]->accessibleName(),
                                 tiles[2]->accessibleName(), tiles[3]->accessibleName())));

    // Words and signs with the colours.
    const QString pass = english ? QStringLiteral("PASS") : QStringLiteral("通过");
    const QString fail = english ? QStringLiteral("FAIL") : QStringLiteral("失败");
    QVERIFY2(tiles[0]->accessibleName().contains(pass), qPrintable(tiles[0]->accessibleName()));
    QVERIFY2(tiles[1]->accessibleName().contains(fail), qPrintable(tiles[1]->accessibleName()));
    QCOMPARE(tiles[0]->passed(), boards);
    QCOMPARE(tiles[1]->failed(), boards);
    QCOMPARE(tiles[3]->passed(), boards);
    // A tenth of the answers lost: most boards pass, and none passes without its image.
    QVERIFY2(tiles[2]->passed() * 2 > boards, qPrintable(tiles[2]->accessibleName()));
    QVERIFY(wrong.isEmpty());
    const QString totals = window.findChild<QLabel *>("stationTotals")->text();
    const int passed =
        tiles[0]->passed() + tiles[1]->passed() + tiles[2]->passed() + tiles[3]->passed();
    QVERIFY2(totals.contains(QString::number(passed)), qPrintable(totals));

    if (!qEnvironmentVariableIsEmpty("BOOTLDR_SCREENSHOT_DIR"))
        window.grab().save(QDir(qEnvironmentVariable("BOOTLDR_SCREENSHOT_DIR"))
                               .filePath(english ? "station-en.png" : "station-zh.png"));

    QSignalSpy stopped(&window, &StationWindow::stopped);
    window.findChild<QPushButton *>("stationStop")->click();
    QVERIFY2(stopped.count() == 1 || stopped.wait(10000),
             qPrintable(tiles[0]->accessibleName() + " | " + tiles[1]->accessibleName() + " | " +
                        tiles[2]->accessibleName() + " | " + tiles[3]->accessibleName()));

    // A record per board; a number on one board only, each passing board holding its own.
    QFile report(dir.filePath("line.jsonl"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), Sockets * boards);
    QSet<QString> onBoards;
    int passRecords = 0;
    for (const QByteArray &line : lines) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        const QString use = record.value("serial_use").toString();
        if (use == "used" || use == "spent") {
            QVERIFY2(!onBoards.contains(record.value("serial_number").toString()),
                     line.constData());
            onBoards.insert(record.value("serial_number").toString());
        }
        passRecords += record.value("exit_code").toInt() == 0 ? 1 : 0;
    }
    QCOMPARE(passRecords, passed);
    QCOMPARE(held.size(), passed);
    QCOMPARE(QSet<QByteArray>(held.begin(), held.end()).size(), held.size());
}

QTEST_MAIN(TestE2eStation)
#include "tst_e2e_station.moc"
