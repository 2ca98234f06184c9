/*
 * Reads a report file, keeps the records that pass the filters, and formats them as an aligned
 * table or as JSON lines. The work is done in prepare(), which checks each option, builds a
 * ReportFilter and has ReportReader fill records and total. resultLines() and resultNotes() then
 * only format those members, so they need a prepare() that succeeded. No frames are put into the
 * job, as the command needs no target.
 */
#include "cli/reportcommand.h"

#include "cli/argumentreader.h"
#include "cli/terminaltext.h"
#include "job/jobreader.h"
#include "job/reportfilter.h"
#include "job/reportreader.h"
#include "station/exitcode.h"

#include <QCommandLineParser>
#include <QDir>

namespace
{

// options() declares these names and prepare() looks them up, so both take them from here.
const QString SerialOption = QStringLiteral("serial");
const QString SinceOption = QStringLiteral("since");
const QString OutcomeOption = QStringLiteral("outcome");

} // namespace

QString ReportCommand::syntax() const
{
    return QStringLiteral("FILE [--serial N] [--since TIME] [--outcome OUTCOME]");
}

QString ReportCommand::summary() const
{
    return tr("显示报告文件（.csv、.jsonl 或 .sqlite）中符合条件的记录。");
}

QString ReportCommand::details() const
{
    return tr("报告的格式由文件的扩展名决定，与 run 写入时相同。记录按写入的顺序显示为表格（时间为"
              "本地时间）；加 --json 时每行一个 JSON 对象，字段与 JSON 行报告相同。给出多个条件时，"
              "只显示符合全部条件的记录。");
}

QList<QCommandLineOption> ReportCommand::options() const
{
    return {
        {SerialOption, tr("只显示序列号为 N 的记录（十进制，或带 0x 的十六进制）。"),
         QStringLiteral("N")},
        {SinceOption,
         tr("只显示 TIME 及之后的记录：ISO 8601 日期或日期时间，如 2024-05-06 或 "
            "2024-05-06T14:30；不带时区时为本地时间。"),
         QStringLiteral("TIME")},
        {OutcomeOption,
         tr("只显示这样结束的记录：pass（成功）、fail（其他所有结果），或结果的名称，如 "
            "verify-failed。"),
         QStringLiteral("OUTCOME")},
    };
}

QList<Command::Example> ReportCommand::examples() const
{
    return {
        {QStringLiteral("bootldr report station.sqlite --outcome fail --since 2024-05-06"),
         tr("显示 2024 年 5 月 6 日以来失败的设备。")},
        {QStringLiteral("bootldr report line.csv --serial 10000042 --json"),
         tr("以 JSON 显示序列号为 10000042 的设备的记录。")},
    };
}

bool ReportCommand::prepare(const CommandInput &input, TargetJob &job, QString *error)
{
    job = TargetJob();
    // Kept because resultLines() is not handed the input and has to choose between table and JSON.
    json = input.json;
    if (!ArgumentReader(error).count(input.arguments, 1, 1, QStringLiteral("FILE")))
        return false;
    const QCommandLineParser &parser = *input.parser;
    ReportFilter filter;
    if (parser.isSet(SerialOption)) {
        filter.serialNumber = JobReader::numberText(parser.value(SerialOption));
        // Text that is no serial number is an error; with the option absent the filter's field is
        // left as constructed.
        if (!filter.serialNumber) {
            *error = tr("--serial：“%1”不是序列号（十进制，或带 0x 的十六进制，最多 64 位）")
                         .arg(parser.value(SerialOption));
            return false;
        }
    }
    if (parser.isSet(SinceOption)) {
        filter.since = ReportFilter::time(parser.value(SinceOption));
        if (!filter.since) {
            *error = tr("--since：“%1”不是 ISO 8601 日期或日期时间（如 2024-05-06 或 "
                        "2024-05-06T14:30）")
                         .arg(parser.value(SinceOption));
            return false;
        }
    }
    if (parser.isSet(OutcomeOption)) {
        filter.outcome = parser.value(OutcomeOption);
        // The name must match one of the list exactly; otherwise a misspelt outcome would look
        // like a report with no matching records.
        const QStringList names =
            QStringList{ReportFilter::passName(), ReportFilter::failName()} + outcomeNames();
        if (!names.contains(filter.outcome)) {
            *error = tr("--outcome：“%1”应为 %2 之一")
                         .arg(filter.outcome, names.join(QStringLiteral(", ")));
            return false;
        }
    }
    const QString file = QDir::current().absoluteFilePath(input.arguments.first());
    return ReportReader(file).read(filter, &records, &total, error);
}

QStringList ReportCommand::resultLines(const TargetResult &) const
{
    QStringList lines;
    if (json) {
        // trimmed() drops a line end from the encoded record, so each entry is one bare line.
        for (const JobRecord &record : records)
            lines << QString::fromUtf8(JobReport::jsonLine(record)).trimmed();
        return lines;
    }
    // Without records not even the headings are shown; resultNotes() still gives the counts.
    if (records.isEmpty())
        return lines;
    // Columns: time, station, port, serial number, outcome, time taken; then the message, which
    // may be long, last.
    const QStringList headings = {tr("时间"),   tr("工位"), tr("串口"),
                                  tr("序列号"), tr("结果"), tr("用时")};
    QList<QStringList> rows;
    // One row per record, in the same order, each with as many cells as there are headings: the
    // widths and the message lookup below index by that. 12345 ms is shown as 12.3 s, and a record
    // without a serial number gets a dash.
    for (const JobRecord &r : records)
        rows << QStringList{r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                            r.station,
                            r.port,
                            r.serialNumber ? QString::number(*r.serialNumber) : QStringLiteral("-"),
                            r.outcome,
                            QStringLiteral("%1 s").arg(r.elapsedMs / 1000.0, 0, 'f', 1)};
    QList<int> widths;
    for (const QString &heading : headings)
        widths << displayWidth(heading);
    for (const QStringList &row : qAsConst(rows))
        for (int i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths.at(i), displayWidth(row.at(i)));
    // The last cell is not padded, so a long message widens no column; trimmed() removes the
    // blanks left at the end when it is empty.
    auto line = [&widths](const QStringList &cells, const QString &last) {
        QString text;
        for (int i = 0; i < cells.size(); ++i)
            text += padded(cells.at(i), widths.at(i)) + QStringLiteral("  ");
        return (text + last).trimmed();
    };
    lines << line(headings, tr("消息"));
    for (int i = 0; i < rows.size(); ++i) {
        QString message = records.at(i).message;
        // A line break would split the table row, so a message of two lines becomes "first /
        // second".
        message.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        lines << line(rows.at(i), message);
    }
    return lines;
}

QStringList ReportCommand::resultNotes(const TargetResult &) const
{
    return {tr("%n 条记录符合条件（报告中共 %1 条）", nullptr, int(records.size())).arg(total)};
}
