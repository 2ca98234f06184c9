#pragma once

#include "operations/imagedata.h"

#include <QByteArray>
#include <QString>

// Reads the text of an Intel HEX file into data. Record types: 00 data, 01 end of file,
// 02 extended segment address (segment × 16), 03 start segment address, 04 extended linear
// address (upper 16 bits), 05 start linear address. The start records are checked and otherwise
// ignored: the tool starts programs at an address of its own choosing.
//
// A data record whose bytes pass offset 0xFFFF goes on at the next linear address; it does not
// wrap within its 64 KiB segment. The file must end with an end-of-file record, after which only
// empty or blank lines (and Ctrl-Z) may follow.
//
// Returns the refusal for the first fault (naming fileName and the line), or an empty string
// when the whole file was read; data is undefined after a refusal.
QString parseIntelHex(const QByteArray &text, const QString &fileName, ImageData &data);
