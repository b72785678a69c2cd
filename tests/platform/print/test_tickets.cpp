/*
 * Checks tickets along their whole path, from the text of a layout to the words on the printed
 * page. Layout text is parsed first on its own, both good and damaged, and values are written
 * through their formats without a printer. The printing tests then open a PDF printer by name,
 * give renderTicket a layout, tables of data and a context, and read the resulting file back with
 * PDF tools to compare sizes, words and their order. Most expected figures come from one sample
 * sale, so changing an amount there means changing the expectations that quote it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/print/ui/printers.h"
#include "platform/print/ticketdata.h"
#include "platform/print/ticketlayout.h"
#include "platform/print/ui/ticketrender.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The parsed result is dereferenced without a check, so the text must be a number Decimal::parse
// accepts. Amounts are given as text to keep them exact: "1234.50" never passes through a double.
Fb::Decimal dec(const char *text)
{
    return *Fb::Decimal::parse(QString::fromLatin1(text));
}

// The day is fixed and in UTC, so the expected texts, such as 14/03/2026 21:40, do not depend on
// the clock or the time zone of the machine.
QDateTime momento(int h, int m)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m), Qt::UTC);
}

/// Pages of a PDF and the first page's size in points, from pdfinfo.
QString infoDelPdf(const QString &pdf)
{
    return ::Test::programOutput(u"pdfinfo"_s, { pdf });
}

/// A copy of the rendered files for a person to look at, when asked for.
void guardaParaVer(const QString &pdf)
{
    // With the variable unset or empty nothing is copied. The folder must already exist, because
    // QFile::copy does not create it, and a failed copy does not fail the test.
    const QString carpeta = qEnvironmentVariable("ZORVEL_KEEP_TICKETS");
    if (!carpeta.isEmpty()) {
        // QFile::copy refuses to overwrite, so the copy left by an earlier run is removed first;
        // otherwise the old ticket would stay in the folder.
        QFile::remove(QDir(carpeta).filePath(QFileInfo(pdf).fileName()));
        QFile::copy(pdf, QDir(carpeta).filePath(QFileInfo(pdf).fileName()));
    }
}

// The path starts at the source tree, so the layouts tested are the ones in its resources folder
// whatever the working directory. The macro must expand to a string literal, since it is joined to
// the next literal at compile time.
QString formato(const char *nombre)
{
    return QStringLiteral(ZORVEL_SOURCE_DIR "/resources/") + QString::fromLatin1(nombre);
}

/// A charged sale of the customer ticket: header and three grouped rows, one of them time, one
/// with a discount (IMPORTE is a row before its discount, TOTAL after it).
Print::TicketData venta()
{
    // The figures agree with each other: the row totals 968.00 + 80.00 + 86.50 make the subtotal
    // 1134.50, and the tip of 100.00 brings the total to 1234.50. Keep that balance when editing a
    // row, because the printed sums are compared with it.
    Print::TicketTable g;
    g.name = u"generales"_s; // names compare without regard to case
    g.fields = { u"Folio"_s, u"Fec_hora"_s, u"Mesa"_s, u"Orden"_s, u"Dtos"_s, u"Total"_s, u"Propina"_s, u"Sub_total"_s,
        u"Cant_letra"_s, u"Puntos"_s };
    // Values follow the order of the field names above, one for each. The order (Orden) is an
    // empty text on purpose: the tests expect its line to be left out and "si no ORDEN" to hold.
    g.rows.push_back({ std::int64_t(1507), momento(21, 40), std::int64_t(7), QString(), dec("2.00"), dec("1234.50"),
        dec("100.00"), dec("1134.50"), u"UN MIL DOSCIENTOS TREINTA Y CUATRO 50/100"_s, dec("11.34") });
    Print::TicketTable p;
    p.name = u"PARTIDAS"_s;
    p.fields = { u"Cantidad"_s, u"Des_Prod"_s, u"Total"_s, u"Precio"_s, u"Dtos"_s, u"Porc_Dtos"_s, u"Cve_Prod"_s,
        u"Fec_Ini"_s, u"Fec_Fin"_s, u"Importe"_s };
    // The quantity of time is hours and minutes, not a decimal fraction: 2.15 is the 2 h 15 min
    // between 19:25 and 21:40, and is expected on paper as 2:15.
    p.rows.push_back({ dec("2.15"), u"TIEMPO MESA BILLAR"_s, dec("968.00"), dec("450.00"), dec("0"), dec("0"),
        u"TIEMPODEZORVEL"_s, momento(19, 25), momento(21, 40), dec("968.00") });
    // Products have no start or end, so those two cells hold std::monostate, the value for
    // "nothing", which keeps the later cells under their own field names.
    p.rows.push_back({ dec("4.00"), u"CERVEZA CLARA MEDIA"_s, dec("80.00"), dec("20.00"), dec("0"), dec("0"),
        u"CERV01"_s, std::monostate {}, std::monostate {}, dec("80.00") });
    // Three at 29.50 are 88.50 before the discount (Importe); less 2.00 they are 86.50 (Total),
    // and 2.00 of 88.50 is the 2.26 %.
    p.rows.push_back({ dec("3.00"), u"REFRESCO DE COLA 600"_s, dec("86.50"), dec("29.50"), dec("2.00"), dec("2.26"),
        u"REF01"_s, std::monostate {}, std::monostate {}, dec("88.50") });
    // The header table comes first and the lines last. The test of data that does not fit relies
    // on this order when it edits tables[0] and drops the last table.
    return { { g, p } };
}

// Only reading is checked here; a layout that reads well may still name a field its data lacks,
// which shows up when it is printed in the tests further down.
TEST(TicketLayout, TheShippedLayoutsRead)
{
    for (const char *nombre : { "Ticket.rep", "Ticket_salida.rep", "Ticket_inicial.rep", "Ticket_barra.rep",
             "Ticket_retiro.rep", "Ticket_gastos.rep", "Ticket_dinero.rep", "Ticket_corte.rep" }) {
        SCOPED_TRACE(nombre);
        EXPECT_NO_THROW(Print::TicketLayout::load(formato(nombre)));
    }
}

// Each case is a small layout with one mistake, and the error must say what is wrong and, in many
// cases, on which line. Only part of the message is compared, so the wording around it may change
// freely.
TEST(TicketLayout, DamagedLayoutsNameTheirLine)
{
    struct Caso
    {
        const char *texto;
        const char *mensaje; ///< part of the error
    };
    const Caso casos[] = {
        { "texto: sin sección", "Prueba.rep, línea 1: falta la sección" },
        { "[Encabezado]\nimprime: algo", "línea 2: orden desconocida \"imprime\"" },
        { "[Encabezado]\nfila: a | b", "línea 2: \"fila\" sin \"columnas\"" },
        { "[Partidas]\ncolumnas: 60 | 50\n", "las columnas suman más de 100 %" },
        { "[Partidas]\ncolumnas: 50 | 50\nfila: a | b | c", "línea 3: la fila tiene más celdas que columnas" },
        { "[Pie]\n\n\ntexto: {TOTAL", "línea 4: falta \"}\"" },
        { "[Pie]\ntexto: {TO TAL}", "no es un nombre de campo" },
        { "[Pie]\npar: sólo una", "\"par\" lleva dos celdas" },
        { "[Ticket]\nPapel = ancho", "\"ancho\" no es un número" },
        { "[Ticket]\nPapel = 500", "no es un número entre 30 y 120" },
        { "[Ticket]\nPapel = nan", "línea 2: \"nan\" no es un número" },
        { "[Ticket]\n\nPuntos = NaN", "línea 3: \"NaN\" no es un número" },
        { "[Ticket]\nMargen = nan", "línea 2: \"nan\" no es un número" },
        { "[Ticket]\nPuntos = inf", "línea 2: \"inf\" no es un número" },
        { "[Partidas]\ncolumnas: 2147483647 | 2147483647 | 2", "línea 2: las columnas suman más de 100 %" },
        { "[Partidas]\ncolumnas: 50 | 4294967346", "línea 2: \"4294967346\": cada columna empieza" },
        { "[Ticket]\nColor = rojo", "valor desconocido \"Color\"" },
        { "[Detalle]", "sección desconocida" },
        { "[Encabezado]\ntexto parpadeante: hola", "opción desconocida \"parpadeante\"" },
        { "[Encabezado]\nsi : texto", "\"si\" sin nombre de campo" },
        { "[Encabezado]\nsi MESA", "falta la orden" },
        { "[Encabezado]\nraya: ----", "\"raya\" no lleva texto" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            Print::TicketLayout::parse(QString::fromUtf8(c.texto), u"Prueba.rep"_s);
            // Reached only when parse did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "read without error";
        } catch (const Print::TicketError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mensaje))) << e.message().toStdString();
        }
    }
}

TEST(TicketLayout, MissingOrNonTextFilesAreErrors)
{
    QTemporaryDir dir;
    EXPECT_THROW(Print::TicketLayout::load(dir.filePath(u"Ticket.rep"_s)), Print::TicketError);
    // A folder exists but cannot be read as a layout, so checking that the path exists would not
    // be enough to reject it.
    EXPECT_THROW(Print::TicketLayout::load(dir.path()), Print::TicketError);
    QFile binario(dir.filePath(u"Binario.rep"_s));
    ASSERT_TRUE(binario.open(QIODevice::WriteOnly));
    // The length is explicit because QByteArray would otherwise stop at the first zero byte. The
    // 17 bytes are the 16 written in the literal plus its terminating zero; 0xff and 0xfe never
    // occur in valid UTF-8.
    binario.write(QByteArray("[Pie]\ntexto: \xff\xfe\x00", 17));
    // Closing flushes the buffered bytes, so load reads the whole file and not an empty one.
    binario.close();
    EXPECT_THROW(Print::TicketLayout::load(binario.fileName()), Print::TicketError);
}

TEST(TicketLayout, ReadsSettingsCommentsConditionsAndPieces)
{
    // One text gathers the freedoms a layout has: section names in either case, both line endings,
    // comments with ";" or "#", a decimal comma, and column widths with or without "%".
    const Print::TicketLayout l
        = Print::TicketLayout::parse(u"; comentario\n"
                                     u"[TICKET]\r\n"
                                     u"Papel = 58\n"
                                     u"Puntos = 9,5\n"
                                     u"[partidas]\n"
                                     u"# otro comentario\n"
                                     u"columnas: 20% derecha | 80\n"
                                     u"si no FEC_INI fila negrita: {CANTIDAD:,0.00} | a {{b}} {SUMA(TOTAL):moneda}\n"_s,
            u"x"_s);
    EXPECT_DOUBLE_EQ(l.paperMm, 58);
    EXPECT_DOUBLE_EQ(l.points, 9.5);
    EXPECT_TRUE(l.hasLines);
    // The sizes are asserted before indexing, here and below, because reading past the end of a
    // vector would crash the test instead of failing it.
    ASSERT_EQ(l.lines.size(), 1u);
    const Print::TicketElement &e = l.lines[0];
    EXPECT_EQ(e.kind, Print::TicketElement::Kind::Row);
    // "si no" is not part of the condition's text: the element keeps the bare field name and a
    // separate flag that turns its meaning round.
    EXPECT_EQ(e.condition, u"FEC_INI"_s);
    EXPECT_TRUE(e.negated);
    EXPECT_TRUE(e.bold);
    ASSERT_EQ(e.columns.size(), 2u);
    EXPECT_EQ(e.columns[0].percent, 20);
    EXPECT_EQ(e.columns[0].align, Print::TicketAlign::Right);
    ASSERT_EQ(e.cells.size(), 2u);
    ASSERT_EQ(e.cells[1].size(), 2u);
    // Doubled braces stand for one literal brace, so "a {{b}} " becomes the plain text "a {b} "
    // and does not start a field. The blank before the sum belongs to this piece.
    EXPECT_EQ(e.cells[1][0].text, u"a {b} "_s);
    EXPECT_EQ(e.cells[1][1].kind, Print::TicketPiece::Kind::Sum);
    EXPECT_EQ(e.cells[1][1].text, u"TOTAL"_s);
    EXPECT_EQ(e.cells[1][1].format, u"moneda"_s);
}

TEST(TicketValues, WrittenThroughTheirFormats)
{
    Print::TicketContext c;
    c.moneyMask = u"$,0.00"_s;
    // A copy, so both contexts share the money mask and differ only in separators. The mask is
    // written with "," and "." in both; the locale decides what is printed in their place, as in
    // $1,234.50 and $1.234,50.
    Print::TicketContext coma = c;
    coma.locale.decimalSeparator = u',';
    coma.locale.thousandsSeparator = u"."_s;
    struct Caso
    {
        const char *nombre;
        Print::TicketValue valor;
        const char16_t *formato;
        // Points at one of the two contexts above, which must therefore outlive the table of
        // cases.
        const Print::TicketContext *contexto;
        const char16_t *esperado;
    };
    // Under "horas" the two decimals are minutes, so 0.45 gives 0:45 and not the 27 minutes of a
    // decimal fraction. The moment 30/12/1899 00:00 counts as no date and writes nothing. In "S/N"
    // the word before the slash is for true and the one after it for false.
    const Caso casos[] = {
        { "money", dec("1234.5"), u"moneda", &c, u"$1,234.50" },
        { "money, station's separators", dec("1234.5"), u"moneda", &coma, u"$1.234,50" },
        { "percent", dec("2.26"), u"0.00 %", &c, u"2.26 %" },
        { "quantity", dec("4"), u",0.00", &c, u"4.00" },
        { "plain number", dec("11.34"), u"", &coma, u"11,34" },
        { "whole number", Print::TicketValue(std::int64_t(1507)), u"", &c, u"1507" },
        { "hours and minutes", dec("2.15"), u"horas", &c, u"2:15" },
        { "forty-five minutes", dec("0.45"), u"horas", &c, u"0:45" },
        { "moment", momento(21, 40), u"", &c, u"14/03/2026 21:40" },
        { "time of day", momento(9, 5), u"hora", &c, u"09:05" },
        { "date", momento(9, 5), u"fecha", &c, u"14/03/2026" },
        { "the zero moment writes nothing", QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC), u"", &c, u"" },
        { "nothing", std::monostate {}, u"moneda", &c, u"" },
        { "flag", true, u"", &c, u"Sí" },
        { "flag in words of the layout", false, u"S/N", &c, u"N" },
        { "upper case", u"Gasto"_s, u"mayusculas", &c, u"GASTO" },
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        EXPECT_EQ(Print::formatTicketValue(k.valor, QString::fromUtf16(k.formato), *k.contexto),
            QString::fromUtf16(k.esperado));
    }
}

TEST(Printers, SortedSoPositionsStayPut)
{
    // The order ignores case first, so "caja" comes before "Termica", which a plain comparison of
    // character codes would reverse. Names differing only in case both stay, capital first, while
    // the repeated "Barra" appears once.
    EXPECT_EQ(Print::sortedPrinterNames({ u"Termica"_s, u"caja"_s, u"Barra"_s, u"Caja"_s, u"Barra"_s }),
        (QStringList { u"Barra"_s, u"Caja"_s, u"caja"_s, u"Termica"_s }));
    QTemporaryDir dir;
    const Print::PdfPrinters pdf(dir.path(), { u"Z"_s, u"A"_s });
    EXPECT_EQ(pdf.names(), (QStringList { u"A"_s, u"Z"_s }));
    // A name outside the list given at construction is an error, even though a PDF could be
    // written under it.
    EXPECT_THROW(pdf.open(u"B"_s), Print::TicketError);
}

// The parameter is the paper width in millimetres; each width runs as a test of its own.
class TicketPdf : public testing::TestWithParam<int>
{
};

TEST_P(TicketPdf, CustomerTicketShowsFieldsLinesAndTotalsWhereTheyBelong)
{
    const int papel = GetParam();
    QTemporaryDir dir;
    const Print::PdfPrinters impresoras(dir.path(), { u"Ticket%1"_s.arg(papel) }, papel);
    const QString nombre = impresoras.names().first();
    // The money mask is left at its default, which the amounts expected below, such as $968.00,
    // depend on.
    Print::TicketContext c;
    c.company = u"BILLAR LA CARAMBOLA DE ORO"_s;
    const std::unique_ptr<QPrinter> printer = impresoras.open(nombre);
    Print::renderTicket(Print::TicketLayout::load(formato("Ticket.rep")), venta(), c, *printer);
    // Copied before the checks, so the ticket can still be looked at when one of them fails and
    // ends the test.
    guardaParaVer(impresoras.fileFor(nombre));

    const QString info = infoDelPdf(impresoras.fileFor(nombre));
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s))) << info.toStdString();
    // The page is the paper's width (mm to points) and as long as the ticket.
    const QRegularExpressionMatch tam = QRegularExpression(u"Page size:\\s+([0-9.]+) x ([0-9.]+)"_s).match(info);
    ASSERT_TRUE(tam.hasMatch()) << info.toStdString();
    // A point is 1/72 inch and an inch is 25.4 mm: 80 mm are about 226.8 points and 58 mm about
    // 164.4. One point of tolerance absorbs rounding of the page size.
    EXPECT_NEAR(tam.captured(1).toDouble(), papel * 72 / 25.4, 1.0);
    EXPECT_GT(tam.captured(2).toDouble(), tam.captured(1).toDouble());

    const QString texto = ::Test::pdfText(impresoras.fileFor(nombre));
    ASSERT_FALSE(texto.isEmpty()) << "pdftotext read nothing";
    const QStringList lineas = texto.split(u'\n');
    // Gives the index of the first line containing the text, or -1 when there is none. Indexes
    // grow down the page, so comparing two of them checks which is printed higher.
    auto linea = [&](const QString &que) {
        for (qsizetype i = 0; i < lineas.size(); ++i) {
            if (lineas[i].contains(que))
                return i;
        }
        return qsizetype(-1);
    };
    // Only the first line containing the text is tried against the pattern, so the text must not
    // appear earlier on the ticket in another role.
    auto tiene = [&](const QString &que, const QRegularExpression &forma) {
        const qsizetype i = linea(que);
        return i >= 0 && forma.match(lineas[i]).hasMatch();
    };
    // Adds the whole text of the ticket to each failure from here on, since a failed pattern alone
    // would not show what was printed.
    SCOPED_TRACE(texto.toStdString());
    EXPECT_GE(linea(u"CARAMBOLA DE ORO"_s), 0);
    EXPECT_TRUE(tiene(u"Folio:"_s, QRegularExpression(u"Folio:\\s+1507\\s*$"_s)));
    EXPECT_TRUE(tiene(u"Fecha:"_s, QRegularExpression(u"Fecha:\\s+14/03/2026 21:40\\s*$"_s)));
    EXPECT_TRUE(tiene(u"Mesa:"_s, QRegularExpression(u"Mesa:\\s+7\\s*$"_s)));
    EXPECT_EQ(linea(u"Orden:"_s), -1) << "an empty order is left out";
    // Lines: quantity, description, amount on one line; the time line in hours and minutes.
    EXPECT_TRUE(tiene(u"TIEMPO MESA"_s, QRegularExpression(u"2:15\\s+TIEMPO MESA\\s?BILLAR\\s+\\$968\\.00"_s)));
    EXPECT_GE(linea(u"19:25 a 21:40"_s), 0);
    EXPECT_TRUE(tiene(u"CERVEZA"_s, QRegularExpression(u"4\\.00\\s+CERVEZA CLARA\\s?MEDIA\\s+\\$80\\.00"_s)));
    // The discounted line before its discount, the discount under it: the column is 1,134.50.
    EXPECT_TRUE(tiene(u"REFRESCO"_s, QRegularExpression(u"3\\.00\\s+REFRESCO DE\\s?COLA( 600)?\\s+\\$88\\.50"_s)));
    EXPECT_TRUE(tiene(u"Desc."_s, QRegularExpression(u"Desc\\. 2\\.26 %\\s+-\\$2\\.00"_s)));
    // The note on discounts must be on the very next line, which ties it to the subtotal and not
    // to the total.
    EXPECT_EQ(linea(u"Incluye descuentos por $2.00"_s), linea(u"Subtotal:"_s) + 1);
    // Totals after the lines, in order, the amount in words below the total.
    const qsizetype sub = linea(u"Subtotal:"_s);
    // The search respects case, so "TOTAL" does not stop at "Subtotal:" above it.
    const qsizetype total = linea(u"TOTAL"_s);
    const qsizetype letra = linea(u"50/100"_s);
    EXPECT_TRUE(tiene(u"Subtotal:"_s, QRegularExpression(u"Subtotal:\\s+\\$1,134\\.50\\s*$"_s)));
    EXPECT_TRUE(tiene(u"Propina:"_s, QRegularExpression(u"Propina:\\s+\\$100\\.00\\s*$"_s)));
    EXPECT_TRUE(tiene(u"TOTAL"_s, QRegularExpression(u"TOTAL\\s+\\$1,234\\.50\\s*$"_s)));
    EXPECT_GT(sub, linea(u"REFRESCO"_s));
    EXPECT_GT(total, sub);
    EXPECT_GT(letra, total);
    // On narrow paper the amount in words may break across lines; simplified() turns each break
    // into one blank, so the phrase is found whole.
    EXPECT_TRUE(texto.simplified().contains(u"(UN MIL DOSCIENTOS TREINTA Y CUATRO 50/100)"_s));
    EXPECT_TRUE(tiene(u"Puntos"_s, QRegularExpression(u"11\\.34\\s*$"_s)));
}

// The two widths share one set of expectations, so patterns above allow for descriptions that wrap
// differently on 58 mm.
INSTANTIATE_TEST_SUITE_P(Papel, TicketPdf, testing::Values(80, 58));

TEST(TicketRender, DataTheLayoutDoesNotFitPrintsNothing)
{
    QTemporaryDir dir;
    const Print::PdfPrinters impresoras(dir.path(), { u"T"_s });
    const Print::TicketLayout cliente = Print::TicketLayout::load(formato("Ticket.rep"));
    struct Caso
    {
        const char *nombre;
        Print::TicketData datos;
        const char16_t *mensaje;
    };
    // Each case spoils one thing in an otherwise good sale, so the error can only come from that
    // change.
    Print::TicketData sinCampo = venta();
    // Index 1 is Fec_hora. The value stays in its row, but no field answers to the FEC_HORA the
    // layout names.
    sinCampo.tables[0].fields[1] = u"Fecha"_s;
    Print::TicketData sinPartidas = venta();
    sinPartidas.tables.pop_back();
    Print::TicketData sinRenglon = venta();
    // The table and its field names remain; only the row is gone, which must give a different
    // error from a missing table.
    sinRenglon.tables[0].rows.clear();
    const Caso casos[] = {
        { "a field the layout names is missing", sinCampo, u"no tiene el campo \"FEC_HORA\"" },
        { "no lines table", sinPartidas, u"no dio la tabla PARTIDAS" },
        { "no header row", sinRenglon, u"GENERALES no tiene renglón" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::unique_ptr<QPrinter> printer = impresoras.open(u"T"_s);
        try {
            Print::renderTicket(cliente, c.datos, {}, *printer);
            ADD_FAILURE() << "printed";
        } catch (const Print::TicketError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.mensaje))) << e.message().toStdString();
        }
        // No case prints, so the file must be absent each time. That requires renderTicket to find
        // the mismatch before it starts painting, because half a ticket on real paper cannot be
        // taken back.
        EXPECT_FALSE(QFile::exists(impresoras.fileFor(u"T"_s))) << "nothing reaches the printer";
    }
}

TEST(TicketRender, APrinterThatCannotStartIsAnError)
{
    QTemporaryDir dir;
    // The folder is never created, so the PDF cannot be written. Opening the printer still
    // succeeds, and the failure has to surface as a TicketError when rendering begins.
    const Print::PdfPrinters impresoras(dir.filePath(u"no/existe"_s), { u"T"_s });
    const std::unique_ptr<QPrinter> printer = impresoras.open(u"T"_s);
    EXPECT_THROW(Print::renderTicket(Print::TicketLayout::load(formato("Ticket.rep")), venta(), {}, *printer),
        Print::TicketError);
}

TEST(TicketRender, SumsCountsAndConditionsOfTheFooter)
{
    QTemporaryDir dir;
    const Print::PdfPrinters impresoras(dir.path(), { u"T"_s });
    // The lines section is printed once for each of the three rows, the footer once. The count is
    // therefore 3, and the sum adds the TOTAL of the rows, 1,134.50, not the 1,234.50 of the
    // header's field of the same name.
    const Print::TicketLayout l = Print::TicketLayout::parse(u"[Partidas]\n"
                                                             u"si CVE_PROD texto: renglon {CVE_PROD}\n"
                                                             u"[Pie]\n"
                                                             u"par: Renglones | {CUENTA}\n"
                                                             u"par: Suma | {SUMA(TOTAL):,0.00}\n"
                                                             u"si ORDEN texto: con orden\n"
                                                             u"si no ORDEN texto: sin orden\n"_s,
        u"x"_s);
    const std::unique_ptr<QPrinter> printer = impresoras.open(u"T"_s);
    Print::renderTicket(l, venta(), {}, *printer);
    const QString texto = ::Test::pdfText(impresoras.fileFor(u"T"_s)).simplified();
    EXPECT_TRUE(texto.contains(u"renglon TIEMPODEZORVEL renglon CERV01 renglon REF01"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Renglones 3"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Suma 1,134.50"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"sin orden"_s));
    // The sale's order is empty text, so exactly one of the two opposite conditions may print.
    EXPECT_FALSE(texto.contains(u"con orden"_s));
}

TEST(TicketRender, AnUnbrokenWordOfThousandsOfLettersPrintsWholeAcrossLines)
{
    QString palabra;
    for (int i = 0; i < 8000; ++i)
        palabra += QChar(u'A' + i % 26);
    Print::TicketTable g;
    g.name = u"GENERALES"_s;
    g.fields = { u"NOTA"_s };
    // The word is the only value of the only row, so all the text on the page comes from it and
    // can be compared whole.
    g.rows.push_back({ palabra });
    QTemporaryDir dir;
    const Print::PdfPrinters impresoras(dir.path(), { u"T"_s }, 58);
    const std::unique_ptr<QPrinter> printer = impresoras.open(u"T"_s);
    Print::renderTicket(
        Print::TicketLayout::parse(u"[Encabezado]\ntexto: {NOTA}\n"_s, u"x"_s), { { g } }, {}, *printer);
    const QStringList lineas = ::Test::pdfText(impresoras.fileFor(u"T"_s)).split(u'\n', Qt::SkipEmptyParts);
    // The printed lines are glued together again without the margins the PDF reader adds, which
    // must rebuild the word. The running alphabet makes a lost, repeated or swapped letter visible
    // at any cut.
    QString impreso;
    for (const QString &linea : lineas)
        impreso += linea.trimmed();
    // More than 100 lines for 8000 letters means fewer than 80 letters a line on average; a word
    // running off the paper would give far fewer lines.
    EXPECT_GT(lineas.size(), 100) << "cut to the paper's width";
    EXPECT_EQ(impreso, palabra) << "every letter once, in order";
}

// Builds a table of one row from pairs of field and value, which keeps each value beside its name.
// Rows added afterwards are plain lists and must follow the same order of fields.
Print::TicketTable tabla(
    const QString &nombre, const std::vector<std::pair<const char16_t *, Print::TicketValue>> &campos)
{
    Print::TicketTable t;
    t.name = nombre;
    std::vector<Print::TicketValue> fila;
    for (const auto &[campo, valor] : campos) {
        t.fields << QString::fromUtf16(campo);
        fila.push_back(valor);
    }
    t.rows.push_back(fila);
    return t;
}

/// Each shipped layout printed with exactly the fields its printout fills, on both papers.
TEST(ShippedLayouts, EachPrintsWithTheFieldsItsPrintoutFills)
{
    using V = Print::TicketValue;
    const QDateTime ahora = momento(22, 5);
    // A count of notes, 4 of 200 making 800, and a card voucher of 350 with no quantity or
    // denomination. Together they are the 1150 withdrawn in the case that uses this table.
    Print::TicketTable conteo = tabla(u"PARTIDAS"_s,
        { { u"FP", V(std::int64_t(1)) }, { u"Importe", dec("800") }, { u"Obs", u"4 Billete(s) De 200"_s },
            { u"Cantidad", V(std::int64_t(4)) }, { u"Tipo", u"Billete"_s }, { u"Denominacion", dec("200") },
            { u"Des_FP", u"EFECTIVO"_s } });
    conteo.rows.push_back({ std::int64_t(2), dec("350"), u"Voucher 5521"_s, std::monostate {}, QString(),
        std::monostate {}, u"TARJETA"_s });
    // Cash 2500 and card 640.50 add up to the 3140.50 sold in the shift-closing case.
    Print::TicketTable formas = tabla(u"PARTIDAS"_s,
        { { u"FP", V(std::int64_t(1)) }, { u"IMPORTE", dec("2500") }, { u"FORMA_DE_PAGO", u"EFECTIVO"_s } });
    formas.rows.push_back({ std::int64_t(2), dec("640.50"), u"TARJETA"_s });
    struct Caso
    {
        const char *formato;
        Print::TicketData datos;
        // Fragments that must appear somewhere on the ticket, in whatever order; they prove that
        // fields and fixed texts arrived, not where they stand.
        std::vector<const char16_t *> muestra;
    };
    // The totals are given as data and add up. Cash in the till: 1000 + 2500 + 100 - 1500 - 200 +
    // 50 = 1950. Shift closing: 1000 + 3140.50 + 100 - 200 + 50 = 4090.50, and the counted 2500
    // plus the 1500 withdrawn fall 90.50 short, printed as -$90.50 with the sign before the
    // currency. Folios 101 to 140 are the 40 counted.
    const Caso casos[] = {
        { "Ticket_salida.rep",
            { { tabla(u"GENERALES"_s,
                { { u"FOLIO", V(std::int64_t(1507)) }, { u"FEC_HORA", momento(19, 25) },
                    { u"MESA", V(std::int64_t(7)) }, { u"ORDEN", QString() }, { u"TOTAL", dec("1234.50") },
                    { u"FEC_HORA_SAL", ahora }, { u"PERSONAS", V(std::int64_t(3)) } }) } },
            { u"PASE DE SALIDA", u"22:05", u"1507", u"3", u"1,234.50" } },
        { "Ticket_inicial.rep",
            { { tabla(u"GENERALES"_s, { { u"FEC_HORA", ahora }, { u"MESA", V(std::int64_t(12)) } }) } },
            { u"APERTURA DE MESA", u"MESA 12", u"22:05", u"14/03/2026" } },
        { "Ticket_barra.rep",
            { { tabla(u"GENERALES"_s,
                    { { u"FOLIO", V(std::int64_t(1510)) }, { u"FEC_HORA", ahora }, { u"MESA", V(std::int64_t(0)) },
                        { u"ORDEN", u"Orden 3"_s } }),
                tabla(u"PARTIDAS"_s,
                    { { u"CANTIDAD", dec("2") }, { u"DES_PROD", u"MICHELADA PREPARADA"_s },
                        { u"PRECIO", dec("45") } }) } },
            { u"ORDEN DE BARRA", u"Orden 3", u"MICHELADA PREPARADA", u"$45.00" } },
        { "Ticket_retiro.rep",
            { { tabla(u"GENERALES"_s,
                    { { u"FEC_HORA", ahora }, { u"TOTAL", dec("1150") }, { u"CAJERO", u"ROSA MARTINEZ"_s } }),
                conteo } },
            { u"RETIRO DE DINERO", u"ROSA MARTINEZ", u"EFECTIVO", u"4 Billete(s) De 200", u"TARJETA", u"$1,150.00" } },
        { "Ticket_gastos.rep",
            { { tabla(u"GENERALES"_s,
                { { u"TIPO", u"Ingreso"_s }, { u"FEC_HORA", ahora }, { u"TOTAL", dec("50") },
                    { u"CAJERO", u"ROSA MARTINEZ"_s }, { u"OBS", QString() }, { u"ENTREGA", u"Don Pepe"_s } }) } },
            { u"COMPROBANTE DE INGRESO", u"Don Pepe", u"$50.00" } },
        { "Ticket_dinero.rep",
            { { tabla(u"GENERALES"_s,
                { { u"FEC_HORA", ahora }, { u"INICIAL", dec("1000") }, { u"VENDIDO", dec("2500") },
                    { u"PROPINAS", dec("100") }, { u"CORTES_Z", dec("1500") }, { u"GASTOS", dec("200") },
                    { u"INGRESOS", dec("50") }, { u"TOTAL", dec("1950") }, { u"CONTEO", dec("500") } }) } },
            { u"DINERO EN CAJA", u"Fondo inicial", u"Retiros de dinero (-)", u"$1,950.00", u"$500.00",
                u"No incluye tiempos de zorvel" } },
        { "Ticket_corte.rep",
            { { tabla(u"GENERALES"_s,
                    { { u"FEC_HORA", ahora }, { u"INICIAL", dec("1000") }, { u"VENDIDO", dec("3140.50") },
                        { u"PROPINAS", dec("100") }, { u"GASTOS", dec("200") }, { u"INGRESOS", dec("50") },
                        { u"TOTAL", dec("4090.50") }, { u"CONTEO", dec("2500") }, { u"CORTES_Z", dec("1500") },
                        { u"SALDO", dec("-90.50") }, { u"DTOS", dec("12") }, { u"PORC_DTOS", dec("0.38") },
                        { u"TOT_FOLIOS", V(std::int64_t(40)) }, { u"FOLIO_INI", V(std::int64_t(101)) },
                        { u"FOLIO_FIN", V(std::int64_t(140)) }, { u"IMP_FP", true },
                        { u"CAJERO", u"ROSA MARTINEZ"_s } }),
                formas } },
            { u"CORTE DE CAJA", u"101 al 140", u"Formas De Pago (Ventas)", u"$640.50", u"$3,140.50", u"-$90.50" } },
    };
    Print::TicketContext c;
    c.company = u"BILLAR LA CARAMBOLA DE ORO"_s;
    for (const int papel : { 80, 58 }) {
        for (const Caso &k : casos) {
            SCOPED_TRACE(k.formato);
            SCOPED_TRACE(papel);
            QTemporaryDir dir;
            // The layout's name up to the dot plus the width, for example Ticket_corte58, so that
            // copies kept for viewing do not replace one another.
            const QString nombre = QString::fromLatin1(k.formato).section(u'.', 0, 0) + QString::number(papel);
            const Print::PdfPrinters impresoras(dir.path(), { nombre }, papel);
            const std::unique_ptr<QPrinter> printer = impresoras.open(nombre);
            // An exception here ends the whole test, since there would be no finished PDF for the
            // checks below to read.
            ASSERT_NO_THROW(Print::renderTicket(Print::TicketLayout::load(formato(k.formato)), k.datos, c, *printer));
            guardaParaVer(impresoras.fileFor(nombre));
            // Line breaks become single blanks, so the same fragments serve both widths even where
            // the narrow paper wraps them.
            const QString texto = ::Test::pdfText(impresoras.fileFor(nombre)).simplified();
            for (const char16_t *m : k.muestra)
                EXPECT_TRUE(texto.contains(QString::fromUtf16(m))) << QString::fromUtf16(m).toStdString() << "\n"
                                                                   << texto.toStdString();
        }
    }
}

} // namespace
