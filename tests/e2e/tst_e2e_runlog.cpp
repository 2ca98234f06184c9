// The run log and the end-of-run summary of the real window on the virtual target: a line per
// run with its port, rate, outcome, retries, bytes and time, a download's images with their
// sizes and CRC-32, the retries said as they happen, the frame trace of the last run as bootldr
// --trace decodes it (keyed payloads never shown), and the log saved whole.

#include "e2efixture.h"

#include "app/runlogpanel.h"
#include "operations/crc32.h"
#include "protocol/commands.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QString RunDone = QStringLiteral("任务运行完成");

QByteArray patterned(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 13 + seed);
    return bytes;
}

QString crcText(const QByteArray &bytes)
{
    return QStringLiteral("CRC-32 0x") +
           QString::number(crc32(bytes), 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

} // namespace

class TestE2eRunLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void downloadSummedUpAndLogged();
    void retriesLogged();
    void traceOfTheLastRunAndSaved();

private:
    QString write(const QString &name, const QByteArray &bytes);
    void add(const QStringList &paths);
    void check(const QString &name, bool on);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<E2eFixture> fixture;
};

void TestE2eRunLog::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestE2eRunLog::cleanup()
{
    fixture.reset();
    dir.reset();
}

QString TestE2eRunLog::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestE2eRunLog::add(const QStringList &paths)
{
    fixture->window().openFileNames = [paths](QWidget *, const QString &, const QString &,
                                              const QString &) { return paths; };
    fixture->click(QStringLiteral("binAddBtn"));
}

void TestE2eRunLog::check(const QString &name, bool on)
{
    auto *box = fixture->widget<QCheckBox>(name);
    if (box->isChecked() != on)
        box->click();
}

// Two images, verified: the status line keeps the summary; the log has the run's line and one
// line per image with the CRC-32 of its bytes.
void TestE2eRunLog::downloadSummedUpAndLogged()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
    const QByteArray boot = patterned(1500, 1);
    const QByteArray app = patterned(5000, 2);
    add({write(QStringLiteral("boot.bin"), boot), write(QStringLiteral("app_0x4000.bin"), app)});
    check(QStringLiteral("verifyCheck"), true);
    check(QStringLiteral("autoBootCheck"), false);
    fixture->click(QStringLiteral("binWriteBtn"));
    QVERIFY(fixture->waitForMessage(RunDone));

    auto *status = fixture->widget<QStatusBar>(QStringLiteral("statusbar"));
    QTRY_VERIFY2(
        status->currentMessage().startsWith(QStringLiteral("烧录完成：2 个镜像 6.3 KiB，")),
        qPrintable(status->currentMessage()));
    QVERIFY(status->currentMessage().endsWith(QStringLiteral("，已校验")));

    const QStringList lines = fixture->window().runLog()->log().lines();
    QCOMPARE(lines.size(), 4); // the date, the run, its two images
    QVERIFY2(lines.at(1).contains(QStringLiteral("  %1 115200  ").arg(fixture->portPath())),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(1).contains(status->currentMessage() + QStringLiteral("；重试 0 次")),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("    boot.bin：FLASH 0x10000000，1.4 KiB（1500 字节），") +
                              crcText(boot));
    QCOMPARE(lines.at(3),
             QStringLiteral("    app_0x4000.bin：FLASH 0x10004000，4.8 KiB（5000 字节），") +
                 crcText(app));
    // The panel, shown later, holds the same.
    fixture->window().setLogShown(true);
    QCOMPARE(fixture->window().runLog()->shownText(), lines.join(QLatin1Char('\n')));
}

// A lost answer: the retry is in the log as it happens, and counted in the run's line.
void TestE2eRunLog::retriesLogged()
{
    SimFaults faults;
    faults.silentRequest = 3; // the second chunk
    fixture = std::make_unique<E2eFixture>(faults);
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
    add({write(QStringLiteral("app.bin"), patterned(3000, 3))});
    check(QStringLiteral("autoBootCheck"), false);
    fixture->click(QStringLiteral("binWriteBtn"));
    QVERIFY(fixture->waitForMessage(RunDone));
    QTRY_VERIFY(fixture->window().runLog()->log().text().contains(QStringLiteral("；重试 1 次")));
    const QString text = fixture->window().runLog()->log().text();
    QVERIFY2(text.contains(QStringLiteral("  重试 1/2：")), qPrintable(text));
}

// The trace of the last run, as bootldr --trace decodes it; a keyed download's payloads never
// shown; the log saved whole with the trace after it.
void TestE2eRunLog::traceOfTheLastRunAndSaved()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
    RunLogPanel *panel = fixture->window().runLog();
    fixture->window().setLogShown(true);
    panel->setTraceWanted(true);
    fixture->typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fixture->click(QStringLiteral("regReadBtn"));
    QVERIFY(fixture->waitForMessage(RunDone));
    panel->showTrace(true);
    QTRY_VERIFY(!panel->isFilling());
    QString shown = panel->shownText();
    QVERIFY2(shown.contains(QStringLiteral("-> handshake  param 0x0000  12 bytes: ")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("<- register-read  param 0x0000  status 0")),
             qPrintable(shown));

    // A keyed download: the chunks' bytes stay out of the trace.
    const QByteArray image(600, '\x00');
    add({write(QStringLiteral("zeros.bin"), image)});
    check(QStringLiteral("autoBootCheck"), false);
    check(QStringLiteral("encFlashCheck"), true);
    fixture->typeInto(QStringLiteral("binEncEdit"), QStringLiteral("5A3C0F11"));
    fixture->click(QStringLiteral("binWriteBtn"));
    QVERIFY(fixture->waitForMessage(RunDone, 2));
    QTRY_VERIFY(panel->shownText().contains(QStringLiteral("-> download")));
    QTRY_VERIFY(!panel->isFilling());
    shown = panel->shownText();
    QVERIFY2(shown.contains(QStringLiteral("more not shown: keyed data")), qPrintable(shown));
    QVERIFY(!shown.contains(QStringLiteral("11 0F 3C 5A")));
    QVERIFY(!shown.contains(QStringLiteral("5A 3C 0F 11")));
    QVERIFY(!shown.contains(QStringLiteral("register-read")));

    const QString path = dir->filePath(QStringLiteral("run.log"));
    QVERIFY(panel->saveTo(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    QVERIFY(text.startsWith(panel->log().text()));
    QVERIFY(text.contains(QStringLiteral("帧跟踪（上次运行）：\n")));
    QVERIFY(text.contains(QStringLiteral("-> download")));
    QVERIFY(!text.contains(QStringLiteral("11 0F 3C 5A")));
}

QTEST_MAIN(TestE2eRunLog)
#include "tst_e2e_runlog.moc"
