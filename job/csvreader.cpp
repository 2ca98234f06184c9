/*
 * Splits CSV text held in memory into records, one for each call of next(), by walking it byte by
 * byte. The position and the line count persist between calls, so a record starts where the last
 * one ended, while the quoting state belongs to one call. Once an error is set, later calls return
 * false.
 */
#include "job/csvreader.h"

#include <QCoreApplication>

CsvReader::CsvReader(const QByteArray &text) : text(text) {}

bool CsvReader::next(QStringList *fields)
{
    fields->clear();
    if (!error.isEmpty() || position >= text.size())
        return false;
    recordLine = currentLine;
    QByteArray field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field began with a quote
    while (position < text.size()) {
        // Comparing single bytes is sound in UTF-8, as no byte of a multi-byte character equals a
        // comma, quote or line break.
        const char c = text.at(position++);
        if (quoted) {
            if (c == '"') {
                // The quoted text "a""b" gives a"b; a quote not followed by another closes the
                // field.
                if (position < text.size() && text.at(position) == '"') {
                    field += '"';
                    ++position;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++currentLine;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            *fields << QString::fromUtf8(field);
            field.clear();
            wasQuoted = false;
            continue;
        }
        if (c == '\r' && position < text.size() && text.at(position) == '\n')
            continue; // the CR of a CRLF
        if (c == '\n') {
            ++currentLine;
            *fields << QString::fromUtf8(field);
            return true;
        }
        if (c == '"' && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        }
        if (c == '"' || wasQuoted) {
            error = wasQuoted ? QCoreApplication::translate("Job", "右引号之后还有字符")
                              : QCoreApplication::translate("Job", "没有用引号括起的字段中有引号");
            return false;
        }
        field += c;
    }
    if (quoted) {
        error = QCoreApplication::translate("Job", "引号没有闭合");
        return false;
    }
    *fields << QString::fromUtf8(field);
    // The last record may lack a line break. A text that ends with one gives no extra record, as
    // the check at the top stops first.
    return true;
}
