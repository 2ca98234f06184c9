// bootldr report: the same records read back from a CSV, a JSON-lines and an SQLite report, with
// each filter; bad options and malformed reports refused, naming what is wrong.

#include "clirunner.h"

#include "job/jobreport.h"

#include <QTemporaryDir>
#include <QtTest>

// Reads reports back through the real bootldr program and compares its exit code, output and error
// text with what was written. initTestCase must run first: it fills the list of records and
// appends them to a CSV, a JSON-lines and an SQLite file in one temporary folder. The list then
// serves as the expected result, and the filter rows name its records by index, so changing or
// reordering the records means changing those indexes. The refusal rows create their damaged files
// in the same folder while the table is being built.
class TestCliReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filters_data();
    void filters();
    void table();
    void refused_data();
    void refused();

private:
    QString file(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    QList<JobRecord> records;
};

QString TestCliReport::file(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A short write counts as a failure too. qFatal is used because QVERIFY returns without a
    // value and so cannot stand in a function that returns a string.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed, and its content written out, when f goes out of scope here, before
    // bootldr opens it from its own process.
    return path;
}

void TestCliReport::initTestCase()
{
    QVERIFY(dir.isValid());
    struct Row {
        const char *time;
        std::optional<quint64> serial;
        const char *outcome;
        const char *message;
    };
    // Two days, two completed runs and two failed ones, so that the filters pick different
    // subsets. The last record has no serial number, and its message holds a comma, quotes and a
    // line break, which a CSV field can carry only when quoted.
    const Row rows[] = {
        {"2024-05-06T08:00:00.000Z", 1, "completed", ""},
        {"2024-05-06T09:00:00.000Z", 2, "verify-failed", "0x10000400"},
        {"2024-05-07T10:00:00.000Z", 3, "completed", ""},
        {"2024-05-07T11:00:00.000Z", std::nullopt, "no-answer", "x, \"y\"\nz"},
    };
    for (const Row &row : rows) {
        JobRecord record;
        // The trailing Z makes the time UTC, so the records do not shift with the zone of the test
        // machine.
        record.time = QDateTime::fromString(row.time, Qt::ISODateWithMs);
        record.station = "bench";
        record.port = "/dev/ttyUSB0";
        record.images = {{"fw.hex", QByteArray(32, '\x02')}};
        record.serialNumber = row.serial;
        record.outcome = row.outcome;
        record.exitCode = record.outcome == "completed" ? 0 : 5;
        record.message = row.message;
        record.elapsedMs = 2500;
        records << record;
    }
    // Only the file name differs between the three reports, so its extension decides the format.
    for (const char *name : {"line.csv", "line.jsonl", "line.sqlite"}) {
        const JobReport report(dir.filePath(name));
        // qAsConst keeps the loop from detaching the shared list, which would copy it.
        for (const JobRecord &record : qAsConst(records)) {
            QString error;
            QVERIFY2(report.append(record, &error), qPrintable(error));
        }
    }
}

void TestCliReport::filters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("shown"); // the records shown, by index

    // Options given together must all hold. With --outcome completed and --since 08:30Z, record 0
    // is completed but dates from 08:00 and drops out, which leaves record 2. The word fail covers
    // the outcomes other than completed, hence records 1 and 3.
    const QList<std::tuple<const char *, QStringList, QList<int>>> filters = {
        {"all", {}, {0, 1, 2, 3}},
        {"serial in hex", {"--serial", "0x2"}, {1}},
        {"fail", {"--outcome", "fail"}, {1, 3}},
        {"pass and serial", {"--outcome", "pass", "--serial", "1"}, {0}},
        {"an outcome's name since a time",
         {"--outcome", "completed", "--since", "2024-05-06T08:30Z"},
         {2}},
        // A local date: its midnight is after 09:00 UTC of the day before and before 10:00 UTC,
        // in every zone a test machine uses.
        {"since a date", {"--since", "2024-05-07"}, {2, 3}},
        {"none match", {"--serial", "9"}, {}},
    };
    // Every filter runs on every format, 3 times 7 rows, and the expected records do not depend on
    // the format.
    for (const char *name : {"line.csv", "line.jsonl", "line.sqlite"})
        for (const auto &[what, options, shown] : filters)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(name, what)))
                << QString(name) << options << shown;
}

void TestCliReport::filters()
{
    // With --json the records as a JSON-lines report holds them, whatever the file's format.
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, shown);
    const CliRun run =
        CliRunner().run(QStringList{"report", dir.filePath(name), "--json"} + options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QByteArray expected;
    // When no record matches, the expected text stays empty: the command must then succeed and
    // print nothing.
    for (int index : shown)
        expected += JobReport::jsonLine(records.at(index));
    // The whole output is compared, so the order of the records and the line ends count as well.
    QCOMPARE(run.out, QString::fromUtf8(expected));
}

void TestCliReport::table()
{
    // A table with a heading, one row a record; how many matched on stderr.
    const CliRun run = CliRunner().run(
        {"--lang", "en", "report", dir.filePath("line.sqlite"), "--outcome", "fail"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // The heading and the two failed records. The message with a line break must not spill over,
    // or there would be a fourth line.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("Time") && lines.at(0).endsWith("Message"),
             qPrintable(lines.at(0)));
    // The blanks around the 2 tie the match to the serial number column; a bare 2 would already be
    // found in the date. The 2500 ms of the record appear as 2.5 s.
    QVERIFY2(lines.at(1).contains(" 2 ") && lines.at(1).contains("verify-failed") &&
                 lines.at(1).contains("2.5 s") && lines.at(1).endsWith("0x10000400"),
             qPrintable(lines.at(1)));
    // The line break inside the message is shown as a slash between blanks, which keeps the record
    // on one line.
    QVERIFY2(lines.at(2).contains("no-answer") && lines.at(2).endsWith("x, \"y\" / z"),
             qPrintable(lines.at(2)));
    QVERIFY2(run.err.contains("2 records match (4 in the report)"), qPrintable(run.err));
}

void TestCliReport::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("said"); // what the error names

    const QString csv = dir.filePath("line.csv");
    QTest::newRow("no file") << QStringList{"report"} << QStringList{"FILE"};
    QTest::newRow("serial not a number")
        << QStringList{"report", csv, "--serial", "abc"} << QStringList{"--serial", "abc"};
    // Hexadecimal is accepted for a serial number, as the filter rows show, but the binary form is
    // not.
    QTest::newRow("serial in binary")
        << QStringList{"report", csv, "--serial", "0b1"} << QStringList{"--serial", "0b1"};
    // The shape is that of a date but month 13 does not exist. The error must name the format it
    // expects.
    QTest::newRow("since no date") << QStringList{"report", csv, "--since", "2024-13-01"}
                                   << QStringList{"--since", "ISO 8601"};
    QTest::newRow("since in words")
        << QStringList{"report", csv, "--since", "yesterday"} << QStringList{"--since"};
    // Close to the accepted word pass, yet refused. Looking for no-answer checks that the error
    // lists the outcomes one may give.
    QTest::newRow("unknown outcome") << QStringList{"report", csv, "--outcome", "passed"}
                                     << QStringList{"--outcome", "no-answer"};

    QTest::newRow("missing file") << QStringList{"report", dir.filePath("none.csv")}
                                  << QStringList{"none.csv", "No such file"};
    const QString quote =
        file("quote.csv", JobReport::csvHeader() + JobReport::csvLine(records.at(0)) +
                              "2024-05-06T08:00:00.000Z,\"open\r\n");
    QTest::newRow("CSV with an open quote")
        << QStringList{"report", quote} << QStringList{"quote.csv", "line 3"};
    // A copy held in a variable, because replace edits the bytes in place. The time then starts
    // with "when" and the rest of the record stays valid, so only the time can be at fault.
    QByteArray badTime = JobReport::csvLine(records.at(0));
    const QString time =
        file("time.csv", JobReport::csvHeader() + badTime.replace("2024-05-06T", "when"));
    QTest::newRow("CSV with a bad time")
        << QStringList{"report", time} << QStringList{"time.csv", "line 2", "time"};
    const QString json = file("broken.jsonl", JobReport::jsonLine(records.at(0)) + "{\"time\": \n");
    QTest::newRow("JSON line cut off")
        << QStringList{"report", json} << QStringList{"broken.jsonl", "line 2"};
    const QString notDatabase = file("notes.sqlite", "not a database\n");
    QTest::newRow("not a database")
        << QStringList{"report", notDatabase} << QStringList{"notes.sqlite", "SQLite"};
}

void TestCliReport::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    // The expected words are English, so the language is fixed here and not left to the locale.
    const CliRun run = CliRunner().run(QStringList{"--lang", "en"} + arguments);
    QCOMPARE(run.exitCode, 2);
    // Some of these reports hold a good record ahead of the broken line. Even that one must not be
    // printed: a report is shown whole or not at all.
    QVERIFY(run.out.isEmpty());
    for (const QString &word : said)
        QVERIFY2(run.err.contains(word), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_clireport.moc"
