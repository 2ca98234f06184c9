/*
 * Exercises ByteSearch and ByteComparison on short byte arrays held in memory, with no file or
 * device involved. Qt Test calls the private slots in turn; a slot with a _data twin runs once per
 * row of that twin and fetches the columns by name, so names and types must agree in both.
 * Expected failures are table rows too, written as an empty array, or checks for an offset of -1
 * or an empty optional.
 */
#include "operations/bytecomparison.h"
#include "operations/bytesearch.h"

#include <QtTest>

// The memory viewer's search and comparison: bytes as typed, a search either way that wraps
// around the block, an address as an offset, and the runs of bytes that differ from a file's.
class TestByteSearch : public QObject
{
    Q_OBJECT

private slots:
    void hexBytes_data();
    void hexBytes();
    void find_data();
    void find();
    void offsetOf();
    void compare_data();
    void compare();
    void compareListsABoundedNumberOfRuns();
};

void TestByteSearch::hexBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // empty: refused

    QTest::newRow("spaced") << "DE AD be ef" << QByteArray::fromHex("deadbeef");
    QTest::newRow("prefixed whole") << "0xDEADBEEF" << QByteArray::fromHex("deadbeef");
    QTest::newRow("prefixed each, commas") << "0x12, 0x34" << QByteArray::fromHex("1234");
    // An odd number of digits is refused, not completed with a zero.
    QTest::newRow("odd count") << "ABC" << QByteArray();
    QTest::newRow("not a digit") << "GG" << QByteArray();
    // Blanks alone count as refused, not as a valid empty pattern. That is what lets an empty
    // bytes column stand for refusal.
    QTest::newRow("nothing") << "  " << QByteArray();
}

void TestByteSearch::hexBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> read = ByteSearch::hexBytes(text);
    // value_or turns a refusal into an empty array, so this line alone would also accept a result
    // that is present but empty; the next line tells the two apart.
    QCOMPARE(read.value_or(QByteArray()), bytes);
    QCOMPARE(read.has_value(), !bytes.isEmpty());
}

// from is the place the search leaves, not the first one it tries: forward from 1 skips the match
// at 1 and finds 5. So -1 lets a forward search reach offset 0, and 11, the block's length, lets a
// backward search reach its end.
void TestByteSearch::find_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("wrapped");

    // "AB" at 1, 5 and 9 of "xABxxABxxAB" (11 bytes).
    QTest::newRow("forward from the start") << -1 << true << 1 << false;
    QTest::newRow("forward after a place") << 1 << true << 5 << false;
    QTest::newRow("forward past the last, round to the first") << 9 << true << 1 << true;
    QTest::newRow("backward from the end") << 11 << false << 9 << false;
    QTest::newRow("backward before a place") << 5 << false << 1 << false;
    QTest::newRow("backward before the first, round to the last") << 1 << false << 9 << true;
}

void TestByteSearch::find()
{
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, offset);
    QFETCH(bool, wrapped);
    const ByteSearch::Found found =
        ByteSearch::find(QByteArray("xABxxABxxAB"), QByteArray("AB"), from, forward);
    QCOMPARE(found.offset, offset);
    QCOMPARE(found.wrapped, wrapped);

    // Once only: found again at the same place after going round.
    const ByteSearch::Found once = ByteSearch::find(QByteArray("xxABx"), QByteArray("AB"), 2, true);
    // The search leaves 2, finds nothing up to the end, goes round and meets the same match;
    // wrapped is what tells this from a fresh match.
    QCOMPARE(once.offset, 2);
    QVERIFY(once.wrapped);
    // No match gives -1 after the full round; so does a pattern longer than the block, on the next
    // line.
    QCOMPARE(ByteSearch::find(QByteArray("xxABx"), QByteArray("CD"), -1, true).offset, -1);
    QCOMPARE(ByteSearch::find(QByteArray("A"), QByteArray("AB"), -1, true).offset, -1);
}

// The 16 bytes from 0x1000 end at 0x100F, so 0x1010 and 0xFFF are the nearest addresses outside on
// either side.
void TestByteSearch::offsetOf()
{
    QCOMPARE(ByteSearch::offsetOf(0x1000, 16, 0x1000), std::optional<int>(0));
    QCOMPARE(ByteSearch::offsetOf(0x1000, 16, 0x100F), std::optional<int>(15));
    QVERIFY(!ByteSearch::offsetOf(0x1000, 16, 0x1010));
    QVERIFY(!ByteSearch::offsetOf(0x1000, 16, 0xFFF));
    // This block's last byte is 0xFFFFFFFF. The address right behind it needs 33 bits, hence the
    // quint64, and must be refused like any other end.
    QVERIFY(!ByteSearch::offsetOf(0xFFFFFFF0, 16, quint64(1) << 32));
}

// differing, first and runs cover just the length both arrays share; first is -1 when nothing
// differs there. A difference in length shows in same alone.
void TestByteSearch::compare_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("differing");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("runs"); // offset+length, ...
    QTest::addColumn<bool>("same");

    QTest::newRow("same") << QByteArray("abcdef") << QByteArray("abcdef") << qint64(0) << -1 << ""
                          << true;
    // Offsets 1 and 2 differ and form one run, offset 7 another: three bytes in two runs, written
    // 1+2 and 7+1.
    QTest::newRow("two runs") << QByteArray("abcdefgh") << QByteArray("aXYdefgZ") << qint64(3) << 1
                              << "1+2,7+1" << false;
    QTest::newRow("the file is shorter, its bytes alike")
        << QByteArray("abcdef") << QByteArray("abc") << qint64(0) << -1 << "" << false;
    // Only offset 2 has two unlike bytes. The file's last three have no counterpart and are not
    // counted.
    QTest::newRow("the file is longer, a difference at the end")
        << QByteArray("abc") << QByteArray("abXdef") << qint64(1) << 2 << "2+1" << false;
}

void TestByteSearch::compare()
{
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, file);
    QFETCH(qint64, differing);
    QFETCH(int, first);
    QFETCH(QString, runs);
    QFETCH(bool, same);
    const ByteComparison result = ByteComparison::compare(shown, file);
    QCOMPARE(result.differing, differing);
    QCOMPARE(result.first, first);
    // The runs are joined into the text form of the runs column, so a mismatch prints both lists
    // readably.
    QStringList listed;
    for (const QPair<int, int> &run : result.ranges)
        listed << QStringLiteral("%1+%2").arg(run.first).arg(run.second);
    QCOMPARE(listed.join(QLatin1Char(',')), runs);
    QCOMPARE(result.same(), same);
    // No row has more than two runs, so the default limit must not cut the list.
    QVERIFY(!result.rangesCut);
}

void TestByteSearch::compareListsABoundedNumberOfRuns()
{
    QByteArray shown(1000, 'a');
    QByteArray file = shown;
    // Changing every other byte gives 500 separate runs of one byte, at offsets 0, 2, 4 and so on.
    // With a limit of 10 the last one listed starts at 18, while differing still counts all 500.
    for (int i = 0; i < shown.size(); i += 2)
        file[i] = 'b';
    const ByteComparison result = ByteComparison::compare(shown, file, 10);
    QCOMPARE(result.differing, qint64(500));
    QCOMPARE(result.ranges.size(), 10);
    QCOMPARE(result.ranges.last(), qMakePair(18, 1));
    QVERIFY(result.rangesCut);
}

// The moc output is included after this line because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestByteSearch)
#include "tst_bytesearch.moc"
