#pragma once

#include "operations/imagedata.h"

#include <QByteArray>
#include <QString>

// Reads an ELF file (32- or 64-bit, little-endian) into data as the toolchain's own conversion to
// HEX or binary does: the bytes of every allocated section with contents (not NOBITS, such as
// .bss), each at its load address, which is the physical address (p_paddr) of the first PT_LOAD
// segment holding it plus the section's offset in that segment. The rest of a segment's file data
// (the ELF and program headers that GNU ld puts in front of the first section when there is room
// below it, padding between sections) is not taken. An allocated section outside every loadable
// segment is refused: there is no load address to give it. A file without section headers gives
// its PT_LOAD segments' file data at their physical addresses, never the ELF header or the program
// header table: a segment that holds only those is skipped, one that holds them and more (a
// linker's headers in front of the program, which without sections cannot be told from it) is
// refused, naming why. One without loadable segments with file data (an object file) gives no
// data.
//
// Returns the refusal (naming fileName), or an empty string when all was read; data is undefined
// after a refusal.
QString parseElf(const QByteArray &bytes, const QString &fileName, ImageData &data);
