// The register panel end to end: the real window offscreen, its link on a pseudo-terminal and the
// virtual target behind it. Every case checks the bytes the target received.

#include "e2efixture.h"
#include "tests/support/barriers.h"

#include "app/spinimage.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

namespace
{

const QString Connecting = QStringLiteral("正在连接设备");
const QString Connected = QStringLiteral("连接成功");
const QString Complete = QStringLiteral("任务运行完成");
const QString TimedOut = QStringLiteral("操作超时");
const QString NoDevice = QStringLiteral("请检查设备连接");
const QString BadAddress = QStringLiteral("请检查地址是否合法");
const QString BadValue = QStringLiteral("请检查当前值是否合法");
const QString BodyChecksumError = QStringLiteral("错误[2]：消息体校验和错误");
const QString UnknownError = QStringLiteral("错误[3]：Unknown error");

// The handshake and the read of register 0x40000000 (MSB 31, LSB 0) as they go over the wire.
const QByteArray HandshakeFrame = QByteArray::fromHex("D4C3B2A1EE0000000000D803");
const QByteArray ReadFrame = QByteArray::fromHex("D4C3B2A1EE0500000A00E7035F000000000000401F00");
// After unanswered requests, a read of one word at the RAM base drains their late answers.
const QByteArray BarrierFrame = barrierMark();
const QString Busy = QStringLiteral("任务运行中，请稍候");
const QString Silent = QStringLiteral("操作超时：线路上没有任何数据，请检查电源、连线和启动模式");

constexpr quint32 ValueRegister = 0x40000000; // reads 0x0000ABCD on a fresh target
const QString ValueText = QStringLiteral("0xABCD");

// Frames in hexadecimal, so that a mismatch shows which frame differs and how.
QStringList hex(const QList<QByteArray> &frames)
{
    QStringList texts;
    for (const QByteArray &frame : frames)
        texts << QString::fromLatin1(frame.toHex(' ').toUpper());
    return texts;
}

QList<QByteArray> repeated(const QByteArray &frame, int times)
{
    QList<QByteArray> frames;
    for (int i = 0; i < times; ++i)
        frames << frame;
    return frames;
}

// Reads register 0x40000000 from the panel and waits for the run to complete once more.
bool readValueRegister(E2eFixture &fx)
{
    const int done = fx.messages().count(Complete);
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    return fx.waitForMessage(Complete, done + 1);
}

} // namespace

Q_DECLARE_METATYPE(SimFaults)

class TestE2eRegister : public QObject
{
    Q_OBJECT

private slots:
    void readShowsTheTargetsValue();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void writeReachesTheRegister_data();
    void writeReachesTheRegister();
    void handshakeRepeats_data();
    void handshakeRepeats();
    void silentAccessIsNotSentAgain_data();
    void silentAccessIsNotSentAgain();
    void portThatWillNotOpen();
    void errorStatusEndsTheRun_data();
    void errorStatusEndsTheRun();
    void uartWriteSwitchesTheRate_data();
    void uartWriteSwitchesTheRate();
    void runStartedWhileAFrameIsInFlight_data();
    void runStartedWhileAFrameIsInFlight();
    void rateChosenForTheSamePortIsApplied();
    void noPortChosen();
};

void TestE2eRegister::readShowsTheTargetsValue()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(fx.waitForMessage(Complete));

    QCOMPARE(hex(fx.requests()), hex({HandshakeFrame, ReadFrame}));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
    QCOMPARE(fx.messages(), (QStringList{Connecting, Connected, Complete}));
    // The outcome stays in the status line.
    QTRY_VERIFY(fx.widget<QStatusBar>(QStringLiteral("statusbar"))
                    ->currentMessage()
                    .startsWith(QStringLiteral("读取寄存器完成，")));
    // A run of one frame never shows the progress bar.
    QCOMPARE(fx.progressShowCount(), 0);
    QVERIFY(!fx.progressBar()->isVisible());
    QVERIFY(fx.indicator()->isVisible());
    QVERIFY(!fx.indicator()->isSpinning());
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/connected.svg")));
    // The comparison tells the state images apart.
    QVERIFY(fx.indicatorImage() != fx.indicatorImage(QStringLiteral(":/disconnected.svg")));
    // The port applied is remembered for the next start.
    QCOMPARE(QSettings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"))
                 .value(QStringLiteral("Port"))
                 .toString(),
             fx.portPath());
}

void TestE2eRegister::badInputSendsNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("write, empty value") << "regWriteBtn"
                                        << "0x40000000"
                                        << "" << BadValue;
    QTest::newRow("write, value not a number") << "regWriteBtn"
                                               << "0x40000000"
                                               << "0x5G" << BadValue;
    QTest::newRow("read, address not a number") << "regReadBtn"
                                                << "0x4000000G"
                                                << "" << BadAddress;
    QTest::newRow("write, address above 32 bits") << "regWriteBtn"
                                                  << "0x100000000"
                                                  << "0x5" << BadAddress;
}

void TestE2eRegister::badInputSendsNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(QString, message);
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regAddrEdit"), address);
    fx.typeInto(QStringLiteral("regValEdit"), value);
    fx.click(button);
    QCOMPARE(fx.messages(), QStringList{message});

    // Had anything gone out, the target would have seen it before the frames of the next run.
    QVERIFY(readValueRegister(fx));
    QCOMPARE(hex(fx.requests()), hex({HandshakeFrame, ReadFrame}));
}

void TestE2eRegister::writeReachesTheRegister_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<quint32>("written"); // the value the frame carries
    QTest::addColumn<quint32>("stored");  // the register afterwards (it was 0x0000ABCD)
    QTest::newRow("bit field 7..4") << "0x5" << 7 << 4 << 0x5u << 0x0000AB5Du;
    QTest::newRow("whole register") << "0x12345678" << 31 << 0 << 0x12345678u << 0x12345678u;
    QTest::newRow("top bit, in decimal") << "1" << 31 << 31 << 1u << 0x8000ABCDu;
}

void TestE2eRegister::writeReachesTheRegister()
{
    QFETCH(QString, value);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    QFETCH(quint32, written);
    QFETCH(quint32, stored);
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.typeInto(QStringLiteral("regValEdit"), value);
    fx.widget<QSpinBox>(QStringLiteral("msbSpin"))->setValue(msb);
    fx.widget<QSpinBox>(QStringLiteral("lsbSpin"))->setValue(lsb);
    fx.click(QStringLiteral("regWriteBtn"));
    QVERIFY(fx.waitForMessage(Complete));

    QCOMPARE(hex(fx.requests()),
             hex({HandshakeFrame,
                  registerWriteRequest(ValueRegister, written, quint8(msb), quint8(lsb))}));
    QCOMPARE(fx.target().withTarget([](SimTarget &t) { return t.registerValue(ValueRegister); }),
             stored);
    // A write leaves the value field as it was.
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), value);
}

void TestE2eRegister::handshakeRepeats_data()
{
    QTest::addColumn<int>("ignored");    // handshakes the target leaves unanswered
    QTest::addColumn<int>("handshakes"); // handshakes the target receives in all
    QTest::addColumn<bool>("connects");
    QTest::newRow("answered at once") << 0 << 1 << true;
    QTest::newRow("five ignored") << 5 << 6 << true;
    QTest::newRow("the last one answered")
        << TaskEngine::HandshakeLimit - 1 << TaskEngine::HandshakeLimit << true;
    QTest::newRow("silent target") << 100000 << TaskEngine::HandshakeLimit << false;
}

void TestE2eRegister::handshakeRepeats()
{
    QFETCH(int, ignored);
    QFETCH(int, handshakes);
    QFETCH(bool, connects);
    SimFaults faults;
    faults.ignoreHandshakes = ignored;
    E2eFixture fx(faults);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    if (handshakes > 100) {
        // Far from the end of the repeats: still connecting.
        QVERIFY(fx.waitForRequests(3));
        QVERIFY(fx.indicator()->isSpinning());
    }

    const QString end = connects ? Complete : Silent;
    QVERIFY(fx.waitForMessage(end));
    QList<QByteArray> expected = repeated(HandshakeFrame, handshakes);
    if (connects) {
        // A new window knows nothing of the port's past: a barrier drains late answers first;
        // another after the read shows that its answer was its own.
        expected << BarrierFrame << ReadFrame << BarrierFrame;
    }
    QCOMPARE(hex(barriersMarked(fx.allRequests())), hex(expected));
    QVERIFY(!fx.indicator()->isSpinning());

    if (connects) {
        QCOMPARE(fx.messages(), (QStringList{Connecting, Connected, Complete}));
        QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
        return;
    }
    // No byte at all came back: the line is silent.
    QCOMPARE(fx.messages(), (QStringList{Connecting, Silent}));
    QVERIFY(fx.progressBar()->styleSheet().contains(QStringLiteral("#f82020")));
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/disconnected.svg")));

    // The next run starts its count afresh and reopens the port the time-out closed.
    fx.target().setFaults(SimFaults());
    QVERIFY(readValueRegister(fx));
    QCOMPARE(hex(barriersMarked(fx.allRequests())),
             hex(expected << HandshakeFrame << BarrierFrame << ReadFrame << BarrierFrame));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
}

void TestE2eRegister::silentAccessIsNotSentAgain_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("shown");
    // A register may be a FIFO, clear on read, or take an unlock sequence: a read or write whose
    // answer is lost may have acted, and never goes twice; the run says so.
    QTest::newRow("read") << QStringLiteral("regReadBtn") << ReadFrame
                          << QStringLiteral("无应答：读取可能已在目标上执行（寄存器读取不会重复）");
    QTest::newRow("write") << QStringLiteral("regWriteBtn")
                           << registerWriteRequest(ValueRegister, 0x1234, 31, 0)
                           << QStringLiteral(
                                  "无应答：写入可能已执行，也可能未执行（不会重复写入）");
}

void TestE2eRegister::silentAccessIsNotSentAgain()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, frame);
    QFETCH(QString, shown);
    SimFaults faults;
    faults.silentRequest = 3; // the access after the handshake and the barrier
    E2eFixture fx(faults);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.typeInto(QStringLiteral("regValEdit"), QStringLiteral("0x1234"));
    fx.click(button);
    QVERIFY(fx.waitForMessage(shown));
    QCOMPARE(hex(barriersMarked(fx.allRequests())), hex({HandshakeFrame, BarrierFrame, frame}));
    QCOMPARE(fx.messages(), (QStringList{Connecting, Connected, shown}));
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/disconnected.svg")));
}

void TestE2eRegister::portThatWillNotOpen()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    auto *ports = fx.widget<QComboBox>(QStringLiteral("portCombo"));
    const int index = ports->currentIndex();
    // A port listed a moment ago and gone since.
    ports->addItem(QStringLiteral("gone"), QStringLiteral("/nonexistent/ttyBOOTLDR"));
    ports->setCurrentIndex(ports->count() - 1);

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(QTest::qWaitFor([&] { return fx.messages().size() >= 2; }, E2eFixture::DefaultWaitMs));
    QCOMPARE(fx.messages().first(), Connecting);
    // One line in the window's words, naming the port and why.
    const QString failure = fx.messages().at(1);
    QCOMPARE(failure, QStringLiteral("无法打开串口 /nonexistent/ttyBOOTLDR：设备不存在"));
    QVERIFY(!fx.indicator()->isSpinning());
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/disconnected.svg")));

    // Back on the target's port the next run goes through; the failed open started no wait
    // whose time-out could turn up in between.
    ports->setCurrentIndex(index);
    QVERIFY(readValueRegister(fx));
    QCOMPARE(fx.messages(), (QStringList{Connecting, failure, Connecting, Connected, Complete}));
    QCOMPARE(hex(fx.requests()), hex({HandshakeFrame, ReadFrame}));

    // The target goes away: the port is lost (found at once, or by the next click; it is given
    // 5 s to come back), and the click after that says which port is missing, not the system's
    // words.
    fx.target().vanish();
    const QString missing = QStringLiteral("无法打开串口 %1：设备不存在").arg(fx.portPath());
    const QString lost = QStringLiteral("串口已断开：%1").arg(fx.portPath());
    fx.clearMessages();
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return fx.messages().contains(missing) ||
                            std::any_of(fx.messages().cbegin(), fx.messages().cend(),
                                        [&](const QString &m) { return m.startsWith(lost); });
                 },
                 E2eFixture::DefaultWaitMs),
             qPrintable(fx.messages().join(QLatin1Char('|'))));
    fx.clearMessages();
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY2(fx.waitForMessage(missing), qPrintable(fx.messages().join(QLatin1Char('|'))));
}

void TestE2eRegister::errorStatusEndsTheRun_data()
{
    QTest::addColumn<int>("command"); // the command the target refuses
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("spinning");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("sent"); // frames of the refused run
    // A refusal is the target's answer: not sent again. Statuses 1 and 2 say the request was
    // damaged on the line: a handshake so answered is followed by another, up to the limit.
    QTest::newRow("read refused") << int(Read) << 3 << false
                                  << QStringList{Connecting, Connected, UnknownError} << 2;
    QTest::newRow("handshake refused")
        << int(Handshake) << 3 << false << QStringList{Connecting, UnknownError} << 1;
    QTest::newRow("every handshake damaged")
        << int(Handshake) << 2 << false << QStringList{Connecting, BodyChecksumError}
        << int(TaskEngine::HandshakeLimit);
}

void TestE2eRegister::errorStatusEndsTheRun()
{
    QFETCH(int, command);
    QFETCH(int, status);
    QFETCH(bool, spinning);
    QFETCH(QStringList, shown);
    QFETCH(int, sent);
    SimFaults faults;
    faults.errorCommand = command;
    faults.errorStatus = quint8(status);
    E2eFixture fx(faults);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    fx.typeInto(QStringLiteral("regValEdit"), QStringLiteral("0x77"));
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(fx.waitForMessage(shown.last()));
    QCOMPARE(fx.messages(), shown);
    QCOMPARE(fx.indicator()->isSpinning(), spinning);
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), QStringLiteral("0x77"));

    // Nothing more goes out: the target sees the next run's frames right after the refused ones.
    fx.target().setFaults(SimFaults());
    QVERIFY(readValueRegister(fx));
    QList<QByteArray> refused;
    for (int i = 0; i < sent; ++i)
        refused << (command == Read && i == sent - 1 ? ReadFrame : HandshakeFrame);
    QCOMPARE(hex(fx.requests()), hex(refused + QList<QByteArray>{HandshakeFrame, ReadFrame}));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
}

void TestE2eRegister::uartWriteSwitchesTheRate_data()
{
    QTest::addColumn<int>("pending");  // set on the engine before the write; 0 = left alone
    QTest::addColumn<quint32>("word"); // UART setting word typed as the value
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("rate"); // of the tool and the target afterwards

    // Default clock source (0xFF) with the rate codes of 230400 and 115200.
    QTest::newRow("to 230400") << 230400 << 0xFF080006u << false << 230400;
    QTest::newRow("115200 with no rate pending") << 0 << 0xFF00000Du << false << 115200;
    QTest::newRow("refused by the target") << 230400 << 0xFF080006u << true << 115200;
}

void TestE2eRegister::uartWriteSwitchesTheRate()
{
    QFETCH(int, pending);
    QFETCH(quint32, word);
    QFETCH(bool, refused);
    QFETCH(int, rate);
    SimFaults faults;
    if (refused) {
        faults.errorCommand = Write;
        faults.errorStatus = 3;
    }
    // With line timing: the answer to the switch leaves at the old rate.
    E2eFixture fx(faults, true);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    if (pending)
        fx.engine()->setPendingBaud(pending);
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x41001111"));
    fx.typeInto(QStringLiteral("regValEdit"), QStringLiteral("0x") + QString::number(word, 16));
    fx.click(QStringLiteral("regWriteBtn"));
    QVERIFY(fx.waitForMessage(refused ? UnknownError : Complete));

    QCOMPARE(hex(fx.requests()),
             hex({HandshakeFrame, registerWriteRequest(UartConfigAddress, word, 31, 0)}));
    QCOMPARE(fx.widget<QComboBox>(QStringLiteral("baudCombo"))->currentText(),
             QString::number(rate));
    QCOMPARE(fx.engine()->baudRate(), rate);
    QCOMPARE(fx.target().withTarget([](SimTarget &t) { return t.uartRate(); }), rate);

    // The target answers only at its own rate: a read now shows that both ends agree.
    fx.target().setFaults(SimFaults());
    QVERIFY(readValueRegister(fx));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
    for (const SimExchange &exchange : fx.exchanges())
        QVERIFY2(exchange.answered() || refused, qPrintable(exchange.note));
    QCOMPARE(hex(fx.requests()),
             hex({HandshakeFrame, registerWriteRequest(UartConfigAddress, word, 31, 0),
                  HandshakeFrame, ReadFrame}));
}

void TestE2eRegister::runStartedWhileAFrameIsInFlight_data()
{
    using S = TaskEngine::Indicator;
    QTest::addColumn<QString>("inFlight"); // the frame the second click finds in flight
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<S>>("states");
    QTest::addColumn<QList<QByteArray>>("sent");

    // At 1200 bits/s a handshake waits 220 ms for its answer and a register read 370 ms; a
    // delayed answer comes after 100 ms, in time for either.
    SimFaults late;
    late.delayMs = 100;
    SimFaults silentHandshake;
    silentHandshake.ignoreHandshakes = 1;

    // The second click is refused and sends nothing; the first run goes on to its end.
    QTest::newRow("handshake, late answer")
        << "handshake" << late << QStringList{Connecting, Busy, Connected, Complete}
        << QList<S>{S::Connecting, S::Connected} << QList<QByteArray>{HandshakeFrame, ReadFrame};
    QTest::newRow("handshake, time-out")
        << "handshake" << silentHandshake << QStringList{Connecting, Busy, Connected, Complete}
        << QList<S>{S::Connecting, S::Connected}
        << QList<QByteArray>{HandshakeFrame, HandshakeFrame, ReadFrame};
    QTest::newRow("read, late answer")
        << "read" << late << QStringList{Connecting, Connected, Busy, Complete}
        << QList<S>{S::Connecting, S::Connected} << QList<QByteArray>{HandshakeFrame, ReadFrame};
}

void TestE2eRegister::runStartedWhileAFrameIsInFlight()
{
    using S = TaskEngine::Indicator;
    QFETCH(QString, inFlight);
    QFETCH(SimFaults, faults);
    QFETCH(QStringList, shown);
    QFETCH(QList<S>, states);
    QFETCH(QList<QByteArray>, sent);
    E2eFixture fx(faults);
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    fx.target().withTarget([](SimTarget &t) { t.setUartRate(1200); });
    auto *rates = fx.widget<QComboBox>(QStringLiteral("baudCombo"));
    rates->setCurrentIndex(rates->findText(QStringLiteral("1200")));

    QList<S> seen;
    connect(fx.engine(), &TaskEngine::indicatorChanged, this, [&](S state) { seen << state; });

    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    // The read goes out as soon as the handshake is answered.
    QVERIFY(fx.waitForMessage(inFlight == QLatin1String("read") ? Connected : Connecting));
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x1000"));
    // The button is disabled while the run is under way: a click does nothing. A route around
    // it (the slot called by name) is refused with a line of its own.
    auto *read = fx.widget<QPushButton>(QStringLiteral("regReadBtn"));
    QVERIFY(!read->isEnabled());
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(QMetaObject::invokeMethod(&fx.window(), "on_regReadBtn_clicked"));
    QVERIFY(fx.waitForMessage(Complete));
    QVERIFY(read->isEnabled());
    QTest::qWait(400); // time for anything of the refused run to reach the target

    QCOMPARE(fx.messages(), shown);
    QCOMPARE(seen, states);
    QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/connected.svg")));
    QCOMPARE(hex(fx.requests()), hex(sent));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), ValueText);
}

// The rate in the box is the rate of the next run, on the port in use too: a target reset to
// another rate is reached by choosing that rate.
void TestE2eRegister::rateChosenForTheSamePortIsApplied()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    QVERIFY(readValueRegister(fx));

    fx.target().withTarget([](SimTarget &t) { t.setUartRate(9600); });
    auto *rates = fx.widget<QComboBox>(QStringLiteral("baudCombo"));
    rates->setCurrentIndex(rates->findText(QStringLiteral("9600")));
    QVERIFY2(readValueRegister(fx), qPrintable(fx.messages().join(QLatin1Char('|'))));
    QCOMPARE(fx.engine()->baudRate(), 9600);
}

void TestE2eRegister::noPortChosen()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    auto *ports = fx.widget<QComboBox>(QStringLiteral("portCombo"));
    const int index = ports->currentIndex();

    // Before any port was used, and again after one was opened and used.
    for (int round = 1; round <= 2; ++round) {
        fx.clearMessages();
        ports->setCurrentIndex(-1);
        fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
        fx.click(QStringLiteral("regReadBtn"));
        QVERIFY(fx.waitForMessage(NoDevice));
        QCOMPARE(fx.messages(), (QStringList{Connecting, NoDevice}));
        QVERIFY(!fx.indicator()->isSpinning());
        QCOMPARE(fx.indicatorImage(), fx.indicatorImage(QStringLiteral(":/disconnected.svg")));

        ports->setCurrentIndex(index);
        QVERIFY(readValueRegister(fx));
        QList<QByteArray> expected;
        for (int run = 0; run < round; ++run)
            expected << HandshakeFrame << ReadFrame;
        QCOMPARE(hex(fx.requests()), hex(expected));
    }
}

QTEST_MAIN(TestE2eRegister)
#include "tst_e2e_register.moc"
