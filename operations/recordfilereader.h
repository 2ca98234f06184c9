#pragma once

#include "operations/imagedata.h"

#include <QByteArray>
#include <QString>

// Walks a text image file (Intel HEX or S-record) one record line at a time for its parser:
// numbers the lines from 1, decodes the hexadecimal digits strictly, adds data to the image,
// and words the refusals, each naming the file and the current line.
//
// A line ends at "\n", "\r\n" or "\r". Empty lines, and lines of nothing but blanks (space, tab)
// and Ctrl-Z, are skipped but counted; Ctrl-Z at the end of a line is dropped. A UTF-8 byte-order
// mark at the start of the text is skipped.
class RecordFileReader
{
public:
    RecordFileReader(const QByteArray &text, const QString &fileName);

    // Moves to the next line that holds more than blanks; false when the text is done.
    bool nextLine();
    const QByteArray &line() const { return current; }
    int lineNumber() const { return number; }

    // The bytes of the line's hexadecimal digits from position `from` to its end: pairs of
    // digits of either case, nothing else. False for an odd count or any other character.
    bool decodeHex(int from, QByteArray &bytes) const;

    // Adds a record's data at address. Returns a refusal when the data runs past the 32-bit
    // address space or overlaps data given before, else an empty string.
    QString addData(ImageData &data, quint64 address, const QByteArray &bytes) const;

    QString malformed() const;
    QString badChecksum() const;
    QString unsupportedType(const QString &type) const;
    QString afterEnd() const;
    // The end record is missing: the file stops after the last line read, or is empty.
    QString missingEnd() const;
    // The refusal for a problem of the current line described by text.
    QString refuse(const QString &text) const;

private:
    QByteArray text;
    QString fileName;
    int position = 0;
    int number = 0;
    QByteArray current;
};
