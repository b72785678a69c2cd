/*
 * Prints a ticket in two passes: it first composes the whole ticket as a list of positioned texts
 * and rules, then sizes the page to the height used and paints the list. Values resolves the
 * fields that the layout names against the ticket's tables, and Composer places the results from
 * top to bottom. Both passes use the same four fonts and the printer's own pixels, so lines fit on
 * paper as they were measured. renderTicket() also tells Values which line is current, so the same
 * elements print different data for each row.
 */
#include "platform/print/ui/ticketrender.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>

#include "platform/print/textwrap.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

namespace {

constexpr double MM_PER_INCH = 25.4;
/// Receipt paper: a printer whose page is this narrow prints on its own paper width.
constexpr double RECEIPT_MAX_MM = 90;
constexpr double LARGE_FACTOR = 1.35;

// The two decimals become the minutes as they stand: 7.05 has the raw value 705 and gives "7:05".
// The sign is written apart because -0.30 divides to 0 hours, which would lose it.
QString hoursAndMinutes(const Fb::Decimal &quantity)
{
    const Fb::Decimal v = quantity.rescaled(2, Fb::Rounding::HalfUp);
    const std::int64_t raw = v.raw() < 0 ? -v.raw() : v.raw();
    return (v.raw() < 0 ? u"-"_s : QString()) + QString::number(raw / 100) + u':'
        + QString::number(raw % 100).rightJustified(2, u'0');
}

// Swaps the decimal point for the locale's separator and adds no grouping.
QString plainNumber(const Fb::Decimal &value, const Text::LocaleFormat &locale)
{
    QString text = value.toString();
    text.replace(u'.', locale.decimalSeparator);
    return text;
}

} // namespace

// The value's type decides what the format means: a case word for text, a pair of words for a
// flag, a pattern for a date, a mask for a number. Named formats are recognised without regard to
// case, and an absent value prints as nothing whatever the format.
QString formatTicketValue(const TicketValue &value, const QString &format, const TicketContext &context)
{
    const QString f = format.trimmed();
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const auto *text = std::get_if<QString>(&value)) {
        if (f.compare(u"mayusculas"_s, Qt::CaseInsensitive) == 0)
            return text->toUpper();
        if (f.compare(u"minusculas"_s, Qt::CaseInsensitive) == 0)
            return text->toLower();
        return *text;
    }
    if (const auto *flag = std::get_if<bool>(&value)) {
        // "Pagado/Pendiente" prints the first word for true and the second for false. Any format
        // without exactly two parts falls back to Sí or No.
        const QStringList words = f.split(u'/');
        if (words.size() == 2)
            return *flag ? words[0] : words[1];
        return *flag ? u"Sí"_s : u"No"_s;
    }
    if (const auto *moment = std::get_if<QDateTime>(&value)) {
        if (isEmptyValue(value))
            return {};
        QString pattern = f;
        // Anything but the two named formats is handed to QLocale as a date pattern.
        if (pattern.isEmpty())
            pattern = u"dd/MM/yyyy hh:mm"_s;
        else if (pattern.compare(u"fecha"_s, Qt::CaseInsensitive) == 0)
            pattern = u"dd/MM/yyyy"_s;
        else if (pattern.compare(u"hora"_s, Qt::CaseInsensitive) == 0)
            pattern = u"hh:mm"_s;
        return QLocale().toString(*moment, pattern);
    }
    // Only numbers are left at this point; integers become decimals so that both kinds share the
    // formats below.
    const Fb::Decimal number = std::holds_alternative<std::int64_t>(value)
        ? Fb::Decimal::fromInt(std::get<std::int64_t>(value))
        : std::get<Fb::Decimal>(value);
    if (f.isEmpty())
        return plainNumber(number, context.locale);
    if (f.compare(u"moneda"_s, Qt::CaseInsensitive) == 0)
        return Text::formatMask(number, context.moneyMask, context.locale);
    if (f.compare(u"horas"_s, Qt::CaseInsensitive) == 0)
        return hoursAndMinutes(number);
    return Text::formatMask(number, f, context.locale);
}

namespace {

/// Where the bands read their values: the header row, and the line being printed.
class Values
{
public:
    // Insists on a GENERALES table with at least one row, because lookup() later reads its row 0
    // without checking. PARTIDAS may be missing, which leaves m_lines null. The data and context
    // are held by reference and must outlive this object.
    Values(const TicketData &data, const TicketContext &context, const QString &layoutName)
        : m_data(data)
        , m_context(context)
        , m_name(layoutName)
    {
        m_general = data.table(u"GENERALES"_s);
        if (!m_general)
            throw TicketError(u"%1: la impresión no dio la tabla GENERALES"_s.arg(m_name));
        if (m_general->rows.empty())
            throw TicketError(u"%1: la tabla GENERALES no tiene renglón"_s.arg(m_name));
        m_lines = data.table(u"PARTIDAS"_s);
    }

    const TicketTable *lines() const { return m_lines; }
    // -1 means that no line is being printed. Other values are not checked, so they must be valid
    // rows of PARTIDAS.
    void setLine(int row) { m_row = row; }

    // A name without a table is sought in the current line first and then in the header, so a
    // field present in both takes the line's value while lines are printed. A name with a table is
    // sought only there. `line` is the layout's line number and serves only the error messages.
    TicketValue lookup(const QString &table, const QString &field, int line) const
    {
        const bool inLine = m_row >= 0;
        auto from = [&](const TicketTable *t, int row) -> std::optional<TicketValue> {
            if (!t)
                return std::nullopt;
            const int index = t->field(field);
            if (index < 0)
                return std::nullopt;
            const std::vector<TicketValue> &r = t->rows[static_cast<size_t>(row)];
            // A field that the table declares but this row is too short to hold counts as empty,
            // which is different from the unknown field that ends in an error.
            return index < static_cast<int>(r.size()) ? r[static_cast<size_t>(index)] : TicketValue();
        };
        std::optional<TicketValue> found;
        if (table.isEmpty()) {
            if (inLine)
                found = from(m_lines, m_row);
            if (!found)
                found = from(m_general, 0);
        } else if (table.compare(u"GENERALES"_s, Qt::CaseInsensitive) == 0) {
            found = from(m_general, 0);
        } else if (table.compare(u"PARTIDAS"_s, Qt::CaseInsensitive) == 0) {
            if (!inLine)
                throw TicketError(
                    u"%1, línea %2: PARTIDAS.%3 sólo se lee en la sección [Partidas]"_s.arg(m_name).arg(line).arg(
                        field));
            found = from(m_lines, m_row);
        } else {
            throw TicketError(u"%1, línea %2: tabla desconocida \"%3\""_s.arg(m_name).arg(line).arg(table));
        }
        if (!found)
            throw TicketError(u"%1, línea %2: la impresión no tiene el campo \"%3\""_s.arg(m_name).arg(line).arg(
                table.isEmpty() ? field : table + u'.' + field));
        return *found;
    }

    // Joins the pieces of a template in order. The count is that of all the lines, wherever the
    // template stands, and is 0 without a PARTIDAS table.
    QString text(const TicketTemplate &t, int line) const
    {
        QString out;
        for (const TicketPiece &piece : t) {
            switch (piece.kind) {
            case TicketPiece::Kind::Literal: out += piece.text; break;
            case TicketPiece::Kind::Company: out += m_context.company; break;
            case TicketPiece::Kind::Count:
                out += formatTicketValue(std::int64_t(m_lines ? m_lines->rows.size() : 0), piece.format, m_context);
                break;
            case TicketPiece::Kind::Sum:
                out += formatTicketValue(sum(piece.text, line), piece.format, m_context);
                break;
            case TicketPiece::Kind::Field:
                out += formatTicketValue(lookup(piece.table, piece.text, line), piece.format, m_context);
                break;
            }
        }
        return out;
    }

    bool shows(const TicketElement &e) const
    {
        if (e.condition.isEmpty())
            return true;
        const qsizetype dot = e.condition.indexOf(u'.');
        const QString table = dot < 0 ? QString() : e.condition.left(dot);
        const QString field = dot < 0 ? e.condition : e.condition.mid(dot + 1);
        // A plain condition shows the element when the value is filled, a negated one when it is
        // empty. The condition goes through lookup(), so naming an unknown field is an error here
        // too and not a false answer.
        return isEmptyValue(lookup(table, field, e.line)) == e.negated;
    }

private:
    // Adds the field over all rows, whichever line is current, so it gives the same total in any
    // band. Absent values add nothing, while a text, flag or date stops the ticket with an error.
    TicketValue sum(const QString &field, int line) const
    {
        if (!m_lines)
            throw TicketError(u"%1, línea %2: SUMA(%3) sin tabla PARTIDAS"_s.arg(m_name).arg(line).arg(field));
        const int index = m_lines->field(field);
        if (index < 0)
            throw TicketError(
                u"%1, línea %2: la tabla PARTIDAS no tiene el campo \"%3\""_s.arg(m_name).arg(line).arg(field));
        Fb::Decimal total = Fb::Decimal::fromInt(0);
        for (const std::vector<TicketValue> &row : m_lines->rows) {
            const TicketValue &v = row.at(static_cast<size_t>(index));
            if (const auto *d = std::get_if<Fb::Decimal>(&v))
                total += *d;
            else if (const auto *n = std::get_if<std::int64_t>(&v))
                total += Fb::Decimal::fromInt(*n);
            else if (!std::holds_alternative<std::monostate>(v))
                throw TicketError(u"%1, línea %2: el campo \"%3\" no es un número"_s.arg(m_name).arg(line).arg(field));
        }
        return total;
    }

    const TicketData &m_data;
    const TicketContext &m_context;
    QString m_name;
    const TicketTable *m_general = nullptr;
    const TicketTable *m_lines = nullptr;
    int m_row = -1;
};

/// What is drawn: a text in a box, or a rule.
struct Op
{
    enum class Kind
    {
        Text,
        Rule
    };
    Kind kind = Kind::Text;
    // In printer pixels from the paper's top left corner. A rule has no height and uses only the
    // top edge.
    QRectF box;
    QString text;
    TicketAlign align = TicketAlign::Left;
    int font = 0; ///< 0 normal, 1 bold, 2 large, 3 large bold
};

// Places elements downwards from `top`, with m_y as the next free position. It borrows the array
// of four fonts and the device, and measures text for that device, since metrics for the screen
// would break lines at other places.
class Composer
{
public:
    Composer(const TicketLayout &layout, Values &values, const QFont fonts[4], const QPaintDevice *device, double left,
        double width, double top)
        : m_layout(layout)
        , m_values(values)
        , m_fonts(fonts)
        , m_device(device)
        , m_left(left)
        , m_width(width)
        , m_y(top)
    {
    }

    // An element whose condition fails takes no height, so what follows moves up.
    void band(const std::vector<TicketElement> &elements)
    {
        for (const TicketElement &e : elements) {
            if (m_values.shows(e))
                element(e);
        }
    }

    double bottom() const { return m_y; }
    // Empties the composer's list, so it is called once, after the last band.
    std::vector<Op> takeOps() { return std::move(m_ops); }

private:
    // Bold adds 1 and large adds 2, so large bold is 3. renderTicket() fills its font array in the
    // same order.
    static int fontIndex(const TicketElement &e) { return (e.bold ? 1 : 0) + (e.large ? 2 : 0); }

    QFontMetricsF metrics(int font) const { return QFontMetricsF(m_fonts[font], m_device); }

    QStringList wrap(const QString &text, int font, double width) const
    {
        const QFontMetricsF fm = metrics(font);
        return wrapText(text, width, [&fm](QStringView piece) { return fm.horizontalAdvance(piece.toString()); });
    }

    // Leaves m_y alone: the caller moves it, which lets a pair or a row put several texts at the
    // same height.
    void text(const QStringList &lines, int font, double x, double width, TicketAlign align, double y)
    {
        const double h = metrics(font).lineSpacing();
        for (qsizetype i = 0; i < lines.size(); ++i)
            m_ops.push_back({ Op::Kind::Text, QRectF(x, y + h * double(i), width, h), lines[i], align, font });
    }

    void element(const TicketElement &e)
    {
        const int font = fontIndex(e);
        const double h = metrics(font).lineSpacing();
        switch (e.kind) {
        case TicketElement::Kind::Space: m_y += metrics(0).lineSpacing(); return;
        case TicketElement::Kind::Rule: {
            // The rule sits in the middle of a line of normal text. With a line of 30 pixels it
            // falls at 15 and the element ends at 30; a doubled one adds a second rule at 20 and
            // ends at 35.
            const double half = metrics(0).lineSpacing() / 2;
            m_y += half;
            m_ops.push_back({ Op::Kind::Rule, QRectF(m_left, m_y, m_width, 0), {}, TicketAlign::Left, 0 });
            if (e.doubled) {
                m_y += half / 3;
                m_ops.push_back({ Op::Kind::Rule, QRectF(m_left, m_y, m_width, 0), {}, TicketAlign::Left, 0 });
            }
            m_y += half;
            return;
        }
        case TicketElement::Kind::Company: {
            // Without a company name the element leaves no blank line behind.
            if (m_values.text({ { TicketPiece::Kind::Company, {}, {}, {} } }, e.line).trimmed().isEmpty())
                return;
            const QStringList lines
                = wrap(m_values.text({ { TicketPiece::Kind::Company, {}, {}, {} } }, e.line), font, m_width);
            text(lines, font, m_left, m_width, e.align, m_y);
            m_y += h * double(lines.size());
            return;
        }
        case TicketElement::Kind::Text: {
            const QStringList lines = wrap(m_values.text(e.cells.at(0), e.line), font, m_width);
            text(lines, font, m_left, m_width, e.align, m_y);
            m_y += h * double(lines.size());
            return;
        }
        case TicketElement::Kind::Pair: {
            const QString caption = m_values.text(e.cells.at(0), e.line);
            const QString value = m_values.text(e.cells.at(1), e.line);
            const QFontMetricsF fm = metrics(font);
            const double gap = fm.horizontalAdvance(u' ');
            // Both texts share one line only if a space still fits between them. In a width of 400
            // with a gap of 10, 200 and 150 need 360 and fit; 200 and 220 need 430, so the value
            // goes below the caption.
            if (fm.horizontalAdvance(caption) + gap + fm.horizontalAdvance(value) <= m_width) {
                text({ caption }, font, m_left, m_width, TicketAlign::Left, m_y);
                text({ value }, font, m_left, m_width, TicketAlign::Right, m_y);
                m_y += h;
                return;
            }
            const QStringList first = wrap(caption, font, m_width);
            text(first, font, m_left, m_width, TicketAlign::Left, m_y);
            // The value starts under the caption's last line, however many lines the caption took.
            m_y += h * double(first.size());
            const QStringList second = wrap(value, font, m_width);
            text(second, font, m_left, m_width, TicketAlign::Right, m_y);
            m_y += h * double(second.size());
            return;
        }
        case TicketElement::Kind::Row: {
            const double gap = metrics(font).horizontalAdvance(u' ');
            double x = m_left;
            // Starting at 1 keeps a row one line high even when it has no cells.
            qsizetype tallest = 1;
            for (size_t c = 0; c < e.columns.size(); ++c) {
                const double width = m_width * e.columns[c].percent / 100.0;
                // A column without a cell prints nothing but still takes its width, so the columns
                // after it stay in place.
                if (c < e.cells.size()) {
                    // A blank between columns: half on each side, none at the paper's edges.
                    const double inLeft = c == 0 ? 0 : gap / 2;
                    const double inRight = c + 1 == e.columns.size() ? 0 : gap / 2;
                    // In a width of 400 with a gap of 10, a middle column of 30 percent is 120
                    // wide and leaves 110 for text. The lower limit keeps a very narrow column
                    // from getting a zero or negative width to wrap in.
                    const double inner = std::max(width - inLeft - inRight, gap);
                    const QStringList lines = wrap(m_values.text(e.cells[c], e.line), font, inner);
                    text(lines, font, x + inLeft, inner, e.columns[c].align, m_y);
                    tallest = std::max(tallest, lines.size());
                }
                x += width;
            }
            // All cells start at the same height, so the row ends where its longest cell does.
            m_y += h * double(tallest);
            return;
        }
        }
    }

    const TicketLayout &m_layout;
    Values &m_values;
    const QFont *m_fonts;
    const QPaintDevice *m_device;
    double m_left;
    double m_width;
    double m_y;
    std::vector<Op> m_ops;
};

} // namespace

// All values are looked up and all texts measured before the painter begins, so a missing table or
// field throws while nothing has yet been sent to the printer.
void renderTicket(const TicketLayout &layout, const TicketData &data, const TicketContext &context, QPrinter &printer)
{
    Values values(data, context, layout.name);
    if (layout.hasLines && !values.lines())
        throw TicketError(
            u"%1: el formato imprime partidas y la impresión no dio la tabla PARTIDAS"_s.arg(layout.name));

    // Receipt printers report their roll; anything wider (A4 of a desk printer, a PDF file) gets
    // the layout's paper.
    const double printerMm = printer.pageLayout().pageSize().size(QPageSize::Millimeter).width();
    // A printer reporting 58 mm prints on 58 mm; one reporting 210 mm, or no width, takes the
    // layout's paper.
    const double paperMm = printerMm > 0 && printerMm <= RECEIPT_MAX_MM ? printerMm : layout.paperMm;
    // At least 10 mm are kept for text, so wide margins on narrow paper cannot leave a width of
    // zero or less.
    const double printableMm = std::max(paperMm - 2 * layout.marginMm, 10.0);
    const double designMm = std::max(layout.paperMm - 2 * layout.marginMm, 10.0);
    // Shrinks the text in proportion to the paper but never enlarges it. A layout of 80 mm with
    // margins of 4 has 72 mm for text; on 58 mm paper 50 remain, so 10 points become 6.9, or
    // minimumPoints if that is more.
    const double points = std::max(layout.minimumPoints, layout.points * std::min(1.0, printableMm / designMm));

    QFont fonts[4];
    for (int i = 0; i < 4; ++i) {
        fonts[i] = QFont(layout.fontFamily);
        fonts[i].setStyleHint(QFont::Monospace);
        // Indexes 2 and 3 are the large fonts and the odd ones are bold, matching
        // Composer::fontIndex().
        fonts[i].setPointSizeF(i >= 2 ? points * LARGE_FACTOR : points);
        fonts[i].setBold(i % 2 == 1);
    }

    const double dpi = printer.resolution();
    // At 203 dpi a millimetre is about 8 pixels.
    const double pxPerMm = dpi / MM_PER_INCH;
    Composer composer(layout, values, fonts, &printer, layout.marginMm * pxPerMm, printableMm * pxPerMm,
        std::max(layout.marginMm, 2.0) * pxPerMm);
    composer.band(layout.header);
    if (values.lines()) {
        for (size_t row = 0; row < values.lines()->rows.size(); ++row) {
            values.setLine(static_cast<int>(row));
            composer.band(layout.lines);
        }
        // The footer is outside the lines again: a plain field name now reads the header, and one
        // qualified with PARTIDAS is refused.
        values.setLine(-1);
    }
    composer.band(layout.footer);
    // bottom() already includes the top margin, so only the lower one is added. At 8 pixels per
    // millimetre, 960 pixels and a margin of 4 mm give a page 124 mm long.
    const double heightMm = composer.bottom() / pxPerMm + std::max(layout.marginMm, 2.0);
    const std::vector<Op> ops = composer.takeOps();

    // With the full page in use the origin is the paper's corner, and the margins are the ones
    // already counted in the positions. The page settings come before begin(), so the painter
    // starts on a page of the right length.
    printer.setFullPage(true);
    printer.setDocName(layout.title);
    const QPageSize page(QSizeF(paperMm, heightMm), QPageSize::Millimeter, u"Ticket"_s, QPageSize::ExactMatch);
    // When the printer refuses the complete layout, the paper size is at least set by itself.
    if (!printer.setPageLayout(
            QPageLayout(page, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter)))
        printer.setPageSize(page);

    QPainter painter;
    if (!painter.begin(&printer))
        throw TicketError(u"La impresora \"%1\" no pudo empezar el ticket %2"_s.arg(
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName(), layout.name));
    // Painter coordinates are the printer's pixels, as the layout was measured.
    painter.resetTransform();
    QPen pen(Qt::black);
    pen.setWidthF(0.25 * pxPerMm);
    pen.setStyle(Qt::CustomDashLine);
    // Dash lengths are multiples of the pen's width: at 0.25 mm this draws dashes of 1 mm with
    // gaps of 0.5 mm.
    pen.setDashPattern({ 4, 2 });
    for (const Op &op : ops) {
        if (op.kind == Op::Kind::Rule) {
            painter.setPen(pen);
            painter.drawLine(op.box.topLeft(), op.box.topRight());
            continue;
        }
        painter.setPen(Qt::black);
        painter.setFont(fonts[op.font]);
        // Each text is one line already wrapped to its box, so the painter must not break it
        // again.
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        flags |= op.align == TicketAlign::Right ? Qt::AlignRight
            : op.align == TicketAlign::Center   ? Qt::AlignHCenter
                                                : Qt::AlignLeft;
        painter.drawText(op.box, flags, op.text);
    }
    // Ended by hand and not left to the destructor, because the result shows whether the job was
    // completed. The printer's state is checked as well, since either can report the failure.
    const bool ended = painter.end();
    if (!ended || printer.printerState() == QPrinter::Error)
        throw TicketError(u"La impresora \"%1\" falló al imprimir %2"_s.arg(printer.printerName(), layout.name));
}

} // namespace Print
