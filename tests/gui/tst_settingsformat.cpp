// The window's settings file: the INI text Qt reads and writes for it, both ways, and written so
// that a full disk keeps the old file and says so, where Qt's own writer put an empty or cut-off
// file in its place and reported nothing.

#include "app/appidentity.h"
#include "app/settingsformat.h"
#include "tests/support/fulldisk.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace
{

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameTextAsQt_data();
    void sameTextAsQt();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();

private:
    QTemporaryDir dir;
};

void TestSettingsFormat::initTestCase()
{
    QVERIFY(dir.isValid());
    setApplicationIdentity();
    QVERIFY(SettingsFormat::format() != QSettings::InvalidFormat);
}

void TestSettingsFormat::sameTextAsQt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("plain") << "Port" << QVariant(QStringLiteral("/dev/ttyUSB0"));
    QTest::newRow("separators") << "LinesBefore" << QVariant(QStringLiteral("dtr=1,wait=5;x"));
    QTest::newRow("blanks at the ends") << "a" << QVariant(QStringLiteral("  both  "));
    QTest::newRow("quotes, backslashes") << "b" << QVariant(QStringLiteral("C:\\dir \"x\""));
    QTest::newRow("beyond ASCII") << "BrowsePath" << QVariant(QStringLiteral("/home/用户/固件 ä"));
    QTest::newRow("controls, digits after them") << "c"
                                                 << QVariant(QStringLiteral("a\nb\t\x01"
                                                                            "1f\x7f"
                                                                            "e"));
    QTest::newRow("at sign") << "d" << QVariant(QStringLiteral("@ByteArray(not one)"));
    QTest::newRow("empty") << "e" << QVariant(QString());
    QTest::newRow("bool") << "VerifyAfterWrite" << QVariant(true);
    QTest::newRow("number") << "f" << QVariant(-42);
    QTest::newRow("list") << "g" << QVariant(QStringList{"a", "b, c", " d", ""});
    QTest::newRow("empty list") << "h" << QVariant(QStringList());
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    QTest::newRow("bytes") << "i" << QVariant(binary);
    QTest::newRow("other type") << "j" << QVariant(QDate(2026, 12, 16));
    QTest::newRow("group") << "Window/Geometry" << QVariant(QStringLiteral("x"));
    QTest::newRow("group named General") << "General/k" << QVariant(QStringLiteral("y"));
    QTest::newRow("key with odd letters") << "a key%ü" << QVariant(QStringLiteral("z"));
}

void TestSettingsFormat::sameTextAsQt()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QString byQt = dir.filePath(QStringLiteral("qt-%1.ini").arg(QTest::currentDataTag()));
    const QString byUs = dir.filePath(QStringLiteral("us-%1.ini").arg(QTest::currentDataTag()));
    {
        QSettings qt(byQt, QSettings::IniFormat);
        qt.setValue(key, value);
        qt.setValue(QStringLiteral("Other"), QStringLiteral("kept"));
    }
    // What Qt gives back of its own text: read from a copy, which QSettings has not seen (it
    // keeps what it wrote, unread).
    const QString copy = byQt + QStringLiteral(".copy");
    QVERIFY(QFile::copy(byQt, copy));
    const QVariant expected = QSettings(copy, QSettings::IniFormat).value(key);

    // Qt's text read here, and this text read by Qt, give the same value.
    const QSettings::SettingsMap read = SettingsFormat::parse(contents(byQt));
    QCOMPARE(read.value(key), expected);
    QCOMPARE(read.value(QStringLiteral("Other")), QVariant(QStringLiteral("kept")));
    QFile file(byUs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SettingsFormat::text({{key, value}, {QStringLiteral("Other"), "kept"}}));
    file.close();
    QCOMPARE(QSettings(byUs, QSettings::IniFormat).value(key), expected);
    QCOMPARE(SettingsFormat::parse(contents(byUs)).value(key), expected);
}

void TestSettingsFormat::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("room"); // bytes left free
    // No room at all: QSettings gives up at its own lock file. Room for that alone: the writer
    // finds no room for the settings.
    QTest::newRow("no room") << 0;
    QTest::newRow("room for the lock file") << FullDisk::PageBytes;
}

void TestSettingsFormat::fullDiskKeepsTheOldFile()
{
    QFETCH(int, room);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("no file system of the test's own here (mounting a tmpfs needs root)");
    for (const QSettings::Format format :
         {QSettings::IniFormat, QSettings::NativeFormat, SettingsFormat::format()})
        QSettings::setPath(format, QSettings::UserScope, disk.path(QString()));
    const QString path = disk.path(QStringLiteral("Korvanta/BootLoader.conf"));
    QSignalSpy failed(SettingsFormat::instance(), &SettingsFormat::writeFailed);
    QSettings settings; // as the window has it: written when the event loop comes round
    SettingsFormat::watch(&settings);
    QCOMPARE(settings.fileName(), path);
    settings.setValue(QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
    QTRY_VERIFY(contents(path).contains("ttyUSB0"));
    QCOMPARE(failed.count(), 0);
    const QByteArray before = contents(path);
    QVERIFY(disk.fill(room));

    settings.setValue(QStringLiteral("BrowsePath"), QString(5000, QLatin1Char('p')));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(contents(path), before);
    QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Port")).toString(),
             QStringLiteral("/dev/ttyUSB0"));

    // Room again: the next change writes it all, and nothing is said.
    disk.free();
    settings.setValue(QStringLiteral("VerifyAfterWrite"), true);
    QTRY_VERIFY(contents(path).contains("VerifyAfterWrite"));
    QVERIFY(contents(path).contains(QByteArray(5000, 'p')));
    QCOMPARE(failed.count(), 1);
}

QTEST_MAIN(TestSettingsFormat)
#include "tst_settingsformat.moc"
