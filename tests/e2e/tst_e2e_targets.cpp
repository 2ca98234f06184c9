// The window against targets that use the freedoms the protocol leaves them (answers with data
// of their own, memory reads answered with no data, Flash that takes its time and a first chunk
// that erases its block): it connects, reads a register, downloads and shows memory as it does on
// the virtual target's default behaviour, and says so when an answer was short.

#include "e2efixture.h"
#include "tests/support/testfiles.h"

#include "app/dialogs/hextextedit.h"
#include "app/dialogs/memview.h"
#include "protocol/commands.h"
#include "sim/simbehaviour.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QString Done = QStringLiteral("任务运行完成");

} // namespace

Q_DECLARE_METATYPE(SimBehaviour)

class TestE2eTargets : public QObject
{
    Q_OBJECT

private slots:
    void windowPaths_data();
    void windowPaths();
};

void TestE2eTargets::windowPaths_data()
{
    QTest::addColumn<SimBehaviour>("behaviour");
    SimBehaviour data;
    data.answerData = 4;
    QTest::newRow("answers with data of their own") << data;
    SimBehaviour shortReads;
    shortReads.shortReads = 0;
    QTest::newRow("memory reads answered with no data") << shortReads;
    SimBehaviour flash;
    flash.flashChunkMs = 30;
    flash.firstChunkErases = true;
    QTest::newRow("slow Flash whose first chunk erases its block") << flash;
}

void TestE2eTargets::windowPaths()
{
    QFETCH(SimBehaviour, behaviour);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));
    fx.target().setBehaviour(behaviour);

    // Connect and read a register.
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY2(fx.waitForMessage(Done), qPrintable(fx.messages().join(QLatin1Char('|'))));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), QStringLiteral("0xABCD"));

    // Download a Flash image.
    QByteArray image(5000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13 + 1);
    const QString path = writeTestFile(dir.filePath(QStringLiteral("app.bin")), image);
    fx.window().openFileNames = [path](QWidget *, const QString &, const QString &,
                                       const QString &) { return QStringList{path}; };
    fx.click(QStringLiteral("binAddBtn"));
    fx.clearMessages();
    fx.click(QStringLiteral("binWriteBtn"));
    QVERIFY2(fx.waitForMessage(Done), qPrintable(fx.messages().join(QLatin1Char('|'))));
    QCOMPARE(fx.target().withTarget([&](SimTarget &t) { return t.memory(FlashBaseAddress, 5000); }),
             image);

    // Show 16 words of Flash in the viewer: what came, and a word that it was short.
    fx.click(QStringLiteral("memoryBtn"));
    auto *view = fx.window().findChild<MemView *>();
    QVERIFY(view);
    view->findChild<QSpinBox *>(QStringLiteral("lenSpin"))->setValue(16);
    fx.clearMessages();
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("readBtn")), Qt::LeftButton);
    auto *text = view->findChild<HexTextEdit *>(QStringLiteral("memText"));
    if (behaviour.shortReads) {
        const QString shortRead =
            QStringLiteral("错误：内存读取的响应不完整：收到 0 字节，请求 64 字节");
        QVERIFY2(fx.waitForMessage(shortRead), qPrintable(fx.messages().join(QLatin1Char('|'))));
        QCOMPARE(text->toPlainText(), QString());
        return;
    }
    QVERIFY2(fx.waitForMessage(Done), qPrintable(fx.messages().join(QLatin1Char('|'))));
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("01 0E 1B 28")));
}

QTEST_MAIN(TestE2eTargets)
#include "tst_e2e_targets.moc"
