/*
 * Checks the text, titles, sums and empty-range messages of the payment form, expense, collection
 * movement and aging reports against fixed rows of early 2026. A test builds a TrabajoReporte from
 * contexto(), hands it to imprime and then reads what the fixture kept of that print: m_reporte
 * for the title, m_lineas for the text and m_paginas for the placed cells. These members describe
 * the latest print, so the checks of one job come before the next call. The last test also writes
 * an .xlsx file and parses it back with EntradaZip and CeldasHoja.
 */
#include <map>

#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "platform/print/ui/preview.h"
#include "tests/backoffice/reportes/ui/fixturereportesmas.h"

using namespace Qt::Literals::StringLiterals;
using Test::ReportesMasTest;

namespace {

// The titles show this start time as 00:00:01, yet rows stamped 00:00:00 are expected in the
// reports: the range takes in the whole first day.
const QTime INICIO(0, 0, 1);
const QTime FIN(23, 59, 59);

// Lines as one text, so that a failure shows them.
std::string Texto(const QStringList &lineas)
{
    return lineas.join(u'\n').toStdString();
}

QDate marzo(int dia)
{
    return QDate(2026, 3, dia);
}

// Gives the uncompressed bytes of one archive entry. An archive that does not open, a missing
// entry and a failed read come back alike, as an empty array, so callers see the failure as a
// worksheet without cells.
QByteArray EntradaZip(const QString &path, const char *entrada)
{
    int error = 0;
    zip_t *archivo = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archivo)
        return {};
    QByteArray datos;
    zip_stat_t st;
    // The entry's size must be known first, because the buffer is sized to it before zip_fread
    // writes into it.
    if (zip_stat(archivo, entrada, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(archivo, entrada, 0)) {
            datos.resize(qsizetype(st.size));
            const zip_int64_t leidos = zip_fread(f, datos.data(), st.size);
            // zip_fread returns -1 on an error. The array is cut to what was really read, so no
            // unread bytes are passed on as XML.
            datos.resize(leidos < 0 ? 0 : qsizetype(leidos));
            zip_fclose(f);
        }
    }
    zip_close(archivo);
    return datos;
}

struct Celda
{
    // Set when the cell has no "t" attribute, which in a worksheet means a plain number.
    bool numero = false;
    QString valor;
};

// Row number -> column letter -> cell of a worksheet.
std::map<int, std::map<QString, Celda>> CeldasHoja(const QByteArray &xml)
{
    // Ordered by row number, so a walk over it goes down the sheet and the last total found is the
    // one printed lowest.
    std::map<int, std::map<QString, Celda>> celdas;
    QXmlStreamReader r(xml);
    QString ref;
    Celda c;
    while (!r.atEnd()) {
        r.readNext();
        // A cell is built over several tokens: its start element gives the reference and type and
        // clears the previous value, the inner elements add the text, and its end element stores
        // it.
        if (r.isStartElement() && r.name() == u"c") {
            ref = r.attributes().value(u"r"_s).toString();
            c = { r.attributes().value(u"t"_s).isEmpty(), {} };
        } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            // Appended rather than assigned, because an inline text may be split into several "t"
            // runs. An index into the shared strings is not looked up here and would stay as its
            // number.
            c.valor += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            // Splits a reference such as "E12" into column "E" and row 12; static, so the pattern
            // is built once.
            static const QRegularExpression partes(u"^([A-Z]+)(\\d+)$"_s);
            const auto m = partes.match(ref);
            celdas[m.captured(2).toInt()][m.captured(1)] = c;
        }
    }
    return celdas;
}

} // namespace

// Adds nothing to the fixture; it gives the cash reports a suite name of their own.
class ReportesCajaTest : public ReportesMasTest
{
};

// Sale 101 takes one line plus a line for its second payment, and 102 shows a form of payment
// without a name. The form sums 300 + 250 + 100 make 650, the same as the charged total 600 + 50.
TEST_F(ReportesCajaTest, PaymentFormsListEachChargedSaleWithItsPaymentsAndSumWhatEachFormTook)
{
    struct Caso
    {
        const char *nombre;
        // No value asks for all the forms; a number keeps the payments of that form alone.
        std::optional<int> forma;
        QString texto;
        // Without a form the title keeps two blanks before "Del"; with "TARJETA " there is one,
        // although the text passed ends in a blank.
        QString titulo;
        QStringList lineas; ///< in print order, from the first sale to the last sum
    };
    const Caso casos[] = {
        { "todas las formas", std::nullopt, QString(),
            u"Reporte Por Formas De Pago  Del 09/03/26 00:00:01 Al 10/03/26 23:59:59"_s,
            { u"101 09/03/26 00:00:00 3 A1 ANA RUIZ $500.00 $50.00 $550.00 1 EFECTIVO 300.00"_s,
                u"2 TARJETA 250.00 VISA 1234"_s, u"102 10/03/26 23:59:59 3 A1 MOSTRADOR $100.00 $100.00 8 100.00"_s,
                u"TOTAL $600.00 $50.00 $650.00"_s, u"Total por forma de pago 1 EFECTIVO $300.00"_s,
                u"2 TARJETA $250.00"_s, u"8 $100.00"_s } },
        // With the card only the card payment prints, but the sale's whole amounts are summed.
        { "tarjeta", 2, u"TARJETA "_s,
            u"Reporte Por Formas De Pago TARJETA Del 09/03/26 00:00:01 Al 10/03/26 23:59:59"_s,
            { u"101 09/03/26 00:00:00 3 A1 ANA RUIZ $500.00 $50.00 $550.00 2 TARJETA 250.00 VISA 1234"_s,
                u"TOTAL $500.00 $50.00 $550.00"_s, u"Total por forma de pago 2 TARJETA $250.00"_s } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_TRUE(imprime(TrabajoFormasPago(contexto(), marzo(9), INICIO, marzo(10), FIN, caso.forma, caso.texto)));
        EXPECT_EQ(m_reporte->title, caso.titulo);
        EXPECT_EQ(m_reporte->orientation, Print::Orientation::Landscape);
        // Finds the first expected line as a whole line, skipping whatever heading comes before
        // it. The slice compared from there must match in order and without gaps.
        const qsizetype desde = m_lineas.indexOf(caso.lineas.first());
        // Stops here when the first line is missing, since -1 is no position to slice from.
        ASSERT_GE(desde, 0) << m_lineas.join(u'\n').toStdString();
        EXPECT_EQ(Texto(m_lineas.mid(desde, caso.lineas.size())), Texto(caso.lineas));
    }
    // The cancelled sale, the sale never charged and the next day's sale never show.
    for (const QString &folio : { u"103 "_s, u"104 "_s, u"105 "_s })
        EXPECT_EQ(linea(folio), QString());

    // No payment on the 9th used form 3, so imprime returns false and the job carries the message.
    // That message names the period and not the form.
    const TrabajoReporte vacio = TrabajoFormasPago(contexto(), marzo(9), INICIO, marzo(9), FIN, 3, u"VALES"_s);
    EXPECT_FALSE(imprime(vacio));
    EXPECT_EQ(vacio.mensajeVacio, u"No existen ventas del 09/03/26 00:00:01 al 09/03/26 23:59:59"_s);
}

// Rows are expected newest first, and both totals print even when the kind asked for leaves one of
// them at $0.00.
TEST_F(ReportesCajaTest, ExpensesAndIncomeOfTheWholeDaysByKindWithBothTotals)
{
    struct Caso
    {
        TipoGastos tipo;
        QStringList renglones;
        QString gastos;
        QString ingresos;
    };
    // Stamped at the last second of the range, as the ice expense below is stamped at its first,
    // so both edges are covered.
    const QString papeleria = u"10/03/26 23:59:59 Gasto $40.50 Papelería obs"_s;
    const QString socio = u"10/03/26 10:00:00 Ingreso $500.00 Socio obs"_s;
    const QString hielo = u"09/03/26 00:00:00 Gasto $150.00 Proveedor de hielo obs"_s;
    // The expenses add up to 40.50 + 150.00 = 190.50; the single income gives 500.00.
    const Caso casos[] = {
        { TipoGastos::Gastos, { papeleria, hielo }, u"$190.50"_s, u"$0.00"_s },
        { TipoGastos::Ingresos, { socio }, u"$0.00"_s, u"$500.00"_s },
        { TipoGastos::Ambos, { papeleria, socio, hielo }, u"$190.50"_s, u"$500.00"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(TextoTipoGastos(caso.tipo).toStdString());
        ASSERT_TRUE(imprime(TrabajoGastosIngresos(contexto(), marzo(9), INICIO, marzo(10), FIN, caso.tipo)));
        EXPECT_EQ(m_reporte->title,
            u"Reporte De "_s + TextoTipoGastos(caso.tipo) + u" Del 09/03/26 00:00:01 Al 10/03/26 23:59:59"_s);
        const qsizetype desde = m_lineas.indexOf(caso.renglones.first());
        ASSERT_GE(desde, 0) << m_lineas.join(u'\n').toStdString();
        // Two lines more than the rows, for the two totals that must follow directly after them.
        EXPECT_EQ(Texto(m_lineas.mid(desde, caso.renglones.size() + 2)),
            Texto(caso.renglones
                + QStringList { u"Total Gastos "_s + caso.gastos, u"Total Ingresos "_s + caso.ingresos }));
    }
    // The 9th has an expense but no income, so the period is empty for this kind alone.
    const TrabajoReporte vacio
        = TrabajoGastosIngresos(contexto(), marzo(9), INICIO, marzo(9), FIN, TipoGastos::Ingresos);
    EXPECT_FALSE(imprime(vacio));
    EXPECT_EQ(vacio.mensajeVacio, u"No existen Ingresos del 09/03/26 00:00:01 al 09/03/26 23:59:59"_s);
}

class ReportesCobranzaTest : public ReportesMasTest
{
};

TEST_F(ReportesCobranzaTest, MovementReportsGroupAndSumChargesAndCredits)
{
    struct Caso
    {
        const char *nombre;
        TrabajoReporte trabajo;
        QString titulo;
        QStringList lineas;
    };
    const ContextoReporte c = contexto();
    // The kind passed to TrabajoMovimientosTipo counts from 0 while the printed number counts from
    // 1: passing 7 prints "8 Abono En Otros". The values 8 and 9 stand for every charge and every
    // credit. In the rows below, printed kinds 1 to 4 are charges and 5 to 8 are credits.
    const Caso casos[] = {
        // Cut before the payment of 201: only its charge; customer 0 is reported; customer 9 is
        // not in the catalog, so its header is empty.
        { "estado de cuenta", TrabajoEstadoCuenta(c, marzo(5), 0, 9),
            u"Reporte de estado de cuenta con fecha de corte 05/03/26"_s,
            { u"MOSTRADOR"_s, u"201 01/03/26 N201 1 Cargo En Nota De Venta $500.00 o"_s, u"$500.00 $0.00 $500.00"_s,
                u"204 01/02/26 N204 1 Cargo En Nota De Venta $50.00 o"_s,
                u"204 05/02/26 NC1 7 Abono En Nota De Credito $70.00 o"_s, u"$50.00 $70.00 -$20.00"_s,
                u"TOTAL $550.00 $70.00 $480.00"_s } },
        // A movement dated on the cut date is in.
        { "estado de cuenta al día del abono", TrabajoEstadoCuenta(c, marzo(10), 0, 0),
            u"Reporte de estado de cuenta con fecha de corte 10/03/26"_s,
            { u"MOSTRADOR"_s, u"201 01/03/26 N201 1 Cargo En Nota De Venta $500.00 o"_s,
                u"201 10/03/26 REC1 6 Abono En Efectivo $200.00 o"_s, u"$500.00 $200.00 $300.00"_s,
                u"TOTAL $500.00 $200.00 $300.00"_s } },
        { "por folio", TrabajoMovimientosFolio(c, 201, 202),
            u"Reporte de movimientos por folio, del folio 201 al folio 202"_s,
            { u"201 MOSTRADOR"_s, u"201 01/03/26 N201 1 Cargo En Nota De Venta $500.00 o"_s,
                u"201 10/03/26 REC1 6 Abono En Efectivo $200.00 o"_s, u"$500.00 $200.00 $300.00"_s, u"202 ANA RUIZ"_s,
                u"202 20/03/26 N202 1 Cargo En Nota De Venta $100.00 o"_s,
                u"202 25/03/26 R2 6 Abono En Efectivo $100.00 o"_s, u"$100.00 $100.00 $0.00"_s,
                u"TOTAL $600.00 $300.00 $300.00"_s } },
        // Both ends of the range are whole days: the credits of the 10th and the 18th are in.
        { "todos los abonos", TrabajoMovimientosTipo(c, marzo(10), marzo(18), 9),
            u"Reporte de movimientos x tipo del 10/03/26 al 18/03/26 y movimiento(s) Todos Los Abonos"_s,
            { u"201 0 MOSTRADOR REC1 6 Abono En Efectivo $200.00 o"_s,
                u"205 7 BETO SOLIS CHQ2 5 Abono En Cheque $15.00 o"_s, u"TOTAL $0.00 $215.00 -$215.00"_s } },
        { "todos los cargos", TrabajoMovimientosTipo(c, marzo(15), marzo(17), 8),
            u"Reporte de movimientos x tipo del 15/03/26 al 17/03/26 y movimiento(s) Todos Los Cargos"_s,
            { u"205 7 BETO SOLIS DEV1 2 Cargo En Devolución $10.00 o"_s,
                u"205 7 BETO SOLIS CHQ1 3 Cargo En Cheque Devuelto $20.00 o"_s,
                u"205 7 BETO SOLIS OTR1 4 Cargo En Otros $30.00 o"_s, u"TOTAL $60.00 $0.00 $60.00"_s } },
        { "un tipo", TrabajoMovimientosTipo(c, marzo(1), marzo(31), 7),
            u"Reporte de movimientos x tipo del 01/03/26 al 31/03/26 y movimiento(s) 8 Abono En Otros"_s,
            { u"205 7 BETO SOLIS OTR2 8 Abono En Otros $5.00 o"_s, u"TOTAL $0.00 $5.00 -$5.00"_s } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ASSERT_TRUE(imprime(caso.trabajo));
        EXPECT_EQ(m_reporte->title, caso.titulo);
        // The whole line has to match, so "MOSTRADOR" finds the customer's header and not a line
        // such as "201 MOSTRADOR".
        const qsizetype desde = m_lineas.indexOf(caso.lineas.first());
        ASSERT_GE(desde, 0) << m_lineas.join(u'\n').toStdString();
        EXPECT_EQ(Texto(m_lineas.mid(desde, caso.lineas.size())), Texto(caso.lineas));
    }
}

TEST_F(ReportesCobranzaTest, EmptyRangesGiveTheirMessages)
{
    const ContextoReporte c = contexto();
    // Each range just misses the data: the earliest note, 204, is of 1 February, and the returned
    // cheque charge lies between the 15th and the 17th. The kind 2 passed appears as 3 in its
    // message.
    const std::pair<TrabajoReporte, QString> casos[] = {
        { TrabajoEstadoCuenta(c, QDate(2026, 1, 31), 0, 9),
            u"No hay movimientos de cobranza a la fecha de corte 31/01/26"_s },
        { TrabajoMovimientosFolio(c, 300, 310), u"No hay movimientos de cobranza del folio 300 al folio 310"_s },
        { TrabajoMovimientosTipo(c, marzo(20), marzo(31), 2),
            u"No hay movimientos de cobranza del 20/03/26 al 31/03/26 y movimiento(s) 3 Cargo En Cheque Devuelto"_s },
        { TrabajoAntiguedad(c, marzo(31), 6, 6),
            u"No hay notas de venta con antiguedad de saldos a la fecha de corte 31/03/26"_s },
    };
    for (const auto &[trabajo, mensaje] : casos) {
        SCOPED_TRACE(mensaje.toStdString());
        EXPECT_FALSE(imprime(trabajo));
        EXPECT_EQ(trabajo.mensajeVacio, mensaje);
    }
}

// Needs no database. Each bucket is tried on its last day and on the day after, such as 7 in
// column 0 and 8 in column 1. A note dated on the cut itself, age 0, shares the first column.
TEST(ColumnaAntiguedad, AgeFromTheNoteDateAroundEachBucketEdge)
{
    const QDate corte(2026, 7, 2);
    // Days of age -> column (0 "1 A 7 DIAS" ... 6 "MAS DE 120 DIAS").
    const std::pair<int, int> casos[] = { { 0, 0 }, { 1, 0 }, { 7, 0 }, { 8, 1 }, { 15, 1 }, { 16, 2 }, { 30, 2 },
        { 31, 3 }, { 60, 3 }, { 61, 4 }, { 90, 4 }, { 91, 5 }, { 120, 5 }, { 121, 6 }, { 400, 6 } };
    for (const auto &[dias, columna] : casos) {
        SCOPED_TRACE(dias);
        EXPECT_EQ(ColumnaAntiguedad(corte.addDays(-dias), corte), columna);
    }
}

// The text of a line does not tell which bucket holds the amount: "201 01/03/26 $300.00" reads the
// same under any of them. The column is therefore taken from the placed cells.
TEST_F(ReportesCobranzaTest, AgingPutsEachNotesBalanceAtTheCutUnderItsAge)
{
    // Column of the amount (0 = "1 A 7 DIAS") in the laid-out pages, by folio.
    const auto columnas = [this] {
        std::map<QString, std::pair<int, QString>> porFolio;
        for (int p = 0; p < m_paginas->count(); ++p) {
            for (const Print::PlacedLine &l : m_paginas->at(p).lines) {
                // A note's line has three cells: folio, date and amount. The first two columns are
                // folio and date, so an amount placed in column 4 belongs to bucket 2.
                if (l.part == Print::Part::Body && l.line.style == Print::Style::Detail && l.line.cells.size() == 3)
                    porFolio[l.line.cells[0].text] = { l.line.cells[2].column - 2, l.line.cells[2].text };
            }
        }
        return porFolio;
    };
    struct Caso
    {
        QDate corte;
        std::map<QString, std::pair<int, QString>> notas;
        // The overall balance first, then the seven buckets from newest to oldest.
        QString total;
    };
    // At 31 March, folio 201 is 30 days old (column 2) and 204 is 58 (column 3); 300 + 80 + 40 -
    // 20 gives 400. At 5 March the payment of the 10th does not count yet, so 201 still owes 500.
    // By 2 July, 201 has reached 123 days and 203 has reached 93.
    const Caso casos[] = {
        // 201 charged 500 on 1 March, 200 paid on 10 March; 202 fully paid; 203 dated on the cut;
        // 204 overpaid (listed negative); 205 with every kind.
        { marzo(31),
            { { u"201"_s, { 2, u"$300.00"_s } }, { u"203"_s, { 0, u"$80.00"_s } }, { u"205"_s, { 2, u"$40.00"_s } },
                { u"204"_s, { 3, u"-$20.00"_s } } },
            u"TOTAL $400.00 $80.00 $0.00 $340.00 -$20.00 $0.00 $0.00 $0.00"_s },
        { marzo(5), { { u"201"_s, { 0, u"$500.00"_s } }, { u"204"_s, { 3, u"-$20.00"_s } } },
            u"TOTAL $480.00 $500.00 $0.00 $0.00 -$20.00 $0.00 $0.00 $0.00"_s },
        { QDate(2026, 7, 2),
            { { u"201"_s, { 6, u"$300.00"_s } }, { u"203"_s, { 5, u"$80.00"_s } }, { u"205"_s, { 5, u"$40.00"_s } },
                { u"204"_s, { 6, u"-$20.00"_s } } },
            u"TOTAL $400.00 $0.00 $0.00 $0.00 $0.00 $0.00 $120.00 $280.00"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.corte.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(imprime(TrabajoAntiguedad(contexto(), caso.corte, 0, 9)));
        EXPECT_EQ(columnas(), caso.notas);
        ASSERT_FALSE(m_lineas.isEmpty());
        // The grand total is expected on the next to last line; one more line closes the print.
        EXPECT_EQ(m_lineas.at(m_lineas.size() - 2), caso.total) << m_lineas.join(u'\n').toStdString();
    }
    // Group headers: key and name, the key alone when the customer is not in the catalog.
    ASSERT_TRUE(imprime(TrabajoAntiguedad(contexto(), marzo(31), 0, 9)));
    for (const QString &cabeza : { u"0 MOSTRADOR"_s, u"5 ANA RUIZ"_s, u"7 BETO SOLIS"_s, u"9"_s })
        EXPECT_TRUE(m_lineas.contains(cabeza)) << cabeza.toStdString();
    EXPECT_EQ(linea(u"201 "_s), u"201 01/03/26 $300.00"_s);
}

TEST_F(ReportesCobranzaTest, AgingExportedToExcelKeepsTheAmountsAsNumbers)
{
    // Must come first: it fills the m_paginas and m_reporte that are exported below.
    ASSERT_TRUE(imprime(TrabajoAntiguedad(contexto(), marzo(31), 0, 9)));
    const QString xlsx = QDir(m_dir).filePath(u"antiguedad.xlsx"_s);
    ASSERT_TRUE(Print::exportPages(*m_paginas, *m_reporte, xlsx));
    const auto hoja = CeldasHoja(EntradaZip(xlsx, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(hoja.empty());
    // Folio -> the cells of its row; totals by their first cell.
    std::map<QString, std::map<QString, Celda>> porFolio;
    std::vector<std::map<QString, Celda>> totales;
    for (const auto &[fila, celdas] : hoja) {
        // Rows with nothing in column A are neither notes nor totals.
        const auto a = celdas.find(u"A"_s);
        if (a == celdas.end())
            continue;
        if (a->second.valor == u"TOTAL"_s)
            totales.push_back(celdas);
        else
            porFolio[a->second.valor] = celdas;
    }
    struct Caso
    {
        QString folio;
        QString columna;
        QString valor;
    };
    // A and B hold folio and date, so bucket 0 is column C, bucket 2 is E and bucket 3 is F.
    const Caso casos[] = { { u"201"_s, u"E"_s, u"300"_s }, { u"203"_s, u"C"_s, u"80"_s }, { u"205"_s, u"E"_s, u"40"_s },
        { u"204"_s, u"F"_s, u"-20"_s } };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.folio.toStdString());
        ASSERT_TRUE(porFolio.contains(caso.folio));
        // A missing column makes operator[] insert an empty Celda whose numero is false, so the
        // next check fails for it.
        const Celda &c = porFolio[caso.folio][caso.columna];
        EXPECT_TRUE(c.numero);
        // Compared as numbers, so that "300" and "300.00" count as equal.
        EXPECT_EQ(c.valor.toDouble(), caso.valor.toDouble());
    }
    // Customers 0, 5, 7 and 9 have one total each. The check also guards back(), which needs a
    // vector that is not empty.
    ASSERT_EQ(totales.size(), 5u) << "four customers and the report";
    const auto &general = totales.back();
    EXPECT_TRUE(general.at(u"B"_s).numero);
    // In a total row the overall balance sits in B, under the notes' dates, and the buckets start
    // at C as in the notes.
    EXPECT_EQ(general.at(u"B"_s).valor.toDouble(), 400.0);
    EXPECT_EQ(general.at(u"E"_s).valor.toDouble(), 340.0);
}
