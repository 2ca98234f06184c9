/*
 * Runs encodeHexText, decodeHexText and printableText over table rows and fixed byte strings. Each
 * encode row is checked in both directions, so its text must also decode to the bytes it came
 * from; the decode rows also cover text with odd digit counts, separators and foreign letters. The
 * tests share no state and run without an application object.
 */
#include "operations/hextext.h"

#include <QtTest>

// The memory viewer's text form of bytes, both ways, and its character column.
class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void printable();
};

void TestHexText::encode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << 16 << QString();
    QTest::newRow("arrival order, upper case")
        << QByteArray::fromHex("1234ab00") << 16 << "12 34 AB 00";
    QTest::newRow("little-endian word unchanged")
        << QByteArray::fromHex("341200ab") << 16 << "34 12 00 AB";
    // QByteArray::fromHex skips the blank, so the input is the four bytes 00 FF 0F F0.
    QTest::newRow("extremes") << QByteArray::fromHex("00ff0f f0") << 16 << "00 FF 0F F0";

    // A break between lines and none after the last.
    const QString line = QStringLiteral("A5 A5 A5 A5 A5 A5 A5 A5");
    QTest::newRow("one full line") << QByteArray(8, '\xa5') << 8 << line;
    QTest::newRow("a byte past a line") << QByteArray(9, '\xa5') << 8 << line + "\nA5";
    QTest::newRow("two full lines") << QByteArray(16, '\xa5') << 8 << line + "\n" + line;
    QByteArray counting;
    for (int i = 0; i < 256; ++i)
        counting.append(char(i));
    QString countingText;
    // Byte 0 has its own case because 0 % 12 is 0 too and would put a break in front of the text.
    // 256 is 21 × 12 + 4, so the last line holds four bytes, with no break behind it.
    for (int i = 0; i < 256; ++i)
        countingText += (i == 0        ? ""
                         : i % 12 == 0 ? "\n"
                                       : " ") +
                        QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    QTest::newRow("every byte value, 12 a line") << counting << 12 << countingText;
}

void TestHexText::encode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, perLine);
    QFETCH(QString, text);
    QCOMPARE(encodeHexText(bytes, perLine), text);
    QCOMPARE(decodeHexText(text), bytes);
}

void TestHexText::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("0A0B0C") << "0A0B0C" << QByteArray::fromHex("0a0b0c");
    // Pairs are counted from the end: ABC gives 0A and BC, not AB and 0C.
    QTest::newRow("odd count: first digit alone") << "ABC" << QByteArray::fromHex("0abc");
    QTest::newRow("single digit") << "F" << QByteArray::fromHex("0f");
    QTest::newRow("lower case") << "abcdef" << QByteArray::fromHex("abcdef");
    // Blanks do not end a pair. The seven digits 1234567 give 01, 23, 45, 67.
    QTest::newRow("blanks and line breaks") << "12 34\n56\t7" << QByteArray::fromHex("0123 4567");
    QTest::newRow("separators pair across") << "1-2:3,4" << QByteArray::fromHex("1234");
    QTest::newRow("non-hex letters skipped") << "xyz0Gg1" << QByteArray::fromHex("01");
    QTest::newRow("no digits at all") << "xyz, ok?" << QByteArray();
    // U+FF11, a digit one to QChar::isDigit, so a decoder that relied on that test would take it.
    const QString fullWidthOne = QString::fromUtf8("\xEF\xBC\x91");
    QTest::newRow("full-width digits skipped") << fullWidthOne + "AB" << QByteArray::fromHex("ab");
}

void TestHexText::decode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(decodeHexText(text), bytes);
}

// What the memory viewer's character column shows of each byte.
void TestHexText::printable()
{
    QByteArray all;
    QString expected;
    for (int i = 0; i < 256; ++i) {
        all.append(char(i));
        expected += i >= 0x20 && i <= 0x7E ? QChar(i) : QLatin1Char('.');
    }
    QCOMPARE(printableText(all), expected);
    // The length is given because the text holds a zero byte, where a plain C string would end
    // after "Hi!".
    QCOMPARE(printableText(QByteArray("Hi!\0\x7f~", 6)), QStringLiteral("Hi!..~"));
    QCOMPARE(printableText(QByteArray()), QString());
}

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hextext.moc"
