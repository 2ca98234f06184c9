/*
 * Plans whole downloads with planDownload and checks the outcome without sending anything. Tables
 * supply images and the exact error expected; an error has to leave the plan without frames, and
 * no error means that the download frames come first, in list order. With verify set, read
 * requests follow them, and each entry of readBacks names its request by frame index and holds the
 * bytes to expect. Images made by given carry their bytes in memory, while rawFiles names real
 * files that the plan itself has to judge.
 */
#include "operations/download.h"
#include "operations/downloadplan.h"
#include "protocol/commands.h"
#include "protocol/frameview.h"
#include "protocol/requests.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// Bytes that differ from one position to the next, so misplaced bytes show.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // The seed shifts the whole pattern, so images with different seeds start with different
    // bytes: seed 1 gives 5 at position 0, seed 2 gives 10.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 11 + seed * 5 + i / 253) & 0xFF);
    return bytes;
}

// An image whose bytes are given, named name.bin.
DownloadImage given(const char *name, quint8 type, quint32 address, int size, int seed = 0)
{
    DownloadImage image;
    image.type = type;
    image.address = address;
    // No such file needs to exist: the bytes are set below, and the last part of the path appears
    // in the error texts.
    image.path = QStringLiteral("/images/%1.bin").arg(QLatin1String(name));
    image.bytes = pattern(size, seed);
    return image;
}

using Images = QList<DownloadImage>;
using Reads = QList<QPair<quint32, int>>; // per read: its address and word count

} // namespace

// Qt Test keeps table cells in QVariant, so the type must be known to Qt's meta-type system; this
// declaration also covers QList<DownloadImage>, used as a column.
Q_DECLARE_METATYPE(DownloadImage)

// A whole download planned before anything is sent: images that overlap or leave their area are
// refused, raw files are read only when they fit, and read-backs stay inside the areas.
class TestDownloadPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void overlaps_data();
    void overlaps();
    void areas_data();
    void areas();
    void rawFiles_data();
    void rawFiles();
    void readBacks_data();
    void readBacks();
    void readBackOfKeyedImages();

private:
    QTemporaryDir dir;
};

void TestDownloadPlan::initTestCase()
{
    QVERIFY(dir.isValid());
}

// The error names the two images in list order and the first address they share. The texts are
// compared in full, so a change of wording in the planner has to be repeated here.
void TestDownloadPlan::overlaps_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<quint32>("key");
    QTest::addColumn<QString>("error"); // empty: planned

    const quint32 flash = FlashBaseAddress;
    // The first image covers 0x10000000 to 0x10000FFF and the second starts at 0x10000800, the
    // first address in both.
    QTest::newRow("4 KiB each, the second 2 KiB into the first")
        << Images{given("a", Flash, flash, 4096), given("b", Flash, flash + 0x800, 4096)} << 0u
        << "a.bin 与 b.bin 在地址 0x10000800 处重叠";
    QTest::newRow("the same, listed the other way round")
        << Images{given("b", Flash, flash + 0x800, 4096), given("a", Flash, flash, 4096)} << 0u
        << "b.bin 与 a.bin 在地址 0x10000800 处重叠";
    // The first image ends with the byte at 0x100F, where the third begins. The unrelated image
    // between them shows that more than neighbours in the list are compared.
    QTest::newRow("one byte in common")
        << Images{given("a", Ram, 0x1000, 16), given("c", Ram, 0x2000, 8),
                  given("b", Ram, 0x100F, 4)}
        << 0u << "a.bin 与 b.bin 在地址 0x0000100F 处重叠";
    QTest::newRow("the same file twice")
        << Images{given("a", Otp, OtpBaseAddress, 10), given("a", Otp, OtpBaseAddress, 10)} << 0u
        << "a.bin 与 a.bin 在地址 0x1F800000 处重叠";
    // The second starts at the first address after the first image, so they touch without sharing
    // a byte.
    QTest::newRow("end to end") << Images{given("a", Flash, flash, 4096),
                                          given("b", Flash, flash + 4096, 4096)}
                                << 0u << "";
    QTest::newRow("an image in another area at the same offset")
        << Images{given("a", Ram, 0x1000, 64), given("b", Flash, flash + 0x1000, 64)} << 0u << "";
    // A key completes a partial last group with three bytes: written after an earlier image
    // they would corrupt it; an image written after them covers them.
    QTest::newRow("keyed: completing bytes over an earlier image")
        << Images{given("b", Ram, 0x1006, 10), given("a", Ram, 0x1000, 5)} << 0x5A5AA5A5u
        << "b.bin 与 a.bin 在地址 0x00001006 处重叠";
    // The first image's 5 bytes grow to 8 and reach 0x1007, two bytes into the second. Being
    // written later, the second puts its own bytes there, so this order is accepted.
    QTest::newRow("keyed: a later image over completing bytes")
        << Images{given("a", Ram, 0x1000, 5), given("b", Ram, 0x1006, 10)} << 0x5A5AA5A5u << "";
    // The same images and order as the refused keyed row, but with key 0 the 5 bytes end at 0x1004
    // and nothing reaches 0x1006.
    QTest::newRow("unkeyed: nothing completes the last group")
        << Images{given("b", Ram, 0x1006, 10), given("a", Ram, 0x1000, 5)} << 0u << "";
}

void TestDownloadPlan::overlaps()
{
    QFETCH(Images, images);
    QFETCH(quint32, key);
    QFETCH(QString, error);

    // Asking for verification must change neither the verdict nor the download frames, so each row
    // is planned both ways.
    for (const bool verify : {false, true}) {
        DownloadOptions options;
        options.key = key;
        options.verify = verify;
        const DownloadPlan plan = planDownload(images, options);
        QCOMPARE(plan.error, error);
        if (!error.isEmpty()) {
            QVERIFY(plan.frames.isEmpty());
            continue;
        }
        QList<Frame> downloads;
        for (const DownloadImage &image : images)
            downloads +=
                buildDownloadFrames(LoadedImage{image.type, image.address, *image.bytes}, key);
        // Only the beginning is compared, since read requests follow when verify is set.
        QCOMPARE(plan.frames.toList().mid(0, downloads.size()), downloads);
    }
}

// Two messages are told apart: an image that starts outside its area, and one that starts inside
// but runs past the end. The end in the text is the first address after the area.
void TestDownloadPlan::areas_data()
{
    QTest::addColumn<Images>("images");
    QTest::addColumn<quint32>("key");
    QTest::addColumn<QString>("error");

    const quint32 flashEnd = FlashBaseAddress + FlashAreaSize;
    QTest::newRow("Flash: up to the last byte")
        << Images{given("a", Flash, flashEnd - 2, 2)} << 0u << "";
    QTest::newRow("Flash: one byte past") << Images{given("a", Flash, flashEnd - 2, 3)} << 0u
                                          << "镜像超出 Flash 区域（结束于 0x10080000）：a.bin";
    // The two bytes fit exactly, but any key other than 0 completes them to four, two past the
    // end. The limit applies to the bytes sent, not to the size of the file.
    QTest::newRow("Flash: the key's completing bytes past the end")
        << Images{given("a", Flash, flashEnd - 2, 2)} << 1u
        << "镜像超出 Flash 区域（结束于 0x10080000）：a.bin";
    // Targets differ in how much RAM and OTP they have: RAM runs up to Flash, OTP to the end of
    // the address space.
    QTest::newRow("RAM: at 0x00020000") << Images{given("a", Ram, 0x00020000, 4096)} << 0u << "";
    QTest::newRow("RAM: up to Flash")
        << Images{given("a", Ram, FlashBaseAddress - 8, 8)} << 0u << "";
    QTest::newRow("RAM: one byte into Flash")
        << Images{given("a", Ram, FlashBaseAddress - 8, 9)} << 0u
        << "镜像超出 RAM 区域（结束于 0x10000000）：a.bin";
    QTest::newRow("OTP: at 0x1F804000") << Images{given("a", Otp, 0x1F804000, 4096)} << 0u << "";
    // 0xFFFFFFF8 + 8 is 0x100000000, which is 0 in 32 bits; the planner has to compute the end in
    // a wider type to accept this.
    QTest::newRow("OTP: up to the last address")
        << Images{given("a", Otp, 0xFFFFFFF8, 8)} << 0u << "";
    // Completed to four bytes, the image would end at 0x100000002, two past the last address.
    QTest::newRow("OTP: the key's completing bytes past the address space")
        << Images{given("a", Otp, 0xFFFFFFFE, 2)} << 1u
        << "镜像超出 OTP 区域（结束于 0x100000000）：a.bin";
    QTest::newRow("a RAM image at a Flash address")
        << Images{given("a", Ram, FlashBaseAddress, 4)} << 0u
        << "镜像地址 0x10000000 不在 RAM 区域内：a.bin";
    QTest::newRow("a Flash image below Flash")
        << Images{given("a", Flash, FlashBaseAddress - 4, 4)} << 0u
        << "镜像地址 0x0FFFFFFC 不在 Flash 区域内：a.bin";
}

void TestDownloadPlan::areas()
{
    QFETCH(Images, images);
    QFETCH(quint32, key);
    QFETCH(QString, error);
    DownloadOptions options;
    options.key = key;
    const DownloadPlan plan = planDownload(images, options);
    QCOMPARE(plan.error, error);
    // Frames are present exactly when there is no error.
    QCOMPARE(plan.frames.isEmpty(), !error.isEmpty());
}

// Makes files that must be refused without being read: two rows are too large for their area, two
// are not regular files.
void TestDownloadPlan::rawFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint8>("type");
    QTest::addColumn<QString>("error");

    const QString big = dir.filePath(QStringLiteral("big.bin"));
    QFile file(big);
    // Resizing leaves a hole, so the file takes next to no disk space on file systems with sparse
    // files. Cut to 32 bits, 5 GiB would be 1 GiB and seem to fit into OTP, so the size has to be
    // compared in 64 bits.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(5) << 30)); // sparse
    QTest::newRow("5 GiB for Flash")
        << big << quint8(Flash) << "镜像超出 Flash 区域（结束于 0x10080000）：big.bin";
    QTest::newRow("5 GiB for OTP")
        << big << quint8(Otp) << "镜像超出 OTP 区域（结束于 0x100000000）：big.bin";
    // Reading this device never reaches an end, so it has to be refused by its kind and not by its
    // size.
    QTest::newRow("a device") << "/dev/zero" << quint8(Ram) << "zero 不是普通文件，不能用作镜像";
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here: a
    // planner that opened it first would hang the test.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("a FIFO") << fifo << quint8(Flash) << "fifo 不是普通文件，不能用作镜像";
}

// Raw files named in the list (as the window keeps them) are read by the plan: never a device or
// a FIFO, never more than the area holds.
void TestDownloadPlan::rawFiles()
{
    QFETCH(QString, path);
    QFETCH(quint8, type);
    QFETCH(QString, error);

    DownloadImage image;
    image.type = type;
    // Starting at the area's base rules out an error about the address, so the refusal comes from
    // the file itself.
    image.address = memoryBaseAddress(type);
    image.path = path;
    // bytes stays unset, which leaves the file for the planner to read.
    image.format = ImageFormat::Raw;
    const DownloadPlan plan = planDownload({image}, DownloadOptions());
    QCOMPARE(plan.error, error);
    QVERIFY(plan.frames.isEmpty());
}

// Each row gives an image and the reads expected for it as address and word count. Reads start on
// a multiple of 4, so an odd start or end widens the range to whole words.
void TestDownloadPlan::readBacks_data()
{
    QTest::addColumn<quint8>("type");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<Reads>("reads");

    const quint32 flashEnd = FlashBaseAddress + FlashAreaSize;
    const int most = MaxMemoryReadWords;
    QTest::newRow("words") << quint8(Flash) << FlashBaseAddress << 8
                           << Reads{{FlashBaseAddress, 2}};
    // The two bytes lie in the upper half of the last word, so the read starts two bytes before
    // the image and ends with the area.
    QTest::newRow("a CRC16 in Flash's last two bytes")
        << quint8(Flash) << flashEnd - 2 << 2 << Reads{{flashEnd - 4, 1}};
    QTest::newRow("three bytes inside one word")
        << quint8(Ram) << RamBaseAddress + 1 << 3 << Reads{{RamBaseAddress, 1}};
    QTest::newRow("five bytes over two words, the last of RAM")
        << quint8(Ram) << RamBaseAddress + RamAreaSize - 5 << 5
        << Reads{{RamBaseAddress + RamAreaSize - 8, 2}};
    QTest::newRow("OTP's first byte")
        << quint8(Otp) << OtpBaseAddress << 1 << Reads{{OtpBaseAddress, 1}};
    // The image ends at 0x100000000 and the read covers 0xFFFFFFF8 up to there: end addresses must
    // not wrap.
    QTest::newRow("the last bytes of the address space, in OTP")
        << quint8(Otp) << 0xFFFFFFFBu << 5 << Reads{{0xFFFFFFF8u, 2}};
    // Starting 3 bytes into a word, the image's last byte is at offset 4 * most + 4, in word most
    // + 1. That makes most + 2 words, split into a full read and one of 2.
    QTest::newRow("more than one answer holds, from an odd address")
        << quint8(Flash) << FlashBaseAddress + 3 << 4 * most + 2
        << Reads{{FlashBaseAddress, most}, {FlashBaseAddress + 4 * quint32(most), 2}};
    // Three bytes before the last most words put the start one byte into a word. The range is most
    // + 1 words, so the second read is the single last word of Flash.
    QTest::newRow("to the end of Flash, from an odd address")
        << quint8(Flash) << flashEnd - quint32(4 * most) - 3 << 4 * most + 3
        << Reads{{flashEnd - quint32(4 * most) - 4, most}, {flashEnd - 4, 1}};
}

// Whole words from the one holding an image's first byte to the one holding its last, within the
// image's area; each read compares only the image's own bytes.
void TestDownloadPlan::readBacks()
{
    QFETCH(quint8, type);
    QFETCH(quint32, address);
    QFETCH(int, size);
    QFETCH(Reads, reads);

    const DownloadImage image = given("a", type, address, size, 3);
    DownloadOptions options;
    options.verify = true;
    const DownloadPlan plan = planDownload({image}, options);
    QCOMPARE(plan.error, QString());
    // The number of download frames is also the index of the first read request.
    const int downloads =
        int(buildDownloadFrames(LoadedImage{type, address, *image.bytes}, 0).size());
    QCOMPARE(plan.frames.size(), downloads + reads.size());
    QCOMPARE(plan.readBacks.size(), reads.size());

    const quint64 areaBegin = memoryBaseAddress(type);
    const quint64 areaEnd = memoryAreaEnd(type);
    QByteArray compared;
    for (int i = 0; i < reads.size(); ++i) {
        const TaskRun::ReadBack &check = plan.readBacks.at(i);
        QCOMPARE(check.frame, downloads + i);
        QCOMPARE(plan.frames.at(check.frame),
                 memoryReadRequest(reads.at(i).first, quint16(reads.at(i).second)));
        QVERIFY(reads.at(i).first >= areaBegin);
        // Widened before adding, because a read may end at 0x100000000.
        QVERIFY(quint64(reads.at(i).first) + 4 * quint64(reads.at(i).second) <= areaEnd);
        // expected starts at address, skip bytes into the answer; it never passes the answer.
        QCOMPARE(quint64(check.address), quint64(reads.at(i).first) + quint64(check.skip));
        // For the 5 bytes at 0xFFFFFFFB the read starts at 0xFFFFFFF8: skip is 3, and 3 + 5 fills
        // the 8 bytes of the answer.
        QVERIFY(check.skip + check.expected.size() <= 4 * reads.at(i).second);
        // Each check starts where the previous one stopped, so the image is compared without gap
        // or overlap; the joined bytes are held against it after the loop.
        QCOMPARE(quint64(check.address), quint64(address) + quint64(compared.size()));
        compared += check.expected;
    }
    QCOMPARE(compared, *image.bytes);
}

// With a key the target holds the transformed bytes and, after a partial last group, completing
// bytes that a later image may cover: the read-back expects what is there in the end.
void TestDownloadPlan::readBackOfKeyedImages()
{
    const quint32 key = 0xA55A0FF0;
    // Five bytes at 0x1000 and six at 0x1006: the completing bytes of the first reach into the
    // second, which is written later.
    const DownloadImage first = given("a", Ram, 0x1000, 5, 1);
    const DownloadImage second = given("b", Ram, 0x1006, 6, 2);
    DownloadOptions options;
    options.key = key;
    options.verify = true;
    const DownloadPlan plan = planDownload({first, second}, options);
    QCOMPARE(plan.error, QString());
    QCOMPARE(plan.readBacks.size(), 2);

    const QByteArray firstWire = xorChunk(*first.bytes, key);   // 8 bytes: 0x1000 to 0x1007
    const QByteArray secondWire = xorChunk(*second.bytes, key); // 8 bytes: 0x1006 to 0x100D
    QCOMPARE(plan.readBacks.at(0).address, 0x1000u);
    // The first image is compared over its completed length of 8. Its own bytes count up to
    // 0x1005, including one completing byte; 0x1006 and 0x1007 already hold the second image's
    // first two.
    QCOMPARE(plan.readBacks.at(0).expected, firstWire.left(6) + secondWire.left(2));
    QCOMPARE(plan.readBacks.at(1).address, 0x1006u);
    // 0x1006 is two bytes into the word at 0x1004. From there to 0x100D takes three words, as the
    // request below asks for.
    QCOMPARE(plan.readBacks.at(1).skip, 2);
    QCOMPARE(plan.readBacks.at(1).expected, secondWire);
    QCOMPARE(plan.frames.at(plan.readBacks.at(1).frame), memoryReadRequest(0x1004, 3));
}

// Creates a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDownloadPlan)
#include "tst_downloadplan.moc"
