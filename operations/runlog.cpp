/*
 * Keeps log entries as groups of lines and drops whole groups from the front once the line limit
 * is passed. add() and addStamped() both go through entry(), which keeps count equal to the lines
 * held.
 */
#include "operations/runlog.h"

RunLog::RunLog(int maxLines) : limit(qMax(1, maxLines)) {}

QStringList RunLog::entry(const QDateTime &at, QStringList lines)
{
    // clear() resets lastDay to a null date, so the next entry gets a date line again.
    if (at.date() != lastDay) {
        lastDay = at.date();
        lines.prepend(tr("—— %1 ——").arg(at.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // An entry longer than the whole log keeps its start.
    if (lines.size() > limit)
        lines = lines.mid(0, limit);
    entries.append(lines);
    count += int(lines.size());
    // With a limit of 5, entries of 3 and 2 lines plus a new one of 2 make 7; the first goes and 4
    // remain. The newest entry always stays.
    while (count > limit && entries.size() > 1)
        count -= int(entries.takeFirst().size());
    return lines;
}

QStringList RunLog::add(const QDateTime &at, const QString &text, const QStringList &more)
{
    return entry(
        at,
        QStringList{at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + text} + more);
}

QStringList RunLog::addStamped(const QDateTime &at, const QStringList &lines)
{
    return entry(at, lines);
}

void RunLog::clear()
{
    entries.clear();
    count = 0;
    lastDay = QDate();
}

QStringList RunLog::lines() const
{
    QStringList all;
    all.reserve(count);
    for (const QStringList &lines : entries)
        all += lines;
    return all;
}

QString RunLog::text() const
{
    QString all;
    for (const QStringList &lines : entries)
        for (const QString &line : lines)
            all += line + QLatin1Char('\n');
    return all;
}
