/*
 * Turns laid-out report pages into an Excel workbook or an RTF document, one page at a time. Both
 * writers filter lines through the same test, so the rows run on as one continuous table instead
 * of repeating headings and footers. The constructor opens the output, pages then come in order,
 * and finishing closes it; the destructors finish too, so a sink dropped midway still closes its
 * output. A failure is remembered in a flag that stays down: later pages are refused and finishing
 * reports false.
 */
#include "exporttable.h"

#include <map>

#include <xlsxwriter.h>

#include <QFile>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace Print {

namespace {

// The lines an export keeps: the heading of the first page, the body of every page.
bool kept(const Page &page, const PlacedLine &line)
{
    return line.part == Part::Body || (line.part == Part::PageHeader && page.number == 1);
}

// Shared by both writers, so a style added here turns bold in Excel and RTF alike.
bool isBold(Style style)
{
    return style == Style::Brand || style == Style::Company || style == Style::ColumnHeader
        || style == Style::GroupHeader || style == Style::Total;
}

} // namespace

// Workbook state kept between pages. The sheet and formats belong to the workbook and die with it
// when it is closed.
struct XlsxPageSink::Private
{
    explicit Private(const Report &r)
        : report(r)
    {
    }

    const Report &report;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    // Next free sheet row, counted from 0 across all pages; it only grows, as constant-memory
    // writing requires.
    lxw_row_t row = 0;
    bool ok = true;
    // One format per kind, scale and boldness, reused by every cell alike; without it each cell
    // would add its own format to the workbook.
    std::map<std::tuple<int, int, bool>, lxw_format *> formats;

    lxw_format *format(NumberKind kind, int scale, bool bold)
    {
        const auto key = std::make_tuple(static_cast<int>(kind), scale, bold);
        if (auto it = formats.find(key); it != formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(workbook);
        if (bold)
            format_set_bold(f);
        // Text cells keep Excel's general format. With scale 2, Number gives "#,##0.00" and Money
        // "$#,##0.00"; Percent with scale 1 gives "0.0%". Whole replaces the pattern, so it has
        // neither grouping nor decimals, and the date kinds ignore the scale.
        if (kind != NumberKind::None) {
            QString pattern = u"#,##0"_s;
            if (scale > 0)
                pattern += u'.' + QString(scale, u'0');
            if (kind == NumberKind::Money)
                pattern = u"$"_s + pattern;
            else if (kind == NumberKind::Whole)
                pattern = u"0"_s;
            else if (kind == NumberKind::Percent)
                pattern = scale > 0 ? u"0."_s + QString(scale, u'0') + u'%' : u"0%"_s;
            else if (kind == NumberKind::Date)
                pattern = u"dd/mm/yyyy"_s;
            else if (kind == NumberKind::DateTime)
                pattern = u"dd/mm/yyyy hh:mm:ss"_s;
            format_set_num_format(f, pattern.toUtf8().constData());
        }
        formats.emplace(key, f);
        return f;
    }
};

XlsxPageSink::XlsxPageSink(const QString &path, const Report &report)
    : m_d(std::make_unique<Private>(report))
{
    lxw_workbook_options options {};
    // Each row is flushed to disk once a later one starts, so memory stays flat, but an earlier
    // row can no longer be written.
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    m_d->workbook = workbook_new_opt(file.constData(), &options);
    // With no workbook there is no sheet either; the lowered flag keeps page() from touching it.
    if (!m_d->workbook) {
        m_d->ok = false;
        return;
    }
    m_d->sheet = workbook_add_worksheet(m_d->workbook, nullptr);
    for (size_t i = 0; i < report.columns.size(); ++i) {
        // Excel's column width is in characters; about 2 mm each at the default font.
        worksheet_set_column(m_d->sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
            std::max(6.0, report.columns[i].widthMm / 2.0), nullptr);
    }
}

XlsxPageSink::~XlsxPageSink()
{
    finish();
}

bool XlsxPageSink::page(const Page &page)
{
    if (!m_d->ok)
        return false;
    for (const PlacedLine &placed : page.lines) {
        if (!kept(page, placed))
            continue;
        const bool bold = isBold(placed.line.style);
        for (const Cell &cell : placed.line.cells) {
            // Negative columns, which mark whole-width text, go into the first column.
            const lxw_col_t col = static_cast<lxw_col_t>(std::max(0, cell.column));
            // Real dates are written as Excel dates, so they sort and filter. A date cell without
            // a valid moment falls through to its number or text.
            if ((cell.kind == NumberKind::Date || cell.kind == NumberKind::DateTime) && cell.when.isValid()) {
                const QDate d = cell.when.date();
                // A plain date gets midnight, so no hidden time of day upsets comparisons in the
                // sheet.
                const QTime t = cell.kind == NumberKind::DateTime ? cell.when.time() : QTime(0, 0);
                lxw_datetime when { d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second()) };
                if (worksheet_write_datetime(m_d->sheet, m_d->row, col, &when, m_d->format(cell.kind, 0, bold))
                    != LXW_NO_ERROR)
                    m_d->ok = false;
            } else if (cell.number) {
                // A number without a kind is still shown with grouping and its own decimals. For
                // Percent, 12.5 with scale 1 is stored as 0.125 and shown as 12.5%.
                const NumberKind kind = cell.kind == NumberKind::None ? NumberKind::Number : cell.kind;
                // A percentage is stored as its fraction, so that Excel's own % format shows it.
                const double value
                    = kind == NumberKind::Percent ? cell.number->toDouble() / 100.0 : cell.number->toDouble();
                if (worksheet_write_number(
                        m_d->sheet, m_d->row, col, value, m_d->format(kind, cell.number->scale(), bold))
                    != LXW_NO_ERROR)
                    m_d->ok = false;
            } else if (!cell.text.isEmpty()) {
                const QByteArray text = cell.text.toUtf8();
                if (worksheet_write_string(
                        m_d->sheet, m_d->row, col, text.constData(), m_d->format(NumberKind::None, 0, bold))
                    != LXW_NO_ERROR)
                    m_d->ok = false;
            }
        }
        // Advances even when the line wrote no cell, so blank lines stay as blank rows.
        ++m_d->row;
    }
    return m_d->ok;
}

bool XlsxPageSink::finish()
{
    if (!m_d->workbook)
        return false;
    // Closes even after a failed write, since closing is also what frees the workbook. The pointer
    // is then cleared so that the destructor's call does not close it twice; a second call returns
    // false. No page may follow.
    const lxw_error closed = workbook_close(m_d->workbook);
    m_d->workbook = nullptr;
    return m_d->ok && closed == LXW_NO_ERROR;
}

namespace {

// RTF measures in twips, 1440 to the inch: a width of 215.9 mm becomes 12240.
constexpr double TWIPS_PER_MM = 1440.0 / 25.4;

// Escapes text for RTF, keeping the output pure ASCII so that the declared code page does not
// matter.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
    return out;
}

// Font size for \fs, which counts half points: 48 is 24 pt and the default 16 is 8 pt.
int halfPoints(Style style)
{
    switch (style) {
    case Style::Brand: return 48;
    case Style::Company: return 24;
    case Style::Title:
    case Style::ColumnHeader:
    case Style::GroupHeader: return 20;
    default: return 16;
    }
}

} // namespace

// RTF output state. The report is read again for every page, so it must outlive the sink.
struct RtfPageSink::Private
{
    Private(const Report &r, const QString &path)
        : report(r)
        , file(path)
    {
    }

    const Report &report;
    // Writes to a temporary file that takes the target's place only on commit, so a failed export
    // leaves an existing file untouched.
    QSaveFile file;
    bool ok = true;
    bool finished = false;

    // The write comes before the test of the flag, and a short write lowers it for good; a later
    // success cannot raise it again.
    void write(const QByteArray &bytes) { ok = file.write(bytes) == bytes.size() && ok; }
};

RtfPageSink::RtfPageSink(const QString &path, const Report &report)
    : m_d(std::make_unique<Private>(report, path))
{
    m_d->ok = m_d->file.open(QIODevice::WriteOnly);
    // The colour table starts with an empty entry 0, so \cf1 is black and \cf2 dark blue, as the
    // lines below use them.
    m_d->write("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\n"
               "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue128;}\n");
    const bool landscape = report.orientation == Orientation::Landscape;
    m_d->write(QByteArray(landscape ? "\\landscape" : "") + "\\paperw"
        + QByteArray::number(qRound(report.pageWidthMm() * TWIPS_PER_MM)) + "\\paperh"
        + QByteArray::number(qRound(report.pageHeightMm() * TWIPS_PER_MM))
        + "\\margl567\\margr567\\margt567\\margb567\n");
}

RtfPageSink::~RtfPageSink()
{
    finish();
}

bool RtfPageSink::page(const Page &page)
{
    if (!m_d->ok)
        return false;
    const Report &report = m_d->report;
    for (const PlacedLine &placed : page.lines) {
        if (!kept(page, placed))
            continue;
        const Line &line = placed.line;
        // Boldness and colour are spelled out even when plain, because table cells do not reset
        // character formatting and would inherit the previous cell's.
        const QByteArray font = "\\f0\\fs" + QByteArray::number(halfPoints(line.style))
            + (isBold(line.style) ? "\\b" : "\\b0")
            + (line.style == Style::Brand || line.style == Style::GroupHeader ? "\\cf2" : "\\cf1");
        // The first cell decides for the whole line: a negative column makes every cell a
        // paragraph of its own, outside the table.
        const bool wholeWidth = !line.cells.empty() && line.cells.front().column < 0;
        if (wholeWidth) {
            for (const Cell &cell : line.cells) {
                const Align align = cell.align.value_or(Align::Left);
                m_d->write("\\pard\\plain"
                    + QByteArray(align == Align::Center ? "\\qc"
                            : align == Align::Right     ? "\\qr"
                                                        : "\\ql")
                    + font + ' ' + rtfText(cell.text) + "\\par\n");
            }
            continue;
        }
        // One table row under the report's columns; a cell spanning columns is one wider cell.
        std::vector<const Cell *> at(report.columns.size(), nullptr);
        // Cells outside the report's columns are dropped, and of two in one column the last wins.
        for (const Cell &cell : line.cells) {
            if (cell.column >= 0 && cell.column < static_cast<int>(at.size()))
                at[static_cast<size_t>(cell.column)] = &cell;
        }
        // RTF wants all cell edges of a row before any cell contents, hence two buffers filled
        // side by side.
        QByteArray row = "\\trowd\\trgaph57\\trleft0\n";
        QByteArray cells;
        double right = 0;
        for (size_t c = 0; c < at.size();) {
            const Cell *cell = at[c];
            const int span = cell ? std::max(1, cell->span) : 1;
            // Edges are measured from the row's left, not as widths. Rounding the running sum
            // keeps errors from adding up: a cell spanning columns of 30 and 20 mm ends at
            // \cellx2835.
            right += report.columnsWidthMm(static_cast<int>(c), span);
            // Border words apply to the next \cellx, so they must come before it.
            if (line.ruleAbove || (cell && cell->ruleAbove))
                row += "\\clbrdrt\\brdrs\\brdrw10";
            if (line.ruleBelow)
                row += "\\clbrdrb\\brdrs\\brdrw10";
            row += "\\cellx" + QByteArray::number(qRound(right * TWIPS_PER_MM));
            const Align align = cell && cell->align ? *cell->align : report.columns[c].align;
            cells += "\\pard\\intbl"
                + QByteArray(align == Align::Center ? "\\qc"
                        : align == Align::Right     ? "\\qr"
                                                    : "\\ql")
                + font + ' ' + (cell ? rtfText(cell->text) : QByteArray()) + "\\cell\n";
            // Skips the columns the span covers; an empty column still gets its own blank cell,
            // which keeps later ones aligned.
            c += static_cast<size_t>(span);
        }
        m_d->write(row + cells + "\\row\n");
    }
    return m_d->ok;
}

bool RtfPageSink::finish()
{
    // A repeated call, such as the destructor's, returns the first result instead of writing a
    // second closing brace.
    if (m_d->finished)
        return m_d->ok;
    m_d->finished = true;
    m_d->write("}\n");
    if (m_d->ok)
        m_d->ok = m_d->file.commit();
    else
        m_d->file.cancelWriting();
    return m_d->ok;
}

} // namespace Print
