// Cutting responses out of received bytes, without a port: fixed cases, then the reassembly
// property over many seeded random streams (the same property the fuzz target checks).

#include "link/responseassembler.h"
#include "protocol/frame.h"
#include "reassemblyproperty.h"

#include <QtTest>

#include <random>
#include <vector>

using Outcome = ResponseAssembler::Outcome;
// Registers the type with Qt's meta-type system, so that QVariant can carry an Outcome through the
// table columns to QFETCH. The macro has to stand at global scope, after the full type is known.
Q_DECLARE_METATYPE(ResponseAssembler::Outcome)

class TestResponseAssembler : public QObject
{
    Q_OBJECT

private slots:
    void takeResponse_data();
    void takeResponse();
    void randomStreams();
};

// Each row gives the bytes on hand, the expected outcome, the response cut out and what must
// remain in the buffer for the next call.
void TestResponseAssembler::takeResponse_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("kept");

    QByteArray value;
    appendLe32(value, 0x12345678);
    const QByteArray r = encodeFrame(0, value); // 20 bytes
    const QByteArray h = encodeFrame(0);        // 12 bytes, length 0
    // Thirteen bytes, one more than a header, so that the search for the magic starts on noise
    // alone.
    const QByteArray noise = QByteArray::fromHex("0102030405060708090a0b0c0d");

    QTest::newRow("empty") << QByteArray() << Outcome::NeedMore << QByteArray() << QByteArray();
    QTest::newRow("eleven bytes of a response")
        << r.left(11) << Outcome::NeedMore << QByteArray() << r.left(11);
    // Below the 12 bytes of a header nothing is searched or dropped, not even noise.
    QTest::newRow("eleven stray bytes")
        << noise.left(11) << Outcome::NeedMore << QByteArray() << noise.left(11);
    QTest::newRow("header without its body")
        << r.left(19) << Outcome::NeedMore << QByteArray() << r.left(19);
    QTest::newRow("whole response") << r << Outcome::Complete << r << QByteArray();
    QTest::newRow("header-only response") << h << Outcome::Complete << h << QByteArray();
    QTest::newRow("three stray bytes in front")
        << QByteArray("\x01\x02\x03") + r << Outcome::Complete << r << QByteArray();
    // One call takes one response; h has to stay untouched at the front for the next call.
    QTest::newRow("two responses: the second stays") << r + h << Outcome::Complete << r << h;
    // Of 13 bytes the first 9 go and 0a 0b 0c 0d stay, as the end could be the start of a magic.
    QTest::newRow("stray bytes only: the last four stay")
        << noise << Outcome::Searching << QByteArray() << noise.right(4);
    // 16 bytes: keeping the last four saves 0d and the three magic bytes, so the response is still
    // found when its rest arrives.
    QTest::newRow("magic cut off at the end")
        << noise + r.left(3) << Outcome::Searching << QByteArray() << noise.right(1) + r.left(3);
    // Skipping stray bytes can leave less than a header: its length is not there yet.
    QTest::newRow("stray bytes, then part of a header")
        << noise.left(8) + r.left(6) << Outcome::NeedMore << QByteArray() << r.left(6);
    // 12 bytes are enough to search. The magic is found at 8, and the 4 bytes left make the
    // outcome NeedMore, not Searching.
    QTest::newRow("stray bytes, then a bare magic")
        << noise.left(8) + r.left(4) << Outcome::NeedMore << QByteArray() << r.left(4);
    QByteArray bad = r;
    bad[HeaderChecksumOffset] = '\x00';
    bad[HeaderSize] = '\x00';
    QTest::newRow("wrong checksums are not looked at")
        << bad << Outcome::Complete << bad << QByteArray();
}

// The buffer is changed in place, so what is left in it is compared as well as the result. The
// output starts empty and must still be empty unless a response was complete.
void TestResponseAssembler::takeResponse()
{
    QFETCH(QByteArray, buffer);
    QFETCH(Outcome, outcome);
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, kept);

    QByteArray taken;
    QCOMPARE(ResponseAssembler::takeResponse(buffer, taken), outcome);
    QCOMPARE(taken, response);
    QCOMPARE(buffer, kept);
}

void TestResponseAssembler::randomStreams()
{
    constexpr int Streams = 4000;
    for (quint32 seed = 1; seed <= Streams; ++seed) {
        // A fresh generator per stream makes the seed in the failure message enough to repeat that
        // stream alone.
        std::mt19937 random(seed);
        // Lengths run from 0 to 2999, so the empty stream is possible too.
        std::vector<std::uint8_t> input(random() % 3000);
        for (auto &byte : input)
            byte = std::uint8_t(random());
        const QString problem = checkReassembly(input.data(), input.size());
        if (!problem.isEmpty())
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(problem)));
    }
}

QTEST_GUILESS_MAIN(TestResponseAssembler)
#include "tst_responseassembler.moc"
