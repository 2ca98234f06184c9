// The image download end to end: the real main window offscreen, its serial link on a
// pseudo-terminal and the virtual target, which keeps what arrives in its memory and logs every
// request it saw.

#include "e2efixture.h"
#include "tests/support/barriers.h"

#include "operations/download.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

namespace
{

// These texts are compared with the window's status lines character for character, so a reworded
// message in the program must be changed here too. RunDone is also what makes download() report
// success.
const QString RunDone = QStringLiteral("任务运行完成");
const QString TimedOut = QStringLiteral("操作超时");
const QString Connecting = QStringLiteral("正在连接设备");
const QString Connected = QStringLiteral("连接成功");
const QString NothingToSend = QStringLiteral("请先指定需要烧录的 App 文件");
const QString BadKey = QStringLiteral("请检查密钥是否合法");
// Expected when the encryption box was checked on the Flash tab but the download button is pressed
// from another tab; keyInForce() gets it from the RAM tab.
const QString EncryptionElsewhere = QStringLiteral(
    "Flash 镜像已选择加密，但加密选项只在 Flash 页生效：请回到 Flash 页再烧录，或取消“加密 Bin”");
const QString RedChunk = QStringLiteral("#f82020");

// Maps a memory type to the object name of its tab button. There is no check of the value:
// whatever is neither Ram nor Flash gives the OTP button.
const char *tabOf(quint8 type)
{
    return type == Ram ? "ramBtn" : type == Flash ? "flashBtn" : "otpBtn";
}

// Bytes of an image file; the seed keeps the images of one test apart.
QByteArray imageBytes(int size, quint32 seed)
{
    // The same seed gives the same bytes on each run, so a failing comparison can be repeated with
    // identical contents.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Integer division drops the remainder after 3 is added: 1029 becomes 1032 / 4 * 4 = 1032, 1
// becomes 4, and 3072 stays 3072 because 3075 / 4 is 768.
int roundedUpToWord(int size)
{
    return (size + 3) / 4 * 4;
}

// Undoes (or applies) the key: every byte XOR the key byte of its place in a little-endian word.
QByteArray withKey(QByteArray bytes, quint32 key)
{
    // With key 0x1A2B3C4D the bytes at 0, 1, 2 and 3 are XORed with 4D, 3C, 2B and 1A, then the
    // pattern repeats. Places count from the start of the array, so pass data that begins where
    // the image begins. A key of 0 changes nothing.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(quint8(bytes.at(i)) ^ quint8(key >> (8 * (i % 4))));
    return bytes;
}

// One image of a list: its memory type, file name, size and the load address the name gives.
struct ListedImage {
    quint8 type = Flash;
    QString name;
    int size = 0;
    // The base of the memory area plus the offset in the file name: flash_0x2000.bin gives
    // 0x10000000 + 0x2000 = 0x10002000, and a name without an offset gives the base itself.
    quint32 load = 0;
};

// What follows the add in an automatic start case.
enum class ThenStep { Nothing, CancelledAddOnOtp, UncheckTab, ChooseRam };

} // namespace

// Lets the type travel through QTest::addColumn and QFETCH. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace; QList<ListedImage> then works as a column too.
Q_DECLARE_METATYPE(ListedImage)
Q_DECLARE_METATYPE(ThenStep)

class TestE2eDownload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, not just each function, so no row
    // sees the files, window settings or target memory of another.
    void init();
    void cleanup();

    void imageArrivesInMemory_data();
    void imageArrivesInMemory();
    void chunksOnTheLine_data();
    void chunksOnTheLine();
    void severalImagesInModelOrder_data();
    void severalImagesInModelOrder();
    void automaticStart_data();
    void automaticStart();
    void unusableFiles_data();
    void unusableFiles();
    void nothingToSend();
    void flashImagePastTheEnd_data();
    void flashImagePastTheEnd();
    void lostAnswerResumes();
    void progress_data();
    void progress();
    void keyInForce_data();
    void keyInForce();

private:
    QString writeImage(const QString &name, const QByteArray &bytes);
    void chooseTab(quint8 type);
    void addImages(const QStringList &paths);
    bool isShown(const QString &name) const;
    // Clicks a shown check box until it has the given state; false when it cannot.
    bool setChecked(const QString &checkBox, bool checked);
    // Clicks the download button and waits for the run's end; true when it completed.
    bool download();
    // The status lines joined into one text, used as the failure message of the checks on a run.
    QString shownMessages() const;
    QByteArray memoryAt(quint32 address, int size);
    // The download requests the target saw, in order.
    QList<QByteArray> downloadRequests() const;
    std::optional<quint32> bootAddress();

    // Declared before the fixture so that it is also destroyed after it: the window may still list
    // files from this folder.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<E2eFixture> fixture;
};

// Builds the folder first, then the window with its target. A failed check here keeps the test
// function from running, so the tests may use both pointers without testing them.
void TestE2eDownload::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->isReady(), qPrintable(fixture->failure()));
}

void TestE2eDownload::cleanup()
{
    // Reverse order of init(): the window goes while the files it lists still exist, then the
    // folder is deleted with its contents.
    fixture.reset();
    dir.reset();
}

// Writes the file into the test's folder and returns its full path. The QFile closes as the
// function returns, so the bytes are on disk before the caller hands the path to the window. A
// failure ends the whole program, since no test could mean anything without its image.
QString TestE2eDownload::writeImage(const QString &name, const QByteArray &bytes)
{
    const QString path = dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Selects the tab of a memory type, which also decides the type given to images added afterwards;
// call it before addImages() when the type matters.
void TestE2eDownload::chooseTab(quint8 type)
{
    const QString tab = QString::fromLatin1(tabOf(type));
    // A click on the checked tab would uncheck it.
    if (!fixture->widget<QAbstractButton>(tab)->isChecked())
        fixture->click(tab);
}

void TestE2eDownload::addImages(const QStringList &paths)
{
    // Stands in for the file dialog that the add button would open. The list is captured by value
    // because the window keeps this function after addImages() has returned. An empty list acts as
    // a dialog closed without a choice.
    fixture->window().openFileNames = [paths](QWidget *, const QString &, const QString &,
                                              const QString &) { return paths; };
    fixture->click(QStringLiteral("binAddBtn"));
}

bool TestE2eDownload::isShown(const QString &name) const
{
    // isVisibleTo() asks whether the widget would be seen if the window were shown, so the answer
    // follows the hiding done inside the window and not the state of the window itself.
    return fixture->widget(name)->isVisibleTo(&fixture->window());
}

bool TestE2eDownload::setChecked(const QString &checkBox, bool checked)
{
    // A user could not click a hidden box, so the helper refuses instead of changing it behind the
    // scenes. This is why tests must be on a tab that shows the box before they set it.
    if (!isShown(checkBox)) {
        qWarning("%s is hidden", qPrintable(checkBox));
        return false;
    }
    auto *box = fixture->widget<QCheckBox>(checkBox);
    // A click toggles, so it is made only when the state differs; the state is then read back in
    // case the click was not accepted.
    if (box->isChecked() != checked)
        fixture->click(checkBox);
    return box->isChecked() == checked;
}

bool TestE2eDownload::download()
{
    // Must come before the click. A refusal left from an earlier attempt, such as the bad key in
    // keyInForce(), would end the wait at once, and clearing after the click could lose a refusal
    // shown during it.
    fixture->clearMessages();
    fixture->click(QStringLiteral("binWriteBtn"));
    // Any line but those of a run under way (retries too) ends it: completion, a failure or a
    // refusal.
    const auto ended = [this] {
        // With no lines yet the loop finds nothing and the wait goes on. Connecting, progress and
        // retry lines do not end it either.
        for (const QString &line : fixture->messages()) {
            if (!E2eFixture::isRunningLine(line))
                return true;
        }
        return false;
    };
    // False covers three cases: the time ran out, the run failed, or the start was refused. Tests
    // that expect a refusal then compare the messages to tell which it was.
    return QTest::qWaitFor(ended, E2eFixture::DefaultWaitMs) &&
           fixture->messages().contains(RunDone);
}

QString TestE2eDownload::shownMessages() const
{
    return QStringLiteral("status lines: ") + fixture->messages().join(QStringLiteral(" | "));
}

QByteArray TestE2eDownload::memoryAt(quint32 address, int size)
{
    return fixture->target().withTarget(
        [&](SimTarget &target) { return target.memory(address, size); });
}

QList<QByteArray> TestE2eDownload::downloadRequests() const
{
    QList<QByteArray> found;
    const QList<QByteArray> all = fixture->requests();
    for (const QByteArray &request : all) {
        // The header test comes first so that code() is not asked of a request too short to have
        // one.
        if (FrameView(request).hasHeader() && FrameView(request).code() == Download)
            found << request;
    }
    return found;
}

std::optional<quint32> TestE2eDownload::bootAddress()
{
    return fixture->target().withTarget([](SimTarget &target) { return target.bootAddress(); });
}

void TestE2eDownload::imageArrivesInMemory_data()
{
    QTest::addColumn<quint8>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("load");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<quint32>("key");

    // Each load address is the area base plus the offset in the name. For RAM, 0x1000 + 0x400
    // gives 0x1400; for OTP, 0x1F800000 + 0x100 gives 0x1F800100.
    QTest::newRow("Flash at the base")
        << quint8(Flash) << "app.bin" << 3000 << 0x10000000u << false << "" << 0u;
    QTest::newRow("Flash at an offset from the name")
        << quint8(Flash) << "app_0x2000.bin" << 2500 << 0x10002000u << false << "" << 0u;
    QTest::newRow("RAM") << quint8(Ram) << "app_0x400.bin" << 1500 << 0x1400u << false << "" << 0u;
    QTest::newRow("OTP") << quint8(Otp) << "otp_0x100.bin" << 700 << 0x1F800100u << false << ""
                         << 0u;
    // 2051 is 512 words and three bytes, so one zero is added and 2052 bytes are written. The 1029
    // bytes of the next row need three zeros and become 1032.
    QTest::newRow("key typed with 0x, three bytes over")
        << quint8(Flash) << "app.bin" << 2051 << 0x10000000u << true << "0x1A2B3C4D" << 0x1A2B3C4Du;
    QTest::newRow("key typed with 0X, one byte over")
        << quint8(Flash) << "fw_0x1000.bin" << 1029 << 0x10001000u << true << "0XDEADBEEF"
        << 0xDEADBEEFu;
    QTest::newRow("key typed without prefix, whole words")
        << quint8(Flash) << "app.bin" << 3072 << 0x10000000u << true << "a5c3f00f" << 0xA5C3F00Fu;
    // The key is 0x0000007F, so only the first byte of a word changes. The single byte goes out as
    // four: itself XOR 7F, then three zeros that the key leaves as zeros.
    QTest::newRow("short key, one-byte file")
        << quint8(Flash) << "app.bin" << 1 << 0x10000000u << true << "7f" << 0x7Fu;
    // The box is checked but the key has no effect, and the image is not completed either: exactly
    // 1027 bytes are expected, not 1028.
    QTest::newRow("key of zero: untransformed")
        << quint8(Flash) << "app.bin" << 1027 << 0x10000000u << true << "0" << 0u;
    QTest::newRow("key of zero with prefix")
        << quint8(Flash) << "app.bin" << 2050 << 0x10000000u << true << "0x00000000" << 0u;
}

// Compares three views of one download: the file, the target's memory and the request payloads.
// Memory is decoded with the key before it is compared with the file, but compared undecoded with
// the line, because the target stores what it receives.
void TestE2eDownload::imageArrivesInMemory()
{
    QFETCH(quint8, type);
    QFETCH(QString, file);
    QFETCH(int, size);
    QFETCH(quint32, load);
    QFETCH(bool, encrypt);
    QFETCH(QString, keyText);
    QFETCH(quint32, key);

    const QByteArray image = imageBytes(size, quint32(size) + type);
    chooseTab(type);
    addImages({writeImage(file, image)});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    if (encrypt) {
        QVERIFY(setChecked(QStringLiteral("encFlashCheck"), true));
        fixture->typeInto(QStringLiteral("binEncEdit"), keyText);
    }

    // What the download may write: the image, completed to a whole word when a key is in force.
    const int written = key != 0 ? roundedUpToWord(size) : size;
    const int margin = 16; // bytes after the image that must stay as they were
    // Taken before the run, because the check that nothing was written past the image needs the
    // earlier contents of those 16 bytes.
    const QByteArray before = memoryAt(load, written + margin);
    // A shorter answer would mean that the range is not wholly inside the target's memory, and the
    // later comparisons would then prove less than they seem to.
    QCOMPARE(before.size(), written + margin);

    QVERIFY2(download(), qPrintable(shownMessages()));

    const QByteArray after = memoryAt(load, written + margin);
    const QByteArray decoded = withKey(after.left(written), key);
    QCOMPARE(decoded.left(size), image);
    // The bytes that complete the last group of four are zeros before the key is applied.
    QCOMPARE(decoded.mid(size), QByteArray(written - size, '\0'));
    // Catches padding or a surplus chunk written behind the image; with no key in force this
    // margin starts right at the image's last byte plus one.
    QCOMPARE(after.mid(written), before.mid(written));
    if (key != 0)
        QVERIFY(after.left(size) != image);

    // On the line: the load address, then the image bytes as they arrived, nothing else.
    QByteArray payloads;
    // Requests are joined in the order seen, so a swapped, repeated or missing chunk shows up in
    // the comparisons below.
    for (const QByteArray &request : downloadRequests())
        payloads += FrameView(request).data();
    // Only one address is allowed for the whole image, however many chunks it takes: 2051 bytes
    // with a key give 4 + 2052 = 2056 payload bytes.
    QCOMPARE(payloads.size(), 4 + written);
    QCOMPARE(readLe32(payloads.constData()), load);
    QCOMPARE(payloads.mid(4), after.left(written));
}

void TestE2eDownload::chunksOnTheLine_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QList<int>>("parameters");
    QTest::addColumn<QList<int>>("payloadSizes");

    // The parameter holds the memory type in its high byte: 0x0100 for Flash, with the first-chunk
    // flag 0x0400 added to make 0x0500. The first payload is four bytes longer than its image
    // bytes, for the address.
    QTest::newRow("1 byte") << 1 << "" << QList<int>{0x0500} << QList<int>{5};
    QTest::newRow("1024 bytes") << 1024 << "" << QList<int>{0x0500} << QList<int>{1028};
    QTest::newRow("1025 bytes") << 1025 << "" << QList<int>{0x0500, 0x0100} << QList<int>{1028, 1};
    QTest::newRow("3072 bytes") << 3072 << "" << QList<int>{0x0500, 0x0100, 0x0100}
                                << QList<int>{1028, 1024, 1024};
    QTest::newRow("1 byte, key") << 1 << "0x01020304" << QList<int>{0x0500} << QList<int>{8};
    // Completion happens before the split: 1025 bytes become 1028, so the second chunk carries 4
    // bytes where the row without a key has 1.
    QTest::newRow("1025 bytes, key")
        << 1025 << "0x01020304" << QList<int>{0x0500, 0x0100} << QList<int>{1028, 4};
    QTest::newRow("3072 bytes, key") << 3072 << "0x01020304" << QList<int>{0x0500, 0x0100, 0x0100}
                                     << QList<int>{1028, 1024, 1024};
}

void TestE2eDownload::chunksOnTheLine()
{
    QFETCH(int, size);
    QFETCH(QString, keyText);
    QFETCH(QList<int>, parameters);
    QFETCH(QList<int>, payloadSizes);

    const QByteArray image = imageBytes(size, 7);
    addImages({writeImage(QStringLiteral("app_0x3000.bin"), image)});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    if (!keyText.isEmpty()) {
        QVERIFY(setChecked(QStringLiteral("encFlashCheck"), true));
        fixture->typeInto(QStringLiteral("binEncEdit"), keyText);
    }
    QVERIFY2(download(), qPrintable(shownMessages()));

    QList<SimExchange> log;
    // Barriers are extra requests that the expected sequence does not count, so they are dropped
    // before positions in the log are used.
    for (const SimExchange &exchange : fixture->exchanges())
        if (!isBarrier(exchange.request))
            log << exchange;
    int firstChunk = 0;
    while (firstChunk < log.size() && FrameView(log.at(firstChunk).request).code() != Download)
        ++firstChunk;
    // Also covers an empty log, where the index stays 0, so the access to the first entry below is
    // valid. If there were requests but no chunk, the index would equal the log size and the count
    // check would fail instead.
    QVERIFY2(firstChunk > 0, "no handshake before the chunks");
    QCOMPARE(int(FrameView(log.at(0).request).code()), int(Handshake));
    // Counts whatever follows the first chunk, so a retry or a stray request at the end fails here
    // as well.
    QCOMPARE(log.size() - firstChunk, parameters.size());

    QList<int> seenParameters;
    QList<int> seenSizes;
    for (int i = firstChunk; i < log.size(); ++i) {
        const FrameView request(log.at(i).request);
        QCOMPARE(int(request.code()), int(Download));
        // Checked before the response is read, since an unanswered exchange has no status to look
        // at.
        QVERIFY2(log.at(i).answered(), qPrintable(log.at(i).note));
        QCOMPARE(FrameView(log.at(i).response).status(), quint8(0));
        seenParameters << request.parameter();
        seenSizes << request.data().size();
    }
    QCOMPARE(seenParameters, parameters);
    QCOMPARE(seenSizes, payloadSizes);
    QCOMPARE(FrameView(log.at(firstChunk).request).word(0), std::optional<quint32>(0x10003000u));
}

void TestE2eDownload::severalImagesInModelOrder_data()
{
    QTest::addColumn<QList<ListedImage>>("images");
    QTest::addColumn<int>("tabLast"); // the tab chosen at the download; -1: the last add's
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<quint32>("key");

    const QList<ListedImage> threeTypes = {
        {Ram, QStringLiteral("ram_0x100.bin"), 1100, 0x00001100},
        {Flash, QStringLiteral("flash_0x2000.bin"), 2100, 0x10002000},
        {Otp, QStringLiteral("otp_0x40.bin"), 300, 0x1F800040},
    };
    QTest::newRow("RAM, Flash, OTP; the OTP tab chosen") << threeTypes << -1 << "" << 0u;
    QTest::newRow("RAM, Flash, OTP; the RAM tab chosen again")
        << threeTypes << int(Ram) << "" << 0u;
    // Neither the order of the types nor that of the addresses matches this order, so the row
    // passes only if images go out in the order they were added.
    QTest::newRow("OTP, Flash, RAM; the Flash tab chosen")
        << QList<ListedImage>{{Otp, QStringLiteral("otp.bin"), 1500, 0x1F800000},
                              {Flash, QStringLiteral("flash.bin"), 10, 0x10000000},
                              {Ram, QStringLiteral("r_0x10.bin"), 1024, 0x00001010}}
        << int(Flash) << "" << 0u;
    // The key applies to every image, whatever its memory type.
    QTest::newRow("RAM, then Flash, with a key")
        << QList<ListedImage>{{Ram, QStringLiteral("ram.bin"), 1030, 0x00001000},
                              {Flash, QStringLiteral("flash_0x800.bin"), 1500, 0x10000800}}
        << -1 << "9E3779B9" << 0x9E3779B9u;
}

// Adds each image on its own tab, downloads once, and checks first the sequence of chunks on the
// line, then the memory of each image. A row with a key must add its Flash image last, because the
// encryption box is needed right after the adds and is hidden on the RAM tab.
void TestE2eDownload::severalImagesInModelOrder()
{
    QFETCH(QList<ListedImage>, images);
    QFETCH(int, tabLast);
    QFETCH(QString, keyText);
    QFETCH(quint32, key);

    QList<QByteArray> contents;
    for (const ListedImage &listed : images) {
        // The seed grows with the list, 100, 101, 102, so two images swapped in memory could not
        // pass for each other.
        contents << imageBytes(listed.size, quint32(contents.size() + 100));
        chooseTab(listed.type);
        addImages({writeImage(listed.name, contents.last())});
    }
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    if (!keyText.isEmpty()) {
        QVERIFY(setChecked(QStringLiteral("encFlashCheck"), true));
        fixture->typeInto(QStringLiteral("binEncEdit"), keyText);
    }
    // Chosen after the options are set, so the row tests whether the tab in view limits what is
    // sent.
    if (tabLast >= 0)
        chooseTab(quint8(tabLast));
    // Only the chosen type's rows are listed; all rows are sent.
    QCOMPARE(fixture->widget<QTableView>(QStringLiteral("binsTable"))->model()->rowCount(), 1);

    QVERIFY2(download(), qPrintable(shownMessages()));

    QList<int> expectedParameters;
    QList<quint32> expectedStarts;
    for (const ListedImage &listed : images) {
        // Rounds up: 1100 bytes give 2123 / 1024 = 2 chunks, 2100 give 3 and 1024 give 1. The size
        // without padding is enough, because filling the last word cannot carry an image over a
        // chunk boundary that is itself a multiple of four.
        const int chunks = (listed.size + ChunkSize - 1) / ChunkSize;
        expectedParameters << (listed.type << 8 | FirstChunkFlag);
        for (int i = 1; i < chunks; ++i)
            expectedParameters << (listed.type << 8);
        expectedStarts << listed.load;
    }
    QList<int> parameters;
    QList<quint32> starts;
    for (const QByteArray &request : downloadRequests()) {
        const FrameView view(request);
        parameters << view.parameter();
        // Only a first chunk begins with an address; in later ones word 0 is image data. A missing
        // word becomes 0, which no row expects, so it fails the comparison.
        if (view.parameter() & FirstChunkFlag)
            starts << view.word(0).value_or(0);
    }
    QCOMPARE(parameters, expectedParameters);
    QCOMPARE(starts, expectedStarts);

    for (int i = 0; i < images.size(); ++i) {
        const ListedImage &listed = images.at(i);
        const int written = key != 0 ? roundedUpToWord(listed.size) : listed.size;
        const QByteArray decoded = withKey(memoryAt(listed.load, written), key);
        QVERIFY2(decoded.left(listed.size) == contents.at(i), qPrintable(listed.name));
        QCOMPARE(decoded.mid(listed.size), QByteArray(written - listed.size, '\0'));
    }
}

void TestE2eDownload::automaticStart_data()
{
    QTest::addColumn<quint8>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<ThenStep>("then");
    // Wider than an address so that -1 can mark the absence of a request, while 0 stays a real
    // expected address in the last row.
    QTest::addColumn<qint64>("boot"); // -1: no boot request

    // The start goes to the base of the area, not to the image's load address: the image lies at
    // 0x10002000 but 0x10000000 is expected.
    QTest::newRow("Flash image loaded elsewhere")
        << quint8(Flash) << "app_0x2000.bin" << true << ThenStep::Nothing << qint64(0x10000000);
    QTest::newRow("RAM image") << quint8(Ram) << "app_0x800.bin" << true << ThenStep::Nothing
                               << qint64(0x00001000);
    QTest::newRow("OTP image") << quint8(Otp) << "otp.bin" << true << ThenStep::Nothing
                               << qint64(0x1F800000);
    QTest::newRow("not checked") << quint8(Flash) << "app.bin" << false << ThenStep::Nothing
                                 << qint64(-1);
    QTest::newRow("checked, hidden by an add with no file on the OTP tab")
        << quint8(Flash) << "app.bin" << true << ThenStep::CancelledAddOnOtp << qint64(-1);
    // The options row follows the tab: the RAM tab lists no image and shows no start.
    QTest::newRow("checked, then the RAM tab chosen")
        << quint8(Flash) << "app_0x2000.bin" << true << ThenStep::ChooseRam << qint64(-1);
    QTest::newRow("checked, then no tab chosen")
        << quint8(Flash) << "app.bin" << true << ThenStep::UncheckTab << qint64(0);
}

// Runs a download after changing what the window shows, then checks the boot request from both
// ends: what was sent as the last request, and which address the target took.
void TestE2eDownload::automaticStart()
{
    QFETCH(quint8, type);
    QFETCH(QString, file);
    QFETCH(bool, checked);
    QFETCH(ThenStep, then);
    QFETCH(qint64, boot);

    chooseTab(type);
    addImages({writeImage(file, imageBytes(2100, 3))});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), checked));
    switch (then) {
    case ThenStep::Nothing:
        break;
    case ThenStep::CancelledAddOnOtp:
        chooseTab(Otp);
        addImages({});
        // Hidden yet still checked: together the two checks show that being in view, and not just
        // the check mark, decides whether a start is sent.
        QVERIFY(!isShown(QStringLiteral("autoBootCheck")));
        QVERIFY(fixture->widget<QCheckBox>(QStringLiteral("autoBootCheck"))->isChecked());
        break;
    case ThenStep::UncheckTab:
        // Clicks directly because chooseTab() leaves a checked tab alone, while here the click is
        // meant to uncheck it and leave no tab chosen.
        fixture->click(QString::fromLatin1(tabOf(type)));
        break;
    case ThenStep::ChooseRam:
        chooseTab(Ram);
        break;
    }
    QVERIFY2(download(), qPrintable(shownMessages()));

    const QList<QByteArray> requests = fixture->requests();
    QVERIFY(!requests.isEmpty());
    int bootRequests = 0;
    for (const QByteArray &request : requests)
        bootRequests += FrameView(request).code() == Boot ? 1 : 0;
    // 2100 bytes make chunks of 1024, 1024 and 52. The count is the same in each row: the start
    // option must not change what is downloaded.
    QCOMPARE(downloadRequests().size(), 3);
    if (boot < 0) {
        QCOMPARE(bootRequests, 0);
        QCOMPARE(int(FrameView(requests.last()).code()), int(Download));
        QVERIFY(!bootAddress());
        return;
    }
    // The start must come once and after the last chunk, otherwise the target would jump before
    // its image is complete.
    QCOMPARE(bootRequests, 1);
    const FrameView last(requests.last());
    QCOMPARE(int(last.code()), int(Boot));
    QCOMPARE(last.parameter(), quint16(0));
    QCOMPARE(last.data().size(), 4);
    QCOMPARE(last.word(0), std::optional<quint32>(quint32(boot)));
    QCOMPARE(bootAddress(), std::optional<quint32>(quint32(boot)));
}

void TestE2eDownload::unusableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused"); // the whole download is refused, naming the file

    QTest::newRow("an empty file") << QStringLiteral("empty") << false;
    QTest::newRow("a file gone since it was added") << QStringLiteral("gone") << true;
    QTest::newRow("a file replaced by a folder since it was added")
        << QStringLiteral("folder") << true;
    QTest::newRow("a file without read permission") << QStringLiteral("unreadable") << true;
}

// Pairs a good image with an unusable one and checks that the bad file either stops the whole
// download or, when merely empty, is passed over.
void TestE2eDownload::unusableFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);

    const QString name = kind + QStringLiteral("_0x100.bin");
    QString path;
    if (kind == QLatin1String("empty")) {
        path = writeImage(name, QByteArray());
    } else if (kind == QLatin1String("gone")) {
        path = writeImage(name, imageBytes(2000, 1));
    } else if (kind == QLatin1String("folder")) {
        path = writeImage(name, imageBytes(2000, 1)); // a folder is never listed
    } else {
        path = writeImage(name, imageBytes(2000, 1));
        // Removes all permissions, then tries to open the file. An administrator account can often
        // read it regardless, and the case could not be produced there, so the row is skipped.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("this user reads files without read permission");
    }
    // A good image first, the unusable one after it.
    const QByteArray good = imageBytes(1500, 2);
    addImages({writeImage(QStringLiteral("good_0x200.bin"), good)});
    addImages({path});
    // Done after the add, because the file has to be acceptable when it is listed and unusable
    // only when the download reads it.
    if (kind == QLatin1String("gone") || kind == QLatin1String("folder"))
        QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir->path()).mkdir(name));
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));

    if (refused) {
        // Nothing at all is sent: the good image would otherwise go out as if all were well.
        QVERIFY(!download());
        const QString fileName = QFileInfo(path).fileName();
        // The list must hold this one line. A connecting line before it would mean that the run
        // had begun before the files were checked.
        QCOMPARE(fixture->messages(),
                 QStringList{kind == QLatin1String("folder")
                                 ? fileName + QStringLiteral(" 不是普通文件，不能用作镜像")
                                 : QStringLiteral("无法读取镜像文件：") + fileName});
        // Gives anything wrongly sent time to reach the target; without the pause an empty log
        // could just mean that it was read too early.
        QTest::qWait(200);
        QVERIFY(fixture->requests().isEmpty());
        return;
    }
    // An empty image has nothing to send; the others go.
    QVERIFY2(download(), qPrintable(shownMessages()));
    const QList<QByteArray> chunks = downloadRequests();
    // Both chunks belong to the good image, 1024 + 476 bytes. The empty file adds none, not even a
    // first chunk with only an address.
    QCOMPARE(chunks.size(), 2);
    QCOMPARE(FrameView(chunks.first()).word(0), std::optional<quint32>(0x10000200u));
    QCOMPARE(memoryAt(0x10000200, good.size()), good);
}

// Differs from the single empty file in unusableFiles(): with no bytes left in the whole list, the
// download is refused and not even a handshake goes out.
void TestE2eDownload::nothingToSend()
{
    // Only empty images: no run at all.
    addImages({writeImage(QStringLiteral("empty.bin"), QByteArray()),
               writeImage(QStringLiteral("empty_0x100.bin"), QByteArray())});
    QVERIFY(!download());
    QCOMPARE(fixture->messages(), QStringList{NothingToSend});
    QTest::qWait(200);
    QVERIFY(fixture->requests().isEmpty());
}

void TestE2eDownload::flashImagePastTheEnd_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refused");

    // The Flash area ends at 0x10080000.
    QTest::newRow("ends at the last byte") << "fw_0xF000.bin" << 0x1000 << false;
    QTest::newRow("one byte past the end") << "fw_0xF000.bin" << 0x1001 << true;
    QTest::newRow("larger than the area") << "big.bin" << 0x80001 << true;
}

void TestE2eDownload::flashImagePastTheEnd()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, refused);

    // Moved near the end of the area through the address cell.
    addImages({writeImage(name, imageBytes(size, 9))});
    auto *table = fixture->widget<QTableView>(QStringLiteral("binsTable"));
    // The name fw_0xF000.bin alone would load at 0x1000F000, far from the end, so the address is
    // overwritten. The big image keeps the base because its size alone is too much.
    const quint32 load = name.startsWith(QLatin1String("big")) ? FlashBaseAddress : 0x1007F000u;
    // Column 1 holds the load address and takes it as hexadecimal text; row 0 is the only image in
    // the list.
    table->model()->setData(table->model()->index(0, 1),
                            QStringLiteral("0x") + QString::number(load, 16));
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));

    if (!refused) {
        QVERIFY2(download(), qPrintable(shownMessages()));
        return;
    }
    QVERIFY(!download());
    QCOMPARE(fixture->messages(),
             QStringList{QStringLiteral("镜像超出 Flash 区域（结束于 0x10080000）：") + name});
    QTest::qWait(200);
    QVERIFY(fixture->requests().isEmpty());
}

// Makes the target ignore one chunk and follows the recovery through the log: the lost chunk, the
// new handshake, the barrier, then the chunk the run resumes from. The final memory check shows
// that sending chunks twice leaves the image intact.
void TestE2eDownload::lostAnswerResumes()
{
    const int total = 5;
    // 5 * 1024 - 100 is 5020 bytes: four full chunks and one of 924. The image reaches past the
    // first 4 KiB, so the resumed run has more than one block to finish.
    const QByteArray image = imageBytes(total * ChunkSize - 100, 11);
    addImages({writeImage(QStringLiteral("app.bin"), image)});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));

    // Requests count from the first handshake: the 5th (after the barrier) is the third chunk.
    SimFaults faults;
    faults.silentRequest = 5;
    // Set before the download starts, because the count has to include its first handshake.
    fixture->target().setFaults(faults);

    fixture->clearMessages();
    QVERIFY2(download(), qPrintable(shownMessages()));
    QVERIFY2(fixture->messages().contains(QStringLiteral("重试 1/2：无应答")),
             qPrintable(shownMessages()));

    // The engine gave the chunk up, reconnected (a handshake, then a barrier that drains its
    // answer should it come), and went on from the chunk that begins the 4 KiB block the lost
    // one falls in: here the image's own first chunk.
    const QList<SimExchange> log = fixture->exchanges();
    int silent = 0;
    while (silent < log.size() && log.at(silent).answered())
        ++silent;
    // The three entries after the lost chunk are read by index below, so they must exist. This
    // also fails if no request went unanswered, as the search then stops at the log's size.
    QVERIFY2(silent + 3 < log.size(), "the unanswered chunk is not in the log");
    const FrameView stuck(log.at(silent).request);
    QCOMPARE(int(stuck.code()), int(Download));
    QCOMPARE(stuck.parameter(), quint16(Flash << 8)); // a chunk after the first
    QCOMPARE(int(FrameView(log.at(silent + 1).request).code()), int(Handshake));
    QCOMPARE(FrameView(log.at(silent + 2).request).word(0), std::optional<quint32>(RamBaseAddress));
    // The lost third chunk covers image bytes 2048 to 3071. They lie in the block from 0 to 4095,
    // so sending restarts at byte 0 and the chunk must again carry the first-chunk flag and the
    // address.
    const FrameView again(log.at(silent + 3).request);
    QCOMPARE(again.parameter(), quint16((Flash << 8) | FirstChunkFlag));
    QCOMPARE(again.word(0), std::optional<quint32>(0x10000000));
    QCOMPARE(downloadChunkImageBytes(log.at(silent + 3).request), image.left(ChunkSize));
    QCOMPARE(memoryAt(0x10000000, image.size()), image);
}

void TestE2eDownload::progress_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("autoStart");
    // 4000 bytes make four chunks, 3000 make three and 500 make one; a single chunk is expected to
    // leave the bar hidden, so its count is 0.
    QTest::addColumn<int>("shows"); // times the bar was shown

    QTest::newRow("four chunks") << 4000 << false << 1;
    QTest::newRow("three chunks and a start") << 3000 << true << 1;
    QTest::newRow("one chunk: no bar, no progress line") << 500 << false << 0;
}

// Progress in image bytes, with the rate and the time left once the target has answered.
void TestE2eDownload::progress()
{
    QFETCH(int, size);
    QFETCH(bool, autoStart);
    QFETCH(int, shows);

    addImages({writeImage(QStringLiteral("app.bin"), imageBytes(size, 5))});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), autoStart));

    // The bar as each status line is shown.
    QProgressBar *bar = fixture->progressBar();
    QList<int> seenShown;
    QList<int> seenValues;
    // Context object of the connection below. It is destroyed before the two lists, which are
    // declared earlier, and that ends the connection, so the lambda cannot write to lists that are
    // gone.
    QObject watch;
    connect(&fixture->window(), &BootldrTool::showMessage, &watch, [&](const QString &text) {
        // Sampled inside the signal, because after the run the bar is hidden again and its earlier
        // states could not be recovered.
        seenShown << int(bar->isVisible());
        if (E2eFixture::isProgressLine(text))
            seenValues << bar->value();
    });
    QVERIFY2(download(), qPrintable(shownMessages()));

    // Lines are coalesced to at most 30 a second; the last one is always shown.
    const QStringList shown = fixture->messages();
    QCOMPARE(shown.mid(0, 2), (QStringList{Connecting, Connected}));
    QCOMPARE(shown.last(), RunDone);
    if (shows == 0) {
        // Just connecting, connected and completed. A fourth line would be a progress line, which
        // a single chunk must not produce.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(fixture->progressShowCount(), 0);
        return;
    }
    // The start request carries no bytes: while it is in flight the run is past its images.
    const QString last = shown.at(shown.size() - 2);
    QVERIFY2(last.startsWith(E2eFixture::progressPrefix(
                 autoStart ? QStringLiteral("run") : QStringLiteral("write"), size, size)),
             qPrintable(last));
    QVERIFY2(last.contains(QStringLiteral(" KB/s · 剩余 0:00")), qPrintable(last));
    QList<double> done;
    // Leaves out the first two lines and the last: with 8 lines, mid(2, 5) gives the lines at 2 to
    // 6.
    for (const QString &line : shown.mid(2, shown.size() - 3)) {
        QVERIFY2(E2eFixture::isProgressLine(line), qPrintable(line));
        // Takes the second word of the line and the part before its slash, which is the amount
        // done. Sorted values then show that progress does not run backwards.
        done << line.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('/'), 0, 0).toDouble();
    }
    QVERIFY(std::is_sorted(done.begin(), done.end()));

    // The bar, in bytes, is shown during the progress lines and hidden at the end.
    QCOMPARE(seenShown.first(), 0);
    // Starts at 2 because the first two lines belong to connecting, and stops before the last,
    // where the bar has to be hidden already.
    for (int i = 2; i < seenShown.size() - 1; ++i)
        QCOMPARE(seenShown.at(i), 1);
    QCOMPARE(seenShown.last(), 0);
    QVERIFY(std::is_sorted(seenValues.begin(), seenValues.end()));
    QCOMPARE(bar->maximum(), size);
    QCOMPARE(bar->value(), size);
    QCOMPARE(fixture->progressShowCount(), shows);
}

void TestE2eDownload::keyInForce_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<bool>("uncheck"); // the option unchecked after typing
    // A RAM image added on the RAM tab; then the download from the RAM tab, or from Flash again.
    QTest::addColumn<bool>("withRam");
    QTest::addColumn<bool>("fromRamTab");
    // Holds any 32-bit key as a non-negative number, which leaves the negative values free for the
    // two kinds of refusal.
    QTest::addColumn<qint64>("key"); // -1: refused for the key; -2: refused for the tab

    QTest::newRow("nothing typed") << "" << false << false << false << qint64(-1);
    QTest::newRow("0x alone") << "0x" << false << false << false << qint64(-1);
    QTest::newRow("0X alone") << "0X" << false << false << false << qint64(-1);
    // The ninth digit is dropped, not the first, so the key is 0x12345678 and not 0x23456789.
    QTest::newRow("nine digits typed: the field keeps eight")
        << "123456789" << false << false << false << qint64(0x12345678);
    // An unchecked box means no key whatever the field holds, even when its text would be refused
    // as a key; 0 stands for sending the images as they are.
    QTest::newRow("typed, then unchecked") << "0x12345678" << true << false << false << qint64(0);
    QTest::newRow("0x alone, then unchecked") << "0x" << true << false << false << qint64(0);
    // What the options row shows is what is sent: back on Flash, the key shown is in force.
    QTest::newRow("typed, a RAM image added, back on Flash")
        << "0x12345678" << false << true << false << qint64(0x12345678);
    // Images marked for encryption never go out plain for want of the box.
    QTest::newRow("typed, programmed from the RAM tab")
        << "0x12345678" << false << true << true << qint64(-2);
    QTest::newRow("unchecked, programmed from the RAM tab")
        << "0x12345678" << true << true << true << qint64(0);
}

// Types a key on the Flash tab, optionally unchecks the box or visits the RAM tab, and then takes
// one of three paths: refused for the tab, refused for the key, or downloaded. The first two
// return early, so the part at the end sees only keys of 0 or more.
void TestE2eDownload::keyInForce()
{
    QFETCH(QString, keyText);
    QFETCH(bool, uncheck);
    QFETCH(bool, withRam);
    QFETCH(bool, fromRamTab);
    QFETCH(qint64, key);

    const QByteArray flashImage = imageBytes(1030, 21);
    const QByteArray ramImage = imageBytes(600, 22);
    addImages({writeImage(QStringLiteral("flash.bin"), flashImage)});
    QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
    QVERIFY(setChecked(QStringLiteral("encFlashCheck"), true));
    fixture->typeInto(QStringLiteral("binEncEdit"), keyText);
    if (uncheck)
        QVERIFY(setChecked(QStringLiteral("encFlashCheck"), false));
    if (withRam) {
        chooseTab(Ram);
        addImages({writeImage(QStringLiteral("ram.bin"), ramImage)});
        // Asked for again after each change of tab, so the test does not depend on whether the
        // choice carries over from one tab to the next.
        QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
        QVERIFY(!isShown(QStringLiteral("encFlashCheck")));
        if (!fromRamTab) {
            chooseTab(Flash);
            QVERIFY(setChecked(QStringLiteral("autoBootCheck"), false));
            QCOMPARE(isShown(QStringLiteral("encFlashCheck")), true);
        }
    }

    if (key == -2) {
        fixture->clearMessages();
        // Clicked directly instead of through download(): the refusal has to be there as soon as
        // the click returns, and the exact list shows that no run began.
        fixture->click(QStringLiteral("binWriteBtn"));
        QCOMPARE(fixture->messages(), QStringList{EncryptionElsewhere});
        QTest::qWait(200); // time for anything sent to reach the target
        QVERIFY(fixture->requests().isEmpty());
        return;
    }
    if (key == -1) {
        fixture->clearMessages();
        fixture->click(QStringLiteral("binWriteBtn"));
        QCOMPARE(fixture->messages(), QStringList{BadKey});

        // A key typed now is taken; the target sees this run's handshake first.
        fixture->typeInto(QStringLiteral("binEncEdit"), QStringLiteral("0F1E2D3C"));
        QVERIFY2(download(), qPrintable(shownMessages()));
        const QList<QByteArray> requests = fixture->requests();
        // The log has not been emptied since the refused click, so a handshake in first place
        // followed by two chunks shows that the refusal itself sent nothing.
        QCOMPARE(int(FrameView(requests.first()).code()), int(Handshake));
        QCOMPARE(downloadRequests().size(), 2);
        // 1030 bytes are completed to 1032, so the decoded memory must end in the two added zeros.
        const QByteArray decoded = withKey(memoryAt(FlashBaseAddress, 1032), 0x0F1E2D3C);
        QCOMPARE(decoded, flashImage + QByteArray(2, '\0'));
        return;
    }

    QVERIFY2(download(), qPrintable(shownMessages()));
    // The target keeps the bytes as they came over the line.
    const int written = key != 0 ? roundedUpToWord(flashImage.size()) : flashImage.size();
    // The conversion to 32 bits loses nothing, because the negative values have returned above.
    // With a key of 0, withKey() gives the memory back unchanged.
    const QByteArray decoded = withKey(memoryAt(FlashBaseAddress, written), quint32(key));
    QCOMPARE(decoded.left(flashImage.size()), flashImage);
    // Flash that has not been written reads as FF here. Without a key the check starts at byte
    // 1030, so padding sent by mistake would show; with a key it starts at 1032, after the
    // completed word.
    QCOMPARE(memoryAt(FlashBaseAddress + written, 4), QByteArray(4, char(0xFF)));
    if (withRam) {
        // The key applies to every image of the list.
        const int ramWritten = key != 0 ? roundedUpToWord(ramImage.size()) : ramImage.size();
        // 600 is already a multiple of four, so the RAM image has the same length with or without
        // a key and only its contents can differ.
        QCOMPARE(withKey(memoryAt(RamBaseAddress, ramWritten), quint32(key)).left(ramImage.size()),
                 ramImage);
    }
}

// Supplies main() with the application object that the widgets need. The moc file is included at
// the end because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestE2eDownload)
#include "tst_e2e_download.moc"
