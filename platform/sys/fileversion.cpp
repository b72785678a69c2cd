/*
 * Finds a version number inside an ELF executable by mapping the file and walking its section
 * headers to the note sections. The identification bytes choose the 32- or 64-bit header types,
 * and each note section is then searched for a note with the expected owner and type. Offsets and
 * sizes come from the file itself, so they are checked against its size before use, and a failed
 * check ends in an empty text.
 */
#include "platform/sys/fileversion.h"

#include <cstring>
#include <elf.h>

#include <QFile>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace Sys {

namespace {

/// The bytes of an ELF file with bounds-checked reads; every read outside the file gives nothing.
class Image
{
public:
    // A null pointer, as a failed mapping gives, counts as size 0, so that every later read fails
    // instead of touching it.
    Image(const uchar *bytes, qint64 size)
        : m_bytes(reinterpret_cast<const char *>(bytes))
        , m_size(bytes ? std::uint64_t(size) : 0)
    {
    }

    template <class T> bool read(std::uint64_t offset, T &out) const
    {
        if (!contains(offset, sizeof(T)))
            return false;
        std::memcpy(&out, m_bytes + offset, sizeof(T));
        return true;
    }

    bool contains(std::uint64_t offset, std::uint64_t size) const
    {
        // Subtracting avoids a sum that could wrap around. With 100 bytes, offset 96 and size 8
        // are refused because 8 is more than the 4 left.
        return offset <= m_size && size <= m_size - offset;
    }

    // Does no check of its own: the caller must have checked the range first.
    const char *at(std::uint64_t offset) const { return m_bytes + offset; }

private:
    const char *m_bytes;
    std::uint64_t m_size;
};

std::uint64_t align4(std::uint64_t n)
{
    return (n + 3) / 4 * 4;
}

/// The version in the notes between `offset` and `offset + size`; empty when none is ours.
QString versionInNotes(const Image &image, std::uint64_t offset, std::uint64_t size)
{
    if (!image.contains(offset, size))
        return {};
    const std::uint64_t end = offset + size;
    // Counts the closing NUL, as n_namesz does: 7 for the owner's six letters, padded to 8 in the
    // file.
    const std::uint64_t ownerSize = sizeof VERSION_NOTE_OWNER;
    while (offset + sizeof(Elf64_Nhdr) <= end) {
        // The note header has the same three words in 32- and 64-bit files.
        Elf64_Nhdr note;
        if (!image.read(offset, note))
            return {};
        const std::uint64_t name = offset + sizeof note;
        const std::uint64_t desc = name + align4(note.n_namesz);
        const std::uint64_t next = desc + align4(note.n_descsz);
        // Keeps name and description inside the section before at() reads them. A 12-byte header,
        // a name of 7 and a description of 8 put the next note 28 bytes on.
        if (next > end)
            return {};
        if (note.n_type == VERSION_NOTE_TYPE && note.n_namesz == ownerSize
            && std::memcmp(image.at(name), VERSION_NOTE_OWNER, ownerSize) == 0) {
            const QString text = QString::fromLatin1(image.at(desc), qsizetype(note.n_descsz)).section(QChar(0), 0, 0);
            static const QRegularExpression FOUR(u"^\\d+\\.\\d+\\.\\d+\\.\\d+$"_s);
            return FOUR.match(text).hasMatch() ? text : QString();
        }
        offset = next;
    }
    return {};
}

template <class Ehdr, class Shdr> QString versionInSections(const Image &image)
{
    Ehdr header;
    if (!image.read(0, header) || header.e_shentsize != sizeof(Shdr))
        return {};
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Shdr section;
        if (!image.read(header.e_shoff + std::uint64_t(i) * sizeof(Shdr), section))
            return {};
        if (section.sh_type != SHT_NOTE)
            continue;
        const QString version = versionInNotes(image, section.sh_offset, section.sh_size);
        if (!version.isEmpty())
            return version;
    }
    return {};
}

} // namespace

QString fileVersion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Mapped, not read: only the headers and the note sections are touched.
    const qint64 size = file.size();
    const Image image(size > 0 ? file.map(0, size) : nullptr, size);
    unsigned char ident[EI_NIDENT];
    // Headers are copied without swapping bytes, so big-endian files are turned away here.
    if (!image.read(0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return versionInSections<Elf64_Ehdr, Elf64_Shdr>(image);
    if (ident[EI_CLASS] == ELFCLASS32)
        return versionInSections<Elf32_Ehdr, Elf32_Shdr>(image);
    return {};
}

} // namespace Sys
