/*
 * Checks the rules of an express sale at the level of its functions, with no window. A sale
 * belongs to the counter while FLG is 0 and it has neither table nor order name; handing it to the
 * charge sets FLG 1, cancelling 2, and a finished charge 3. The tests push a sale through these
 * states, partly by plain SQL that stands for another station, and check both the returned result
 * and the stored row.
 */
#include "tables/ventaexpress.h"

#include <gtest/gtest.h>

#include "core/reglaslinea.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

using VentaExpress = SalonMesas;

const ProductoCodigo REFRESCO { u"REFRESCO"_s, u"N"_s, Fb::money(0) };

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
    // With no lines the close marks the sale as cancelled; the row itself stays and can still be
    // read.
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::Cancelada);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
}

TEST_F(VentaExpress, LinesOnlyWhileTheSaleIsTheCountersOwn)
{
    // Each case breaks the ownership rule in its own way, through FLG, MESA or ORDEN; the first
    // changes two of them, just as PasaACobro does.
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
        // A line must exist first; otherwise the refused delete below would prove nothing.
        ASSERT_EQ(escanea(s_db->cata(), s_db->datos(), folio, m_reloj), 1);
        s_db->datos().execute(QString::fromLatin1(c.cambio), { { u"F"_s, folio } });
        EXPECT_FALSE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
        EXPECT_FALSE(BorraLineaProducto(s_db->cata(), s_db->datos(), folio, 1, {}, VentaLineas::Express));
        // Still one line: neither the scan nor the delete wrote anything.
        EXPECT_EQ(lineas(folio).size(), 1);
    }
}

TEST_F(VentaExpress, ASaleChargedElsewhereIsNeverEmptied)
{
    const int folio = AbreVentaExpress(m_services);
    ASSERT_TRUE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
    // Lines block the close, and FLG stays 0, so the sale remains usable.
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::TieneLineas);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);

    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Venta Express"_s);
    // The first call already moved the sale to FLG 1, so it cannot be handed over twice.
    EXPECT_FALSE(PasaACobro(m_services, folio));
    // Another station charges it from its sales-to-charge list.
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, folio } });
    // Going back is refused once FLG is 3; otherwise a charged sale would be opened again.
    EXPECT_FALSE(RegresaDeCobro(m_services, folio));
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::YaNoEsPropia);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
    EXPECT_EQ(lineas(folio).size(), 1);
}

TEST_F(VentaExpress, AChargeLeftUndoneGivesTheSaleBack)
{
    const int folio = AbreVentaExpress(m_services);
    ASSERT_TRUE(PasaACobro(m_services, folio));
    EXPECT_TRUE(RegresaDeCobro(m_services, folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_TRUE(venta(folio, "ORDEN").isNull());
    // The scan works again because the return cleared both the FLG and the order name.
    EXPECT_TRUE(escanea(s_db->cata(), s_db->datos(), folio, m_reloj));
    // Handed over again and emptied meanwhile (no line): the close cancels it as it stands.
    s_db->datos().execute(u"Delete From Part_Ventas Where Folio = :F"_s, { { u"F"_s, folio } });
    ASSERT_TRUE(PasaACobro(m_services, folio));
    // Cancelling works straight from FLG 1, without RegresaDeCobro first, provided there are no
    // lines.
    EXPECT_EQ(CierraVentaExpress(m_services, folio), CierreExpress::Cancelada);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
}

} // namespace
