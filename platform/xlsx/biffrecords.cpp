// What FreeXL leaves out of an .xls: the results stored with formulas, booleans and error cells.
// Reads the compound file's workbook stream and the first worksheet's FORMULA, STRING and
// BOOLERR records.

#include <cstring>
#include <optional>

#include <QFile>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

namespace Xlsx::Detail {

namespace {

constexpr quint32 END_OF_CHAIN = 0xFFFFFFFE;
// A lookup that meets one of these must not treat it as a position in the file; END_OF_CHAIN is
// one of them.
constexpr quint32 LAST_SECTOR = 0xFFFFFFF0; // numbers from here on are markers, not sectors

// This and the two readers below check bounds on each call and throw Damaged, so callers can read
// a field without first checking the record's length.
quint8 u8(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at >= b.size())
        throw Error(Error::Kind::Damaged, u"record beyond its data"_s);
    return static_cast<quint8>(b[at]);
}

// Low byte first: the bytes 0x09 0x08 give 0x0809.
quint16 u16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        throw Error(Error::Kind::Damaged, u"record beyond its data"_s);
    return static_cast<quint16>(static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return u16(b, at) | static_cast<quint32>(u16(b, at + 2)) << 16;
}

/// The streams of a compound file (the container of .xls files).
class CompoundFile
{
public:
    // The order of the steps matters: the allocation table must be complete before any chain is
    // followed, the directory gives the place of the mini stream, and only then can streams be
    // looked up.
    explicit CompoundFile(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        const int shift = u16(m_bytes, 0x1E);
        const int miniShift = u16(m_bytes, 0x20);
        // The sizes are powers of two: a shift of 9 gives sectors of 512 bytes, a mini shift of 6
        // gives 64. The bounds keep both shifts valid for an int and a mini sector smaller than a
        // sector.
        if (shift < 9 || shift > 16 || miniShift < 6 || miniShift >= shift)
            throw Error(Error::Kind::Damaged, u"compound file header"_s);
        m_sectorSize = 1 << shift;
        m_miniSectorSize = 1 << miniShift;
        m_miniCutoff = u32(m_bytes, 0x38);

        // The sectors of the allocation table: 109 in the header, the rest in a chain.
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(m_bytes, 0x4C + 4 * i);
        quint32 difat = u32(m_bytes, 0x44);
        // With sectors of 512 bytes each one lists 127 table sectors, and its last four bytes give
        // the next sector of this list. The counter ends a list that loops.
        for (int guard = 0; difat < LAST_SECTOR && guard < 100000; ++guard) {
            const QByteArray s = sector(difat);
            for (int i = 0; i < m_sectorSize / 4 - 1; ++i)
                fatSectors << u32(s, 4 * i);
            difat = u32(s, m_sectorSize - 4);
        }
        // Unused slots of the list hold markers and are passed over. The entries are appended in
        // order, so that m_fat[n] is the sector that follows sector n.
        for (const quint32 f : fatSectors) {
            if (f >= LAST_SECTOR)
                continue;
            const QByteArray s = sector(f);
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_fat << u32(s, 4 * i);
        }
        // The root entry comes first in the directory, so its fields are read below at 0x74
        // (start) and 0x78 (size) without a search.
        m_directory = chain(u32(m_bytes, 0x30), m_fat, false);
        if (m_directory.size() < 128)
            throw Error(Error::Kind::Damaged, u"compound file directory"_s);
        // The root entry holds the mini stream; the mini table is a regular chain.
        m_miniStream = chain(u32(m_directory, 0x74), m_fat, false).left(u32(m_directory, 0x78));
        const QByteArray miniFat = chain(u32(m_bytes, 0x3C), m_fat, false);
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat << u32(miniFat, i);
    }

    /// The stream of that name, nullopt when there is none.
    std::optional<QByteArray> stream(const QString &name) const
    {
        for (qsizetype e = 0; e + 128 <= m_directory.size(); e += 128) {
            // The length is in bytes and includes the closing zero: "Workbook" has 18, which gives
            // 18 / 2 - 1 = 8 characters. The limit of 64 keeps the name inside its field. A type
            // byte of 2 marks a stream, so storages and the root are skipped.
            const int nameBytes = u16(m_directory, e + 0x40);
            if (m_directory[e + 0x42] != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            const QString entry = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(m_directory.constData() + e), nameBytes / 2 - 1);
            if (entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = u32(m_directory, e + 0x74);
            const quint32 size = u32(m_directory, e + 0x78);
            // Small streams live in the mini stream: with a cutoff of 4096, one of 3,000 bytes is
            // followed through m_miniFat and one of 4,096 through m_fat.
            const QByteArray data = size < m_miniCutoff ? chain(start, m_miniFat, true) : chain(start, m_fat, false);
            // A chain yields whole sectors, so it is normally longer than the stream: 5,000 bytes
            // arrive as ten sectors of 512, 5,120 bytes, and are cut to size.
            if (data.size() < static_cast<qsizetype>(size))
                throw Error(Error::Kind::Damaged, u"stream shorter than its size"_s);
            return data.left(size);
        }
        return std::nullopt;
    }

private:
    QByteArray sector(quint32 n) const
    {
        // The header fills the place of one sector, hence the + 1: with 512 bytes, sector 0 starts
        // at byte 512. The product is taken in 64 bits because n comes from the file.
        const qint64 at = (static_cast<qint64>(n) + 1) * m_sectorSize;
        if (at + m_sectorSize > m_bytes.size())
            throw Error(Error::Kind::Damaged, u"sector beyond the file"_s);
        return m_bytes.mid(at, m_sectorSize);
    }

    // Joins the sectors from start on, each table entry naming the next. A start of END_OF_CHAIN
    // gives empty data. Mini chains cut their pieces from m_miniStream, which must be loaded by
    // then.
    QByteArray chain(quint32 start, const QList<quint32> &table, bool mini) const
    {
        QByteArray data;
        quint32 n = start;
        for (qsizetype steps = 0; n != END_OF_CHAIN; ++steps) {
            // Any marker other than END_OF_CHAIN lies beyond the table and is refused here. A
            // chain with more steps than the table has entries must visit a sector twice, so the
            // step count catches loops.
            if (n >= static_cast<quint32>(table.size()) || steps > table.size())
                throw Error(Error::Kind::Damaged, u"broken sector chain"_s);
            if (mini) {
                const qint64 at = static_cast<qint64>(n) * m_miniSectorSize;
                if (at + m_miniSectorSize > m_miniStream.size())
                    throw Error(Error::Kind::Damaged, u"mini sector beyond the stream"_s);
                data += m_miniStream.mid(at, m_miniSectorSize);
            } else {
                data += sector(n);
            }
            n = table[n];
        }
        return data;
    }

    QByteArray m_bytes;
    int m_sectorSize = 512;
    int m_miniSectorSize = 64;
    quint32 m_miniCutoff = 4096;
    QList<quint32> m_fat;
    QList<quint32> m_miniFat;
    QByteArray m_directory;
    QByteArray m_miniStream;
};

constexpr quint16 RECORD_FORMULA = 0x0006;
constexpr quint16 RECORD_EOF = 0x000A;
constexpr quint16 RECORD_BOUNDSHEET = 0x0085;
constexpr quint16 RECORD_BOOLERR = 0x0205;
constexpr quint16 RECORD_STRING = 0x0207;

QString errorText(int code)
{
    switch (code) {
    case 0x00: return u"#NULL!"_s;
    case 0x07: return u"#DIV/0!"_s;
    case 0x0F: return u"#VALUE!"_s;
    case 0x17: return u"#REF!"_s;
    case 0x1D: return u"#NAME?"_s;
    case 0x24: return u"#NUM!"_s;
    // Codes not listed above also read as #N/A.
    default: return u"#N/A"_s;
    }
}

/// A BIFF8 unformatted string: character count, flags, then 8- or 16-bit characters.
QString biffString(const QByteArray &data)
{
    const int count = u16(data, 0);
    const bool wide = (u8(data, 2) & 0x01) != 0;
    // mid() stops at the end of the record, so a count larger than the data gives a shorter text
    // and no error.
    const QByteArray chars = data.mid(3, wide ? count * 2 : count);
    if (wide)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(chars.constData()), chars.size() / 2);
    return QString::fromLatin1(chars);
}

} // namespace

// Adds to a book that may already hold cells. It leaves the book as it was when the file has
// neither stream or lists no worksheet.
void readBiffResults(const QString &path, Workbook &book)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Kind::Unreadable, path);
    const CompoundFile compound(file.readAll());
    std::optional<QByteArray> stream = compound.stream(u"Workbook"_s);
    if (!stream)
        stream = compound.stream(u"Book"_s);
    if (!stream)
        return;
    const QByteArray &s = *stream;

    // The first worksheet's substream, as the sheet list of the globals names it.
    qsizetype at = 0;
    std::optional<quint32> sheetStart;
    // Each record is a type and a length of two bytes each, then its data. The walk ends at the
    // first worksheet or at the end of the globals.
    while (at + 4 <= s.size() && !sheetStart) {
        const quint16 type = u16(s, at);
        const quint16 length = u16(s, at + 2);
        // In this record's data, bytes 0 to 3 give the stream position of the sheet's records and
        // byte 5 its type, 0 for a worksheet. Charts and other sheets are passed over.
        if (type == RECORD_BOUNDSHEET && u8(s, at + 4 + 5) == 0)
            sheetStart = u32(s, at + 4);
        if (type == RECORD_EOF)
            break;
        at += 4 + length;
    }
    if (!sheetStart)
        return;

    // The position comes from the file; one beyond the stream ends the loop at once and no cell is
    // set.
    at = *sheetStart;
    std::optional<std::pair<int, int>> pendingString; // a text formula's result comes in the next STRING
    while (at + 4 <= s.size()) {
        const quint16 type = u16(s, at);
        const quint16 length = u16(s, at + 2);
        const QByteArray data = s.mid(at + 4, length);
        // Moved on before the record is handled, so that none of the continue statements below can
        // read the same record again.
        at += 4 + length;
        if (type == RECORD_EOF)
            break;
        // Other records may stand between a formula and its STRING; they leave pendingString in
        // place. A STRING with no formula waiting for it is ignored.
        if (type == RECORD_STRING && pendingString) {
            Cell cell;
            cell.formula = true;
            const QString text = biffString(data);
            // With an empty result the cell keeps its default kind and only the formula flag is
            // set.
            if (!text.isEmpty()) {
                cell.kind = CellKind::Text;
                cell.text = text;
            }
            book.setCell(pendingString->first, pendingString->second, cell);
            pendingString.reset();
            continue;
        }
        if (type != RECORD_FORMULA && type != RECORD_BOOLERR)
            continue;
        // Rows and columns count from 0 in the records and from 1 in the book.
        const int row = u16(data, 0) + 1;
        const int column = u16(data, 2) + 1;
        Cell cell;
        cell.formula = type == RECORD_FORMULA;
        if (type == RECORD_BOOLERR) {
            // Byte 7 says what byte 6 holds: an error code, or a boolean's 0 or 1.
            const bool error = u8(data, 7) != 0;
            cell.kind = error ? CellKind::Error : CellKind::Boolean;
            cell.number = error ? 0 : u8(data, 6);
            if (error)
                cell.text = errorText(u8(data, 6));
        } else if (u16(data, 12) == 0xFFFF) {
            // A formula's result takes bytes 6 to 13. When the last two are 0xFFFF it is no
            // number: byte 6 tells its type and byte 8 holds a boolean or error code. As a double
            // that pattern would be a NaN, so ordinary numbers cannot be mistaken for it.
            switch (u8(data, 6)) {
            // The continue belongs to the record loop: no cell is set until the STRING record
            // arrives.
            case 0: pendingString = std::pair { row, column }; continue;
            case 1:
                cell.kind = CellKind::Boolean;
                cell.number = u8(data, 8);
                break;
            case 2:
                cell.kind = CellKind::Error;
                cell.text = errorText(u8(data, 8));
                break;
            default: break; // an empty text
            }
        } else {
            if (data.size() < 14)
                throw Error(Error::Kind::Damaged, u"formula record"_s);
            double value = 0;
            // Copied, not cast, because the value sits at offset 6 and need not be aligned for a
            // double.
            std::memcpy(&value, data.constData() + 6, sizeof value);
            cell.kind = CellKind::Number;
            cell.number = value;
        }
        // FreeXL may already have the cell (a date it formatted): keep its reading then.
        if (book.cell(row, column).kind == CellKind::Empty || type == RECORD_BOOLERR)
            book.setCell(row, column, cell);
    }
}

} // namespace Xlsx::Detail
