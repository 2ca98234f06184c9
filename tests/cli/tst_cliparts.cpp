// Pieces of bootldr that need no target: where the command line puts each argument, and the
// file names of reads from several ports.

#include "cli/bootldrcli.h"
#include "cli/clilanguage.h"
#include "cli/commandline.h"
#include "cli/imagecommand.h"
#include "cli/manualpage.h"
#include "cli/memoryreadcommand.h"
#include "cli/pingcommand.h"

#include <QTemporaryDir>
#include <QtTest>

// Exercises argument parsing, the naming of read output files and the manual page by calling the
// classes directly, with no child process and no port. Qt Test runs initTestCase first, then calls
// each test once for every row of its _data function. The tests share one piece of state, the
// current folder of the process, which initTestCase moves into a temporary folder holding a file
// named 0x2000; a row of parse depends on that file. Each row builds its own commands and parser,
// so nothing parsed in one row reaches the next.
class TestCliParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void emptyValueRefused_data();
    void emptyValueRefused();
    void outputFileFor_data();
    void outputFileFor();
    void manualPage();

private:
    QTemporaryDir dir;
};

void TestCliParts::initTestCase()
{
    // A file whose name is a number, in the folder the arguments are read in.
    QVERIFY(dir.isValid());
    // The rows give file names without a folder, so they are looked up in the current folder.
    // Without this move the 0x2000 row would depend on where the test was started.
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile numbered(QStringLiteral("0x2000"));
    // Opening for writing is enough to create the file. It stays empty, since only its existence
    // matters, and it goes away with the temporary folder.
    QVERIFY(numbered.open(QIODevice::WriteOnly));
}

void TestCliParts::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("positional"); // the command's arguments
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("boot"); // the value of --boot; "-" when it is not given

    // The action travels through the table as an int, which Qt Test can store and print without
    // the enum being registered as a metatype.
    const int run = int(CommandLine::Action::Run);
    const int help = int(CommandLine::Action::Help);
    const int error = int(CommandLine::Action::Error);
    // The same option may stand before and after the command. Its values add up in the order
    // given, so the ports are A, then B.
    QTest::newRow("global options on both sides")
        << QStringList{"-p", "A", "write", "fw.bin", "-p", "B", "--json"} << run
        << QStringList{"fw.bin"} << QStringList{"A", "B"} << "-";
    // fw.bin does not read as a number, so it stays an argument of write and --boot is set with an
    // empty value.
    QTest::newRow("bare --boot takes no argument")
        << QStringList{"write", "--boot", "fw.bin"} << run << QStringList{"fw.bin"} << QStringList()
        << "";
    QTest::newRow("--boot=ADDR") << QStringList{"write", "fw.bin", "--boot=0x1000"} << run
                                 << QStringList{"fw.bin"} << QStringList() << "0x1000";
    // 0x1000 reads as a number and no file has that name, so it becomes the value of --boot and
    // only fw.bin is left as an argument.
    QTest::newRow("--boot ADDR with a space")
        << QStringList{"write", "--boot", "0x1000", "fw.bin"} << run << QStringList{"fw.bin"}
        << QStringList() << "0x1000";
    QTest::newRow("--boot ADDR after the files")
        << QStringList{"write", "fw.bin", "--boot", "4096"} << run << QStringList{"fw.bin"}
        << QStringList() << "4096";
    // The same form as --boot 0x1000, but here initTestCase has created a file of that name. The
    // existing file wins: 0x2000 is the image and --boot stays bare.
    QTest::newRow("--boot before a file named like a number")
        << QStringList{"write", "--boot", "0x2000"} << run << QStringList{"0x2000"} << QStringList()
        << "";
    // The equals sign already settles the value as empty, so the next argument is not drawn in,
    // though it reads as a number and no such file exists.
    QTest::newRow("--boot= stands alone") << QStringList{"write", "--boot=", "0x1000"} << run
                                          << QStringList{"0x1000"} << QStringList() << "";
    // Everything behind -- is an argument, so the option itself counts as not given and the last
    // column is "-".
    QTest::newRow("after --, a file named --boot") << QStringList{"write", "--", "--boot"} << run
                                                   << QStringList{"--boot"} << QStringList() << "-";
    // --verify belongs to write and is not a global option, so it is refused while no command has
    // been named yet.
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
    // The parser is given pointers to the commands, so they are declared before it and are
    // destroyed after it.
    CommandLine line({&ping, &write});
    // The first element stands for the program name, as in argv. Without it the first real
    // argument would be taken for that name.
    QCOMPARE(int(line.parse(QStringList{"bootldr"} + arguments)), action);
    // Help and error rows leave the remaining columns as fillers, so only the action is compared
    // for them.
    if (action != int(CommandLine::Action::Run))
        return;
    QCOMPARE(line.commandArguments(), positional);
    QCOMPARE(line.ports(), ports);
    // A bare --boot is set with an empty value. Asking isSet first keeps that apart from an option
    // not given, which the table writes as "-".
    QCOMPARE(line.parser().isSet("boot") ? line.parser().value("boot") : QStringLiteral("-"), boot);
}

void TestCliParts::emptyValueRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // An option with a short and a long name is named by both, as in -b/--baud; one with a long
    // name alone by that.
    QTest::addColumn<QString>("option"); // as the refusal names it

    // An empty value is never taken for an option not given (-b '' ran at the default rate).
    QTest::newRow("-b ''") << QStringList{"-b", "", "ping"} << "-b/--baud";
    // The empty value may come as an argument of its own or behind an equals sign. Both must give
    // the same refusal.
    QTest::newRow("--baud=") << QStringList{"--baud=", "ping"} << "-b/--baud";
    QTest::newRow("-p ''") << QStringList{"ping", "-p", ""} << "-p/--port";
    QTest::newRow("--retries ''") << QStringList{"--retries", "", "ping"} << "--retries";
    QTest::newRow("--before ''") << QStringList{"ping", "--before", ""} << "--before";
    QTest::newRow("--after ''") << QStringList{"ping", "--after="} << "--after";
    QTest::newRow("a command's: --key-file ''")
        << QStringList{"write", "fw.bin", "--key-file", ""} << "--key-file";
    QTest::newRow("a command's: --type ''")
        << QStringList{"write", "fw.bin", "--type="} << "--type";
}

void TestCliParts::emptyValueRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    // Made before parsing, because the refusal is compared word for word with its English text.
    const CliLanguage english(CliLanguage::Language::English);
    PingCommand ping;
    ImageCommand write(ImageCommand::Mode::Write);
    CommandLine line({&ping, &write});
    QCOMPARE(line.parse(QStringList{"bootldr"} + arguments), CommandLine::Action::Error);
    QCOMPARE(line.errorText(), option + QStringLiteral(": no value given"));
}

void TestCliParts::outputFileFor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("ports"); // the first one's file is looked at
    QTest::addColumn<QString>("written");

    const QString usb1 = QStringLiteral("/dev/ttyUSB1");
    // With a single port there is nothing to keep apart, so the name is left untouched, folder
    // included.
    QTest::newRow("one port: as given") << "out/dump.bin" << QStringList{usb1} << "out/dump.bin";
    // The last part of the port's path goes in before the extension: dump.bin for /dev/ttyUSB1
    // becomes dump.ttyUSB1.bin in the same folder.
    QTest::newRow("several: the port before the extension")
        << "out/dump.bin" << QStringList{usb1, "/dev/ttyUSB0"} << "out/dump.ttyUSB1.bin";
    QTest::newRow("several, no extension")
        << "dump" << QStringList{usb1, "/dev/ttyUSB0", "/dev/ttyUSB2"} << "dump.ttyUSB1";
    // The port goes in before the first dot of the file name, so .tar.gz stays whole.
    QTest::newRow("several, a double extension")
        << "/tmp/a.tar.gz" << QStringList{usb1, "/dev/ttyUSB0"} << "/tmp/a.ttyUSB1.tar.gz";
    // Names that end alike in different folders: each port its own file, by its whole path.
    QTest::newRow("names alike, relative")
        << "two.bin" << QStringList{"a/port", "b/port"} << "two.a_port.bin";
    // The ports of the row before in the other order: the name follows from the port itself, not
    // from its place in the list.
    QTest::newRow("names alike, the other one")
        << "two.bin" << QStringList{"b/port", "a/port"} << "two.b_port.bin";
    // When whole paths are used, the leading /dev/ is dropped and the other slashes become
    // underscores, so /dev/serial/x/port gives serial_x_port.
    QTest::newRow("names alike, absolute")
        << "two.bin" << QStringList{"/dev/serial/x/port", "/tmp/port"} << "two.serial_x_port.bin";
}

void TestCliParts::outputFileFor()
{
    QFETCH(QString, file);
    QFETCH(QStringList, ports);
    QFETCH(QString, written);
    QCOMPARE(MemoryReadCommand::outputFileFor(file, ports.first(), ports), written);
}

void TestCliParts::manualPage()
{
    // Every command with its syntax, options and examples; the global options, exit codes,
    // environment and files: all the help says, in English.
    const CliLanguage english(CliLanguage::Language::English);
    // The date is passed in, so the heading checked below is the same on whatever day the test
    // runs.
    const QString page = ManualPage::text(QStringLiteral("2026-12-16"));
    // roff needs \- for a literal minus sign, so --key-file is looked for as \-\-key\-file. The
    // text is taken by value because replace changes it in place.
    auto roff = [](QString text) { return text.replace('-', QStringLiteral("\\-")); };
    QVERIFY(page.startsWith(".TH BOOTLDR 1 \"2026-12-16\" \"bootldr "));
    for (const char *section :
         {".SH NAME\nbootldr \\- talk to", ".SH OPTIONS", ".SH COMMANDS", ".SH \"EXIT STATUS\"",
          ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES", ".SH \"SEE ALSO\""})
        QVERIFY2(page.contains(section), section);
    // The last of an option's names is taken as its long one, so options that also have a short
    // name must list the long name last.
    for (const QCommandLineOption &option : CommandLine::globalOptions())
        QVERIFY(page.contains(roff("\\fB--" + option.names().last() + "\\fR")));
    // The commands come from the program's own list, so a command added there is checked here
    // without a change to this test.
    for (const auto &command : BootldrCli::makeCommands()) {
        QVERIFY2(page.contains(".SS \"" + roff(command->name() + ' ' + command->syntax()) + '"'),
                 qPrintable(command->name()));
        for (const QCommandLineOption &option : command->options())
            QVERIFY(page.contains(roff("\\fB--" + option.names().last() + "\\fR")));
        for (const Command::Example &example : command->examples())
            QVERIFY(page.contains(roff(example.line)));
    }
    // The line break ends the match, so a longer word that merely begins with the code does not
    // count.
    for (const char *code : {".B 0\n", ".B 6\n", ".B 130\n", ".B 143\n"})
        QVERIFY2(page.contains(code), code);
    for (const char *variable : {"BOOTLDR_PORT", "BOOTLDR_PORTS", "BOOTLDR_BAUD", "BOOTLDR_KEY"})
        QVERIFY(page.contains(QStringLiteral(".B %1\n").arg(variable)));
    // No line starts with a roff control character by accident, no Chinese is left.
    for (const QString &line : page.split('\n'))
        QVERIFY2(!line.startsWith('\''), qPrintable(line));
    QVERIFY(!page.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"))));
}

QTEST_GUILESS_MAIN(TestCliParts)
#include "tst_cliparts.moc"
