/*
 * Checks the charging of a sale at three depths. The first tests feed plain values to the rules
 * for payments, change, points and rounding, with no database. The next ones write a sale, run
 * Cobra on it and read the tables back, both when the charge goes through and when it must leave
 * them as they were. The last ones put stations with their own connections on threads started
 * together by a barrier, and compare totals only after the threads are joined. Many expected
 * values come from a customer 1 who starts at 120 points and is the host of customer 3.
 */
#include "tables/cobro/cobro.h"
#include "tables/caja/serviciocaja.h"

#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/acciones/accion.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tables/mesas/accionesmesas.h"
#include "tables/ventas/ventas.h"
#include "tests/tables/ventacobro.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;
using TestCobro::RelojFijo;

namespace {

// The payments must equal total plus tip: to the cent with decimals, in whole units without them,
// where 100.40 counts as 100 and 100.50 as 101. Signs are judged apart from the sum: 150 and -50
// add up to the 100 due and are still refused, as is a tip of -5 on 18 with 13 paid.
TEST(CobroReglas, ChargeConditionAndRefusals)
{
    struct Caso
    {
        const char *nombre;
        const char *total;
        const char *propina;
        std::vector<PagoCobro> pagos;
        // False compares in whole units, true to the cent.
        bool conDecimales;
        ResultadoCobro resultado;
        // Zero-based index in pagos of the payment to blame, -1 when no single one is. In the
        // negative case 150 is row 0 and -50 is row 1.
        int fila;
    };
    const Caso casos[] = {
        { "total 0, every row at 0", "0", "0", { { 1, dec("0"), {} }, { 2, dec("0"), {} } }, true,
            ResultadoCobro::Cobrado, -1 },
        { "10.10 + 20.20 is 30.30 exactly", "30.30", "0", { { 1, dec("10.10"), {} }, { 4, dec("20.20"), {} } }, true,
            ResultadoCobro::Cobrado, -1 },
        { "with decimals 99.99 for 100.00", "100", "0", { { 1, dec("99.99"), {} } }, true, ResultadoCobro::NoCuadra,
            -1 },
        { "without decimals 100 for 100.40", "100.40", "0", { { 1, dec("100"), {} } }, false, ResultadoCobro::Cobrado,
            -1 },
        { "without decimals 100 for 100.50 (rounds to 101)", "100.50", "0", { { 1, dec("100"), {} } }, false,
            ResultadoCobro::NoCuadra, -1 },
        { "without decimals 100.40 for 100", "100", "0", { { 1, dec("100.40"), {} } }, false, ResultadoCobro::Cobrado,
            -1 },
        { "the tip is due too", "200", "20", { { 1, dec("200"), {} } }, true, ResultadoCobro::NoCuadra, -1 },
        { "tip paid", "200", "20", { { 1, dec("150"), {} }, { 3, dec("70"), {} } }, true, ResultadoCobro::Cobrado, -1 },
        { "a negative amount", "100", "0", { { 1, dec("150"), {} }, { 4, dec("-50"), {} } }, true,
            ResultadoCobro::ImporteNegativo, 1 },
        { "a card payment without an observation", "100", "0", { { 1, dec("50"), {} }, { 2, dec("50"), u"  "_s } },
            true, ResultadoCobro::Cobrado, -1 },
        { "a card row of 0 needs none", "100", "0", { { 1, dec("100"), {} }, { 2, dec("0"), {} } }, true,
            ResultadoCobro::Cobrado, -1 },
        { "a card payment with its observation", "100", "0", { { 2, dec("100"), u"VISA 1234"_s } }, true,
            ResultadoCobro::Cobrado, -1 },
        { "a negative tip, even with payments that add up", "18", "-5", { { 1, dec("13"), {} } }, true,
            ResultadoCobro::PropinaNegativa, -1 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Cobro cobro;
        // RevisaCobro receives only the request and the flag, so no sale has to exist under this
        // folio.
        cobro.folio = 7;
        cobro.totalMostrado = dec(c.total);
        cobro.propina = dec(c.propina);
        cobro.pagos = c.pagos;
        const CobroHecho hecho = RevisaCobro(cobro, c.conDecimales);
        EXPECT_EQ(hecho.resultado, c.resultado);
        EXPECT_EQ(hecho.fila, c.fila);
    }
}

// The cash part is what total and tip leave after the forms other than 1, and never drops below 0:
// 190 with 140 on credit leaves 50, while 300 by card for 250 leaves 0. Change is the cash handed
// over less that part, again not below 0, so 200 for 250 gives 0 and not -50.
TEST(CobroReglas, ChangeIsOnlyTheCashToHandBack)
{
    struct Caso
    {
        const char *nombre;
        const char *total;
        const char *propina;
        std::vector<PagoCobro> pagos;
        bool conDecimales;
        // The notes the customer gives, which may differ from the cash row in pagos: 300 handed
        // over for a row of 250.
        const char *entregado;
        const char *enEfectivo; ///< the cash part due
        const char *cambio;
    };
    const Caso casos[] = {
        { "all cash, handed over as due", "250", "0", { { 1, dec("250"), {} }, { 2, dec("0"), {} } }, true, "250",
            "250", "0" },
        { "all cash, 300 handed over", "250", "0", { { 1, dec("250"), {} } }, true, "300", "250", "50" },
        { "card only: nothing in cash", "30", "0", { { 1, dec("0"), {} }, { 2, dec("30"), u"VISA"_s } }, true, "0", "0",
            "0" },
        { "credit 140 + cash 50", "190", "0", { { 1, dec("50"), {} }, { 3, dec("140"), {} } }, true, "50", "50", "0" },
        { "credit 140 + cash 50, 100 handed over", "190", "0", { { 1, dec("50"), {} }, { 3, dec("140"), {} } }, true,
            "100", "50", "50" },
        { "less than due handed over is no change", "250", "0", { { 1, dec("250"), {} } }, true, "200", "250", "0" },
        { "the tip is paid in cash too", "200", "20", { { 1, dec("220"), {} } }, true, "250", "220", "30" },
        { "the tip paid with vouchers", "200", "20", { { 1, dec("200"), {} }, { 4, dec("20"), {} } }, true, "200",
            "200", "0" },
        { "other forms paying more than due leave no cash part", "250", "0", { { 2, dec("300"), u"VISA"_s } }, true,
            "0", "0", "0" },
        { "no decimals: 100.40 is 100 in cash", "100.40", "0", { { 1, dec("100.40"), {} } }, false, "100", "100", "0" },
        { "no decimals: 150.50 is 151, 200 handed over", "150.50", "0", { { 1, dec("150.50"), {} } }, false, "200",
            "151", "49" },
        { "no decimals: card 50.25 of 100.75", "100.75", "0", { { 1, dec("50"), {} }, { 2, dec("50.25"), u"V"_s } },
            false, "100", "51", "49" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cash due does not simply copy the cash row. In the last case that row says 50, but
        // 100.75 less 50.25 by card leaves 50.50, which without decimals is 51.
        const Fb::Decimal enEfectivo = EfectivoDebido(dec(c.total), dec(c.propina), c.pagos, c.conDecimales);
        EXPECT_EQ(enEfectivo, dec(c.enEfectivo));
        // Takes the computed cash part and not the expected one, so a wrong result above usually
        // makes this check fail as well.
        EXPECT_EQ(Cambio(dec(c.entregado), enEfectivo), dec(c.cambio));
    }
}

// Points are the amount divided by the amount per point, kept to two decimals. The amount due is
// total plus tip, rounded to whole units only without decimals.
TEST(CobroReglas, PointsAndAmountDue)
{
    EXPECT_EQ(PuntosDeVenta(dec("250"), dec("100")), dec("2.50"));
    // An amount per point of 0 turns points off; it must be caught before the division.
    EXPECT_EQ(PuntosDeVenta(dec("250"), dec("0")), dec("0"));
    EXPECT_EQ(PuntosDeVenta(dec("100"), dec("30")), dec("3.33")); // a fraction, not truncated to whole points
    // Half a cent and more goes up.
    EXPECT_EQ(PuntosDeVenta(dec("100"), dec("15")), dec("6.67"));
    // 1 / 200 is exactly 0.005, the smallest result that still earns a cent of a point; the next
    // line's 1 / 201 is just under it and earns none.
    EXPECT_EQ(PuntosDeVenta(dec("1"), dec("200")), dec("0.01"));
    EXPECT_EQ(PuntosDeVenta(dec("1"), dec("201")), dec("0"));
    EXPECT_EQ(ImporteDebido(dec("100.40"), dec("0"), false), dec("100"));
    EXPECT_EQ(ImporteDebido(dec("100.50"), dec("0"), false), dec("101"));
    // With decimals the sum stays as it is: 100.49 + 0.01 is 100.50, and not the 101 that the line
    // above gets for the same amount.
    EXPECT_EQ(ImporteDebido(dec("100.49"), dec("0.01"), true), dec("100.50"));
    EXPECT_EQ(MensajeFolioCobrado(12), u"El folio 12 ya fue cobrado ó cancelado, verifique por favor"_s);
}

// Adds to the base fixture only a builder of charge requests, so that each test spells out just
// the folio, total, customer, payments and tip it is about.
class CobroEnBase : public TestCobro::VentaPorCobrar
{
protected:
    // `total` is what the cashier saw on screen and not what the database holds; a test gets
    // TotalCambiado by letting the two differ. It builds a local value and touches no shared
    // state, which lets the threads of the racing tests call it at the same time.
    Cobro cobro(int folio, const char *total, int cliente, std::vector<PagoCobro> pagos, const char *propina = "0")
    {
        Cobro c;
        c.folio = folio;
        c.totalMostrado = dec(total);
        c.cliente = cliente;
        c.mesero = 1;
        c.propina = dec(propina);
        c.personas = 2;
        c.pagos = std::move(pagos);
        return c;
    }
};

// Follows one mixed charge through every table it writes: the sale, its payments, the debt, the
// first movement of that debt and the customer's points. Of 250, 100 is cash and 150 goes on
// credit to customer 2, so only the 150 may show up as debt.
TEST_F(CobroEnBase, CreditOf150With15DaysOnFirstOfMarch)
{
    venta(100, { { "200", true }, { "50", false } });
    const CobroHecho hecho = Cobra(
        m_services, cobro(100, "250", 2, { { 1, dec("100"), {} }, { 2, dec("0"), {} }, { 3, dec("150"), {} } }, "0"));
    // Stops here on a refusal, since the rows read below would not exist.
    ASSERT_EQ(hecho.resultado, ResultadoCobro::Cobrado);
    EXPECT_EQ(hecho.credito, dec("150"));
    EXPECT_EQ(ventaCol(100, "FLG").toInt(), 3);
    // 'S' marks a charged sale that still waits for a cash cut; the racing tests below count these
    // marks and expect none after the last cut.
    EXPECT_EQ(ventaCol(100, "CORTE").toString(), u"S"_s);
    EXPECT_EQ(ventaCol(100, "CVE_CLI").toInt(), 2);
    EXPECT_EQ(ventaCol(100, "MESERO").toInt(), 1);
    EXPECT_EQ(ventaCol(100, "PERSONAS").toInt(), 2);
    // 250 at 100 a point; the part on credit earns points like the cash.
    EXPECT_EQ(ventaCol(100, "PUNTOS").toDecimal(), dec("2.50"));
    EXPECT_EQ(ventaCol(100, "TOTAL").toDecimal(), dec("250"));

    const Fb::RowSet fp
        = s_db->datos().select(u"Select ORDEN, FP, IMPORTE From FP_VENTAS Where FOLIO = 100 Order By ORDEN"_s);
    ASSERT_EQ(fp.size(), 2) << "the row of 0 is not written";
    EXPECT_EQ(fp.value(0, u"FP"_s).toInt(), 1);
    // Credit was the third payment of the request but is stored as number 2: the skipped row of 0
    // leaves no gap in ORDEN.
    EXPECT_EQ(fp.value(1, u"ORDEN"_s).toInt(), 2);
    EXPECT_EQ(fp.value(1, u"FP"_s).toInt(), 3);

    const Fb::RowSet cxc = s_db->datos().select(u"Select * From CXC Where FOLIO = 100"_s);
    ASSERT_EQ(cxc.size(), 1);
    EXPECT_EQ(cxc.value(0, u"TOTAL"_s).toDecimal(), dec("150"));
    EXPECT_EQ(cxc.value(0, u"FECHA"_s).toDate(), QDate(2026, 3, 1));
    // Customer 2 has 15 days of credit, so 1 March becomes 16 March.
    EXPECT_EQ(cxc.value(0, u"FEC_VENC"_s).toDate(), QDate(2026, 3, 16));
    EXPECT_EQ(cxc.value(0, u"SALDO"_s).toDecimal(), dec("150")) << "kept by the database from COBRANZA";
    const Fb::RowSet cob = s_db->datos().select(u"Select * From COBRANZA Where FOLIO = 100"_s);
    ASSERT_EQ(cob.size(), 1);
    EXPECT_EQ(cob.value(0, u"MOVIMIENTO"_s).toInt(), 1);
    EXPECT_EQ(cob.value(0, u"DOCUMENTO"_s).toString(), u"100"_s);
    EXPECT_EQ(cob.value(0, u"IMPORTE"_s).toDecimal(), dec("150"));
    EXPECT_EQ(puntos(2), dec("2.50"));
}

// Customer 3 brings the same points to its host, customer 1, on top of its own: 120 + 2.50 is
// 122.50. Customer 0 earns its points with nothing passed on, so customer 1 stays at 120.
TEST_F(CobroEnBase, PointsToCustomerAndHostOrNone)
{
    struct Caso
    {
        const char *nombre;
        const char *montoPunto;
        int cliente;
        const char *cliente_;
        const char *anfitrion;
    };
    const Caso casos[] = {
        { "250 at 100 a point: 2.50 each to customer 3 and its host 1", "100", 3, "2.50", "122.50" },
        { "MONTO_PUNTO 0: none", "0", 3, "0", "120" },
        { "the general public earns points too", "100", 0, "2.50", "120" },
    };
    int folio = 200;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        s_db->cata().execute(u"Update PARAMETROS Set MONTO_PUNTO = :M"_s, { { u"M"_s, dec(c.montoPunto) } });
        // Puts the balances back before each case: 120 for customer 1 and 0 for the rest. Without
        // it the points of one case would add to the next and the fixed expectations would fail.
        s_db->cata().execute(u"Update CLIENTES Set PUNTOS = Iif(CLAVE = 1, 120, 0)"_s);
        venta(++folio, { { "250", false } });
        const CobroHecho hecho = Cobra(m_services, cobro(folio, "250", c.cliente, { { 1, dec("250"), {} } }));
        ASSERT_EQ(hecho.resultado, ResultadoCobro::Cobrado);
        EXPECT_EQ(puntos(c.cliente), dec(c.cliente_));
        EXPECT_EQ(puntos(1), c.cliente == 1 ? dec(c.cliente_) : dec(c.anfitrion));
    }
}

// A sale with no lines totals 0 and can still be closed: it reaches FLG 3 like any other, but
// payments of 0 leave no rows, the credit row of 0 opens no debt, and the customer stays at 120
// points.
TEST_F(CobroEnBase, ZeroTotalWritesNoPaymentAndNoPoints)
{
    venta(300, {});
    const CobroHecho hecho = Cobra(m_services, cobro(300, "0", 1, { { 1, dec("0"), {} }, { 3, dec("0"), {} } }));
    ASSERT_EQ(hecho.resultado, ResultadoCobro::Cobrado);
    EXPECT_EQ(ventaCol(300, "FLG").toInt(), 3);
    EXPECT_EQ(cuenta("FP_VENTAS", 300), 0);
    EXPECT_EQ(cuenta("CXC", 300), 0);
    EXPECT_EQ(puntos(1), dec("120"));
}

TEST_F(CobroEnBase, ATipWithAThirdDecimalIsCheckedAndStoredAlike)
{
    // The payment must cover the tip as stored; half a cent goes up, as money does elsewhere.
    struct Caso
    {
        const char *propina;
        const char *guardada;
    };
    const Caso casos[] = { { "0.005", "0.01" }, { "0.025", "0.03" }, { "1.004", "1.00" } };
    int folio = 260;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.propina);
        venta(++folio, { { "18", false } });
        // Built from the rounded tip, so the charge passes only if the check rounds in the same
        // way as the column.
        const Fb::Decimal pagado = dec("18") + dec(c.guardada);
        const CobroHecho hecho = Cobra(m_services, cobro(folio, "18", 1, { { 1, pagado, {} } }, c.propina));
        ASSERT_EQ(hecho.resultado, ResultadoCobro::Cobrado);
        EXPECT_EQ(ventaCol(folio, "PROPINA").toDecimal(), dec(c.guardada));
        EXPECT_EQ(s_db->datos()
                      .selectValue(u"Select Sum(IMPORTE) From FP_VENTAS Where FOLIO = :F"_s, { { u"F"_s, folio } })
                      .toDecimal(),
            pagado);
    }
}

// Cobra looks at the sale again when it charges and does not rely on what the dialog read. A sale
// that is charged, cancelled or gone answers YaCobrado; one still open whose lines now add up to
// something else answers TotalCambiado with the new sum, as 250 + 20 = 270. Either way no table
// may change.
TEST_F(CobroEnBase, ASaleChangedElsewhereIsRefusedAndNothingWritten)
{
    struct Caso
    {
        const char *nombre;
        const char16_t *otraEstacion; ///< run on the sale after the dialog read TOTAL 250
        ResultadoCobro resultado;
        const char *totalActual; ///< TotalCambiado: the total the sale has now
    };
    const Caso casos[] = {
        { "charged at another station", u"Update VENTAS Set FLG = 3 Where FOLIO = :F", ResultadoCobro::YaCobrado,
            "0" },
        { "cancelled", u"Update VENTAS Set FLG = 2 Where FOLIO = :F", ResultadoCobro::YaCobrado, "0" },
        { "its lines moved to another sale", u"Update PART_VENTAS Set FOLIO = 999 Where FOLIO = :F",
            ResultadoCobro::TotalCambiado, "0" },
        { "a line added",
            u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
            u"Values (:F, 9, 'CERV01', 1, 20, 20, 0)",
            ResultadoCobro::TotalCambiado, "270" },
        { "deleted", u"Delete From VENTAS Where FOLIO = :F", ResultadoCobro::YaCobrado, "0" },
    };
    int folio = 400;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        venta(++folio, { { "250", false } });
        // The case that moves the lines needs sale 999 to exist first, to receive them; it is the
        // only statement that contains that number.
        if (QString::fromUtf16(c.otraEstacion).contains(u"999"_s))
            venta(999, {});
        s_db->datos().execute(QString::fromUtf16(c.otraEstacion), { { u"F"_s, folio } });
        // Read after the other station's change and before the charge, so the comparison below
        // shows what Cobra did to the sale. It also serves the deleted sale, which reads the same
        // both times.
        const Fb::Value flg = ventaCol(folio, "FLG");
        const CobroHecho hecho
            = Cobra(m_services, cobro(folio, "250", 3, { { 1, dec("100"), {} }, { 3, dec("150"), {} } }));
        EXPECT_EQ(hecho.resultado, c.resultado);
        if (c.resultado == ResultadoCobro::TotalCambiado) {
            EXPECT_EQ(hecho.totalActual, dec(c.totalActual));
            EXPECT_EQ(MensajeCobro(cobro(folio, "250", 3, {}), hecho),
                u"La venta del folio %1 cambió en otra estación, verifique el nuevo total"_s.arg(folio));
        }
        EXPECT_EQ(ventaCol(folio, "FLG"), flg);
        EXPECT_EQ(cuenta("FP_VENTAS", folio), 0);
        EXPECT_EQ(cuenta("CXC", folio), 0);
        EXPECT_EQ(cuenta("COBRANZA", folio), 0);
        // Customer 3 would have earned 2.50, and its host as much; both must keep their starting
        // balance.
        EXPECT_EQ(puntos(3), dec("0"));
        EXPECT_EQ(puntos(1), dec("120"));
        // Removes the moved lines and then the sale that took them, so that later cases find no
        // folio 999.
        s_db->datos().execute(u"Delete From PART_VENTAS Where FOLIO = 999"_s);
        s_db->datos().execute(u"Delete From VENTAS Where FOLIO = 999"_s);
    }
}

/// Two stations, each with its own attachments, charging at the same moment.
struct Estacion
{
    // Opens two connections of its own and takes a copy of the services, which it then points at
    // them. The station must outlive each thread that uses it, because the services hold plain
    // pointers to connections it owns.
    explicit Estacion(const ::Test::TestDatabases &db, Services base)
        : cata(db.connectCata())
        , datos(db.connectDatos())
        , services(base)
    {
        services.cataFIB = cata.get();
        services.datosFIB = datos.get();
        // The copy would otherwise share the base's messages object with the other station's
        // thread.
        services.messages = nullptr;
    }
    // Declared before the services that point to it, and so destroyed after them.
    std::unique_ptr<Fb::Connection> cata;
    std::unique_ptr<Fb::Connection> datos;
    Services services;
};

// Both stations ask for the same 250 at once, with different payments, so the rows left behind
// tell who won. The loser must come back with YaCobrado and add neither payments nor points.
TEST_F(CobroEnBase, TwoStationsChargingOneSaleRecordOneCharge)
{
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const int folio = 500 + vuelta;
        venta(folio, { { "250", false } });
        Estacion a(*s_db, m_services);
        Estacion b(*s_db, m_services);
        // Holds each thread until the other arrives, so that the charges overlap and do not simply
        // run in the order the threads were created.
        std::barrier salida(2);
        CobroHecho ra;
        CobroHecho rb;
        // Retry limits for a locked row. They must outlast the other station's commit: a lock
        // error thrown out of a thread's function would end the whole test program through
        // std::terminate.
        const ReintentosBloqueo paciencia { 12, std::chrono::milliseconds(5) };
        std::thread ta([&] {
            salida.arrive_and_wait();
            ra = Cobra(a.services, cobro(folio, "250", 3, { { 1, dec("250"), {} } }), paciencia);
        });
        std::thread tb([&] {
            salida.arrive_and_wait();
            rb = Cobra(b.services, cobro(folio, "250", 3, { { 1, dec("200"), {} }, { 4, dec("50"), {} } }), paciencia);
        });
        // The results are written by the threads without a lock; joining both first is what makes
        // reading them below valid.
        ta.join();
        tb.join();
        // Adds two comparisons as 0 or 1, so the sum is 1 only when exactly one station charged.
        EXPECT_EQ((ra.resultado == ResultadoCobro::Cobrado) + (rb.resultado == ResultadoCobro::Cobrado), 1);
        EXPECT_EQ((ra.resultado == ResultadoCobro::YaCobrado) + (rb.resultado == ResultadoCobro::YaCobrado), 1);
        // Station a pays with one row of 250, station b with two, 200 and 50. A mixture of the two
        // charges would give another count.
        const int pagos = ra.resultado == ResultadoCobro::Cobrado ? 1 : 2;
        EXPECT_EQ(cuenta("FP_VENTAS", folio), pagos);
        // One win per round adds 2.50 to what earlier rounds left: 2.50 + 2.50 x 0 in the first
        // round, 2.50 + 2.50 x 4 = 12.50 in the last.
        EXPECT_EQ(puntos(3),
            dec("2.50")
                + Fb::Decimal::mulDiv(
                    dec("2.50"), Fb::Decimal::fromInt(vuelta), Fb::Decimal::fromInt(1), 2, Fb::Rounding::HalfUp));
    }
}

// The sales differ, so both charges must succeed; what they contend for is the points of customer
// 3 and of its host. 250 gives 2.50 and 400 gives 4.00, which makes 6.50 and 126.50. If one
// station overwrote the other's balance, one of the two amounts would be missing.
TEST_F(CobroEnBase, TwoStationsChargingOneCustomerAddTheirPoints)
{
    venta(601, { { "250", false } });
    venta(602, { { "400", false } });
    Estacion a(*s_db, m_services);
    Estacion b(*s_db, m_services);
    std::barrier salida(2);
    CobroHecho ra;
    CobroHecho rb;
    const ReintentosBloqueo paciencia { 12, std::chrono::milliseconds(5) };
    std::thread ta([&] {
        salida.arrive_and_wait();
        ra = Cobra(a.services, cobro(601, "250", 3, { { 1, dec("250"), {} } }), paciencia);
    });
    std::thread tb([&] {
        salida.arrive_and_wait();
        rb = Cobra(b.services, cobro(602, "400", 3, { { 1, dec("400"), {} } }), paciencia);
    });
    ta.join();
    tb.join();
    ASSERT_EQ(ra.resultado, ResultadoCobro::Cobrado);
    ASSERT_EQ(rb.resultado, ResultadoCobro::Cobrado);
    EXPECT_EQ(puntos(3), dec("6.50"));
    EXPECT_EQ(puntos(1), dec("126.50"));
}

// Shows that a charge is all or nothing across both databases: the sale, payments and debt belong
// to one, the points to the other, and a failure in the points must take back the rest.
TEST_F(CobroEnBase, AFailureAfterThePaymentsLeavesTheSaleUntouched)
{
    // The host's row is held by another station's open transaction: the points are the last write.
    venta(700, { { "250", false } });
    auto otra = s_db->connectCata();
    Fb::Transaction retiene(*otra);
    // Setting the name to itself changes no data but keeps the row locked for as long as this
    // transaction stays open.
    retiene.execute(u"Update CLIENTES Set NOMBRE = NOMBRE Where CLAVE = 1"_s);
    try {
        // Few and short retries, because the row is not released until the attempt has failed.
        Cobra(m_services, cobro(700, "250", 3, { { 1, dec("100"), {} }, { 3, dec("150"), {} } }),
            ReintentosBloqueo { 2, std::chrono::milliseconds(1) });
        ADD_FAILURE() << "the charge went through a locked row";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    // Ends the lock before the checks; the second charge below can only succeed with the row free.
    retiene.rollback();
    EXPECT_EQ(ventaCol(700, "FLG").toInt(), 1);
    // A mark left here would put a sale that was never charged into the next cut.
    EXPECT_TRUE(ventaCol(700, "CORTE").isNull());
    EXPECT_EQ(cuenta("FP_VENTAS", 700), 0);
    EXPECT_EQ(cuenta("CXC", 700), 0);
    EXPECT_EQ(cuenta("COBRANZA", 700), 0);
    EXPECT_EQ(puntos(3), dec("0"));
    EXPECT_EQ(puntos(1), dec("120"));

    // Once the row is free the same charge goes through.
    EXPECT_EQ(Cobra(m_services, cobro(700, "250", 3, { { 1, dec("100"), {} }, { 3, dec("150"), {} } })).resultado,
        ResultadoCobro::Cobrado);
    EXPECT_EQ(puntos(1), dec("122.50"));
}

// In both attempts the payments match the amount due, 150 - 50 = 100 and 100 - 5 = 95, so only the
// checks on sign can refuse them. The same sale serves twice because the first refusal leaves it
// open.
TEST_F(CobroEnBase, RefusedPaymentsWriteNothing)
{
    venta(800, { { "100", false } });
    const CobroHecho negativo
        = Cobra(m_services, cobro(800, "100", 1, { { 1, dec("150"), {} }, { 4, dec("-50"), {} } }));
    EXPECT_EQ(negativo.resultado, ResultadoCobro::ImporteNegativo);
    // 18.00 charged 13.00 with a tip of -5.00 would be a discount without its right.
    const CobroHecho propina = Cobra(m_services, cobro(800, "100", 1, { { 1, dec("95"), {} } }, "-5"));
    EXPECT_EQ(propina.resultado, ResultadoCobro::PropinaNegativa);
    EXPECT_EQ(MensajeCobro(cobro(800, "100", 1, {}), propina), u"La propina no puede ser negativa"_s);
    EXPECT_EQ(ventaCol(800, "FLG").toInt(), 1);
    EXPECT_EQ(ventaCol(800, "PROPINA").toDecimal(), dec("0"));
    EXPECT_EQ(cuenta("FP_VENTAS", 800), 0);
}

// The form's OBS setting does not make the charge depend on the text: a card payment of 100 with
// no observation is accepted and stored as one row.
TEST_F(CobroEnBase, AnEmptyObservationIsAcceptedForAFormThatAsksForOne)
{
    s_db->cata().execute(u"Update FORMAS_PAGO Set OBS = 'S' Where CLAVE = 2"_s);
    venta(810, { { "100", false } });
    EXPECT_EQ(Cobra(m_services, cobro(810, "100", 1, { { 2, dec("100"), {} } })).resultado, ResultadoCobro::Cobrado);
    EXPECT_EQ(ventaCol(810, "FLG").toInt(), 3);
    EXPECT_EQ(cuenta("FP_VENTAS", 810), 1);
}

} // namespace

// One station charges sales while another cuts the cash over and over: every charged sale lands
// in exactly one cut, with its amount; a cut that meets the other station's commit under way
// waits for it (or is refused as ever), and nobody is told of a half-done operation or an
// unexpected error.
TEST_F(CobroEnBase, CutsRacingChargesLoseNoSaleAndShowNoFault)
{
    Fb::Connection &d = s_db->datos();
    // Empties the cut tables, since the sums at the end read them whole and must count only the
    // cuts of this race.
    for (const char16_t *tabla : { u"CORTES", u"FP_CORTES", u"CORTES_Z", u"FP_CORTES_Z", u"GASTOS_ING" })
        d.execute(u"Delete From "_s + QString::fromUtf16(tabla));
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S', EFECTIVO = 0 Where CLAVE = '1'"_s);
    constexpr int COBROS = 150;
    constexpr int CORTES = 150;
    Estacion cobra(*s_db, m_services);
    Estacion corta(*s_db, m_services);
    // What each station's cashier would read.
    QStringList avisosCobro;
    // Each list and each counter is written by a single thread and read after the joins, so none
    // of them needs a lock.
    QStringList avisosCorte;
    std::barrier salida(2);
    int hechos = 0;
    int cobrados = 0;
    std::thread ta([&] {
        salida.arrive_and_wait();
        for (int i = 0; i < COBROS; ++i) {
            const int folio = 1000 + i;
            // The sale is written through the test's own attachment, which nobody else uses meanwhile.
            venta(folio, { { "10", false } });
            // IntentaAccion hands a failure back as the message a cashier would read, so that one
            // refused charge does not stop the loop. Each attempt thus ends either in `cobrados`
            // or in the list.
            const std::optional<FallaAccion> falla = IntentaAccion(u"No se pudo cobrar la venta"_s, [&] {
                if (Cobra(cobra.services, cobro(folio, "10", 0, { { 1, dec("10"), {} } })).resultado
                    == ResultadoCobro::Cobrado)
                    ++cobrados;
            });
            if (falla)
                avisosCobro << falla->mensaje;
        }
    });
    std::thread tb([&] {
        salida.arrive_and_wait();
        for (int i = 0; i < CORTES; ++i) {
            RelojFijo reloj;
            // Moves the clock one second per round, so that no two cuts carry the same time.
            reloj.ahora = m_reloj.ahora.addSecs(i + 1);
            const std::optional<FallaAccion> falla = IntentaAccion(u"No se pudo hacer el corte de caja"_s, [&] {
                if (HazCorte(*corta.cata, *corta.datos, reloj, {}).resultado == ResultadoCorte::Hecho) {
                    // Counted before the cash is opened again: the cut already exists at that
                    // point, even if the update below fails.
                    ++hechos;
                    // A cut closes the cash, and the next round needs it open to cut again.
                    corta.cata->execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S' Where CLAVE = '1'"_s);
                }
            });
            if (falla)
                avisosCorte << falla->mensaje;
        }
    });
    ta.join();
    tb.join();
    for (const QStringList *avisos : { &avisosCobro, &avisosCorte }) {
        for (const QString &texto : *avisos) {
            // Refusals are allowed in a race; these two words are what gives away a message about
            // a fault.
            EXPECT_FALSE(texto.contains(u"administrador"_s)) << texto.toStdString();
            EXPECT_FALSE(texto.contains(u"inesperado"_s)) << texto.toStdString();
        }
    }
    RelojFijo ultimo;
    // One second after the last possible cut of the loop. This cut collects the sales charged
    // after the other thread had finished cutting.
    ultimo.ahora = m_reloj.ahora.addSecs(CORTES + 1);
    ASSERT_EQ(HazCorte(s_db->cata(), d, ultimo, {}).resultado, ResultadoCorte::Hecho);
    // Counts the whole table, so it relies on the test starting with no charged sales.
    EXPECT_EQ(d.selectValue(u"Select Count(*) From VENTAS Where FLG = 3"_s).toInt(), cobrados);
    // Accounts for all 150 attempts: an answer other than Cobrado that came without a failure
    // message would leave the sum short.
    EXPECT_EQ(cobrados + static_cast<int>(avisosCobro.size()), COBROS);
    EXPECT_EQ(d.selectValue(u"Select Count(*) From VENTAS Where FLG = 3 And CORTE = 'S'"_s).toInt(), 0);
    // A sale left out of the cuts makes this sum too small, and a sale taken by two cuts makes it
    // too large.
    EXPECT_EQ(d.selectValue(u"Select Sum(TOT_FOLIOS) From CORTES"_s).toInt(), cobrados);
    EXPECT_EQ(d.selectValue(u"Select Sum(VENDIDO) From CORTES"_s).toMoney(),
        Fb::Decimal::mulDiv(
            dec("10"), Fb::Decimal::fromInt(cobrados), Fb::Decimal::fromInt(1), 2, Fb::Rounding::HalfUp));
    // The cuts counted by the thread plus the final one.
    EXPECT_EQ(d.selectValue(u"Select Count(*) From CORTES"_s).toInt(), hechos + 1);
}

// Eight stations: one charges, one cancels and joins, one takes withdrawals and opens tables, five
// cut. The cuts' reads meet the others between their two commit phases all the time; that is a
// commit under way, waited out like a lock, never a fault to report.
TEST_F(CobroEnBase, EightStationsRacingEveryCashActionShowNoFault)
{
    Fb::Connection &d = s_db->datos();
    for (const char16_t *tabla : { u"CORTES", u"FP_CORTES", u"CORTES_Z", u"FP_CORTES_Z", u"GASTOS_ING" })
        d.execute(u"Delete From "_s + QString::fromUtf16(tabla));
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S', EFECTIVO = 0 Where CLAVE = '1'"_s);
    // Also the size of the barrier below: with fewer threads than this, those that arrive would
    // wait forever.
    constexpr int ESTACIONES = 8;
    constexpr int VUELTAS = 400;
    std::vector<std::unique_ptr<Estacion>> estaciones;
    for (int i = 0; i < ESTACIONES; ++i)
        estaciones.push_back(std::make_unique<Estacion>(*s_db, m_services));
    // Guards `avisos`, to which all the stations append.
    std::mutex guarda;
    QStringList avisos;
    // Shared by the threads; the atomic increment gives each new sale a folio of its own.
    std::atomic<int> folios { 10000 };
    // One clock for all stations: each round takes its own second, so no two cuts share a time. It
    // starts at 1 so that no cut falls on m_reloj.ahora, the time given to new sales.
    std::atomic<int> segundos { 1 };
    std::barrier salida(ESTACIONES);
    auto intenta = [&](const QString &queFallo, const std::function<void()> &accion) {
        if (const std::optional<FallaAccion> falla = IntentaAccion(queFallo, accion)) {
            const std::lock_guard bloqueo(guarda);
            avisos << falla->mensaje;
        }
    };
    std::vector<std::thread> hilos;
    for (int i = 0; i < ESTACIONES; ++i) {
        // `i` is captured by value because the loop goes on changing it while the threads run; the
        // rest is captured by reference and lives until the joins.
        hilos.emplace_back([&, i] {
            Estacion &e = *estaciones[static_cast<size_t>(i)];
            // A sale of one line of 10 waiting to be charged, written through this station.
            auto nuevaVenta = [&] {
                const int folio = folios++;
                e.datos->execute(u"Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, MESERO, "
                                 u"PROPINA, PERSONAS) Values (:F, 1, 4, 'S', :A, :A, 1, 0, 1)"_s,
                    { { u"F"_s, folio }, { u"A"_s, m_reloj.ahora } });
                e.datos->execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                                 u"PORC_DTOS) Values (:F, 1, 'CERV01', 1, 10, 10, 0, 0)"_s,
                    { { u"F"_s, folio } });
                return folio;
            };
            salida.arrive_and_wait();
            for (int vuelta = 0; vuelta < VUELTAS; ++vuelta) {
                RelojFijo reloj;
                reloj.ahora = m_reloj.ahora.addSecs(segundos++);
                switch (i) {
                case 0:
                    intenta(u"No se pudo cobrar la venta"_s, [&] {
                        // Alternates between customers 0 and 1, so that every other charge
                        // competes with station 1 for the points of customer 1.
                        Cobra(e.services, cobro(nuevaVenta(), "10", vuelta % 2, { { 1, dec("10"), {} } }));
                    });
                    break;
                case 1:
                    intenta(u"No se pudo cancelar la venta"_s, [&] {
                        const int destino = nuevaVenta();
                        if (vuelta % 2 == 0) {
                            // Joins a second sale of 10 into `destino`, which is why the charge
                            // below asks for 20.
                            JuntaVentas(e.services, destino, { nuevaVenta() });
                            Cobra(e.services, cobro(destino, "20", 0, { { 1, dec("20"), {} } }));
                        } else {
                            Cobra(e.services, cobro(destino, "10", 1, { { 1, dec("10"), {} } }));
                            // 3 is the state the cashier would have seen, that of the charged
                            // sale. A cut may take the sale between the charge and this call.
                            CancelaVenta(e.services, destino, 3);
                        }
                    });
                    break;
                case 2:
                    intenta(u"No se pudo guardar el retiro"_s, [&] {
                        if (vuelta % 2 == 0) {
                            GuardaRetiro(*e.cata, *e.datos, reloj, { { 1, dec("1"), {} } });
                        } else if (const AperturaMesa mesa = AbreMesaBar(e.services, 20, 2, reloj.ahora); mesa.folio) {
                            CancelaVenta(e.services, mesa.folio, 0);
                        }
                    });
                    break;
                default:
                    intenta(u"No se pudo hacer el corte de caja"_s, [&] {
                        // Five stations reach this at once. Only the one whose cut was made opens
                        // the cash again.
                        if (HazCorte(*e.cata, *e.datos, reloj, {}).resultado == ResultadoCorte::Hecho)
                            e.cata->execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S' Where CLAVE = '1'"_s);
                    });
                }
            }
        });
    }
    for (std::thread &hilo : hilos)
        hilo.join();
    for (const QString &texto : std::as_const(avisos)) {
        EXPECT_FALSE(texto.contains(u"administrador"_s)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"inesperado"_s)) << texto.toStdString();
    }
    // A cut whose reopening failed leaves the cash closed; the last cut needs it open.
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S' Where CLAVE = '1'"_s);
    RelojFijo ultimo;
    // Takes the next free second, later than any used by the threads.
    ultimo.ahora = m_reloj.ahora.addSecs(segundos++);
    ASSERT_EQ(HazCorte(s_db->cata(), d, ultimo, {}).resultado, ResultadoCorte::Hecho);
    // Every charged sale in exactly one cut.
    EXPECT_EQ(d.selectValue(u"Select Count(*) From VENTAS Where FLG = 3 And CORTE = 'S'"_s).toInt(), 0);
    // A cut stamps its sales with its own FECHA_HORA, so a charged sale whose time matches no cut
    // was missed by all of them. The match is meaningful only because each cut has a second of its
    // own.
    EXPECT_EQ(d.selectValue(u"Select Count(*) From VENTAS V Where V.FLG = 3 And Not Exists "
                            u"(Select 1 From CORTES C Where C.FECHA_HORA = V.FECHA_HORA)"_s)
                  .toInt(),
        0);
}
