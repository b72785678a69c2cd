/*
 * Checks how the lines of a sale become the rows of a ticket, and how an amount is written in
 * words, with neither database nor printer. Lines built by linea() go through AgrupaLineas,
 * grouped or not, and the rows are compared with a table of expected ones. The same kind of lines
 * then takes a second path, from an in-memory table through LlenaAgrupado, and both paths must
 * give equal records.
 */
#include "tables/ticket/ticket.h"

#include <gtest/gtest.h>

#include "tables/consumo/consumo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The parse result is dereferenced unchecked, so the text has to be a valid decimal number.
Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

QDateTime a(int h, int m)
{
    return QDateTime(QDate(2026, 3, 14), QTime(h, m), Qt::UTC);
}

// The percentage comes before the discount amount in the parameters but after it in LineaTicket,
// so a call ending in "10", "2" means 10 % and 2.00 off. The total is taken as given, not computed
// from quantity and price. Times left out are null QDateTimes.
LineaTicket linea(const char *cve, const char *cantidad, const char *precio, const char *total, const char *porc = "0",
    const char *dtos = "0", QDateTime ini = {}, QDateTime fin = {}, const char *des = nullptr)
{
    return { QString::fromLatin1(cve), des ? QString::fromLatin1(des) : QString::fromLatin1(cve) + u" DESC"_s,
        dec(cantidad), dec(precio), dec(total), dec(dtos), dec(porc), ini, fin };
}

// An expected row. It has no description and no percentage, so GroupingCases doesn't check those
// two.
struct Fila
{
    const char *cve;
    const char *cantidad;
    const char *precio;
    const char *total;
    const char *dtos;
    QDateTime ini;
    QDateTime fin;
};

TEST(AgrupaLineas, GroupingCases)
{
    // 30 December 1899 is day zero of OLE dates. Qt holds it as a valid date, so isValid() can't
    // tell it from a real start; the cases below expect it to count as no start, yet to come out
    // in the row unchanged.
    const QDateTime cero(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    struct Caso
    {
        const char *nombre;
        bool agrupa;
        std::vector<LineaTicket> lineas;
        std::vector<Fila> filas;
    };
    // Quantities of products add as decimals, those of time as hours.minutes: 0.45 + 0.30 is 75
    // minutes, so 1.15 and not 0.75. A merged row keeps the place, key, price and times of its
    // first line, which is why the two stretches from 17:00 end at 17:45. Two 10 % lines of 18
    // with 2 off become 36 with 4 off.
    const std::vector<Caso> casos = {
        { "'S': one product at 0 % is one row at the first line's price", true,
            { linea("CERV", "1", "20", "20"), linea("CERV", "2", "21", "40"), linea("CERV", "1", "22", "20") },
            { { "CERV", "4", "20", "80", "0", {}, {} } } },
        { "'N': one row per line, in order", false,
            { linea("CERV", "1", "20", "20"), linea("CERV", "2", "21", "40"), linea("CERV", "1", "22", "20") },
            { { "CERV", "1", "20", "20", "0", {}, {} }, { "CERV", "2", "21", "40", "0", {}, {} },
                { "CERV", "1", "22", "20", "0", {}, {} } } },
        { "a line at 10 % stays apart, its discount with it", true,
            { linea("CERV", "1", "20", "20"), linea("CERV", "1", "20", "18", "10", "2"), linea("CERV", "2", "20", "40"),
                linea("CERV", "1", "20", "18", "10", "2") },
            { { "CERV", "3", "20", "60", "0", {}, {} }, { "CERV", "2", "20", "36", "4", {}, {} } } },
        { "product keys compare without regard to case", true,
            { linea("Cerv", "1", "20", "20"), linea("CERV", "1", "20", "20") },
            { { "Cerv", "2", "20", "40", "0", {}, {} } } },
        { "a zero start is no start for products", true,
            { linea("CERV", "1", "20", "20", "0", "0", cero), linea("CERV", "1", "20", "20") },
            { { "CERV", "2", "20", "40", "0", cero, {} } } },
        { "two time lines of one table (split at a band) print apart", true,
            { linea("TIEMPODEZORVEL", "1.10", "60", "70", "0", "0", a(17, 0), a(18, 10)),
                linea("TIEMPODEZORVEL", "0.50", "90", "75", "0", "0", a(18, 10), a(19, 0)) },
            { { "TIEMPODEZORVEL", "1.10", "60", "70", "0", a(17, 0), a(18, 10) },
                { "TIEMPODEZORVEL", "0.50", "90", "75", "0", a(18, 10), a(19, 0) } } },
        { "time lines of one start merge in hours and minutes, not decimals", true,
            { linea("TIEMPODECARAMBO", "0.45", "60", "45", "0", "0", a(17, 0), a(17, 45)),
                linea("tiempodecarambo", "0.30", "60", "30", "0", "0", a(17, 0), a(17, 30)) },
            { { "TIEMPODECARAMBO", "1.15", "60", "75", "0", a(17, 0), a(17, 45) } } },
        { "time lines without a start never become one", true,
            { linea("TIEMPODEDOMINO", "0.45", "60", "45"), linea("TIEMPODEDOMINO", "0.30", "60", "30") },
            { { "TIEMPODEDOMINO", "0.45", "60", "45", "0", {}, {} },
                { "TIEMPODEDOMINO", "0.30", "60", "30", "0", {}, {} } } },
        { "nor with the zero start", true,
            { linea("TIEMPOMESAPLUS", "0.45", "60", "45", "0", "0", cero),
                linea("TIEMPOMESAPLUS", "0.30", "60", "30", "0", "0", cero) },
            { { "TIEMPOMESAPLUS", "0.45", "60", "45", "0", cero, {} },
                { "TIEMPOMESAPLUS", "0.30", "60", "30", "0", cero, {} } } },
        { "a time line with a start and one without", true,
            { linea("TIEMPODEZORVEL", "1.00", "60", "60", "0", "0", a(17, 0), a(18, 0)),
                linea("TIEMPODEZORVEL", "0.20", "60", "20") },
            { { "TIEMPODEZORVEL", "1.00", "60", "60", "0", a(17, 0), a(18, 0) },
                { "TIEMPODEZORVEL", "0.20", "60", "20", "0", {}, {} } } },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::vector<LineaTicket> filas = AgrupaLineas(c.lineas, c.agrupa);
        // Stops here on a wrong count, because the loop reads c.filas by the index of filas.
        ASSERT_EQ(filas.size(), c.filas.size());
        for (size_t i = 0; i < filas.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(filas[i].cveProd, QString::fromLatin1(c.filas[i].cve));
            EXPECT_EQ(filas[i].cantidad, dec(c.filas[i].cantidad)) << filas[i].cantidad.toString().toStdString();
            EXPECT_EQ(filas[i].precio, dec(c.filas[i].precio));
            EXPECT_EQ(filas[i].total, dec(c.filas[i].total));
            EXPECT_EQ(filas[i].dtos, dec(c.filas[i].dtos));
            EXPECT_EQ(filas[i].fecIni, c.filas[i].ini);
            EXPECT_EQ(filas[i].fecFin, c.filas[i].fin);
        }
    }
}

TEST(AgrupaLineas, DescriptionsCutToTwentyCharacters)
{
    // The expected text is the first 20 of the 35 characters, and its last one is the space after
    // CACAHUATE: the cut doesn't trim.
    const LineaTicket larga = linea("LARGO", "1", "5", "5", "0", "0", {}, {}, "BOTANA DE CACAHUATE JAPONES GRANDE.");
    ASSERT_EQ(larga.desProd.size(), 35);
    for (bool agrupa : { true, false }) {
        const std::vector<LineaTicket> filas = AgrupaLineas({ larga, larga }, agrupa);
        ASSERT_FALSE(filas.empty());
        EXPECT_EQ(filas[0].desProd, u"BOTANA DE CACAHUATE "_s);
    }
}

TEST(LineasTicket, TheGroupedViewWritesTheTicketsRows)
{
    // The sale's lines as the consumption screen reads them.
    Fb::MemTable lineas({ { u"CVE_PROD"_s, Fb::MemTable::Tipo::Texto, 15 },
        { u"Des_Prod"_s, Fb::MemTable::Tipo::Texto, 40 }, { u"CANTIDAD"_s, Fb::MemTable::Tipo::Numero },
        { u"PRECIO"_s, Fb::MemTable::Tipo::Numero }, { u"TOTAL"_s, Fb::MemTable::Tipo::Numero },
        { u"DTOS"_s, Fb::MemTable::Tipo::Numero }, { u"PORC_DTOS"_s, Fb::MemTable::Tipo::Numero },
        { u"FEC_INI"_s, Fb::MemTable::Tipo::FechaHora }, { u"FEC_FIN"_s, Fb::MemTable::Tipo::FechaHora } });
    lineas.open();
    // "cerv" joins the first CERV although a discounted line lies between them, so four lines give
    // three rows: CERV with 3, CERV at 10 %, and the time.
    std::vector<LineaTicket> vendidas = { linea("CERV", "1", "20", "20"), linea("CERV", "1", "20", "18", "10", "2"),
        linea("cerv", "2", "20", "40"), linea("TIEMPODEZORVEL", "1.10", "60", "70", "0", "0", a(17, 0), a(18, 10)) };
    for (const LineaTicket &l : vendidas) {
        lineas.append();
        lineas.setValue(u"CVE_PROD"_s, l.cveProd);
        lineas.setValue(u"Des_Prod"_s, l.desProd);
        lineas.setValue(u"CANTIDAD"_s, l.cantidad);
        lineas.setValue(u"PRECIO"_s, l.precio);
        lineas.setValue(u"TOTAL"_s, l.total);
        lineas.setValue(u"DTOS"_s, l.dtos);
        lineas.setValue(u"PORC_DTOS"_s, l.porcDtos);
        // An absent time goes in as a null value, so LlenaAgrupado meets nulls where AgrupaLineas
        // meets invalid QDateTimes; the rows must still match.
        lineas.setValue(u"FEC_INI"_s, l.fecIni.isValid() ? Fb::Value(l.fecIni) : Fb::Value());
        lineas.setValue(u"FEC_FIN"_s, l.fecFin.isValid() ? Fb::Value(l.fecFin) : Fb::Value());
        lineas.post();
    }
    Fb::MemTable agrupado(CamposDatos());
    LlenaAgrupado(agrupado, lineas);
    Fb::MemTable ticket(CamposDatos());
    LlenaLineasTicket(ticket, AgrupaLineas(vendidas, true));

    ASSERT_EQ(agrupado.recordCount(), 3);
    ASSERT_EQ(ticket.recordCount(), agrupado.recordCount());
    for (int i = 0; i < ticket.recordCount(); ++i) {
        SCOPED_TRACE(i);
        // Walks the field list itself, so a field added to CamposDatos is compared as well.
        for (const Fb::MemTable::Campo &c : CamposDatos())
            EXPECT_EQ(agrupado.valueAt(i, c.nombre), ticket.valueAt(i, c.nombre)) << c.nombre.toStdString();
    }
    // The discounted row shows the amount before its discount.
    EXPECT_EQ(agrupado.valueAt(1, u"Importe"_s).toDecimal(), dec("20"));
    // 18 is the line's own total; the 20 above is that plus the 2 of discount.
    EXPECT_EQ(agrupado.valueAt(1, u"Total"_s).toDecimal(), dec("18"));
}

TEST(CantidadEnLetra, WordsOfTheWholePartAndCentsOverOneHundred)
{
    struct Caso
    {
        const char *importe;
        const char16_t *letra;
    };
    // The amount is rounded to cents before it is split, so 21.995 becomes 22.00 and the words
    // move on to VEINTIDOS. Cents take two digits, as in 07, and a zero whole part is written
    // CERO.
    const Caso casos[] = {
        { "1234.5", u"UN MIL DOSCIENTOS TREINTA Y CUATRO 50/100" },
        { "0", u"CERO 00/100" },
        { "0.07", u"CERO 07/100" },
        { "100.00", u"CIEN 00/100" },
        { "21.995", u"VEINTIDOS 00/100" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.importe);
        EXPECT_EQ(CantidadEnLetra(dec(c.importe)), QString::fromUtf16(c.letra));
    }
}

} // namespace
