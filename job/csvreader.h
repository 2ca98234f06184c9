#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads CSV text record by record as RFC 4180 has it: fields separated by commas, records by a
// line break (CRLF or LF); a field in double quotes may hold commas, line breaks and quotes
// written twice. UTF-8.
class CsvReader
{
public:
    explicit CsvReader(const QByteArray &text);

    // The next record's fields; false at the end of the text, or at a malformed record (then
    // failure() says why, and line() is where).
    bool next(QStringList *fields);
    // The line the last record read began on (1: the first).
    int line() const { return recordLine; }
    QString failure() const { return error; }

private:
    QByteArray text;
    int position = 0;
    int currentLine = 1;
    int recordLine = 0;
    QString error;
};
