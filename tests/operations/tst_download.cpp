/*
 * Checks how an image becomes download frames, how the key changes the bytes, and how typed text
 * becomes a key. Image files are written into one temporary directory shared by the slots, or
 * handed over in memory, and the resulting frames are taken apart again with FrameView. The last
 * test holds two ways of making frames against each other: all at once with buildDownloadFrames,
 * and one at a time with DownloadChunks, also inside a FrameList. Slots with a _data twin run once
 * per row.
 */
#include "engine/framelist.h"
#include "operations/download.h"
#include "operations/downloadchunks.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"

#include <QTemporaryDir>
#include <QtTest>

// Cutting image files into download requests, the key transform and the typed key.
class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frames_data();
    void frames();
    void keyedLastChunkGrows();
    void nothingToSend_data();
    void nothingToSend();
    void xorChunk_data();
    void xorChunk();
    void xorRoundTrip();
    void parseKeyText_data();
    void parseKeyText();
    void chunksMadeWhenDue_data();
    void chunksMadeWhenDue();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    static QByteArray pattern(int size);

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir dir;
};

// Runs before the other slots; if it fails, Qt Test skips them, so they can rely on the directory.
void TestDownload::initTestCase()
{
    QVERIFY(dir.isValid());
}

// Returns an empty path when the file cannot be opened or written in full. The file is closed on
// return, so the code under test can read it.
QString TestDownload::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Bytes that differ from chunk to chunk, so a chunk in the wrong place shows.
QByteArray TestDownload::pattern(int size)
{
    QByteArray bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all 1024-byte chunks equal. The i /
    // 251 term breaks that: byte 0 is 0, byte 1024 is 4.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// The first payload carries the 4-byte load address in front of up to 1024 image bytes, later ones
// image bytes alone. So 1025 bytes give 1024 + 4 = 1028, then 1.
void TestDownload::frames_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint8>("type");
    QTest::addColumn<QList<int>>("payloadSizes");

    QTest::newRow("1 byte, RAM") << 1 << quint8(Ram) << QList<int>{5};
    QTest::newRow("1024 bytes, Flash") << 1024 << quint8(Flash) << QList<int>{1028};
    QTest::newRow("1025 bytes, OTP") << 1025 << quint8(Otp) << QList<int>{1028, 1};
    QTest::newRow("3072 bytes, Flash") << 3072 << quint8(Flash) << QList<int>{1028, 1024, 1024};
}

// Frame count, parameters and payload sizes; the chunks put together give the file back.
void TestDownload::frames()
{
    QFETCH(int, size);
    QFETCH(quint8, type);
    QFETCH(QList<int>, payloadSizes);

    const quint32 loadAddress = 0x10002000;
    const QByteArray image = pattern(size);
    const QString path = writeFile(QStringLiteral("image%1.bin").arg(size), image);
    QVERIFY(!path.isEmpty());

    // Key 0 leaves the bytes as they are, so the joined payloads can be compared with the image
    // directly.
    const QList<QByteArray> frames = buildDownloadFrames(loadAddress, type, path, 0);
    QCOMPARE(frames.size(), payloadSizes.size());

    QByteArray joined;
    for (int i = 0; i < frames.size(); ++i) {
        const FrameView view(frames.at(i));
        QVERIFY(view.hasHeader());
        QCOMPARE(view.code(), quint8(Download));
        // The memory type sits in the high byte of every frame's parameter; the flag is added for
        // frame 0 alone.
        const quint16 parameter = quint16(type << 8) | (i == 0 ? FirstChunkFlag : 0);
        QCOMPARE(view.parameter(), parameter);
        const QByteArray payload = view.data();
        QCOMPARE(payload.size(), payloadSizes.at(i));
        if (i == 0) {
            QCOMPARE(view.word(0), std::optional<quint32>(loadAddress));
            // Skips the address, which is not part of the image.
            joined += payload.mid(4);
        } else {
            joined += payload;
        }
    }
    QCOMPARE(joined, image);
}

// With a key the chunks are transformed; only the partial last chunk grows, to a whole group.
void TestDownload::keyedLastChunkGrows()
{
    const quint32 key = 0xA55A0FF0;
    // Five bytes beyond a full chunk give a second chunk that is not a whole number of 4-byte
    // groups: 5 bytes grow to 8.
    const QByteArray image = pattern(ChunkSize + 5);
    const QString path = writeFile(QStringLiteral("keyed.bin"), image);
    QVERIFY(!path.isEmpty());

    const QList<QByteArray> frames = buildDownloadFrames(0x1000, Ram, path, key);
    QCOMPARE(frames.size(), 2);
    const QByteArray first = FrameView(frames.at(0)).data();
    const QByteArray last = FrameView(frames.at(1)).data();
    QCOMPARE(first.left(4), QByteArray::fromHex("00100000")); // the address is never transformed
    // The leading :: is needed: inside this class plain xorChunk names the test slot, not the
    // function under test.
    QCOMPARE(first.mid(4), ::xorChunk(image.left(ChunkSize), key));
    QCOMPARE(last.size(), 8);
    QCOMPARE(last, ::xorChunk(image.mid(ChunkSize), key));
}

// An empty file, a missing one, a folder and an empty path all have to give an empty list of
// frames. The rows can use the directory because initTestCase has run by then.
void TestDownload::nothingToSend_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("empty file") << writeFile(QStringLiteral("empty.bin"), QByteArray());
    QTest::newRow("missing file") << dir.filePath(QStringLiteral("missing.bin"));
    QTest::newRow("folder") << dir.path();
    QTest::newRow("empty path") << QString();
}

void TestDownload::nothingToSend()
{
    QFETCH(QString, path);
    // The key is not zero, so the test also shows that no group is made up out of nothing.
    QVERIFY(buildDownloadFrames(FlashBaseAddress, Flash, path, 0x12345678).isEmpty());
}

void TestDownload::xorChunk_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<quint32>("key");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray five = QByteArray::fromHex("0102030405");
    // Key 0 is a special case: five bytes stay five, with no zeros appended.
    QTest::newRow("zero key keeps bytes and length") << five << 0u << five;
    QTest::newRow("empty chunk") << QByteArray() << 0x11223344u << QByteArray();
    // Key bytes on the wire, least significant first: 44 33 22 11.
    QTest::newRow("one group") << QByteArray::fromHex("00000000") << 0x11223344u
                               << QByteArray::fromHex("44332211");
    // The chunk becomes 01 02 03 04 05 00 00 00 and the key bytes 44 33 22 11 repeat over it: 01 ^
    // 44 = 45, 05 ^ 44 = 41, and the three appended zeros turn into 33 22 11.
    QTest::newRow("5 bytes give 8, zero completion")
        << five << 0x11223344u << QByteArray::fromHex("4531211541332211");
    // FF 00 00 00 against the key bytes FF 00 00 00 gives four zeros: the appended bytes are
    // transformed as well.
    QTest::newRow("1 byte gives 4")
        << QByteArray::fromHex("FF") << 0x000000FFu << QByteArray::fromHex("00000000");
    QTest::newRow("3 bytes give 4")
        << QByteArray::fromHex("AABBCC") << 0xFFFFFFFFu << QByteArray::fromHex("554433FF");
}

void TestDownload::xorChunk()
{
    QFETCH(QByteArray, chunk);
    QFETCH(quint32, key);
    QFETCH(QByteArray, expected);
    QCOMPARE(::xorChunk(chunk, key), expected);
}

// Transforming twice with the same key gives the chunk back, completed with zeros.
void TestDownload::xorRoundTrip()
{
    // Three bytes short of a full chunk, so that three zeros complete the last group.
    const QByteArray chunk = pattern(ChunkSize - 3);
    const QByteArray once = ::xorChunk(chunk, 0xDEADBEEF);
    // Without this check a function that merely appends zeros would pass the round trip.
    QVERIFY(once != chunk + QByteArray(3, '\0'));
    QCOMPARE(::xorChunk(once, 0xDEADBEEF), chunk + QByteArray(3, '\0'));
}

// The text is read as hexadecimal whatever it looks like: one to eight digits after at most one 0x
// or 0X. Anything else is refused, including blanks and signs.
void TestDownload::parseKeyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("key");

    QTest::newRow("one digit") << "7" << true << 0x7u;
    QTest::newRow("zero") << "0" << true << 0u;
    QTest::newRow("eight digits") << "DEADBEEF" << true << 0xDEADBEEFu;
    QTest::newRow("lower case") << "deadbeef" << true << 0xDEADBEEFu;
    QTest::newRow("decimal-looking digits are hex") << "10" << true << 0x10u;
    QTest::newRow("binary-looking digits are hex") << "0101" << true << 0x101u;
    QTest::newRow("0x prefix") << "0x1F" << true << 0x1Fu;
    QTest::newRow("0X prefix, eight digits") << "0XFFFFFFFF" << true << 0xFFFFFFFFu;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("prefix alone") << "0x" << false << 0u;
    QTest::newRow("nine digits") << "123456789" << false << 0u;
    QTest::newRow("prefix and nine digits") << "0x123456789" << false << 0u;
    QTest::newRow("double prefix") << "0x0x12" << false << 0u;
    QTest::newRow("non-hex digit") << "12G4" << false << 0u;
    QTest::newRow("inner blank") << "12 34" << false << 0u;
    // A regular expression ending in $ would let this one through, since $ also matches before a
    // final newline.
    QTest::newRow("trailing newline") << "1234\n" << false << 0u;
    QTest::newRow("0b is two hex digits") << "0b101" << true << 0xB101u;
    QTest::newRow("sign") << "-1" << false << 0u;
    // A Unicode digit outside ASCII: a general digit test such as QChar::isDigit accepts it, the
    // key must not.
    QTest::newRow("full-width digit") << QString::fromUtf8("\xEF\xBC\x91") << false << 0u;
}

void TestDownload::parseKeyText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, key);

    const std::optional<quint32> parsed = ::parseKeyText(text);
    QCOMPARE(parsed.has_value(), valid);
    // The key column is a mere filler in refused rows, and an empty optional must not be
    // dereferenced.
    if (valid)
        QCOMPARE(*parsed, key);
}

void TestDownload::chunksMadeWhenDue_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("key");
    QTest::newRow("one byte") << 1 << 0u;
    QTest::newRow("one chunk") << 1024 << 0u;
    QTest::newRow("a chunk and a byte, keyed") << 1025 << 0xA5A55A5Au;
    // 3069 bytes leave a last chunk of 1021, which the key completes to 1024.
    QTest::newRow("three chunks, odd end, keyed") << 3 * 1024 - 3 << 0x01020304u;
}

void TestDownload::chunksMadeWhenDue()
{
    // The chunks made one by one from one copy of the image are the frames built at once; a
    // chunk made to start again is the first of the rest, with its own address and the same
    // bytes on the wire.
    QFETCH(int, size);
    QFETCH(quint32, key);
    const QByteArray image = pattern(size);
    const LoadedImage loaded{Flash, 0x10000400, image};
    const QList<QByteArray> built = buildDownloadFrames(loaded, key);
    const DownloadChunks chunks(Flash, 0x10000400, image, key);
    QCOMPARE(chunks.count(), built.size());
    // Collects what the frames carry, in order, for the comparison with wireBytes and wireSize
    // after the loop.
    QByteArray wire;
    for (int i = 0; i < chunks.count(); ++i) {
        QCOMPARE(chunks.frame(i), built.at(i));
        QCOMPARE(chunks.carriedBytes(i), downloadChunkImageBytes(built.at(i)).size());
        wire += downloadChunkImageBytes(built.at(i));
        // A restarted chunk needs the first-chunk flag and its own address, as the target has no
        // earlier chunk to continue from: chunk 2 starts at 0x10000400 + 2 * 1024 = 0x10000C00.
        const QByteArray again = chunks.restartFrame(i);
        const FrameView view(again);
        QVERIFY(view.parameter() & FirstChunkFlag);
        QCOMPARE(view.word(0), std::optional<quint32>(0x10000400 + quint32(i) * 1024));
        QCOMPARE(downloadChunkImageBytes(again), downloadChunkImageBytes(built.at(i)));
    }
    QCOMPARE(chunks.wireBytes(), wire);
    QCOMPARE(chunks.wireSize(), qint64(wire.size()));

    // What is left from a chunk on, with a frame after the chunks: the chunk as it starts again,
    // the rest as they are.
    FrameList all;
    // One entry that stands for several frames, followed by a plain frame, so that the indexes
    // cross from one kind to the other.
    all.append(std::make_shared<DownloadChunks>(Flash, 0x10000400, image, key));
    all << QByteArray("boot");
    // Runs up to and including all.size(), where nothing is left and the rest has to be empty.
    for (int i = 0; i <= all.size(); ++i) {
        const FrameList rest = all.from(i);
        QCOMPARE(rest.size(), all.size() - i);
        // Just the first frame of a shortened list is a restarted one. From index 0 the list is
        // unchanged, because its first chunk already carries the address.
        for (int j = 0; j < rest.size(); ++j)
            QCOMPARE(rest.at(j), i > 0 && j == 0 ? all.restartFrame(i) : all.at(i + j));
    }
}

// Creates no application object, so the code exercised here must work without one.
QTEST_APPLESS_MAIN(TestDownload)
#include "tst_download.moc"
