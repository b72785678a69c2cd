/*
 * Checks how a report's query text, period limits, money and date texts, and printed rows are
 * produced. The first tests call pure functions and compare whole strings or limits, while the row
 * tests fill temporary databases and read them back through the functions that feed a print. A
 * print takes its rows in one of two ways: by running a TrabajoReporte's composed query with bound
 * parameters, or by walking an open dataset with its lookups. The period tests share one rule: the
 * start is included and the end is excluded.
 */
#include <gtest/gtest.h>

#include "backoffice/reportes/marcoreporte.h"
#include "platform/fb/dataset.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The period is half open, so a sale exactly at O_Fecfin is outside. A null Flg would also drop
// the row, because the comparison with 2 is then unknown; the sales read through this query are
// therefore inserted with FLG 1.
const ConsultaReporte VENTAS_DISENO { u"Select FOLIO, FEC_HORA, TOTAL From Ventas"_s,
    u"Where FEC_HORA >= :O_Fecini And FEC_HORA < :O_Fecfin And Flg <> 2"_s, u"Order By FEC_HORA"_s };
// Filters start with And because the design's filter line already opens the Where; they cannot
// stand first.
const QString POR_MESERO = u"And MESERO = :O_Mesero"_s;
const QString POR_CLIENTE = u"And CVE_CLI = :O_Cve_Cli"_s;

// Moments are built in UTC, so the expected limits do not move with the time zone of the machine
// running the tests.
QDateTime momento(int dia, QTime hora)
{
    return QDateTime(QDate(2026, 3, dia), hora, Qt::UTC);
}

} // namespace

TEST(ComponeConsulta, ConditionsGoBetweenTheWhereAndTheOrderLineOfEachPrintOnly)
{
    struct Caso
    {
        const char *nombre;
        QStringList condiciones;
        QString esperada;
    };
    // Ends in a line break, so a condition or the order line can be appended directly; the full
    // text has no break after its last line.
    const QString base = VENTAS_DISENO.seleccion + u'\n' + VENTAS_DISENO.filtro + u'\n';
    const Caso casos[] = {
        { "sin filtro", {}, base + VENTAS_DISENO.orden },
        { "un filtro", { POR_MESERO }, base + POR_MESERO + u'\n' + VENTAS_DISENO.orden },
        { "dos filtros", { POR_MESERO, POR_CLIENTE },
            base + POR_MESERO + u'\n' + POR_CLIENTE + u'\n' + VENTAS_DISENO.orden },
        // The next print after one with a filter starts from the design again.
        { "después de uno con filtro", {}, base + VENTAS_DISENO.orden },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(ComponeConsulta(VENTAS_DISENO, caso.condiciones), caso.esperada);
    }
    // RDB$DATABASE holds exactly one row, so the outer select gives one row or none whatever the
    // number of sales. The order line is left out, since order has no bearing on existence.
    EXPECT_EQ(ConsultaExisten(VENTAS_DISENO, { POR_MESERO }),
        u"Select 1 From RDB$DATABASE Where Exists (\n"_s + VENTAS_DISENO.seleccion + u'\n' + VENTAS_DISENO.filtro
            + u'\n' + POR_MESERO + u"\n)"_s);

    // Summed on the server: the group line after the conditions; the existence check asks for a
    // line before grouping, without the sums.
    const ConsultaReporte agrupada { u"Select MESERO, Sum(TOTAL) As TOTAL From Ventas"_s, VENTAS_DISENO.filtro,
        u"Order By MESERO"_s, u"Group By MESERO"_s };
    // The client condition must precede Group By because it belongs to the Where, which picks the
    // rows before they are summed.
    EXPECT_EQ(ComponeConsulta(agrupada, { POR_CLIENTE }),
        agrupada.seleccion + u'\n' + agrupada.filtro + u'\n' + POR_CLIENTE + u"\nGroup By MESERO\nOrder By MESERO"_s);
    // MESERO beside Sum(TOTAL) is valid only with the group line, so once that line goes the
    // select list has to become a plain 1.
    EXPECT_EQ(ConsultaExisten(agrupada, { POR_CLIENTE }),
        u"Select 1 From RDB$DATABASE Where Exists (\nSelect 1 From Ventas\n"_s + agrupada.filtro + u'\n' + POR_CLIENTE
            + u"\n)"_s);
}

TEST(LimitesDias, TheVisibleDefaultsCoverWholeDays)
{
    struct Caso
    {
        const char *nombre;
        QTime horaInicial;
        QTime horaFinal;
        QDateTime desde;
        QDateTime hasta;
    };
    // The end is the chosen second plus one, excluded: 23:59:59 on day 4 gives 00:00:00 on day 5,
    // and 14:15:30.999 loses its fraction and gives 14:15:31. A start of 00:00:01 is taken as
    // midnight, but 00:00:02 stays as written.
    const Caso casos[] = {
        { "horas que muestra el diálogo", QTime(0, 0, 1), QTime(23, 59, 59), momento(2, QTime(0, 0)),
            momento(5, QTime(0, 0)) },
        { "medianoche escrita", QTime(0, 0), QTime(23, 59, 59), momento(2, QTime(0, 0)), momento(5, QTime(0, 0)) },
        { "horas elegidas", QTime(8, 30, 0), QTime(14, 15, 30), momento(2, QTime(8, 30)),
            momento(4, QTime(14, 15, 31)) },
        { "fracciones del selector descartadas", QTime(8, 30, 0, 700), QTime(14, 15, 30, 999), momento(2, QTime(8, 30)),
            momento(4, QTime(14, 15, 31)) },
        { "un segundo después de medianoche", QTime(0, 0, 2), QTime(0, 0, 0), momento(2, QTime(0, 0, 2)),
            momento(4, QTime(0, 0, 1)) },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const LimitesPeriodo limites
            = LimitesDias(QDate(2026, 3, 2), caso.horaInicial, QDate(2026, 3, 4), caso.horaFinal);
        EXPECT_EQ(limites.desde, caso.desde);
        EXPECT_EQ(limites.hasta, caso.hasta);
        // Checked apart because QDateTime equality compares instants, so a value in another time
        // spec could pass the two comparisons above.
        EXPECT_EQ(limites.desde.timeSpec(), Qt::UTC);
    }
    // Without hours the result equals that of the visible defaults. The outer parentheses keep the
    // macro from splitting the braces at their comma.
    EXPECT_EQ(LimitesDias(QDate(2026, 3, 2), QDate(2026, 3, 4)),
        (LimitesPeriodo { momento(2, QTime(0, 0)), momento(5, QTime(0, 0)) }));
    // The last day of a year ends at the first moment of the next.
    EXPECT_EQ(LimitesDias(QDate(2026, 12, 31), QDate(2026, 12, 31)).hasta,
        QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(TextosDinero, FieldsThroughTheMaskAndComputedAmountsInTheCurrencyFormat)
{
    const LocaleFormat mexico;
    const TextosDinero conDecimales(u"S"_s, 2, mexico);
    const TextosDinero sinDecimales(u"N"_s, 0, mexico);
    struct Caso
    {
        const char *nombre;
        // A reference, so both formatters must be declared before the table and outlive it.
        const TextosDinero &textos;
        Fb::Value campo;
        QString esperado;
    };
    // Fb::money counts hundredths: 123450 is 1,234.50, which rounds up to $1,235 without decimals.
    // Null gives an empty text, unlike zero, which prints $0.00.
    const Caso casos[] = {
        { "nulo", conDecimales, Fb::Value(), QString() },
        { "cero", conDecimales, Fb::Value(Fb::money(0)), u"$0.00"_s },
        { "miles", conDecimales, Fb::Value(Fb::money(123456789)), u"$1,234,567.89"_s },
        { "sin decimales", sinDecimales, Fb::Value(Fb::money(123450)), u"$1,235"_s },
        { "negativo", conDecimales, Fb::Value(Fb::money(-5050)), u"-$50.50"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(caso.textos.campo(caso.campo), caso.esperado);
        const Print::Cell celda = caso.textos.celdaCampo(3, caso.campo);
        EXPECT_EQ(celda.text, caso.esperado);
        // The cell keeps its number beside the text except for null, so a zero amount still has a
        // value while a null one has none.
        EXPECT_EQ(celda.number.has_value(), !caso.campo.isNull());
    }
    EXPECT_EQ(conDecimales.calculado(Fb::money(123456)), u"$1,234.56"_s);
    EXPECT_EQ(sinDecimales.calculado(Fb::money(123456)), u"$1,235"_s);
    const Print::Cell suma = conDecimales.celdaCalculada(2, Fb::money(1001));
    EXPECT_EQ(suma.number, Fb::money(1001));
    EXPECT_EQ(suma.kind, Print::NumberKind::Money);
}

TEST(RenglonesDeReporte, ADayRangeHoldsMidnightOfTheFirstDayAndFractionsOfTheLastSecond)
{
    ::Test::TestDatabases db;
    struct Venta
    {
        int folio;
        QDateTime fecHora;
        bool dentro;
    };
    // The rows sit on both sides of each limit. Folio 5, half a second into the last second, would
    // be lost if the end were an inclusive 23:59:59; folio 6 falls exactly on the excluded end.
    const Venta ventas[] = {
        { 1, momento(1, QTime(23, 59, 59, 999)), false },
        { 2, momento(2, QTime(0, 0)), true },
        { 3, momento(3, QTime(12, 0)), true },
        { 4, momento(4, QTime(23, 59, 59)), true },
        { 5, momento(4, QTime(23, 59, 59, 500)), true },
        { 6, momento(5, QTime(0, 0)), false },
    };
    for (const Venta &v : ventas) {
        // The waiter is the folio modulo 2, so even folios belong to waiter 0 and odd ones to
        // waiter 1; the filter check below depends on this split.
        db.datos().execute(u"Insert Into Ventas (FOLIO, FLG, FEC_HORA, TOTAL, MESERO) Values (:F, 1, :T, :TOT, :M)"_s,
            { { u"F"_s, v.folio }, { u"T"_s, v.fecHora }, { u"TOT"_s, Fb::money(100 * v.folio) },
                { u"M"_s, v.folio % 2 } });
    }
    // What the dialog gives with its visible defaults.
    const LimitesPeriodo limites
        = LimitesDias(QDate(2026, 3, 2), HORA_INICIAL_VISIBLE, QDate(2026, 3, 4), HORA_FINAL_VISIBLE);
    TrabajoReporte trabajo;
    trabajo.base = &db.datos();
    trabajo.consulta = VENTAS_DISENO;
    // Names are given in upper case although the query writes O_Fecini and O_Fecfin, so binding
    // has to match them without regard to case.
    trabajo.parametros = { { u"O_FECINI"_s, limites.desde }, { u"O_FECFIN"_s, limites.hasta } };

    // Captures the job by reference: each call runs the query again with the conditions and
    // parameters it holds at that moment.
    const auto folios = [&] {
        std::vector<int> leidos;
        RenglonesDe(trabajo)([&](const Fb::RowView &renglon) {
            leidos.push_back(static_cast<int>(renglon.value(u"FOLIO"_s).toInt()));
            return true;
        });
        return leidos;
    };
    std::vector<int> esperados;
    for (const Venta &v : ventas) {
        if (v.dentro)
            esperados.push_back(v.folio);
    }
    EXPECT_TRUE(ExistenRenglones(trabajo));
    EXPECT_EQ(folios(), esperados);

    // An optional filter is one more condition line with its value bound.
    trabajo.condiciones = { POR_MESERO };
    // Appended last so that the next step can change the waiter through back(). Of the even folios
    // 2, 4 and 6, the last is outside the period, leaving 2 and 4.
    trabajo.parametros.push_back({ u"O_MESERO"_s, 0 });
    EXPECT_EQ(folios(), (std::vector<int> { 2, 4 }));
    // No sale has waiter 7, so the existence check and the reading itself must agree that there is
    // nothing to print.
    trabajo.parametros.back().second = 7;
    EXPECT_FALSE(ExistenRenglones(trabajo));
    EXPECT_TRUE(folios().empty());
}

TEST(TextoFechaReporte, ShortDateAndLongTimeWithoutZoneNorMidnight)
{
    struct Caso
    {
        const char *nombre;
        QLocale locale;
        QDateTime momento;
        bool conHora;
        QString esperado;
    };
    const QLocale mexico(QLocale::Spanish, QLocale::Mexico);
    const QLocale eeuu(QLocale::Spanish, QLocale::UnitedStates);
    // Midnight drops the time even when it is asked for, while one second later prints 00:00:01.
    // The last case has a time but does not ask for it.
    const Caso casos[] = {
        { "fecha y hora", mexico, momento(9, QTime(14, 5, 9)), true, u"09/03/26 14:05:09"_s },
        { "medianoche sin hora", mexico, momento(9, QTime(0, 0)), true, u"09/03/26"_s },
        { "un segundo después", mexico, momento(9, QTime(0, 0, 1)), true, u"09/03/26 00:00:01"_s },
        { "sólo fecha", mexico, momento(9, QTime(14, 5, 9)), false, u"09/03/26"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_EQ(TextoFechaReporte(caso.momento, caso.conHora, caso.locale), caso.esperado);
    }
    // A twelve-hour locale keeps its afternoon mark (its exact text is the locale data's) but no zone.
    const QString tarde = TextoFechaReporte(momento(9, QTime(14, 5, 9)), true, eeuu);
    EXPECT_TRUE(tarde.startsWith(u"9/3/2026 2:05:09 "_s)) << tarde.toStdString();
    // The moment is in UTC, so a zone left in the long time format would show up as this mark.
    EXPECT_FALSE(tarde.contains(u"UTC"_s));
}

TEST(RenglonesDeReporte, AWindowListIsPrintedInItsOrderWithItsLookups)
{
    ::Test::TestDatabases db;
    db.cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (4, 'DIANA')"_s);
    // Inserted out of order, so the expected 30, 20, 10 can come only from the dataset's own
    // order.
    for (int folio : { 30, 10, 20 }) {
        db.datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESERO) Values (:F, 1, :M)"_s,
            { { u"F"_s, folio }, { u"M"_s, folio == 20 ? 9 : 4 } });
    }
    // The lookup keeps a pointer to this dataset, so it is declared first and destroyed after the
    // sales that use it.
    Fb::Dataset meseros(db.cata());
    meseros.setSelectSql(u"Select CLAVE, NOMBRE From Meseros"_s);
    meseros.open();
    Fb::Dataset ventas(db.datos());
    ventas.setSelectSql(u"Select FOLIO, MESERO From Ventas Order By FOLIO Desc"_s);
    // MESERO of the sale is matched with CLAVE of the catalog and yields NOMBRE; the names live in
    // another database, out of reach of a plain join.
    ventas.addLookup({ u"Des_Mesero"_s, &meseros, u"MESERO"_s, u"CLAVE"_s, u"NOMBRE"_s });
    ventas.open();

    QStringList impresos;
    RenglonesDeLista(ventas)([&](const Fb::RowView &renglon) {
        impresos << renglon.value(u"FOLIO"_s).toString() + u' ' + renglon.value(u"DES_MESERO"_s).toString();
        return true;
    });
    // A waiter missing from the catalog leaves the lookup empty.
    EXPECT_EQ(impresos, (QStringList { u"30 DIANA"_s, u"20 "_s, u"10 DIANA"_s }));
}

// A list read by pages prints every row it lists, in its order, however little of it was read
// into memory and wherever a search left it.
TEST(RenglonesDeReporte, AListReadByPagesPrintsEveryRowInItsOrder)
{
    ::Test::TestDatabases db;
    db.cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (4, 'DIANA')"_s);
    for (int folio = 1; folio <= 250; ++folio)
        db.datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESERO) Values (:F, 1, 4)"_s, { { u"F"_s, folio } });
    Fb::Dataset meseros(db.cata());
    meseros.setSelectSql(u"Select CLAVE, NOMBRE From Meseros"_s);
    meseros.open();
    Fb::Dataset ventas(db.datos());
    // There is no Order By here: the order comes from the paging key, FOLIO descending.
    ventas.setSelectSql(u"Select FOLIO, MESERO From Ventas"_s);
    // Pages of 20: folio 3 lies more than five pages past the first, so locating it starts the
    // rows in memory there instead of reading the rows up to it.
    ventas.setPaging({ { u"FOLIO"_s, {}, true } }, 20);
    ventas.addLookup({ u"Des_Mesero"_s, &meseros, u"MESERO"_s, u"CLAVE"_s, u"NOMBRE"_s });
    ventas.open();

    // Prints from the same open dataset on each call and checks the lookup on each row, including
    // rows that were not in memory.
    const auto impresos = [&] {
        QStringList folios;
        RenglonesDeLista(ventas)([&](const Fb::RowView &renglon) {
            EXPECT_EQ(renglon.value(u"DES_MESERO"_s).toString(), u"DIANA"_s);
            folios << renglon.value(u"FOLIO"_s).toString();
            return true;
        });
        return folios;
    };
    QStringList todos;
    for (int folio = 250; folio >= 1; --folio)
        todos << QString::number(folio);

    // Only the first page of the 250 rows is in memory, so a print that walked just the loaded
    // rows would stop at folio 231.
    ASSERT_EQ(ventas.recordCount(), 20);
    EXPECT_EQ(impresos(), todos);
    // A folio far down: the rows in memory start at it.
    ASSERT_TRUE(ventas.locate(u"FOLIO"_s, { Fb::Value(3) }));
    // Asserted, not just expected, because the next comparison proves nothing unless memory really
    // begins past the first row. What remains is folios 3, 2 and 1, yet the print must still begin
    // at 250.
    ASSERT_TRUE(ventas.startsLater());
    ASSERT_EQ(ventas.recordCount(), 3);
    EXPECT_EQ(impresos(), todos);
    // Rows the list reads later are in the print at once.
    db.datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESERO) Values (251, 1, 4)"_s);
    // The new folio is the highest, so it comes first in descending order; the dataset is not
    // reopened before printing.
    todos.prepend(u"251"_s);
    EXPECT_EQ(impresos(), todos);
}
