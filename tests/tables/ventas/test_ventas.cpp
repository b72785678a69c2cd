/*
 * Checks what can happen to a sale once it has lines: cancelling it, joining several into one,
 * splitting one and re-opening one as a named order. The calls are expected to compare the sale
 * with what the caller last saw, refuse if another station changed it, and otherwise write
 * everything or nothing across the rows involved. Stock is followed through movements: entrada
 * reads what came back under a concept such as "Canc. Folio 10", and existencia gives the balance
 * that results. Extra connections from s_db play the other stations.
 */
#include "tables/ventas/ventas.h"

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "core/ventas/reglaslinea.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/separacion.h"
#include "tests/tables/ventasprueba.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;

namespace {

class Cancelacion : public TestVentas::ConInventario
{
protected:
    /// Sale 10: REFRESCO 2 and 3 (100), MOJITO 4 (200) whose lines took 1 LIMON (the recipe of
    /// then, 0.25 each), and a time line; charged to customer 3 (host 1) on credit, 100 of the
    /// note already paid. 3 points each to customer 3 and host 1.
    void ventaCobrada()
    {
        // Written as waiting (FLG 1), the state in which Cobra takes a sale.
        cabecera(10, 1);
        // REFRESCO is on two lines, 2 + 3 = 5 units, to show later that a cancellation adds them
        // into one movement. The totals 40 + 200 + 60 + 0 make the 300 charged below.
        linea(10, 1, "REFRESCO", "2", "40");
        linea(10, 2, "MOJITO", "4", "200");
        linea(10, 3, "REFRESCO", "3", "60");
        linea(10, 4, "TIEMPODEZORVEL", "1.00", "0", m_reloj.ahora.addSecs(-3600), m_reloj.ahora);
        // The exit is written by hand because its quantity must differ from the catalogue's
        // recipe: 4 MOJITO at 0.25 took 1 LIMON. The folio in the concept is what ties it to the
        // sale.
        s_db->datos().execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                              u"Values ('LIMON', '2', 'Mat. Prima. Folio 10', :F, 1)"_s,
            { { u"F"_s, m_reloj.ahora.date() } });
        Cobro cobro;
        cobro.folio = 10;
        cobro.totalMostrado = dec("300");
        cobro.cliente = 3;
        cobro.mesero = 1;
        cobro.propina = dec("0");
        // The whole total goes on credit, so the note starts at 300.
        cobro.pagos = { { FP_CREDITO, dec("300"), {} } };
        ASSERT_EQ(Cobra(m_services, cobro).resultado, ResultadoCobro::Cobrado);
        // This payment of 100 brings the note's SALDO down to 200, the balance the cancellation
        // has to deal with.
        s_db->datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) "
                              u"Values (10, 6, 'R-1', :F, 100)"_s,
            { { u"F"_s, m_reloj.ahora.date() } });
    }
    Fb::Decimal saldoNota(int folio)
    {
        return s_db->datos()
            .selectValue(u"Select SALDO From CXC Where FOLIO = :F"_s, { { u"F"_s, folio } })
            .toMoneyOr(Fb::money(0));
    }

    /// Everything a cancellation may write, to compare before and after a refusal.
    struct Foto
    {
        int flg = 0;
        int movimientos = 0;
        int cobranza = 0;
        int inventario = 0;
        Fb::Decimal puntos1, puntos3;
        // Compares member by member, so a field added to the snapshot takes part without further
        // code.
        bool operator==(const Foto &) const = default;
    };
    // The values must stay in the order in which Foto declares its members, since they are matched
    // by position.
    Foto foto()
    {
        return { static_cast<int>(ventaCol(10, "FLG").toInt()), filas("MOV_INVENTARIO"), filas("COBRANZA"),
            filas("INVENTARIO"), puntos(1), puntos(3) };
    }
};

TEST_F(Cancelacion, AChargedCreditSaleGivesBackStockMaterialsDebtAndPoints)
{
    ventaCobrada();
    // Today's recipe differs from the one the sale was made with.
    s_db->cata().execute(u"Update MAT_PROD Set CANTIDAD = 2 Where CLAVE = 'MOJITO'"_s);
    // Nothing was ever taken into stock, so the balances are just what went out: 2 + 3 REFRESCO
    // and 1 LIMON.
    EXPECT_EQ(existencia("REFRESCO"), dec("-5"));
    EXPECT_EQ(existencia("LIMON"), dec("-1"));
    EXPECT_EQ(saldoNota(10), dec("200"));
    // 300 at one point per 100 gives 3 points to the customer and 3 more to the host, who goes
    // from 120 to 123.
    EXPECT_EQ(puntos(3), dec("3"));
    EXPECT_EQ(puntos(1), dec("123"));

    // The last argument is the state the caller saw on screen. The result counts movements, one
    // for REFRESCO and one for LIMON, and reports the customer's 3 points without adding the
    // host's.
    const CancelacionHecha hecho = CancelaVenta(m_services, 10, FLG_COBRADA);
    EXPECT_EQ(hecho.resultado, ResultadoCancelacion::Cancelada);
    EXPECT_EQ(hecho.entradas, 2);
    EXPECT_EQ(hecho.saldo, dec("200"));
    EXPECT_EQ(hecho.puntos, dec("3"));

    EXPECT_EQ(ventaCol(10, "FLG").toInt(), FLG_CANCELADA);
    EXPECT_EQ(entrada("REFRESCO", u"Canc. Folio 10"_s), dec("5")) << "two lines of one product, one movement";
    EXPECT_EQ(entrada("LIMON", u"Canc. Folio 10"_s), dec("1")) << "as the sale's exit took it, not 4 × 2";
    EXPECT_FALSE(entrada("MOJITO", u"Canc. Folio 10"_s)) << "not storable";
    EXPECT_FALSE(entrada("TIEMPODEZORVEL", u"Canc. Folio 10"_s));
    EXPECT_EQ(existencia("REFRESCO"), dec("0"));
    EXPECT_EQ(existencia("LIMON"), dec("0"));
    EXPECT_EQ(filas("INVENTARIO"), 2) << "stock rows made for what was given back";
    EXPECT_EQ(saldoNota(10), dec("0"));
    // The cancelling movement covers the unpaid 200 and not the original 300, so the payment of
    // 100 stays on record: 300 - 100 - 200 = 0.
    EXPECT_EQ(s_db->datos()
                  .selectValue(u"Select IMPORTE From COBRANZA Where FOLIO = 10 And MOVIMIENTO = 7 "
                               u"And DOCUMENTO = 'CANCELACION'"_s)
                  .toMoney(),
        dec("200"));
    EXPECT_EQ(puntos(3), dec("0"));
    EXPECT_EQ(puntos(1), dec("120")) << "the host's points go too";
    EXPECT_EQ(ventaCol(10, "TOTAL").toDecimal(), dec("300")) << "lines and totals stay";
}

TEST_F(Cancelacion, AnOpenSaleReturnsItsStockAndTouchesNoReceivable)
{
    cabecera(11, FLG_ABIERTA);
    linea(11, 1, "REFRESCO", "2", "40");
    // An uncharged sale has no note, so the balance reported is zero and only stock moves: 2 went
    // out and 2 come back.
    const CancelacionHecha hecho = CancelaVenta(m_services, 11, FLG_ABIERTA);
    EXPECT_EQ(hecho.resultado, ResultadoCancelacion::Cancelada);
    EXPECT_TRUE(hecho.saldo.isZero());
    EXPECT_EQ(existencia("REFRESCO"), dec("0"));
    EXPECT_EQ(filas("COBRANZA"), 0);
}

TEST_F(Cancelacion, RefusedWhenTheSaleIsNoLongerAsShownAndNothingWritten)
{
    struct Caso
    {
        const char *nombre;
        // Runs after the sale is charged and before the cancellation under test.
        std::function<void()> antes;
        // The state passed as seen decides the answer: a sale shown as cancelled gives YaCancelada
        // even though its row says charged, while any other mismatch with the row gives Cambiada.
        int mostrado;
        ResultadoCancelacion esperado;
    };
    const Caso casos[] = {
        { "cancelled twice",
            [this] { ASSERT_EQ(CancelaVenta(m_services, 10, FLG_COBRADA).resultado, ResultadoCancelacion::Cancelada); },
            FLG_COBRADA, ResultadoCancelacion::Cambiada },
        { "charged elsewhere after the list showed it waiting", [] {}, FLG_CERRADA, ResultadoCancelacion::Cambiada },
        { "shown cancelled", [] {}, FLG_CANCELADA, ResultadoCancelacion::YaCancelada },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // The loop runs inside one test, so the fixture is reset by hand to let sale 10 be written
        // again.
        SetUp();
        ventaCobrada();
        caso.antes();
        // Taken after the case's own step, so the writes of a first cancellation belong to the
        // baseline.
        const Foto antes = foto();
        EXPECT_EQ(CancelaVenta(m_services, 10, caso.mostrado).resultado, caso.esperado);
        EXPECT_EQ(foto(), antes);
    }
}

TEST_F(Cancelacion, AFailureHalfWayLeavesBothDatabasesAsTheyWere)
{
    ventaCobrada();
    // The trigger and exception are created through the owner's connection and not through the one
    // the program uses.
    auto dueno = s_db->connectDatosAsOwner();
    dueno->execute(u"Create Exception E_PRUEBA_CANCELA 'prueba'"_s);
    // Only movement 7, the one a cancellation writes, is made to fail; the charge and the payment
    // use other rows and have already gone through.
    dueno->execute(u"Create Trigger T_PRUEBA_CANCELA For COBRANZA Before Insert As Begin "
                   u"If (New.MOVIMIENTO = 7) Then Exception E_PRUEBA_CANCELA; End"_s);
    const Foto antes = foto();
    // Not an ASSERT on purpose of cleanup: the drops below must run even when nothing is thrown,
    // as later tests share these databases.
    EXPECT_THROW(CancelaVenta(m_services, 10, FLG_COBRADA), Fb::Error);
    // The trigger uses the exception, so it has to be dropped first.
    dueno->execute(u"Drop Trigger T_PRUEBA_CANCELA"_s);
    dueno->execute(u"Drop Exception E_PRUEBA_CANCELA"_s);
    EXPECT_EQ(foto(), antes) << "the sale, the stock and the points of the other database stay";
    EXPECT_EQ(existencia("REFRESCO"), dec("-5"));
}

class Junta : public TestVentas::ConInventario
{
protected:
    // Start and end hang on the test clock, so the same times can be computed again when the
    // copied line is checked.
    QDateTime inicio() const { return m_reloj.ahora.addSecs(-7200); }
    QDateTime fin() const { return m_reloj.ahora.addSecs(-3600); }
    /// Target 20 (two lines, tip 10) and sales 21 (REFRESCO 2 and 3, tip 5), 22 (a time line,
    /// no tip) and 23 (MOJITO, tip 7.50), all waiting.
    void ventas()
    {
        cabecera(20, 1, "10");
        linea(20, 1, "CERV01", "1", "20");
        linea(20, 2, "CERV01", "1", "20");
        cabecera(21, 1, "5");
        linea(21, 1, "REFRESCO", "2", "40");
        linea(21, 2, "REFRESCO", "3", "60");
        cabecera(22, 1);
        linea(22, 1, "TIEMPODEZORVEL", "1.00", "90", inicio(), fin());
        cabecera(23, 1, "7.50");
        linea(23, 1, "MOJITO", "1", "50");
    }
    // Sorted by CONSE because the tests read the rows by position.
    Fb::RowSet lineas(int folio)
    {
        return s_db->datos().select(
            u"Select CONSE, CVE_PROD, CANTIDAD, FEC_INI, FEC_FIN From PART_VENTAS Where FOLIO = :F Order By CONSE"_s,
            { { u"F"_s, folio } });
    }
};

TEST_F(Junta, ThreeSalesWithTipsAndTimeLinesCommitTogether)
{
    ventas();
    // The folios are given out of order on purpose of the check below: lines are expected in folio
    // order 21, 22, 23. The result counts only what was brought in, 2 + 1 + 1 lines and tips of 5
    // + 0 + 7.50 = 12.50.
    const JuntaHecha hecho = JuntaVentas(m_services, 20, { 23, 21, 22 });
    ASSERT_EQ(hecho.resultado, ResultadoJunta::Juntada);
    EXPECT_EQ(hecho.lineas, 4);
    EXPECT_EQ(hecho.propina, dec("12.50"));

    const Fb::RowSet l = lineas(20);
    ASSERT_EQ(l.size(), 6);
    const char *productos[] = { "CERV01", "CERV01", "REFRESCO", "REFRESCO", "TIEMPODEZORVEL", "MOJITO" };
    for (int i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l.value(i, u"CONSE"_s).toInt(), i + 1) << "numbered after the target's last, in folio order";
        EXPECT_EQ(l.value(i, u"CVE_PROD"_s).toString(), QString::fromLatin1(productos[i]));
    }
    EXPECT_EQ(l.value(4, u"FEC_INI"_s).toDateTime(), inicio()) << "a time line keeps its start";
    EXPECT_EQ(l.value(4, u"FEC_FIN"_s).toDateTime(), fin());
    // 40 of its own plus 100, 90 and 50 from the joined sales.
    EXPECT_EQ(ventaCol(20, "TOTAL").toDecimal(), dec("280"));
    EXPECT_EQ(ventaCol(20, "PROPINA").toDecimal(), dec("22.50")) << "the joined sales' tips carried";
    EXPECT_EQ(ventaCol(20, "FLG").toInt(), FLG_CERRADA);
    for (int folio : { 21, 22, 23 }) {
        EXPECT_EQ(ventaCol(folio, "FLG").toInt(), FLG_CANCELADA) << folio;
        EXPECT_FALSE(lineas(folio).isEmpty()) << "the joined sale keeps its lines";
    }
    EXPECT_EQ(entrada("REFRESCO", u"Canc. Folio 21"_s), dec("5"));
    // Sale 21 keeps its lines and still weighs -5, its cancellation entry adds 5, and the copies
    // in sale 20 take 5 again, which leaves -5.
    EXPECT_EQ(existencia("REFRESCO"), dec("-5")) << "sold once, whatever sale holds it";
    EXPECT_EQ(filas("MOV_INVENTARIO"), 1) << "nothing for products that are not storable";
}

TEST_F(Junta, RefusedAsAWholeWhenASaleOrTheTargetChangedElsewhere)
{
    struct Caso
    {
        const char *nombre;
        const char *cambio;
        ResultadoJunta esperado;
        // The folio that stopped the join, or 0 when the target itself was the one that changed.
        int rechazado;
    };
    const Caso casos[] = {
        { "a joined sale charged elsewhere", "Update VENTAS Set FLG = 3 Where FOLIO = 22",
            ResultadoJunta::VentaCambiada, 22 },
        { "a joined sale re-opened elsewhere", "Update VENTAS Set FLG = 0 Where FOLIO = 22",
            ResultadoJunta::VentaCambiada, 22 },
        { "the target charged elsewhere", "Update VENTAS Set FLG = 3 Where FOLIO = 20", ResultadoJunta::DestinoCambiado,
            0 },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        SetUp();
        ventas();
        // The change is made through a second connection and is in place before the join starts,
        // as another station would leave it.
        auto otra = s_db->connectDatos();
        otra->execute(QString::fromLatin1(caso.cambio));
        // 21 is unchanged and comes before 22, so a join that wrote sale by sale would already
        // have cancelled it when 22 is refused.
        const JuntaHecha hecho = JuntaVentas(m_services, 20, { 21, 22 });
        EXPECT_EQ(hecho.resultado, caso.esperado);
        EXPECT_EQ(hecho.folioRechazado, caso.rechazado);
        EXPECT_EQ(lineas(20).size(), 2);
        EXPECT_EQ(ventaCol(21, "FLG").toInt(), FLG_CERRADA) << "the sale before it is not joined either";
        EXPECT_EQ(ventaCol(20, "PROPINA").toDecimal(), dec("10"));
        EXPECT_EQ(filas("MOV_INVENTARIO"), 0);
    }
}

TEST_F(Junta, NothingChosenWritesNothing)
{
    ventas();
    EXPECT_EQ(JuntaVentas(m_services, 20, {}).resultado, ResultadoJunta::SinSeleccion);
    // The target cannot be joined into itself; left out of the list, it leaves nothing chosen.
    EXPECT_EQ(JuntaVentas(m_services, 20, { 20 }).resultado, ResultadoJunta::SinSeleccion);
    EXPECT_EQ(lineas(20).size(), 2);
}

TEST_F(Junta, TwoStationsJoiningTheSameSaleJoinItOnce)
{
    ventas();
    // Each station its own attachments; both join 21, one into 20 and the other into 23.
    struct Estacion
    {
        // Copies the base services and replaces only the two connections, so each thread works on
        // its own attachments while clock, messages and values stay shared.
        explicit Estacion(::Test::TestDatabases &db, const Services &base)
            : cata(db.connectCata())
            , datos(db.connectDatos())
            , services(base)
        {
            services.cataFIB = cata.get();
            services.datosFIB = datos.get();
        }
        std::unique_ptr<Fb::Connection> cata;
        std::unique_ptr<Fb::Connection> datos;
        Services services;
        JuntaHecha hecho;
    };
    Estacion a(*s_db, m_services);
    Estacion b(*s_db, m_services);
    // The loser may meet the winner's lock first. The retries let it wait for that commit and then
    // find 21 changed, instead of ending with a lock error.
    const ReintentosBloqueo paciencia { 40, std::chrono::milliseconds(5) };
    // Both threads spin on this flag so that their joins start as close together as possible.
    std::atomic<bool> listo = false;
    std::thread ta([&] {
        while (!listo) { }
        a.hecho = JuntaVentas(a.services, 20, { 21 }, paciencia);
    });
    std::thread tb([&] {
        while (!listo) { }
        b.hecho = JuntaVentas(b.services, 23, { 21 }, paciencia);
    });
    listo = true;
    // Each thread writes its own hecho, so the results can be read only after both have been
    // joined.
    ta.join();
    tb.join();
    // Each comparison counts as 0 or 1, so the sum is the number of stations that succeeded.
    const int juntadas
        = (a.hecho.resultado == ResultadoJunta::Juntada) + (b.hecho.resultado == ResultadoJunta::Juntada);
    EXPECT_EQ(juntadas, 1);
    const JuntaHecha &perdio = a.hecho.resultado == ResultadoJunta::Juntada ? b.hecho : a.hecho;
    EXPECT_EQ(perdio.resultado, ResultadoJunta::VentaCambiada);
    EXPECT_EQ(perdio.folioRechazado, 21);
    EXPECT_EQ(lineas(20).size() + lineas(23).size(), 2 + 1 + 2) << "21's two lines copied once";
    EXPECT_EQ(entrada("REFRESCO", u"Canc. Folio 21"_s), dec("5"));
    // The sum is the same whichever station wins: 10 + 7.50 + the 5 of sale 21.
    EXPECT_EQ(ventaCol(20, "PROPINA").toDecimal() + ventaCol(23, "PROPINA").toDecimal(), dec("22.50"));
}

/// Cancelling after a split or a join gives back what the cancelled sale's lines took of their
/// materials. Lines are written as the consumption screen writes them (their exits with them).
class MateriasMovidas : public TestVentas::ConInventario
{
protected:
    // The base goes first because LIMONADA is added on top of its catalogue. It takes the same
    // LIMON as MOJITO, which lets a case mix two products that draw on one material.
    void SetUp() override
    {
        ConInventario::SetUp();
        Fb::Connection &c = s_db->cata();
        c.execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                  u"('LIMONADA', 'LIMONADA', 30, 'N', 'S')"_s);
        c.execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) Values ('LIMONADA', 'LIMON', 1, 'N')"_s);
    }
    /// An open sale with the lines given (product, quantity), each through AgregaLineaProducto.
    void venta(int folio, std::initializer_list<std::pair<const char *, const char *>> lineas)
    {
        cabecera(folio, FLG_ABIERTA);
        for (const auto &[producto, cantidad] : lineas) {
            LineaProducto l;
            l.cveProd = QString::fromLatin1(producto);
            l.cantidad = dec(cantidad);
            l.precio.precio = dec("10");
            // Quantity times the price of 10, rounded to cents: 2 units give 20.00.
            l.precio.total = Fb::Decimal::mulDiv(dec(cantidad), dec("10"), dec("1"), 2, Fb::Rounding::HalfEven);
            ASSERT_TRUE(AgregaLineaProducto(s_db->cata(), s_db->datos(), folio, l, m_reloj.ahora.date()));
        }
    }
    // Moves an open sale to waiting; JuntaVentas refuses one whose FLG is 0.
    void espera(int folio)
    {
        s_db->datos().execute(u"Update VENTAS Set FLG = 1 Where FOLIO = :F"_s, { { u"F"_s, folio } });
    }
    /// Splits `cantidad` of line `conse` off open sale `folio`; returns the new folio.
    int separa(int folio, int conse, const char *cantidad)
    {
        // The split is described from the line as stored, since a previous step may have changed
        // its quantity and total.
        const Fb::RowSet r = s_db->datos().select(u"Select CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS From PART_VENTAS "
                                                  u"Where FOLIO = :F And CONSE = :C"_s,
            { { u"F"_s, folio }, { u"C"_s, conse } });
        EXPECT_EQ(r.size(), 1);
        LineaSeparada l;
        l.conse = conse;
        l.cveProd = r.value(0, u"CVE_PROD"_s).toString();
        l.cantidad = r.value(0, u"CANTIDAD"_s).toDecimal();
        l.precio = r.value(0, u"PRECIO"_s).toMoney();
        l.total = r.value(0, u"TOTAL"_s).toMoney();
        l.dtos = r.value(0, u"DTOS"_s).toMoneyOr(Fb::money(0));
        l.porcDtos = dec("0");
        l.cantSep = dec(cantidad);
        // The part split off takes its share of the total by quantity: 1 of 2 units of a 20.00
        // line is 10.00.
        l.totSep = Fb::Decimal::mulDiv(l.total, l.cantSep, l.cantidad, 2, Fb::Rounding::HalfEven);
        Separacion s;
        s.folio = folio;
        s.mesa = 2;
        s.fecHora = ventaCol(folio, "FEC_HORA").toDateTime();
        s.lineas = { l };
        const SeparacionHecha h = Separa(m_services, s);
        EXPECT_EQ(h.resultado, ResultadoSeparacion::Separado);
        return h.folioNuevo;
    }
};

TEST_F(MateriasMovidas, ACancellationGivesBackWhatItsOwnLinesTook)
{
    struct Caso
    {
        const char *nombre;
        /// Builds the sales; returns the folios to cancel, in order.
        std::function<std::vector<int>()> prepara;
        std::vector<const char *> devuelto; ///< LIMON given back by each cancellation
        const char *saldo; ///< LIMON's balance after them (1 taken per 2 MOJITO, 1 per LIMONADA)
    };
    // A split shares what the lines really took. Two MOJITO take 1 LIMON, so splitting one off
    // leaves 0.5 on each side, even if the recipe is raised to 2 in between. With a LIMONADA on
    // the same sale the total is 2: the split-off gives back 0.5 and the source 0.5 + 1 = 1.5.
    // When one half is not cancelled, its 0.5 remains as a balance of -0.5.
    const Caso casos[] = {
        { "a plain sale",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                return std::vector { 9001 };
            },
            { "1" }, "0" },
        { "the split-off",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                return std::vector { separa(9001, 1, "1") };
            },
            { "0.5" }, "-0.5" },
        { "the source after a split",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                separa(9001, 1, "1");
                return std::vector { 9001 };
            },
            { "0.5" }, "-0.5" },
        { "both halves of a split",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                return std::vector { separa(9001, 1, "1"), 9001 };
            },
            { "0.5", "0.5" }, "0" },
        { "a split after the recipe changed: shared as the lines took it",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                s_db->cata().execute(u"Update MAT_PROD Set CANTIDAD = 2 Where CLAVE = 'MOJITO'"_s);
                return std::vector { separa(9001, 1, "1"), 9001 };
            },
            { "0.5", "0.5" }, "0" },
        { "a split of one of two products taking one material",
            [&] {
                venta(9001, { { "MOJITO", "2" }, { "LIMONADA", "1" } });
                return std::vector { separa(9001, 1, "1"), 9001 };
            },
            { "0.5", "1.5" }, "0" },
        { "a joined sale",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                venta(9002, { { "MOJITO", "1" } });
                espera(9001);
                espera(9002);
                EXPECT_EQ(JuntaVentas(m_services, 9001, { 9002 }).resultado, ResultadoJunta::Juntada);
                return std::vector { 9001 };
            },
            { "1.5" }, "0" },
        { "a split-off joined into another sale",
            [&] {
                venta(9001, { { "MOJITO", "2" } });
                const int nuevo = separa(9001, 1, "1");
                venta(9002, { { "LIMONADA", "1" } });
                espera(9002);
                EXPECT_EQ(JuntaVentas(m_services, 9002, { nuevo }).resultado, ResultadoJunta::Juntada);
                return std::vector { 9002, 9001 };
            },
            { "1.5", "0.5" }, "0" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case uses folio 9001 again, so the databases are reset first.
        SetUp();
        const std::vector<int> folios = c.prepara();
        // Stops before the loop below, which reads both lists with one index.
        ASSERT_EQ(folios.size(), c.devuelto.size());
        for (size_t i = 0; i < folios.size(); ++i) {
            // Read just before cancelling, because the cases leave their sales in different
            // states: open after a split, waiting after a join. Passing a fixed state would get
            // some of them refused.
            const int flg = static_cast<int>(ventaCol(folios[i], "FLG").toInt());
            ASSERT_EQ(CancelaVenta(m_services, folios[i], flg).resultado, ResultadoCancelacion::Cancelada);
            // The concept carries the folio, so what each sale gave back is checked apart even
            // though it is the same material.
            EXPECT_EQ(entrada("LIMON", ConceptoCancelacion(folios[i])), dec(c.devuelto[i])) << "folio " << folios[i];
        }
        EXPECT_EQ(existencia("LIMON"), dec(c.saldo));
    }
}

class Reabre : public TestVentas::ConInventario
{
};

TEST_F(Reabre, BackToANamedOrderOfTheScreenOnlyWhileItWaits)
{
    cabecera(30, 1);
    linea(30, 1, "CERV01", "1", "20");
    cabecera(31, 1);
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    // The datasets are opened first because the test looks at the screen's data as well as the
    // tables: Ordenes must gain the order and the open sales must be read again.
    datos.QryVentas.open();
    datos.QryVentas2.open();
    datos.Ordenes.open();

    // Returns the name given to the order; the last argument becomes the sale's waiter.
    EXPECT_EQ(ReabreFolio(datos, 30, 2), u"Orden 1"_s);
    EXPECT_EQ(ventaCol(30, "FLG").toInt(), FLG_ABIERTA);
    EXPECT_EQ(ventaCol(30, "ORDEN").toString(), u"Orden 1"_s);
    EXPECT_EQ(ventaCol(30, "MESERO").toInt(), 2);
    EXPECT_EQ(ventaCol(30, "MESA").toInt(), 2) << "the table stays";
    ASSERT_EQ(datos.Ordenes.recordCount(), 1);
    EXPECT_EQ(datos.Ordenes.valueAt(0, u"Item"_s).toInt(), 0);
    EXPECT_EQ(datos.Ordenes.valueAt(0, u"Folio"_s).toInt(), 30);
    EXPECT_TRUE(datos.tieneVenta(30, DatosMesas::Ventas::Abiertas)) << "the screen's open sales read again";

    // Another station charged 31 after this list read it.
    s_db->connectDatos()->execute(u"Update VENTAS Set FLG = 3 Where FOLIO = 31"_s);
    // An empty name means the sale was no longer waiting; nothing is written and no order is
    // added.
    EXPECT_TRUE(ReabreFolio(datos, 31, 2).isEmpty());
    EXPECT_EQ(ventaCol(31, "FLG").toInt(), FLG_COBRADA);
    EXPECT_TRUE(ventaCol(31, "ORDEN").isNull());
    EXPECT_EQ(datos.Ordenes.recordCount(), 1);
}

TEST_F(Reabre, AnotherStationsLockIsWaitedOutOrReportedAsALockNotAsCharged)
{
    cabecera(40, 1);
    cabecera(41, 1);
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    datos.QryVentas2.open();
    datos.Ordenes.open();
    auto otra = s_db->connectDatos();

    // Held throughout: the conflict comes out as such, nothing written.
    {
        Fb::Transaction retiene(*otra);
        // Sets the column to itself: the row keeps its data, but stays locked until this
        // transaction ends.
        retiene.execute(u"Update VENTAS Set MESERO = MESERO Where FOLIO = 40"_s);
        try {
            // Few and short retries, since the lock is held throughout and waiting longer could
            // not help.
            ReabreFolio(datos, 40, 2, ReintentosBloqueo { 2, std::chrono::milliseconds(1) });
            ADD_FAILURE() << "re-opened through a held lock";
        } catch (const Fb::Error &e) {
            // The conflict must come out as an error, because an empty name would tell the caller
            // that the sale had been charged.
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        // Frees row 40 and ends this use of the connection, which the thread below takes over.
        retiene.rollback();
    }
    EXPECT_EQ(ventaCol(40, "FLG").toInt(), 1);
    EXPECT_EQ(datos.Ordenes.recordCount(), 0);

    // Let go while the retries run: the folio is re-opened.
    std::atomic<bool> tomado = false;
    std::thread estacion([&] {
        Fb::Transaction retiene(*otra);
        retiene.execute(u"Update VENTAS Set MESERO = MESERO Where FOLIO = 41"_s);
        // Set only once the row is locked, so the main thread does not try to re-open 41 before
        // the lock exists.
        tomado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        retiene.commit();
    });
    while (!tomado)
        std::this_thread::yield();
    QString orden;
    // EXPECT_NO_THROW lets the test go on after a failure, so the thread is still joined;
    // destroying a joinable std::thread would end the program.
    EXPECT_NO_THROW(orden = ReabreFolio(datos, 41, 2, ReintentosBloqueo { 12, std::chrono::milliseconds(5) }));
    estacion.join();
    // Still the first name, as the failed attempt on 40 left no order behind.
    EXPECT_EQ(orden, u"Orden 1"_s);
    EXPECT_EQ(ventaCol(41, "FLG").toInt(), FLG_ABIERTA);
}

} // namespace
