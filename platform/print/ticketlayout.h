#pragma once

#include <vector>

#include <QString>

namespace Print {

/// One piece of a line's text: literal text, or a field written through a format.
struct TicketPiece
{
    enum class Kind
    {
        Literal,
        Field, ///< `{NAME}`, `{TABLE.NAME}`, `{NAME:format}`
        Sum, ///< `{SUMA(NAME)}`: the field added over the lines
        Count, ///< `{CUENTA}`: how many lines
        Company ///< `{EMPRESA}`
    };
    Kind kind = Kind::Literal;
    QString text; ///< the literal, or the field name (without its table)
    QString table; ///< the table a field names, empty when unqualified
    QString format;
};

/// The text of one cell: pieces written one after the other.
using TicketTemplate = std::vector<TicketPiece>;

enum class TicketAlign
{
    Left,
    Center,
    Right
};

struct TicketColumn
{
    int percent = 0; ///< share of the paper's printable width
    TicketAlign align = TicketAlign::Left;
};

/// One line of a band, as the layout file writes it.
struct TicketElement
{
    enum class Kind
    {
        Company, ///< "empresa": the company name, centred, bold, large
        Text, ///< "texto": one text across the paper
        Pair, ///< "par": a caption on the left and a value on the right
        Row, ///< "fila": cells in the columns of the last "columnas"
        Rule, ///< "raya": a dashed rule
        Space ///< "espacio": an empty line
    };
    Kind kind = Kind::Text;
    int line = 0; ///< line of the file, for messages
    QString condition; ///< "si NAME": printed only when the field has a value
    bool negated = false; ///< "si no NAME"
    TicketAlign align = TicketAlign::Left;
    bool bold = false;
    bool large = false;
    bool doubled = false; ///< "raya doble"
    std::vector<TicketTemplate> cells;
    std::vector<TicketColumn> columns; ///< rows only
};

/// A ticket layout: a text file of the program folder (format in docs/ticket-layouts.md). The
/// header band reads the table "GENERALES", the lines band repeats for every row of "PARTIDAS",
/// the footer reads "GENERALES" and the sums of the lines. Nothing in it runs code.
struct TicketLayout
{
    QString name; ///< the file name, for messages
    QString title = QStringLiteral("Ticket"); ///< the print job's name
    double paperMm = 80; ///< paper width the layout is drawn for
    double marginMm = 3;
    QString fontFamily = QStringLiteral("DejaVu Sans Mono");
    double points = 8.5;
    double minimumPoints = 6.5; ///< narrower paper shrinks the letter down to this, then wraps
    std::vector<TicketElement> header;
    std::vector<TicketElement> lines;
    std::vector<TicketElement> footer;
    bool hasLines = false; ///< the file has a lines band: the printout must give "PARTIDAS"

    /// Reads a layout file; TicketError when it is missing, unreadable or damaged.
    static TicketLayout load(const QString &path);
    /// Reads a layout from its text; `name` is used in messages.
    static TicketLayout parse(const QString &text, const QString &name);
};

} // namespace Print
