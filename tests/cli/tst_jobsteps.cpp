// bootldr run's steps around a job's images on virtual targets: the device's identity read first
// (into the PASS or FAIL line, the JSON event and the record, of a failed board too), the Flash
// blocks the images cover erased before the download and no others, or all of Flash; a pinned
// image whose file changed refusing the job before anything is sent.

#include "clirunner.h"

#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

constexpr quint32 ImageAddress = FlashBaseAddress + 0x1800; // the upper half of block 1
constexpr int ImageSize = 0x1000;                           // on into the lower half of block 2
constexpr quint32 IdentityAddress = OtpBaseAddress + 0x40;
constexpr int FilledBlocks = 4; // the Flash blocks a board comes with written (to zeros)
constexpr quint32 PresetRegister = 0x40000000; // the virtual target's register read 0x0000ABCD

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + 5) & 0xFF);
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> withoutHandshakes(const QList<QByteArray> &requests)
{
    QList<QByteArray> rest;
    for (const QByteArray &request : requests)
        if (FrameView(request).code() != Handshake)
            rest << request;
    return rest;
}

} // namespace

class TestJobSteps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identityThenEraseOfTheImagesBlocks();
    void eraseAllAndRegisterIdentity();
    void changedFileRefusedBeforeAnythingIsSent();

private:
    QString job(const QString &name, const QString &pin, const QString &steps);
    // A board with Flash blocks written and an identity in OTP; started, or a failed check.
    bool startBoard(SimPort &sim, const SimFaults &faults = SimFaults());
    // What Flash holds after the download: the board's written blocks erased or not.
    QByteArray flashAfter(bool eraseAll) const;

    QTemporaryDir dir;
    CliRunner runner;
    QByteArray image;
    QByteArray identity = QByteArray::fromHex("C0FFEE0102"); // not whole words
};

void TestJobSteps::initTestCase()
{
    QVERIFY(dir.isValid());
    image = pattern(ImageSize);
    QFile file(dir.filePath("app.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
}

QString TestJobSteps::job(const QString &name, const QString &pin, const QString &steps)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    const QByteArray text = QStringLiteral("{\n"
                                           "    \"bootldr_job\": 1,\n"
                                           "    \"images\": [{\"file\": \"app.bin\", \"address\": "
                                           "\"0x%1\", \"sha256\": \"%2\"}],\n"
                                           "    %3,\n"
                                           "    \"verify\": true\n"
                                           "}\n")
                                .arg(ImageAddress, 0, 16)
                                .arg(pin, steps)
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool TestJobSteps::startBoard(SimPort &sim, const SimFaults &faults)
{
    if (!startTarget(sim, faults))
        return false;
    sim.withTarget([this](SimTarget &t) {
        t.writeMemory(FlashBaseAddress, QByteArray(FilledBlocks * int(FlashBlockSize), '\0'));
        t.writeMemory(FlashBaseAddress + FlashAreaSize - FlashBlockSize,
                      QByteArray(int(FlashBlockSize), '\0'));
        t.writeMemory(IdentityAddress, identity);
        return true;
    });
    return true;
}

QByteArray TestJobSteps::flashAfter(bool eraseAll) const
{
    QByteArray flash(int(FlashAreaSize), char(0xFF));
    if (!eraseAll) {
        // Blocks 0 and 3 and the last hold no image byte: left as they were.
        flash.replace(0, int(FlashBlockSize), QByteArray(int(FlashBlockSize), '\0'));
        flash.replace(3 * int(FlashBlockSize), int(FlashBlockSize),
                      QByteArray(int(FlashBlockSize), '\0'));
        flash.replace(int(FlashAreaSize - FlashBlockSize), int(FlashBlockSize),
                      QByteArray(int(FlashBlockSize), '\0'));
    }
    flash.replace(int(ImageAddress - FlashBaseAddress), image.size(), image);
    return flash;
}

void TestJobSteps::identityThenEraseOfTheImagesBlocks()
{
    // The pin in upper case: either case is the same digest.
    const QString pin = QString::fromLatin1(
        QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex().toUpper());
    const QString path =
        job("images.bljob", pin,
            QStringLiteral("\"identity\": {\"memory\": \"0x%1\", \"length\": %2},\n"
                           "    \"erase\": \"images\"")
                .arg(IdentityAddress, 0, 16)
                .arg(identity.size()));
    const QString report = dir.filePath("images.jsonl");
    SimPort good;
    SimPort refusing; // takes the identity read and the erase, refuses the first chunk
    SimFaults faults;
    faults.errorCommand = Download;
    QVERIFY(startBoard(good));
    QVERIFY(startBoard(refusing, faults));
    const CliRun run = runner.run(
        {"-p", good.slavePath(), "-p", refusing.slavePath(), "run", path, "--report", report});
    QCOMPARE(run.exitCode, 1);

    // What the run will do, in the order it does it.
    QVERIFY2(run.err.contains(QStringLiteral("Identity: read 5 bytes from 0x1F800040\n"
                                             "Erase: 2 Flash blocks the images cover\n")),
             qPrintable(run.err));
    // The identity first, then one erase of the two blocks, then the image.
    const QList<QByteArray> requests = withoutHandshakes(requestsSeen(good));
    QVERIFY(requests.size() > 3);
    QCOMPARE(FrameView(requests.at(0)).code(), quint8(Read));
    QCOMPARE(FrameView(requests.at(0)).word(0), std::optional<quint32>(IdentityAddress));
    QCOMPARE(FrameView(requests.at(1)).code(), quint8(Erase));
    QCOMPARE(FrameView(requests.at(1)).word(0),
             std::optional<quint32>(FlashBaseAddress + FlashBlockSize));
    QCOMPARE(FrameView(requests.at(1)).word(1), std::optional<quint32>(2));
    QCOMPARE(FrameView(requests.at(2)).code(), quint8(Download));
    QCOMPARE(good.withTarget(
                 [](SimTarget &t) { return t.memory(FlashBaseAddress, int(FlashAreaSize)); }),
             flashAfter(false));

    // Both boards' identities, the failed one's too: in their lines and records.
    QVERIFY2(run.out.contains(QStringLiteral("======== PASS ======== %1: identity C0FFEE0102;")
                                  .arg(good.slavePath())),
             qPrintable(run.out));
    QVERIFY2(
        run.out.contains(QStringLiteral("######## FAIL ######## %1: ").arg(refusing.slavePath())) &&
            run.out.count(QStringLiteral("identity C0FFEE0102;")) == 2,
        qPrintable(run.out));
    const QList<QByteArray> records = contents(report).trimmed().split('\n');
    QCOMPARE(records.size(), 2);
    for (const QByteArray &line : records)
        QCOMPARE(QJsonDocument::fromJson(line).object().value("device_id").toString(),
                 QStringLiteral("C0FFEE0102"));
}

void TestJobSteps::eraseAllAndRegisterIdentity()
{
    const QString pin =
        QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    const QString path = job("all.bljob", pin,
                             QStringLiteral("\"identity\": {\"register\": \"0x%1\"},\n"
                                            "    \"erase\": \"all\"")
                                 .arg(PresetRegister, 0, 16));
    SimPort sim;
    QVERIFY(startBoard(sim));
    const CliRun run = runner.run({"--json", "-p", sim.slavePath(), "run", path});
    QCOMPARE(run.exitCode, 0);
    bool ok = false;
    const QList<QJsonObject> events = run.events(&ok);
    QVERIFY(ok && !events.isEmpty());
    // The register's value as its digits read.
    QCOMPARE(events.last().value("device_id").toString(), QStringLiteral("0000ABCD"));
    QCOMPARE(
        sim.withTarget([](SimTarget &t) { return t.memory(FlashBaseAddress, int(FlashAreaSize)); }),
        flashAfter(true));
}

void TestJobSteps::changedFileRefusedBeforeAnythingIsSent()
{
    const QByteArray other = QCryptographicHash::hash("an older build", QCryptographicHash::Sha256);
    const QString path = job("changed.bljob", QString::fromLatin1(other.toHex()),
                             QStringLiteral("\"erase\": \"all\""));
    SimPort sim;
    QVERIFY(startTarget(sim));
    const CliRun run = runner.run({"-p", sim.slavePath(), "run", path});
    QCOMPARE(run.exitCode, 2);
    const QByteArray actual = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
    QVERIFY2(run.err.contains(QStringLiteral("changed.bljob line 3: images[0].sha256: app.bin")) &&
                 run.err.contains(QString::fromLatin1(actual.toHex().left(16))) &&
                 run.err.contains(QString::fromLatin1(other.toHex().left(16))),
             qPrintable(run.err));
    QTest::qWait(50);
    QVERIFY(requestsSeen(sim).isEmpty());
}

QTEST_GUILESS_MAIN(TestJobSteps)
#include "tst_jobsteps.moc"
