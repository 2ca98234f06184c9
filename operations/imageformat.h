#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The image file formats the loader reads.
enum class ImageFormat {
    Raw,      // the bytes as they are; the caller chooses address and memory type
    IntelHex, // Intel HEX, record types 00 to 05
    SRecord,  // Motorola S-record, S0 to S9
    Elf,      // ELF, 32- or 64-bit little-endian
};

// The format named by a file's extension (either case): .hex and .ihex; .srec, .s19, .s28, .s37
// and .mot; .elf, .axf and .out; .bin for raw. No format for any other extension or none.
std::optional<ImageFormat> imageFormatFromExtension(const QString &path);

// The format that a file's first bytes show: ':' for Intel HEX, 'S' and a digit for S-record,
// the ELF magic for ELF, raw for anything else (an empty file included).
ImageFormat imageFormatFromContent(const QByteArray &head);

// imageFormatFromContent for the first bytes of a file; raw when it cannot be read.
ImageFormat imageFormatFromFile(const QString &path);
