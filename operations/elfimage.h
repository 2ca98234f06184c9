#pragma once

#include "operations/imagedata.h"

#include <QByteArray>
#include <QString>

// Reads an ELF file (32- or 64-bit, little-endian) into data: every PT_LOAD segment with file
// data, at its physical address (p_paddr). Only the p_filesz bytes from the file are taken; the
// rest of the segment's memory size (zero-filled data such as .bss) is not. Segments of other
// types, and PT_LOAD segments without file data, are skipped.
//
// Returns the refusal (naming fileName), or an empty string when all segments were read; data
// is undefined after a refusal.
QString parseElf(const QByteArray &bytes, const QString &fileName, ImageData &data);
