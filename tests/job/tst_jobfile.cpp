// Job files: refusals that name the key and its line, a job saved and read back, and a job
// turned into the download inputs: images, options and one target's serial number.

#include "job/jobdownload.h"
#include "job/jobfile.h"
#include "operations/download.h"
#include "protocol/commands.h"
#include "tests/operations/imagewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{

// Bytes that differ from place to place, so that data put at a wrong offset shows. At index 251
// with seed 0 the sum is 1757 + 1 = 1758, whose low byte is 222. Another seed gives other bytes at
// the same index, which keeps the test images apart.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return bytes;
}

// A job text of lines: those of the common head (lines 1 to 6: the version, a raw image at
// line 4 and a HEX file at line 5), then the row's lines from line 7, then the closing brace.
QByteArray withHead(const QStringList &lines)
{
    return (QStringList{"{", "    \"bootldr_job\": 1,", "    \"images\": [",
                        "        {\"file\": \"app.bin\", \"address\": \"0x10000000\"},",
                        "        {\"file\": \"fw.hex\"}", "    ],"} +
            lines + QStringList{"}"})
        .join('\n')
        .toUtf8();
}

// A job text whose image list is the row's (lines 4 and 5), with verification at line 7.
QByteArray withImages(const QString &first, const QString &second)
{
    // An entry may itself hold a line break, which adds an image and moves the lines after it down
    // by one.
    return QStringList{"{",
                       "    \"bootldr_job\": 1,",
                       "    \"images\": [",
                       "        " + first + ",",
                       "        " + second,
                       "    ],",
                       "    \"verify\": true",
                       "}"}
        .join('\n')
        .toUtf8();
}

// A job whose serial number has these keys besides its address and counter.
QByteArray serialJob(const QString &keys)
{
    return withHead(
        {"    \"serial_number\": {\"address\": \"0x1007F000\", " + keys + ", \"counter\": \"c\"}"});
}

// A file that cannot be read gives empty bytes instead of an error. The callers notice it by what
// is then missing: no example job, no keys.
QByteArray sourceFile(const char *path)
{
    QFile file(QStringLiteral(BOOTLDR_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text of the manual page as it reads: roff's escapes of '-' and '\\' undone.
QString roffText(QString text)
{
    // The order matters. A page's "\e-" stands for "\-", and if "\e" were undone first, the result
    // would be taken for an escaped hyphen and lose its backslash.
    return text.replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\e"), QStringLiteral("\\"));
}

// The job file's manual page (bootldr-job(5)) as the build installs it, before its fields are
// filled in.
QString jobManualPage()
{
    return QString::fromUtf8(sourceFile("resources/man/bootldr-job.5.in"));
}

// The page's example job.
QByteArray manualExample()
{
    const QString page = jobManualPage();
    // The dot has to match line breaks as the example spans many lines, and the lazy group stops
    // at the first .EE. Without a match the captured text is empty, which schemaAgrees() checks
    // for.
    const QRegularExpression example(QStringLiteral("\\.SH EXAMPLE\\n\\.EX\\n(.*?)\\n\\.EE"),
                                     QRegularExpression::DotMatchesEverythingOption);
    return roffText(example.match(page).captured(1)).toUtf8();
}

} // namespace

// The slots share one temporary folder. initTestCase() puts the image and key files there, and the
// tests only read those; the job files they write have names of their own, beside the images so
// that relative paths find them.
class TestJobFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void savedJobReadsTheSame();
    void imagesAndOptions();
    void serialNumberInThePlan_data();
    void serialNumberInThePlan();
    void keySources();
    void windowListSavedAsJob();
    void largeImageSavedAsJobOpens();
    void schemaAgrees();
    void keysDescribedEverywhere();

private:
    QString write(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    // The bytes of app.bin and of the two runs in fw.hex, kept to compare with what a loaded job
    // holds.
    QByteArray app;
    QByteArray hexRam;
    QByteArray hexFlash;
};

// Creates the folders above the file, replaces a file of the same name and returns the path. The
// file is closed on return, so its bytes can be read at once. A failure ends the whole run, since
// a missing input would otherwise look like a refusal by the loader.
QString TestJobFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestJobFile::initTestCase()
{
    QVERIFY(dir.isValid());
    app = pattern(256);
    hexRam = pattern(40, 1);
    hexFlash = pattern(1500, 2);
    write("app.bin", app);
    // Two runs far apart: segment 0 holds 40 bytes at the start of RAM, segment 1 holds 1500 bytes
    // in Flash. Tests below count on exactly these two, for example when segment 2 has to be
    // refused.
    write("fw.hex",
          writeIntelHex({{RamBaseAddress, hexRam}, {FlashBaseAddress + 0x1000, hexFlash}}));
    write("bad.key", "not a key\n");
    // The second line must be ignored: keySources() expects the number from the first line alone.
    write("good.key", "0x5A5AA5A5\nsecond line\n");
}

// The line expected is that of the faulty member itself. A member that is missing has no line, so
// the refusal names the line where its object opens: 1 for the version, 4 for the first image, 7
// for the serial number.
void TestJobFile::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("names"); // what the refusal must name, parts split by |

    const QString serialHead = "    \"serial_number\": {";
    QTest::newRow("JSON syntax") << withHead({"    \"verify\" true"}) << 7 << "JSON";
    QTest::newRow("not an object") << QByteArray("[1]") << 1 << "JSON 对象";
    QTest::newRow("key given twice")
        << withHead({"    \"verify\": true,", "    \"verify\": false"}) << 8 << "verify";
    QTest::newRow("unknown key") << withHead({"    \"verfy\": true"}) << 7 << "verfy";
    QTest::newRow("other version")
        << withHead({"    \"verify\": true"}).replace("\"bootldr_job\": 1", "\"bootldr_job\": 2")
        << 2 << "bootldr_job";
    QTest::newRow("no version")
        << QByteArray("{\n    \"images\": [{\"file\": \"app.bin\", \"address\": 4096}]\n}") << 1
        << "bootldr_job";
    QTest::newRow("no images") << QByteArray("{\n    \"bootldr_job\": 1,\n    \"images\": []\n}")
                               << 3 << "images";
    // The misspelt key is intended. The refusal gives its full path, with the image's index
    // counted from 0.
    QTest::newRow("unknown image key")
        << withImages("{\"file\": \"app.bin\", \"adress\": \"0x1000\"}", "{\"file\": \"fw.hex\"}")
        << 4 << "images[0].adress";
    QTest::newRow("bad address") << withImages("{\"file\": \"app.bin\", \"address\": \"0x1G\"}",
                                               "{\"file\": \"fw.hex\"}")
                                 << 4 << "images[0].address";
    // 4294967296 is 2 to the power of 32, one more than the largest 32-bit address.
    QTest::newRow("address beyond 32 bits")
        << withImages("{\"file\": \"app.bin\", \"address\": 4294967296}", "{\"file\": \"fw.hex\"}")
        << 4 << "images[0].address";
    QTest::newRow("bad type") << withImages("{\"file\": \"app.bin\", \"address\": 4096}",
                                            "{\"file\": \"fw.hex\", \"type\": \"rom\"}")
                              << 5 << "images[1].type";
    QTest::newRow("bad format") << withImages("{\"file\": \"app.bin\", \"format\": \"bin\"}",
                                              "{\"file\": \"fw.hex\"}")
                                << 4 << "images[0].format";
    QTest::newRow("empty file name")
        << withImages("{\"file\": \"\", \"address\": 4096}", "{\"file\": \"fw.hex\"}") << 4
        << "images[0].file";
    QTest::newRow("bad start") << withHead({"    \"start\": []"}) << 7 << "start";
    QTest::newRow("rate the target lacks")
        << withHead({"    \"fast_baud\": 12345"}) << 7 << "fast_baud";
    QTest::newRow("clock without a rate")
        << withHead({"    \"clock\": \"xtal24m\""}) << 7 << "clock";
    QTest::newRow("too many retries") << withHead({"    \"retries\": 11"}) << 7 << "retries";
    // A job names where the key is found, by an object with a variable or a file, and does not
    // take the key's own text.
    QTest::newRow("a key itself") << withHead({"    \"key\": \"5A5AA5A5\""}) << 7 << "key";
    QTest::newRow("two key sources")
        << withHead({"    \"key\": {\"env\": \"FW_KEY\", \"file\": \"good.key\"}"}) << 7 << "key";
    QTest::newRow("bad variable name")
        << withHead({"    \"key\": {", "        \"env\": \"1X\"", "    }"}) << 8 << "key.env";
    QTest::newRow("serial number without counter")
        << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                     "        \"format\": \"u32le\",", "        \"start\": 1", "    }"})
        << 7 << "serial_number.counter";
    QTest::newRow("serial number format")
        << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                     "        \"format\": \"u16\",", "        \"start\": 1,",
                     "        \"counter\": \"n.counter\"", "    }"})
        << 9 << "serial_number.format";
    QTest::newRow("width of a binary format")
        << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                     "        \"format\": \"u32le\",", "        \"width\": 8,",
                     "        \"start\": 1,", "        \"counter\": \"n.counter\"", "    }"})
        << 10 << "serial_number.width";
    QTest::newRow("text format without width")
        << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                     "        \"format\": \"decimal\",", "        \"start\": 1,",
                     "        \"counter\": \"n.counter\"", "    }"})
        << 7 << "serial_number.width";
    QTest::newRow("start beyond the width")
        << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                     "        \"format\": \"decimal\",", "        \"width\": 2,",
                     "        \"start\": 100,", "        \"counter\": \"n.counter\"", "    }"})
        << 11 << "serial_number.start";
    QTest::newRow("step of zero") << withHead({serialHead, "        \"address\": \"0x1007F000\",",
                                               "        \"format\": \"u32le\",",
                                               "        \"start\": 1,", "        \"step\": 0,",
                                               "        \"counter\": \"n.counter\"", "    }"})
                                  << 11 << "serial_number.step";
    QTest::newRow("report of another kind")
        << withHead({"    \"report\": \"line.txt\""}) << 7 << "report";
    QTest::newRow("erase of another kind")
        << withHead({"    \"erase\": \"flash\""}) << 7 << "erase";
    QTest::newRow("identity of both kinds")
        << withHead({"    \"identity\": {\"register\": 4096, \"memory\": 4096, \"length\": 4}"})
        << 7 << "identity";
    // 257 is one more than the longest read; schemaAgrees() has the 256 that is still accepted.
    QTest::newRow("identity longer than a read may be")
        << withHead({"    \"identity\": {", "        \"memory\": \"0x1F800000\",",
                     "        \"length\": 257", "    }"})
        << 9 << "identity.length";
    // Eight bytes from 0x0FFFFFFE reach 0x10000005, so the read begins just below Flash and ends
    // inside it. The address is blamed, not the length.
    QTest::newRow("identity outside the areas")
        << withHead({"    \"identity\": {", "        \"memory\": \"0x0FFFFFFE\",",
                     "        \"length\": 8", "    }"})
        << 8 << "identity.memory";
    // Valid hexadecimal, but only 4 digits where a SHA-256 pin has 64.
    QTest::newRow("pin that is no digest")
        << withImages("{\"file\": \"app.bin\", \"address\": 4096, \"sha256\": \"12ab\"}",
                      "{\"file\": \"fw.hex\"}")
        << 4 << "images[0].sha256";

    // Refused once the files are read.
    QTest::newRow("raw image without address")
        << withImages("{\"file\": \"app.bin\"}", "{\"file\": \"fw.hex\"}") << 4
        << "images[0].address";
    QTest::newRow("raw image outside the areas")
        << withImages("{\"file\": \"app.bin\", \"address\": \"0x18000000\"}",
                      "{\"file\": \"fw.hex\"}")
        << 4 << "images[0].address";
    QTest::newRow("segment of a raw image")
        << withImages("{\"file\": \"app.bin\", \"address\": 4096, \"segment\": 0}",
                      "{\"file\": \"fw.hex\"}")
        << 4 << "images[0].segment";
    // fw.hex has the segments 0 and 1, so 2 is the first that does not exist.
    QTest::newRow("segment beyond the file")
        << withImages("{\"file\": \"app.bin\", \"address\": 4096}",
                      "{\"file\": \"fw.hex\", \"segment\": 2}")
        << 5 << "images[1].segment";
    // The file has two runs, and one address cannot say where both should go; an address needs a
    // segment beside it.
    QTest::newRow("address of a HEX file without segment")
        << withImages("{\"file\": \"app.bin\", \"address\": 4096}",
                      "{\"file\": \"fw.hex\", \"address\": 8192}")
        << 5 << "images[1].address";
    QTest::newRow("missing image file")
        << withImages("{\"file\": \"gone.bin\", \"address\": 4096}", "{\"file\": \"fw.hex\"}") << 4
        << "gone.bin";
    // app.bin covers 0x10000000 to 0x100000FF. Four bytes from 0x100000FE would lie half inside
    // the image and half behind it.
    QTest::newRow("serial number across an image's end")
        << withHead({serialHead, "        \"address\": \"0x100000FE\",",
                     "        \"format\": \"u32le\",", "        \"start\": 1,",
                     "        \"counter\": \"n.counter\"", "    }"})
        << 8 << "serial_number.address";
    // The first two bytes would be in RAM and the last two in Flash, while a serial number has to
    // lie within one area.
    QTest::newRow("serial number across RAM's end into Flash")
        << withHead({serialHead, "        \"address\": \"0x0FFFFFFE\",",
                     "        \"format\": \"u32le\",", "        \"start\": 1,",
                     "        \"counter\": \"n.counter\"", "    }"})
        << 8 << "serial_number.address";
    QTest::newRow("serial number outside the areas")
        << withHead({serialHead, "        \"address\": \"0x18000000\",",
                     "        \"format\": \"u32le\",", "        \"start\": 1,",
                     "        \"counter\": \"n.counter\"", "    }"})
        << 8 << "serial_number.address";
    // refusals() loads with an empty environment, so this variable is unset whatever the test's
    // own environment holds.
    QTest::newRow("key variable not set")
        << withHead({"    \"key\": {\"env\": \"BOOTLDR_TEST_NO_SUCH_KEY\"}"}) << 7 << "key.env";
    QTest::newRow("key file without a key")
        << withHead({"    \"key\": {\"file\": \"bad.key\"}"}) << 7 << "key.file";
    // A pinned file that is not the one pinned: both digests, shortened.
    const QString appDigest = QString::fromLatin1(
        QCryptographicHash::hash(pattern(256), QCryptographicHash::Sha256).toHex().left(16));
    QTest::newRow("pinned file changed")
        << withImages("{\"file\": \"app.bin\", \"address\": 4096},\n"
                      "        {\"file\": \"app.bin\", \"address\": 8192, \"sha256\": \"" +
                          QString(64, 'F') + "\"}",
                      "{\"file\": \"fw.hex\"}")
        << 5 << "images[1].sha256|app.bin|" + appDigest + "|ffffffffffffffff";
    // Refused where the image is named, as it is read: no larger file than its area holds.
    QTest::newRow("image past the end of Flash")
        << withImages("{\"file\": \"app.bin\", \"address\": \"0x1007FF80\"}",
                      "{\"file\": \"fw.hex\"}")
        << 4 << "Flash";
}

// Every row goes through the full load, so a fault in the text and a fault found only once the
// files are read are checked in the same way: the message has to begin with the file's name and
// line, and to contain each expected part somewhere.
void TestJobFile::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, names);
    // The name is the same for all rows, each replacing the last one's text, because the message
    // is expected to begin with it.
    const QString path = write("refused.bljob", text);
    const JobDownload job = JobDownload::load(path, QProcessEnvironment());
    QVERIFY(!job.ok());
    const QString expected = QStringLiteral("refused.bljob 第 %1 行：").arg(line);
    QVERIFY2(job.error().startsWith(expected), qPrintable(job.error()));
    for (const QString &name : names.split('|'))
        QVERIFY2(job.error().contains(name), qPrintable(job.error()));
}

// Sets the members of a job to values other than their defaults, so that one lost in writing or
// reading makes the comparison fail. The keys, counters and reports folders do not exist: saving
// and parsing work with the paths alone and open none of these files.
void TestJobFile::savedJobReadsTheSame()
{
    Job job;
    // The comma and the quotes check that the text is escaped in the JSON.
    job.description = "Rev C, \"quoted\"";
    job.images = {{dir.filePath("fw.hex"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                  {dir.filePath("fw.hex"), ImageFormat::IntelHex, 1, 0x10004000, Flash},
                  {dir.filePath("app.bin"), ImageFormat::Raw, std::nullopt, 0x1F800000, Otp}};
    job.verify = true;
    job.start = true;
    job.startAddress = 0x10000000;
    job.fastBaud = 1500000;
    job.clockIndex = 2;
    job.retries = 3;
    job.keyFile = dir.filePath("keys/good.key");
    SerialNumber serial;
    serial.address = 0x1007F000;
    serial.format = SerialNumber::Format::U64Le;
    serial.start = 18446744073709551000ULL; // beyond what a JSON number holds exactly
    serial.step = 7;
    serial.counter = dir.filePath("counters/line1.counter");
    job.serialNumber = serial;
    job.report = dir.filePath("reports/line1.jsonl");
    // The job holds the digest as 32 raw bytes, while the file's text has it as 64 hexadecimal
    // digits.
    job.images[2].sha256 = QByteArray(32, '\xA5');
    job.erase = EraseScope::All;
    job.identity = IdentityRead{IdentityRead::Kind::Memory, OtpBaseAddress, 16};

    // One folder below the images, so that a relative path has to climb with "../".
    const QString path = dir.filePath("jobs/saved.bljob");
    QDir().mkpath(dir.filePath("jobs"));
    QCOMPARE(JobFile::save(job, path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Paths relative to the job file, so that the folder can move as a whole.
    QVERIFY2(text.contains("\"file\": \"../fw.hex\""), text.constData());
    // No absolute path may be left anywhere, which covers the key, counter and report files as
    // well as the images.
    QVERIFY(!text.contains(dir.path().toUtf8()));
    const JobFile::Parsed parsed = JobFile::parse(text, path);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.job, job);

    // The same text elsewhere reads the files there.
    const JobFile::Parsed moved = JobFile::parse(text, "/elsewhere/jobs/saved.bljob");
    QVERIFY(moved.ok());
    // "../fw.hex" seen from /elsewhere/jobs is /elsewhere/fw.hex. The folder need not exist, as
    // parsing opens no image.
    QCOMPARE(moved.job.images.first().file, QStringLiteral("/elsewhere/fw.hex"));

    // A window's minimal job: no key, no serial numbers, no report.
    Job plain;
    plain.images = {{dir.filePath("app.bin"), std::nullopt, std::nullopt, 0x1000, std::nullopt}};
    QCOMPARE(JobFile::parse(JobFile::text(plain, path), path).job, plain);
    // The text form takes no length beside a register, as the table in schemaAgrees() shows, so
    // the 4 given here has to come back from the parser by itself for the two jobs to be equal.
    plain.identity = IdentityRead{IdentityRead::Kind::Register, 0x40000000, 4};
    plain.erase = EraseScope::Images;
    QCOMPARE(JobFile::parse(JobFile::text(plain, path), path).job, plain);
}

void TestJobFile::imagesAndOptions()
{
    // The download inputs: every run of the HEX file at its place, a moved run, a raw image typed
    // by its area; the key, the verification and the start.
    qputenv("BOOTLDR_TEST_KEY", "0x01020304");
    // The second entry holds a line break and so brings a third image. The replacement adds the
    // start and the key to the line with the verification.
    const QString path = write(
        "inputs.bljob",
        withImages("{\"file\": \"fw.hex\"}",
                   "{\"file\": \"fw.hex\", \"segment\": 1, \"address\": \"0x10020000\"},\n"
                   "        {\"file\": \"app.bin\", \"address\": \"0x1F800010\"}")
            .replace("\"verify\": true", "\"verify\": true, \"start\": true, \"key\": {\"env\": "
                                         "\"BOOTLDR_TEST_KEY\"}"));
    const JobDownload job = JobDownload::load(path, QProcessEnvironment::systemEnvironment());
    QVERIFY2(job.ok(), qPrintable(job.error()));
    const QList<DownloadImage> &images = job.images();
    // The whole HEX file gives its two runs, the moved run is a third image and the raw file the
    // fourth.
    QCOMPARE(images.size(), 4);
    // The job gives no types; RAM here and OTP for the last image follow from the addresses.
    QCOMPARE(images.at(0).type, quint8(Ram));
    QCOMPARE(images.at(0).address, RamBaseAddress);
    QCOMPARE(*images.at(0).bytes, hexRam);
    QCOMPARE(images.at(1).address, FlashBaseAddress + 0x1000);
    // A run keeps its number within the file, also when it was not asked for by number.
    QCOMPARE(images.at(1).segment, 1);
    QCOMPARE(images.at(2).address, 0x10020000u);
    // Moving a run changes its address only; its bytes are still those of segment 1.
    QCOMPARE(*images.at(2).bytes, hexFlash);
    QCOMPARE(images.at(3).type, quint8(Otp));
    QCOMPARE(*images.at(3).bytes, app);
    QCOMPARE(job.options().key, 0x01020304u);
    QVERIFY(job.options().verify);
    QCOMPARE(job.options().bootAddress, std::optional<quint32>(RamBaseAddress)); // first image's

    // Each file once, with its digest; the job file's own digest.
    QCOMPARE(job.files().size(), 2);
    QFile hex(dir.filePath("fw.hex"));
    QVERIFY(hex.open(QIODevice::ReadOnly));
    QCOMPARE(job.files().first().sha256,
             QCryptographicHash::hash(hex.readAll(), QCryptographicHash::Sha256));
    QCOMPARE(job.sha256().size(), 32);

    // Without serial numbers a target's plan is planDownload's of the same inputs.
    const DownloadPlan plan = job.plan();
    const DownloadPlan direct = planDownload(job.images(), job.options());
    QVERIFY(plan.ok());
    // Equal frames mean the same bytes in the same order, so the job adds nothing of its own to a
    // plain download.
    QCOMPARE(plan.frames, direct.frames);
    QCOMPARE(plan.readBacks.size(), direct.readBacks.size());
    // The variable belongs to the whole process, so it is removed again for the tests that follow.
    qunsetenv("BOOTLDR_TEST_KEY");
}

void TestJobFile::serialNumberInThePlan_data()
{
    QTest::addColumn<QString>("serial"); // the serial_number object's members
    QTest::addColumn<quint64>("value");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ownImage"); // not inside an image

    // Offset 16 of app.bin. The lowest byte goes first, so 0x12345678 becomes 78 56 34 12.
    QTest::newRow("u32le inside the raw image")
        << "\"address\": \"0x10000010\", \"format\": \"u32le\"" << quint64(0x12345678)
        << 0x10000010u << QByteArray::fromHex("78563412") << false;
    QTest::newRow("u64le of its own")
        << "\"address\": \"0x1007F000\", \"format\": \"u64le\"" << quint64(0x0102030405060708ULL)
        << 0x1007F000u << QByteArray::fromHex("0807060504030201") << true;
    // Four bytes into the Flash run of fw.hex. Text formats write ASCII digits, filled with zeros
    // on the left: 1234 at width 8 is 00001234.
    QTest::newRow("decimal in a HEX run")
        << "\"address\": \"0x10001004\", \"format\": \"decimal\", \"width\": 8" << quint64(1234)
        << 0x10001004u << QByteArray("00001234") << false;
    // Hexadecimal digits are written in capitals: 0xABC at width 6 is 000ABC.
    QTest::newRow("hex in OTP") << "\"address\": \"0x1F800000\", \"format\": \"hex\", \"width\": 6"
                                << quint64(0xABC) << 0x1F800000u << QByteArray("000ABC") << true;
    // RAM and OTP reach as far as a target may have them.
    QTest::newRow("u32le in RAM past 64 KiB")
        << "\"address\": \"0x00020000\", \"format\": \"u32le\"" << quint64(7) << 0x00020000u
        << QByteArray::fromHex("07000000") << true;
    // The last byte is at 0xFFFFFFFF. The address just past the end is 2 to the power of 32, which
    // wraps to 0 when it is worked out in 32 bits.
    QTest::newRow("u32le at the end of OTP")
        << "\"address\": \"0xFFFFFFFC\", \"format\": \"u32le\"" << quint64(7) << 0xFFFFFFFCu
        << QByteArray::fromHex("07000000") << true;
}

// Builds the expected images by hand, with the number's bytes written over the image that holds
// its address or added as an image of their own, and compares planDownload() of these with the
// job's plan.
void TestJobFile::serialNumberInThePlan()
{
    QFETCH(QString, serial);
    QFETCH(quint64, value);
    QFETCH(quint32, address);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ownImage);
    // The start of 1 differs from each row's value, so a plan that used the start instead of the
    // number passed to it would fail.
    const QString path = write(
        "serial.bljob",
        withHead({"    \"verify\": true,", "    \"serial_number\": {" + serial +
                                               ", \"start\": 1, \"counter\": \"n.counter\"}"}));
    const JobDownload job = JobDownload::load(path, QProcessEnvironment());
    QVERIFY2(job.ok(), qPrintable(job.error()));

    const DownloadPlan plan = job.plan(value);
    QVERIFY2(plan.ok(), qPrintable(plan.error));
    // The bytes go out in the download, and the verification reads them back.
    const QList<DownloadImage> images = job.images();
    QList<DownloadImage> expected = images;
    if (ownImage) {
        DownloadImage own;
        own.type = memoryTypeAt(address);
        own.address = address;
        own.bytes = bytes;
        // Appended last, because comparing frames also compares their order: the number's own
        // image comes after the job's images.
        expected.append(own);
    } else {
        for (DownloadImage &image : expected) {
            // Signed 64-bit, so that an address below the image gives a negative offset instead of
            // wrapping to a large one. For 0x10000010 in the image at 0x10000000 the offset is 16.
            const qint64 offset = qint64(address) - image.address;
            if (offset >= 0 && offset + bytes.size() <= image.bytes->size())
                image.bytes->replace(int(offset), bytes.size(), bytes);
        }
    }
    DownloadOptions options = job.options();
    QCOMPARE(plan.frames, planDownload(expected, options).frames);
    // Becomes true once a single read-back covers all of the number's bytes and expects exactly
    // these. Read-backs of other ranges are passed over.
    bool readBack = false;
    for (const TaskRun::ReadBack &check : plan.readBacks) {
        const qint64 offset = qint64(address) - check.address;
        if (offset >= 0 && offset + bytes.size() <= check.expected.size())
            readBack = readBack || check.expected.mid(int(offset), bytes.size()) == bytes;
    }
    QVERIFY(readBack);
    // The job's images themselves keep their own bytes for the next target.
    QCOMPARE(job.images().first().bytes, images.first().bytes);

    // A number the format cannot write refuses the plan.
    SerialNumber format = *job.job().serialNumber;
    // A format that uses all 64 bits has no number too large for it, and adding 1 to its largest
    // would wrap to 0. With eight decimal digits the number tried is 100000000.
    if (format.maxValue() < std::numeric_limits<quint64>::max())
        QVERIFY(!job.plan(format.maxValue() + 1).ok());
}

void TestJobFile::keySources()
{
    // From a key file (its first line), relative to the job; never the key in a refusal.
    const QString path = write("keyed.bljob", withHead({"    \"key\": {\"file\": \"good.key\"}"}));
    // The environment is empty, so the key can only have come from the file.
    const JobDownload fromFile = JobDownload::load(path, QProcessEnvironment());
    QVERIFY2(fromFile.ok(), qPrintable(fromFile.error()));
    QCOMPARE(fromFile.options().key, 0x5A5AA5A5u);

    QProcessEnvironment environment;
    // Not a valid key, but with a piece that can be searched for: the refusal must not repeat any
    // of the variable's value.
    environment.insert("FW_KEY", "not-hex-5A5A");
    const JobDownload badVariable = JobDownload::load(
        write("env.bljob", withHead({"    \"key\": {\"env\": \"FW_KEY\"}"})), environment);
    QVERIFY(!badVariable.ok());
    QVERIFY(!badVariable.error().contains("5A5A"));
    // Replaces the value under the same name. It has no 0x, is in small letters and has only four
    // digits, and is still read as hexadecimal.
    environment.insert("FW_KEY", "a5a5");
    const JobDownload goodVariable = JobDownload::load(dir.filePath("env.bljob"), environment);
    QVERIFY2(goodVariable.ok(), qPrintable(goodVariable.error()));
    QCOMPARE(goodVariable.options().key, 0xA5A5u);
}

// Turns five rows into a job, saves it and loads it again, and expects the same five rows and the
// same frames. In between, it checks what the job holds and that the key is not in the text.
void TestJobFile::windowListSavedAsJob()
{
    // The window's rows: a HEX file whole, one of its runs again elsewhere, a raw image in OTP and
    // one typed against its area.
    const QString hex = dir.filePath("fw.hex");
    const QString raw = dir.filePath("app.bin");
    // The first two rows are both runs of fw.hex at their own addresses, so the job can name the
    // file once. The third is segment 1 at another address and needs an entry of its own.
    const QList<DownloadImage> rows = {
        {Ram, RamBaseAddress, hex, std::nullopt, ImageFormat::IntelHex, 0},
        {Flash, FlashBaseAddress + 0x1000, hex, std::nullopt, ImageFormat::IntelHex, 1},
        {Flash, 0x10030000, hex, std::nullopt, ImageFormat::IntelHex, 1},
        {Otp, OtpBaseAddress, raw, std::nullopt, ImageFormat::Raw, 0},
        {Ram, 0x2000, raw, std::nullopt, ImageFormat::Raw, 0},
    };
    DownloadOptions options;
    options.verify = true;
    options.bootAddress = FlashBaseAddress;
    options.key = 0x13579BDF;

    Job job;
    job.keyVariable = "FW_KEY"; // kept: the window's save changes only what it shows
    // Pins stay with the files the rows still name; a replaced file's pin goes with it.
    const QByteArray pin(32, '\x11');
    // The state before saving: a pinned HEX file that the rows still use, and a pinned file that
    // they no longer name.
    job.images = {{hex, std::nullopt, std::nullopt, std::nullopt, std::nullopt, pin},
                  {dir.filePath("old.bin"), std::nullopt, std::nullopt, 0x2000, std::nullopt, pin}};
    QStringList unpinned;
    QCOMPARE(JobDownload::describe(job, rows, options, &unpinned), QString());
    QCOMPARE(unpinned, QStringList{"old.bin"});
    // Five rows give four entries, because the first two rows became one.
    QCOMPARE(job.images.size(), 4);
    QCOMPARE(job.images.at(0).sha256, pin);
    // The pin belongs to the file and not to one entry, so the second entry for fw.hex gets it
    // too, although the job had only one before.
    QCOMPARE(job.images.at(1).sha256, pin);
    QVERIFY(job.images.at(2).sha256.isEmpty());
    // Cleared so that the comparisons below need not repeat the pin, and because it is made up:
    // loading compares a pin with the file's real digest and would refuse the job.
    for (JobImage &image : job.images)
        image.sha256.clear();
    // Only the file is named: with no segment and no address, all runs stay where the HEX file
    // puts them.
    QCOMPARE(job.images.at(0),
             (JobImage{hex, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    QCOMPARE(job.images.at(1), (JobImage{hex, std::nullopt, 1, 0x10030000, std::nullopt}));
    // Format and type are left out, as loading finds both again from the file and the address.
    QCOMPARE(job.images.at(2),
             (JobImage{raw, std::nullopt, std::nullopt, OtpBaseAddress, std::nullopt}));
    QCOMPARE(job.images.at(3), (JobImage{raw, std::nullopt, std::nullopt, 0x2000, std::nullopt}));

    const QString path = dir.filePath("window.bljob");
    QCOMPARE(JobFile::save(job, path), QString());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // Looks for the key in hexadecimal and in decimal, since either form would give it away.
    QVERIFY(!text.contains("13579") && !text.contains(QByteArray::number(0x13579BDF)));

    // Loaded again: the same rows and options, the key from where the job says.
    QProcessEnvironment environment;
    environment.insert("FW_KEY", "13579BDF");
    const JobDownload loaded = JobDownload::load(path, environment);
    QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
    // The entry for the whole HEX file opens into its two runs again, which brings four entries
    // back to five rows.
    QCOMPARE(loaded.images().size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const DownloadImage &got = loaded.images().at(i);
        QCOMPARE(got.type, rows.at(i).type);
        QCOMPARE(got.address, rows.at(i).address);
        QCOMPARE(got.path, rows.at(i).path);
        QCOMPARE(got.format, rows.at(i).format);
        QCOMPARE(got.segment, rows.at(i).segment);
    }
    QCOMPARE(loaded.options().verify, options.verify);
    QCOMPARE(loaded.options().bootAddress, options.bootAddress);
    // Built from the saved job on one side and from the window's rows on the other. The key takes
    // part on both sides: from the variable in the job, from the options for the rows.
    QCOMPARE(loaded.plan().frames, planDownload(rows, options).frames);
}

// One rule for a raw image's size: what a download from the window takes, a job saved from the
// window holds, and that job loads as bootldr run loads it.
void TestJobFile::largeImageSavedAsJobOpens()
{
    // 16 MiB, which is 16777216 bytes, all in one raw image at the start of RAM.
    const QByteArray big(16 * 1024 * 1024, '\x5a');
    const QString raw = write("ram16m.bin", big);
    const QList<DownloadImage> rows = {
        {Ram, RamBaseAddress, raw, std::nullopt, ImageFormat::Raw, 0}};
    // Planned straight from the rows first, so that a refusal by the download itself is not
    // mistaken for one by the job file.
    const DownloadPlan direct = planDownload(rows, DownloadOptions());
    QVERIFY2(direct.ok(), qPrintable(direct.error));

    Job job;
    QCOMPARE(JobDownload::describe(job, rows, DownloadOptions()), QString());
    const QString path = dir.filePath("ram16m.bljob");
    QCOMPARE(JobFile::save(job, path), QString());
    const JobDownload loaded = JobDownload::load(path, QProcessEnvironment());
    QVERIFY2(loaded.ok(), qPrintable(loaded.error()));
    QCOMPARE(loaded.images().size(), 1);
    QCOMPARE(loaded.images().first().bytes->size(), big.size());
    QCOMPARE(loaded.plan().frames.size(), direct.frames.size());
}

void TestJobFile::schemaAgrees()
{
    // One table of jobs, good and bad, that the checked-in schema and the loader judge alike:
    // the README's and the manual page's example jobs, a saved job, and the shapes, number
    // rules and names that a job may or may not have. (A serial number's start beyond what a
    // text format's width can write is the loader's alone: the schema cannot relate the two.)
    QProcess probe;
    probe.start("python3", {"-c", "import jsonschema"});
    // waitForFinished() also returns false when python3 cannot be started, so a missing
    // interpreter and a missing module both lead to the skip.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        QSKIP("python3 with jsonschema (Debian: python3-jsonschema) is not installed");

    QFile readme(QStringLiteral(BOOTLDR_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The marker comment in the README picks out the right code block. It has to stay directly
    // before the block, with nothing but blanks or line breaks between them.
    const QRegularExpression example("<!-- example job -->\\s*```json\\n(.*?)```",
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = example.match(text);
    QVERIFY2(match.hasMatch(), "the README has no example job");
    const QByteArray readmeJob = match.captured(1).toUtf8();
    const JobFile::Parsed parsed = JobFile::parse(readmeJob, dir.filePath("example.bljob"));
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));

    const QByteArray manualJob = manualExample();
    QVERIFY2(!manualJob.isEmpty(), "bootldr-job(5) has no example job");
    const JobFile::Parsed fromManual = JobFile::parse(manualJob, dir.filePath("manual.bljob"));
    QVERIFY2(fromManual.ok(), qPrintable(fromManual.error));

    // Each pair is a job's text and whether it is valid. Many sit on both sides of a limit:
    // "4294967295" is the largest 32-bit number and "4294967296" is refused; "0x0FFFFFFFF" has
    // nine digits but the same value as 0xFFFFFFFF and is accepted. 18014398509481984 is 2 to the
    // power of 54, beyond the whole numbers that a JSON reader using doubles holds exactly, so as
    // a bare number it is refused even for u64le.
    const QList<QPair<QByteArray, bool>> jobs = {
        {readmeJob, true},
        {manualJob, true},
        {JobFile::text(parsed.job, dir.filePath("example.bljob")), true},
        {withHead({"    \"verfy\": true"}), false},
        {withHead({"    \"key\": \"5A5AA5A5\""}), false},
        {withHead({"    \"retries\": 11"}), false},
        {withHead({"    \"clock\": \"xtal24m\""}), false},
        {withHead({"    \"report\": \"line.txt\""}), false},
        {withHead({"    \"report\": \"line.SQLite\""}), true},
        {withHead({"    \"serial_number\": {\"address\": 4096, \"format\": \"decimal\", "
                   "\"start\": 1, \"counter\": \"c\"}"}),
         false},
        {withImages("{\"file\": \"app.bin\", \"adress\": \"0x1000\"}", "{\"file\": \"fw.hex\"}"),
         false},
        // One number rule: decimal (leading zeros change nothing) or 0x hexadecimal.
        {withHead({"    \"start\": \"0001000\""}), true},
        {withHead({"    \"start\": \" 0x10000000 \""}), true},
        {withHead({"    \"start\": \"4294967295\""}), true},
        {withHead({"    \"start\": \"4294967296\""}), false},
        {withHead({"    \"start\": \"0x100000000\""}), false},
        {withHead({"    \"start\": \"0b1000\""}), false},
        {withHead({"    \"start\": \"1A00\""}), false},
        {withHead({"    \"start\": \"yes\""}), false},
        {withHead({"    \"start\": 4096.0"}), true},
        {withImages("{\"file\": \"app.bin\", \"address\": \"1000h\"}", "{\"file\": \"fw.hex\"}"),
         false},
        {serialJob("\"format\": \"u64le\", \"start\": \"18446744073709551615\""), true},
        {serialJob("\"format\": \"u64le\", \"start\": \"18446744073709551616\""), false},
        {serialJob("\"format\": \"u64le\", \"start\": 18014398509481984"), false},
        {serialJob("\"format\": \"u32le\", \"start\": 4294967296"), false},
        {serialJob("\"format\": \"u32le\", \"start\": \"0x100000000\""), false},
        {serialJob("\"format\": \"u32le\", \"start\": \"0x0FFFFFFFF\""), true},
        {serialJob("\"format\": \"u32le\", \"start\": 1, \"step\": \"0x0\""), false},
        {serialJob("\"format\": \"u32le\", \"start\": 1, \"step\": 0"), false},
        {serialJob("\"format\": \"u32le\", \"start\": 1, \"step\": \"007\""), true},
        {serialJob("\"format\": \"decimal\", \"width\": 21, \"start\": 1"), false},
        {serialJob("\"format\": \"hex\", \"width\": 16, \"start\": \"0xFF\""), true},
        // Names exactly as the format writes them.
        {serialJob("\"format\": \"U32LE\", \"start\": 1"), false},
        {withHead({"    \"fast_baud\": 1000000,", "    \"clock\": \"XTAL24M\""}), false},
        {withHead({"    \"fast_baud\": 1000000,", "    \"clock\": \"xtal24m\""}), true},
        {withImages("{\"file\": \"app.bin\", \"address\": \"0x1000\", \"type\": \"RAM\"}",
                    "{\"file\": \"fw.hex\"}"),
         false},
        {withImages("{\"file\": \"fw.hex\", \"format\": \"HEX\"}", "{\"file\": \"fw.hex\"}"),
         false},
        {withHead({"    \"retries\": 2.0"}), true},
        {withHead({"    \"description\": 3"}), false},
        // What a device is asked before its download: an identity read and an erase.
        {withHead({"    \"erase\": \"images\""}), true},
        {withHead({"    \"erase\": \"all\""}), true},
        {withHead({"    \"erase\": \"ALL\""}), false},
        {withHead({"    \"erase\": true"}), false},
        {withHead({"    \"identity\": {\"register\": \"0x40000000\"}"}), true},
        {withHead({"    \"identity\": {\"memory\": \"0x1F800000\", \"length\": 256}"}), true},
        {withHead({"    \"identity\": {\"memory\": 4096, \"length\": 1}"}), true},
        {withHead({"    \"identity\": {\"memory\": 4096, \"length\": 0}"}), false},
        {withHead({"    \"identity\": {\"memory\": 4096, \"length\": 257}"}), false},
        {withHead({"    \"identity\": {\"memory\": 4096}"}), false},
        {withHead({"    \"identity\": {\"length\": 4}"}), false},
        {withHead({"    \"identity\": {\"register\": 4096, \"length\": 4}"}), false},
        {withHead({"    \"identity\": {\"register\": \"0x4000_0000\"}"}), false},
        {withHead({"    \"identity\": {}"}), false},
        {withHead({"    \"identity\": \"0x40000000\""}), false},
        {withHead({"    \"identity\": {\"register\": 4096, \"words\": 1}"}), false},
        // A pin: 64 hexadecimal digits, either case.
        {withImages("{\"file\": \"app.bin\", \"address\": 4096, \"sha256\": \"" + QString(32, 'a') +
                        QString(32, 'F') + "\"}",
                    "{\"file\": \"fw.hex\"}"),
         true},
        {withImages("{\"file\": \"app.bin\", \"address\": 4096, \"sha256\": \"" + QString(63, 'a') +
                        "\"}",
                    "{\"file\": \"fw.hex\"}"),
         false},
        {withImages("{\"file\": \"app.bin\", \"address\": 4096, \"sha256\": \"" + QString(63, 'a') +
                        "g\"}",
                    "{\"file\": \"fw.hex\"}"),
         false},
    };
    QJsonArray cases;
    for (const auto &job : jobs) {
        // The job goes over as a string inside the JSON, so that Python parses the original text.
        // As a nested object it would already have been through Qt's JSON classes, and a 2.0 or a
        // large number could reach the schema in another form.
        cases.append(QJsonObject{{"text", QString::fromUtf8(job.first)}, {"valid", job.second}});
        // Parsed and not loaded, so a valid row needs no image files, and x.bljob only serves as
        // the base for relative paths.
        const JobFile::Parsed judged = JobFile::parse(job.first, dir.filePath("x.bljob"));
        QVERIFY2(judged.ok() == job.second, job.first + "\n" + judged.error.toUtf8());
    }
    // Leading zeros are decimal, as the schema says: never binary, never octal.
    const JobFile::Parsed zeros =
        JobFile::parse(withHead({"    \"start\": \"0001000\""}), dir.filePath("x.bljob"));
    // Read as binary the same digits would give 8, and as octal 512.
    QCOMPARE(zeros.job.startAddress, std::optional<quint32>(1000));
    // Checks the schema itself first, then every case from standard input. A mismatch is printed
    // with its index in the table and the loop goes on, so one run shows them all; the exit code
    // is 1 if there was one.
    const QString script = QStringLiteral(
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "jsonschema.Draft202012Validator.check_schema(schema)\n"
        "wrong = 0\n"
        "for i, case in enumerate(json.load(sys.stdin)):\n"
        "    errors = "
        "list(jsonschema.Draft202012Validator(schema).iter_errors(json.loads(case['text'])))\n"
        "    if (not errors) != case['valid']:\n"
        "        wrong += 1\n"
        "        print('case', i, 'expected', case['valid'], [e.message for e in errors])\n"
        "sys.exit(1 if wrong else 0)\n");
    QProcess python;
    // With -c, the argument after the script is sys.argv[1], here the schema's path.
    python.start("python3",
                 {"-c", script, QStringLiteral(BOOTLDR_SOURCE_DIR "/job/bootldr-job.schema.json")});
    QVERIFY(python.waitForStarted());
    python.write(QJsonDocument(cases).toJson());
    // The script reads its input to the end before it checks anything. Without closing the channel
    // it would wait for more until the time runs out.
    python.closeWriteChannel();
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0,
             qPrintable(python.readAllStandardOutput() + python.readAllStandardError()));
}

// Collects the key paths from three places, the loader, the schema and the manual page, in one
// notation: a dot before a member and [] for the entries of a list, as in images[].segment.
void TestJobFile::keysDescribedEverywhere()
{
    // Every key the loader takes, and no other, is in the schema and in bootldr-job(5).
    QStringList loaded = JobFile::keys();
    loaded.sort();
    // One path of each shape, so that the comparisons below cannot agree on a list without nested
    // keys.
    QVERIFY(loaded.contains("images[].segment") && loaded.contains("serial_number.counter") &&
            loaded.contains("key.env"));

    const QJsonObject schema =
        QJsonDocument::fromJson(sourceFile("job/bootldr-job.schema.json")).object();
    const QJsonObject defs = schema.value("$defs").toObject();
    // Follows references until the node has none. Only the last part of the reference is used, so
    // "#/$defs/name" is looked up as "name" in $defs. An unknown name gives an empty object, which
    // ends the loop and adds no keys.
    auto resolve = [&defs](QJsonObject node) {
        while (node.contains("$ref"))
            node = defs.value(node.value("$ref").toString().section('/', -1)).toObject();
        return node;
    };
    QStringList inSchema;
    // A std::function, because the lambda calls itself by this name. It follows properties and
    // list items only; a key declared solely in another part of the schema would not be found.
    std::function<void(const QJsonObject &, const QString &)> walk = [&](const QJsonObject &node,
                                                                         const QString &at) {
        const QJsonObject properties = node.value("properties").toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const QString path = at.isEmpty() ? it.key() : at + '.' + it.key();
            // An object or list is listed under its own path too, before its members: images as
            // well as images[].file.
            inSchema << path;
            const QJsonObject value = resolve(it.value().toObject());
            walk(value, path);
            if (value.contains("items"))
                walk(resolve(value.value("items").toObject()), path + "[]");
        }
    };
    walk(schema, QString());
    // Sorted like the loader's list, since the order in the schema carries no meaning here.
    inSchema.sort();
    QCOMPARE(inSchema, loaded);

    // The page's KEYS section: one .TP entry a key, its path in bold.
    const QString page = jobManualPage();
    // Everything after the KEYS heading, cut off before the next section heading, so that bold
    // entries elsewhere on the page are not taken for keys.
    const QString keysSection = page.section(".SH KEYS\n", 1).section("\n.SH ", 0, 0);
    QStringList inPage;
    // With the multiline option ^ and $ match at each line, so an entry counts only if the bold
    // line holds a single word and nothing else.
    const QRegularExpression entry(QStringLiteral("^\\.TP\\n\\.B (\\S+)$"),
                                   QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(keysSection); it.hasNext();)
        inPage << roffText(it.next().captured(1));
    // Compared unsorted: the page has to list the keys in the order of JobFile::keys(), each of
    // them once.
    QCOMPARE(inPage, JobFile::keys());
    // The schema it names is the one installed beside it.
    QVERIFY(page.contains("@BOOTLDR_DATADIR@/bootldr\\-tool/bootldr\\-job.schema.json"));
}

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"
