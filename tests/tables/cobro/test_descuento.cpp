/*
 * Discounts and tips are applied here to sales written into the test database, and the stored rows
 * are then read back and compared. Most discount cases run from one table: each case gets its own
 * sale, applies its steps in order and checks every line and the sale's own totals. Lines are read
 * as text in CONSE order, the same order in which they were inserted, so results and expectations
 * match by index. The other tests cover the gross and rounding helpers, the refusal to touch a
 * charged sale, and tips given as a percentage or as an amount.
 */
#include "tables/cobro/descuento.h"

#include <array>

#include <gtest/gtest.h>

#include "tests/tables/ventacobro.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;

namespace {

class DescuentoEnBase : public TestCobro::VentaPorCobrar
{
protected:
    // Holds borrowed pointers into m_textos, so a Linea is valid only until the next call of
    // lineas() or the end of the fixture.
    struct Linea
    {
        const char *porc;
        const char *dtos;
        const char *total;
    };
    // Reads the lines in two passes: first every column goes into m_textos as text, then each
    // group of three texts becomes one Linea.
    std::vector<Linea> lineas(int folio)
    {
        std::vector<Linea> l;
        const Fb::RowSet filas = s_db->datos().select(
            u"Select PORC_DTOS, DTOS, TOTAL From PART_VENTAS Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
        // Ends the life of whatever an earlier call returned.
        m_textos.clear();
        for (int i = 0; i < filas.size(); ++i) {
            // This order must match the fields of Linea, since the second pass picks them by
            // offset 0, 1 and 2.
            for (const char16_t *c : { u"PORC_DTOS", u"DTOS", u"TOTAL" })
                m_textos.push_back(filas.value(i, QString::fromUtf16(c)).toDecimal().toString().toStdString());
        }
        // The pointers are taken only once m_textos has stopped growing: a push_back that
        // reallocates could move the strings and leave earlier c_str() results dangling. Writing
        // the bound as i + 2 < size also copes with an empty vector, where size - 2 would wrap
        // around.
        for (size_t i = 0; i + 2 < m_textos.size(); i += 3)
            l.push_back({ m_textos[i].c_str(), m_textos[i + 1].c_str(), m_textos[i + 2].c_str() });
        return l;
    }
    std::vector<std::string> m_textos;
};

TEST_F(DescuentoEnBase, PercentageAndAmountOverTimeAndProductLines)
{
    struct Paso
    {
        TipoDescuento tipo;
        const char *valor;
    };
    struct Caso
    {
        const char *nombre;
        std::vector<std::pair<const char *, bool>> venta; ///< gross, time line
        // Applied one after the other to the same sale, so a later step meets the discount left by
        // the earlier one.
        std::vector<Paso> pasos;
        std::vector<std::array<const char *, 3>> esperado; ///< PORC_DTOS, DTOS, TOTAL per line
        const char *totalVenta;
        const char *dtosVenta;
    };
    // An amount is spread over the time lines by their gross. 30 on 80 and 40 is 30 / 120 = 25 %,
    // giving 20 and 10. 10 on 100 and 200 stores 3.33 % on both lines, yet the second gets 6.67
    // and not 6.66, so the parts still add up to 10.
    const Caso casos[] = {
        { "General 10 % on 100 and 50", { { "100", false }, { "50", true } }, { { TipoDescuento::General, "10" } },
            { { "10", "10", "90" }, { "10", "5", "45" } }, "135", "15" },
        { "5 % afterwards works on the gross, not on 90 and 45", { { "100", false }, { "50", true } },
            { { TipoDescuento::General, "10" }, { TipoDescuento::General, "5" } },
            { { "5", "5", "95" }, { "5", "2.50", "47.50" } }, "142.50", "7.50" },
        { "0 % removes it", { { "100", false } }, { { TipoDescuento::General, "10" }, { TipoDescuento::General, "0" } },
            { { "0", "0", "100" } }, "100", "0" },
        { "33.35 at 10 % never drifts a cent", { { "33.35", false } }, { { TipoDescuento::General, "10" } },
            { { "10", "3.34", "30.01" } }, "30.01", "3.34" },
        { "amount 30 on one time line of 120, the product line untouched", { { "120", true }, { "40", false } },
            { { TipoDescuento::TiempoImporte, "30" } }, { { "25", "30", "90" }, { "0", "0", "40" } }, "130", "30" },
        { "amount 30 on time lines of 80 and 40", { { "80", true }, { "40", true } },
            { { TipoDescuento::TiempoImporte, "30" } }, { { "25", "20", "60" }, { "25", "10", "30" } }, "90", "30" },
        { "amount 10 on time lines of 100 and 200 (a third each)", { { "100", true }, { "200", true } },
            { { TipoDescuento::TiempoImporte, "10" } }, { { "3.33", "3.33", "96.67" }, { "3.33", "6.67", "193.33" } },
            "290", "10" },
        { "time percentage 50 leaves the product line", { { "60", true }, { "40", false } },
            { { TipoDescuento::TiempoPorcentaje, "50" } }, { { "50", "30", "30" }, { "0", "0", "40" } }, "70", "30" },
        { "no time lines: both time kinds leave the sale", { { "100", false } },
            { { TipoDescuento::TiempoPorcentaje, "50" }, { TipoDescuento::TiempoImporte, "20" } },
            { { "0", "0", "100" } }, "100", "0" },
        { "time lines of gross 0: an amount writes nothing", { { "0", true }, { "30", false } },
            { { TipoDescuento::TiempoImporte, "20" } }, { { "0", "0", "0" }, { "0", "0", "30" } }, "30", "0" },
    };
    int folio = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh folio per case keeps the lines of one case out of the next.
        ++folio;
        venta(folio, {});
        int conse = 0;
        for (const auto &[bruto, tiempo] : c.venta) {
            // With quantity 1 and no discount, the one bound value serves as both price and total,
            // so it is the gross of the line. The product key alone decides whether the line
            // counts as time.
            s_db->datos().execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                                  u"PORC_DTOS) Values (:F, :C, :P, 1, :T, :T, 0, 0)"_s,
                { { u"F"_s, folio }, { u"C"_s, ++conse }, { u"P"_s, tiempo ? u"TIEMPODEZORVEL"_s : u"CERV01"_s },
                    { u"T"_s, dec(bruto) } });
        }
        // Hecho is expected even where no line changes, as in the cases without time lines or with
        // time lines of gross 0.
        for (const Paso &p : c.pasos)
            EXPECT_EQ(AplicaDescuento(m_services, folio, p.tipo, dec(p.valor)), ResultadoEscritura::Hecho);
        const std::vector<Linea> l = lineas(folio);
        // Stops the test on a wrong count, because the loop below indexes esperado by the lines
        // found.
        ASSERT_EQ(l.size(), c.esperado.size());
        for (size_t i = 0; i < l.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(dec(l[i].porc), dec(c.esperado[i][0]));
            EXPECT_EQ(dec(l[i].dtos), dec(c.esperado[i][1]));
            EXPECT_EQ(dec(l[i].total), dec(c.esperado[i][2]));
        }
        EXPECT_EQ(ventaCol(folio, "TOTAL").toDecimal(), dec(c.totalVenta));
        EXPECT_EQ(ventaCol(folio, "DTOS").toDecimal(), dec(c.dtosVenta));
    }
}

// Gross is the total plus the discount already taken: time is (90 + 10) + 50 + 5 = 155 and
// consumption 18 + 2 = 20. The lower-case key counts as time too.
TEST_F(DescuentoEnBase, GrossOfTimeAndConsumption)
{
    const std::vector<LineaDescuento> l { { 1, u"TIEMPODEZORVEL"_s, dec("90"), dec("10") },
        { 2, u"CERV01"_s, dec("18"), dec("2") }, { 3, u"TIEMPOMESAPLUS"_s, dec("50"), dec("0") },
        { 4, u"tiempodezorvel"_s, dec("5"), dec("0") } };
    const BrutoVenta b = BrutoDe(l);
    EXPECT_EQ(b.tiempo, dec("155")) << "time keys as the time rule knows them";
    EXPECT_EQ(b.consumo, dec("20"));
    // 10 % of 33.35 is 3.335, a tie that rounds away from zero on both sides: 3.34 and -3.34.
    EXPECT_EQ(DescuentoDe(dec("33.35"), dec("10")), dec("3.34"));
    EXPECT_EQ(DescuentoDe(dec("-33.35"), dec("10")), dec("-3.34"));
}

TEST_F(DescuentoEnBase, AChargedSaleIsNeverWritten)
{
    venta(50, { { "100", false } }, 0, "5");
    // Marks the sale as charged behind the functions' back; both must then report it and leave the
    // tip of 5 and the discount of 0 as they were.
    s_db->datos().execute(u"Update VENTAS Set FLG = 3 Where FOLIO = 50"_s);
    EXPECT_EQ(AplicaDescuento(m_services, 50, TipoDescuento::General, dec("10")), ResultadoEscritura::YaCobrado);
    EXPECT_EQ(AplicaPropina(m_services, 50, dec("30")), ResultadoEscritura::YaCobrado);
    EXPECT_EQ(ventaCol(50, "FLG").toInt(), 3);
    EXPECT_EQ(ventaCol(50, "PROPINA").toDecimal(), dec("5"));
    EXPECT_EQ(ventaCol(50, "DTOS").toDecimal(), dec("0"));
}

TEST_F(DescuentoEnBase, TipAsPercentageOrAmount)
{
    venta(60, { { "200", false } });
    EXPECT_EQ(PropinaDePorcentaje(dec("200"), dec("15")), dec("30"));
    EXPECT_EQ(PropinaDePorcentaje(dec("200"), dec("0")), dec("0"));
    EXPECT_EQ(PropinaDePorcentaje(dec("33.35"), dec("10")), dec("3.34"));
    ASSERT_EQ(AplicaPropina(m_services, 60, PropinaDePorcentaje(dec("200"), dec("15"))), ResultadoEscritura::Hecho);
    EXPECT_EQ(ventaCol(60, "PROPINA").toDecimal(), dec("30"));
    // A new tip replaces the old one: 25 after 30 leaves 25, not 55.
    ASSERT_EQ(AplicaPropina(m_services, 60, dec("25")), ResultadoEscritura::Hecho);
    EXPECT_EQ(ventaCol(60, "PROPINA").toDecimal(), dec("25"));
    // A negative tip takes money off the sale: refused, the tip stays.
    EXPECT_EQ(PropinaDePorcentaje(dec("200"), dec("-10")), dec("0"));
    EXPECT_EQ(AplicaPropina(m_services, 60, dec("-5")), ResultadoEscritura::PropinaNegativa);
    // The smallest negative amount in cents, to pin the limit at zero.
    EXPECT_EQ(AplicaPropina(m_services, 60, dec("-0.01")), ResultadoEscritura::PropinaNegativa);
    EXPECT_EQ(ventaCol(60, "PROPINA").toDecimal(), dec("25"));
    EXPECT_EQ(ventaCol(60, "FLG").toInt(), 1);
    // The tip is kept apart from the sale's total, which stays at 200.
    EXPECT_EQ(ventaCol(60, "TOTAL").toDecimal(), dec("200"));
}

// A success has no message, so the text is empty; the folio appears only in the message about a
// charged sale.
TEST(MensajeEscritura, SaysWhyNothingWasWritten)
{
    EXPECT_EQ(MensajeEscritura(7, ResultadoEscritura::Hecho), QString());
    EXPECT_EQ(MensajeEscritura(7, ResultadoEscritura::YaCobrado),
        u"El folio 7 ya fue cobrado ó cancelado, verifique por favor"_s);
    EXPECT_EQ(MensajeEscritura(7, ResultadoEscritura::PropinaNegativa), u"La propina no puede ser negativa"_s);
}

} // namespace
