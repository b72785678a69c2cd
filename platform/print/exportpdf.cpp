#include "exportpdf.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include <hpdf.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPainter>

#include "platform/print/reportpainter.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

void setUpPaper(QPagedPaintDevice &device, const Report &report)
{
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
    m_painter->save();
    // The device's full page starts at its paint origin (no device margins).
    const double scale = m_device.logicalDpiX() / 72.0;
    m_painter->scale(scale, m_device.logicalDpiY() / 72.0);
    paintPage(*m_painter, m_report, page);
    m_painter->restore();
    return true;
}

bool DevicePageSink::finish()
{
    if (m_painter && m_painter->isActive())
        m_ok = m_painter->end() && m_ok;
    m_painter.reset();
    return m_ok && !m_first;
}

namespace {

constexpr double PT_PER_MM = 72.0 / 25.4;
constexpr double PAD_MM = 1.0;
constexpr double RULE_PT = 0.6;
const char *const WIN_ANSI = "WinAnsiEncoding";

double pt(double mm)
{
    return mm * PT_PER_MM;
}

/// A typeface of the report: the files of the families the preview asks for, in its order, and
/// the base-14 font that stands in when none is installed.
struct Face
{
    const char *base14;
    std::array<const char *, 3> files;
};

enum FaceIndex
{
    SERIF,
    SERIF_BOLD,
    SANS,
    BRAND,
    FACES
};

const std::array<Face, FACES> FACE_FILES { {
    { "Times-Roman",
        { "msttcorefonts/Times_New_Roman.ttf", "liberation/LiberationSerif-Regular.ttf", "dejavu/DejaVuSerif.ttf" } },
    { "Times-Bold",
        { "msttcorefonts/Times_New_Roman_Bold.ttf", "liberation/LiberationSerif-Bold.ttf",
            "dejavu/DejaVuSerif-Bold.ttf" } },
    { "Helvetica", { "msttcorefonts/Arial.ttf", "liberation/LiberationSans-Regular.ttf", "dejavu/DejaVuSans.ttf" } },
    { "Helvetica-Bold", { "msttcorefonts/Comic_Sans_MS_Bold.ttf", "dejavu/DejaVuSans-Bold.ttf", nullptr } },
} };

FaceIndex faceOf(Style style)
{
    switch (style) {
    case Style::Brand: return BRAND;
    case Style::Company:
    case Style::ColumnHeader:
    case Style::GroupHeader:
    case Style::Total: return SERIF_BOLD;
    case Style::PageFooter: return SANS;
    case Style::Title:
    case Style::Detail: break;
    }
    return SERIF;
}

// Single-byte code pages a TrueType font can be used with, for texts the Windows one cannot hold.
const std::array<const char *, 19> OTHER_CODE_PAGES { "CP1250", "CP1251", "CP1253", "CP1254", "CP1257", "CP1258",
    "CP1255", "CP1256", "KOI8-R", "ISO8859-2", "ISO8859-3", "ISO8859-4", "ISO8859-5", "ISO8859-7", "ISO8859-9",
    "ISO8859-10", "ISO8859-13", "ISO8859-15", "ISO8859-16" };

// 0x80-0x9F of the Windows code page (0 where it has no character).
constexpr std::array<char16_t, 32> CP1252_HIGH { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
    0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// The Windows code page's byte for a character; 0 when it has none.
unsigned char winAnsi(char16_t c)
{
    if ((c >= 0x20 && c < 0x80) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (size_t i = 0; i < CP1252_HIGH.size(); ++i) {
        if (CP1252_HIGH[i] == c && c != 0)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

} // namespace

struct PdfPageSink::Writer
{
    /// A font in one encoding, with the advance of each byte at 1 pt.
    struct Font
    {
        HPDF_Font font = nullptr;
        std::array<float, 256> widths {};
        std::map<char16_t, unsigned char> bytes; ///< other code pages: character to byte
    };
    struct StyleLook
    {
        FaceIndex face = SERIF;
        double size = 8;
        double ascent = 0; ///< the preview's, in points, to centre the line as it does
        double descent = 0;
        bool navy = false;
    };

    QByteArray path;
    const Report &report;
    HPDF_Doc doc = nullptr;
    bool ok = true;
    bool any = false;
    std::array<std::string, FACES> trueType; ///< loaded TrueType font names; empty for base-14
    std::array<bool, FACES> loaded {};
    std::map<std::pair<int, std::string>, Font> fonts;
    std::map<std::string, std::map<char16_t, unsigned char>> codePages;
    std::array<StyleLook, 8> looks;
    std::vector<QFontMetricsF> metrics; ///< the preview's, by style
    std::array<std::vector<float>, 8> previewWidths; ///< by style, up to the letterlike symbols; < 0 not asked yet
    QByteArray bytes; ///< the cell being written

    Writer(const QString &file, const Report &r)
        : path(QFile::encodeName(file))
        , report(r)
    {
        doc = HPDF_New(&Writer::onError, this);
        if (!doc) {
            ok = false;
            return;
        }
        HPDF_SetCompressionMode(doc, HPDF_COMP_NONE);
        HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, report.documentTitle.toLatin1().constData());
        HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "Zorvel");
        const QDateTime now = QDateTime::currentDateTime();
        HPDF_Date date {};
        date.year = now.date().year();
        date.month = now.date().month();
        date.day = now.date().day();
        date.hour = now.time().hour();
        date.minutes = now.time().minute();
        date.seconds = now.time().second();
        date.ind = ' ';
        HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, date);
        for (size_t s = 0; s < looks.size(); ++s) {
            const auto style = static_cast<Style>(s);
            const QFont font = reportFont(style);
            metrics.emplace_back(font);
            looks[s] = { faceOf(style), static_cast<double>(font.pixelSize()), metrics.back().ascent(),
                metrics.back().descent(), style == Style::Brand || style == Style::GroupHeader };
            previewWidths[s].assign(0x2150, -1.0F);
        }
    }

    ~Writer()
    {
        if (doc)
            HPDF_Free(doc);
    }

    static void HPDF_STDCALL onError(HPDF_STATUS, HPDF_STATUS, void *self) { static_cast<Writer *>(self)->ok = false; }

    // The face's TrueType font, loaded once; empty when none of its files is installed.
    const std::string &trueTypeOf(FaceIndex face)
    {
        if (!loaded[face]) {
            loaded[face] = true;
            for (const char *file : FACE_FILES[face].files) {
                if (!file)
                    break;
                const QString candidate = u"/usr/share/fonts/truetype/"_s + QString::fromLatin1(file);
                if (!QFileInfo::exists(candidate))
                    continue;
                const bool wasOk = ok;
                if (const char *name
                    = HPDF_LoadTTFontFromFile(doc, QFile::encodeName(candidate).constData(), HPDF_TRUE)) {
                    trueType[face] = name;
                    break;
                }
                // A file libharu cannot read or may not embed: the next family on the list.
                HPDF_ResetError(doc);
                ok = wasOk;
            }
        }
        return trueType[face];
    }

    // A code page's characters and their bytes, read from libharu's encoder once.
    const std::map<char16_t, unsigned char> &codePage(const char *encoding)
    {
        auto [at, added] = codePages.try_emplace(encoding);
        if (added) {
            if (HPDF_Encoder encoder = HPDF_GetEncoder(doc, encoding)) {
                for (int b = 0x20; b < 256; ++b) {
                    const HPDF_UNICODE u = HPDF_Encoder_GetUnicode(encoder, static_cast<HPDF_UINT16>(b));
                    if (u != 0)
                        at->second.emplace(static_cast<char16_t>(u), static_cast<unsigned char>(b));
                }
            }
        }
        return at->second;
    }

    Font *font(FaceIndex face, const char *encoding)
    {
        const std::string &ttf = trueTypeOf(face);
        const auto key = std::make_pair(static_cast<int>(face), std::string(encoding));
        auto found = fonts.find(key);
        if (found != fonts.end())
            return found->second.font ? &found->second : nullptr;
        Font &f = fonts[key];
        f.font = HPDF_GetFont(doc, ttf.empty() ? FACE_FILES[face].base14 : ttf.c_str(), encoding);
        if (!f.font)
            return nullptr;
        for (const auto &[u, b] : codePage(encoding))
            f.widths[b] = static_cast<float>(HPDF_Font_GetUnicodeWidth(f.font, u)) / 1000.0F;
        if (encoding != WIN_ANSI)
            f.bytes = codePage(encoding);
        return &f;
    }

    // The text's bytes (in `bytes`) and the font that prints them: the Windows code page where it
    // holds every character, else the code page of an installed TrueType font that holds the most
    // ("?" for the rest).
    Font *encode(FaceIndex face, const QString &text)
    {
        bytes.resize(text.size());
        bool all = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const unsigned char b = winAnsi(text[i].unicode());
            all = all && b != 0;
            bytes[i] = static_cast<char>(b ? b : '?');
        }
        if (all || trueTypeOf(face).empty())
            return font(face, WIN_ANSI);
        const char *best = WIN_ANSI;
        qsizetype bestCount = text.size() - bytes.count('?') + text.count(u'?');
        for (const char *page : OTHER_CODE_PAGES) {
            const std::map<char16_t, unsigned char> &map = codePage(page);
            qsizetype count = 0;
            for (const QChar c : text)
                count += map.count(c.unicode()) ? 1 : 0;
            if (count > bestCount) {
                bestCount = count;
                best = page;
            }
            if (count == text.size())
                break;
        }
        if (best == WIN_ANSI)
            return font(face, WIN_ANSI);
        Font *f = font(face, best);
        if (!f)
            return nullptr;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto b = f->bytes.find(text[i].unicode());
            bytes[i] = static_cast<char>(b != f->bytes.end() ? b->second : '?');
        }
        return f;
    }

    bool page(const Page &page)
    {
        if (!ok)
            return false;
        HPDF_Page p = HPDF_AddPage(doc);
        if (!p)
            return false;
        any = true;
        const double pageHeight = pt(report.pageHeightMm());
        HPDF_Page_SetWidth(p, static_cast<HPDF_REAL>(pt(report.pageWidthMm())));
        HPDF_Page_SetHeight(p, static_cast<HPDF_REAL>(pageHeight));

        const double left = Report::MARGIN_MM;
        const double top = Report::MARGIN_MM;
        const double width = report.printableWidthMm();
        // Rules first, as one path; PDF's y grows upwards.
        std::vector<std::array<double, 3>> rules; // x0, x1, y in mm
        for (const PlacedLine &placed : page.lines) {
            const Line &line = placed.line;
            const double y = top + placed.yMm;
            for (const Cell &cell : line.cells) {
                if (cell.ruleAbove) {
                    const Report::CellPlace place = report.cellPlace(cell);
                    const double x = left + place.leftMm;
                    const double w = place.widthMm;
                    rules.push_back({ x + PAD_MM, x + w - PAD_MM, y });
                }
            }
            if (line.ruleAbove)
                rules.push_back({ left, left + width, y });
            if (line.ruleBelow)
                rules.push_back({ left, left + width, y + line.heightMm() });
        }
        if (!rules.empty()) {
            HPDF_Page_SetLineWidth(p, RULE_PT);
            // The preview's pen has square caps.
            HPDF_Page_SetLineCap(p, HPDF_PROJECTING_SCUARE_END);
            for (const auto &[x0, x1, y] : rules) {
                HPDF_Page_MoveTo(p, static_cast<HPDF_REAL>(pt(x0)), static_cast<HPDF_REAL>(pageHeight - pt(y)));
                HPDF_Page_LineTo(p, static_cast<HPDF_REAL>(pt(x1)), static_cast<HPDF_REAL>(pageHeight - pt(y)));
            }
            HPDF_Page_Stroke(p);
        }

        HPDF_Page_BeginText(p);
        HPDF_Font current = nullptr;
        double currentSize = 0;
        bool navy = false;
        for (const PlacedLine &placed : page.lines) {
            const Line &line = placed.line;
            const StyleLook &look = looks[static_cast<size_t>(line.style)];
            if (look.navy != navy) {
                navy = look.navy;
                HPDF_Page_SetRGBFill(p, 0, 0, navy ? 128.0F / 255.0F : 0);
            }
            const double h = pt(line.heightMm());
            // Centred in the line's height on the preview's ascent and descent, as it draws.
            const double baseline = pt(top + placed.yMm) + (h - (look.ascent + look.descent)) / 2 + look.ascent;
            for (const Cell &cell : line.cells) {
                if (cell.text.isEmpty())
                    continue;
                const Report::CellPlace place = report.cellPlace(cell);
                const double x = left + place.leftMm;
                const double w = place.widthMm;
                const Align align = place.align;
                Font *f = encode(look.face, cell.text);
                if (!f) {
                    ok = false;
                    return false;
                }
                const double boxLeft = pt(x + PAD_MM);
                const double boxWidth = pt(w - 2 * PAD_MM);
                const double textWidth
                    = fit(*f, static_cast<size_t>(line.style), cell.text, cell.column >= 0 ? boxWidth : -1);
                if (bytes.isEmpty())
                    continue;
                const double at = align == Align::Right ? boxLeft + boxWidth - textWidth
                    : align == Align::Center            ? boxLeft + (boxWidth - textWidth) / 2
                                                        : boxLeft;
                if (f->font != current || look.size != currentSize) {
                    current = f->font;
                    currentSize = look.size;
                    HPDF_Page_SetFontAndSize(p, current, static_cast<HPDF_REAL>(currentSize));
                }
                HPDF_Page_TextOut(
                    p, static_cast<HPDF_REAL>(at), static_cast<HPDF_REAL>(pageHeight - baseline), bytes.constData());
            }
        }
        HPDF_Page_EndText(p);
        return ok;
    }

    // The preview's advance of a character in a style, asked of Qt once per character.
    double previewWidth(size_t style, char16_t c)
    {
        std::vector<float> &known = previewWidths[style];
        if (c < known.size() && known[c] >= 0)
            return known[c];
        const auto width = static_cast<float>(metrics[style].horizontalAdvance(QChar(c)));
        if (c < known.size())
            known[c] = width;
        return width;
    }

    // The width the PDF's glyphs of `bytes` take at the style's size, summed in the same pass
    // that decides the cut: where the text is wider than `room` (>= 0) by the preview's measure,
    // the bytes are cut to what fits with "…" after them, as the preview cuts them.
    double fit(const Font &f, size_t style, const QString &text, double room)
    {
        const double size = looks[style].size;
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qsizetype n = bytes.size();
        const unsigned char ellipsis = f.bytes.empty() ? 0x85 : ellipsisOf(f);
        const double ellipsisPreview = previewWidth(style, u'\u2026');
        double drawn = 0; // the PDF's widths
        double measured = 0; // the preview's
        qsizetype fits = 0; // bytes that fit with the ellipsis after them
        double fitsDrawn = 0;
        for (qsizetype i = 0; i < n; ++i) {
            drawn += f.widths[b[i]] * size;
            if (room >= 0) {
                measured += previewWidth(style, text[i].unicode());
                if (measured + ellipsisPreview <= room) {
                    fits = i + 1;
                    fitsDrawn = drawn;
                }
            }
        }
        if (room < 0 || measured <= room)
            return drawn;
        if (fits == 0 && ellipsisPreview > room) {
            bytes.clear();
            return 0;
        }
        bytes.truncate(fits);
        if (ellipsis) {
            bytes.append(static_cast<char>(ellipsis));
            return fitsDrawn + f.widths[ellipsis] * size;
        }
        bytes.append("...");
        return fitsDrawn + 3 * f.widths[size_t('.')] * size;
    }

    static unsigned char ellipsisOf(const Font &f)
    {
        const auto e = f.bytes.find(0x2026);
        return e != f.bytes.end() ? e->second : 0;
    }

    bool finish()
    {
        if (!ok || !doc || !any)
            return false;
        const bool saved = HPDF_SaveToFile(doc, path.constData()) == HPDF_OK && ok;
        HPDF_Free(doc);
        doc = nullptr;
        ok = saved;
        return saved;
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
    return m_writer->page(page);
}

bool PdfPageSink::finish()
{
    if (!m_writer->doc)
        return m_writer->ok && m_writer->any;
    return m_writer->finish();
}

} // namespace Print
