#include "operations/hextext.h"

#include <QtTest>

// The memory viewer's text form of bytes, both ways.
class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
};

void TestHexText::encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("arrival order, upper case") << QByteArray::fromHex("1234ab00") << "1234AB00";
    QTest::newRow("little-endian word unchanged") << QByteArray::fromHex("341200ab") << "341200AB";
    QTest::newRow("extremes") << QByteArray::fromHex("00ff0f f0") << "00FF0FF0";

    // Lines of 32 bytes, a break between lines and none after the last.
    const QString line = QStringLiteral("A5").repeated(HexLineBytes);
    QTest::newRow("one full line") << QByteArray(HexLineBytes, '\xa5') << line;
    QTest::newRow("a byte past a line")
        << QByteArray(HexLineBytes + 1, '\xa5') << line + QStringLiteral("\nA5");
    QTest::newRow("two full lines") << QByteArray(2 * HexLineBytes, '\xa5') << line + "\n" + line;
    QByteArray counting;
    for (int i = 0; i < 256; ++i)
        counting.append(char(i));
    QString countingText;
    for (int i = 0; i < 256; ++i)
        countingText += (i > 0 && i % HexLineBytes == 0 ? "\n" : "") +
                        QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    QTest::newRow("every byte value, in order") << counting << countingText;
}

void TestHexText::encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(encodeHexText(bytes), text);
    QCOMPARE(decodeHexText(text), bytes);
}

void TestHexText::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("0A0B0C") << "0A0B0C" << QByteArray::fromHex("0a0b0c");
    QTest::newRow("odd count: first digit alone") << "ABC" << QByteArray::fromHex("0abc");
    QTest::newRow("single digit") << "F" << QByteArray::fromHex("0f");
    QTest::newRow("lower case") << "abcdef" << QByteArray::fromHex("abcdef");
    QTest::newRow("blanks and line breaks") << "12 34\n56\t7" << QByteArray::fromHex("0123 4567");
    QTest::newRow("separators pair across") << "1-2:3,4" << QByteArray::fromHex("1234");
    QTest::newRow("non-hex letters skipped") << "xyz0Gg1" << QByteArray::fromHex("01");
    QTest::newRow("no digits at all") << "xyz, ok?" << QByteArray();
    const QString fullWidthOne = QString::fromUtf8("\xEF\xBC\x91");
    QTest::newRow("full-width digits skipped") << fullWidthOne + "AB" << QByteArray::fromHex("ab");
}

void TestHexText::decode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(decodeHexText(text), bytes);
}

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hextext.moc"
