/*
 * Drives the table actions for billiard and bar tables against the test databases: clicking a
 * table, opening it, closing its time, passing that time to a named order and closing an order.
 * The tests act through these functions or through direct SQL and then read the rows back, so a
 * returned result is checked together with what was stored. A click works from a list of open
 * sales read beforehand, which lets a test present a stale screen. The races use two threads with
 * separate connections, because one table must end up with one open sale whoever gets there first.
 */
#include "tables/mesas/accionesmesas.h"

#include <barrier>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "core/rutinas/rutinas.h"
#include "platform/text/moneyformat.h"
#include "tables/mesas/movimesas.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

// Formats with the system locale, so the expected texts below follow the separators of the machine
// that runs the tests instead of fixing them in a literal.
QString dinero(const Fb::Decimal &importe)
{
    return FormatoImporte(importe, 2, Text::LocaleFormat::system());
}

class AccionesMesas : public SalonMesas
{
protected:
    void SetUp() override
    {
        SalonMesas::SetUp();
        m_tiempo = std::make_unique<ServicioTiempo>(s_db->cata(), s_db->datos(), m_reloj);
        m_tiempo->leeParametros();
    }
    // Reads the open sales anew on each call, so the list agrees with the database at the click.
    // What the screen showed comes separately in mostrabaCorriendo, which is how a case makes
    // screen and database disagree.
    ClicMesa clic(int mesa, bool mostrabaCorriendo)
    {
        Fb::Dataset ventas(s_db->datos());
        ventas.setSelectSql(u"Select * From Ventas Where Flg = 0 Order By Orden"_s);
        ventas.open();
        return ProcesaClicMesa(m_services, *m_tiempo, LeeVentasPantalla(ventas), mesa, mostrabaCorriendo);
    }
    QDateTime hace(int minutos) const { return m_reloj.ahora.addSecs(-60 * minutos); }

    /// Two stations, each with its own connections, running `primera` and `segunda` at once.
    void aLaVez(
        const std::function<void(const Services &)> &primera, const std::function<void(const Services &)> &segunda)
    {
        // The connections are opened before the threads exist, so the cost of connecting does not
        // spread the two starts apart. The Services copies differ from m_services in their two
        // connection pointers.
        auto cataA = s_db->connectCata();
        auto datosA = s_db->connectDatos();
        auto cataB = s_db->connectCata();
        auto datosB = s_db->connectDatos();
        Services a = m_services;
        a.cataFIB = cataA.get();
        a.datosFIB = datosA.get();
        Services b = m_services;
        b.cataFIB = cataB.get();
        b.datosFIB = datosB.get();
        // The barrier holds the first thread until the second is ready, so both calls start nearly
        // together. An exception leaving primera or segunda would end the whole test program,
        // since nothing catches it inside the thread.
        std::barrier salida(2);
        std::thread ta([&] {
            salida.arrive_and_wait();
            primera(a);
        });
        std::thread tb([&] {
            salida.arrive_and_wait();
            segunda(b);
        });
        // Both joins come before the locals go out of scope: the threads use a, b and the barrier
        // by reference, and the callers then read what their lambdas wrote.
        ta.join();
        tb.join();
    }

    std::unique_ptr<ServicioTiempo> m_tiempo;
};

TEST_F(AccionesMesas, ClickOnATable)
{
    // Table 5 running 65 minutes with 45 of products; table 3 (domino) opened "in the future";
    // table 8 shown running on the screen but closed by another station.
    const int cinco = abreMesa(5, hace(65));
    producto(cinco, "45");
    abreMesa(3, m_reloj.ahora.addSecs(60));

    // reparada is expected exactly where mostraba and the stored sales disagree: table 5 runs but
    // was shown free, table 8 was shown running but has no open sale. abrir and cerrar need the
    // rights, are not offered together, and are both false when the clock is behind the opening.
    struct Caso
    {
        const char *nombre;
        int mesa;
        bool mostraba;
        bool derechos;
        ClicMesa::Resultado resultado;
        bool abrir;
        bool cerrar;
        bool reparada;
    };
    const Caso casos[] = {
        { "free, with the rights", 1, false, true, ClicMesa::Resultado::Libre, true, false, false },
        { "free, without the rights", 1, false, false, ClicMesa::Resultado::Libre, false, false, false },
        { "opened elsewhere", 5, false, true, ClicMesa::Resultado::Corriendo, false, true, true },
        { "running, without the rights", 5, true, false, ClicMesa::Resultado::Corriendo, false, false, false },
        { "closed elsewhere: free again", 8, true, true, ClicMesa::Resultado::Libre, true, false, true },
        { "clock earlier than the opening", 3, true, true, ClicMesa::Resultado::RelojAtrasado, false, false, false },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_services.treeUsu = c.derechos ? &m_arbol : &m_sinDerechos;
        const ClicMesa r = clic(c.mesa, c.mostraba);
        EXPECT_EQ(r.resultado, c.resultado);
        EXPECT_EQ(r.abrirTiempo, c.abrir);
        EXPECT_EQ(r.cerrarTiempo, c.cerrar);
        EXPECT_EQ(r.reparada, c.reparada);
    }

    m_services.treeUsu = &m_arbol;
    const ClicMesa corriendo = clic(5, true);
    EXPECT_EQ(corriendo.folio, cinco);
    EXPECT_EQ(corriendo.tipo, u'1');
    // 65 minutes cost 130 here, 2 a minute, and the 45 of products brings the total to 175.
    EXPECT_EQ(corriendo.textoCerrar,
        u"Cerrar Tiempo (Tiempo 1:05, Importe "_s + dinero(dec("130")) + u", Productos "_s + dinero(dec("45"))
            + u", TOTAL: "_s + dinero(dec("175")) + u')');
    EXPECT_TRUE(corriendo.mensaje.isEmpty());

    const ClicMesa atrasado = clic(3, true);
    EXPECT_EQ(atrasado.tipo, u'3');
    EXPECT_EQ(atrasado.mensaje,
        u"La fecha/hora de la PC no puede ser menor o igual a la fecha/hora (01/03/2026 11:06:00) en que se abrio la "
        u"mesa, verifique por favor"_s);
    EXPECT_EQ(lineas(cinco).size(), 1) << "a click writes no time line without the splitting";
}

TEST_F(AccionesMesas, OpeningATable)
{
    const AperturaMesa a = AbreTiempoMesa(m_services, 4, m_reloj.ahora);
    ASSERT_EQ(a.resultado, AperturaMesa::Resultado::Abierta);
    // A running billiard table is an open sale (FLG 0) with MESA_ZORVEL 'S' and no ORDEN. Both
    // timestamps start out equal to the opening.
    EXPECT_EQ(venta(a.folio, "FLG").toInt(), 0);
    EXPECT_EQ(venta(a.folio, "MESA").toInt(), 4);
    EXPECT_EQ(venta(a.folio, "MESA_ZORVEL").toString(), u"S"_s);
    EXPECT_EQ(venta(a.folio, "FEC_HORA").toDateTime(), m_reloj.ahora);
    EXPECT_EQ(venta(a.folio, "FECHA_HORA").toDateTime(), m_reloj.ahora);
    EXPECT_TRUE(venta(a.folio, "ORDEN").isNull());

    // The table is running now; and with the cash closed nothing opens.
    EXPECT_EQ(AbreTiempoMesa(m_services, 4, m_reloj.ahora).resultado, AperturaMesa::Resultado::YaCorriendo);
    // Table 6 is free, so the refusal can come from the cash flag alone. The counts that follow
    // show that neither refused opening left a sale behind.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1'"_s);
    EXPECT_EQ(AbreTiempoMesa(m_services, 6, m_reloj.ahora).resultado, AperturaMesa::Resultado::CajaCerrada);
    EXPECT_EQ(abiertasDeMesa(4), 1);
    EXPECT_EQ(abiertasDeMesa(6), 0);
}

TEST_F(AccionesMesas, TwoStationsOpeningOneTableOneWins)
{
    // Several rounds give the threads a chance to interleave differently, and a new table per
    // round keeps the sale of an earlier round from deciding the next one.
    for (int vuelta = 0; vuelta < 6; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const int mesa = 1 + vuelta;
        AperturaMesa ra;
        AperturaMesa rb;
        aLaVez([&](const Services &a) { ra = AbreTiempoMesa(a, mesa, m_reloj.ahora); },
            [&](const Services &b) { rb = AbreTiempoMesa(b, mesa, m_reloj.ahora); });
        // The comparisons are bools added as 0 or 1, so this counts winners. With the count of
        // YaCorriendo below, it leaves no room for a third outcome.
        EXPECT_EQ(
            (ra.resultado == AperturaMesa::Resultado::Abierta) + (rb.resultado == AperturaMesa::Resultado::Abierta), 1);
        EXPECT_EQ((ra.resultado == AperturaMesa::Resultado::YaCorriendo)
                + (rb.resultado == AperturaMesa::Resultado::YaCorriendo),
            1);
        EXPECT_EQ(abiertasDeMesa(mesa), 1);
    }
}

TEST_F(AccionesMesas, AnOpeningAndATransferIntoOneFreeTableOneWins)
{
    for (int vuelta = 0; vuelta < 6; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const int mesa = 1 + vuelta;
        // Sources are tables 12 to 17 and targets 1 to 6, so no round finds a table already used
        // by another.
        const int origen = 12 + vuelta;
        const int corriendo = abreMesa(origen, hace(30));
        const VentaMostrada mostrada { corriendo, origen, {}, u"S"_s };
        AperturaMesa apertura;
        ResultadoMovimiento transferencia {};
        aLaVez([&](const Services &a) { apertura = AbreTiempoMesa(a, mesa, m_reloj.ahora); },
            [&](const Services &b) {
                transferencia = TransfiereMesa(
                    b, mostrada, u'1', mesa, u'1', ReintentosBloqueo { 12, std::chrono::milliseconds(5) });
            });
        const bool abrio = apertura.resultado == AperturaMesa::Resultado::Abierta;
        const bool transfirio = transferencia == ResultadoMovimiento::Hecho;
        EXPECT_NE(abrio, transfirio) << "exactly one of them puts a sale on the table";
        // The loser's answer depends on which side lost: a late opening reports YaCorriendo, a
        // late transfer reports Ocupada. A refused transfer has to leave its sale on the source
        // table, which the last check counts.
        EXPECT_EQ(apertura.resultado, abrio ? AperturaMesa::Resultado::Abierta : AperturaMesa::Resultado::YaCorriendo);
        EXPECT_EQ(transferencia, transfirio ? ResultadoMovimiento::Hecho : ResultadoMovimiento::Ocupada);
        EXPECT_EQ(abiertasDeMesa(mesa), 1);
        EXPECT_EQ(abiertasDeMesa(origen), transfirio ? 0 : 1);
    }
}

TEST_F(AccionesMesas, ClosingWritesTheLineAndTheStateInOneCommit)
{
    const int folio = abreMesa(2, hace(65));
    const CierreTiempo c = CierraTiempoMesa(m_services, *m_tiempo, folio, 2, u'1');
    ASSERT_TRUE(c.hecho);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    const Fb::RowSet l = lineas(folio);
    ASSERT_EQ(l.size(), 1);
    // The product code follows from the table type, and the 130 is again 65 minutes at 2 a minute,
    // from the opening to the fixed clock.
    EXPECT_EQ(l.value(0, u"CVE_PROD"_s).toString(), ProductoTiempo(u'1'));
    EXPECT_EQ(l.value(0, u"TOTAL"_s).toMoney(), dec("130"));
    EXPECT_EQ(l.value(0, u"FEC_INI"_s).toDateTime(), hace(65));
    EXPECT_EQ(l.value(0, u"FEC_FIN"_s).toDateTime(), m_reloj.ahora);
    EXPECT_EQ(venta(folio, "TOTAL").toMoney(), dec("130"));

    // Closed already (another station): nothing more is written.
    EXPECT_FALSE(CierraTiempoMesa(m_services, *m_tiempo, folio, 2, u'1').hecho);
    EXPECT_EQ(lineas(folio).size(), 1);

    // The state change fails after the line was written: the line goes with it.
    const int otra = abreMesa(9, hace(30));
    // The trigger fails just the update that closes table 9, so the close breaks at its state
    // change. The exception must exist before the trigger that names it, and the drops below go in
    // reverse order because of the same dependency.
    auto owner = s_db->connectDatosAsOwner();
    owner->execute(u"Create Exception E_PRUEBA_MESAS 'prueba'"_s);
    owner->execute(u"Create Trigger T_PRUEBA_MESAS For Ventas Before Update As Begin "
                   u"If (New.Flg = 1 And New.Mesa = 9) Then Exception E_PRUEBA_MESAS; End"_s);
    // EXPECT_THROW does not leave the test when it fails, so the drops still run and the trigger
    // does not stay behind in the database.
    EXPECT_THROW(CierraTiempoMesa(m_services, *m_tiempo, otra, 9, u'1'), Fb::Error);
    owner->execute(u"Drop Trigger T_PRUEBA_MESAS"_s);
    owner->execute(u"Drop Exception E_PRUEBA_MESAS"_s);
    EXPECT_EQ(lineas(otra).size(), 0);
    EXPECT_EQ(venta(otra, "FLG").toInt(), 0);
}

TEST_F(AccionesMesas, CloseAndPassBecomesANamedOrder)
{
    const int folio = abreMesa(6, hace(30));
    const CierreTiempo c = PasaTiempoAOrden(m_services, *m_tiempo, folio, 6, u'1', u"Orden 4"_s, 2);
    ASSERT_TRUE(c.hecho);
    // FLG stays 0: the sale remains open but is now identified by ORDEN, and it no longer counts
    // as an open sale of table 6. The 30 minutes are charged as a single line of 60.
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Orden 4"_s);
    EXPECT_EQ(venta(folio, "MESERO").toInt(), 2);
    EXPECT_EQ(lineas(folio).size(), 1);
    EXPECT_EQ(lineas(folio).value(0, u"TOTAL"_s).toMoney(), dec("60"));
    EXPECT_EQ(abiertasDeMesa(6), 0);
    // It is an order now, no longer a running table.
    EXPECT_FALSE(PasaTiempoAOrden(m_services, *m_tiempo, folio, 6, u'1', u"Orden 5"_s, 2).hecho);
    EXPECT_FALSE(CierraTiempoMesa(m_services, *m_tiempo, folio, 6, u'1').hecho);
    EXPECT_EQ(lineas(folio).size(), 1);
}

TEST_F(AccionesMesas, ClosingAnOrder)
{
    const int folio = orden(u"Orden 1"_s, 1);
    const int mesa = abreMesa(2, hace(10));
    EXPECT_FALSE(CierraConsumo(m_services, mesa)) << "a running table is no order";
    EXPECT_TRUE(SigueAbierta(m_services, folio));
    EXPECT_TRUE(CierraConsumo(m_services, folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_FALSE(SigueAbierta(m_services, folio));
    EXPECT_FALSE(CierraConsumo(m_services, folio));
}

} // namespace

namespace {

/// A bar table occupied by `personas`; returns its folio.
int ocupaMesaBar(Fb::Connection &datos, int mesa, int personas)
{
    // Numbered from the generator, so the folio does not repeat one already handed out. FEC_HORA
    // is the server's time, not the fixed clock, so it is unsuited to exact comparisons.
    const int folio = static_cast<int>(datos.nextValue(u"FOLIO_VTA"_s));
    datos.execute(u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, PERSONAS) "
                  u"Values (:F, 0, :M, 'N', Current_Timestamp, :P)"_s,
        { { u"F"_s, folio }, { u"M"_s, mesa }, { u"P"_s, personas } });
    return folio;
}

} // namespace

TEST_F(AccionesMesas, BarTablesAndBilliardTablesAreApart)
{
    // Table 4 runs on the billiard side and is occupied on the bar side at once.
    const int billar = abreMesa(4, hace(10));
    const int bar = ocupaMesaBar(s_db->datos(), 4, 3);
    producto(bar, "85.50");
    Fb::Dataset ventas(s_db->datos());
    ventas.setSelectSql(u"Select * From Ventas Where Flg = 0 Order By Orden"_s);
    ventas.open();
    // This list is read once and kept for the whole test, unlike in clic(), so it later serves as
    // the stale screen. It holds two sales with MESA 4, told apart by MESA_ZORVEL.
    const VentasPantalla pantalla = LeeVentasPantalla(ventas);
    ASSERT_NE(pantalla.mesa(4), nullptr);
    EXPECT_EQ(pantalla.mesa(4)->folio, billar);
    ASSERT_NE(pantalla.mesaBar(4), nullptr);
    EXPECT_EQ(pantalla.mesaBar(4)->folio, bar);
    EXPECT_EQ(pantalla.mesaBar(4)->personas, 3);
    EXPECT_TRUE(pantalla.ordenes.empty());

    const ClicMesa ocupada = ProcesaClicMesaBar(m_services, pantalla, 4, false);
    EXPECT_EQ(ocupada.resultado, ClicMesa::Resultado::Corriendo);
    EXPECT_TRUE(ocupada.reparada);
    EXPECT_EQ(ocupada.folio, bar);
    EXPECT_EQ(ocupada.textoCerrar, u"Cerrar mesa (TOTAL: "_s + dinero(dec("85.50")) + u')');
    const ClicMesa libre = ProcesaClicMesaBar(m_services, pantalla, 5, false);
    EXPECT_EQ(libre.resultado, ClicMesa::Resultado::Libre);
    EXPECT_EQ(libre.textoCerrar, u"Cerrar mesa"_s);

    // Charged at another station after the list was read: no information, no menu.
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, bar } });
    // The kept list still holds the sale, so this answer has to come from a new look at the
    // database. A table with no sale in the list gives Libre instead, as table 5 did above.
    const ClicMesa ida = ProcesaClicMesaBar(m_services, pantalla, 4, true);
    EXPECT_EQ(ida.resultado, ClicMesa::Resultado::SinInformacion);
    EXPECT_EQ(ida.mensaje, u"No existe información de la mesa 4, verifique por favor"_s);
}

TEST_F(AccionesMesas, OccupyingABarTable)
{
    // A running billiard table of the same number is no obstacle.
    abreMesa(2, hace(10));
    const AperturaMesa a = AbreMesaBar(m_services, 2, 6, m_reloj.ahora);
    ASSERT_EQ(a.resultado, AperturaMesa::Resultado::Abierta);
    EXPECT_EQ(venta(a.folio, "PERSONAS").toInt(), 6);
    EXPECT_EQ(venta(a.folio, "MESA").toInt(), 2);
    EXPECT_EQ(venta(a.folio, "MESA_ZORVEL").toString(), u"N"_s);
    EXPECT_EQ(venta(a.folio, "FLG").toInt(), 0);
    EXPECT_EQ(venta(a.folio, "FEC_HORA").toDateTime(), m_reloj.ahora);
    EXPECT_TRUE(venta(a.folio, "FECHA_HORA").isNull());

    EXPECT_EQ(AbreMesaBar(m_services, 2, 7, m_reloj.ahora).resultado, AperturaMesa::Resultado::YaCorriendo);
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1'"_s);
    EXPECT_EQ(AbreMesaBar(m_services, 3, 1, m_reloj.ahora).resultado, AperturaMesa::Resultado::CajaCerrada);
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Ventas Where Mesa_Zorvel = 'N'"_s).toInt(), 1);
}

TEST_F(AccionesMesas, TwoStationsOccupyingOneBarTableOneWins)
{
    for (int vuelta = 0; vuelta < 6; ++vuelta) {
        SCOPED_TRACE(vuelta);
        const int mesa = 1 + vuelta;
        AperturaMesa ra;
        AperturaMesa rb;
        aLaVez([&](const Services &a) { ra = AbreMesaBar(a, mesa, 2, m_reloj.ahora); },
            [&](const Services &b) { rb = AbreMesaBar(b, mesa, 4, m_reloj.ahora); });
        EXPECT_EQ(
            (ra.resultado == AperturaMesa::Resultado::Abierta) + (rb.resultado == AperturaMesa::Resultado::Abierta), 1);
        EXPECT_EQ((ra.resultado == AperturaMesa::Resultado::YaCorriendo)
                + (rb.resultado == AperturaMesa::Resultado::YaCorriendo),
            1);
        // Restricted to MESA_ZORVEL 'N', since a billiard sale on the same number would be
        // legitimate and must not be counted.
        EXPECT_EQ(s_db->datos()
                      .selectValue(u"Select Count(*) From Ventas Where Flg = 0 And Mesa = :M And Mesa_Zorvel = 'N'"_s,
                          { { u"M"_s, mesa } })
                      .toInt(),
            1);
    }
}
