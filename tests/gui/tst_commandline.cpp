// The program's command line: help and version without a display, and refused arguments.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace
{

// The defaults describe a run that never ended properly, so a Run returned untouched from run()
// fails the status check with which each test begins.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out, err;
};

// Runs the program with arguments; without a display unless platform names one.
Run run(const QStringList &arguments, const QString &platform = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three go, so a desktop session that starts the tests lends the child neither a display
    // nor a platform choice. The named platform is inserted afterwards, or this loop would remove
    // it again.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BOOTLDR_TOOL_EXE), arguments);
    Run r;
    // False means a time-out as well as a program that could not be started. After the kill, the
    // second wait lets the process end before p is destroyed.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void helpWithoutDisplay();
    void versionWithoutDisplay();
    void refused_data();
    void refused();
};

void TestCommandLine::helpWithoutDisplay()
{
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Run r = run({option});
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        for (const char *part : {"--lang", "--version", "BOOTLDR_PORT", "BOOTLDR_PORTS"})
            QVERIFY2(r.out.contains(QLatin1String(part)), qPrintable(r.out));
    }
}

void TestCommandLine::versionWithoutDisplay()
{
    // The version text is compared whole, with only the line end trimmed, so extra output on
    // stdout fails the test.
    const Run r = run({QStringLiteral("--version")});
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("bootldr-tool " BOOTLDR_VERSION));
}

void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // part of what stderr says
    QTest::newRow("unknown language") << QStringList{"--lang", "fr"} << "--lang";
    // Here the option itself is known and its value is absent, so the row asks only for the bare
    // name in the message.
    QTest::newRow("language missing") << QStringList{"--lang"} << "lang";
    QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    QTest::newRow("a file that is not there") << QStringList{"image.bin"} << "image.bin";
    QTest::newRow("a folder") << QStringList{"/"} << "'/' is not a file";
}

// Refused before the window opens, with a message and exit code 1.
void TestCommandLine::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The platform needs no display, so a missing screen cannot be what makes the program exit
    // with 1.
    const Run r = run(arguments, QStringLiteral("offscreen"));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

// The test drives a separate process and creates no widgets itself, so a QCoreApplication is
// enough and it runs without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
