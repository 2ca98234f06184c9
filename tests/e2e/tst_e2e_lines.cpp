// The window's modem-line sequences end to end: set in the UART settings dialog, kept in the
// settings, and driven by the real link around the window's next run on a pseudo-terminal (which
// refuses every modem line; the run goes on).

#include "e2efixture.h"

#include "link/linkevent.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

class TestE2eLines : public QObject
{
    Q_OBJECT

private slots:
    void sequencesGoAroundTheWindowsRuns();
};

void TestE2eLines::sequencesGoAroundTheWindowsRuns()
{
    E2eFixture fx;
    QVERIFY2(fx.isReady(), qPrintable(fx.failure()));

    // The rate stays as it is: only the sequences are taken.
    const auto dialog =
        E2eFixture::answerNextDialog(E2eFixture::DialogAnswer::Accept, [](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("linesBeforeCombo"))
                ->setCurrentText(QStringLiteral("rts-reset-dtr-boot"));
            d->findChild<QComboBox *>(QStringLiteral("linesAfterCombo"))
                ->setCurrentText(QStringLiteral("rts=1,wait=20,rts=0"));
        });
    fx.click(QStringLiteral("baudBtn"));
    QVERIFY(dialog->answered);
    QCOMPARE(dialog->className, QStringLiteral("UartSetting"));
    QSettings settings(QStringLiteral("Korvanta"), QStringLiteral("BootLoader"));
    QCOMPARE(settings.value(QStringLiteral("LinesBefore")).toString(),
             QStringLiteral("rts-reset-dtr-boot"));
    QCOMPARE(settings.value(QStringLiteral("LinesAfter")).toString(),
             QStringLiteral("rts=1,wait=20,rts=0"));

    QList<LinkEvent> events;
    fx.engine()->setTracing(true);
    connect(fx.engine(), &TaskEngine::traced, this,
            [&events](const LinkEvent &event) { events << event; });
    fx.typeInto(QStringLiteral("regAddrEdit"), QStringLiteral("0x40000000"));
    fx.click(QStringLiteral("regReadBtn"));
    QVERIFY(fx.waitForMessage(QStringLiteral("任务运行完成")));
    QTRY_VERIFY(!events.isEmpty() &&
                events.last().note.startsWith(QLatin1String("line step rts=0")));

    // Six steps before the first frame, three after the last, each line refused.
    QStringList order; // "S" a frame sent, "L" a line step
    for (const LinkEvent &event : qAsConst(events)) {
        if (event.kind == LinkEvent::Kind::Sent)
            order << QStringLiteral("S");
        else if (event.note.startsWith(QLatin1String("line step")))
            order << QStringLiteral("L");
        if (event.note.startsWith(QLatin1String("line step")) &&
            !event.note.contains(QLatin1String("wait=")))
            QVERIFY2(event.note.contains(QLatin1String("refused")), qPrintable(event.note));
    }
    const QString joined = order.join(QString());
    QVERIFY2(QRegularExpression(QStringLiteral("^LLLLLLS+LLL$")).match(joined).hasMatch(),
             qPrintable(joined));
    QCOMPARE(fx.widget<QLineEdit>(QStringLiteral("regValEdit"))->text(), QStringLiteral("0xABCD"));
}

QTEST_MAIN(TestE2eLines)
#include "tst_e2e_lines.moc"
