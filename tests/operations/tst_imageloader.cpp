/*
 * Writes image files into a temporary folder, loads them through ImageLoader, and compares format,
 * images and error text with what the test expects. It goes from hand-made Intel HEX and S-record
 * text, through files refused for their content, kind, size or address, to ELF and record files
 * made by binutils, the arm toolchain and srec_cat, and ends with download frames. Qt Test calls
 * initTestCase first, which checks the folder and asks the linker for its emulations. The folder
 * is shared and file names are used again from row to row, so a file counts only for the row that
 * made it. Tests whose tools are missing are skipped, not failed.
 */
#include "imagewriter.h"
#include "operations/download.h"
#include "operations/imageloader.h"
#include "protocol/commands.h"
#include "recordproperty.h"
#include "toolchainfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <elf.h>
#include <sys/stat.h>

#include <cstddef>
#include <functional>

// Test tables carry their values through Qt's metatype system, so the types used as columns are
// declared to it. With LoadedImage declared, the QList<LoadedImage> column is covered as well,
// since Qt handles lists of a declared type itself.
Q_DECLARE_METATYPE(LoadedImage)
Q_DECLARE_METATYPE(ImageFormat)

namespace QTest
{
// QCOMPARE calls this to print an image when a comparison fails; it has to be a specialisation in
// namespace QTest to be found. Qt Test frees the text with delete[], hence qstrdup. Only the first
// 16 bytes are printed, so two images that differ further on look the same here, though the
// comparison still tells them apart.
template <> char *toString(const LoadedImage &image)
{
    return qstrdup(QStringLiteral("{type %1, 0x%2, %3 bytes: %4}")
                       .arg(image.memoryType)
                       .arg(image.address, 8, 16, QLatin1Char('0'))
                       .arg(image.bytes.size())
                       .arg(QString::fromLatin1(image.bytes.left(16).toHex()))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace
{

// Tools found when the build was configured; empty when missing.
const QString Objcopy = QStringLiteral(BOOTLDR_OBJCOPY);
const QString Linker = QStringLiteral(BOOTLDR_LD);

// Bytes that differ from one position to the next, so misplaced bytes show.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes(size, '\0');
    // 13 is odd, so i * 13 takes 256 different values before it repeats. Adding i / 256 shifts the
    // next block by one: with seed 0, byte 0 is 0 and byte 256 is 1. Without that term the pattern
    // would repeat after 256 bytes, and data misplaced by a whole block would pass.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + seed * 7 + i / 256) & 0xFF);
    return bytes;
}

// Lines of a text file, each ended by "\n".
QByteArray lines(std::initializer_list<QByteArray> records)
{
    QByteArray text;
    for (const QByteArray &record : records)
        text += record + '\n';
    return text;
}

// The value's two bytes, high byte first, as Intel HEX stores an address word: 0x1000 gives 10 00.
// The padding keeps the width, since 0x0001 would otherwise be the one digit "1", which fromHex
// turns into a single byte.
QByteArray word16(quint16 value)
{
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(4, '0'));
}

// As word16, with four bytes: 0x1000 is padded to 00001000 and gives 00 00 10 00.
QByteArray word32(quint32 value)
{
    return QByteArray::fromHex(QByteArray::number(value, 16).rightJustified(8, '0'));
}

LoadedImage image(quint8 type, quint32 address, const QByteArray &bytes)
{
    return LoadedImage{type, address, bytes};
}

// Gives the section linked at `from` the address `to` in its section header; false when no
// section has that address.
bool moveSection(QByteArray &elf, bool wide, quint64 from, quint64 to)
{
    // The section table's fields lie at different places in the two ELF classes: its file offset
    // at 40 (64-bit) or 32 (32-bit), its number of entries at 60 or 48. They are read as
    // little-endian whatever the host's order, which suits the files makeElf links.
    const quint64 shoff = wide ? qFromLittleEndian<quint64>(elf.constData() + 40)
                               : qFromLittleEndian<quint32>(elf.constData() + 32);
    // The entry size is taken from the structures in elf.h, not from the file's own field, so this
    // helper fits files with standard section headers, as the linker writes them.
    const int entry = wide ? int(sizeof(Elf64_Shdr)) : int(sizeof(Elf32_Shdr));
    const int count = qFromLittleEndian<quint16>(elf.constData() + (wide ? 60 : 48));
    for (int i = 0; i < count; ++i) {
        char *header = elf.data() + shoff + quint64(i) * quint64(entry);
        char *address =
            header + (wide ? offsetof(Elf64_Shdr, sh_addr) : offsetof(Elf32_Shdr, sh_addr));
        // The address field is eight bytes wide in one class and four in the other. Reading or
        // writing the wrong width would also touch the field next to it.
        const quint64 value =
            wide ? qFromLittleEndian<quint64>(address) : qFromLittleEndian<quint32>(address);
        if (value != from)
            continue;
        if (wide)
            qToLittleEndian<quint64>(to, address);
        else
            qToLittleEndian<quint32>(quint32(to), address);
        // Only the first match is changed, so `from` should be the address of one section alone.
        // An address of 0 would match the null entry that begins a section table.
        return true;
    }
    return false;
}

// Complete end records, checksum included. For HEX the bytes 00 00 00 01 add up to 01, whose two's
// complement is FF. For S9 they are 03 00 00, whose sum 03 has the one's complement FC.
const QByteArray HexEnd = ":00000001FF";
const QByteArray SEnd = "S9030000FC";

} // namespace

// Reading image files of every format: good files, each kind of malformed file, the memory areas,
// ELF and toolchain-made files, and download frames from loaded bytes.
class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatFromExtension_data();
    void formatFromExtension();
    void goodFiles_data();
    void goodFiles();
    void refused_data();
    void refused();
    void unreadable_data();
    void unreadable();
    void tooLarge_data();
    void tooLarge();
    void rawForArea();
    void forcedFormat();
    void areas_data();
    void areas();
    void elfFiles_data();
    void elfFiles();
    void elfRefused_data();
    void elfRefused();
    void toolchainRecordFiles_data();
    void toolchainRecordFiles();
    void armToolchainFiles_data();
    void armToolchainFiles();
    void elfWithoutSectionHeaders();
    void framesFromLoadedImage();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    bool run(const QString &program, const QStringList &arguments);
    QString makeElf(int bits, const QByteArray &flashBytes, const QByteArray &ramBytes,
                    bool headersInFlash = false);

    // One folder for the whole run, removed with its files when the test object is destroyed. The
    // data functions use it too, which works because Qt Test runs them after initTestCase.
    QTemporaryDir dir;
    // Stays false when no linker was configured, when it does not run, or when it lacks one of the
    // two emulations; the tests that call makeElf then skip.
    bool linkerHasX86 = false;
};

void TestImageLoader::initTestCase()
{
    QVERIFY(dir.isValid());
    // "ld -V" lists the emulations on standard output. When ld cannot be started or does not
    // finish, the list is taken as empty, so the ELF tests are skipped and nothing fails here.
    // Both names are asked for because those tests have 32-bit and 64-bit rows.
    if (!Linker.isEmpty()) {
        QProcess ld;
        ld.start(Linker, {QStringLiteral("-V")});
        const QByteArray emulations = ld.waitForFinished() ? ld.readAllStandardOutput() : "";
        linkerHasX86 = emulations.contains("elf_i386") && emulations.contains("elf_x86_64");
    }
}

// Returns the full path, or an empty string when the file could not be opened or fully written,
// which callers test before loading. WriteOnly cuts an existing file to nothing first, so a row
// that uses a name again finds no remains of the row before. The local QFile closes on return and
// so hands its buffered bytes to the system before the caller reads the file.
QString TestImageLoader::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Runs a tool in the temporary folder; false, with its error output, when it fails.
bool TestImageLoader::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Lets makeElf pass plain names such as flash32.bin, which are then looked up and created in
    // the temporary folder.
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    // waitForFinished also gives false for a program that could not be started. The exit status is
    // asked before the exit code because the code means something only after a normal exit; a
    // crashed tool must not pass as code 0.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

void TestImageLoader::formatFromExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format"); // -1 for none

    // Letter case does not count (IHEX, S28), and only the last extension of the file name does:
    // fw.hex.bin is raw, and dir.hex/a has none, as its dot belongs to the folder.
    const QList<QPair<QString, int>> rows = {
        {"a.hex", int(ImageFormat::IntelHex)},
        {"a.IHEX", int(ImageFormat::IntelHex)},
        {"a.srec", int(ImageFormat::SRecord)},
        {"a.s19", int(ImageFormat::SRecord)},
        {"a.S28", int(ImageFormat::SRecord)},
        {"a.s37", int(ImageFormat::SRecord)},
        {"a.mot", int(ImageFormat::SRecord)},
        {"dir.x/a.elf", int(ImageFormat::Elf)},
        {"a.axf", int(ImageFormat::Elf)},
        {"a.out", int(ImageFormat::Elf)},
        {"a.bin", int(ImageFormat::Raw)},
        {"fw.hex.bin", int(ImageFormat::Raw)},
        {"a.dat", -1},
        {"dir.hex/a", -1},
    };
    // newRow copies the name, so the temporary text behind qPrintable may go away at the end of
    // the statement.
    for (const auto &row : rows)
        QTest::newRow(qPrintable(row.first)) << row.first << row.second;
}

void TestImageLoader::formatFromExtension()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    // An empty optional becomes -1, so that one int column can hold both a format and "none".
    const std::optional<ImageFormat> found = imageFormatFromExtension(path);
    QCOMPARE(found ? int(*found) : -1, format);
}

void TestImageLoader::goodFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<QList<LoadedImage>>("images");

    // The seeds make the three blocks differ, so blocks that are swapped or joined in the wrong
    // order show in the comparison. The seven bytes of c also give a record shorter than the
    // others.
    const QByteArray a = pattern(16, 1);
    const QByteArray b = pattern(16, 2);
    const QByteArray c = pattern(7, 3);

    // Intel HEX.
    QTest::newRow("hex: RAM, two records make one run")
        << "ram.hex"
        << lines({intelHexRecord(0x1000, 0x00, a), intelHexRecord(0x1010, 0x00, b), HexEnd})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a + b)};
    // The type 04 record gives the upper half of the address for what follows: 0x1000 << 16 plus
    // 0x0010 is 0x10000010.
    QTest::newRow("hex: extended linear address, Flash")
        << "flash.hex"
        << lines({intelHexRecord(0, 0x04, word16(0x1000)), intelHexRecord(0x0010, 0x00, a), HexEnd})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Flash, 0x10000010, a)};
    // The first data record starts at 0x1000FFF8 and its 16 bytes reach 0x10010007. A reader that
    // wrapped within the 64 KiB block would put the last eight at 0x10000000. The second record
    // begins at 0x10010008, directly behind, so the two must join into one run.
    QTest::newRow("hex: a record crossing a 64 KiB boundary goes on linearly")
        << "cross.hex"
        << lines({intelHexRecord(0, 0x04, word16(0x1000)), intelHexRecord(0xFFF8, 0x00, a),
                  intelHexRecord(0, 0x04, word16(0x1001)), intelHexRecord(0x0008, 0x00, b), HexEnd})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Flash, 0x1000FFF8, a + b)};
    // A type 02 record gives a segment, which counts in units of 16 bytes: 0x0100 × 16 + 0x0020 is
    // 0x1020.
    QTest::newRow("hex: extended segment address")
        << "segment.hex"
        << lines({intelHexRecord(0, 0x02, word16(0x0100)), intelHexRecord(0x0020, 0x00, a), HexEnd})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1020, a)};
    // Types 03 and 05 name a start address, not data. They must be accepted and leave no bytes in
    // the images, wherever they stand among the records.
    QTest::newRow("hex: start records, lower case, CRLF and empty lines")
        << "start.hex"
        << (intelHexRecord(0, 0x03, word32(0x01000020)).toLower() + "\r\n\r\n" +
            intelHexRecord(0x1000, 0x00, a).toLower() + "\r\n" +
            intelHexRecord(0, 0x05, word32(0x00001000)) + "\r\n" + HexEnd + "\r\n\r\n")
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};
    // The records come in falling address order, so this shows that the images are sorted and not
    // listed as found.
    QTest::newRow("hex: OTP, Flash and RAM out of order give three images by address")
        << "three.hex"
        << lines({intelHexRecord(0, 0x04, word16(0x1F80)), intelHexRecord(0x0100, 0x00, c),
                  intelHexRecord(0, 0x04, word16(0x1000)), intelHexRecord(0x0000, 0x00, b),
                  intelHexRecord(0, 0x04, word16(0x0000)), intelHexRecord(0x1000, 0x00, a), HexEnd})
        << ImageFormat::IntelHex
        << QList<LoadedImage>{image(Ram, 0x1000, a), image(Flash, 0x10000000, b),
                              image(Otp, 0x1F800100, c)};
    // The lower record ends at 0x100F and the upper one starts at 0x1011. The missing byte 0x1010
    // must not be filled in, so the runs stay apart; the file also gives them in reverse order.
    QTest::newRow("hex: a gap of one byte gives two images")
        << "gap.hex"
        << lines({intelHexRecord(0x1011, 0x00, b), intelHexRecord(0x1000, 0x00, a), HexEnd})
        << ImageFormat::IntelHex
        << QList<LoadedImage>{image(Ram, 0x1000, a), image(Ram, 0x1011, b)};
    // 0x0001 << 16 plus 0x0FF9 is 0x10FF9, and the seven bytes of c end at 0x10FFF.
    QTest::newRow("hex: last byte of RAM")
        << "last.hex"
        << lines({intelHexRecord(0, 0x04, word16(0x0001)), intelHexRecord(0x0FF9, 0x00, c), HexEnd})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x10FF9, c)};

    // S-record.
    QTest::newRow("srec: S0 header, S1 data, S5 count, S9")
        << "ram.s19"
        << lines({sRecord(0, 0, "hdr"), sRecord(1, 0x1000, a), sRecord(1, 0x1010, b), sRecord(5, 2),
                  SEnd})
        << ImageFormat::SRecord << QList<LoadedImage>{image(Ram, 0x1000, a + b)};
    // S6 is the count record with a 24-bit number, S5 the one with 16 bits. Like S5 it counts the
    // data records only, one here.
    QTest::newRow("srec: S2 data, S6 count, S8")
        << "ram.s28" << lines({sRecord(2, 0x00F000, c), sRecord(6, 1), sRecord(8, 0x00F000)})
        << ImageFormat::SRecord << QList<LoadedImage>{image(Ram, 0xF000, c)};
    // toLower changes the record's letter as well, so the S is put back: the digits may be in
    // lower case, but a record that starts with "s" is refused.
    QTest::newRow("srec: S3 data in Flash and OTP, S7, CRLF and lower-case digits")
        << "two.s37"
        << (sRecord(3, 0x1F800000, c).toLower().replace('s', 'S') + "\r\n" +
            sRecord(3, 0x10000400, a) + "\r\n" + sRecord(7, 0x10000400) + "\r\n")
        << ImageFormat::SRecord
        << QList<LoadedImage>{image(Flash, 0x10000400, a), image(Otp, 0x1F800000, c)};

    // What editors and converters put around the records.
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("hex: a byte-order mark")
        << "bom.hex" << (bom + lines({intelHexRecord(0x1000, 0x00, a), HexEnd}))
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};
    QTest::newRow("srec: a byte-order mark, no extension")
        << "bom" << (bom + lines({sRecord(1, 0x1000, a), SEnd})) << ImageFormat::SRecord
        << QList<LoadedImage>{image(Ram, 0x1000, a)};
    // Ctrl-Z, the old DOS mark for the end of a text, is allowed behind the end record, on a line
    // of its own or, as in the next row, on the record's own line.
    QTest::newRow("hex: Ctrl-Z after the end")
        << "dos.hex" << (intelHexRecord(0x1000, 0x00, a) + "\r\n" + HexEnd + "\r\n\x1A")
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};
    QTest::newRow("hex: Ctrl-Z on the end record's line")
        << "dos.hex" << (intelHexRecord(0x1000, 0x00, a) + "\r\n" + HexEnd + "\x1A")
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};
    QTest::newRow("hex: lines of blanks after the end")
        << "blank.hex" << lines({intelHexRecord(0x1000, 0x00, a), HexEnd, "  ", "\t", " \x1A "})
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};
    QTest::newRow("srec: blanks and Ctrl-Z after the end")
        << "blank.srec" << (lines({sRecord(1, 0x1000, a), SEnd, "   "}) + "\x1A")
        << ImageFormat::SRecord << QList<LoadedImage>{image(Ram, 0x1000, a)};
    // A count record in the last place can stand for the missing end record, because it proves
    // that the data records before it are there: two are counted and two were read.
    QTest::newRow("srec: no end record, an S5 count last (as srec_cat writes)")
        << "counted.srec"
        << lines({sRecord(0, 0, "hdr"), sRecord(3, 0x10000000, a), sRecord(3, 0x10000010, b),
                  sRecord(5, 2)})
        << ImageFormat::SRecord << QList<LoadedImage>{image(Flash, 0x10000000, a + b)};
    QTest::newRow("srec: no end record, an S6 count last, no line end")
        << "counted.srec" << (sRecord(1, 0x1000, a) + "\n" + sRecord(6, 1)) << ImageFormat::SRecord
        << QList<LoadedImage>{image(Ram, 0x1000, a)};

    // The content wins when the extension names another of the formats with addresses.
    QTest::newRow("S-records named .hex")
        << "fw.hex" << lines({sRecord(3, 0x10000400, a), sRecord(7, 0x10000400)})
        << ImageFormat::SRecord << QList<LoadedImage>{image(Flash, 0x10000400, a)};
    // The empty line in front shows that the format is judged by the first line with content, not
    // by the file's first byte.
    QTest::newRow("Intel HEX named .s19, after empty lines")
        << "fw.s19" << ("\r\n" + lines({intelHexRecord(0x1000, 0x00, a), HexEnd}))
        << ImageFormat::IntelHex << QList<LoadedImage>{image(Ram, 0x1000, a)};

    // Raw files, and the format found by content.
    QTest::newRow("bin: the bytes as they are, even when they look like HEX")
        << "app.bin" << lines({HexEnd}) << ImageFormat::Raw
        << QList<LoadedImage>{image(NoMemoryType, 0, lines({HexEnd}))};
    // An empty .bin file is accepted and gives an empty list, whereas an empty HEX file is refused
    // with an error of its own.
    QTest::newRow("bin: an empty file gives no image")
        << "empty.bin" << QByteArray() << ImageFormat::Raw << QList<LoadedImage>{};
    QTest::newRow("unknown extension, HEX content")
        << "fw.dat" << lines({intelHexRecord(0x1000, 0x00, a), HexEnd}) << ImageFormat::IntelHex
        << QList<LoadedImage>{image(Ram, 0x1000, a)};
    QTest::newRow("no extension, S-record content")
        << "firmware" << lines({sRecord(1, 0x1000, a), SEnd}) << ImageFormat::SRecord
        << QList<LoadedImage>{image(Ram, 0x1000, a)};
    // The text starts like an S-record but with a lower-case s, so it is not taken for one. With
    // no known extension and no known content, the file falls back to raw bytes, with no memory
    // type and address 0.
    QTest::newRow("unknown extension, other content is raw")
        << "fw.dat" << QByteArray("s1 is not S1") << ImageFormat::Raw
        << QList<LoadedImage>{image(NoMemoryType, 0, "s1 is not S1")};
}

void TestImageLoader::goodFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(ImageFormat, format);
    QFETCH(QList<LoadedImage>, images);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const ImageLoader::Result result = ImageLoader::load(path);
    // The error is compared before the rest, so that a refused file shows the loader's own message
    // in the test's output and not just a false ok().
    QCOMPARE(result.error, QString());
    QVERIFY(result.ok());
    QCOMPARE(int(result.format), int(format));
    QCOMPARE(result.images, images);

    // Every accepted text file keeps the reading properties the fuzz targets check.
    const auto *data = reinterpret_cast<const std::uint8_t *>(content.constData());
    // The property checks get the content from memory, with whatever stands around the records,
    // and give an empty string when they find nothing wrong. Rows of the other formats are left
    // out by the two conditions.
    if (format == ImageFormat::IntelHex)
        QCOMPARE(checkIntelHexProperty(data, std::size_t(content.size())), QString());
    if (format == ImageFormat::SRecord)
        QCOMPARE(checkSRecordProperty(data, std::size_t(content.size())), QString());
}

void TestImageLoader::refused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray a = pattern(16, 1);
    const QByteArray good = intelHexRecord(0x1000, 0x00, a);
    const QByteArray ela = intelHexRecord(0, 0x04, word16(0x1000));
    // Overwrites the end of a record, here its two checksum digits, and keeps its length, so that
    // nothing but the checksum is wrong. That needs digits other than the right ones: for block a
    // at 0x1010 the right ones are 48 in HEX and 44 in an S1 record, so "00" is wrong in both. The
    // line is taken by value, which leaves the caller's record as it was.
    auto withLastDigits = [](QByteArray line, const QByteArray &digits) {
        return line.replace(line.size() - digits.size(), digits.size(), digits);
    };

    // Intel HEX: the line is numbered from 1, empty lines included.
    QTest::newRow("hex: bad checksum")
        << "a.hex" << lines({good, withLastDigits(intelHexRecord(0x1010, 0x00, a), "00"), HexEnd})
        << "a.hex 第 2 行：校验和错误";
    QTest::newRow("hex: bad checksum after CRLF and empty lines")
        << "a.hex" << (good + "\r\n\r\n\n" + withLastDigits(HexEnd, "FE") + "\r\n")
        << "a.hex 第 4 行：校验和错误";
    QTest::newRow("hex: no colon")
        << "a.hex" << lines({good.mid(1), HexEnd}) << "a.hex 第 1 行：记录格式错误";
    QTest::newRow("hex: odd digit count")
        << "a.hex" << lines({good + "0", HexEnd}) << "a.hex 第 1 行：记录格式错误";
    // One character is exchanged and the length kept, so the digit is the only thing wrong, not
    // the count.
    QTest::newRow("hex: not a digit")
        << "a.hex" << lines({good.left(20) + "G" + good.mid(21)}) << "a.hex 第 1 行：记录格式错误";
    QTest::newRow("hex: blank in the record")
        << "a.hex" << lines({good + " ", HexEnd}) << "a.hex 第 1 行：记录格式错误";
    // Four characters are two bytes: the record still announces 16 data bytes but no longer has
    // them.
    QTest::newRow("hex: line cut short")
        << "a.hex" << lines({good.left(good.size() - 4), HexEnd}) << "a.hex 第 1 行：记录格式错误";
    QTest::newRow("hex: shorter than a header")
        << "a.hex" << lines({":0000", HexEnd}) << "a.hex 第 1 行：记录格式错误";
    QTest::newRow("hex: unsupported record type")
        << "a.hex" << lines({good, intelHexRecord(0, 0x06, a), HexEnd})
        << "a.hex 第 2 行：不支持的记录类型 06";
    QTest::newRow("hex: end record with data")
        << "a.hex" << lines({good, intelHexRecord(0, 0x01, "x")}) << "a.hex 第 2 行：记录格式错误";
    // A type 04 record needs exactly two data bytes and a type 05 record, in the next row, exactly
    // four. Its checksum is right, so only the length can be the reason.
    QTest::newRow("hex: extended address of three bytes")
        << "a.hex" << lines({intelHexRecord(0, 0x04, "abc"), good, HexEnd})
        << "a.hex 第 1 行：记录格式错误";
    QTest::newRow("hex: start address of two bytes")
        << "a.hex" << lines({good, intelHexRecord(0, 0x05, "ab"), HexEnd})
        << "a.hex 第 2 行：记录格式错误";
    // The third record covers 0x1018 to 0x1027 and the second 0x1020 to 0x102F. The message names
    // the first address they share, not the one where the third record starts.
    QTest::newRow("hex: overlapping data")
        << "a.hex"
        << lines({good, intelHexRecord(0x1020, 0x00, a), intelHexRecord(0x1018, 0x00, a), HexEnd})
        << "a.hex 第 3 行：地址 0x00001020 处的数据重复出现";
    QTest::newRow("hex: the same record twice")
        << "a.hex" << lines({good, good, HexEnd})
        << "a.hex 第 2 行：地址 0x00001000 处的数据重复出现";
    QTest::newRow("hex: no end record")
        << "a.hex" << (good + "\n\n") << "a.hex 第 2 行之后：文件不完整，缺少结束记录";
    QTest::newRow("hex: empty file") << "a.hex" << QByteArray() << "a.hex：文件是空的";
    QTest::newRow("hex: content after the end")
        << "a.hex" << lines({good, HexEnd, "", good}) << "a.hex 第 4 行：结束记录之后还有内容";
    // 0xFFFFFFF8 plus 16 is 0x100000008, eight bytes past the last 32-bit address. The record must
    // be refused, not wrapped round to address 0.
    QTest::newRow("hex: data past 32 bits")
        << "a.hex"
        << lines({intelHexRecord(0, 0x04, word16(0xFFFF)), intelHexRecord(0xFFF8, 0, a), HexEnd})
        << "a.hex 第 2 行：数据超出了 32 位地址范围";
    // The file is well formed but holds only an address record, which gives no bytes. This message
    // carries no line number because no single line is to blame.
    QTest::newRow("hex: no data") << "a.hex" << lines({ela, HexEnd})
                                  << "a.hex：文件中没有可下载的数据";

    // S-record.
    const QByteArray s1 = sRecord(1, 0x1000, a);
    QTest::newRow("srec: bad checksum")
        << "b.srec" << lines({s1, withLastDigits(sRecord(1, 0x1010, a), "00"), SEnd})
        << "b.srec 第 2 行：校验和错误";
    QTest::newRow("srec: reserved S4") << "b.srec" << lines({sRecord(4, 0x1000, a), SEnd})
                                       << "b.srec 第 1 行：不支持的记录类型 S4";
    QTest::newRow("srec: lower-case s")
        << "b.srec" << lines({"s" + s1.mid(1), SEnd}) << "b.srec 第 1 行：记录格式错误";
    QTest::newRow("srec: no type digit")
        << "b.srec" << lines({s1, "S", SEnd}) << "b.srec 第 2 行：记录格式错误";
    // The last byte is cut off, so the count in the record is one more than the bytes that follow
    // it.
    QTest::newRow("srec: count larger than the line")
        << "b.srec" << lines({s1.left(s1.size() - 2), SEnd}) << "b.srec 第 1 行：记录格式错误";
    QTest::newRow("srec: S3 too short for its address")
        << "b.srec" << lines({"S3040000FF", SEnd}) << "b.srec 第 1 行：记录格式错误";
    // The count is compared with the data records seen so far, two here, and a wrong one is
    // refused even though a proper end record follows.
    QTest::newRow("srec: count record disagrees")
        << "b.srec" << lines({s1, sRecord(1, 0x1010, a), sRecord(5, 3), SEnd})
        << "b.srec 第 3 行：记录数为 3，实际有 2 条数据记录";
    QTest::newRow("srec: count record with data")
        << "b.srec" << lines({s1, sRecord(5, 1, "x"), SEnd}) << "b.srec 第 2 行：记录格式错误";
    QTest::newRow("srec: end record with data")
        << "b.srec" << lines({s1, sRecord(9, 0, "x")}) << "b.srec 第 2 行：记录格式错误";
    QTest::newRow("srec: no end record") << "b.srec" << lines({sRecord(0, 0, "h"), s1})
                                         << "b.srec 第 2 行之后：文件不完整，缺少结束记录";
    QTest::newRow("srec: content after the end")
        << "b.srec" << lines({s1, SEnd, s1}) << "b.srec 第 3 行：结束记录之后还有内容";
    // S1 and S3 differ only in the width of the address they carry. The first record covers 0x1000
    // to 0x100F, so the second shares just its first byte with it.
    QTest::newRow("srec: overlapping data")
        << "b.srec" << lines({s1, sRecord(3, 0x100F, "ab"), SEnd})
        << "b.srec 第 2 行：地址 0x0000100F 处的数据重复出现";
    QTest::newRow("srec: data past 32 bits") << "b.srec" << lines({sRecord(3, 0xFFFFFFF8, a), SEnd})
                                             << "b.srec 第 1 行：数据超出了 32 位地址范围";
    QTest::newRow("srec: only a header")
        << "b.srec" << lines({sRecord(0, 0, "h"), SEnd}) << "b.srec：文件中没有可下载的数据";

    // A count may stand in for the end record only in the last place. Data behind it takes that
    // away, and the file is incomplete again.
    QTest::newRow("srec: data after the count, no end record")
        << "b.srec" << lines({s1, sRecord(5, 1), sRecord(1, 0x1010, a)})
        << "b.srec 第 3 行之后：文件不完整，缺少结束记录";
    // Cut to 21 characters, the last record is malformed, and that is what is reported, with its
    // line; the count before it must not make the file look finished.
    QTest::newRow("srec: cut in the middle of a record after a count")
        << "b.srec" << (lines({s1, sRecord(5, 1)}) + sRecord(1, 0x1010, a).left(21))
        << "b.srec 第 3 行：记录格式错误";

    // Only blanks and Ctrl-Z may follow an end record; the lines keep their numbers after a
    // byte-order mark.
    QTest::newRow("hex: text after a Ctrl-Z")
        << "a.hex" << (lines({good, HexEnd}) + "\x1A" + "junk\n")
        << "a.hex 第 3 行：结束记录之后还有内容";
    QTest::newRow("srec: a record after blank lines after the end")
        << "b.srec" << lines({s1, SEnd, "  ", s1}) << "b.srec 第 4 行：结束记录之后还有内容";
    QTest::newRow("hex: byte-order mark, bad checksum on line 2")
        << "a.hex" << ("\xEF\xBB\xBF" + lines({good, withLastDigits(HexEnd, "FE")}))
        << "a.hex 第 2 行：校验和错误";

    // Read by content against the extension, and still wrong: the message says as what.
    QTest::newRow("S-records named .hex, bad checksum")
        << "e.hex" << lines({s1, withLastDigits(sRecord(1, 0x1010, a), "00"), SEnd})
        << "e.hex 第 2 行：校验和错误（按内容读作 S-record 文件）";
    // The message ends with the format the content was read as, since a user who goes by the .srec
    // extension could not make sense of it otherwise.
    QTest::newRow("Intel HEX named .srec, no end record")
        << "e.srec" << lines({good})
        << "e.srec 第 1 行之后：文件不完整，缺少结束记录（按内容读作 Intel HEX 文件）";

    // Memory areas, whatever the format.
    QTest::newRow("outside every area")
        << "c.hex" << lines({intelHexRecord(0, 0x04, word16(0x1800)), good, HexEnd})
        << "c.hex：地址 0x18001000 不在 RAM、Flash 或 OTP 内";
    QTest::newRow("below RAM") << "c.srec" << lines({sRecord(1, 0x0FF0, a), SEnd})
                               << "c.srec：地址 0x00000FF0 不在 RAM、Flash 或 OTP 内";
    // The first record's eight bytes end at 0x0FFFFFFF, and the second's start at 0x10000000. Each
    // would fit its own area, but they join into one run, and a run is not split between two
    // areas.
    QTest::newRow("RAM's data running on into Flash")
        << "c.hex"
        << lines({intelHexRecord(0, 0x04, word16(0x0FFF)), intelHexRecord(0xFFF8, 0, a.left(8)),
                  intelHexRecord(0, 0x04, word16(0x1000)), intelHexRecord(0, 0, a.left(8)), HexEnd})
        << "c.hex：地址 0x0FFFFFF8 起的数据越过了 RAM 的末尾 0x0FFFFFFF";
    // The first record fills Flash up to its last byte 0x1007FFFF and would be fine alone. Joined
    // with the second, the run starts inside Flash and leaves it, so the message speaks of
    // crossing the end and not of an address outside.
    QTest::newRow("a run joined across the end of Flash")
        << "c.srec" << lines({sRecord(3, 0x1007FFF0, a), sRecord(3, 0x10080000, a), SEnd})
        << "c.srec：地址 0x1007FFF0 起的数据越过了 Flash 的末尾 0x1007FFFF";

    // ELF found by content.
    QTest::newRow("elf: magic only") << "d"
                                     << QByteArray("\x7F"
                                                   "ELF")
                                     << "d：不是有效的 ELF 文件";
}

void TestImageLoader::refused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const ImageLoader::Result result = ImageLoader::load(path);
    // The whole message is compared, so file name, line number and wording are all part of what
    // this test holds fixed.
    QCOMPARE(result.error, error);
    QVERIFY(!result.ok());
    // A refused file gives no images at all, even when good records came before the bad one; a
    // caller cannot send half a program by accident.
    QVERIFY(result.images.isEmpty());
}

void TestImageLoader::unreadable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");

    // Only the file's name appears in the message, without its folder.
    QTest::newRow("missing file") << dir.filePath(QStringLiteral("gone.hex"))
                                  << "无法读取镜像文件：gone.hex";
    const QString folder = dir.filePath(QStringLiteral("folder.elf"));
    QDir().mkpath(folder);
    QTest::newRow("folder") << folder << "folder.elf 不是普通文件，不能用作镜像";
    // A FIFO without a writer would hold an ordinary open for ever.
    const QString fifo = dir.filePath(QStringLiteral("fifo.bin"));
    // mkfifo fails when the path is already there, so a FIFO left by an earlier call of this
    // function is accepted. The name ends in .bin, so the extension alone would let it through as
    // a raw image.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || QFileInfo::exists(fifo));
    QTest::newRow("FIFO") << fifo << "fifo.bin 不是普通文件，不能用作镜像";
    // A character device that never ends.
    QTest::newRow("device") << "/dev/zero"
                            << "zero 不是普通文件，不能用作镜像";
    const QString link = dir.filePath(QStringLiteral("zero.hex"));
    // The link has a proper image extension but leads to a device. The check must look at the
    // target, while the message names the link, which is what the user chose.
    QFile::link(QStringLiteral("/dev/zero"), link);
    QTest::newRow("link to a device") << link << "zero.hex 不是普通文件，不能用作镜像";
}

// Refused without being read, by every way in: loading, identifying, a raw file for an area.
void TestImageLoader::unreadable()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    const ImageLoader::Result result = ImageLoader::load(path);
    QCOMPARE(result.error, error);
    QVERIFY(result.images.isEmpty());
    // A file that is not there is only named by its extension until it is loaded.
    QCOMPARE(ImageLoader::identify(path).error, QFileInfo::exists(path) ? error : QString());
    // Flash's base is a valid place for a raw file, so the error can only come from the file
    // itself.
    QCOMPARE(ImageLoader::loadRaw(path, Flash, FlashBaseAddress).error, error);
}

void TestImageLoader::tooLarge_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("type"); // for a raw file placed in an area; -1: loaded alone
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("error");

    // More than 32 bits can count: cut to 32 bits, 5 GiB would look like 1 GiB. The qint64 cast is
    // needed for the same reason, as the shift would overflow an int.
    const qint64 fiveGiB = qint64(5) << 30;
    QTest::newRow("5 GiB for Flash") << "big.bin" << fiveGiB << int(Flash) << FlashBaseAddress
                                     << "镜像超出 Flash 区域（结束于 0x10080000）：big.bin";
    // RAM ends where Flash begins; OTP only at the end of the address space, so that a file there
    // meets the limit of every image file first.
    QTest::newRow("5 GiB for RAM") << "big.bin" << fiveGiB << int(Ram) << RamBaseAddress + 0x100
                                   << "镜像超出 RAM 区域（结束于 0x10000000）：big.bin";
    // MaxFileBytes is 268435456, or 256 MiB. One byte more is the smallest size that must be
    // refused, and the message gives that size in full.
    QTest::newRow("over the limit for OTP")
        << "otp.bin" << ImageLoader::MaxFileBytes + 1 << int(Otp) << OtpBaseAddress + 0x100
        << "otp.bin：文件太大（268435457 字节）";
    // Sixteen bytes would fit in Flash, so the start address in RAM is the only reason to refuse
    // this one.
    QTest::newRow("a raw file outside its area")
        << "low.bin" << qint64(16) << int(Flash) << RamBaseAddress
        << "镜像地址 0x00001000 不在 Flash 区域内：low.bin";
    QTest::newRow("5 GiB raw, no area")
        << "big.bin" << fiveGiB << -1 << 0u << "big.bin：文件太大（5368709120 字节）";
    QTest::newRow("HEX file over the limit") << "big.hex" << ImageLoader::MaxFileBytes + 1 << -1
                                             << 0u << "big.hex：文件太大（268435457 字节）";
}

// Files too large for where they go are refused before they are read (sparse files: they take no
// room on the disk).
void TestImageLoader::tooLarge()
{
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(int, type);
    QFETCH(quint32, address);
    QFETCH(QString, error);

    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Growing a file by resize writes no data, so a file of 5 GiB is made at once where the file
    // system supports holes. It is closed before it is loaded.
    QVERIFY(file.resize(size));
    file.close();
    // A negative type picks the ordinary load, where the address column has no use; otherwise the
    // type and the address say where the raw file is to go.
    const ImageLoader::Result result =
        type < 0 ? ImageLoader::load(path) : ImageLoader::loadRaw(path, quint8(type), address);
    // Removed before the comparisons, because a failing QCOMPARE returns from the function at once
    // and would leave the huge file in the folder.
    QFile::remove(path);
    QCOMPARE(result.error, error);
    QVERIFY(result.images.isEmpty());
}

// A raw file that fits goes where it was placed, up to the last byte of its area.
void TestImageLoader::rawForArea()
{
    const QByteArray bytes = pattern(300, 4);
    const QString path = writeFile(QStringLiteral("tail.bin"), bytes);
    // With Flash from 0x10000000 to 0x1007FFFF, this is 0x1007FED4: the 300 bytes then end exactly
    // on the last byte. One address higher, below, the same file must be refused.
    const quint32 last = FlashBaseAddress + FlashAreaSize - 300;
    QCOMPARE(ImageLoader::loadRaw(path, Flash, last).images,
             QList<LoadedImage>{image(Flash, last, bytes)});
    QCOMPARE(ImageLoader::loadRaw(path, Flash, last + 1).error,
             QStringLiteral("镜像超出 Flash 区域（结束于 0x10080000）：tail.bin"));
    // An empty file gives no image here either, just as it does when it is loaded without an area.
    QVERIFY(ImageLoader::loadRaw(writeFile(QStringLiteral("empty.bin"), {}), Ram, RamBaseAddress)
                .images.isEmpty());
}

// A forced format wins over the extension and the content; a .bin file is raw whatever it holds.
void TestImageLoader::forcedFormat()
{
    const QByteArray a = pattern(16, 1);
    const QByteArray hex = lines({intelHexRecord(0x1000, 0x00, a), HexEnd});
    const QString path = writeFile(QStringLiteral("looks_raw.bin"), hex);
    QVERIFY(!path.isEmpty());

    QCOMPARE(ImageLoader::load(path).images, QList<LoadedImage>{image(NoMemoryType, 0, hex)});
    // The content alone would say Intel HEX, while identify says raw: the .bin extension is
    // decided on before the content is looked at. The forced load further down shows that the same
    // bytes are a good HEX file.
    QCOMPARE(int(imageFormatFromContent(hex)), int(ImageFormat::IntelHex));
    QCOMPARE(int(ImageLoader::identify(path).format), int(ImageFormat::Raw));
    const ImageLoader::Result forced = ImageLoader::load(path, ImageFormat::IntelHex);
    QCOMPARE(int(forced.format), int(ImageFormat::IntelHex));
    QCOMPARE(forced.images, QList<LoadedImage>{image(Ram, 0x1000, a)});

    const ImageLoader::Result asSRecord = ImageLoader::load(path, ImageFormat::SRecord);
    QCOMPARE(asSRecord.error, QStringLiteral("looks_raw.bin 第 1 行：记录格式错误"));
}

void TestImageLoader::areas_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("type"); // -1 when refused

    // Flash has its blocks' size; RAM runs up to Flash's base, OTP to the end of the address
    // space, whatever a target has of them.
    const struct {
        // The end is the first address behind the area and needs 64 bits: OTP ends at 2^32, which
        // would become 0 in a quint32.
        const char *name;
        quint8 type;
        quint32 base;
        quint64 end;
    } areas[] = {{"RAM", Ram, RamBaseAddress, FlashBaseAddress},
                 {"Flash", Flash, FlashBaseAddress, 0x10080000},
                 {"OTP", Otp, OtpBaseAddress, quint64(1) << 32}};
    for (const auto &area : areas) {
        const int type = area.type;
        QTest::addRow("%s: first bytes", area.name) << area.base << 16 << type;
        QTest::addRow("%s: last bytes", area.name) << quint32(area.end - 16) << 16 << type;
        // OTP is left out because 17 bytes from 0xFFFFFFF0 would pass the last 32-bit address,
        // which is an error of another kind than leaving an area.
        if (area.end < quint64(1) << 32)
            QTest::addRow("%s: one byte too many", area.name) << quint32(area.end - 16) << 17 << -1;
    }
    QTest::newRow("below RAM") << RamBaseAddress - 1 << 1 << -1;
    // Together with the first-bytes row for Flash this fixes the border from both sides:
    // 0x0FFFFFFF is RAM, 0x10000000 is Flash.
    QTest::newRow("RAM's last byte, next to Flash") << FlashBaseAddress - 1 << 1 << int(Ram);
    QTest::newRow("past Flash") << 0x10080000u << 1 << -1;
    QTest::newRow("below OTP") << OtpBaseAddress - 1 << 1 << -1;
    QTest::newRow("Flash: whole area") << FlashBaseAddress << int(FlashAreaSize) << int(Flash);
    QTest::newRow("RAM past 64 KiB") << 0x00020000u << 4096 << int(Ram);
    QTest::newRow("OTP past 8 KiB") << 0x1F804000u << 4096 << int(Otp);
    QTest::newRow("address 0") << 0u << 1 << -1;
    QTest::newRow("last address") << 0xFFFFFFFFu << 1 << int(Otp);
}

void TestImageLoader::areas()
{
    QFETCH(quint32, address);
    QFETCH(int, size);
    QFETCH(int, type);

    // The bytes go straight into an ImageData, without a file, so that only the placing into areas
    // is tested. add must accept them first, also for the rows whose address lies in no area.
    ImageData data;
    QVERIFY(data.add(address, QByteArray(size, 'x')));
    // The list starts with an entry that no row expects. It shows both halves of the contract:
    // after an error the list is as it was, and after success the entry is gone, as the result
    // replaces the list and is not appended to it.
    QList<LoadedImage> images{image(Ram, 1, "untouched")};
    const QString error = ImageLoader::placeInAreas(data, QStringLiteral("f"), images);
    if (type < 0) {
        // Only the start is compared, because the rest differs between an address outside the
        // areas and a run that crosses an area's end.
        QVERIFY(error.startsWith(QStringLiteral("f：地址 0x")));
        QCOMPARE(images, QList<LoadedImage>{image(Ram, 1, "untouched")});
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(images, QList<LoadedImage>{image(quint8(type), address, QByteArray(size, 'x'))});
    }
}

// Links an ELF file of the given class with the machine's binutils: 300 bytes for Flash at the
// physical address 0x10000100 (linked to run at 0x20000000, followed by 256 zero-filled bytes in
// the same segment), 40 bytes for RAM at 0x1000, and a segment without file data in RAM. With
// headersInFlash the ELF and program headers are part of the Flash segment, in front of the data.
QString TestImageLoader::makeElf(int bits, const QByteArray &flashBytes, const QByteArray &ramBytes,
                                 bool headersInFlash)
{
    // The object format for objcopy and the emulation for ld must be of the same class, or the
    // link fails.
    const QString objectFormat = bits == 32 ? "elf32-i386" : "elf64-x86-64";
    const QString emulation = bits == 32 ? "elf_i386" : "elf_x86_64";
    const QString flash = writeFile(QStringLiteral("flash%1.bin").arg(bits), flashBytes);
    const QString ram = writeFile(QStringLiteral("ram%1.bin").arg(bits), ramBytes);
    // AT sets a load address apart from the address the section runs at, so a loader that took the
    // wrong one would give 0x20000000 instead of 0x10000100. The .flashbss section makes the Flash
    // segment larger in memory than in the file, and .bss gives a segment with no file data. The
    // discard rule drops what else the inputs hold. The first arg call fills every %1 with the
    // class, the second fills %2 with the header keywords or with nothing.
    const QString script = writeFile(
        QStringLiteral("link%1.ld").arg(bits),
        QStringLiteral("PHDRS { flash PT_LOAD %2; ram PT_LOAD; bss PT_LOAD; }\n"
                       "SECTIONS {\n"
                       "  .flash 0x20000000 : AT(0x10000100) { flash%1.o(.data) } :flash\n"
                       "  .flashbss (NOLOAD) : { . += 0x100; } :flash\n"
                       "  .ram 0x1000 : AT(0x1000) { ram%1.o(.data) } :ram\n"
                       "  .bss 0x2000 (NOLOAD) : { . += 0x100; } :bss\n"
                       "  /DISCARD/ : { *(*) }\n"
                       "}\n")
            .arg(bits)
            .arg(headersInFlash ? "FILEHDR PHDRS" : "")
            .toLatin1());
    if (flash.isEmpty() || ram.isEmpty() || script.isEmpty())
        return QString();
    const QString elf = dir.filePath(QStringLiteral("image%1.elf").arg(bits));
    // objcopy wraps the raw bytes in an object file, where they form the .data section that the
    // script picks up.
    for (const QString &name : {QStringLiteral("flash%1"), QStringLiteral("ram%1")}) {
        const QString base = name.arg(bits);
        if (!run(Objcopy, {"-I", "binary", "-O", objectFormat, base + ".bin", base + ".o"}))
            return QString();
    }
    // The object files are given by plain name because the script selects them by that name, for
    // example flash32.o; with a full path the pattern would not match.
    if (!run(Linker, {"-m", emulation, "-T", script, "-o", elf,
                      QStringLiteral("flash%1.o").arg(bits), QStringLiteral("ram%1.o").arg(bits)}))
        return QString();
    return elf;
}

void TestImageLoader::elfFiles_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("headersInFlash");
    QTest::newRow("32-bit") << 32 << false;
    QTest::newRow("64-bit") << 64 << false;
    QTest::newRow("32-bit, headers in the Flash segment") << 32 << true;
    QTest::newRow("64-bit, headers in the Flash segment") << 64 << true;
}

// Load addresses, the sections' contents only (never the headers that share their segment), the
// zero-filled sections skipped, sorted by address.
void TestImageLoader::elfFiles()
{
    QFETCH(int, bits);
    QFETCH(bool, headersInFlash);
    if (Objcopy.isEmpty() || Linker.isEmpty() || !linkerHasX86)
        QSKIP("objcopy or an ld with the elf_i386 and elf_x86_64 emulations was not found when "
              "the build was configured; ELF files cannot be made");

    // The seeds follow the class, so Flash and RAM data differ from each other and between the
    // 32-bit and 64-bit rows.
    const QByteArray flash = pattern(300, bits);
    const QByteArray ram = pattern(40, bits + 1);
    const QString path = makeElf(bits, flash, ram, headersInFlash);
    QVERIFY(!path.isEmpty());
    // Reads the place of the program header table from the ELF header, then the file offset of the
    // first segment, which is Flash by the script's order. An offset of 0 means the segment begins
    // with the ELF header itself. If a linker laid the file out in another way, this row would
    // prove nothing about skipped headers, so it must fail here.
    if (headersInFlash) { // the segment does start with the headers
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray elf = file.readAll();
        const bool wide = bits == 64;
        const int phoff = wide ? int(qFromLittleEndian<quint64>(elf.constData() + 32))
                               : int(qFromLittleEndian<quint32>(elf.constData() + 28));
        QCOMPARE(wide ? qFromLittleEndian<quint64>(elf.constData() + phoff + 8)
                      : qFromLittleEndian<quint32>(elf.constData() + phoff + 4),
                 0u);
    }

    // Flash data must start at 0x10000100 and RAM data must come first in the list, though its
    // segment is the second one in the file. The segment at 0x2000 has no file data and so gives
    // no image.
    const ImageLoader::Result result = ImageLoader::load(path);
    QCOMPARE(result.error, QString());
    QCOMPARE(int(result.format), int(ImageFormat::Elf));
    QCOMPARE(result.images,
             (QList<LoadedImage>{image(Ram, 0x1000, ram), image(Flash, 0x10000100, flash)}));
}

void TestImageLoader::elfRefused_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");

    for (const int bits : {32, 64}) {
        // Each row pairs a fault, which elfRefused looks up by its text, with the message it must
        // cause. A name changed here without its branch there would leave the file undamaged, and
        // the row would then fail because the file loads.
        const QList<QPair<QString, QString>> rows = {
            {"cut in a segment", "e.elf：文件不完整，ELF 段超出了文件末尾"},
            {"cut in the program headers", "e.elf：ELF 程序头表已损坏"},
            {"big-endian", "e.elf：只支持 32 位或 64 位小端 ELF 文件"},
            {"file size over memory size", "e.elf：ELF 段的文件大小超过了内存大小"},
            {"segments overlap", "e.elf：地址 0x00001010 处的数据在两个 ELF 段中重复出现"},
            {"past 32 bits", "e.elf：地址 0xFFFFFF00 起的 ELF 段超出了 32 位地址范围"},
            {"outside every area", "e.elf：地址 0x18000000 不在 RAM、Flash 或 OTP 内"},
            {"section outside its segment", "e.elf：已分配的节 .flash 不在任何可加载段内"},
        };
        for (const auto &row : rows)
            QTest::addRow("%d-bit, %s", bits, qPrintable(row.first))
                << bits << row.first << row.second;
    }
}

// Faults put into a linked file: the headers are changed in place, the file cut short.
void TestImageLoader::elfRefused()
{
    QFETCH(int, bits);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    if (Objcopy.isEmpty() || Linker.isEmpty() || !linkerHasX86)
        QSKIP("objcopy or an ld with the elf_i386 and elf_x86_64 emulations was not found when "
              "the build was configured; ELF files cannot be made");

    const QString made = makeElf(bits, pattern(300), pattern(40));
    // When the link failed, the path is empty and the open below fails, so no separate test of the
    // path is needed.
    QFile file(made);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray elf = file.readAll();

    // The flash segment's program header comes first (PHDRS order).
    const bool wide = bits == 64;
    const int phoff = wide ? int(qFromLittleEndian<quint64>(elf.constData() + 32))
                           : int(qFromLittleEndian<quint32>(elf.constData() + 28));
    // Changes one field of the first program header. Both offsets are needed since the 64-bit
    // structure orders and sizes its fields differently; the value is written with the width that
    // class uses for addresses and sizes.
    const auto setField = [&](std::size_t offset32, std::size_t offset64, quint64 value) {
        char *field = elf.data() + phoff + (wide ? offset64 : offset32);
        if (wide)
            qToLittleEndian<quint64>(value, field);
        else
            qToLittleEndian<quint32>(quint32(value), field);
    };
    // Where the Flash segment's data starts in the file, needed to cut the file inside that data.
    const int flashOffset = wide ? int(qFromLittleEndian<quint64>(elf.constData() + phoff + 8))
                                 : int(qFromLittleEndian<quint32>(elf.constData() + phoff + 4));

    // Each branch does one kind of damage. Keeping 16 of the 300 Flash bytes leaves the headers
    // whole; keeping 8 bytes of the table cuts its first entry. A memory size of 1 is below the
    // file size of 300. At 0x1010 the Flash data meets the 40 RAM bytes, which reach 0x1027, and
    // 0xFFFFFF00 plus 300 is 0x10000002C. The last branch moves only the section header to
    // 0x30000000, while the segments stay where they are and no longer contain it.
    if (fault == "cut in a segment")
        elf.truncate(flashOffset + 16);
    else if (fault == "cut in the program headers")
        elf.truncate(phoff + 8);
    else if (fault == "big-endian")
        elf[EI_DATA] = ELFDATA2MSB;
    else if (fault == "file size over memory size")
        setField(offsetof(Elf32_Phdr, p_memsz), offsetof(Elf64_Phdr, p_memsz), 1);
    else if (fault == "segments overlap")
        setField(offsetof(Elf32_Phdr, p_paddr), offsetof(Elf64_Phdr, p_paddr), 0x1010);
    else if (fault == "past 32 bits")
        setField(offsetof(Elf32_Phdr, p_paddr), offsetof(Elf64_Phdr, p_paddr), 0xFFFFFF00);
    else if (fault == "outside every area")
        setField(offsetof(Elf32_Phdr, p_paddr), offsetof(Elf64_Phdr, p_paddr), 0x18000000);
    else if (fault == "section outside its segment")
        QVERIFY(moveSection(elf, wide, 0x20000000, 0x30000000));

    const QString path = writeFile(QStringLiteral("e.elf"), elf);
    QVERIFY(!path.isEmpty());
    const ImageLoader::Result result = ImageLoader::load(path);
    QCOMPARE(result.error, error);
    QVERIFY(result.images.isEmpty());
}

void TestImageLoader::toolchainRecordFiles_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("type");

    // 140000 bytes from 0x10000010 end before 0x100222F0, so the data crosses two 64 KiB
    // boundaries and the file needs several extended address records.
    QTest::newRow("HEX, Flash, over 64 KiB boundaries")
        << "ihex" << 0x10000010u << 140000 << int(Flash);
    QTest::newRow("HEX, OTP") << "ihex" << 0x1F800000u << 8192 << int(Otp);
    QTest::newRow("HEX, OTP past 8 KiB") << "ihex" << 0x1F804000u << 12288 << int(Otp);
    QTest::newRow("HEX, RAM past 64 KiB") << "ihex" << 0x00020000u << 4096 << int(Ram);
    // objcopy picks the record type by the highest address: 0x1000 plus 3000 is 0x1BB8 and fits 16
    // bits, so it writes S1. Data from 0x10000 needs 24 bits and S2, and Flash addresses need 32
    // bits and S3.
    QTest::newRow("S-record, S1 in RAM") << "srec" << 0x1000u << 3000 << int(Ram);
    QTest::newRow("S-record, S2 in RAM") << "srec" << 0x10000u << 3000 << int(Ram);
    QTest::newRow("S-record, S3 in Flash") << "srec" << 0x10000000u << 70000 << int(Flash);
}

// HEX and S-record files written by binutils load to the bytes they were made from.
void TestImageLoader::toolchainRecordFiles()
{
    QFETCH(QString, format);
    QFETCH(quint32, address);
    QFETCH(int, size);
    QFETCH(int, type);
    if (Objcopy.isEmpty())
        QSKIP("objcopy was not found when the build was configured; files cannot be made");

    const QByteArray bytes = pattern(size, size);
    const QString bin = writeFile(QStringLiteral("made.bin"), bytes);
    QVERIFY(!bin.isEmpty());
    // The objcopy format names, ihex and srec, are also extensions the loader knows, so the file
    // is recognised by its name.
    const QString out = dir.filePath(QStringLiteral("made.") + format);
    // A raw input file has no addresses and starts at 0. The option moves it to where the row
    // wants it, and the loader must find it there again.
    QVERIFY(
        run(Objcopy, {"-I", "binary", "-O", format,
                      QStringLiteral("--change-addresses=0x%1").arg(address, 0, 16), bin, out}));

    const ImageLoader::Result result = ImageLoader::load(out);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.images, QList<LoadedImage>{image(quint8(type), address, bytes)});
}

void TestImageLoader::armToolchainFiles_data()
{
    // The text is more than a label: the test chooses what to build by how it starts or ends, or
    // by the whole of it, so a changed name can lead into another branch.
    QTest::addColumn<QString>("file");
    QTest::newRow("ELF linked behind a 1 KiB boot area") << "offset elf";
    QTest::newRow("ELF with a checksum in Flash's last two bytes") << "checksum elf";
    QTest::newRow("srec_cat S-records without an end record") << "srec_cat srec";
    QTest::newRow("srec_cat S-records named .hex") << "srec_cat srec as hex";
    QTest::newRow("objcopy HEX followed by Ctrl-Z") << "ctrl-z hex";
    QTest::newRow("srec_cat HEX with a byte-order mark") << "bom hex";
}

// Files as the arm-none-eabi toolchain and srec_cat make them load to what the toolchain's own
// Intel HEX of them holds (for an ELF file: objcopy -O ihex; for the others, the raw file they
// were made from): nothing more, nothing less.
void TestImageLoader::armToolchainFiles()
{
    QFETCH(QString, file);
    if (!ToolchainFiles::missing().isEmpty())
        QSKIP(qPrintable(ToolchainFiles::missing().join(", ") +
                         " not found when the build was configured (scripts/setup.sh installs "
                         "them)"));
    ToolchainFiles tools(dir.path());
    // 1 KiB behind Flash's base. The linker may then put the ELF headers into the space in front,
    // inside the Flash segment, which is the case the loader has to get right.
    const quint32 origin = 0x10000400;
    QString path;
    QList<LoadedImage> expected;
    if (file.endsWith(QLatin1String("elf")) || file.startsWith(QLatin1String("ctrl-z"))) {
        path = tools.armElf(QStringLiteral("app.elf"), origin, file.startsWith("checksum"));
        // objcopy makes the reference from the same ELF file, so the expected images do not depend
        // on how this toolchain lays out the program. It is read with the loader's HEX reader, and
        // an error there is reported as such before anything is compared with it.
        const QString reference = tools.objcopy(path, "ihex", "reference.hex");
        QVERIFY(!reference.isEmpty());
        const ImageLoader::Result fromHex = ImageLoader::load(reference);
        QCOMPARE(fromHex.error, QString());
        expected = fromHex.images;
        // The toolchain's HEX starts at the Flash region's origin: no header below it.
        QCOMPARE(expected.first().address, origin);
        // The program gives two runs. With the checksum there is a third, since two bytes at the
        // very end of Flash lie apart from the rest.
        QCOMPARE(expected.size(), file.startsWith("checksum") ? 3 : 2); // a gap before .rodata
        // For this row the reference itself, with Ctrl-Z added, becomes the file under test. It
        // must load to the same images as without it, and the ELF file served only to make it.
        if (file.startsWith(QLatin1String("ctrl-z"))) {
            QFile text(reference);
            QVERIFY(text.open(QIODevice::ReadOnly));
            path = tools.write(QStringLiteral("dos.hex"), text.readAll() + "\x1A");
        }
    } else {
        // The other rows start from known raw bytes, so the expected image is written down
        // directly, at the address passed to srec_cat.
        const QByteArray bytes = pattern(3001, 11);
        const QString raw = tools.write(QStringLiteral("app.bin"), bytes);
        expected = {image(Flash, 0x10000000, bytes)};
        if (file == QLatin1String("srec_cat srec")) {
            path = tools.srecCat(raw, 0x10000000, "-Motorola", "app.srec");
        } else if (file == QLatin1String("srec_cat srec as hex")) {
            // The same Motorola records as in the row above, but under the name of the other
            // format, so the loader has to go by the content.
            path = tools.srecCat(raw, 0x10000000, "-Motorola", "app.hex");
        } else {
            QFile text(tools.srecCat(raw, 0x10000000, "-Intel", "made.hex"));
            QVERIFY(text.open(QIODevice::ReadOnly));
            path = tools.write(QStringLiteral("bom.hex"), "\xEF\xBB\xBF" + text.readAll());
        }
    }
    QVERIFY(!path.isEmpty());
    const ImageLoader::Result result = ImageLoader::load(path);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.images, expected);
}

// Without section headers a file gives its segments' file data: the program's bytes and the
// zero padding between its sections, at the segments' physical addresses, never the ELF header
// or the program header table. Where the linker put those in front of the program, in its segment
// (an application linked behind a 1 KiB boot area), nothing tells the program from them and the
// padding: the file is refused, naming why.
void TestImageLoader::elfWithoutSectionHeaders()
{
    if (!ToolchainFiles::missing().isEmpty())
        QSKIP(qPrintable(ToolchainFiles::missing().join(", ") +
                         " not found when the build was configured (scripts/setup.sh installs "
                         "them)"));
    ToolchainFiles tools(dir.path());

    // Linked at Flash's base: the headers fit in no segment.
    const QString atBase = tools.armElf(QStringLiteral("base.elf"), FlashBaseAddress);
    const QString reference = tools.objcopy(atBase, "ihex", "base.hex");
    // The copy differs from the file the reference was made from only in having no section
    // headers, so any difference in the images comes from that.
    const QString stripped = tools.withoutSectionHeaders(atBase, QStringLiteral("base-s.elf"));
    QVERIFY(!reference.isEmpty() && !stripped.isEmpty());
    const ImageLoader::Result sections = ImageLoader::load(reference);
    QCOMPARE(sections.error, QString());
    // With a single run there would be no padding between sections, and the comparison below would
    // not show how it is treated.
    QVERIFY(sections.images.size() > 1); // gaps between sections
    const quint32 begin = sections.images.first().address;
    QCOMPARE(begin, FlashBaseAddress);
    // Builds the expected segment: zeros from the first run's start to the last run's end, then
    // each run laid over them with its length unchanged. Runs of 10 bytes at offset 0 and 4 bytes
    // at offset 16, for example, give 20 bytes, with zeros at 10 to 15. It relies on the runs
    // being sorted by address.
    QByteArray whole(
        int(sections.images.last().address - begin) + sections.images.last().bytes.size(), '\0');
    for (const LoadedImage &run : sections.images)
        whole.replace(int(run.address - begin), run.bytes.size(), run.bytes);
    const ImageLoader::Result segments = ImageLoader::load(stripped);
    QCOMPARE(segments.error, QString());
    // One image, not several: without sections the padding cannot be told from the program, so it
    // is loaded along with it.
    QCOMPARE(segments.images, QList<LoadedImage>{image(Flash, begin, whole)});

    // Linked behind a boot area: the segment at 0x10000000 starts with the headers.
    const QString behind = tools.withoutSectionHeaders(
        tools.armElf(QStringLiteral("app.elf"), 0x10000400), QStringLiteral("app-s.elf"));
    QVERIFY(!behind.isEmpty());
    const ImageLoader::Result refused = ImageLoader::load(behind);
    QCOMPARE(refused.error,
             QStringLiteral("app-s.elf：没有节头的 ELF 文件，其可加载段含有 ELF 文件头或程序头表，"
                            "分不清段中哪些字节属于程序（请使用带节头的 ELF 文件，或由它生成的 "
                            "HEX 文件）"));
    QVERIFY(refused.images.isEmpty());

    // A segment of nothing but the headers sends nothing and is no reason to refuse.
    QFile file(behind);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray elf = file.readAll();
    // These are the 32-bit ELF header's fields for the program header table: its file offset at
    // 28, the size of an entry at 42 and the number of entries at 44.
    const quint32 table = qFromLittleEndian<quint32>(elf.constData() + 28);
    const int entry = qFromLittleEndian<quint16>(elf.constData() + 42);
    const int count = qFromLittleEndian<quint16>(elf.constData() + 44);
    int flash = -1;
    // Looks for the loadable segment whose file data starts at offset 0, which is the one that
    // holds the ELF header. It must exist, or the file would not have been refused above.
    for (int i = 0; i < count; ++i) {
        const char *header = elf.constData() + table + i * entry;
        if (qFromLittleEndian<quint32>(header) == PT_LOAD &&
            qFromLittleEndian<quint32>(header + offsetof(Elf32_Phdr, p_offset)) == 0)
            flash = i;
    }
    QVERIFY(flash >= 0);
    char *header = elf.data() + table + flash * entry;
    // The bytes from the start of the file to the end of the program header table. With the table
    // at 52 and two entries of 32 bytes, for example, that is 116.
    const quint32 headerBytes = table + quint32(count * entry);
    // Shortens the segment's file data to the headers alone. Its memory size stays as it was, so
    // the file size is still not above it and that check does not step in.
    qToLittleEndian<quint32>(headerBytes, header + offsetof(Elf32_Phdr, p_filesz));
    const QString onlyHeaders = writeFile(QStringLiteral("headers.elf"), elf);
    const ImageLoader::Result rest = ImageLoader::load(onlyHeaders);
    QCOMPARE(rest.error, QString());
    QVERIFY(!rest.images.isEmpty());
    // The headers would load at 0x10000000. What remains comes from the other segments, so no run
    // may start below the application's own origin.
    for (const LoadedImage &run : rest.images)
        QVERIFY(run.address >= 0x10000400);
}

// Frames from loaded bytes are those the same bytes give from a raw file.
void TestImageLoader::framesFromLoadedImage()
{
    // The sizes lie on both sides of a chunk's border when a chunk is 1024 bytes: one byte, a full
    // chunk, one byte more, and three full chunks with five bytes left over.
    for (const int size : {1, 1024, 1025, 3077}) {
        const QByteArray bytes = pattern(size, size);
        const QString path = writeFile(QStringLiteral("frames.bin"), bytes);
        QVERIFY(!path.isEmpty());
        for (const quint32 key : {0u, 0xA55A0FF0u}) {
            // The frames are built by two routes, from the file's path and from bytes in memory,
            // with a zero and a non-zero key. The number of frames is checked apart from that, by
            // division rounded up: 3077 bytes in chunks of 1024 make four. Without that check, two
            // routes that both lost the last part would still agree.
            const QList<QByteArray> fromFile = buildDownloadFrames(0x10000400, Flash, path, key);
            QCOMPARE(fromFile.size(), (size + ChunkSize - 1) / ChunkSize);
            QCOMPARE(buildDownloadFrames(image(Flash, 0x10000400, bytes), key), fromFile);
        }
    }
    // No bytes give no frames, not a single empty one.
    QVERIFY(buildDownloadFrames(image(Ram, 0x1000, QByteArray()), 0).isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
