/*
 * Checks that the remembered image list survives a trip through JSON and that poor input is
 * reduced to what can be used. A list is filled, written with toJson() and read back with
 * fromJson(), then compared field by field. Hand-written JSON covers rows that must be dropped,
 * and a temporary folder covers files that no longer exist.
 */
#include "operations/rememberedlist.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The image list the window keeps between starts: read back as written, never with a key or
// bytes, rows that make no sense left out, and the files gone named.
class TestRememberedList : public QObject
{
    Q_OBJECT

private slots:
    void readBackAsWritten();
    void badTextAndRows();
    void filesGone();
};

namespace
{

DownloadImage row(const QString &path, quint8 type, quint32 address, ImageFormat format,
                  int segment)
{
    DownloadImage image;
    image.path = path;
    image.type = type;
    image.address = address;
    image.format = format;
    image.segment = segment;
    return image;
}

} // namespace

void TestRememberedList::readBackAsWritten()
{
    RememberedList list;
    // 0xFFFFFFF0 does not fit a signed 32-bit integer, so it shows whether the address keeps its
    // full unsigned range on the way through JSON.
    list.images = {
        row(QStringLiteral("/fw/boot.bin"), Flash, 0xFFFFFFF0, ImageFormat::Raw, 0),
        row(QStringLiteral("/fw/app.hex"), Ram, RamBaseAddress, ImageFormat::IntelHex, 2)};
    // Bytes are set on purpose: the searches below mean something only if there is content that
    // could leak into the text.
    list.images.first().bytes = QByteArray("secret image bytes");
    list.tab = Otp;
    list.autoBoot = false;
    list.encrypt = true;
    const QByteArray text = list.toJson();
    QVERIFY2(!text.contains("secret"), text.constData());
    // The search covers field names too, so the encrypt setting must be stored under a name that
    // does not contain this word.
    QVERIFY2(!text.contains("key"), text.constData());

    const RememberedList back = RememberedList::fromJson(text);
    QCOMPARE(back.images.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(back.images.at(i).path, list.images.at(i).path);
        QCOMPARE(back.images.at(i).type, list.images.at(i).type);
        QCOMPARE(back.images.at(i).address, list.images.at(i).address);
        QCOMPARE(back.images.at(i).format, list.images.at(i).format);
        QCOMPARE(back.images.at(i).segment, list.images.at(i).segment);
        // The bytes come back unset, so the file has to be loaded again from its path.
        QVERIFY(!back.images.at(i).bytes);
    }
    QCOMPARE(back.tab, quint8(Otp));
    QVERIFY(!back.autoBoot);
    QVERIFY(back.encrypt);

    // No selected memory type is a value of its own and must not turn into the Flash fallback.
    list.tab = NoMemoryType;
    QCOMPARE(RememberedList::fromJson(list.toJson()).tab, NoMemoryType);
}

void TestRememberedList::badTextAndRows()
{
    // Unreadable text gives an empty list on the Flash tab, not an error.
    const RememberedList none = RememberedList::fromJson("not json");
    QVERIFY(none.images.isEmpty());
    QCOMPARE(none.tab, quint8(Flash));

    // The first four rows each have one fault: an unknown type, an address of 2^32 (one past 32
    // bits), an empty path and an unknown format. A bad row is dropped alone; the rows after it
    // are still read.
    const RememberedList some =
        RememberedList::fromJson(R"({"tab":7,"images":[{"path":"/a.bin","type":9,"address":4096},)"
                                 R"({"path":"/b.bin","type":0,"address":4294967296},)"
                                 R"({"path":"","type":0,"address":4096},)"
                                 R"({"path":"/c.bin","type":1,"address":268435456,"format":99},)"
                                 R"({"path":"/d.bin","type":1,"address":268435456}]})");
    // An unknown tab becomes NoMemoryType, unlike text that is no JSON at all, which gives Flash.
    QCOMPARE(some.tab, NoMemoryType);
    QCOMPARE(some.images.size(), 1);
    QCOMPARE(some.images.first().path, QStringLiteral("/d.bin"));
    // The row has no format field; a missing format means Raw, while an unknown one costs the row.
    QCOMPARE(some.images.first().format, std::optional<ImageFormat>(ImageFormat::Raw));
}

void TestRememberedList::filesGone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString here = dir.filePath(QStringLiteral("here.bin"));
    QFile file(here);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    RememberedList list;
    list.images = {row(here, Flash, FlashBaseAddress, ImageFormat::Raw, 0),
                   row(dir.filePath(QStringLiteral("gone.hex")), Flash, FlashBaseAddress,
                       ImageFormat::IntelHex, 0),
                   row(dir.filePath(QStringLiteral("gone.hex")), Flash, FlashBaseAddress + 0x100,
                       ImageFormat::IntelHex, 1),
                   row(dir.path(), Flash, FlashBaseAddress, ImageFormat::Raw, 0)};
    // Two segments of one file are named once, without the folder. A path that leads to a
    // directory counts as gone, since it is no file to load.
    QCOMPARE(list.missingFiles(),
             (QStringList{QStringLiteral("gone.hex"), QFileInfo(dir.path()).fileName()}));
    const RememberedList present = list.present();
    QCOMPARE(present.images.size(), 1);
    QCOMPARE(present.images.first().path, here);
}

QTEST_MAIN(TestRememberedList)
#include "tst_rememberedlist.moc"
