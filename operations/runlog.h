#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The run log: one entry per run and per notable event, each of one or more lines, kept in
// memory to a bounded number of lines (the oldest entries go first). A line with the date goes
// before the first entry of every day.
class RunLog
{
    Q_DECLARE_TR_FUNCTIONS(RunLog)

public:
    static constexpr int DefaultMaxLines = 5000;

    explicit RunLog(int maxLines = DefaultMaxLines);

    // An entry: its first line stamped with at's time ("14:03:12  text"), further lines as given.
    // Returns the lines added, date line included.
    QStringList add(const QDateTime &at, const QString &text, const QStringList &more = {});
    // An entry whose first line is stamped already (RunSummary::logLine); returns the lines added.
    QStringList addStamped(const QDateTime &at, const QStringList &lines);
    void clear();

    QStringList lines() const;
    int lineCount() const { return count; }
    int maxLines() const { return limit; }
    // Every line, each ended by a line break: the text of a saved log.
    QString text() const;

private:
    QStringList entry(const QDateTime &at, QStringList lines);

    QList<QStringList> entries; // oldest first
    int count = 0;              // lines in entries
    int limit = DefaultMaxLines;
    QDate lastDay;
};
