#include "reportpainter.h"

#include <array>

#include <QFontMetricsF>
#include <QPainter>

namespace Print {

namespace {

constexpr double PT_PER_MM = 72.0 / 25.4;
constexpr double PAD_MM = 1.0;
const QColor NAVY(0, 0, 128);

double pt(double mm)
{
    return mm * PT_PER_MM;
}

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
    static const StyleFonts styles = [] {
        const auto font = [](int i) { return reportFont(static_cast<Style>(i)); };
        return StyleFonts { { font(0), font(1), font(2), font(3), font(4), font(5), font(6), font(7) },
            { QFontMetricsF(font(0)), QFontMetricsF(font(1)), QFontMetricsF(font(2)), QFontMetricsF(font(3)),
                QFontMetricsF(font(4)), QFontMetricsF(font(5)), QFontMetricsF(font(6)), QFontMetricsF(font(7)) } };
    }();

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
            const double x = left + (cell.column < 0 ? 0 : report.columnLeftMm(cell.column));
            const double w = cell.column < 0 ? width : report.columnsWidthMm(cell.column, cell.span);
            const Align align = cell.align ? *cell.align
                : cell.column >= 0 && cell.column < static_cast<int>(report.columns.size())
                ? report.columns[static_cast<size_t>(cell.column)].align
                : Align::Left;
            const QRectF box(pt(x + PAD_MM), pt(y), pt(w - 2 * PAD_MM), pt(h));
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

} // namespace Print
