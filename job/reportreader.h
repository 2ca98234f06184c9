#pragma once

#include "job/jobreport.h"
#include "job/reportfilter.h"

#include <QHash>
#include <QList>
#include <QString>

// Reads a report back, in any of its formats (told by the file's name, as JobReport writes it):
// CSV with its columns found by the header's names (so older reports read too), JSON lines, or
// an SQLite database (opened read-only). Every record is read whole or the file is refused,
// naming it, and for a CSV or JSON-lines file the line of the record that is malformed.
class ReportReader
{
public:
    explicit ReportReader(const QString &path);

    // The records that match filter, in the order written, and how many the report holds in all.
    // False with the reason.
    bool read(const ReportFilter &filter, QList<JobRecord> *matching, int *total,
              QString *error) const;

    // A record from its fields as texts by column name (JobReport::fields' texts; a column not
    // given is empty). False with the field that cannot be read.
    static bool record(const QHash<QString, QString> &fields, JobRecord *record, QString *why);

private:
    bool readCsv(const QByteArray &text, QList<QHash<QString, QString>> *rows, QList<int> *lines,
                 QString *error) const;
    bool readJsonLines(const QByteArray &text, QList<QHash<QString, QString>> *rows,
                       QList<int> *lines, QString *error) const;

    QString file;
};
