/*
 * Reads the tables of a TrueType font and writes a smaller font file with only the glyphs asked
 * for, to be embedded in a PDF. read() takes the tables from a QRawFont and refuses fonts that
 * lack the needed ones or forbid embedding; the other methods work on those copies. Widths and
 * metrics are scaled to 1000 units per em. subset() gathers the glyphs, rebuilds the tables that
 * depend on them and then writes the directory, the data and the checksums, in that order.
 */
#include "truetype.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QRawFont>

using namespace Qt::Literals::StringLiterals;

namespace Print {

namespace {

// Font tables are big-endian. A position outside the table reads as 0, so callers can read short
// tables without checking first. The casts to uint8_t keep bytes above 0x7F from being
// sign-extended.
uint16_t u16(const QByteArray &t, qsizetype at)
{
    if (at < 0 || at + 2 > t.size())
        return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(t[at]) << 8) | static_cast<uint8_t>(t[at + 1]));
}

int16_t s16(const QByteArray &t, qsizetype at)
{
    return static_cast<int16_t>(u16(t, at));
}

uint32_t u32(const QByteArray &t, qsizetype at)
{
    return (uint32_t(u16(t, at)) << 16) | u16(t, at + 2);
}

// Overwrites in place without a bounds check. The sizes read() demands cover the fixed positions
// subset() writes: 54 bytes of head, 36 of hhea and 6 of maxp.
void put16(QByteArray &t, qsizetype at, uint16_t v)
{
    t[at] = static_cast<char>(v >> 8);
    t[at + 1] = static_cast<char>(v & 0xFF);
}

void put32(QByteArray &t, qsizetype at, uint32_t v)
{
    put16(t, at, static_cast<uint16_t>(v >> 16));
    put16(t, at + 2, static_cast<uint16_t>(v & 0xFFFF));
}

void append16(QByteArray &t, uint16_t v)
{
    t.append(static_cast<char>(v >> 8));
    t.append(static_cast<char>(v & 0xFF));
}

void append32(QByteArray &t, uint32_t v)
{
    append16(t, static_cast<uint16_t>(v >> 16));
    append16(t, static_cast<uint16_t>(v & 0xFFFF));
}

// Adds the table up as big-endian 32-bit words, wrapping on overflow. Missing bytes at the end
// count as zero, so the sum is the same before and after padding: 00 00 00 01 02 gives 1 +
// 0x02000000.
uint32_t checksum(const QByteArray &t)
{
    uint32_t sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        uint32_t word = 0;
        for (qsizetype k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < t.size() ? static_cast<uint8_t>(t[i + k]) : 0U);
        sum += word;
    }
    return sum;
}

// Name 6 of the "name" table (Windows Unicode or Mac Roman), letters, digits and '-' only.
QByteArray postScriptNameOf(const QByteArray &name)
{
    const int count = u16(name, 2);
    const int strings = u16(name, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + 12 * qsizetype(i);
        const int platform = u16(name, r);
        if (u16(name, r + 6) != 6 || (platform != 3 && platform != 1))
            continue;
        const qsizetype at = strings + u16(name, r + 10);
        const int length = u16(name, r + 8);
        QByteArray out;
        // Windows names take two bytes a character, high byte first, so the loop steps by 2 and
        // reads the low byte; Mac names take one. Positions past the table read as 0 and are
        // dropped.
        for (qsizetype k = 0; k < length; k += platform == 3 ? 2 : 1) {
            const qsizetype pos = at + k + (platform == 3 ? 1 : 0);
            const char c = pos < name.size() ? name[pos] : 0;
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
                out.append(c);
        }
        // The first record that leaves any characters wins, in table order.
        if (!out.isEmpty())
            return out;
    }
    return {};
}

// Composite glyph flags.
constexpr uint16_t ARG_WORDS = 0x0001;
constexpr uint16_t HAS_SCALE = 0x0008;
constexpr uint16_t MORE = 0x0020;
constexpr uint16_t XY_SCALE = 0x0040;
constexpr uint16_t TWO_BY_TWO = 0x0080;

} // namespace

// The low four bits refuse only when they are exactly 2, so 0x0006 passes because another
// permission is set with it. Bit 0x0200 refuses whatever the others say.
bool embeddingAllowed(uint16_t fsType)
{
    return (fsType & 0x000F) != 0x0002 && (fsType & 0x0200) == 0;
}

// Returns nothing when the font cannot be embedded; the reason goes to whyNot, which may be null.
std::optional<TrueTypeFont> TrueTypeFont::read(const QRawFont &font, QString *whyNot)
{
    const QString name = QString(font.familyName() + u' ' + font.styleName()).trimmed();
    TrueTypeFont f;
    f.m_head = font.fontTable("head");
    f.m_hhea = font.fontTable("hhea");
    f.m_maxp = font.fontTable("maxp");
    f.m_hmtx = font.fontTable("hmtx");
    f.m_loca = font.fontTable("loca");
    f.m_glyf = font.fontTable("glyf");
    f.m_cvt = font.fontTable("cvt ");
    f.m_fpgm = font.fontTable("fpgm");
    f.m_prep = font.fontTable("prep");
    f.m_post = font.fontTable("post");
    f.m_os2 = font.fontTable("OS/2");
    if (f.m_head.size() < 54 || f.m_hhea.size() < 36 || f.m_maxp.size() < 6 || f.m_loca.isEmpty()
        || f.m_glyf.isEmpty() || f.m_hmtx.isEmpty()) {
        if (whyNot) {
            *whyNot = u"No se puede incrustar la fuente «%1» en el PDF: no es una fuente TrueType. "
                      "Instale una fuente TrueType para los reportes."_s.arg(name);
        }
        return std::nullopt;
    }
    if (f.m_os2.size() >= 10 && !embeddingAllowed(u16(f.m_os2, 8))) {
        if (whyNot) {
            *whyNot = u"No se puede incrustar la fuente «%1» en el PDF: su licencia no lo permite. "
                      "Quite esa fuente del equipo o instale otra para los reportes."_s.arg(name);
        }
        return std::nullopt;
    }
    // The lower limit keeps a zero in the table from becoming a division by zero in advance() and
    // metrics().
    f.m_unitsPerEm = std::max<int>(16, u16(f.m_head, 18));
    f.m_longOffsets = s16(f.m_head, 50) != 0;
    f.m_glyphCount = u16(f.m_maxp, 4);
    f.m_hMetrics = std::clamp<int>(u16(f.m_hhea, 34), 1, static_cast<int>(f.m_hmtx.size() / 4));
    f.m_postScriptName = postScriptNameOf(font.fontTable("name"));
    // Built from family and style when the font gives no name. Only ASCII letters and digits stay,
    // so "DejaVu Sans Mono-Bold" becomes "DejaVuSansMonoBold".
    if (f.m_postScriptName.isEmpty()) {
        for (const QChar c : QString(font.familyName() + u'-' + font.styleName())) {
            if (c.isLetterOrNumber() && c.unicode() < 0x80)
                f.m_postScriptName.append(static_cast<char>(c.unicode()));
        }
    }
    return f;
}

// Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 uses entry 2. An
// advance of 1024 at 2048 units per em gives 500.
double TrueTypeFont::advance(uint16_t glyph) const
{
    const int at = std::min<int>(glyph, m_hMetrics - 1);
    return u16(m_hmtx, 4 * qsizetype(at)) * 1000.0 / m_unitsPerEm;
}

TrueTypeFont::Metrics TrueTypeFont::metrics() const
{
    const double k = 1000.0 / m_unitsPerEm;
    const double ascent = s16(m_hhea, 4) * k;
    // The cap height exists from version 2 of the OS/2 table on; without it the ascent stands in.
    const double capHeight = m_os2.size() >= 90 && u16(m_os2, 0) >= 2 ? s16(m_os2, 88) * k : ascent;
    // The angle is 16.16 fixed point, so it must be made signed before dividing: 0xFFF40000 gives
    // -12.
    const double italic = m_post.size() >= 8 ? static_cast<int32_t>(u32(m_post, 4)) / 65536.0 : 0.0;
    return { s16(m_head, 36) * k, s16(m_head, 38) * k, s16(m_head, 40) * k, s16(m_head, 42) * k, ascent,
        s16(m_hhea, 6) * k, capHeight, italic };
}

// Two neighbouring loca entries bound the glyph; the short form stores half the offset, so 150
// means byte 300. Equal entries mean a glyph without outline, such as a blank, and give empty data
// like a bad range does.
QByteArray TrueTypeFont::glyph(uint16_t g) const
{
    if (g >= m_glyphCount)
        return {};
    const qsizetype from = m_longOffsets ? u32(m_loca, 4 * qsizetype(g)) : 2 * qsizetype(u16(m_loca, 2 * qsizetype(g)));
    const qsizetype to
        = m_longOffsets ? u32(m_loca, 4 * qsizetype(g) + 4) : 2 * qsizetype(u16(m_loca, 2 * qsizetype(g) + 2));
    if (from >= to || to > m_glyf.size())
        return {};
    return m_glyf.mid(from, to - from);
}

QByteArray TrueTypeFont::subset(const std::set<uint16_t> &glyphs) const
{
    // The glyphs asked for and, for composite ones, their parts.
    std::set<uint16_t> keep;
    std::vector<uint16_t> pending(glyphs.begin(), glyphs.end());
    // Glyph 0 is always kept, as TrueType reserves it for missing characters.
    pending.push_back(0);
    while (!pending.empty()) {
        const uint16_t g = pending.back();
        pending.pop_back();
        // A glyph is expanded only when first inserted, so parts that refer to each other cannot
        // loop forever.
        if (g >= m_glyphCount || !keep.insert(g).second)
            continue;
        const QByteArray data = glyph(g);
        // A negative contour count marks a composite glyph; its part records follow the 10-byte
        // header.
        if (data.size() < 10 || s16(data, 0) >= 0)
            continue;
        qsizetype at = 10;
        // Starting with MORE lets the first record be read; the size test stops at truncated data.
        for (uint16_t flags = MORE; (flags & MORE) && at + 4 <= data.size();) {
            flags = u16(data, at);
            const uint16_t part = u16(data, at + 2);
            if (!keep.count(part))
                pending.push_back(part);
            // The flags set the record's length: with ARG_WORDS and HAS_SCALE it is 4 + 4 + 2 = 10
            // bytes.
            at += 4 + ((flags & ARG_WORDS) ? 4 : 2);
            at += (flags & HAS_SCALE) ? 2 : (flags & XY_SCALE) ? 4 : (flags & TWO_BY_TWO) ? 8 : 0;
        }
    }
    // Glyph numbers stay; the font ends at the highest one kept.
    const int count = keep.empty() ? 1 : *keep.rbegin() + 1;
    QByteArray glyf;
    QByteArray loca;
    QByteArray hmtx;
    const qsizetype lastAdvance = 4 * qsizetype(m_hMetrics - 1);
    for (int g = 0; g < count; ++g) {
        // Written for dropped glyphs too, which thus get zero length. With glyph 0 of 50 bytes and
        // glyph 3 of 20, the offsets are 0, 52, 52, 52 and 72.
        append32(loca, static_cast<uint32_t>(glyf.size()));
        if (keep.count(static_cast<uint16_t>(g))) {
            glyf += glyph(static_cast<uint16_t>(g));
            while (glyf.size() % 4)
                glyf.append('\0');
        }
        if (g < m_hMetrics) {
            hmtx += m_hmtx.mid(4 * qsizetype(g), 4);
        } else {
            // Each glyph gets a full entry here, which is why hhea below counts them all. Past the
            // full metrics only bearings are stored: with 3 metrics, glyph 5 has its own at byte 4
            // * 3 + 2 * 2 = 16.
            append16(hmtx, u16(m_hmtx, lastAdvance));
            append16(hmtx, u16(m_hmtx, 4 * qsizetype(m_hMetrics) + 2 * qsizetype(g - m_hMetrics)));
        }
    }
    append32(loca, static_cast<uint32_t>(glyf.size()));

    QByteArray head = m_head;
    // The file's checksum field must be zero while the sums are taken; the last step fills it in.
    put32(head, 8, 0);
    // Declares the long loca form written above, whatever the source font used.
    put16(head, 50, 1);
    QByteArray hhea = m_hhea;
    put16(hhea, 34, static_cast<uint16_t>(count));
    QByteArray maxp = m_maxp;
    put16(maxp, 4, static_cast<uint16_t>(count));

    // Tables in the order of their tags, as the directory lists them.
    std::vector<std::pair<const char *, const QByteArray *>> tables { { "cvt ", &m_cvt }, { "fpgm", &m_fpgm },
        { "glyf", &glyf }, { "head", &head }, { "hhea", &hhea }, { "hmtx", &hmtx }, { "loca", &loca },
        { "maxp", &maxp }, { "prep", &m_prep } };
    std::erase_if(tables, [](const auto &t) { return t.second->isEmpty(); });
    const auto n = static_cast<uint16_t>(tables.size());
    uint16_t power = 1;
    uint16_t log2 = 0;
    // Finds the largest power of two within n for the directory's search fields: 9 tables give 8
    // and 3, written as 128, 3 and 16.
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, n);
    append16(out, static_cast<uint16_t>(power * 16));
    append16(out, log2);
    append16(out, static_cast<uint16_t>(n * 16 - power * 16));
    qsizetype offset = 12 + 16 * qsizetype(n);
    qsizetype headAt = 0;
    for (const auto &[tag, data] : tables) {
        out.append(tag, 4);
        append32(out, checksum(*data));
        append32(out, static_cast<uint32_t>(offset));
        append32(out, static_cast<uint32_t>(data->size()));
        if (std::string_view(tag) == "head")
            headAt = offset;
        // The directory holds the true size, but the next table starts at a multiple of 4: 54
        // bytes take 56. The loop below must pad the same way.
        offset += (data->size() + 3) / 4 * 4;
    }
    for (const auto &[tag, data] : tables) {
        out += *data;
        while (out.size() % 4)
            out.append('\0');
    }
    // Makes the whole file add up to the constant TrueType expects, so nothing may change in the
    // output after this.
    put32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

} // namespace Print
