#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Image files made while the tests run, by the GNU toolchain for arm-none-eabi (assembler, linker,
// objcopy) and srec_cat, the way an embedded engineer's build makes them; and the references to
// compare with, made by the same tools, never by the code under test.
//
// Every maker writes into the folder given and returns the file's path, or an empty string (with
// a warning that shows the tool's complaint) when a tool fails.
class ToolchainFiles
{
public:
    explicit ToolchainFiles(const QString &folder);

    // The tools that were not found when the build was configured; empty when all were.
    static QStringList missing();

    // An application for a Cortex-M0 linked the usual way: vectors, code, read-only data, an
    // unwind table, a constructor table and the initial values of .data in a Flash region that
    // starts at flashOrigin (GNU ld puts the ELF and program headers in front of it, in the same
    // segment, when they fit below it); .data, .bss and .noinit in RAM; a build-id note; padding
    // between sections. With checksumAtEnd a 2-byte .checksum section sits in Flash's last two
    // bytes.
    QString armElf(const QString &name, quint32 flashOrigin, bool checksumAtEnd = false);

    // arm-none-eabi-objcopy -O format (ihex, srec, binary) of a file.
    QString objcopy(const QString &input, const QString &format, const QString &name);

    // A 32-bit ELF file without its section headers, byte for byte what llvm-objcopy
    // --strip-sections makes of a linked file (binutils' objcopy has no such option): no section
    // header table, the file cut after the last segment's data.
    QString withoutSectionHeaders(const QString &elf, const QString &name);

    // srec_cat of a raw file placed at offset, in format (-Motorola, -Intel); no start address,
    // so no S7/S8/S9 end record.
    QString srecCat(const QString &rawFile, quint32 offset, const QString &format,
                    const QString &name);

    // What an area of the target holds after a download of the Intel HEX file: the file's bytes
    // from base to base + size, every other byte fill (as the area starts). Made by srec_cat.
    QByteArray areaImage(const QString &hexFile, quint32 base, quint32 size, char fill);

    QString filePath(const QString &name) const;
    // Writes bytes into the folder; the path, or an empty string.
    QString write(const QString &name, const QByteArray &bytes);

private:
    bool run(const QString &program, const QStringList &arguments);

    QString folder;
};
