/*
 * Turns the text of a layout file into a TicketLayout, or throws a TicketError that names the file
 * and, for a parse error, the line. load() checks and decodes the file and hands its text to
 * parse(), which runs a fresh Parser once. The parser goes line by line: a section header decides
 * how the lines after it are read, as settings of the layout or as elements of a band. The current
 * section, columns and line number are kept between lines, so order matters: a section comes
 * before its content, and "columnas" before the rows that use it.
 */
#include "platform/print/ticketlayout.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include "platform/print/ticketdata.h"
#include "platform/text/systemerror.h"

using namespace Qt::Literals::StringLiterals;

namespace Print {

namespace {

/// A layout is a small text file; anything far larger is not one.
constexpr qint64 MAX_LAYOUT_BYTES = 256 * 1024;

// One instance serves one parse: nothing resets the section, the columns or the layout, so a
// second parse() would add to the first result.
class Parser
{
public:
    Parser(QString name)
        : m_name(std::move(name))
    {
    }

    TicketLayout parse(const QString &text)
    {
        m_layout.name = m_name;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Counted from 1 and set before anything on the line can fail, since fail() and
            // TicketElement::line take the number from here.
            m_line = static_cast<int>(i + 1);
            QString line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1);
            line = line.trimmed();
            // ';' and '#' open a comment only at the start of a line; further on they are text, as
            // in "texto: Caja #2".
            if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
                continue;
            if (line.startsWith(u'[')) {
                section(line);
                continue;
            }
            if (m_section == Section::None)
                fail(u"falta la sección ([Ticket], [Encabezado], [Partidas] o [Pie]) antes de esta línea"_s);
            if (m_section == Section::Ticket)
                setting(line);
            else
                element(line);
        }
        // Done after the loop because the two sizes may come in either order, or only one of them.
        // With "puntos = 5" alone, the default minimum of 6.5 drops to 5.
        if (m_layout.minimumPoints > m_layout.points)
            m_layout.minimumPoints = m_layout.points;
        return m_layout;
    }

private:
    enum class Section
    {
        None,
        Ticket,
        Header,
        Lines,
        Footer
    };

    // Always throws, so the code after a failed check can rely on the check having passed.
    [[noreturn]] void fail(const QString &what) const
    {
        throw TicketError(u"%1, línea %2: %3"_s.arg(m_name).arg(m_line).arg(what));
    }

    // Case and inner blanks do not matter: "[ PIE ]" and "[pie]" open the same band. A band opened
    // twice goes on where it ended, since elements are only appended.
    void section(const QString &line)
    {
        if (!line.endsWith(u']'))
            fail(u"sección sin \"]\""_s);
        const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
        // Columns do not outlive their section: each section with a "fila" needs its own
        // "columnas", even when a band is opened again.
        m_columns.clear();
        if (name == u"ticket")
            m_section = Section::Ticket;
        else if (name == u"encabezado")
            m_section = Section::Header;
        else if (name == u"partidas") {
            m_section = Section::Lines;
            // The header alone sets this, so a lines band without elements still counts as one.
            m_layout.hasLines = true;
        } else if (name == u"pie")
            m_section = Section::Footer;
        else
            fail(u"sección desconocida \"%1\""_s.arg(line));
    }

    // Takes a decimal comma or point, "8,5" or "8.5", and includes both limits. A thousands
    // separator fails: "1,000.5" becomes "1.000.5", which is no number.
    double number(const QString &value, double minimum, double maximum) const
    {
        QString text = value;
        text.replace(u',', u'.');
        bool ok = false;
        const double n = text.toDouble(&ok);
        // "nan" reads as a number and passes every comparison.
        if (!ok || !std::isfinite(n) || n < minimum || n > maximum)
            fail(u"\"%1\" no es un número entre %2 y %3"_s.arg(value).arg(minimum).arg(maximum));
        return n;
    }

    void setting(const QString &line)
    {
        // The first '=' splits the line, so a value may hold more of them: "titulo = A=B" gives
        // the title "A=B".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            fail(u"se esperaba Nombre = valor"_s);
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"titulo")
            m_layout.title = value;
        else if (key == u"papel")
            m_layout.paperMm = number(value, 30, 120);
        else if (key == u"margen")
            m_layout.marginMm = number(value, 0, 20);
        else if (key == u"letra") {
            if (value.isEmpty())
                fail(u"falta el nombre de la letra"_s);
            m_layout.fontFamily = value;
        } else if (key == u"puntos")
            m_layout.points = number(value, 4, 30);
        else if (key == u"puntosminimos")
            m_layout.minimumPoints = number(value, 4, 30);
        else
            fail(u"valor desconocido \"%1\""_s.arg(line.left(eq).trimmed()));
    }

    // Only element() calls this, and parse() sends it no line outside the three bands, so the
    // default case stands for the footer. A new section with elements needs its own case here.
    std::vector<TicketElement> &band()
    {
        switch (m_section) {
        case Section::Header: return m_layout.header;
        case Section::Lines: return m_layout.lines;
        default: return m_layout.footer;
        }
    }

    /// Splits at '|' outside braces.
    QStringList cells(const QString &content) const
    {
        QStringList out;
        QString current;
        // Depth keeps a '|' inside a field's format from ending the cell: "{A:x|y} | B" gives
        // "{A:x|y}" and "B". A '}' at depth 0 is plain text and must not take the count below
        // zero.
        int depth = 0;
        for (const QChar c : content) {
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth > 0)
                --depth;
            if (c == u'|' && depth == 0) {
                out << current.trimmed();
                current.clear();
            } else
                current += c;
        }
        // The last cell has no '|' after it. It is added even when empty, so "a |" gives two
        // cells.
        out << current.trimmed();
        return out;
    }

    static bool isName(const QString &name)
    {
        static const QRegularExpression re(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
        return re.match(name).hasMatch();
    }

    // Reads what stands between the braces. The first colon ends the name and the rest is the
    // format, untrimmed and with any further colons: "FECHA:hh:mm" gives the field FECHA and the
    // format "hh:mm".
    TicketPiece field(const QString &inside) const
    {
        const qsizetype colon = inside.indexOf(u':');
        const QString name = (colon < 0 ? inside : inside.left(colon)).trimmed();
        TicketPiece piece;
        piece.format = colon < 0 ? QString() : inside.mid(colon + 1);
        static const QRegularExpression sum(
            u"^suma\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\)$"_s, QRegularExpression::CaseInsensitiveOption);
        // The reserved forms are tried before plain names, so a field called CUENTA or EMPRESA can
        // be reached only with its table, as in "{GENERALES.EMPRESA}".
        if (const QRegularExpressionMatch m = sum.match(name); m.hasMatch()) {
            piece.kind = TicketPiece::Kind::Sum;
            piece.text = m.captured(1);
            return piece;
        }
        if (name.compare(u"cuenta"_s, Qt::CaseInsensitive) == 0) {
            piece.kind = TicketPiece::Kind::Count;
            return piece;
        }
        if (name.compare(u"empresa"_s, Qt::CaseInsensitive) == 0) {
            piece.kind = TicketPiece::Kind::Company;
            return piece;
        }
        piece.kind = TicketPiece::Kind::Field;
        // Without a dot the table stays empty. With one, both sides must be valid names, so
        // "A.B.C" fails: its field part would be "B.C".
        const qsizetype dot = name.indexOf(u'.');
        piece.table = dot < 0 ? QString() : name.left(dot).trimmed();
        piece.text = dot < 0 ? name : name.mid(dot + 1).trimmed();
        if (!isName(piece.text) || (dot >= 0 && !isName(piece.table)))
            fail(u"\"{%1}\" no es un nombre de campo"_s.arg(inside));
        return piece;
    }

    // Splits a cell into literal and field pieces; doubled braces stand for one brace of text.
    // "{{{X}}}" gives the literal "{", the field X and the literal "}". A single '}' outside a
    // field is kept as text, and an empty cell gives no pieces.
    TicketTemplate parseTemplate(const QString &text) const
    {
        TicketTemplate out;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                out.push_back({ TicketPiece::Kind::Literal, literal, {}, {} });
            literal.clear();
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'{' && i + 1 < text.size() && text[i + 1] == u'{') {
                literal += u'{';
                ++i;
            } else if (c == u'}' && i + 1 < text.size() && text[i + 1] == u'}') {
                literal += u'}';
                ++i;
            } else if (c == u'{') {
                const qsizetype end = text.indexOf(u'}', i);
                if (end < 0)
                    fail(u"falta \"}\" después de \"{\""_s);
                // The text gathered so far must go out before the field, or the pieces would
                // change order.
                flush();
                out.push_back(field(text.mid(i + 1, end - i - 1)));
                // Leaves the index on the closing brace; the loop's own step moves past it.
                i = end;
            } else
                literal += c;
        }
        flush();
        return out;
    }

    // Reads specs such as "60% izquierda" and "40 derecha". The '%' is optional but must touch the
    // number: in "40 %" it would be a word of its own and fail as an alignment. With several
    // alignment words the last one wins.
    std::vector<TicketColumn> columns(const QStringList &specs) const
    {
        std::vector<TicketColumn> out;
        int total = 0;
        for (const QString &spec : specs) {
            const QStringList words = spec.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty())
                fail(u"columna vacía"_s);
            QString width = words.first();
            if (width.endsWith(u'%'))
                width.chop(1);
            bool ok = false;
            TicketColumn column;
            column.percent = width.toInt(&ok);
            if (!ok || column.percent <= 0)
                fail(u"\"%1\": cada columna empieza con su ancho en por ciento"_s.arg(spec));
            // Each width alone is at most the paper, so the sum cannot overflow.
            if (column.percent > 100)
                fail(u"las columnas suman más de 100 %"_s);
            for (qsizetype w = 1; w < words.size(); ++w) {
                if (!alignment(words[w].toLower(), &column.align))
                    fail(u"\"%1\" no es izquierda, centro ni derecha"_s.arg(words[w]));
            }
            total += column.percent;
            out.push_back(column);
        }
        // Less than 100 is accepted; widths are not stretched to fill the paper.
        if (total > 100)
            fail(u"las columnas suman más de 100 %"_s);
        return out;
    }

    // Expects the word in lower case. On an unknown word it returns false and leaves the alignment
    // as it was, so the caller can report the word.
    static bool alignment(const QString &word, TicketAlign *align)
    {
        if (word == u"izquierda")
            *align = TicketAlign::Left;
        else if (word == u"centro")
            *align = TicketAlign::Center;
        else if (word == u"derecha")
            *align = TicketAlign::Right;
        else
            return false;
        return true;
    }

    // Reads "[si [no] FIELD] command options : content". From "si no CAMBIO par negrita: Cambio |
    // {CAMBIO}" it takes the negated condition CAMBIO, the command "par", the option bold and two
    // cells. The first colon ends the head, so colons in the content need no escape.
    void element(const QString &line)
    {
        const qsizetype colon = line.indexOf(u':');
        const QString head = (colon < 0 ? line : line.left(colon)).trimmed();
        const QString content = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        QStringList words = head.split(u' ', Qt::SkipEmptyParts);
        TicketElement e;
        e.line = m_line;
        if (!words.isEmpty() && words.first().toLower() == u"si") {
            words.removeFirst();
            // "no" straight after "si" is always the negation; a field of that name can be tested
            // only with its table, as in "si T.NO".
            if (!words.isEmpty() && words.first().toLower() == u"no") {
                e.negated = true;
                words.removeFirst();
            }
            if (words.isEmpty())
                fail(u"\"si\" sin nombre de campo"_s);
            e.condition = words.takeFirst();
            const QString bare = e.condition.contains(u'.') ? e.condition.section(u'.', 1) : e.condition;
            if (!isName(bare))
                fail(u"\"%1\" no es un nombre de campo"_s.arg(e.condition));
        }
        if (words.isEmpty())
            fail(u"falta la orden (texto, par, fila, columnas, raya, espacio, empresa)"_s);
        const QString command = words.takeFirst().toLower();
        // "doble" is an option of "raya" only; after another command it reaches alignment() and
        // fails as unknown.
        for (const QString &word : std::as_const(words)) {
            const QString w = word.toLower();
            if (w == u"negrita")
                e.bold = true;
            else if (w == u"grande")
                e.large = true;
            else if (w == u"doble" && command == u"raya")
                e.doubled = true;
            else if (!alignment(w, &e.align))
                fail(u"opción desconocida \"%1\""_s.arg(word));
        }
        // cells() would return one empty cell for empty content; the empty list lets "columnas"
        // and "par" report that nothing was given.
        const QStringList parts = content.isEmpty() ? QStringList() : cells(content);
        if (command == u"columnas") {
            if (!e.condition.isEmpty())
                fail(u"\"columnas\" no lleva condición"_s);
            if (parts.isEmpty())
                fail(u"\"columnas\" sin columnas"_s);
            // "columnas" prints nothing: it sets the widths for the rows below it, until the next
            // "columnas" or section.
            m_columns = columns(parts);
            return;
        }
        if (command == u"empresa") {
            e.kind = TicketElement::Kind::Company;
            // The defaults hold only when no option is given. "empresa grande" is large, but
            // left-aligned and not bold.
            if (words.isEmpty()) {
                e.align = TicketAlign::Center;
                e.bold = true;
                e.large = true;
            }
        } else if (command == u"texto") {
            e.kind = TicketElement::Kind::Text;
            if (parts.size() > 1)
                fail(u"\"texto\" lleva una sola celda; para varias use \"fila\""_s);
            // value(0) yields an empty string when there is no cell, so a bare "texto" is
            // accepted.
            e.cells.push_back(parseTemplate(parts.value(0)));
        } else if (command == u"par") {
            e.kind = TicketElement::Kind::Pair;
            if (parts.size() != 2)
                fail(u"\"par\" lleva dos celdas: título | valor"_s);
            for (const QString &p : parts)
                e.cells.push_back(parseTemplate(p));
        } else if (command == u"fila") {
            e.kind = TicketElement::Kind::Row;
            if (m_columns.empty())
                fail(u"\"fila\" sin \"columnas\" antes en la sección"_s);
            // Fewer cells than columns are allowed, so code that draws a row cannot assume a cell
            // for each column.
            if (parts.size() > static_cast<qsizetype>(m_columns.size()))
                fail(u"la fila tiene más celdas que columnas"_s);
            for (const QString &p : parts)
                e.cells.push_back(parseTemplate(p));
            // The row takes a copy, so a later "columnas" does not change the rows already read.
            e.columns = m_columns;
        } else if (command == u"raya") {
            e.kind = TicketElement::Kind::Rule;
        } else if (command == u"espacio") {
            e.kind = TicketElement::Kind::Space;
        } else
            fail(u"orden desconocida \"%1\""_s.arg(command));
        if ((e.kind == TicketElement::Kind::Rule || e.kind == TicketElement::Kind::Space
                || e.kind == TicketElement::Kind::Company)
            && !content.isEmpty())
            fail(u"\"%1\" no lleva texto"_s.arg(command));
        // Moves the element away; nothing may use it after this.
        band().push_back(std::move(e));
    }

    QString m_name;
    int m_line = 0;
    Section m_section = Section::None;
    std::vector<TicketColumn> m_columns;
    TicketLayout m_layout;
};

} // namespace

TicketLayout TicketLayout::load(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.exists())
        throw TicketError(u"No existe el formato de ticket %1"_s.arg(path));
    // A folder passes exists(), so it gets its own message here.
    if (!QFileInfo(path).isFile())
        throw TicketError(u"El formato de ticket %1 no es un archivo"_s.arg(path));
    if (file.size() > MAX_LAYOUT_BYTES)
        throw TicketError(u"El formato de ticket %1 es demasiado grande"_s.arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw TicketError(u"No se pudo leer el formato de ticket %1: %2"_s.arg(path, Text::inSpanish(file.errorString())));
    // The read has its own limit, so a file that grows after the size check cannot fill the
    // memory.
    const QByteArray bytes = file.read(MAX_LAYOUT_BYTES + 1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding happens when the result becomes a QString, so hasError() tells something only after
    // this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        throw TicketError(u"El formato de ticket %1 no es texto UTF-8"_s.arg(path));
    // A byte order mark left in the text would hide the '[' of a section on the first line, as
    // trimmed() does not remove it.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return parse(text, name);
}

// Needs no file, so a layout can be read from any text; errors carry the given name.
TicketLayout TicketLayout::parse(const QString &text, const QString &name)
{
    return Parser(name).parse(text);
}

} // namespace Print
