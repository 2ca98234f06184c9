// Job files in the window: a job saved from the image list and its options, run by bootldr (in
// this process) on a second virtual target, sends exactly what the window's own download sends;
// a job opened (from the job button's menu, dropped onto the list, or named on the command line)
// replaces the list and its options; a job that does not load changes nothing and says why in the
// status line.

#include "e2efixture.h"
#include "tests/support/testfiles.h"

#include "app/imagelist.h"
#include "app/jobfiles.h"
#include "job/jobdownload.h"
#include "job/jobfile.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "tests/cli/clirunner.h"
#include "tests/operations/imagewriter.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace
{

const QString RunDone = QStringLiteral("任务运行完成");

QByteArray patterned(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 + seed);
    return bytes;
}

// The requests of a download as the target saw them: everything but the handshakes, whose
// number depends on how soon the target answered.
QList<QByteArray> downloadRequests(const QList<QByteArray> &requests)
{
    QList<QByteArray> found;
    for (const QByteArray &request : requests)
        if (FrameView(request).hasHeader() && FrameView(request).code() != Handshake)
            found << request;
    return found;
}

// A frame went again: a handshake came after the run's first frame (a retry reconnects first).
bool retried(const QList<QByteArray> &requests)
{
    bool started = false;
    for (const QByteArray &request : requests) {
        const bool handshake =
            FrameView(request).hasHeader() && FrameView(request).code() == Handshake;
        if (started && handshake)
            return true;
        started = started || !handshake;
    }
    return false;
}

// What a target keeps: its RAM and Flash, and where it was told to start.
QByteArray memoryOf(SimPort &target)
{
    return target.withTarget([](SimTarget &t) {
        const std::optional<quint32> boot = t.bootAddress();
        return t.memory(RamBaseAddress, int(t.behaviour().ramSize)) +
               t.memory(FlashBaseAddress, int(FlashAreaSize)) +
               (boot ? QByteArray::number(*boot) : QByteArray("no start"));
    });
}

// A row of the image list as the window keeps it.
QString rowText(const DownloadImage &image)
{
    return QStringLiteral("%1 0x%2 %3 #%4")
        .arg(image.type)
        .arg(image.address, 0, 16)
        .arg(image.path)
        .arg(image.segment);
}

QStringList rowTexts(const QList<DownloadImage> &images)
{
    QStringList texts;
    for (const DownloadImage &image : images)
        texts << rowText(image);
    return texts;
}

} // namespace

class TestE2eJobs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedJobRunsTheSameBytes_data();
    void savedJobRunsTheSameBytes();
    void openedJobFillsTheList();
    void startAddressKept();
    void droppedJobOpens();
    void jobWithoutItsKeyOpens();
    void unchangedJobSavesTheSame();
    void badJobChangesNothing_data();
    void badJobChangesNothing();
    void saveRefused();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    ImageList *imageList() const { return fixture->window().findChild<ImageList *>(); }
    JobFiles *jobs() const { return fixture->window().jobFiles(); }
    // Adds image files through the add button and waits until rows of them are listed.
    bool addImages(const QStringList &paths, int rows);
    int rowCount() const;
    // Clicks a shown check box until it has the given state.
    bool setChecked(const QString &checkBox, bool checked);
    // One of the job button's menu entries: 0 opens, 1 saves.
    void chooseJobAction(int entry);
    // Opens path through the job button and waits for the outcome; true when it opened.
    bool openJob(const QString &path);
    QString shown() const { return fixture->messages().join(QStringLiteral(" | ")); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<E2eFixture> fixture;
};

void TestE2eJobs::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
    QVERIFY(imageList());
}

void TestE2eJobs::cleanup()
{
    fixture.reset();
    dir.reset();
}

QString TestE2eJobs::writeFile(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir->filePath(name), bytes);
}

int TestE2eJobs::rowCount() const
{
    return int(imageList()->images().size());
}

bool TestE2eJobs::addImages(const QStringList &paths, int rows)
{
    fixture->window().openFileNames = [paths](QWidget *, const QString &, const QString &,
                                              const QString &) { return paths; };
    fixture->click(QStringLiteral("binAddBtn"));
    return QTest::qWaitFor([&] { return rowCount() == rows; }, E2eFixture::DefaultWaitMs);
}

bool TestE2eJobs::setChecked(const QString &checkBox, bool checked)
{
    auto *box = fixture->widget<QCheckBox>(checkBox);
    if (!box->isVisibleTo(&fixture->window()))
        return false;
    if (box->isChecked() != checked)
        fixture->click(checkBox);
    return box->isChecked() == checked;
}

void TestE2eJobs::chooseJobAction(int entry)
{
    auto *button = fixture->widget<QPushButton>(QStringLiteral("jobBtn"));
    QVERIFY(button && button->menu());
    const QString name =
        entry == 0 ? QStringLiteral("openJobAction") : QStringLiteral("saveJobAction");
    QAction *action = nullptr;
    for (QAction *listed : button->menu()->actions())
        if (listed->objectName() == name)
            action = listed;
    QVERIFY(action);
    action->trigger();
}

bool TestE2eJobs::openJob(const QString &path)
{
    QSignalSpy opened(jobs(), &JobFiles::jobOpened);
    jobs()->askJobToOpen = [path](const QString &, const QString &, const QString &) {
        return path;
    };
    fixture->clearMessages();
    chooseJobAction(0);
    // Opened, or refused with a line of its own.
    [[maybe_unused]] const bool ended =
        QTest::qWaitFor([&] { return !opened.isEmpty() || !fixture->messages().isEmpty(); },
                        E2eFixture::DefaultWaitMs);
    return !opened.isEmpty();
}

void TestE2eJobs::savedJobRunsTheSameBytes_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("key");

    QTest::newRow("raw images, verified") << false << true << false << QString();
    QTest::newRow("HEX and raw, started") << true << false << true << QString();
    QTest::newRow("encrypted, verified and started") << true << true << true << "5A3C0F11";
}

void TestE2eJobs::savedJobRunsTheSameBytes()
{
    QFETCH(bool, hex);
    QFETCH(bool, verify);
    QFETCH(bool, start);
    QFETCH(QString, key);

    // Two raw images at the addresses their names give, and a HEX file of two runs in Flash.
    QStringList files = {writeFile(QStringLiteral("boot.bin"), patterned(1500, 1)),
                         writeFile(QStringLiteral("app_0x4000.bin"), patterned(5000, 2))};
    int rows = 2;
    if (hex) {
        QMap<quint64, QByteArray> runs;
        runs.insert(FlashBaseAddress + 0x8000, patterned(700, 3));
        runs.insert(FlashBaseAddress + 0x9000, patterned(300, 4));
        files << writeFile(QStringLiteral("tables.hex"), writeIntelHex(runs));
        rows += 2;
    }
    QVERIFY(addImages(files, rows));
    QVERIFY(setChecked(QStringLiteral("verifyCheck"), verify));
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), start));
    QVERIFY(setChecked(QStringLiteral("encFlashCheck"), !key.isEmpty()));
    if (!key.isEmpty())
        fixture->typeInto(QStringLiteral("binEncEdit"), key);

    // Saved through the job button; the name gets the job extension.
    const QString jobPath = dir->filePath(QStringLiteral("line.bljob"));
    jobs()->askJobToSave = [this](const QString &, const QString &, const QString &) {
        return dir->filePath(QStringLiteral("line"));
    };
    fixture->clearMessages();
    QSignalSpy saved(jobs(), &JobFiles::jobSaved);
    chooseJobAction(1);
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toString(), jobPath);
    QVERIFY2(QFile::exists(jobPath), qPrintable(shown()));
    QVERIFY2(fixture->messages().value(0).startsWith(QStringLiteral("作业已保存：line.bljob")),
             qPrintable(shown()));
    QFile savedFile(jobPath);
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    const QByteArray text = savedFile.readAll();
    if (!key.isEmpty()) {
        // Never the key: the variable bootldr reads it from, and the status line says so.
        QVERIFY(!text.contains(key.toLatin1()) && !text.contains(key.toLower().toLatin1()));
        QVERIFY(text.contains("\"BOOTLDR_KEY\""));
        QVERIFY2(fixture->messages().value(0).contains(QStringLiteral("BOOTLDR_KEY")),
                 qPrintable(shown()));
    } else {
        QVERIFY(!text.contains("\"key\""));
    }

    // The window's own download.
    fixture->clearMessages();
    fixture->click(QStringLiteral("binWriteBtn"));
    QVERIFY2(fixture->waitForMessage(RunDone), qPrintable(shown()));
    const QList<QByteArray> fromWindow = downloadRequests(fixture->requests());

    // bootldr run of the saved job, on a target of its own.
    SimPort line;
    QVERIFY(startTarget(line));
    CliRunner bootldr;
    if (!key.isEmpty())
        bootldr.environment.insert(QStringLiteral("BOOTLDR_KEY"), key);
    const CliRun run =
        bootldr.run({QStringLiteral("-p"), line.slavePath(), QStringLiteral("run"), jobPath});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QByteArray> fromJob = downloadRequests(requestsSeen(line));

    QVERIFY(!fromWindow.isEmpty());
    QVERIFY(memoryOf(line) == memoryOf(fixture->target()));
    // Frame for frame, unless a busy machine made one of them go again.
    if (retried(fixture->requests()) || retried(requestsSeen(line))) {
        qWarning("a frame went again: only the targets' memories were compared");
        return;
    }
    QCOMPARE(fromJob.size(), fromWindow.size());
    for (int i = 0; i < fromWindow.size(); ++i)
        QVERIFY2(fromJob.at(i) == fromWindow.at(i), qPrintable(QString::number(i)));
    const bool booted = FrameView(fromWindow.last()).code() == Boot;
    QCOMPARE(booted, start);
    int reads = 0;
    for (const QByteArray &request : fromWindow)
        reads += FrameView(request).code() == Read ? 1 : 0;
    QCOMPARE(reads > 0, verify);
}

void TestE2eJobs::openedJobFillsTheList()
{
    // A job as an engineer writes it: a HEX file whole, one of its runs moved, a raw image.
    QMap<quint64, QByteArray> runs;
    runs.insert(FlashBaseAddress + 0x1000, patterned(600, 5));
    runs.insert(RamBaseAddress + 0x200, patterned(200, 6));
    writeFile(QStringLiteral("fw.hex"), writeIntelHex(runs));
    writeFile(QStringLiteral("data.bin"), patterned(900, 7));
    const QString jobPath = writeFile(QStringLiteral("bench.bljob"), R"({
    "bootldr_job": 1,
    "description": "bench",
    "images": [
        {"file": "fw.hex"},
        {"file": "data.bin", "address": "0x10020000"}
    ],
    "verify": true,
    "start": true,
    "retries": 4
})");
    // Something listed already is replaced.
    QVERIFY(addImages({writeFile(QStringLiteral("old.bin"), patterned(100, 8))}, 1));

    QVERIFY2(openJob(jobPath), qPrintable(shown()));
    const JobDownload expected = JobDownload::load(jobPath, QProcessEnvironment());
    QVERIFY2(expected.ok(), qPrintable(expected.error()));
    QCOMPARE(rowTexts(imageList()->images()), rowTexts(expected.images()));
    QCOMPARE(rowCount(), 3);
    QVERIFY2(shown().contains(QStringLiteral("作业已打开：bench.bljob")), qPrintable(shown()));
    // Its options, on the tab of its first image.
    QVERIFY(fixture->widget<QAbstractButton>(QStringLiteral("ramBtn"))->isChecked());
    QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("verifyCheck"))->isChecked());
    QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("autoBootCheck"))->isChecked());

    // Saved again, the job keeps what the window does not show.
    const QString again = dir->filePath(QStringLiteral("again.bljob"));
    QSignalSpy saved(jobs(), &JobFiles::jobSaved);
    jobs()->saveJob(again);
    QTRY_COMPARE(saved.count(), 1);
    QFile file(again);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const JobFile::Parsed reread = JobFile::parse(file.readAll(), again);
    QVERIFY2(reread.ok(), qPrintable(reread.error));
    QCOMPARE(reread.job.description, QStringLiteral("bench"));
    QCOMPARE(reread.job.retries, 4);
    QCOMPARE(reread.job.images, expected.job().images);
}

void TestE2eJobs::startAddressKept()
{
    // An application behind a boot area starts past its type's base: the window starts it
    // there too, and saves the address again.
    writeFile(QStringLiteral("app.bin"), patterned(300, 15));
    const QString jobPath = writeFile(QStringLiteral("behind.bljob"), R"({
    "bootldr_job": 1,
    "images": [{"file": "app.bin", "address": "0x10000400"}],
    "start": "0x10000400"
})");
    QVERIFY2(openJob(jobPath), qPrintable(shown()));
    QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("autoBootCheck"))->isChecked());
    const std::optional<DownloadOptions> options = imageList()->downloadOptions();
    QVERIFY(options && options->bootAddress);
    QCOMPARE(*options->bootAddress, quint32(0x10000400));

    const QString again = dir->filePath(QStringLiteral("behind-again.bljob"));
    QSignalSpy saved(jobs(), &JobFiles::jobSaved);
    jobs()->saveJob(again);
    QTRY_COMPARE(saved.count(), 1);
    QFile file(again);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const JobFile::Parsed reread = JobFile::parse(file.readAll(), again);
    QVERIFY2(reread.ok(), qPrintable(reread.error));
    QVERIFY(reread.job.start);
    QCOMPARE(reread.job.startAddress.value_or(0), quint32(0x10000400));

    // Another type's tab shows its own options row: without a RAM image, no start.
    fixture->click(QStringLiteral("ramBtn"));
    const std::optional<DownloadOptions> onRam = imageList()->downloadOptions();
    QVERIFY(onRam);
    QVERIFY(!onRam->bootAddress);
}

void TestE2eJobs::droppedJobOpens()
{
    writeFile(QStringLiteral("a.bin"), patterned(400, 9));
    const QString jobPath = writeFile(QStringLiteral("drop.bljob"), R"({
    "bootldr_job": 1,
    "images": [{"file": "a.bin", "address": "0x10000000"}]
})");
    QSignalSpy opened(jobs(), &JobFiles::jobOpened);
    auto *list = fixture->widget<QTableView>(QStringLiteral("binsTable"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(jobPath)});
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(rowCount(), 1);
    QCOMPARE(imageList()->images().first().path, dir->filePath(QStringLiteral("a.bin")));

    // Named outside the window (its command line, a file manager), a job opens the same way.
    QVERIFY(addImages({writeFile(QStringLiteral("b.bin"), patterned(100, 14))}, 2));
    fixture->window().openImageFiles({jobPath});
    QTRY_COMPARE(opened.count(), 2);
    QCOMPARE(rowCount(), 1);
}

void TestE2eJobs::jobWithoutItsKeyOpens()
{
    writeFile(QStringLiteral("a.bin"), patterned(400, 10));
    const QString jobPath = writeFile(QStringLiteral("keyed.bljob"), R"({
    "bootldr_job": 1,
    "images": [{"file": "a.bin", "address": "0x10000000"}],
    "key": {"env": "BOOTLDR_TEST_KEY_THAT_IS_NOT_SET"}
})");
    qunsetenv("BOOTLDR_TEST_KEY_THAT_IS_NOT_SET");
    QVERIFY2(openJob(jobPath), qPrintable(shown()));
    QCOMPARE(rowCount(), 1);
    // Encryption stays chosen, the key is asked for, and the line says where it was looked for.
    QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("encFlashCheck"))->isChecked());
    QVERIFY(fixture->widget<QLineEdit>(QStringLiteral("binEncEdit"))->text().isEmpty());
    QVERIFY2(shown().contains(QStringLiteral("key.env")), qPrintable(shown()));

    // With the variable set, its key is the window's.
    qputenv("BOOTLDR_TEST_KEY_THAT_IS_NOT_SET", "0x1234abcd");
    QVERIFY2(openJob(jobPath), qPrintable(shown()));
    qunsetenv("BOOTLDR_TEST_KEY_THAT_IS_NOT_SET");
    auto *keyEdit = fixture->widget<QLineEdit>(QStringLiteral("binEncEdit"));
    QCOMPARE(keyEdit->text(), QStringLiteral("1234ABCD"));
    // Masked, with where it comes from.
    QCOMPARE(keyEdit->echoMode(), QLineEdit::Password);
    QVERIFY2(keyEdit->toolTip().contains(QStringLiteral("BOOTLDR_TEST_KEY_THAT_IS_NOT_SET")),
             qPrintable(keyEdit->toolTip()));
    QCOMPARE(keyEdit->accessibleDescription(), keyEdit->toolTip());
}

void TestE2eJobs::unchangedJobSavesTheSame()
{
    // Opened, another tab looked at, saved again as it was: the same keys and values.
    writeFile(QStringLiteral("boot.bin"), patterned(200, 21));
    const QByteArray app = patterned(300, 22);
    writeFile(QStringLiteral("app.bin"), app);
    writeFile(QStringLiteral("line.key"), "5A5AA5A5\n");
    // With what the window does not show: a file's pin, the identity read, the erase.
    const QString started =
        writeFile(QStringLiteral("started.bljob"),
                  QString(R"({
    "bootldr_job": 1,
    "images": [
        {"file": "app.bin", "address": "0x10000000", "sha256": "%1"},
        {"file": "boot.bin", "address": "0x00001000"}
    ],
    "identity": {"memory": "0x1F800000", "length": 12},
    "erase": "images",
    "verify": true,
    "start": "0x10000000",
    "retries": 3,
    "serial_number": {"address": "0x10007000", "format": "u32le", "start": 100,
                      "counter": "whole.counter"}
})")
                      .arg(QString::fromLatin1(
                          QCryptographicHash::hash(app, QCryptographicHash::Sha256).toHex()))
                      .toUtf8());
    // Its first image in RAM, with a key file: the key's source is never dropped.
    const QString keyed = writeFile(QStringLiteral("keyed-ram.bljob"), R"({
    "bootldr_job": 1,
    "images": [{"file": "boot.bin", "address": "0x00001000"}],
    "key": {"file": "line.key"}
})");
    auto parsed = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? JobFile::parse(file.readAll(), path)
                                              : JobFile::Parsed();
    };
    QSignalSpy saved(jobs(), &JobFiles::jobSaved);
    int saves = 0;
    for (const QString &jobPath : {started, keyed}) {
        QVERIFY2(openJob(jobPath), qPrintable(shown()));
        fixture->click(QStringLiteral("ramBtn"));
        const QString again = jobPath + QStringLiteral(".again.bljob");
        jobs()->saveJob(again);
        ++saves;
        QTRY_COMPARE(saved.count(), saves);
        const JobFile::Parsed before = parsed(jobPath);
        const JobFile::Parsed after = parsed(again);
        QVERIFY2(after.ok(), qPrintable(after.error));
        QVERIFY(before.ok());
        QCOMPARE(after.job.startAddress, before.job.startAddress);
        QCOMPARE(after.job.keyFile, before.job.keyFile);
        QVERIFY(after.job == before.job);
    }
    QCOMPARE(fixture->widget<QLineEdit>(QStringLiteral("binEncEdit"))->echoMode(),
             QLineEdit::Password);

    // A row added: the rows are the window's, the start and the key's source still the job's.
    QVERIFY2(openJob(started), qPrintable(shown()));
    fixture->click(QStringLiteral("ramBtn"));
    QVERIFY(addImages({writeFile(QStringLiteral("more.bin"), patterned(64, 23))}, 3));
    const QString changed = dir->filePath(QStringLiteral("started-more.bljob"));
    jobs()->saveJob(changed);
    ++saves;
    QTRY_COMPARE(saved.count(), saves);
    const JobFile::Parsed more = parsed(changed);
    QVERIFY2(more.ok(), qPrintable(more.error));
    QCOMPARE(more.job.images.size(), 3);
    QCOMPARE(more.job.startAddress, std::optional<quint32>(0x10000000));
    QVERIFY(more.job.serialNumber == parsed(started).job.serialNumber);
    QCOMPARE(more.job.images.first().sha256, parsed(started).job.images.first().sha256);
    QVERIFY(more.job.identity == parsed(started).job.identity);
    QCOMPARE(int(more.job.erase), int(EraseScope::Images));
}

void TestE2eJobs::badJobChangesNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("said");

    QTest::newRow("unknown key") << QByteArray(R"({
    "bootldr_job": 1,
    "images": [{"file": "a.bin", "address": "0x10000000"}],
    "verfy": true
})") << "bad.bljob 第 4 行：未知的键 verfy";
    QTest::newRow("missing image") << QByteArray(R"({
    "bootldr_job": 1,
    "images": [{"file": "gone.bin", "address": "0x10000000"}]
})") << "bad.bljob 第 3 行";
    QTest::newRow("not JSON") << QByteArray("{\"bootldr_job\": 1,\n\"images\": [") << "bad.bljob";
}

void TestE2eJobs::badJobChangesNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, said);

    writeFile(QStringLiteral("a.bin"), patterned(400, 11));
    QVERIFY(addImages({writeFile(QStringLiteral("kept.bin"), patterned(100, 12))}, 1));
    QVERIFY(setChecked(QStringLiteral("verifyCheck"), true));
    const QStringList before = rowTexts(imageList()->images());

    QVERIFY(!openJob(writeFile(QStringLiteral("bad.bljob"), text)));
    QVERIFY2(fixture->messages().value(0).contains(said), qPrintable(shown()));
    QCOMPARE(rowTexts(imageList()->images()), before);
    QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("verifyCheck"))->isChecked());
}

// A job that cannot be written says so; an empty list has no job to save.
void TestE2eJobs::saveRefused()
{
    QSignalSpy saved(jobs(), &JobFiles::jobSaved);
    fixture->clearMessages();
    jobs()->saveJob(dir->filePath(QStringLiteral("empty.bljob")));
    QCOMPARE(fixture->messages().value(0), QStringLiteral("列表中没有镜像，没有可保存的作业"));

    QVERIFY(addImages({writeFile(QStringLiteral("a.bin"), patterned(100, 13))}, 1));
    fixture->clearMessages();
    jobs()->saveJob(dir->filePath(QStringLiteral("missing/line.bljob")));
    QVERIFY(
        QTest::qWaitFor([&] { return !fixture->messages().isEmpty(); }, E2eFixture::DefaultWaitMs));
    QVERIFY2(fixture->messages().first().startsWith(QStringLiteral("作业未保存：")),
             qPrintable(shown()));
    QCOMPARE(saved.count(), 0);
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("missing/line.bljob"))));
}

QTEST_MAIN(TestE2eJobs)
#include "tst_e2e_jobs.moc"
