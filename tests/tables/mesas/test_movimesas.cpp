/*
 * Integration tests, run against a real database, for moving an open sale to another table, giving
 * a table to an order or bar sale, and correcting a sale's opening time. The tests share one
 * pattern: open sales through the fixture, take a snapshot as a dialog would, sometimes change the
 * row behind that snapshot, call the operation, then read VENTAS back. The snapshot must be taken
 * before the interfering change, because the stale-data result depends on the two differing.
 * Refused operations are checked as closely as successful ones: table and opening time must stay
 * as they were. One test runs two stations in parallel threads, and the last carries its state
 * from step to step.
 */
#include "tables/mesas/movimesas.h"

#include <barrier>
#include <thread>

#include "platform/fb/transaction.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/mesas/separacion.h"
#include "tests/tables/mesasprueba.h"

using namespace Qt::Literals::StringLiterals;
using namespace MesasPrueba;

namespace {

class MoverMesaTest : public MesasEnCurso
{
protected:
    // Builds the snapshot from the row as it stands at the call, so it goes stale as soon as
    // another station writes. A null MESA becomes 0.
    VentaMostrada mostrada(int folio)
    {
        // Null text becomes an empty string and padding is trimmed, so blanks from a fixed-width
        // column don't count as content.
        auto texto = [](const Fb::Value &v) { return v.isNull() ? QString() : v.toString().trimmed(); };
        return { folio, static_cast<int>(col(folio, "MESA").toIntOr(0)), texto(col(folio, "ORDEN")),
            texto(col(folio, "MESA_ZORVEL")) };
    }
};

TEST_F(MoverMesaTest, TransferMovesOnlyTheTableAndOnlyOntoAFreeTableOfItsKind)
{
    struct Caso
    {
        const char *nombre;
        int desde;
        int hacia;
        bool cobradaAntes; ///< another station closed the sale after the dialog showed it
        ResultadoMovimiento esperado;
    };
    const Caso casos[] = {
        { "billiard to a free billiard table", 1, 4, false, ResultadoMovimiento::Hecho },
        { "carambola to billiard", 3, 4, false, ResultadoMovimiento::TipoDiferente },
        { "billiard to carambola", 1, 3, false, ResultadoMovimiento::TipoDiferente },
        { "onto a running table", 1, 5, false, ResultadoMovimiento::Ocupada },
        { "onto its own table", 1, 1, false, ResultadoMovimiento::Ocupada },
        { "a sale closed meanwhile", 1, 4, true, ResultadoMovimiento::VentaCambiada },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // GoogleTest has already run SetUp once before the body; calling it again resets the data
        // for each case. It therefore has to tolerate being repeated without a TearDown in
        // between.
        SetUp();
        const int folio = abreMesa(c.desde, 50);
        linea(folio, 1, "REFRESCO", "2", "50");
        // Table 5 is occupied in every case, which gives the running-table case its target. The
        // last check of the loop proves this sale was not displaced.
        const int ocupante = abreMesa(5, 10);
        const VentaMostrada v = mostrada(folio);
        const QDateTime inicio = col(folio, "FEC_HORA").toDateTime();
        if (c.cobradaAntes)
            s_db->datos().execute(u"Update VENTAS Set FLG = 1 Where FOLIO = :F"_s, { { u"F"_s, folio } });
        ParametrosTiempo p;
        // Only table 3 is listed as carambola, so 1 to 4 stays within one kind while 3 to 4 and 1
        // to 3 cross kinds. The caller works out both kinds and passes them in.
        p.mesasCaram = u" 3,"_s;
        const ResultadoMovimiento r
            = TransfiereMesa(m_services, v, TipoMesa(p, c.desde), c.hacia, TipoMesa(p, c.hacia));
        EXPECT_EQ(r, c.esperado);
        // For the move from 1 to 1 both branches give table 1, so there only the result code tells
        // a refusal from a move.
        EXPECT_EQ(col(folio, "MESA").toInt(), r == ResultadoMovimiento::Hecho ? c.hacia : c.desde);
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), inicio) << "the time goes on without a break";
        EXPECT_EQ(lineas(folio).size(), 1);
        EXPECT_EQ(col(ocupante, "MESA").toInt(), 5);
    }
}

TEST_F(MoverMesaTest, AssignStartsTheTimeNowAndRefusesARunningTableOrASaleMovedElsewhere)
{
    struct Caso
    {
        const char *nombre;
        bool mesaBar; ///< an occupied bar table instead of an order
        int hacia;
        bool asignadaAntes; ///< another station assigned it to table 7 meanwhile
        ResultadoMovimiento esperado;
    };
    const Caso casos[] = {
        { "an order to a free table", false, 6, false, ResultadoMovimiento::Hecho },
        { "an order to the carambola table", false, 3, false, ResultadoMovimiento::Hecho },
        { "an order to a running table", false, 5, false, ResultadoMovimiento::Ocupada },
        { "an order assigned elsewhere meanwhile", false, 6, true, ResultadoMovimiento::VentaCambiada },
        { "a bar table to a free table", true, 6, false, ResultadoMovimiento::Hecho },
        { "a bar table to a running table", true, 5, false, ResultadoMovimiento::Ocupada },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        abreMesa(5, 10);
        const int folio = c.mesaBar ? abreMesaBar(2, 4) : abreOrden("JUAN");
        linea(folio, 1, "REFRESCO", "2", "50");
        const VentaMostrada v = mostrada(folio);
        // The first assignment uses the same snapshot and puts the sale on table 7 a minute ago.
        // The second call then holds outdated data and must be refused, even though table 6 is
        // free. The MESA check below also proves that this first call worked.
        if (c.asignadaAntes)
            AsignaMesa(m_services, v, 7, m_reloj.ahora.addSecs(-60));
        const ResultadoMovimiento r = AsignaMesa(m_services, v, c.hacia, m_reloj.ahora);
        EXPECT_EQ(r, c.esperado);
        if (r == ResultadoMovimiento::Hecho) {
            // Success turns the sale into a running table: the time starts at the assignment, not
            // when the order was opened, and the order name is cleared. The head count of a bar
            // table survives (4 here).
            EXPECT_EQ(col(folio, "MESA").toInt(), c.hacia);
            EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), m_reloj.ahora);
            EXPECT_EQ(col(folio, "FECHA_HORA").toDateTime(), m_reloj.ahora);
            EXPECT_TRUE(col(folio, "ORDEN").isNull());
            EXPECT_EQ(col(folio, "MESA_ZORVEL").toString(), u"S"_s);
            EXPECT_EQ(col(folio, "PERSONAS").toIntOr(0), c.mesaBar ? 4 : 0);
        } else {
            EXPECT_EQ(col(folio, "MESA").toIntOr(0), c.asignadaAntes ? 7 : v.mesa);
            // Refusal keeps the old start: an hour ago as the fixture opened it, or the minute-old
            // one written by the other station.
            EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(),
                c.asignadaAntes ? m_reloj.ahora.addSecs(-60) : m_reloj.ahora.addSecs(-3600));
        }
        EXPECT_EQ(lineas(folio).size(), 1);
    }
}

TEST_F(MoverMesaTest, TwoStationsAssigningToOneTableLeaveOneSaleOnIt)
{
    // Thread interleaving differs from run to run, so several rounds give the collision more
    // chances to appear.
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        SetUp();
        const int a = abreOrden("ANA");
        const int b = abreOrden("LUIS");
        const VentaMostrada va = mostrada(a);
        const VentaMostrada vb = mostrada(b);
        // Each thread works through its own station's services, so the two compete in the database
        // as separate programs would.
        Estacion ea(*s_db, m_services);
        Estacion eb(*s_db, m_services);
        // Both threads wait here until the other arrives, so the two calls start as close together
        // as possible.
        std::barrier salida(2);
        // Each thread writes only its own result, and the main thread reads them after both joins,
        // so no lock is needed.
        ResultadoMovimiento ra {};
        ResultadoMovimiento rb {};
        const ReintentosBloqueo paciencia { 12, std::chrono::milliseconds(5) };
        std::thread ta([&] {
            salida.arrive_and_wait();
            ra = AsignaMesa(ea.services, va, 9, m_reloj.ahora, paciencia);
        });
        std::thread tb([&] {
            salida.arrive_and_wait();
            rb = AsignaMesa(eb.services, vb, 9, m_reloj.ahora, paciencia);
        });
        ta.join();
        tb.join();
        // The comparisons add up as 0 or 1: exactly one station wins, and the loser must be told
        // the table is occupied rather than get some other result.
        EXPECT_EQ((ra == ResultadoMovimiento::Hecho) + (rb == ResultadoMovimiento::Hecho), 1);
        EXPECT_EQ((ra == ResultadoMovimiento::Ocupada) + (rb == ResultadoMovimiento::Ocupada), 1);
        // Counts the rows themselves, since two plausible return values would not prove that only
        // one open sale sits on table 9.
        EXPECT_EQ(s_db->datos()
                      .selectValue(u"Select Count(*) From VENTAS Where FLG = 0 And MESA = 9 And MESA_ZORVEL = 'S'"_s)
                      .toInt(),
            1);
    }
}

TEST_F(MoverMesaTest, TheOpeningMayNotMoveIntoTheFutureNorBeforeTimeAlreadyCharged)
{
    struct Caso
    {
        const char *nombre;
        int minutosAntes; ///< the new opening, minutes before now (negative: later than now)
        bool conLinea; ///< a time line up to 30 minutes ago is written
        bool cortadaAntes; ///< another station moved FEC_HORA after the dialog read it
        ResultadoMovimiento esperado;
    };
    const Caso casos[] = {
        { "a minute later than now", -1, false, false, ResultadoMovimiento::FechaFutura },
        { "yesterday, 24 hours back", 24 * 60, false, false, ResultadoMovimiento::Hecho },
        { "a minute more than 24 hours back", 24 * 60 + 1, false, false, ResultadoMovimiento::MuyAntigua },
        { "months back", 90 * 24 * 60, false, false, ResultadoMovimiento::MuyAntigua },
        { "before the end of a written time line", 40, true, false, ResultadoMovimiento::AntesDeLineas },
        { "at the end of a written time line", 30, true, false, ResultadoMovimiento::Hecho },
        { "after the end of a written time line", 10, true, false, ResultadoMovimiento::Hecho },
        { "the time split meanwhile", 10, false, true, ResultadoMovimiento::VentaCambiada },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        const int folio = abreMesa(2, 90);
        const QDateTime mostrada = col(folio, "FEC_HORA").toDateTime();
        const QDateTime finLinea = m_reloj.ahora.addSecs(-30 * 60);
        // The line covers 90 to 30 minutes ago and the opening moves up to its end. That end is
        // the limit: 40 minutes ago falls inside charged time, exactly 30 is still accepted.
        if (c.conLinea) {
            linea(folio, 1, "TIEMPODEZORVEL", "1.00", "60", "0", mostrada, finLinea);
            s_db->datos().execute(
                u"Update VENTAS Set FEC_HORA = :H Where FOLIO = :F"_s, { { u"H"_s, finLinea }, { u"F"_s, folio } });
        }
        // What the dialog read, taken before the other station's change. In the split case it
        // stays at 90 minutes ago while the row moves to 5 minutes ago, and that mismatch must
        // produce the refusal.
        const QDateTime anterior = col(folio, "FEC_HORA").toDateTime();
        if (c.cortadaAntes)
            s_db->datos().execute(u"Update VENTAS Set FEC_HORA = :H Where FOLIO = :F"_s,
                { { u"H"_s, m_reloj.ahora.addSecs(-5 * 60) }, { u"F"_s, folio } });
        // Read again after the interference, because a refusal must leave the other station's
        // value in place, not the dialog's.
        const QDateTime antes = col(folio, "FEC_HORA").toDateTime();
        // The sign flips: -1 gives 60 seconds after now, and 24 * 60 + 1 gives 86,460 seconds
        // back, one minute past the limit.
        const QDateTime nueva = m_reloj.ahora.addSecs(-60LL * c.minutosAntes);
        QDateTime fin;
        const ResultadoMovimiento r = ModificaApertura(m_services, folio, anterior, nueva, m_reloj.ahora, &fin);
        EXPECT_EQ(r, c.esperado);
        if (r == ResultadoMovimiento::Hecho) {
            EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), nueva);
            EXPECT_EQ(col(folio, "FECHA_HORA").toDateTime(), nueva);
        } else {
            EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), antes) << "nothing written";
        }
        if (r == ResultadoMovimiento::MuyAntigua) {
            EXPECT_EQ(MensajeMovimiento(r, folio, 2, false, fin),
                u"La fecha/hora no puede ser de más de 24 horas antes de la actual"_s);
        }
        if (r == ResultadoMovimiento::AntesDeLineas) {
            // The limit comes back through the out parameter and goes into the message. The
            // expected text fixes the test clock at 21:30, half an hour after the line's end.
            EXPECT_EQ(fin, finLinea);
            EXPECT_EQ(MensajeMovimiento(r, folio, 2, false, fin),
                u"La fecha/hora no puede ser menor a 01/03/2026 21:00:00, el tiempo hasta ese momento ya fue cobrado"_s);
        }
    }
}

TEST_F(MoverMesaTest, TheOpeningMayNotMoveBackOverTimeSplitOff)
{
    // Opened 90 minutes ago; its first 30 minutes were split off into a sale of their own.
    const int folio = abreMesa(2, 90);
    const QDateTime apertura = col(folio, "FEC_HORA").toDateTime();
    Separacion s;
    s.folio = folio;
    s.mesa = 2;
    s.fecHora = apertura;
    // Half of an hour priced at 60 costs 30. Of the 90 minutes elapsed, 60 stay on the original
    // sale.
    TiempoSeparado t;
    t.tipo = u'1';
    t.minutos = 30;
    t.transcurridos = 90;
    t.precio = dec("60");
    t.importe = dec("30");
    s.tiempo = t;
    // Fatal on failure, since every step below measures against the opening this split leaves
    // behind.
    ASSERT_EQ(Separa(m_services, s).resultado, ResultadoSeparacion::Separado);
    const QDateTime finSeparado = apertura.addSecs(30 * 60);
    ASSERT_EQ(col(folio, "FEC_HORA").toDateTime(), finSeparado);

    struct Paso
    {
        const char *nombre;
        int minutos; ///< the new opening, minutes after the first one
        ResultadoMovimiento esperado;
    };
    // The steps build on each other and their order matters. The opening starts at minute 30,
    // stays there after the first refusal, goes to 40, stays at 40 after the second refusal, and
    // returns to 30.
    const Paso pasos[] = {
        { "into the time split off", 10, ResultadoMovimiento::AntesDeLineas },
        { "forward, after it", 40, ResultadoMovimiento::Hecho },
        // The sale itself no longer shows where that time ended: the split remembers it.
        { "back into it after a change", 20, ResultadoMovimiento::AntesDeLineas },
        { "to its end", 30, ResultadoMovimiento::Hecho },
    };
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.nombre);
        // Read afresh at every step; a value from an earlier step would be refused as a changed
        // sale instead of testing the limit.
        const QDateTime antes = col(folio, "FEC_HORA").toDateTime();
        const QDateTime nueva = apertura.addSecs(60LL * p.minutos);
        QDateTime fin;
        EXPECT_EQ(ModificaApertura(m_services, folio, antes, nueva, m_reloj.ahora, &fin), p.esperado);
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), p.esperado == ResultadoMovimiento::Hecho ? nueva : antes);
        if (p.esperado == ResultadoMovimiento::AntesDeLineas) {
            // Holds in the third step too, when the opening is already at minute 40: the reported
            // limit is still minute 30.
            EXPECT_EQ(fin, finSeparado);
        }
    }
}

} // namespace
