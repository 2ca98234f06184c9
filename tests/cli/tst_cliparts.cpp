// Pieces of bootldr that need no target: where the command line puts each argument, and the
// file names of reads from several ports.

#include "cli/commandline.h"
#include "cli/imagecommand.h"
#include "cli/memoryreadcommand.h"
#include "cli/pingcommand.h"

#include <QtTest>

class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void outputFileFor_data();
    void outputFileFor();
};

void TestCliParts::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("positional"); // the command's arguments
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("boot"); // the value of --boot; "-" when it is not given

    const int run = int(CommandLine::Action::Run);
    const int help = int(CommandLine::Action::Help);
    const int error = int(CommandLine::Action::Error);
    QTest::newRow("global options on both sides")
        << QStringList{"-p", "A", "write", "fw.bin", "-p", "B", "--json"} << run
        << QStringList{"fw.bin"} << QStringList{"A", "B"} << "-";
    QTest::newRow("bare --boot takes no argument")
        << QStringList{"write", "--boot", "fw.bin"} << run << QStringList{"fw.bin"} << QStringList()
        << "";
    QTest::newRow("--boot=ADDR") << QStringList{"write", "fw.bin", "--boot=0x1000"} << run
                                 << QStringList{"fw.bin"} << QStringList() << "0x1000";
    QTest::newRow("after --, a file named --boot") << QStringList{"write", "--", "--boot"} << run
                                                   << QStringList{"--boot"} << QStringList() << "-";
    QTest::newRow("a command's option before the command")
        << QStringList{"--verify", "write", "fw.bin"} << error << QStringList() << QStringList()
        << "-";
    QTest::newRow("a command's option on another command")
        << QStringList{"ping", "--boot"} << error << QStringList() << QStringList() << "-";
    QTest::newRow("help after the command")
        << QStringList{"write", "-h"} << help << QStringList() << QStringList() << "-";
    QTest::newRow("-p without its value")
        << QStringList{"ping", "-p"} << error << QStringList() << QStringList() << "-";
}

void TestCliParts::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, positional);
    QFETCH(QStringList, ports);
    QFETCH(QString, boot);

    PingCommand ping;
    ImageCommand write(ImageCommand::Mode::Write);
    CommandLine line({&ping, &write});
    QCOMPARE(int(line.parse(QStringList{"bootldr"} + arguments)), action);
    if (action != int(CommandLine::Action::Run))
        return;
    QCOMPARE(line.commandArguments(), positional);
    QCOMPARE(line.ports(), ports);
    QCOMPARE(line.parser().isSet("boot") ? line.parser().value("boot") : QStringLiteral("-"), boot);
}

void TestCliParts::outputFileFor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("ports");
    QTest::addColumn<QString>("written");

    QTest::newRow("one port: as given") << "out/dump.bin" << 1 << "out/dump.bin";
    QTest::newRow("several: the port before the extension")
        << "out/dump.bin" << 2 << "out/dump.ttyUSB1.bin";
    QTest::newRow("several, no extension") << "dump" << 3 << "dump.ttyUSB1";
    QTest::newRow("several, a double extension") << "/tmp/a.tar.gz" << 2 << "/tmp/a.ttyUSB1.tar.gz";
}

void TestCliParts::outputFileFor()
{
    QFETCH(QString, file);
    QFETCH(int, ports);
    QFETCH(QString, written);
    QCOMPARE(MemoryReadCommand::outputFileFor(file, QStringLiteral("/dev/ttyUSB1"), ports),
             written);
}

QTEST_GUILESS_MAIN(TestCliParts)
#include "tst_cliparts.moc"
