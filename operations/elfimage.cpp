#include "operations/elfimage.h"

#include "operations/hextext.h"

#include <QCoreApplication>
#include <QList>

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <memory>

namespace
{

constexpr quint64 AddressSpaceEnd = quint64(1) << 32; // first address past 32 bits

QString refuse(const QString &fileName, const char *text)
{
    return QCoreApplication::translate("ImageLoader", "%1：%2")
        .arg(fileName, QCoreApplication::translate("ImageLoader", text));
}

// Whether a section with file contents lies in a loadable segment: its bytes within the segment's
// file data, its addresses within the segment's memory.
bool inSegment(const GElf_Shdr &section, const GElf_Phdr &segment)
{
    return section.sh_offset >= segment.p_offset && section.sh_size <= segment.p_filesz &&
           section.sh_offset - segment.p_offset <= segment.p_filesz - section.sh_size &&
           section.sh_addr >= segment.p_vaddr && section.sh_size <= segment.p_memsz &&
           section.sh_addr - segment.p_vaddr <= segment.p_memsz - section.sh_size;
}

// A range of the file's bytes, [begin, end).
struct FileRange {
    quint64 begin = 0;
    quint64 end = 0;
    bool overlaps(quint64 from, quint64 to) const { return begin < to && from < end; }
    bool holds(quint64 from, quint64 to) const { return begin <= from && to <= end; }
};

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

    // The loadable segments with file data, in the order of the table.
    QList<GElf_Phdr> segments;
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
        segments.append(header);
    }
    if (segments.isEmpty())
        return QString(); // an object file, or nothing to load: no data

    const auto add = [&](quint64 address, quint64 offset, quint64 size) {
        quint64 overlap = 0;
        if (data.add(address, bytes.mid(int(offset), int(size)), &overlap))
            return QString();
        return QCoreApplication::translate("ImageLoader",
                                           "%1：地址 0x%2 处的数据在两个 ELF 段中重复出现")
            .arg(fileName, hexAddressText(overlap));
    };

    // Without section headers the segments' file data is all there is to go by.
    size_t sectionCount = 0;
    if (elf_getshdrnum(elf.get(), &sectionCount) != 0 ||
        (sectionCount > 0 &&
         (fileHeader.e_shoff > fileSize ||
          quint64(sectionCount) * fileHeader.e_shentsize > fileSize - fileHeader.e_shoff)))
        return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "ELF 节头表已损坏"));
    if (sectionCount == 0) {
        // The ELF header and the program header table are never part of the image. A linker puts
        // them in front of the program in its first segment when there is room below it, and
        // without sections nothing tells where the program begins after them (the padding in
        // between is bytes of the segment like the program's). Such a segment is refused, unless
        // it holds nothing but the headers.
        const quint64 tableEnd = fileHeader.e_phoff + quint64(count) * fileHeader.e_phentsize;
        const FileRange fileHeaderRange{0, fileHeader.e_ehsize};
        const FileRange tableRange{fileHeader.e_phoff, tableEnd};
        const FileRange bothRanges{0, fileHeader.e_phoff <= fileHeader.e_ehsize
                                          ? qMax(quint64(fileHeader.e_ehsize), tableEnd)
                                          : quint64(fileHeader.e_ehsize)};
        for (const GElf_Phdr &segment : segments) {
            const quint64 begin = segment.p_offset;
            const quint64 end = segment.p_offset + segment.p_filesz;
            if (fileHeaderRange.overlaps(begin, end) || tableRange.overlaps(begin, end)) {
                if (bothRanges.holds(begin, end) || tableRange.holds(begin, end))
                    continue;
                return refuse(fileName, QT_TRANSLATE_NOOP(
                                            "ImageLoader",
                                            "没有节头的 ELF 文件，其可加载段含有 ELF "
                                            "文件头或程序头表，分不清段中哪些字节属于程序"
                                            "（请使用带节头的 ELF 文件，或由它生成的 HEX 文件）"));
            }
            const QString refusal = add(segment.p_paddr, segment.p_offset, segment.p_filesz);
            if (!refusal.isEmpty())
                return refusal;
        }
        return QString();
    }

    // The allocated sections with contents, each at its load address: the physical address of
    // the first loadable segment holding it, plus its offset in that segment. Whatever else a
    // segment holds (the file and program headers in front of the first section, padding
    // between sections) is not part of the image.
    size_t namesIndex = 0;
    const bool named = elf_getshdrstrndx(elf.get(), &namesIndex) == 0;
    for (Elf_Scn *scn = elf_nextscn(elf.get(), nullptr); scn; scn = elf_nextscn(elf.get(), scn)) {
        GElf_Shdr section;
        if (!gelf_getshdr(scn, &section))
            return refuse(fileName, QT_TRANSLATE_NOOP("ImageLoader", "ELF 节头表已损坏"));
        if (!(section.sh_flags & SHF_ALLOC) || section.sh_type == SHT_NOBITS ||
            section.sh_type == SHT_NULL || section.sh_size == 0)
            continue;
        const auto segment =
            std::find_if(segments.cbegin(), segments.cend(),
                         [&](const GElf_Phdr &header) { return inSegment(section, header); });
        if (segment == segments.cend()) {
            const char *name = named ? elf_strptr(elf.get(), namesIndex, section.sh_name) : nullptr;
            return QCoreApplication::translate("ImageLoader",
                                               "%1：已分配的节 %2 不在任何可加载段内")
                .arg(fileName, name && *name ? QString::fromUtf8(name)
                                             : QStringLiteral("#%1").arg(elf_ndxscn(scn)));
        }
        const QString refusal = add(segment->p_paddr + (section.sh_offset - segment->p_offset),
                                    section.sh_offset, section.sh_size);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}
