/*
 * Draws laid-out pages and fits column widths to their texts. Both jobs use the fonts of
 * reportFont and the same padding, so the widths fitColumns measures match what paintPage draws. A
 * line's vertical position comes from the page, but a cell's place is worked out from the report's
 * columns while painting; new widths therefore show without laying the report out again.
 */
#include "reportpainter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

namespace Print {

namespace {

// Layout is in millimetres and the painter in points: 10 mm are about 28.35 points.
constexpr double PT_PER_MM = 72.0 / 25.4;
// Kept free on both sides of a cell, so a text has 2 mm less than its column.
constexpr double PAD_MM = 1.0;
const QColor NAVY(0, 0, 128);

double pt(double mm)
{
    return mm * PT_PER_MM;
}

// Both arrays are indexed by the value of Style, so a new style needs a new entry in each and in
// the per-style arrays of fitColumns.
struct StyleFonts
{
    std::array<QFont, 8> fonts;
    std::array<QFontMetricsF, 8> metrics;
};

QFont makeFont(const QStringList &families, int points, bool bold)
{
    QFont font;
    font.setFamilies(families);
    // Pixel size in the painter's unit (points), so that the device's scale sizes the glyphs.
    font.setPixelSize(points);
    font.setBold(bold);
    // Without kerning a text is as wide as the sum of its characters, which fitColumns relies on.
    font.setKerning(false);
    return font;
}

const QStringList SERIF { QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
    QStringLiteral("DejaVu Serif") };
const QStringList SANS { QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") };
const QStringList BRAND { QStringLiteral("Comic Sans MS"), QStringLiteral("DejaVu Sans") };

} // namespace

QFont reportFont(Style style)
{
    switch (style) {
    case Style::Brand: return makeFont(BRAND, 24, true);
    case Style::Company: return makeFont(SERIF, 12, true);
    case Style::Title: return makeFont(SERIF, 10, false);
    case Style::ColumnHeader: return makeFont(SERIF, 10, true);
    case Style::GroupHeader: return makeFont(SERIF, 10, true);
    case Style::Detail: return makeFont(SERIF, 8, false);
    case Style::Total: return makeFont(SERIF, 8, true);
    case Style::PageFooter: return makeFont(SANS, 8, false);
    }
    return makeFont(SERIF, 8, false);
}

void paintPage(QPainter &painter, const Report &report, const Page &page)
{
    // Built on the first call and kept, as fonts and metrics do not depend on the report.
    // QFontMetricsF has no default constructor, hence the written-out list.
    static const StyleFonts styles = [] {
        const auto font = [](int i) { return reportFont(static_cast<Style>(i)); };
        return StyleFonts { { font(0), font(1), font(2), font(3), font(4), font(5), font(6), font(7) },
            { QFontMetricsF(font(0)), QFontMetricsF(font(1)), QFontMetricsF(font(2)), QFontMetricsF(font(3)),
                QFontMetricsF(font(4)), QFontMetricsF(font(5)), QFontMetricsF(font(6)), QFontMetricsF(font(7)) } };
    }();

    // Layout positions count from the printable area while the painter's origin is the page
    // corner, so the margins are added here.
    const double left = Report::MARGIN_MM;
    const double top = Report::MARGIN_MM;
    const double width = report.printableWidthMm();
    QPen rule(Qt::black);
    rule.setWidthF(0.6);
    painter.save();
    for (const PlacedLine &placed : page.lines) {
        const Line &line = placed.line;
        const int s = static_cast<int>(line.style);
        const double y = top + placed.yMm;
        const double h = line.heightMm();
        painter.setFont(styles.fonts[static_cast<size_t>(s)]);
        painter.setPen(line.style == Style::Brand || line.style == Style::GroupHeader ? NAVY : Qt::black);
        for (const Cell &cell : line.cells) {
            const Report::CellPlace place = report.cellPlace(cell);
            const double x = left + place.leftMm;
            const double w = place.widthMm;
            const Align align = place.align;
            // A column starting at 50 mm and 20 mm wide gets a text box from 61 mm, margin and
            // padding included, that is 18 mm wide.
            const QRectF box(pt(x + PAD_MM), pt(y), pt(w - 2 * PAD_MM), pt(h));
            // Drawn before the check for empty text, so a cell without text can still carry a
            // rule. The inner save and restore bring back the line's own pen for the text.
            if (cell.ruleAbove) {
                painter.save();
                painter.setPen(rule);
                painter.drawLine(QPointF(pt(x + PAD_MM), pt(y)), QPointF(pt(x + w - PAD_MM), pt(y)));
                painter.restore();
            }
            if (cell.text.isEmpty())
                continue;
            const int flags = Qt::TextSingleLine | Qt::AlignVCenter
                | (align == Align::Right         ? Qt::AlignRight
                        : align == Align::Center ? Qt::AlignHCenter
                                                 : Qt::AlignLeft);
            const QFontMetricsF &metrics = styles.metrics[static_cast<size_t>(s)];
            // Only texts in a column are shortened with an ellipsis, as a neighbour may follow; a
            // text across the whole width is passed on uncut.
            if (cell.column >= 0 && metrics.horizontalAdvance(cell.text) > box.width())
                painter.drawText(box, flags, metrics.elidedText(cell.text, Qt::ElideRight, box.width()));
            else
                painter.drawText(box, flags, cell.text);
        }
        if (line.ruleAbove || line.ruleBelow) {
            painter.save();
            painter.setPen(rule);
            if (line.ruleAbove)
                painter.drawLine(QPointF(pt(left), pt(y)), QPointF(pt(left + width), pt(y)));
            if (line.ruleBelow)
                painter.drawLine(QPointF(pt(left), pt(y + h)), QPointF(pt(left + width), pt(y + h)));
            painter.restore();
        }
    }
    painter.restore();
}

void fitColumns(Report &report, const PageStore &pages)
{
    // Works in two passes: first the widest text of each column is measured over all pages, then
    // the widths are shared out.
    const size_t n = report.columns.size();
    if (n == 0)
        return;
    std::array<std::unique_ptr<QFontMetricsF>, 8> metrics;
    // Advances asked of Qt once per character and style (kerning is off): shaping every cell's
    // string again cost more than laying the report out.
    std::array<std::vector<double>, 8> advances;
    // Millimetres each column needs, padding included; stays 0 for a column without texts.
    std::vector<double> need(n, 0.0);
    for (int p = 0; p < pages.count(); ++p) {
        const Page page = pages.at(p);
        for (const PlacedLine &placed : page.lines) {
            const auto style = static_cast<size_t>(placed.line.style);
            if (style >= metrics.size())
                continue;
            // Metrics and table are made when a style first turns up. -1 marks an advance not
            // asked yet; characters from 0x2150 on have no entry and are measured each time.
            if (!metrics[style]) {
                metrics[style] = std::make_unique<QFontMetricsF>(reportFont(placed.line.style));
                advances[style].assign(0x2150, -1);
            }
            for (const Cell &cell : placed.line.cells) {
                // A text over several columns or the whole width says nothing about what a single
                // column needs.
                if (cell.column < 0 || cell.span != 1 || cell.column >= static_cast<int>(n) || cell.text.isEmpty())
                    continue;
                double advance = 0;
                for (const QChar c : cell.text) {
                    const char16_t u = c.unicode();
                    if (u >= advances[style].size())
                        advance += metrics[style]->horizontalAdvance(c);
                    else if (advances[style][u] >= 0)
                        advance += advances[style][u];
                    else
                        advance += advances[style][u] = metrics[style]->horizontalAdvance(c);
                }
                // Back to millimetres with the padding of both sides: 72 points of text need 25.4
                // + 2 = 27.4 mm.
                const double mm = advance / PT_PER_MM + 2 * PAD_MM;
                need[static_cast<size_t>(cell.column)] = std::max(need[static_cast<size_t>(cell.column)], mm);
            }
        }
    }
    // What the narrow columns lack, what the wide ones have to spare, and what all texts need
    // together.
    double deficit = 0;
    double slack = 0;
    double needed = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = report.columns[i].widthMm;
        deficit += std::max(0.0, need[i] - w);
        slack += std::max(0.0, w - need[i]);
        needed += need[i];
    }
    // Every text fits, give or take a rounding error, so the widths stay untouched; a second call
    // on the same pages ends here after a successful fit.
    if (deficit <= 0.01)
        return;
    const double width = report.printableWidthMm();
    // Not all texts can fit, so the page width is divided by need: with 300 mm needed on 195.9 mm,
    // a column needing 60 gets 39.18.
    if (needed > width) {
        for (size_t i = 0; i < n; ++i)
            report.columns[i].widthMm = width * need[i] / needed;
        return;
    }
    // What the narrow columns lack comes from the others' room beyond their texts, in
    // proportion to that room; and from the page's free width when there is not enough.
    double total = 0;
    for (const ReportColumn &c : report.columns)
        total += c.widthMm;
    // The page's free width is used up first. Widths 20, 60, 100 with needs 40, 30, 50 on 195.9 mm
    // lack 20 and have 15.9 free, so 4.1 come from the others' slack of 80: a share of 0.05125,
    // giving 40, 58.46 and 97.44.
    const double free = std::max(0.0, width - total);
    const double fromOthers = std::max(0.0, deficit - free);
    // The needs fit the page at this point, so the slack covers what is asked of it and no column
    // drops below its own need.
    const double share = slack > 0 ? std::min(1.0, fromOthers / slack) : 0.0;
    for (size_t i = 0; i < n; ++i) {
        double &w = report.columns[i].widthMm;
        w = need[i] > w ? need[i] : w - (w - need[i]) * share;
    }
}

} // namespace Print
