/*
 * Produces test images by running external command-line tools inside one folder. A maker composes
 * its output path with filePath, hands the tool's arguments to run, and returns that path once the
 * tool has ended with exit code 0; otherwise it returns an empty string, which the caller has to
 * check before passing it on. armElf first writes its own source and linker script, and the ELF
 * file it makes can feed objcopy or withoutSectionHeaders. Names are the callers' to keep apart,
 * since a second file of the same name replaces the first.
 */
#include "toolchainfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace
{

// Found when the build was configured; empty when missing.
const QString Assembler = QStringLiteral(BOOTLDR_ARM_AS);
const QString Linker = QStringLiteral(BOOTLDR_ARM_LD);
const QString Objcopy = QStringLiteral(BOOTLDR_ARM_OBJCOPY);
const QString SrecCat = QStringLiteral(BOOTLDR_SREC_CAT);

// The application: start-up code that copies .data, a counting loop, a fault handler.
const char Source[] = R"(
    .syntax unified
    .cpu cortex-m0
    .thumb

    .section .isr_vector, "a", %progbits
    .word _estack
    .word Reset_Handler
    .word Default_Handler
    .word Default_Handler

    .text
    .global Reset_Handler
    .thumb_func
    .fnstart
Reset_Handler:
    ldr r0, =_sidata
    ldr r1, =_sdata
    ldr r2, =_edata
1:  cmp r1, r2
    bhs 2f
    ldr r3, [r0]
    str r3, [r1]
    adds r0, #4
    adds r1, #4
    b 1b
2:  ldr r0, =counter
3:  ldr r1, [r0]
    adds r1, #1
    str r1, [r0]
    b 3b
    .cantunwind
    .fnend
    .thumb_func
Default_Handler:
    nop
    b Default_Handler

    .section .rodata
banner:
    .asciz "boot loader test image"
    .balign 8
table:
    .word 0x11223344, 0x55667788, 0x99AABBCC

    .section .init_array, "aw", %init_array
    .word Default_Handler

    .data
counter:
    .word 0xCAFEF00D
name:
    .ascii "data!"

    .bss
buffer:
    .space 512

    .section .noinit, "aw", %nobits
scratch:
    .space 64
)";

// A vendor-style linker script; %1 is Flash's origin, %2 the checksum section or nothing.
const char Script[] = R"(
MEMORY {
    FLASH (rx) : ORIGIN = 0x%1, LENGTH = 0x10080000 - 0x%1
    RAM (rwx) : ORIGIN = 0x00001000, LENGTH = 64K
}
ENTRY(Reset_Handler)
_estack = ORIGIN(RAM) + LENGTH(RAM);
SECTIONS {
    .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
    .text : { *(.text*) } > FLASH
    .rodata : ALIGN(16) { *(.rodata*) } > FLASH
    .ARM.exidx : { *(.ARM.exidx*) } > FLASH
    .init_array : { KEEP(*(.init_array)) } > FLASH
    _sidata = LOADADDR(.data);
    .data : { _sdata = .; *(.data*) . = ALIGN(4); _edata = .; } > RAM AT> FLASH
    .bss (NOLOAD) : { *(.bss*) } > RAM
    .noinit (NOLOAD) : { *(.noinit) } > RAM
    %2
    /DISCARD/ : { *(.comment) }
}
)";

} // namespace

// The folder is stored, not created: it has to exist before the first file is made, because
// QFile::open makes no directories and run uses it as the tools' working directory.
ToolchainFiles::ToolchainFiles(const QString &folder) : folder(folder) {}

// Looks only at whether each configured path is empty. A tool that was removed after the
// configuration is not listed here and shows up as a failure of run.
QStringList ToolchainFiles::missing()
{
    QStringList names;
    if (Assembler.isEmpty())
        names << QStringLiteral("arm-none-eabi-as");
    if (Linker.isEmpty())
        names << QStringLiteral("arm-none-eabi-ld");
    if (Objcopy.isEmpty())
        names << QStringLiteral("arm-none-eabi-objcopy");
    if (SrecCat.isEmpty())
        names << QStringLiteral("srec_cat");
    return names;
}

// An absolute name comes back unchanged, as QDir::filePath does, so just relative names land in
// the folder. Whether the file exists is not checked.
QString ToolchainFiles::filePath(const QString &name) const
{
    return QDir(folder).filePath(name);
}

QString ToolchainFiles::write(const QString &name, const QByteArray &bytes)
{
    QFile file(filePath(name));
    // Truncate drops the tail of an older, longer file of the same name. A short write is a
    // failure like a failed open. The file is closed when this function returns, so a tool started
    // afterwards can read it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}

// Starts the program without a shell and blocks until it ends, so paths with spaces need no
// quoting and a maker can use the output at once.
bool ToolchainFiles::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started. The exit status comes
    // before the exit code because the code means nothing after a crash. A program still running
    // after 60 seconds is killed by QProcess's destructor.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Uses name for four files: name.s, name.ld, name.o and the ELF file, which is name itself.
// flashOrigin has to lie below 0x10080000, the fixed end of the region: 0x10002000 leaves a length
// of 0x7E000.
QString ToolchainFiles::armElf(const QString &name, quint32 flashOrigin, bool checksumAtEnd)
{
    // The section takes the bytes at 0x1007FFFE and 0x1007FFFF, the last two before the region's
    // end, so the linked image gets a gap in front of it.
    const QString checksum =
        checksumAtEnd ? QStringLiteral(".checksum 0x1007FFFE : { SHORT(0xA55A) } > FLASH")
                      : QString();
    const QString source = write(name + QStringLiteral(".s"), Source);
    // Each arg call replaces every copy of the lowest-numbered marker: the first call fills both
    // %1 with the origin in hex digits (the script supplies the 0x), the second fills %2. Swapping
    // the calls would swap the values.
    const QString script =
        write(name + QStringLiteral(".ld"),
              QString::fromLatin1(Script).arg(flashOrigin, 0, 16).arg(checksum).toLatin1());
    const QString object = filePath(name + QStringLiteral(".o"));
    const QString elf = filePath(name);
    // The order matters: the assembler needs the written source and the linker needs the object
    // file. The first failure ends the chain, so no later tool runs on missing input.
    if (source.isEmpty() || script.isEmpty() ||
        !run(Assembler, {QStringLiteral("-o"), object, source}) ||
        !run(Linker, {QStringLiteral("--build-id"), QStringLiteral("--no-warn-rwx-segments"),
                      QStringLiteral("-T"), script, QStringLiteral("-o"), elf, object}))
        return QString();
    return elf;
}

// A relative input is looked up in the folder too, because the tool runs there.
QString ToolchainFiles::objcopy(const QString &input, const QString &format, const QString &name)
{
    const QString output = filePath(name);
    return run(Objcopy, {QStringLiteral("-O"), format, input, output}) ? output : QString();
}

// Finds the end of the last segment's data from the program headers, clears the header fields that
// point to the section table, and cuts the file there. A file that is unreadable, too short or
// inconsistent gives an empty string.
QString ToolchainFiles::withoutSectionHeaders(const QString &elf, const QString &name)
{
    QFile input(elf);
    if (!input.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = input.readAll();
    // The fields of an ELF32 file header and program header used here, little-endian.
    constexpr int PhOff = 28, ShOff = 32, PhEntSize = 42, PhNum = 44, ShEntSize = 46;
    constexpr int POffset = 4, PFileSz = 16;
    // 52 bytes is the whole ELF32 file header; the fields read or cleared at fixed offsets below
    // end there (46 + 6).
    if (bytes.size() < 52)
        return QString();
    const quint32 table = qFromLittleEndian<quint32>(bytes.constData() + PhOff);
    const quint16 entry = qFromLittleEndian<quint16>(bytes.constData() + PhEntSize);
    const quint16 count = qFromLittleEndian<quint16>(bytes.constData() + PhNum);
    // Starts with the end of the program header table, so the table is kept even if no segment
    // covers it: offset 52 with three 32-byte entries gives 148. The 64-bit product and sum cannot
    // wrap.
    quint64 end = table + quint64(entry) * count;
    if (end > quint64(bytes.size()))
        return QString();
    for (int i = 0; i < count; ++i) {
        const char *header = bytes.constData() + table + i * entry;
        // Offset plus size in the file, not in memory: a segment at 0x1000 with 0x200 file bytes
        // moves the end to 0x1200. The sum is taken in 64 bits, so large fields are caught by the
        // check below instead of wrapping.
        end = qMax(end, quint64(qFromLittleEndian<quint32>(header + POffset)) +
                            qFromLittleEndian<quint32>(header + PFileSz));
    }
    if (end > quint64(bytes.size()))
        return QString();
    // Both replacements keep the length, so the offsets already read stay valid.
    bytes.replace(ShOff, 4, QByteArray(4, '\0'));
    bytes.replace(ShEntSize, 6, QByteArray(6, '\0')); // entry size, count, names' index
    bytes.truncate(int(end));
    return write(name, bytes);
}

// The order of arguments counts for srec_cat: -binary and -offset apply to the input named before
// them, format to the output named after -o.
QString ToolchainFiles::srecCat(const QString &rawFile, quint32 offset, const QString &format,
                                const QString &name)
{
    const QString output = filePath(name);
    const QStringList arguments{rawFile,
                                QStringLiteral("-binary"),
                                QStringLiteral("-offset"),
                                QStringLiteral("0x%1").arg(offset, 0, 16),
                                QStringLiteral("-o"),
                                output,
                                format};
    return run(SrecCat, arguments) ? output : QString();
}

// Crops the file to the area, moves it down to address 0 and fills the holes. For base 0x10000000
// and size 0x1000 that is crop 0x10000000 to 0x10001000, offset -0x10000000, fill 0 to 0x1000.
// Without the move the binary output would begin with base bytes of padding.
QByteArray ToolchainFiles::areaImage(const QString &hexFile, quint32 base, quint32 size, char fill)
{
    // The name depends on the base alone (0x1000 gives area-00001000.bin), so another call with
    // the same base overwrites the file; the bytes returned earlier are unaffected.
    const QString output =
        filePath(QStringLiteral("area-%1.bin").arg(base, 8, 16, QLatin1Char('0')));
    const QString hex = QStringLiteral("0x%1");
    const QStringList arguments{hexFile,
                                QStringLiteral("-Intel"),
                                QStringLiteral("-crop"),
                                hex.arg(base, 0, 16),
                                hex.arg(quint64(base) + size, 0, 16),
                                QStringLiteral("-offset"),
                                QStringLiteral("-0x%1").arg(base, 0, 16),
                                QStringLiteral("-fill"),
                                hex.arg(quint8(fill), 0, 16),
                                QStringLiteral("0"),
                                hex.arg(size, 0, 16),
                                QStringLiteral("-o"),
                                output,
                                QStringLiteral("-Binary")};
    QFile file(output);
    if (!run(SrecCat, arguments) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
