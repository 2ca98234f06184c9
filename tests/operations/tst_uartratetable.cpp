/*
 * Looks up each row's baud in UartRateTable and checks that its code, combined with a clock index,
 * gives the expected 32-bit word.
 */
#include "operations/uartratetable.h"

#include <QtTest>

// The setting word written to the target's UART configuration register.
class TestUartRateTable : public QObject
{
    Q_OBJECT

private slots:
    void settingWord_data();
    void settingWord();
};

void TestUartRateTable::settingWord_data()
{
    QTest::addColumn<int>("clockIndex");
    QTest::addColumn<qint32>("baud");
    QTest::addColumn<quint32>("word");

    // In these rows the top byte is the clock index minus one: 2 gives 0x01, and 0 wraps to 0xFF.
    QTest::newRow("1500000, XTAL 24M") << 2 << 1500000 << 0x01000001u;
    QTest::newRow("230400, default") << 0 << 230400 << 0xFF080006u;
    QTest::newRow("1200, RC 24M") << 1 << 1200 << 0x000004E2u;
    QTest::newRow("115200, DPLL 48M") << 3 << 115200 << 0x0200000Du;
    QTest::newRow("128000, default") << 0 << 128000 << 0xFF0C000Bu;
    QTest::newRow("1000000, RC 24M") << 1 << 1000000 << 0x00080001u;
}

void TestUartRateTable::settingWord()
{
    QFETCH(int, clockIndex);
    QFETCH(qint32, baud);
    QFETCH(quint32, word);

    const auto entry = std::find_if(UartRateTable.begin(), UartRateTable.end(),
                                    [baud](const UartRate &rate) { return rate.baud == baud; });
    // Must stay ahead of the comparison: a baud missing from the table would otherwise dereference
    // end().
    QVERIFY(entry != UartRateTable.end());
    QCOMPARE(uartSettingWord(clockIndex, entry->code), word);
}

QTEST_APPLESS_MAIN(TestUartRateTable)
#include "tst_uartratetable.moc"
