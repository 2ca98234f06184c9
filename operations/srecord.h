#pragma once

#include "operations/imagedata.h"

#include <QByteArray>
#include <QString>

// Reads the text of a Motorola S-record file into data. Records: S0 header (ignored), S1, S2
// and S3 data with 16-, 24- and 32-bit addresses, S5 and S6 counts of the data records so far
// (checked), S7, S8 and S9 ends (their start address is ignored: the tool starts programs at an
// address of its own choosing). S4 is refused. The file must end with an S7, S8 or S9 record, or
// without one with an S5 or S6 record that counts every data record before it; after the end
// only empty or blank lines (and Ctrl-Z) may follow.
//
// Returns the refusal for the first fault (naming fileName and the line), or an empty string
// when the whole file was read; data is undefined after a refusal.
QString parseSRecord(const QByteArray &text, const QString &fileName, ImageData &data);
