#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "platform/fb/decimal.h"
#include "platform/fb/rowview.h"

namespace Print {

enum class Align
{
    Left,
    Center,
    Right
};

enum class Orientation
{
    Portrait,
    Landscape
};

/// The fonts of a list report, one per kind of line.
enum class Style
{
    Brand, ///< the product name at the top of each page
    Company,
    Title,
    ColumnHeader,
    GroupHeader,
    Detail,
    Total, ///< group footers and the summary
    PageFooter
};

/// What a cell's number is, for the exports (the printed text is the caller's).
enum class NumberKind
{
    None,
    Number,
    Money,
    Whole, ///< a number without thousands separator (folios, table numbers)
    Percent, ///< `number` is the percentage (10 for 10 %)
    Date, ///< `when` is the value, its date only
    DateTime ///< `when` is the value, with its time
};

/// One text of a line, placed under a report column (or across the whole width).
struct Cell
{
    int column = -1; ///< index into Report::columns; -1 spans the whole width
    int span = 1; ///< columns covered, from `column`
    QString text;
    std::optional<Align> align; ///< the column's alignment when not given
    std::optional<Fb::Decimal> number; ///< the exact value behind `text`, written as a number by exports
    NumberKind kind = NumberKind::None;
    bool ruleAbove = false; ///< a short rule over this cell (sums)
    QDateTime when; ///< the exact date behind `text` (Date, DateTime), written as a date by exports
};

/// A text under `column` (spanning `span` columns).
Cell textCell(int column, const QString &text, std::optional<Align> align = std::nullopt, int span = 1);
/// A printed number with its exact value; exports write the value.
Cell numberCell(int column, const QString &text, const Fb::Decimal &value, NumberKind kind = NumberKind::Number);
/// A printed date (with its time when `withTime`); exports write the date itself.
Cell dateCell(int column, const QString &text, const QDateTime &when, bool withTime);

/// One line of a band. Its height follows its style.
struct Line
{
    Style style = Style::Detail;
    std::vector<Cell> cells;
    bool ruleAbove = false; ///< a rule over the whole width
    bool ruleBelow = false;

    double heightMm() const;
};

/// Where a line belongs on its page; exports keep the body and the first page's heading only.
enum class Part
{
    PageHeader,
    Body,
    PageFooter
};

struct PlacedLine
{
    double yMm = 0; ///< top of the line from the top of the printable area
    Part part = Part::Body;
    Line line;
};

/// A laid-out page.
struct Page
{
    int number = 0;
    std::vector<PlacedLine> lines;
};

/// Receives each page as soon as it is laid out. Returning false stops the report.
class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual bool page(const Page &page) = 0;
};

struct ReportColumn
{
    QString caption;
    double widthMm = 20;
    Align align = Align::Left;
};

/// What a band's "before print" step sees and writes.
struct BandContext
{
    const Fb::RowView *row = nullptr; ///< detail: the row; group header: the group's first row; sub-detail: the sub-row
    const Fb::RowView *master = nullptr; ///< sub-detail: the master row
    QString groupKey; ///< group header and footer: the group's key
    int subIndex = 0; ///< sub-detail: 0 for the first sub-row of a master row
    std::vector<Line> lines; ///< what the band prints; a switched-off band's lines are dropped

    void add(Line line) { lines.push_back(std::move(line)); }
};

using BandStep = std::function<void(BandContext &)>;

/// A band: its "before print" step runs for every row it stands for, also when the band is
/// switched off, so that its sums stay right; only its lines are then left out.
struct Band
{
    bool enabled = true;
    BandStep beforePrint;
    std::function<void()> afterPrint;
};

struct Group
{
    std::function<QString(const Fb::RowView &)> key;
    Band header;
    Band footer;
};

/// Rows pushed into the report one at a time (a forward-only read); see Connection::forEachRow.
using RowSource = std::function<void(const Fb::RowCallback &)>;

/// A banded list report: page header ("ZORVEL", company line, title line), column header, a title
/// band on the first page, groups, detail, sub-detail over a second set of rows per master row, summary and page footer
/// (date and time of printing, page number), on Letter paper.
struct Report
{
    QString documentTitle;
    QString brand = QStringLiteral("ZORVEL");
    QString company;
    QString title;
    Orientation orientation = Orientation::Portrait;
    std::vector<ReportColumn> columns;
    QDateTime printedAt; ///< shown in the page footer as the caller gives it
    QString printedAtText; ///< the footer's text for printedAt; made from it when empty

    std::function<void()> onStart; ///< before the first row (sums to 0)
    Band pageHeader; ///< its step may change `company` and `title` before each page header prints
    Band columnHeader;
    Band titleBand; ///< once, under the first page's column header (a report's own heading lines)
    std::vector<Group> groups; ///< outermost first
    Band detail;
    /// The sub-rows of a master row, pushed to the callback; empty for none.
    std::function<void(const Fb::RowView &master, const Fb::RowCallback &)> subRows;
    Band subDetail;
    Band summary;
    Band pageFooter;

    static constexpr double LETTER_WIDTH_MM = 215.9;
    static constexpr double LETTER_HEIGHT_MM = 279.4;
    static constexpr double MARGIN_MM = 10;

    double pageWidthMm() const;
    double pageHeightMm() const;
    double printableWidthMm() const { return pageWidthMm() - 2 * MARGIN_MM; }
    double printableHeightMm() const { return pageHeightMm() - 2 * MARGIN_MM; }
    /// Left edge of a column in the printable area: columns sit side by side from the left.
    double columnLeftMm(int column) const;
    double columnsWidthMm(int column, int span) const;

    /// Where a line's cell sits, from the printable area's left edge, and how its text aligns:
    /// a cell without a column spans the whole width; without an alignment of its own, its
    /// column's (left when it has none).
    struct CellPlace
    {
        double leftMm;
        double widthMm;
        Align align;
    };
    CellPlace cellPlace(const Cell &cell) const;
};

/// Runs every row of `source` through the report and hands the pages to `sink` as they fill.
/// Returns the number of pages laid out (at least one: an empty report prints an empty page).
/// Stops early, without the summary, when the sink returns false.
int runReport(Report &report, const RowSource &source, PageSink &sink);

/// A row source over rows already in memory (tests, a window's own list).
RowSource rowsInMemory(const std::vector<Fb::Column> &columns, const std::vector<std::vector<Fb::Value>> &rows);

} // namespace Print
