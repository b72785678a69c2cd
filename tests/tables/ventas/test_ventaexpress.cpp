/*
 * Follows a counter's express sale from opening until it is charged, closed or cancelled, and
 * checks what each step may still do to it. The state lives in the sale's own row: FLG 0 with MESA
 * and ORDEN null means the counter still owns it, FLG 1 that it waits to be charged, 2 that it is
 * cancelled and 3 that it is charged. Operations are expected to look at that row again and refuse
 * when it has moved on, so the tests alter it by plain SQL between two calls to play another
 * station.
 */
#include "tables/ventas/ventaexpress.h"

#include <gtest/gtest.h>

#include "core/ventas/reglaslinea.h"
#include "tables/cobro/cobro.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

using VentaExpress = SalonMesas;

// Priced at 0, so the tests that scan it turn on whether a line is written and not on its amount.
const ProductoCodigo REFRESCO { u"REFRESCO"_s, u"N"_s, Fb::money(0) };

// Scans one unit and returns the number of the line written, or nothing when the sale is no longer
// the counter's own. VentaLineas::Express is what asks for that ownership.
std::optional<int> escanea(Fb::Connection &cata, Fb::Connection &datos, int folio, const Sys::Clock &reloj)
{
    return AgregaUnidadEscaneada(cata, datos, folio, REFRESCO, reloj, {}, VentaLineas::Express);
}

TEST_F(VentaExpress, OpenedAsTheCountersOwnAndClosedEmptyAsCancelled)
{
    const int folio = AbreVentaExpress(m_services);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_TRUE(venta(folio, "MESA").isNull());
    EXPECT_TRUE(venta(folio, "ORDEN").isNull());
    EXPECT_EQ(venta(folio, "FEC_HORA").toDateTime(), m_reloj.ahora);
    // With no line to keep, closing cancels the sale (FLG 2) instead of leaving an empty one open.
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::Cancelada);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
}

TEST_F(VentaExpress, LinesOnlyWhileTheSaleIsTheCountersOwn)
{
    // Each case breaks one part of the ownership rule: FLG 0, no table, no order name. The first
    // line is written while the sale still qualifies, so the refusals that follow can only come
    // from the change.
    const struct
    {
        const char *caso;
        const char *cambio; // what happened to the sale meanwhile
    } casos[] = {
        { "handed to the charge", "Update Ventas Set FLG = 1, ORDEN = 'Venta Express' Where Folio = :F" },
        { "put on a table", "Update Ventas Set MESA = 4, MESA_ZORVEL = 'S' Where Folio = :F" },
        { "named as an order", "Update Ventas Set ORDEN = 'Orden 1' Where Folio = :F" },
        { "charged", "Update Ventas Set FLG = 3 Where Folio = :F" },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const int folio = AbreVentaExpress(m_services);
        ASSERT_EQ(escanea(s_db->cata(), s_db->datos(), folio, m_reloj), 1);
        s_db->datos().execute(QString::fromLatin1(c.cambio), { { u"F"_s, folio } });
        EXPECT_FALSE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
        EXPECT_FALSE(BorraLineaProducto(s_db->cata(), s_db->datos(), folio, 1, {}, VentaLineas::Express));
        EXPECT_EQ(lineas(folio).size(), 1);
    }
}

TEST_F(VentaExpress, ASaleChargedElsewhereIsNeverEmptied)
{
    const int folio = AbreVentaExpress(m_services);
    ASSERT_TRUE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
    // A close never drops lines: it reports them and leaves the sale open with FLG 0.
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::TieneLineas);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);

    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Venta Express"_s);
    // The handover only takes a sale that is still the counter's own; FLG is already 1 here, so a
    // second one is refused.
    EXPECT_FALSE(PasaACobro(m_services, folio));
    // Another station charges it from its sales-to-charge list.
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, folio } });
    // Taking back works from FLG 1 only. At 3 the sale is charged, and resetting it to 0 would
    // open a paid sale again.
    EXPECT_FALSE(RegresaDeCobro(m_services, folio));
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::YaNoEsPropia);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
    EXPECT_EQ(lineas(folio).size(), 1);
}

TEST_F(VentaExpress, AChargeLeftUndoneGivesTheSaleBack)
{
    const int folio = AbreVentaExpress(m_services);
    // The handover does not ask for lines; this sale is still empty.
    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_TRUE(RegresaDeCobro(m_services, folio));
    // Both FLG and ORDEN have to be reset: with the name left in place the sale would count as an
    // order and the scan below would be refused.
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_TRUE(venta(folio, "ORDEN").isNull());
    EXPECT_TRUE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
    // Handed over again and emptied meanwhile (no line): the close cancels it as it stands.
    s_db->datos().execute(u"Delete From Part_Ventas Where Folio = :F"_s, { { u"F"_s, folio } });
    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::Cancelada);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
}

/// A product at 12.50 that takes a quarter of a lemon per unit.
void papas(Fb::Connection &cata)
{
    // Update Or Insert lets several tests call this on the shared catalogue without a duplicate
    // key, and puts the price back to 12.50.
    cata.execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                 u"Values ('PAPAS', 'Papas a la francesa', 12.50, 'N', 'S') Matching (CLAVE)"_s);
    cata.execute(u"Update Or Insert Into Mat_Prod (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) "
                 u"Values ('PAPAS', 'LIMON', 0.25, 'N') Matching (CLAVE, CLAVE_PROD)"_s);
}

// Comma for decimals and point for thousands, so "1,5" reads as one and a half; puntoDecimal is
// the reverse.
LocaleFormat comaDecimal()
{
    return LocaleFormat { u',', u"."_s, u"$"_s, 0 };
}

LocaleFormat puntoDecimal()
{
    return LocaleFormat { u'.', u","_s, u"$"_s, 0 };
}

TEST_F(VentaExpress, TheQuantityIsReadAsTypedAndTheTotalRoundedOnce)
{
    papas(s_db->cata());
    // Zero and "too small" are different cases: "0,00" counts as nothing typed and becomes one
    // unit, while "0,00001" is a real quantity that would be stored as 0.00 and is refused. The
    // money decimals affect neither the stored quantity nor the line total: 1.5 x 12.50 is kept as
    // 18.75.
    const struct
    {
        const char *caso;
        const char16_t *cantidad;
        bool coma;
        int decimales;
        const char *escrita; ///< nullptr: refused, nothing written
        const char *total;
        QString rechazo;
    } casos[] = {
        { "one and a half under a comma locale", u"1,5", true, 2, "1.50", "18.75", {} },
        { "no money decimals: 2 x 12.50 is 25", u"2", false, 0, "2.00", "25.00", {} },
        { "nothing typed is one unit", u"", true, 2, "1.00", "12.50", {} },
        { "zero typed is one unit", u"0,00", true, 2, "1.00", "12.50", {} },
        { "negative", u"-5", false, 2, nullptr, nullptr, u"La cantidad no puede ser negativa"_s },
        { "a bar code read into the quantity", u"7501000100042", false, 2, nullptr, nullptr,
            u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999"_s },
        { "nothing once stored", u"0,00001", true, 2, nullptr, nullptr,
            u"La cantidad 0,00001 es menor que 0,01, la mínima que se puede registrar"_s },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        m_valores.gNumDecimales = c.decimales;
        // A new sale for each case, so the line counts below start from zero.
        const int folio = AbreVentaExpress(m_services, u"CAJA1"_s);
        const LineaExpress hecho = AgregaLineaExpress(
            m_services, folio, u"PAPAS"_s, QString::fromUtf16(c.cantidad), c.coma ? comaDecimal() : puntoDecimal());
        EXPECT_EQ(hecho.rechazo, c.rechazo);
        // A refused quantity and a lost sale are reported apart; here the sale is still the
        // counter's own.
        EXPECT_FALSE(hecho.yaNoEsPropia);
        const Fb::RowSet l = lineas(folio);
        if (!c.escrita) {
            EXPECT_FALSE(hecho.conse);
            EXPECT_EQ(l.size(), 0);
            continue;
        }
        EXPECT_EQ(hecho.conse, 1);
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(l.value(0, u"CANTIDAD"_s).toDecimal().toString(), QString::fromLatin1(c.escrita));
        EXPECT_EQ(l.value(0, u"PRECIO"_s).toDecimal().toString(), u"12.50"_s);
        EXPECT_EQ(l.value(0, u"TOTAL"_s).toDecimal().toString(), QString::fromLatin1(c.total));
    }
    // A sale taken to be charged meanwhile gets nothing.
    const int folio = AbreVentaExpress(m_services, u"CAJA1"_s);
    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_TRUE(AgregaLineaExpress(m_services, folio, u"PAPAS"_s, u"1"_s, puntoDecimal()).yaNoEsPropia);
    EXPECT_EQ(lineas(folio).size(), 0);
}

TEST_F(VentaExpress, TypedAndScannedLinesArePricedAlikeAndTheChargeRoundsOnce)
{
    // Without money decimals three plates at 12.50 charge 38 (37.50 rounded once), not 3 x 13.
    papas(s_db->cata());
    m_valores.gDecimales = u"N"_s;
    m_valores.gNumDecimales = 0;
    const int folio = AbreVentaExpress(m_services, u"CAJA1"_s);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(AgregaLineaExpress(m_services, folio, u"PAPAS"_s, u"1"_s, puntoDecimal()).conse);
    // Lines and header keep the cents, 3 x 12.50 = 37.50; only ImporteDebido rounds, once, to 38.
    EXPECT_EQ(venta(folio, "TOTAL").toDecimal(), Fb::money(3750));
    EXPECT_EQ(ImporteDebido(venta(folio, "TOTAL").toDecimal(), Fb::money(0), false), Fb::money(3800));

    const ProductoCodigo leido { u"PAPAS"_s, u"N"_s, Fb::money(1250) };
    // Returns 4, the number after the three typed lines. The scanned product carries the same
    // 12.50 as the catalogue, so row 3 can be compared with typed row 0.
    ASSERT_EQ(AgregaUnidadEscaneada(s_db->cata(), s_db->datos(), folio, leido, m_reloj, {}, VentaLineas::Express), 4);
    const Fb::RowSet l = lineas(folio);
    ASSERT_EQ(l.size(), 4);
    for (const char *columna : { "CANTIDAD", "PRECIO", "TOTAL", "DTOS", "PORC_DTOS" }) {
        SCOPED_TRACE(columna);
        const QString c = QString::fromLatin1(columna);
        // The fallback to 0 makes a null discount equal to a zero one.
        EXPECT_EQ(l.value(3, c).toDecimalOr(Fb::money(0)), l.value(0, c).toDecimalOr(Fb::money(0)));
    }
    EXPECT_EQ(venta(folio, "TOTAL").toDecimal(), Fb::money(5000));
}

TEST_F(VentaExpress, ASaleLeftOpenIsFoundByItsStationAndNamedByTheCut)
{
    papas(s_db->cata());
    // Two stations whose programs ended while filling an express sale, and sales that are not such.
    m_reloj.ahora = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const int caja1 = AbreVentaExpress(m_services, u"CAJA1"_s);
    ASSERT_TRUE(AgregaLineaExpress(m_services, caja1, u"PAPAS"_s, u"2"_s, puntoDecimal()).conse);
    m_reloj.ahora = m_reloj.ahora.addSecs(60);
    const int caja2 = AbreVentaExpress(m_services, u"CAJA2"_s);
    // Same station as caja1 but already handed to the charge, so it must be missing from both
    // lists below.
    const int enCobro = AbreVentaExpress(m_services, u"CAJA1"_s);
    ASSERT_TRUE(PasaACobro(m_services, enCobro));
    abreMesa(4, m_reloj.ahora);
    orden(u"Orden 1"_s, 1);

    const std::vector<VentaExpressPendiente> propias = VentasExpressPendientes(m_services, u"CAJA1"_s);
    ASSERT_EQ(propias.size(), 1u);
    EXPECT_EQ(propias[0].folio, caja1);
    EXPECT_EQ(propias[0].total, *Fb::Decimal::parse(u"25"_s));
    ASSERT_EQ(propias[0].lineas.size(), 1u);
    EXPECT_EQ(propias[0].lineas[0].producto, u"Papas a la francesa"_s);
    EXPECT_EQ(propias[0].lineas[0].cantidad, Fb::Decimal::fromInt(2));
    const QString pregunta = PreguntaVentaPendiente(propias[0], 2, puntoDecimal());
    // The text is matched up to "10:00:" and leaves out the seconds that follow.
    EXPECT_TRUE(pregunta.startsWith(u"La venta express folio %1 quedó abierta en esta estación desde el "
                                    u"01/03/2026 10:00:"_s.arg(caja1)))
        << pregunta.toStdString();
    EXPECT_TRUE(pregunta.contains(u"2 Papas a la francesa   $25.00"_s)) << pregunta.toStdString();
    EXPECT_TRUE(VentasExpressPendientes(m_services, u"CAJA3"_s).empty());

    // Takes no station, so it finds both counters' sales; the one of CAJA2 counts although it has
    // no line. The sale being charged, the table and the named order stay out.
    const std::vector<VentaExpressPendiente> todas = VentasExpressAbiertas(s_db->datos());
    ASSERT_EQ(todas.size(), 2u);
    EXPECT_EQ(MensajeExpressAbiertas(todas),
        u"Hay ventas express sin terminar: folio %1 (estación CAJA1), folio %2 (estación CAJA2). Abra «Venta "
        u"express» en esa estación para continuarla y cobrarla o cancelarla, o cancélela desde Ventas."_s.arg(caja1)
            .arg(caja2));
    EXPECT_EQ(MensajeExpressAbiertas({}), QString());
}

TEST_F(VentaExpress, ASaleLeftOpenIsCancelledWithItsMaterialsGivenBack)
{
    papas(s_db->cata());
    s_db->datos().execute(u"Delete From Mov_Inventario"_s);
    const int folio = AbreVentaExpress(m_services, u"CAJA1"_s);
    ASSERT_TRUE(AgregaLineaExpress(m_services, folio, u"PAPAS"_s, u"2"_s, puntoDecimal()).conse);
    ASSERT_TRUE(AgregaLineaExpress(m_services, folio, u"PAPAS"_s, u"1"_s, puntoDecimal()).conse);
    const QString salida = u"Select Count(*) From Mov_Inventario Where CLAVE = 'LIMON' And MOV = '2'"_s;
    // Two lines of the same product share one exit row for the material, so the count is 1 and not
    // 2.
    ASSERT_EQ(s_db->datos().selectValue(salida).toInt(), 1);

    EXPECT_TRUE(CancelaVentaExpress(m_services, folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
    // Here the lines are removed and the exit row goes with them, unlike CancelaVenta, which keeps
    // the lines and writes an entry against the exit.
    EXPECT_EQ(lineas(folio).size(), 0);
    EXPECT_EQ(s_db->datos().selectValue(salida).toInt(), 0);
    EXPECT_TRUE(VentasExpressPendientes(m_services, u"CAJA1"_s).empty());
    // Cancelled, charged or taken meanwhile: nothing more is written.
    EXPECT_FALSE(CancelaVentaExpress(m_services, folio));
    const int cobrada = AbreVentaExpress(m_services, u"CAJA1"_s);
    ASSERT_TRUE(AgregaLineaExpress(m_services, cobrada, u"PAPAS"_s, u"1"_s, puntoDecimal()).conse);
    ASSERT_TRUE(PasaACobro(m_services, cobrada));
    // FLG 1 is enough to refuse: the sale belongs to the charge until RegresaDeCobro gives it
    // back.
    EXPECT_FALSE(CancelaVentaExpress(m_services, cobrada));
    EXPECT_EQ(venta(cobrada, "FLG").toInt(), 1);
    EXPECT_EQ(lineas(cobrada).size(), 1);
}

} // namespace
