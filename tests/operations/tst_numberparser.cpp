/*
 * Checks the number and length parsers against tables of typed text. Qt Test calls a _data
 * function first, then runs the slot of the same name once per row, and the columns are fetched
 * there by name. A number goes through classification and parsing separately, so a wrong notation
 * and a wrong value show up as different failures. The success flag is preset to the opposite of
 * the expected one, so a parser that leaves it untouched fails.
 */
#include "operations/numberparser.h"

#include <QtTest>

// Typed numbers: notation order, bounds and range.
class TestNumberParser : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseLength_data();
    void parseLength();
};

void TestNumberParser::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("ok");

    const QString ones32(32, QLatin1Char('1'));
    const QString zeros32(32, QLatin1Char('0'));
    auto row = [](const char *name, const QString &text, int kind, quint32 value, bool ok) {
        QTest::newRow(name) << text << kind << value << ok;
    };
    row("empty", QString(), NotANumber, 0, false);
    row("0", "0", DecimalNumber, 0, true);
    row("10", "10", DecimalNumber, 10, true);
    // A leading 0 followed by nothing but 0 and 1 means binary: 0101 is 4 + 1 = 5. Without it, as
    // in "1 0 1" below, the same digits are decimal 101.
    row("0101", "0101", BinaryNumber, 5, true);
    row("0b101", "0b101", BinaryNumber, 5, true);
    row("0B101", "0B101", BinaryNumber, 5, true);
    row("1 0 1", "1 0 1", DecimalNumber, 101, true);
    row("0b 1010", "0b 1010", BinaryNumber, 10, true);
    row("0x", "0x", NotANumber, 0, false);
    // With no digits behind it 0b is no prefix but two hexadecimal digits, 0x0B = 11. 0x has no
    // such second reading.
    row("0b", "0b", HexNumber, 11, true);
    row("0x1F", "0x1F", HexNumber, 31, true);
    row("0X1f", "0X1f", HexNumber, 31, true);
    row("ABC", "ABC", HexNumber, 2748, true);
    // The 2 rules out binary and the leading 0 rules out decimal, which leaves 1 * 256 + 2 * 16 +
    // 3 = 291.
    row("0123", "0123", HexNumber, 291, true);
    row("09", "09", HexNumber, 9, true);
    row("010", "010", BinaryNumber, 2, true);
    row("FFFFFFFF", "FFFFFFFF", HexNumber, 0xFFFFFFFFu, true);
    row("0x + 9 hex digits", "0x123456789", NotANumber, 0, false);
    row("0b + 32 ones", "0b" + ones32, BinaryNumber, 0xFFFFFFFFu, true);
    row("0 + 32 ones", "0" + ones32, NotANumber, 0, false);
    // A decimal that is too large keeps its kind and fails in parseNumber(); too many hexadecimal
    // digits already make it NotANumber.
    row("1 + 32 zeros", "1" + zeros32, DecimalNumber, 0, false);
    row("0b1 + 30 zeros", "0b1" + QString(30, QLatin1Char('0')), BinaryNumber, 0x40000000u, true);
    row("4294967295", "4294967295", DecimalNumber, 0xFFFFFFFFu, true);
    row("4294967296", "4294967296", DecimalNumber, 0, false);
    row("very long decimal", "123456789012345678901234567890", DecimalNumber, 0, false);
    row("-1", "-1", NotANumber, 0, false);
    row("+5", "+5", NotANumber, 0, false);
    row("1.0", "1.0", NotANumber, 0, false);
    row("12 tab", "12\t", NotANumber, 0, false);
    row("12 newline", "12\n", NotANumber, 0, false);
    // U+0661 and U+0662 are digits to QChar::isDigit(), so the parser has to test for ASCII
    // digits.
    row("arabic-indic digits", QString::fromUtf8("\xD9\xA1\xD9\xA2"), NotANumber, 0, false);
    row("full-width digits", QString::fromUtf8("\xEF\xBC\x91"), NotANumber, 0, false);
}

void TestNumberParser::parse()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(quint32, value);
    QFETCH(bool, ok);

    QString clean = text;
    // classifyNumber() gets the text without spaces, while parseNumber() gets it as typed and must
    // drop them itself.
    clean.remove(QLatin1Char(' '));
    QCOMPARE(classifyNumber(clean), kind);

    const QString before = text;
    bool parsed = !ok;
    QCOMPARE(parseNumber(text, &parsed), value);
    QCOMPARE(parsed, ok);
    QCOMPARE(text, before);
}

void TestNumberParser::parseLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("plain") << "1000" << 1000u << true;
    QTest::newRow("hexadecimal") << "0x400" << 1024u << true;
    QTest::newRow("k") << "64k" << 65536u << true;
    QTest::newRow("K") << "2K" << 2048u << true;
    QTest::newRow("M") << "1M" << 1048576u << true;
    QTest::newRow("hexadecimal k") << "0x10k" << 16384u << true;
    QTest::newRow("m is not M") << "1m" << 0u << false;
    QTest::newRow("suffix alone") << "k" << 0u << false;
    QTest::newRow("two suffixes") << "1kk" << 0u << false;
    // 4095 * 1048576 is 4293918720 and fits; 4096M is exactly 2^32, one more than quint32 holds.
    QTest::newRow("largest") << "4095M" << 4095u * 1048576u << true;
    QTest::newRow("past 32 bits") << "4096M" << 0u << false;
    QTest::newRow("number past 32 bits") << "4294967296" << 0u << false;
}

void TestNumberParser::parseLength()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QFETCH(bool, ok);
    bool parsed = !ok;
    // The :: is needed: inside the class the plain name finds the test slot, which takes no
    // arguments.
    QCOMPARE(::parseLength(text, &parsed), value);
    QCOMPARE(parsed, ok);
}

QTEST_APPLESS_MAIN(TestNumberParser)
#include "tst_numberparser.moc"
