#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <QByteArray>
#include <QString>

class QRawFont;

namespace Print {

/// The tables of a TrueType font that a PDF embeds, read from the font Qt resolved (QRawFont), so
/// the file is the one the page was measured and drawn with, wherever fontconfig found it.
class TrueTypeFont
{
public:
    /// Reads the font's tables; the Spanish reason when it cannot be embedded (no TrueType
    /// outlines, or a licence that forbids embedding).
    static std::optional<TrueTypeFont> read(const QRawFont &font, QString *whyNot);

    int unitsPerEm() const { return m_unitsPerEm; }
    int glyphCount() const { return m_glyphCount; }
    /// A glyph's advance in thousandths of the em, as the PDF's widths are given.
    double advance(uint16_t glyph) const;
    /// Bounding box, ascent, descent, cap height in thousandths of the em; italic angle in degrees.
    struct Metrics
    {
        double xMin, yMin, xMax, yMax, ascent, descent, capHeight, italicAngle;
    };
    Metrics metrics() const;
    /// The PostScript name, or one made of the family and style when the font has none.
    QByteArray postScriptName() const { return m_postScriptName; }

    /// A font file holding only `glyphs` (and the glyphs they are built of); the others are
    /// left empty so every glyph keeps its number.
    QByteArray subset(const std::set<uint16_t> &glyphs) const;

private:
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf, m_cvt, m_fpgm, m_prep, m_post, m_os2;
    QByteArray m_postScriptName;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_hMetrics = 0;
    bool m_longOffsets = false;

    QByteArray glyph(uint16_t g) const;
};

/// The embedding licence of a font's OS/2 `fsType`: false when it forbids embedding
/// ("restricted licence") or allows bitmaps only.
bool embeddingAllowed(uint16_t fsType);

} // namespace Print
