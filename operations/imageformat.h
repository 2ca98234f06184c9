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

// Bytes at the start of a file that content detection looks at.
constexpr int ImageFormatHeadBytes = 256;

// The format's name as messages give it ("Intel HEX", "S-record", "ELF", "raw").
QString imageFormatName(ImageFormat format);

// The format named by a file's extension (either case): .hex and .ihex; .srec, .s19, .s28, .s37
// and .mot; .elf, .axf and .out; .bin for raw. No format for any other extension or none.
std::optional<ImageFormat> imageFormatFromExtension(const QString &path);

// The format that a file's first bytes show, after a UTF-8 byte-order mark and blank lines: ':'
// for Intel HEX, 'S' and a digit for S-record, the ELF magic for ELF, raw for anything else (an
// empty file included).
ImageFormat imageFormatFromContent(const QByteArray &head);

// The format a file is read in, from its name and its first bytes: the extension's, unless it
// names none or names HEX, S-record or ELF while the content shows another of the three; then the
// content's. A .bin file is raw whatever it holds.
ImageFormat imageFormatOf(const QString &path, const QByteArray &head);
