#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlError;

// A report kept in an SQLite database: one table, records, whose columns are the report's
// (JobReport::columns), created when missing. SQLite's own locking lets several stations (threads
// or processes) write at once: a write waits for a lock held elsewhere up to the busy time and
// goes in as one transaction, whole or not at all. Each object has a connection of its own, under
// a name no other has, removed again when it goes; use it on the thread that made it. Values
// always go in bound, never in the SQL text.
class ReportDatabase
{
public:
    static constexpr const char *Table = "records";

    // busyMs: how long a lock held elsewhere is waited for; readOnly: never creates or changes
    // the file.
    ReportDatabase(const QString &path, int busyMs, bool readOnly = false);
    ~ReportDatabase();
    ReportDatabase(const ReportDatabase &) = delete;
    ReportDatabase &operator=(const ReportDatabase &) = delete;

    // Whether the file is an SQLite database, or empty, or missing (what a report may become);
    // false for anything else, which is never opened.
    static bool mayBeDatabase(const QString &path);

    // Appends one record (its values by column name; what the table has no column for is left
    // out), making the table first when missing. False with the reason; *busy then says whether
    // the busy time ran out.
    bool append(const QHash<QString, QVariant> &values, QString *error, bool *busy = nullptr);
    // Makes the table when missing and checks that records can be written.
    bool prepare(QString *error, bool *busy = nullptr);
    // Every record in the order written, as texts by column name; false with the reason.
    bool read(QList<QHash<QString, QString>> *rows, QString *error);

private:
    bool open(QString *error, bool *busy);
    // Within a transaction: the table made when missing, its columns in *columns.
    bool ensureTable(QStringList *columns, QString *error, bool *busy);
    // The reason for the last failure of an SQL statement (*busy: a lock held too long).
    QString reason(const QSqlError &failure, bool *busy) const;

    QString file;
    QString connection;
    int busyMs;
    bool readOnly;
};
