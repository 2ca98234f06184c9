#include "operations/elfimage.h"

#include "operations/hextext.h"

#include <QCoreApplication>

#include <gelf.h>
#include <libelf.h>

#include <memory>

namespace
{

constexpr quint64 AddressSpaceEnd = quint64(1) << 32; // first address past 32 bits

QString refuse(const QString &fileName, const char *text)
{
    return QCoreApplication::translate("ImageLoader", "%1：%2")
        .arg(fileName, QCoreApplication::translate("ImageLoader", text));
}

} // namespace

QString parseElf(const QByteArray &bytes, const QString &fileName, ImageData &data)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "无法使用 ELF 库"));

    // libelf wants a writable buffer; it reads it in place and keeps it while the handle lives.
    QByteArray buffer = bytes;
    const std::unique_ptr<Elf, int (*)(Elf *)> elf(elf_memory(buffer.data(), size_t(buffer.size())),
                                                   elf_end);
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "不是有效的 ELF 文件"));

    const char *ident = elf_getident(elf.get(), nullptr);
    if (!ident || (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
        ident[EI_DATA] != ELFDATA2LSB)
        return refuse(fileName,
                      QT_TRANSLATE_NOOP("ImageLoader", "只支持 32 位或 64 位小端 ELF 文件"));

    // libelf quietly shortens a program header table cut by the end of the file; such a file is
    // refused here rather than read in part.
    const quint64 fileSize = quint64(bytes.size());
    GElf_Ehdr fileHeader;
    size_t count = 0;
    if (!gelf_getehdr(elf.get(), &fileHeader) || elf_getphdrnum(elf.get(), &count) != 0 ||
        (fileHeader.e_phnum != PN_XNUM && count != fileHeader.e_phnum) ||
        fileHeader.e_phoff > fileSize ||
        quint64(count) * fileHeader.e_phentsize > fileSize - fileHeader.e_phoff)
        return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "ELF 程序头表已损坏"));

    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr header;
        if (!gelf_getphdr(elf.get(), int(i), &header))
            return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "ELF 程序头表已损坏"));
        if (header.p_type != PT_LOAD || header.p_filesz == 0)
            continue;
        if (header.p_filesz > header.p_memsz)
            return refuse(fileName,
                          QT_TRANSLATE_NOOP("ImageLoader", "ELF 段的文件大小超过了内存大小"));
        if (header.p_offset > fileSize || header.p_filesz > fileSize - header.p_offset)
            return refuse(fileName,
                          QT_TRANSLATE_NOOP("ImageLoader", "文件不完整，ELF 段超出了文件末尾"));
        if (header.p_paddr >= AddressSpaceEnd || header.p_filesz > AddressSpaceEnd - header.p_paddr)
            return QCoreApplication::translate("ImageLoader",
                                               "%1：地址 0x%2 起的 ELF 段超出了 32 位地址范围")
                .arg(fileName, hexAddressText(header.p_paddr));

        const QByteArray segment = bytes.mid(int(header.p_offset), int(header.p_filesz));
        quint64 overlap = 0;
        if (!data.add(header.p_paddr, segment, &overlap))
            return QCoreApplication::translate("ImageLoader",
                                               "%1：地址 0x%2 处的数据在两个 ELF 段中重复出现")
                .arg(fileName, hexAddressText(overlap));
    }
    return QString();
}
