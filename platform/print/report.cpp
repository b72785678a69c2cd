/*
 * Lays a report out on pages: rows pushed by a source run through the bands' steps, and the lines
 * those steps add are stacked by height until a page is full and goes to the sink. runReport finds
 * the group breaks and decides which band comes next, while Paginator owns the open page and
 * everything printed around the body. A false from the sink is remembered in Paginator and travels
 * back through runBand to the row callback, which then ends the read. The geometry functions turn
 * columns and cells into millimetres.
 */
#include "report.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace Print {

Cell textCell(int column, const QString &text, std::optional<Align> align, int span)
{
    Cell c;
    c.column = column;
    c.span = span;
    c.text = text;
    c.align = align;
    return c;
}

Cell numberCell(int column, const QString &text, const Fb::Decimal &value, NumberKind kind)
{
    Cell c;
    c.column = column;
    c.text = text;
    c.number = value;
    c.kind = kind;
    return c;
}

Cell dateCell(int column, const QString &text, const QDateTime &when, bool withTime)
{
    Cell c;
    c.column = column;
    c.text = text;
    if (when.isValid()) {
        // An invalid date leaves the cell as plain text with kind None.
        c.when = when;
        c.kind = withTime ? NumberKind::DateTime : NumberKind::Date;
    }
    return c;
}

// Both the layout and the painter take a line's height from here, so a change moves the page
// breaks and also the rules and texts drawn for pages stored earlier, whose line positions are
// already fixed.
double Line::heightMm() const
{
    double h = 4.0;
    switch (style) {
    case Style::Brand: h = 10.5; break;
    case Style::Company: h = 6.0; break;
    case Style::Title: h = 5.5; break;
    case Style::ColumnHeader: h = 6.0; break;
    case Style::GroupHeader: h = 5.5; break;
    case Style::Detail: h = 3.8; break;
    case Style::Total: h = 4.6; break;
    case Style::PageFooter: h = 4.5; break;
    }
    return h;
}

double Report::pageWidthMm() const
{
    // The Letter constants are named for portrait; landscape swaps them, giving 279.4 mm of width
    // and 259.4 mm between the margins.
    return orientation == Orientation::Portrait ? LETTER_WIDTH_MM : LETTER_HEIGHT_MM;
}

double Report::pageHeightMm() const
{
    return orientation == Orientation::Portrait ? LETTER_HEIGHT_MM : LETTER_WIDTH_MM;
}

// Adds up the widths before the column: with widths 20, 30 and 40, column 2 starts at 50. An index
// past the end gives the full sum, 90.
double Report::columnLeftMm(int column) const
{
    double x = 0;
    for (int i = 0; i < column && i < static_cast<int>(columns.size()); ++i)
        x += columns[static_cast<size_t>(i)].widthMm;
    return x;
}

// A span that runs past the last column is cut there: with widths 20, 30 and 40, column 1 with
// span 5 is 70 wide.
double Report::columnsWidthMm(int column, int span) const
{
    if (column < 0)
        return printableWidthMm();
    double w = 0;
    for (int i = column; i < column + span && i < static_cast<int>(columns.size()); ++i)
        w += columns[static_cast<size_t>(i)].widthMm;
    return w;
}

Report::CellPlace Report::cellPlace(const Cell &cell) const
{
    // An index past the last column is allowed: the place then has no width, lies right of all
    // columns and is left-aligned unless the cell says otherwise.
    const bool inColumn = cell.column >= 0 && cell.column < static_cast<int>(columns.size());
    return { cell.column < 0 ? 0 : columnLeftMm(cell.column),
        cell.column < 0 ? printableWidthMm() : columnsWidthMm(cell.column, cell.span),
        cell.align     ? *cell.align
            : inColumn ? columns[static_cast<size_t>(cell.column)].align
                       : Align::Left };
}

namespace {

Line textLine(Style style, const QString &text, Align align = Align::Center)
{
    Line line;
    line.style = style;
    Cell cell;
    cell.text = text;
    cell.align = align;
    line.cells.push_back(std::move(cell));
    return line;
}

// Lays lines out on pages: page header and column header at the top of every page, the page
// footer at the bottom, a band's lines kept on one page.
class Paginator
{
public:
    Paginator(Report &report, PageSink &sink)
        : m_report(report)
        , m_sink(sink)
    {
        // The footer's 4.5 mm and 2 mm of air are kept free on every page, also when the footer
        // band is off. In portrait the body thus ends at 259.4 - 6.5 = 252.9 mm.
        m_footerHeight = Line { Style::PageFooter, {}, false, false }.heightMm() + 2;
    }

    /// `keepWithNext` is room to leave below the lines (a group header is not left alone at the
    /// foot of a page).
    bool body(std::vector<Line> &lines, double keepWithNext = 0)
    {
        // A band that printed nothing neither opens a page nor counts as body.
        if (lines.empty())
            return m_going;
        // The height of all lines is summed before the first is placed, which is what keeps the
        // band together.
        double height = keepWithNext;
        for (const Line &l : lines)
            height += l.heightMm();
        // The first band is placed without a height check, and so is a band on a page that has no
        // body yet: turning the page would gain no room and only leave a page with headings alone.
        if (!m_open)
            openPage();
        else if (m_y + height > bottom() && m_bodyLines > 0) {
            closePage();
            // The sink refused the page just closed, so no new one is opened and finish has
            // nothing left to send.
            if (!m_going)
                return false;
            openPage();
        }
        for (Line &l : lines)
            place(Part::Body, std::move(l));
        ++m_bodyLines;
        return m_going;
    }

    int finish()
    {
        // A report without body lines still gets one page with its headings. After a refusal
        // nothing is opened, and the count includes the refused page.
        if (!m_open && m_going)
            openPage();
        if (m_open)
            closePage();
        return m_number;
    }

    bool going() const { return m_going; }

private:
    double bottom() const { return m_report.printableHeightMm() - m_footerHeight; }

    // Stacks the line at m_y without looking at the room left; body checks that beforehand.
    void place(Part part, Line line)
    {
        const double h = line.heightMm();
        m_page.lines.push_back({ m_y, part, std::move(line) });
        m_y += h;
    }

    void openPage()
    {
        m_open = true;
        m_bodyLines = 0;
        m_page = Page {};
        m_page.number = ++m_number;
        m_y = 0;
        // The step runs before company and title are read below, so what it changes there shows on
        // this very page.
        BandContext header;
        if (m_report.pageHeader.beforePrint)
            m_report.pageHeader.beforePrint(header);
        if (m_report.pageHeader.enabled) {
            place(Part::PageHeader, textLine(Style::Brand, m_report.brand, Align::Left));
            place(Part::PageHeader, textLine(Style::Company, m_report.company));
            place(Part::PageHeader, textLine(Style::Title, m_report.title));
            for (Line &l : header.lines)
                place(Part::PageHeader, std::move(l));
            m_y += 2;
        }
        if (m_report.pageHeader.afterPrint)
            m_report.pageHeader.afterPrint();

        BandContext columns;
        if (m_report.columnHeader.beforePrint)
            m_report.columnHeader.beforePrint(columns);
        // Lines added by the step print under the captions; without columns neither appears.
        if (m_report.columnHeader.enabled && !m_report.columns.empty()) {
            Line captions;
            captions.style = Style::ColumnHeader;
            captions.ruleAbove = true;
            captions.ruleBelow = true;
            for (size_t i = 0; i < m_report.columns.size(); ++i) {
                Cell c;
                c.column = static_cast<int>(i);
                c.text = m_report.columns[i].caption;
                captions.cells.push_back(std::move(c));
            }
            place(Part::PageHeader, std::move(captions));
            for (Line &l : columns.lines)
                place(Part::PageHeader, std::move(l));
            m_y += 1;
        }
        if (m_report.columnHeader.afterPrint)
            m_report.columnHeader.afterPrint();
    }

    void closePage()
    {
        m_open = false;
        BandContext footer;
        if (m_report.pageFooter.beforePrint)
            m_report.pageFooter.beforePrint(footer);
        if (m_report.pageFooter.enabled) {
            // The footer hangs from the bottom edge, wherever the body ended: at 259.4 - 4.5 =
            // 254.9 mm in portrait.
            m_y = m_report.printableHeightMm() - Line { Style::PageFooter, {}, false, false }.heightMm();
            Line line;
            line.style = Style::PageFooter;
            line.ruleAbove = true;
            Cell when;
            when.text = m_report.printedAtText;
            when.align = Align::Left;
            Cell number;
            number.text = u"Página %1"_s.arg(m_page.number);
            number.align = Align::Center;
            line.cells = { when, number };
            place(Part::PageFooter, std::move(line));
        }
        if (m_report.pageFooter.afterPrint)
            m_report.pageFooter.afterPrint();
        // Once false, m_going stays false, whatever the sink answers later.
        m_going = m_sink.page(m_page) && m_going;
        m_page = Page {};
    }

    // A reference, because the bands' steps may change the report between pages.
    Report &m_report;
    PageSink &m_sink;
    Page m_page;
    // Top of the next line, in millimetres from the top of the printable area.
    double m_y = 0;
    double m_footerHeight = 0;
    int m_number = 0;
    // Counts bands placed on the open page, not single lines; body only asks whether it is above
    // zero.
    int m_bodyLines = 0;
    bool m_open = false;
    bool m_going = true;
};

// Runs a band's step and hands its lines on when the band is switched on.
bool runBand(Band &band, BandContext &context, Paginator &pages, double keepWithNext = 0)
{
    if (band.beforePrint)
        band.beforePrint(context);
    bool going = true;
    if (band.enabled)
        going = pages.body(context.lines, keepWithNext);
    if (band.afterPrint)
        band.afterPrint();
    return going;
}

} // namespace

int runReport(Report &report, const RowSource &source, PageSink &sink)
{
    // Made once and kept in the report, so all pages show the same text and writeDocument can
    // store it.
    if (report.printedAtText.isEmpty())
        report.printedAtText = QLocale().toString(report.printedAt, QLocale::ShortFormat);
    if (report.onStart)
        report.onStart();
    Paginator pages(report, sink);
    std::vector<QString> keys(report.groups.size());
    bool first = true;
    BandContext heading;
    // The answer can be ignored: the first call of body opens a page but never closes one, so the
    // sink has not been asked yet.
    runBand(report.titleBand, heading, pages);

    const auto closeGroups = [&](size_t from) {
        // Counts down, so inner footers print before outer ones: with three groups and from = 1,
        // group 2 closes, then group 1. The keys still belong to the groups being closed.
        for (size_t g = report.groups.size(); g-- > from;) {
            BandContext context;
            context.groupKey = keys[g];
            if (!runBand(report.groups[g].footer, context, pages))
                return false;
        }
        return true;
    };

    source([&](const Fb::RowView &row) {
        // The number of groups stands for "no break"; a smaller value is the outermost group that
        // changed.
        size_t changed = report.groups.size();
        for (size_t g = 0; g < report.groups.size(); ++g) {
            const QString key = report.groups[g].key ? report.groups[g].key(row) : QString();
            // The search stops at the first difference, since a break closes all groups inside it
            // too. After keys A, 1 the row A, 2 breaks group 1 only, while B, 1 breaks both
            // although the inner key is the same.
            if (first || key != keys[g]) {
                changed = std::min(changed, g);
                break;
            }
        }
        if (changed < report.groups.size()) {
            // Footers come before the keys are overwritten; the first row has no groups to close.
            if (!first && !closeGroups(changed))
                return false;
            for (size_t g = changed; g < report.groups.size(); ++g) {
                keys[g] = report.groups[g].key ? report.groups[g].key(row) : QString();
                BandContext context;
                context.row = &row;
                context.groupKey = keys[g];
                // Asks for 3.8 mm more, the height of one detail line, so that a header moves to
                // the next page together with its first row.
                if (!runBand(report.groups[g].header, context, pages, Line {}.heightMm()))
                    return false;
            }
        }
        first = false;

        BandContext detail;
        detail.row = &row;
        if (!runBand(report.detail, detail, pages))
            return false;
        if (report.subRows) {
            int index = 0;
            bool going = true;
            report.subRows(row, [&](const Fb::RowView &sub) {
                BandContext context;
                context.row = &sub;
                context.master = &row;
                context.subIndex = index++;
                // The answer ends the sub-rows and is also kept in going, because subRows itself
                // returns nothing.
                going = runBand(report.subDetail, context, pages);
                return going;
            });
            if (!going)
                return false;
        }
        return true;
    });

    // Without any row there are no groups to close and no summary; finish still delivers the page.
    if (pages.going() && !first && closeGroups(0)) {
        BandContext summary;
        runBand(report.summary, summary, pages);
    }
    return pages.finish();
}

RowSource rowsInMemory(const std::vector<Fb::Column> &columns, const std::vector<std::vector<Fb::Value>> &rows)
{
    // Both vectors are captured by reference and must outlive the returned source.
    return [&columns, &rows](const Fb::RowCallback &callback) {
        for (const std::vector<Fb::Value> &row : rows) {
            if (!callback(Fb::RowView(columns, row)))
                return;
        }
    };
}

} // namespace Print
