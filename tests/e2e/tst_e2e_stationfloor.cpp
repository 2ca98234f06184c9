// The station window's floor controls on virtual sockets: the sockets chosen from the port list
// (BOOTLDR_PORTS included) and kept for the next time; the operator, batch and work order asked
// as the station starts, prefilled, shown and in the records; a quota that stops the station in
// words; a hook's output in the window's log.

#include "app/dialogs/stationportsdialog.h"
#include "app/dialogs/stationstartdialog.h"
#include "app/stationtile.h"
#include "app/stationwindow.h"
#include "app/uilanguage.h"
#include "protocol/commands.h"
#include "sim/simport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

class TestE2eStationFloor : public QObject
{
    Q_OBJECT

private slots:
    void socketsOperatorAndQuota();
};

namespace
{

void picture(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("BOOTLDR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(
            QStringLiteral("%1-%2.png")
                .arg(name, UiLanguage::fromSystem() == UiLanguage::English ? "en" : "zh")));
}

} // namespace

void TestE2eStationFloor::socketsOperatorAndQuota()
{
    UiLanguage::install(UiLanguage::fromSystem(), qApp);
    QSettings().clear(); // nothing kept from an earlier run
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile image(dir.filePath("app.bin"));
    QVERIFY(image.open(QIODevice::WriteOnly) && image.write(QByteArray(300, '\x33')) == 300);
    image.close();
    const QString jobPath = dir.filePath("line.bljob");
    QFile job(jobPath);
    QVERIFY(job.open(QIODevice::WriteOnly));
    job.write(QStringLiteral("{\"bootldr_job\": 1, \"images\": [{\"file\": \"app.bin\", "
                             "\"address\": \"0x%1\"}], \"report\": \"line.jsonl\"}")
                  .arg(FlashBaseAddress, 0, 16)
                  .toUtf8());
    job.close();
    SimPort targets[2];
    QStringList links;
    for (int i = 0; i < 2; ++i) {
        QString error;
        QVERIFY2(targets[i].open(&error), qPrintable(error));
        targets[i].start();
        links << dir.filePath(QStringLiteral("ttyFloor%1").arg(i));
        QVERIFY2(targets[i].makeLink(links.last(), &error), qPrintable(error));
    }
    qputenv("BOOTLDR_PORTS", links.join(':').toUtf8());
    qputenv("BOOTLDR_OPERATOR", "Wang Fang");

    // Every known port offered; one socket chosen, and kept.
    {
        StationWindow window(jobPath, {});
        QCOMPARE(window.ports(), links); // none chosen yet: every port of BOOTLDR_PORTS
        window.findChild<QPushButton *>("stationSockets")->click();
        auto *dialog = window.findChild<StationPortsDialog *>("stationPortsDialog");
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>("stationPortList");
        // The machine's own ports may be listed too, unticked.
        QCOMPARE(list->findItems(links.at(0), Qt::MatchExactly).size(), 1);
        QCOMPARE(list->findItems(links.at(1), Qt::MatchExactly).size(), 1);
        list->findItems(links.at(0), Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
        picture(dialog, "station-sockets");
        dialog->accept();
        QCOMPARE(window.ports(), QStringList{links.at(1)});
        QCOMPARE(window.tiles().size(), 1);
    }
    StationWindow window(jobPath, {});
    QCOMPARE(window.ports(), QStringList{links.at(1)});
    window.setHooks("echo label for $BOOTLDR_PORT", QString());
    window.resize(900, 500);
    window.show();
    QSignalSpy loaded(&window, &StationWindow::loaded);
    QVERIFY(loaded.wait(10000));
    window.findChild<QSpinBox *>("stationQuota")->setValue(1);
    QVERIFY2(window.findChild<QLabel *>("stationTotals")->text().contains("0 / 1"),
             qPrintable(window.findChild<QLabel *>("stationTotals")->text()));

    // Asked with the environment's operator; the batch typed in.
    window.findChild<QPushButton *>("stationStart")->click();
    auto *asked = window.findChild<StationStartDialog *>("stationStartDialog");
    QVERIFY(asked);
    QCOMPARE(asked->findChild<QLineEdit *>("stationOperator")->text(), "Wang Fang");
    asked->findChild<QLineEdit *>("stationBatch")->setText("B-9");
    picture(asked, "station-start");
    asked->accept();
    QVERIFY(window.isRunning());
    QVERIFY(window.findChild<QLabel *>("stationAssignment")->text().contains("B-9"));

    // One pass, and the station stops by itself, saying why.
    QSignalSpy stopped(&window, &StationWindow::stopped);
    QVERIFY(stopped.wait(20000));
    const QString status = window.findChild<QLabel *>("stationStatus")->text();
    QVERIFY2(status.contains("Quota reached") || status.contains("已达到数量"), qPrintable(status));
    QVERIFY(window.findChild<QLabel *>("stationTotals")->text().contains("1 / 1"));
    QCOMPARE(window.tiles().first()->passed(), 1);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return window.findChild<QPlainTextEdit *>("stationLog")
                ->toPlainText()
                .contains("label for " + links.at(1));
        },
        5000));
    picture(&window, "station-quota");
    QFile report(dir.filePath("line.jsonl"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject record = QJsonDocument::fromJson(lines.first()).object();
    QCOMPARE(record.value("operator").toString(), "Wang Fang");
    QCOMPARE(record.value("batch").toString(), "B-9");
    QCOMPARE(record.value("port").toString(), links.at(1));
    qunsetenv("BOOTLDR_PORTS");
    qunsetenv("BOOTLDR_OPERATOR");
}

QTEST_MAIN(TestE2eStationFloor)
#include "tst_e2e_stationfloor.moc"
