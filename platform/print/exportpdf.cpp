/*
 * Puts report pages on paper in two ways: DevicePageSink paints them on a Qt paged device, and
 * PdfPageSink writes a PDF file object by object. Both take pages one at a time and are closed by
 * finish, which the destructors also call. The PDF writer looks up the styles' fonts first, opens
 * its file at the first page and writes each page at once. Fonts, resources, the page tree and the
 * cross-reference table wait for finish, because only then are the glyphs in use and the page
 * numbers known.
 */
#include "exportpdf.h"

#include <array>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <QDateTime>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>

#include "platform/print/reportpainter.h"
#include "platform/print/truetype.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

void setUpPaper(QPagedPaintDevice &device, const Report &report)
{
    // Without device margins the paint origin is the paper's corner, which DevicePageSink::page
    // relies on when it sets a scale but no offset.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter),
        report.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
}

DevicePageSink::DevicePageSink(QPagedPaintDevice &device, const Report &report)
    : m_device(device)
    , m_report(report)
{
}

DevicePageSink::~DevicePageSink()
{
    finish();
}

bool DevicePageSink::page(const Page &page)
{
    if (!m_ok)
        return false;
    // Beginning the painter already opens the first page, so newPage is called only from the
    // second page on; otherwise the output would start with a blank one.
    if (m_first) {
        m_first = false;
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device)) {
            m_ok = false;
            return false;
        }
    } else if (!m_device.newPage()) {
        m_ok = false;
        return false;
    }
    // Without save and restore the scale would multiply from page to page.
    m_painter->save();
    // The device's full page starts at its paint origin (no device margins).
    const double scale = m_device.logicalDpiX() / 72.0;
    // One painter unit becomes one point: at 300 dpi the factor is 300 / 72, about 4.17.
    m_painter->scale(scale, m_device.logicalDpiY() / 72.0);
    paintPage(*m_painter, m_report, page);
    m_painter->restore();
    return true;
}

bool DevicePageSink::finish()
{
    // end() stands first in the condition so that the painter is closed even after a failed page.
    // A second call finds no painter and just repeats the result.
    if (m_painter && m_painter->isActive())
        m_ok = m_painter->end() && m_ok;
    m_painter.reset();
    // A sink that never received a page counts as failed.
    return m_ok && !m_first;
}

namespace {

// A Letter page is 215.9 mm wide, which gives 612 points.
constexpr double PT_PER_MM = 72.0 / 25.4;
// Kept free at both sides of a cell, for its text and for the rule above it alike.
constexpr double PAD_MM = 1.0;
constexpr double RULE_PT = 0.6;
// Styles are cast to indexes into an array of this size, so it must stay above the greatest Style
// value.
constexpr size_t STYLES = 8;
// Characters below this are looked up in a table; the rest in a map.
constexpr char32_t TABLE_CHARS = 0x2150;

// Objects whose numbers are fixed: the others follow in the order they are written.
constexpr int CATALOG = 1;
// The dictionaries below spell these numbers out, as in "/Parent 2 0 R", so a change here needs
// the same change in those texts.
constexpr int PAGES = 2;
constexpr int RESOURCES = 3;
constexpr int INFO = 4;
// reserve() counts on from here, so the first object it numbers is 5.
constexpr int FIXED_OBJECTS = 4;

double pt(double mm)
{
    return mm * PT_PER_MM;
}

// Appends a number with at most three decimals and a space, which separates it from what follows.
// std::to_chars ignores the locale, so the decimal sign is a point, as PDF requires.
void appendNumber(QByteArray &out, double v)
{
    std::array<char, 32> text {};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed, 3);
    const char *last = end;
    if (error == std::errc()) {
        // "12.500" as "12.5", "3.000" as "3".
        while (last > text.data() && last[-1] == '0')
            --last;
        if (last > text.data() && last[-1] == '.')
            --last;
    }
    out.append(text.data(), last - text.data());
    out.append(' ');
}

// Four digits, highest first: 0x41 gives "0041". Bits above the lowest 16 are dropped.
void appendHex16(QByteArray &out, uint32_t v)
{
    static const char HEX[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(HEX[(v >> shift) & 0xF]);
}

// A text string of the document information, as UTF-16 with its byte order mark.
QByteArray pdfText(const QString &text)
{
    // The hexadecimal form needs no escaping of brackets or backslashes in a title: "A" gives
    // <FEFF0041>.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        appendHex16(out, c.unicode());
    out.append('>');
    return out;
}

} // namespace

PdfError::PdfError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// Keeps the state of one document. Objects go to the file as soon as they are complete, and the
// offsets noted on the way become the cross-reference table. The first failed write clears ok,
// after which nothing more is written and finish discards the file.
struct PdfPageSink::Writer
{
    /// A font file the document embeds, with the glyphs its pages used.
    struct Font
    {
        QRawFont raw;
        QByteArray identity; ///< tables that tell one file from another
        TrueTypeFont file;
        // Filled by shape and read by writeFont, which embeds just these glyphs.
        std::map<uint16_t, char32_t> used; ///< glyph to the character it printed, for copying text
    };
    /// How a character of a style prints: the font and glyph Qt draws it with.
    struct Glyph
    {
        int font = -1; ///< -1: not looked up yet
        uint16_t id = 0;
        float width = 0; ///< the PDF's advance, in points at the style's size
        float preview = 0; ///< the preview's advance, in points
    };
    // The constructor sets the font and its measures; glyphOf adds glyphs as characters are met.
    struct StyleLook
    {
        QFont font;
        double size = 8;
        double ascent = 0; ///< the preview's, in points, to centre the line as it does
        double descent = 0;
        bool navy = false;
        // Sized once and never resized, so a reference returned by glyphOf stays valid while
        // others are looked up. References into the map survive its growth as well.
        std::vector<Glyph> table;
        std::unordered_map<char32_t, Glyph> others;
    };

    QSaveFile file;
    const Report &report;
    bool ok = true;
    bool started = false;
    // An entry is -1 from the moment its number is given out until the object is written.
    std::vector<qint64> offsets; ///< by object number - 1
    qint64 written = 0;
    // Object numbers in reading order, which becomes the order of the page tree.
    std::vector<int> pages;
    // A font's index is also its name in the pages (/F0, /F1), so entries must not be removed or
    // moved.
    std::vector<Font> fonts;
    std::array<StyleLook, STYLES> looks;
    QByteArray content; ///< the page being written
    struct Run
    {
        int font;
        std::vector<uint16_t> glyphs;
    };
    std::vector<Run> runs; ///< the cell being written

    // Throws PdfError when a style's font cannot be embedded. The file is not open at this point,
    // so an existing one stays as it was.
    Writer(const QString &path, const Report &r)
        : file(path)
        , report(r)
        , offsets(FIXED_OBJECTS, -1)
    {
        for (size_t s = 0; s < STYLES; ++s) {
            StyleLook &look = looks[s];
            const auto style = static_cast<Style>(s);
            look.font = reportFont(style);
            const QFontMetricsF metrics(look.font);
            // The pixel size is taken as points, the unit of the page's coordinates.
            look.size = look.font.pixelSize();
            look.ascent = metrics.ascent();
            look.descent = metrics.descent();
            look.navy = style == Style::Brand || style == Style::GroupHeader;
            look.table.resize(TABLE_CHARS);
            // The style's own font first, so that one that cannot be embedded is said before any page.
            fontIndex(QRawFont::fromFont(look.font));
        }
    }

    // The index of a font file in `fonts`, read the first time it is met.
    int fontIndex(const QRawFont &raw)
    {
        // This comparison comes first because it is cheap; the tables below are fetched only when
        // it finds nothing.
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i].raw == raw)
                return static_cast<int>(i);
        }
        // The same file at another size is another QRawFont: told apart by its tables.
        const QByteArray identity = raw.fontTable("head") + raw.fontTable("name") + raw.fontTable("maxp");
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (fonts[i].identity == identity)
                return static_cast<int>(i);
        }
        QString whyNot;
        std::optional<TrueTypeFont> read = TrueTypeFont::read(raw, &whyNot);
        if (!read)
            throw PdfError(whyNot);
        fonts.push_back({ raw, identity, std::move(*read), {} });
        return static_cast<int>(fonts.size() - 1);
    }

    // The font and glyph the preview draws a character with, asked of Qt once per style: a
    // character the style's font lacks is drawn with the font Qt falls back to.
    const Glyph &glyphOf(size_t style, char32_t c)
    {
        StyleLook &look = looks[style];
        Glyph &g = c < TABLE_CHARS ? look.table[c] : look.others[c];
        // Found before. A new map entry starts with font -1 just like an untouched table entry, so
        // both take the slow way once.
        if (g.font >= 0)
            return g;
        const QString text = QString::fromUcs4(&c, 1);
        // A full text layout is used because it resolves fallback fonts; asking the style's own
        // font would only say that the character is missing.
        QTextLayout layout(text, look.font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> glyphRuns = layout.glyphRuns();
        // If the layout yields no glyph, the style's font and its glyph 0, the missing-character
        // shape, remain.
        QRawFont raw = QRawFont::fromFont(look.font);
        g.id = 0;
        for (const QGlyphRun &run : glyphRuns) {
            if (!run.glyphIndexes().isEmpty()) {
                raw = run.rawFont();
                g.id = static_cast<uint16_t>(run.glyphIndexes().front());
                break;
            }
        }
        // Can throw PdfError for a fallback font, even in the middle of a page. g.font then stays
        // -1, so the half-filled entry is not mistaken for a finished one.
        g.font = fontIndex(raw);
        // The font gives advances in thousandths of its size: 500 at size 8 is 4 points.
        g.width = static_cast<float>(fonts[static_cast<size_t>(g.font)].file.advance(g.id) * look.size / 1000.0);
        const QFontMetricsF metrics(look.font);
        g.preview = 0;
        for (const QChar q : text)
            g.preview += static_cast<float>(metrics.horizontalAdvance(q));
        return g;
    }

    void write(const QByteArray &data)
    {
        if (ok && file.write(data) != data.size())
            ok = false;
        // Object offsets are taken from this count, so all output has to pass through here.
        written += data.size();
    }

    // Gives out a number before its object exists, so that other objects can refer to it. Each
    // number taken must be written before finish lists the offsets.
    int reserve()
    {
        offsets.push_back(-1);
        return static_cast<int>(offsets.size());
    }

    // Writes object `number` whole: its dictionary, and its stream when it has one.
    void object(int number, const QByteArray &dictionary, const QByteArray *stream = nullptr)
    {
        // Noted before the first byte of the object, since a reader jumps to exactly this place.
        offsets[static_cast<size_t>(number - 1)] = written;
        const QByteArray head = QByteArray::number(number) + " 0 obj\n" + dictionary;
        if (stream) {
            write(head + "\nstream\n");
            write(*stream);
            write("\nendstream\nendobj\n");
        } else {
            write(head + "\nendobj\n");
        }
    }

    void start()
    {
        // Set even if opening fails, so that the next page does not try again; ok then holds the
        // failure.
        started = true;
        if (!file.open(QIODevice::WriteOnly)) {
            ok = false;
            return;
        }
        // The bytes above 127 in the second line tell programs that move the file that it is
        // binary.
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        const QDateTime now = QDateTime::currentDateTime();
        object(INFO,
            "<< /Title " + pdfText(report.documentTitle) + " /Creator (Zorvel) /CreationDate (D:"
                + now.toString(u"yyyyMMddHHmmss"_s).toLatin1() + ") >>");
    }

    // The cell's text as runs of glyphs, cut with "…" where the preview cuts it (its text wider
    // than `room` >= 0 by the preview's advances); the width the PDF's glyphs take.
    double shape(size_t style, const QString &text, double room)
    {
        runs.clear();
        // Needed before the loop, because each prefix is tested with the ellipsis behind it.
        const double ellipsisPreview = glyphOf(style, U'\u2026').preview;
        double drawn = 0; // the PDF's widths
        double measured = 0; // the preview's
        size_t fitsRuns = 0; // runs and glyphs that fit with the ellipsis after them
        size_t fitsGlyphs = 0;
        double fitsDrawn = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            // A surrogate pair is one character and must give one glyph, so its second half is
            // skipped.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            const Glyph &g = glyphOf(style, c);
            // A run holds glyphs of a single font, so a fallback character in the middle of a text
            // splits it into three runs.
            if (runs.empty() || runs.back().font != g.font)
                runs.push_back({ g.font, {} });
            runs.back().glyphs.push_back(g.id);
            // When several characters share a glyph, the first one stays as the text to copy.
            fonts[static_cast<size_t>(g.font)].used.try_emplace(g.id, c);
            drawn += g.width;
            if (room >= 0) {
                measured += g.preview;
                // Remembers the longest prefix that leaves space for the ellipsis. With room 20,
                // characters of 6 and an ellipsis of 8, two fit (12 + 8). A text of three measures
                // 18 and is returned whole below; one of four measures 24 and is cut to two and
                // "…".
                if (measured + ellipsisPreview <= room) {
                    fitsRuns = runs.size();
                    fitsGlyphs = runs.back().glyphs.size();
                    fitsDrawn = drawn;
                }
            }
        }
        // A negative room means no limit. The cut is decided by the preview's widths, but the
        // result is in the PDF's, which the caller needs for alignment.
        if (room < 0 || measured <= room)
            return drawn;
        // Not even the ellipsis fits, so the cell prints nothing. If it fits but no character
        // does, it is printed alone.
        if (fitsRuns == 0 && ellipsisPreview > room) {
            runs.clear();
            return 0;
        }
        // Later runs go first, then the surplus glyphs of the last run kept.
        runs.resize(fitsRuns);
        if (!runs.empty())
            runs.back().glyphs.resize(fitsGlyphs);
        const Glyph &e = glyphOf(style, U'\u2026');
        fonts[static_cast<size_t>(e.font)].used.try_emplace(e.id, U'\u2026');
        if (runs.empty() || runs.back().font != e.font)
            runs.push_back({ e.font, {} });
        runs.back().glyphs.push_back(e.id);
        return fitsDrawn + e.width;
    }

    bool page(const Page &page)
    {
        if (!started)
            start();
        if (!ok)
            return false;
        const double pageWidth = pt(report.pageWidthMm());
        const double pageHeight = pt(report.pageHeightMm());
        const double left = Report::MARGIN_MM;
        const double top = Report::MARGIN_MM;
        const double width = report.printableWidthMm();
        content.clear();

        // Rules first, as one path with the preview's square caps; PDF's y grows upwards.
        bool anyRule = false;
        // Adds one line to the path. The line width and the square caps are set before the first
        // rule only. On a page 792 points high, a rule 72 points from the top gets y = 720.
        const auto rule = [&](double x0, double x1, double y) {
            if (!anyRule) {
                appendNumber(content, RULE_PT);
                content.append("w 2 J\n");
                anyRule = true;
            }
            appendNumber(content, pt(x0));
            appendNumber(content, pageHeight - pt(y));
            content.append("m ");
            appendNumber(content, pt(x1));
            appendNumber(content, pageHeight - pt(y));
            content.append("l\n");
        };
        for (const PlacedLine &placed : page.lines) {
            const Line &line = placed.line;
            const double y = top + placed.yMm;
            for (const Cell &cell : line.cells) {
                if (cell.ruleAbove) {
                    const Report::CellPlace place = report.cellPlace(cell);
                    rule(left + place.leftMm + PAD_MM, left + place.leftMm + place.widthMm - PAD_MM, y);
                }
            }
            if (line.ruleAbove)
                rule(left, left + width, y);
            if (line.ruleBelow)
                rule(left, left + width, y + line.heightMm());
        }
        // A single stroke draws all the rules; without it the path would stay invisible.
        if (anyRule)
            content.append("S\n");

        content.append("BT\n");
        // Each page's content starts with no font and in black, so what is remembered about the
        // last setting must start afresh too.
        int currentFont = -1;
        double currentSize = 0;
        bool navy = false;
        for (const PlacedLine &placed : page.lines) {
            const Line &line = placed.line;
            const auto style = static_cast<size_t>(line.style);
            const StyleLook &look = looks[style];
            if (look.navy != navy) {
                navy = look.navy;
                content.append(navy ? "0 0 0.502 rg\n" : "0 g\n");
            }
            // For a line of 14 points, ascent 8 and descent 2, the baseline lies (14 - 10) / 2 + 8
            // = 10 points below the line's top.
            const double h = pt(line.heightMm());
            // Centred in the line's height on the preview's ascent and descent, as it draws.
            const double baseline = pt(top + placed.yMm) + (h - (look.ascent + look.descent)) / 2 + look.ascent;
            for (const Cell &cell : line.cells) {
                if (cell.text.isEmpty())
                    continue;
                const Report::CellPlace place = report.cellPlace(cell);
                const double boxLeft = pt(left + place.leftMm + PAD_MM);
                const double boxWidth = pt(place.widthMm - 2 * PAD_MM);
                // A cell without a column of its own is not cut, however long its text.
                const double textWidth = shape(style, cell.text, cell.column >= 0 ? boxWidth : -1);
                if (runs.empty())
                    continue;
                // With a box at 100, 60 wide, and a text of 20, the text starts at 140, 120 or 100
                // for right, centre and left. The PDF's own widths are used so that right edges
                // line up in the file.
                const double at = place.align == Align::Right ? boxLeft + boxWidth - textWidth
                    : place.align == Align::Center            ? boxLeft + (boxWidth - textWidth) / 2
                                                              : boxLeft;
                // An absolute position, so a cell does not depend on where the one before it
                // ended.
                content.append("1 0 0 1 ");
                appendNumber(content, at);
                appendNumber(content, pageHeight - baseline);
                content.append("Tm\n");
                for (const Run &run : runs) {
                    // The font outlasts a change of position, so it is named only when it differs.
                    // Runs after the first need no position, as showing text moves the pen on.
                    if (run.font != currentFont || look.size != currentSize) {
                        currentFont = run.font;
                        currentSize = look.size;
                        content.append("/F" + QByteArray::number(currentFont) + ' ');
                        appendNumber(content, currentSize);
                        content.append("Tf\n");
                    }
                    content.append('<');
                    for (const uint16_t g : run.glyphs)
                        appendHex16(content, g);
                    content.append("> Tj\n");
                }
            }
        }
        content.append("ET\n");

        // The content goes out first, as the page's dictionary names it by number. The parent and
        // the resources it also names are written by finish.
        const int contents = reserve();
        object(contents, "<< /Length " + QByteArray::number(content.size()) + " >>", &content);
        const int pageObject = reserve();
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNumber(dictionary, pageWidth);
        appendNumber(dictionary, pageHeight);
        dictionary += "] /Resources 3 0 R /Contents " + QByteArray::number(contents) + " 0 R >>";
        object(pageObject, dictionary);
        pages.push_back(pageObject);
        return ok;
    }

    // A font as a composite font over its TrueType glyphs (Identity-H: the glyph numbers are the
    // text), its subset embedded, and the map back to the characters so the text can be copied.
    int writeFont(size_t index)
    {
        // Must run after the last page, when the set of used glyphs is complete. The parts are
        // written from the inside out: font program, descriptor, glyph font, character map, and
        // last the composite font, whose number is returned for the resources.
        const Font &f = fonts[index];
        std::set<uint16_t> glyphs;
        for (const auto &[g, c] : f.used)
            glyphs.insert(g);
        // A subset's name starts with six capitals and a plus, and they must differ between fonts:
        // index 0 gives "ZVAAAA", index 1 "ZVAABA" and index 27 "ZVABBA".
        const QByteArray tag = QByteArray("ZV") + char('A' + index / 26 / 26 % 26) + char('A' + index / 26 % 26)
            + char('A' + index % 26) + 'A';
        const QByteArray name = '/' + tag + '+' + f.file.postScriptName();

        const QByteArray program = f.file.subset(glyphs);
        const int fontFile = reserve();
        // Both lengths are equal because the font program is stored without compression.
        object(fontFile,
            "<< /Length " + QByteArray::number(program.size()) + " /Length1 " + QByteArray::number(program.size())
                + " >>",
            &program);

        const TrueTypeFont::Metrics m = f.file.metrics();
        // 32 marks a nonsymbolic font and 64 an italic one, so an italic font gets 96.
        QByteArray descriptor = "<< /Type /FontDescriptor /FontName " + name + " /Flags "
            + QByteArray(m.italicAngle != 0 ? "96" : "32") + " /FontBBox [";
        for (const double v : { m.xMin, m.yMin, m.xMax, m.yMax })
            appendNumber(descriptor, v);
        descriptor += "] /ItalicAngle ";
        appendNumber(descriptor, m.italicAngle);
        descriptor += "/Ascent ";
        appendNumber(descriptor, m.ascent);
        descriptor += "/Descent ";
        appendNumber(descriptor, m.descent);
        descriptor += "/CapHeight ";
        appendNumber(descriptor, m.capHeight);
        descriptor += "/StemV 80 /FontFile2 " + QByteArray::number(fontFile) + " 0 R >>";
        const int descriptorObject = reserve();
        object(descriptorObject, descriptor);

        QByteArray widths = "[";
        // Each glyph is listed with its own width, as in "36 [722 ]"; a reader would give an
        // unlisted glyph the default width of 1000.
        for (const uint16_t g : glyphs) {
            widths += QByteArray::number(g) + " [";
            appendNumber(widths, f.file.advance(g));
            widths += "] ";
        }
        widths += ']';
        const int cidFont = reserve();
        object(cidFont,
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name
                + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                + QByteArray::number(descriptorObject) + " 0 R /CIDToGIDMap /Identity /W " + widths + " >>");

        QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<uint16_t, char32_t>> pairs;
        // Glyph 0 stands for any character the font lacks, so it cannot be mapped back to one.
        for (const auto &[g, c] : f.used) {
            if (g != 0)
                pairs.emplace_back(g, c);
        }
        // A block may hold at most 100 pairs: 250 are written as 100, 100 and 50.
        for (size_t i = 0; i < pairs.size(); i += 100) {
            const size_t n = std::min<size_t>(100, pairs.size() - i);
            cmap += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) {
                cmap += '<';
                appendHex16(cmap, pairs[k].first);
                cmap += "> <";
                // A character beyond FFFF is written as its two UTF-16 halves: U+1F600 gives
                // D83DDE00.
                for (const QChar q : QString::fromUcs4(&pairs[k].second, 1))
                    appendHex16(cmap, q.unicode());
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        const int toUnicode = reserve();
        object(toUnicode, "<< /Length " + QByteArray::number(cmap.size()) + " >>", &cmap);

        const int type0 = reserve();
        object(type0,
            "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts ["
                + QByteArray::number(cidFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
        return type0;
    }

    bool finish()
    {
        // A report without pages produces no file. After an error the temporary file is dropped
        // and an earlier file at the path survives.
        if (!ok || pages.empty()) {
            if (started)
                file.cancelWriting();
            return false;
        }
        QByteArray fontDictionary = "<< ";
        // Fonts that printed nothing are left out, but the others keep their index as name, since
        // the pages already use it.
        for (size_t i = 0; i < fonts.size(); ++i) {
            if (!fonts[i].used.empty()) {
                fontDictionary += "/F" + QByteArray::number(static_cast<qulonglong>(i)) + ' '
                    + QByteArray::number(writeFont(i)) + " 0 R ";
            }
        }
        fontDictionary += ">>";
        object(RESOURCES, "<< /ProcSet [/PDF /Text] /Font " + fontDictionary + " >>");
        QByteArray kids
            = "<< /Type /Pages /Count " + QByteArray::number(static_cast<qulonglong>(pages.size())) + " /Kids [";
        for (const int p : pages)
            kids += QByteArray::number(p) + " 0 R ";
        kids += "] >>";
        object(PAGES, kids);
        object(CATALOG, "<< /Type /Catalog /Pages 2 0 R >>");

        // Taken before the table is written, because the end of the file must point at the table's
        // start.
        const qint64 xref = written;
        // One more than the objects, for entry 0, which heads the list of free numbers.
        QByteArray table = "xref\n0 " + QByteArray::number(static_cast<qulonglong>(offsets.size() + 1))
            + "\n0000000000 65535 f \n";
        for (const qint64 at : offsets) {
            // Readers compute where an entry lies, so each must be exactly 20 bytes: ten digits, a
            // space, five digits, a space, the letter, a space and the line break.
            table += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
            // Written in portions of about 64 KB, so that the table of a very long report does not
            // pile up in memory.
            if (table.size() > (1 << 16)) {
                write(table);
                table.clear();
            }
        }
        table += "trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(offsets.size() + 1))
            + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        write(table);
        if (!ok) {
            file.cancelWriting();
            return false;
        }
        // Only now does the new file take the place of one already at the path.
        return file.commit();
    }
};

PdfPageSink::PdfPageSink(const QString &path, const Report &report)
    : m_writer(std::make_unique<Writer>(path, report))
{
}

PdfPageSink::~PdfPageSink()
{
    finish();
}

bool PdfPageSink::page(const Page &page)
{
    // Pages that come after finish are refused, as the closing tables are already written.
    return !m_done && m_writer->page(page);
}

bool PdfPageSink::finish()
{
    // The work is done once and its result kept, so the destructor's call after an explicit finish
    // changes nothing.
    if (!m_done) {
        m_done = true;
        m_finished = m_writer->finish();
    }
    return m_finished;
}

} // namespace Print
