/*
 * Checks Separa, which takes quantities and minutes out of an open sale and writes them as a new
 * sale waiting to be charged. The tests write a sale, describe in a Separacion what a dialog would
 * have shown of it, call Separa and read both sales back. What was shown matters as much as the
 * share, because a sale that no longer matches must be left untouched. The last tests run a rival
 * split or close from another station and expect one winner.
 */
#include "tables/mesas/separacion.h"

#include <barrier>
#include <thread>

#include "platform/fb/transaction.h"
#include "core/ventas/reglaslinea.h"
#include "tables/tiempo/serviciotiempo.h"
#include "tests/tables/mesasprueba.h"

using namespace Qt::Literals::StringLiterals;
using namespace MesasPrueba;

namespace {

// Builds the sale and the Separacion describing it separately, so a test can let the two drift
// apart.
class SeparacionTest : public MesasEnCurso
{
protected:
    // Quantity, total and discount are what the line held when shown, cantSep and totSep the share
    // to move. Amounts come as text, so 33.33 is exact and no binary rounding enters the
    // comparisons.
    static LineaSeparada separada(int conse, const char *producto, const char *cantidad, const char *total,
        const char *dtos, const char *cantSep, const char *totSep)
    {
        LineaSeparada l;
        l.conse = conse;
        l.cveProd = QString::fromLatin1(producto);
        l.cantidad = dec(cantidad);
        l.precio = dec("25");
        l.total = dec(total);
        l.dtos = dec(dtos);
        l.porcDtos = dec("0");
        l.cantSep = dec(cantSep);
        l.totSep = dec(totSep);
        return l;
    }
    /// Stock exits of a product (a stock row is made for it).
    static Fb::Decimal salidasDe(const char *producto)
    {
        const Fb::Params k { { u"K"_s, QString::fromLatin1(producto) } };
        Fb::Connection &d = s_db->datos();
        if (d.select(u"Select 1 From INVENTARIO Where CLAVE = :K"_s, k).isEmpty())
            d.execute(u"Insert Into INVENTARIO (CLAVE) Values (:K)"_s, k);
        return d.selectValue(u"Select SALIDAS From INV_SALDOS(:K)"_s, k).toDecimalOr(Fb::Decimal());
    }
    // Starts a split with no lines and no time part. FEC_HORA is read here, so a later write to
    // the sale leaves this copy behind, which is how a test gets an outdated view.
    Separacion de(int folio, int mesa)
    {
        Separacion s;
        s.folio = folio;
        s.mesa = mesa;
        s.fecHora = col(folio, "FEC_HORA").toDateTime();
        return s;
    }
    // Charges the table as of the test clock. FEC_HORA is where the uncharged time starts,
    // FECHA_HORA the opening from which the minimum counts; the two are equal until a split moves
    // the first.
    ResultadoTiempo tiempo(int folio, int mesa)
    {
        ServicioTiempo servicio(s_db->cata(), s_db->datos(), m_reloj);
        servicio.leeParametros();
        return servicio.CalculaTiempo(
            servicio.TipoMesa(mesa), mesa, col(folio, "FEC_HORA").toDateTime(), col(folio, "FECHA_HORA").toDateTime());
    }
};

TEST_F(SeparacionTest, LinesMoveTheirShareIntoANewSaleWaitingToBeCharged)
{
    const QDateTime ini = QDateTime(QDate(2026, 3, 1), QTime(19, 0), Qt::UTC);
    const QDateTime fin = ini.addSecs(90 * 60);
    struct Caso
    {
        const char *nombre;
        const char *producto;
        const char *cantidad;
        const char *total;
        const char *dtos;
        const char *cantSep;
        const char *totSep;
        const char *nuevaDtos;
        const char *restaCantidad; ///< nullptr: the source line is deleted
        const char *restaTotal;
        const char *restaDtos;
    };
    // The discount follows the quantity and the rest stays to the cent: 10 × 1 ÷ 3 gives 3.33 and
    // leaves 6.67. In the time case 45 of 90 minutes take 4.50 of 9, where the bare decimals 0.45
    // ÷ 1.30 would take 3.12.
    const Caso casos[] = {
        { "one unit of four", "REFRESCO", "4", "100", "20", "1", "25", "5", "3", "75", "15" },
        { "all four units", "REFRESCO", "4", "100", "20", "4", "100", "20", nullptr, nullptr, nullptr },
        { "a third, to two places", "REFRESCO", "3", "100", "10", "1", "33.33", "3.33", "2", "66.67", "6.67" },
        // Hours.minutes: 1.30 less 0.45 leaves 0.45, and the minutes carry the discount.
        { "part of a written time line", "TIEMPODEZORVEL", "1.30", "45", "9", "0.45", "22", "4.50", "0.45", "23",
            "4.50" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // GoogleTest calls SetUp() only once per test, so each case calls it again to get a sale
        // of its own.
        SetUp();
        const int folio = abreMesa(4, 120);
        const bool tiempo = isTimeKey(QString::fromLatin1(c.producto));
        linea(folio, 1, "REFRESCO", "2", "50");
        linea(
            folio, 2, c.producto, c.cantidad, c.total, c.dtos, tiempo ? ini : QDateTime(), tiempo ? fin : QDateTime());
        const Fb::Decimal antes = col(folio, "TOTAL").toMoney();
        const Fb::Decimal salidas = salidasDe(c.producto);
        Separacion s = de(folio, 4);
        s.lineas.push_back(separada(2, c.producto, c.cantidad, c.total, c.dtos, c.cantSep, c.totSep));
        const SeparacionHecha h = Separa(m_services, s);
        if (!tiempo) {
            EXPECT_EQ(salidasDe(c.producto), salidas) << "the units only change sales: no stock moves";
        }
        ASSERT_EQ(h.resultado, ResultadoSeparacion::Separado);
        EXPECT_EQ(MensajeSeparacion(h, folio), u"El folio de la cuenta separada es "_s + QString::number(h.folioNuevo));
        // The new sale is already closed for charging (FLG 1) while the source stays open (FLG 0).
        // With no time part, the new sale takes over the table's FEC_HORA.
        EXPECT_EQ(col(h.folioNuevo, "FLG").toInt(), 1);
        EXPECT_EQ(col(h.folioNuevo, "MESA").toInt(), 4);
        EXPECT_EQ(col(h.folioNuevo, "FEC_HORA").toDateTime(), s.fecHora);
        EXPECT_EQ(col(folio, "FLG").toInt(), 0);

        const Fb::RowSet nuevas = lineas(h.folioNuevo);
        ASSERT_EQ(nuevas.size(), 1);
        EXPECT_EQ(nuevas.value(0, u"CONSE"_s).toInt(), 1);
        EXPECT_EQ(nuevas.value(0, u"CANTIDAD"_s).toDecimal(), dec(c.cantSep));
        EXPECT_EQ(nuevas.value(0, u"TOTAL"_s).toMoney(), dec(c.totSep));
        EXPECT_EQ(nuevas.value(0, u"DTOS"_s).toMoney(), dec(c.nuevaDtos));
        if (tiempo) {
            // Its stretch stays, so the ticket never joins it with another time line.
            EXPECT_EQ(nuevas.value(0, u"FEC_INI"_s).toDateTime(), ini);
            EXPECT_EQ(nuevas.value(0, u"FEC_FIN"_s).toDateTime(), fin);
        }
        const Fb::RowSet quedan = lineas(folio);
        // A line moved whole disappears from the source instead of staying at quantity 0.
        ASSERT_EQ(quedan.size(), c.restaCantidad ? 2 : 1);
        if (c.restaCantidad) {
            EXPECT_EQ(quedan.value(1, u"CANTIDAD"_s).toDecimal(), dec(c.restaCantidad));
            EXPECT_EQ(quedan.value(1, u"TOTAL"_s).toMoney(), dec(c.restaTotal));
            EXPECT_EQ(quedan.value(1, u"DTOS"_s).toMoney(), dec(c.restaDtos));
        }
        // Both sales had their lines rewritten, so both are checked, and together they must equal
        // the old total: 33.33 + 116.67 = 150 in the case of a third.
        totalCuadra(folio);
        totalCuadra(h.folioNuevo);
        EXPECT_EQ(col(folio, "TOTAL").toMoney() + col(h.folioNuevo, "TOTAL").toMoney(), antes);
    }
}

TEST_F(SeparacionTest, RunningTimeMovesByItsMinutesAndTheMinimumIsChargedOnce)
{
    struct Caso
    {
        const char *nombre;
        int minimo;
        int transcurridos;
        int separados;
        const char *cantidad; ///< of the new time line
        const char *cuotaProporcional; ///< s × the amount shown ÷ e, as first written
        const char *cuota;
    };
    const Caso casos[] = {
        // 1 h 30 at 60 an hour: 45 minutes cost 45 either way.
        { "three quarters of an hour", 0, 90, 45, "0.45", "45", "45" },
        { "an hour and five of two", 0, 120, 65, "1.05", "65", "65" },
        // Minimum 60, 20 minutes gone: the amount shown is 60. A share of 10 × 60 ÷ 20 = 30 plus the
        // 50 the table then still owes (10 minutes + the 40 short of the minimum) charged 80.
        { "the shortfall stays on the table", 60, 20, 10, "0.10", "30", "10" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        parametros(c.minimo, false);
        const int folio = abreMesa(4, c.transcurridos);
        const ResultadoTiempo antes = tiempo(folio, 4);
        ASSERT_EQ(antes.minutos, c.transcurridos);
        // Works out the proportional share in the test itself, to show where it parts from the
        // real charge: equal in the first two cases, 30 against 10 under the minimum.
        EXPECT_EQ(Fb::Decimal::mulDiv(Fb::Decimal::fromInt(c.separados), antes.importe,
                      Fb::Decimal::fromInt(c.transcurridos), 0, Fb::Rounding::HalfEven),
            dec(c.cuotaProporcional));
        Separacion s = de(folio, 4);
        s.tiempo = TiempoSeparado { QChar(u'1'), c.separados, antes.minutos, antes.precio,
            ImporteTiempoSeparado(c.separados, antes.minutos, antes.precio, false) };
        EXPECT_EQ(s.tiempo->importe, dec(c.cuota));
        const SeparacionHecha h = Separa(m_services, s);
        ASSERT_EQ(h.resultado, ResultadoSeparacion::Separado);
        const Fb::RowSet nuevas = lineas(h.folioNuevo);
        ASSERT_EQ(nuevas.size(), 1);
        EXPECT_EQ(nuevas.value(0, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
        EXPECT_EQ(nuevas.value(0, u"CANTIDAD"_s).toDecimal(), dec(c.cantidad));
        EXPECT_EQ(nuevas.value(0, u"TOTAL"_s).toMoney(), dec(c.cuota));
        // The new line takes the table's first minutes and FEC_HORA moves forward by the same
        // number, so no minute is charged twice or dropped.
        EXPECT_EQ(nuevas.value(0, u"FEC_INI"_s).toDateTime(), s.fecHora);
        EXPECT_EQ(nuevas.value(0, u"FEC_FIN"_s).toDateTime(), s.fecHora.addSecs(60LL * c.separados));
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), s.fecHora.addSecs(60LL * c.separados));
        EXPECT_EQ(col(folio, "FECHA_HORA").toDateTime(), s.fecHora) << "the minimum still counts from the opening";
        // What both sales are charged now is what the table alone would have been.
        const ResultadoTiempo despues = tiempo(folio, 4);
        // The clock has not moved, so the sums are exact: 45 + 45 = 90, 55 + 65 = 120, and under
        // the minimum 50 + 10 = 60.
        EXPECT_EQ(despues.importe + nuevas.value(0, u"TOTAL"_s).toMoney(), antes.importe);
    }
}

TEST_F(SeparacionTest, NothingToDivideWritesNothing)
{
    struct Caso
    {
        const char *nombre;
        int transcurridos;
        int separados;
        bool lineaCero;
    };
    // A split may carry a time part and still hold nothing: 0 minutes asked, 5 out of 0, or 11 out
    // of 10. The last case asks for 0.30 out of a line of 0.00, where a share would mean dividing
    // by zero.
    const Caso casos[] = {
        { "no time typed, no quantity", 30, 0, false },
        { "time at 0:00 elapsed", 0, 5, false },
        { "more time than has elapsed", 10, 11, false },
        { "a time line of 0:00", 30, 0, true },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        const int folio = abreMesa(4, c.transcurridos);
        linea(folio, 1, "TIEMPODEZORVEL", "0.00", "0");
        const int antes = ventas();
        Separacion s = de(folio, 4);
        s.tiempo = TiempoSeparado { QChar(u'1'), c.separados, c.transcurridos, dec("60"),
            ImporteTiempoSeparado(c.separados, c.transcurridos, dec("60"), false) };
        if (c.lineaCero)
            s.lineas.push_back(separada(1, "TIEMPODEZORVEL", "0.00", "0", "0", "0.30", "0"));
        const SeparacionHecha h = Separa(m_services, s);
        EXPECT_EQ(h.resultado, ResultadoSeparacion::NadaQueSeparar);
        EXPECT_EQ(MensajeSeparacion(h, folio), u"No existen productos a separar"_s);
        EXPECT_EQ(ventas(), antes);
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), s.fecHora);
    }
}

TEST_F(SeparacionTest, ASaleNoLongerAsShownGetsNothingWritten)
{
    struct Caso
    {
        const char *nombre;
        const char *cambio; ///< what another station wrote after the dialog read the sale
        // Adds a time part, needed where the other station moved only FEC_HORA and left the lines
        // as shown.
        bool conTiempo;
    };
    // Closed, charged and cancelled sales keep their lines intact, so the state alone has to stop
    // the split. The changed line keeps its number, so its values have to be compared.
    const Caso casos[] = {
        { "closed to be charged", "Update VENTAS Set FLG = 1 Where FOLIO = :F", false },
        { "charged", "Update VENTAS Set FLG = 3 Where FOLIO = :F", false },
        { "cancelled", "Update VENTAS Set FLG = 2 Where FOLIO = :F", false },
        { "a line changed", "Update PART_VENTAS Set CANTIDAD = 5, TOTAL = 125 Where FOLIO = :F And CONSE = 2", false },
        { "a line deleted", "Delete From PART_VENTAS Where FOLIO = :F And CONSE = 2", false },
        { "its time split meanwhile", "Update VENTAS Set FEC_HORA = DateAdd(10 Minute To FEC_HORA) Where FOLIO = :F",
            true },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        const int folio = abreMesa(4, 60);
        linea(folio, 1, "REFRESCO", "2", "50");
        linea(folio, 2, "REFRESCO", "4", "100");
        Separacion s = de(folio, 4);
        s.lineas.push_back(separada(1, "REFRESCO", "2", "50", "0", "2", "50"));
        s.lineas.push_back(separada(2, "REFRESCO", "4", "100", "0", "1", "25"));
        // Thirty of the 60 minutes shown. After the ten-minute shift 50 are left, so they would
        // still fit; the refusal comes from the changed start, not from too little time.
        if (c.conTiempo)
            s.tiempo = TiempoSeparado { QChar(u'1'), 30, 60, dec("60"), dec("30") };
        s_db->datos().execute(QString::fromLatin1(c.cambio), { { u"F"_s, folio } });
        // Taken after the change: what must survive is the other station's write, not the sale as
        // first shown.
        const Fb::RowSet antes = lineas(folio);
        const QDateTime fecHora = col(folio, "FEC_HORA").toDateTime();
        const int ventasAntes = ventas();
        const SeparacionHecha h = Separa(m_services, s);
        EXPECT_EQ(h.resultado, ResultadoSeparacion::VentaCambiada);
        EXPECT_EQ(MensajeSeparacion(h, folio),
            u"El folio "_s + QString::number(folio)
                + u" ya fue cobrado, cancelado o cambiado en otra estación, no se separó nada"_s);
        EXPECT_EQ(ventas(), ventasAntes);
        const Fb::RowSet despues = lineas(folio);
        ASSERT_EQ(despues.size(), antes.size());
        for (int i = 0; i < antes.size(); ++i)
            EXPECT_EQ(despues.value(i, u"CANTIDAD"_s).toDecimal(), antes.value(i, u"CANTIDAD"_s).toDecimal());
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), fecHora);
    }
}

TEST_F(SeparacionTest, TwoStationsSplittingOneSaleWriteOneSplit)
{
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        SetUp();
        const int folio = abreMesa(4, 90);
        linea(folio, 1, "REFRESCO", "4", "100", "20");
        Separacion s = de(folio, 4);
        s.tiempo = TiempoSeparado { QChar(u'1'), 30, 90, dec("60"), dec("30") };
        s.lineas.push_back(separada(1, "REFRESCO", "4", "100", "20", "1", "25"));
        // One Estacion for each thread, so that the two splits meet in the database and not on a
        // shared connection.
        Estacion ea(*s_db, m_services);
        Estacion eb(*s_db, m_services);
        // Holds both threads until the second arrives; otherwise one could finish before the other
        // has started.
        std::barrier salida(2);
        SeparacionHecha ra;
        SeparacionHecha rb;
        // Room to try again after a lock conflict, so the loser gets to see the sale already
        // changed and answers VentaCambiada.
        const ReintentosBloqueo paciencia { 12, std::chrono::milliseconds(5) };
        std::thread ta([&] {
            salida.arrive_and_wait();
            ra = Separa(ea.services, s, paciencia);
        });
        std::thread tb([&] {
            salida.arrive_and_wait();
            rb = Separa(eb.services, s, paciencia);
        });
        ta.join();
        tb.join();
        EXPECT_EQ((ra.resultado == ResultadoSeparacion::Separado) + (rb.resultado == ResultadoSeparacion::Separado), 1);
        EXPECT_EQ(
            (ra.resultado == ResultadoSeparacion::VentaCambiada) + (rb.resultado == ResultadoSeparacion::VentaCambiada),
            1);
        const int nuevo = ra.resultado == ResultadoSeparacion::Separado ? ra.folioNuevo : rb.folioNuevo;
        EXPECT_EQ(ventas(), 2);
        totalCuadra(folio);
        totalCuadra(nuevo);
        // One split only: 100 − 25 = 75 stays, and 25 plus 30 of time make 55. The discount of 20
        // does not lower TOTAL. A second split would have moved FEC_HORA by 60 minutes instead of
        // 30.
        EXPECT_EQ(col(folio, "TOTAL").toMoney(), dec("75"));
        EXPECT_EQ(col(nuevo, "TOTAL").toMoney(), dec("55"));
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), s.fecHora.addSecs(30 * 60));
    }
}

TEST_F(SeparacionTest, ASplitAndACloseOfOneSaleWriteOnlyOne)
{
    // The close that precedes the charge: guarded on the state and the total it showed.
    const QString cierra = u"Update VENTAS Set FLG = 1 Where FOLIO = :F And FLG = 0 And TOTAL = :T"_s;
    for (const bool cierraPrimero : { true, false }) {
        SCOPED_TRACE(cierraPrimero ? "the close holds the sale while the split starts" : "the split first");
        SetUp();
        const int folio = abreMesa(4, 60);
        linea(folio, 1, "REFRESCO", "4", "100");
        Separacion s = de(folio, 4);
        s.lineas.push_back(separada(1, "REFRESCO", "4", "100", "0", "2", "50"));
        Estacion caja(*s_db, m_services);
        // T is the total the till saw. After a split that took 50 the sale holds 50, so the update
        // finds no row and cerradas is 0.
        const Fb::Params p { { u"F"_s, folio }, { u"T"_s, dec("100") } };
        SeparacionHecha h;
        int cerradas = 0;
        if (cierraPrimero) {
            // The update stays uncommitted for now, so the sale is still locked when the split
            // starts.
            Fb::Transaction t(*caja.datos);
            cerradas = t.execute(cierra, p);
            Estacion mesas(*s_db, m_services);
            std::thread separa([&] { h = Separa(mesas.services, s, { 12, std::chrono::milliseconds(5) }); });
            // Gives the split time to run into the lock. The commit comes before the join, since
            // the split can find the sale closed only once the close is committed.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            t.commit();
            separa.join();
        } else {
            h = Separa(m_services, s);
            cerradas = caja.datos->execute(cierra, p);
        }
        // execute() returns the rows changed, 0 or 1 here, so it can be added to the split's
        // result: exactly one of the two may have happened.
        EXPECT_EQ((h.resultado == ResultadoSeparacion::Separado) + cerradas, 1);
        EXPECT_EQ(ventas(), cierraPrimero ? 1 : 2);
        EXPECT_EQ(col(folio, "FLG").toInt(), cierraPrimero ? 1 : 0);
        totalCuadra(folio);
        EXPECT_EQ(col(folio, "TOTAL").toMoney(), dec(cierraPrimero ? "100" : "50"));
    }
}

} // namespace
