// The Telnet byte stream of network ports: data with doubled 0xFF, negotiations and com port
// subnegotiations, cut at every place and fed in pieces.

#include "telnetproperty.h"

#include "link/portaddress.h"
#include "link/telnetcodec.h"

#include <QRandomGenerator>
#include <QtTest>

using Event = TelnetCodec::Event;
using Kind = TelnetCodec::Event::Kind;
// Lets a list of events travel through a table column; QFETCH reads it back by this type.
Q_DECLARE_METATYPE(QList<TelnetCodec::Event>)

namespace
{

// Takes ints because values above 127, such as 255, would be a narrowing error in a braced list of
// signed char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

class TestTelnetCodec : public QObject
{
    Q_OBJECT

private slots:
    void cutAnywhere_data();
    void cutAnywhere();
    void propertyOnRandomStreams();
    void escapeDoublesEveryIac();
    void portNames_data();
    void portNames();
    void portListKeepsUrlsWhole();
};

// In these streams 255 is IAC, 250 and 240 open and close a subnegotiation, 251, 253 and 254 are
// WILL, DO and DONT, and 44 is the com port option.
void TestTelnetCodec::cutAnywhere_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<Event>>("events");
    // The pairs are counted from the left: the last four 255 are two data bytes, not one data byte
    // and a command.
    QTest::newRow("doubled IAC is one 0xFF of data")
        << bytes({'a', 255, 255, 'b', 255, 255, 255, 255}) << bytes({'a', 255, 'b', 255, 255})
        << QList<Event>{};
    QTest::newRow("negotiations between data")
        << bytes({'x', 255, 253, 44, 'y', 255, 251, 0, 255, 254, 1}) << bytes({'x', 'y'})
        << QList<Event>{{Kind::Do, 44, {}}, {Kind::Will, 0, {}}, {Kind::Dont, 1, {}}};
    // Doubling applies inside a subnegotiation too: 0, 255 255, 255 255, 0 is the value 0, 255,
    // 255, 0. The single 255 followed by 240 then ends it, and 'z' is data again.
    QTest::newRow("rate acknowledgement with 0xFF in its value")
        << bytes({255, 250, 44, 101, 0, 255, 255, 255, 255, 0, 255, 240, 'z'}) << bytes({'z'})
        << QList<Event>{{Kind::Subnegotiation, 44, bytes({101, 0, 255, 255, 0})}};
    QTest::newRow("modem state notification, then data")
        << bytes({255, 250, 44, 107, 0x30, 255, 240, 1, 2}) << bytes({1, 2})
        << QList<Event>{{Kind::Subnegotiation, 44, bytes({107, 0x30})}};
    // A command outside the negotiation verbs has no option byte, so 'b' must come out as data.
    QTest::newRow("a command of its own (NOP)") << bytes({'a', 255, 241, 'b'}) << bytes({'a', 'b'})
                                                << QList<Event>{{Kind::Command, 241, {}}};
    // 255 251 arrives before any 255 240. What was collected, 105, is still reported, then the
    // WILL with its option 3, and the codec is back in data at 'q'.
    QTest::newRow("subnegotiation cut off by a negotiation")
        << bytes({255, 250, 44, 105, 255, 251, 3, 'q'}) << bytes({'q'})
        << QList<Event>{{Kind::Subnegotiation, 44, bytes({105})}, {Kind::Will, 3, {}}};
}

// A sequence can be split between two reads of the port, so the codec must carry its state from
// one feed to the next. Both feeds add to the same outputs, which must then equal those of the
// uncut stream.
void TestTelnetCodec::cutAnywhere()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, data);
    // Cuts at 0 and at the full size feed one empty piece, which must change nothing. A stream of
    // 11 bytes gives 12 rounds.
    QFETCH(QList<Event>, events);
    // Whole, cut once at every place, and one byte at a time.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        TelnetCodec codec;
        QByteArray gotData;
        QList<Event> gotEvents;
        codec.feed(stream.constData(), cut, gotData, gotEvents);
        codec.feed(stream.constData() + cut, stream.size() - cut, gotData, gotEvents);
        QCOMPARE(gotData, data);
        QVERIFY2(gotEvents == events, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    TelnetCodec codec;
    QByteArray gotData;
    QList<Event> gotEvents;
    for (const char b : stream)
        codec.feed(&b, 1, gotData, gotEvents);
    QCOMPARE(gotData, data);
    QVERIFY(gotEvents == events);
}

void TestTelnetCodec::propertyOnRandomStreams()
{
    // The fixed seed gives the same streams on each run.
    QRandomGenerator random(2217);
    for (int round = 0; round < 300; ++round) {
        QByteArray stream(int(random.bounded(200)), '\0');
        // One byte in four is drawn from 240 to 255, the rest from the whole range; uniform bytes
        // would seldom put a verb after an IAC.
        for (char &b : stream) // IAC and the verbs often, so that sequences form
            b = char(random.bounded(4) == 0 ? 240 + random.bounded(16) : random.bounded(256));
        const QString problem = checkTelnetStream(
            reinterpret_cast<const std::uint8_t *>(stream.constData()), size_t(stream.size()));
        // The rounds share one generator, so the message carries the stream itself in hex to
        // repeat a single failure.
        QVERIFY2(problem.isEmpty(), qPrintable(problem + " on " + stream.toHex()));
    }
}

void TestTelnetCodec::escapeDoublesEveryIac()
{
    QCOMPARE(TelnetCodec::escape(bytes({1, 255, 2, 255, 255})),
             bytes({1, 255, 255, 2, 255, 255, 255, 255}));
    // Only the payload is escaped: 1 0 0 255 255 grows to seven bytes, while the 255 of the
    // opening 255 250 and the closing 255 240 stays single. Doubling those would turn the frame
    // into data.
    QCOMPARE(TelnetCodec::subnegotiation(44, bytes({1, 0, 0, 255, 255})),
             bytes({255, 250, 44, 1, 0, 0, 255, 255, 255, 255, 255, 240}));
}

void TestTelnetCodec::portNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind"); // -1: refused
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("local path") << "/dev/ttyUSB0" << int(PortAddress::Kind::Local) << "" << 0;
    // A colon alone does not make a URL; without "://" the name is a local port.
    QTest::newRow("usb-serial: is no URL")
        << "usb-serial:A1" << int(PortAddress::Kind::Local) << "" << 0;
    QTest::newRow("rfc2217") << "rfc2217://rack-3.lab:4001" << int(PortAddress::Kind::Rfc2217)
                             << "rack-3.lab" << 4001;
    // The scheme is matched without regard to case, and the slash is not part of the port number.
    QTest::newRow("tcp, scheme in capitals, trailing slash")
        << "TCP://10.0.0.7:2000/" << int(PortAddress::Kind::Tcp) << "10.0.0.7" << 2000;
    // The brackets separate the address's own colons from the one before the port; the host is
    // stored without them.
    QTest::newRow("IPv6 in brackets")
        << "rfc2217://[::1]:4000" << int(PortAddress::Kind::Rfc2217) << "::1" << 4000;
    QTest::newRow("no port") << "rfc2217://host" << -1 << "" << 0;
    QTest::newRow("port 0") << "tcp://host:0" << -1 << "" << 0;
    // One above the largest 16 bit port; it must be refused, not wrapped to 0.
    QTest::newRow("port too big") << "tcp://host:65536" << -1 << "" << 0;
    QTest::newRow("no host") << "tcp://:4000" << -1 << "" << 0;
    QTest::newRow("unknown scheme") << "telnet://host:23" << -1 << "" << 0;
    QTest::newRow("path in the host") << "tcp://a/b:1" << -1 << "" << 0;
}

void TestTelnetCodec::portNames()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QString error;
    const std::optional<PortAddress> address = PortAddress::parse(name, &error);
    // Ties refusal to the kind -1. On a mismatch the test ends here, so an absent address is not
    // read below.
    QCOMPARE(address.has_value(), kind >= 0);
    if (!address) {
        // A refusal has to quote the name, so that the user can tell which port was meant.
        QVERIFY2(error.contains(name), qPrintable(error));
        return;
    }
    QCOMPARE(int(address->kind), kind);
    QCOMPARE(address->host, host);
    QCOMPARE(int(address->port), port);
    // The name stays as it was typed, with capitals and trailing slash, although host and port are
    // taken apart.
    QCOMPARE(address->name, name);
}

// The separator is the same colon that URLs use after the scheme, before the port and inside
// brackets. The splitter has to tell them apart, and the empty entry from the doubled colon before
// /tmp/ttyB is dropped.
void TestTelnetCodec::portListKeepsUrlsWhole()
{
    QCOMPARE(PortAddress::splitList("/tmp/ttyA:rfc2217://host:4001:tcp://[::1]:2000::/tmp/ttyB"),
             (QStringList{"/tmp/ttyA", "rfc2217://host:4001", "tcp://[::1]:2000", "/tmp/ttyB"}));
}

QTEST_GUILESS_MAIN(TestTelnetCodec)
#include "tst_telnetcodec.moc"
