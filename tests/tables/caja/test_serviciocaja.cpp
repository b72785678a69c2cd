/*
 * Tests the operations of a cash shift against test databases: the cut that totals and closes it,
 * withdrawals, expenses and income, the drawer statement, the counting grid and the cut ticket.
 * Helpers write rows straight into the tables, the tests call the operation with cata() for the
 * cash parameters and datos() for the movements, and SQL reads back the outcome. Pending sales and
 * expenses carry CORTE 'S' and pending withdrawals the FechaSinCorte() date; a cut marks what it
 * takes with 'N' or its own time. The clock m_reloj fixes that time and lets another station act
 * in the middle of an operation.
 */
#include "tables/caja/serviciocaja.h"

#include <functional>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/testdatabases.h"
#include "tests/tables/cajaprueba.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Fb::money counts hundredths, so m(5) is Fb::money(500), or 5.00. Amounts with cents must call
// Fb::money directly.
Fb::Decimal m(std::int64_t pesos)
{
    return Fb::money(pesos * 100);
}

/// A clock that can run something (another station) when the operation reads the time, which
/// the cut does after its transaction started.
class RelojPrueba final : public Sys::Clock
{
public:
    // The 250 ms are there so that a stored time cut down to whole seconds would no longer equal
    // this one.
    QDateTime ahora = QDateTime(QDate(2026, 3, 14), QTime(23, 10, 5, 250), Qt::UTC);
    std::function<void()> alLeer;
    QDateTime now() const override
    {
        if (alLeer) {
            // The hook is copied and cleared before it runs, so it fires once even if the
            // operation reads the time again or the hook itself reads this clock. Clearing it
            // without the copy would destroy the function about to be called. The const_cast is
            // needed because now() is const, and it is valid only while the clock object itself is
            // not declared const.
            auto f = alLeer;
            const_cast<RelojPrueba *>(this)->alLeer = {};
            f();
        }
        return ahora;
    }
};

// Stamp for rows that belong to an earlier cut. It differs from the clock's time, so a cut that
// wrongly took such a row would show.
const QDateTime CORTE_ANTERIOR(QDate(2026, 3, 13), QTime(22, 0), Qt::UTC);

} // namespace

class ServicioCajaTest : public PruebaCaja::CajaAbierta
{
protected:
    static QString estadoCaja() { return cata().selectValue(u"Select CAJA_ABIERTA From Parametros"_s).toString(); }
    // Writes a sale with one line of quantity 1 whose amounts equal the header's, so both agree.
    // In these tests `flg` is 0 for an open order, 1 for waiting to be charged, 2 for cancelled
    // and 3 for charged. `corte` is 'S' until a cut takes the sale. `propina` is a Value so that a
    // null tip can be stored, and the default `fechaHora` is null, meaning not yet stamped.
    static void venta(int folio, int flg, const QString &corte, const Fb::Decimal &total, const Fb::Decimal &dtos,
        const Fb::Value &propina, const Fb::Value &fechaHora = {})
    {
        datos().execute(u"Insert Into Ventas (FOLIO, FLG, CORTE, TOTAL, DTOS, PROPINA, FECHA_HORA, MESA) "
                        u"Values (:F, :FLG, :C, :T, :D, :P, :FH, 1)"_s,
            { { u"F"_s, folio }, { u"FLG"_s, flg }, { u"C"_s, corte }, { u"T"_s, total }, { u"D"_s, dtos },
                { u"P"_s, propina }, { u"FH"_s, fechaHora } });
        // The header's TOTAL and DTOS are the sums of its lines (a trigger keeps them so).
        datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CANTIDAD, PRECIO, TOTAL, DTOS) "
                        u"Values (:F, 1, 1, :T, :T, :D)"_s,
            { { u"F"_s, folio }, { u"T"_s, total }, { u"D"_s, dtos } });
    }
    // `fp` 1 is cash, and 2 is used for a form that is not cash. `orden` numbers the payments of
    // one sale from 1.
    static void pago(int folio, int orden, int fp, const Fb::Decimal &importe)
    {
        datos().execute(u"Insert Into Fp_Ventas (FOLIO, ORDEN, FP, IMPORTE) Values (:F, :O, :FP, :I)"_s,
            { { u"F"_s, folio }, { u"O"_s, orden }, { u"FP"_s, fp }, { u"I"_s, importe } });
    }
    // `segundo` gives the row its time, 12:00:segundo, by which a test can address it later. Give
    // each row of a test a different one.
    static void gasto(int segundo, const QString &tipo, const Fb::Decimal &importe, const QString &corte)
    {
        datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE, CAJERO) "
                        u"Values (:F, :T, :I, 'PROVEEDOR', :C, 1)"_s,
            { { u"F"_s, QDateTime(QDate(2026, 3, 14), QTime(12, 0, segundo), Qt::UTC) }, { u"T"_s, tipo },
                { u"I"_s, importe }, { u"C"_s, corte } });
    }
    /// A withdrawal with its lines (fp, amount), pending unless `fechaHora` is given.
    static void retiro(int minuto, const std::vector<std::pair<int, Fb::Decimal>> &lineas,
        const QDateTime &fechaHora = FechaSinCorte())
    {
        // The withdrawal's own time, written to the header and to its lines and so what ties them
        // together. `minuto` must differ between withdrawals of one test. `fechaHora` is the other
        // date, the one a cut overwrites.
        const QDateTime z(QDate(2026, 3, 14), QTime(15, minuto), Qt::UTC);
        Fb::Decimal total = m(0);
        int orden = 0;
        // The total is summed while the lines are written and the header goes in last, so the
        // header cannot disagree with its lines. The pre-increment makes ORDEN start at 1.
        for (const auto &[fp, importe] : lineas) {
            datos().execute(u"Insert Into Fp_Cortes_Z (FECHA_HORA, FECHA_HORA_Z, ORDEN, FP, IMPORTE, OBS) "
                            u"Values (:F, :Z, :O, :FP, :I, 'LINEA')"_s,
                { { u"F"_s, fechaHora }, { u"Z"_s, z }, { u"O"_s, ++orden }, { u"FP"_s, fp }, { u"I"_s, importe } });
            total = total + importe;
        }
        datos().execute(u"Insert Into Cortes_Z (FECHA_HORA, FECHA_HORA_Z, TOTAL) Values (:F, :Z, :T)"_s,
            { { u"F"_s, fechaHora }, { u"Z"_s, z }, { u"T"_s, total } });
    }

    /// Sales charged, cancelled and already cut, tips, discounts, pending and cut expenses and
    /// income, two pending withdrawals with lines and one already cut.
    static void turnoCompleto()
    {
        // The cut should take only 101 and 105: sold 400 + 500 = 900, discounts 50 + 50 = 100,
        // tips 20 with the null one adding nothing. The payments of 101, 300 + 120, cover its 400
        // plus the tip of 20.
        venta(101, 3, u"S"_s, m(400), m(50), m(20));
        venta(105, 3, u"S"_s, m(500), m(50), Fb::Value());
        venta(102, 2, u"S"_s, m(300), m(0), m(0)); // charged and cancelled
        venta(90, 3, u"N"_s, m(1000), m(10), m(5), CORTE_ANTERIOR);
        pago(101, 1, 1, m(300));
        pago(101, 2, 2, m(120));
        pago(105, 1, 1, m(500));
        pago(102, 1, 1, m(300));
        // Pending are 100 of expenses and 50 of income. The 70 carries 'N', so it belongs to an
        // earlier cut and must stay out of the sums.
        gasto(1, u"G"_s, m(100), u"S"_s);
        gasto(2, u"I"_s, m(50), u"S"_s);
        gasto(3, u"G"_s, m(70), u"N"_s);
        // The two pending withdrawals add up to 100 + (30 + 20) = 150 in three lines. The 999 is
        // already cut, and large enough to stand out in a wrong sum.
        retiro(1, { { 1, m(100) } });
        retiro(2, { { 1, m(30) }, { 2, m(20) } });
        retiro(3, { { 1, m(999) } }, CORTE_ANTERIOR);
    }

    /// Every table of the shift as text, to show that a refused or failed cut changed nothing.
    static QString foto()
    {
        // The text starts with the cash state and adds one line per query. Row queries have an
        // Order By, since otherwise equal data could give different texts. Only the listed columns
        // take part: a changed tip or float does not show here and needs its own check.
        QString s = estadoCaja();
        for (const char16_t *sql : { u"Select FOLIO, FLG, CORTE, FECHA_HORA, DTOS From Ventas Order By Folio",
                 u"Select FECHA_HORA, TIPO, CORTE From Gastos_Ing Order By Fecha_Hora",
                 u"Select FECHA_HORA, FECHA_HORA_Z From Cortes_Z Order By Fecha_Hora_Z",
                 u"Select FECHA_HORA, FECHA_HORA_Z, ORDEN From Fp_Cortes_Z Order By Fecha_Hora_Z, Orden",
                 u"Select Count(*) From Cortes", u"Select Count(*) From Fp_Cortes" }) {
            const Fb::RowSet r = datos().select(QString::fromUtf16(sql));
            for (int i = 0; i < r.size(); ++i)
                for (const Fb::Value &v : r.row(i))
                    s += u'|' + v.toString();
            s += u'\n';
        }
        return s;
    }

    // What the cashier counted, as form of payment, amount and note: 800 in cash and 120 in
    // another form, 920 in all.
    static std::vector<FilaConteo> conteo()
    {
        return { { 1, m(800), u"8 Billete(s) De $100.00"_s }, { 2, m(120), u"VOUCHER 4411"_s } };
    }

    // Google Test builds a new fixture object for each test, so a changed time or an unused hook
    // does not reach the next test.
    RelojPrueba m_reloj;
};

// Follows one full shift through the cut: first the returned result and the parameters, then the
// stored cut with its counted lines, and last the stamp on each kind of row.
TEST_F(ServicioCajaTest, CutSumsAndStampsTheShift)
{
    turnoCompleto();
    const Corte corte = HazCorte(cata(), datos(), m_reloj, conteo());
    ASSERT_EQ(corte.resultado, ResultadoCorte::Hecho);
    EXPECT_EQ(corte.fechaHora, m_reloj.ahora);
    EXPECT_EQ(estadoCaja(), u"N"_s);
    // Closing changes the state but leaves the opening float of 500 in the parameters.
    EXPECT_EQ(cata().selectValue(u"Select EFECTIVO From Parametros"_s).toMoney(), m(500));

    const Fb::RowSet c = datos().select(u"Select * From Cortes"_s);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.value(0, u"FECHA_HORA"_s).toDateTime(), m_reloj.ahora) << "to the millisecond";
    // VENDIDO is 400 + 500 and CONTEO 800 + 120. A positive SALDO is money expected but neither
    // counted nor withdrawn. PORC_DTOS is 100 over 900 + 100, which gives 10; over 900 alone it
    // would be 11.11.
    const std::pair<const char16_t *, Fb::Decimal> columnas[]
        = { { u"INICIAL", m(500) }, { u"VENDIDO", m(900) }, { u"PROPINAS", m(20) }, { u"GASTOS", m(100) },
              { u"INGRESO", m(50) }, { u"TOTAL", m(1370) }, // 500 + 900 + 20 - 100 + 50
              { u"CONTEO", m(920) }, { u"CORTES_Z", m(150) }, { u"SALDO", m(300) }, // 1370 - (920 + 150)
              { u"DTOS", m(100) }, { u"PORC_DTOS", m(10) } };
    for (const auto &[columna, esperado] : columnas) {
        SCOPED_TRACE(QString::fromUtf16(columna).toStdString());
        EXPECT_EQ(c.value(0, QString::fromUtf16(columna)).toMoney(), esperado);
    }
    // Folios 101 and 105. The cancelled 102 and the already cut 90 are not counted.
    EXPECT_EQ(c.value(0, u"TOT_FOLIOS"_s).toInt(), 2);
    EXPECT_EQ(c.value(0, u"CAJERO"_s).toInt(), 1);

    // The counted lines are stored in the order they were passed, numbered from 1.
    const Fb::RowSet fp = datos().select(u"Select ORDEN, FP, IMPORTE, OBS From Fp_Cortes Order By Orden"_s);
    ASSERT_EQ(fp.size(), 2);
    EXPECT_EQ(fp.value(0, u"FP"_s).toInt(), 1);
    EXPECT_EQ(fp.value(0, u"IMPORTE"_s).toMoney(), m(800));
    EXPECT_EQ(fp.value(0, u"OBS"_s).toString(), u"8 Billete(s) De $100.00"_s);
    EXPECT_EQ(fp.value(1, u"ORDEN"_s).toInt(), 2);
    EXPECT_EQ(fp.value(1, u"OBS"_s).toString(), u"VOUCHER 4411"_s);

    // Stamped: the charged sales, pending expenses and income, pending withdrawals and lines.
    const Fb::RowSet v = datos().select(u"Select FOLIO, FLG, CORTE, FECHA_HORA, DTOS From Ventas Order By Folio"_s);
    struct Esperada
    {
        int folio, flg;
        QString corte;
        QDateTime fecha;
        Fb::Decimal dtos;
    };
    // 90 keeps the stamp of its own cut and the cancelled 102 stays 'S' without a date; only 101
    // and 105 get the new time. DTOS is compared as well, to show that stamping leaves the
    // discounts as they were.
    const Esperada ventas[] = { { 90, 3, u"N"_s, CORTE_ANTERIOR, m(10) }, { 101, 3, u"N"_s, m_reloj.ahora, m(50) },
        { 102, 2, u"S"_s, QDateTime(), m(0) }, { 105, 3, u"N"_s, m_reloj.ahora, m(50) } };
    ASSERT_EQ(v.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ventas[i].folio);
        EXPECT_EQ(v.value(i, u"FOLIO"_s).toInt(), ventas[i].folio);
        EXPECT_EQ(v.value(i, u"FLG"_s).toInt(), ventas[i].flg);
        EXPECT_EQ(v.value(i, u"CORTE"_s).toString(), ventas[i].corte);
        // A null date is turned into an invalid QDateTime, which compares equal to the QDateTime()
        // expected for folio 102.
        EXPECT_EQ(v.value(i, u"FECHA_HORA"_s).isNull() ? QDateTime() : v.value(i, u"FECHA_HORA"_s).toDateTime(),
            ventas[i].fecha);
        EXPECT_EQ(v.value(i, u"DTOS"_s).toMoney(), ventas[i].dtos);
    }
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Gastos_Ing Where Corte = 'S'"_s).toInt(), 0);
    EXPECT_EQ(datos()
                  .selectValue(u"Select Count(*) From Cortes_Z Where Fecha_Hora = :T"_s, { { u"T"_s, m_reloj.ahora } })
                  .toInt(),
        2);
    // One line from the first pending withdrawal and two from the second. Lines need the same
    // stamp as their header.
    EXPECT_EQ(
        datos()
            .selectValue(u"Select Count(*) From Fp_Cortes_Z Where Fecha_Hora = :T"_s, { { u"T"_s, m_reloj.ahora } })
            .toInt(),
        3);
    EXPECT_EQ(datos()
                  .selectValue(u"Select Count(*) From Cortes_Z Where Fecha_Hora = :T"_s, { { u"T"_s, CORTE_ANTERIOR } })
                  .toInt(),
        1)
        << "a withdrawal of an earlier cut stays there";
}

// A shift without movements still makes a cut. There are no sales to divide by, so the discount
// percentage must come out as 0. Nothing was counted either, so the whole float of 500 remains as
// SALDO.
TEST_F(ServicioCajaTest, EmptyShiftStoresTheFloat)
{
    const Corte corte = HazCorte(cata(), datos(), m_reloj, {});
    ASSERT_EQ(corte.resultado, ResultadoCorte::Hecho);
    const Fb::RowSet c = datos().select(u"Select * From Cortes"_s);
    ASSERT_EQ(c.size(), 1);
    for (const QString &col : { u"VENDIDO"_s, u"PROPINAS"_s, u"GASTOS"_s, u"INGRESO"_s, u"CONTEO"_s, u"CORTES_Z"_s,
             u"DTOS"_s, u"PORC_DTOS"_s }) {
        SCOPED_TRACE(col.toStdString());
        EXPECT_EQ(c.value(0, col).toMoney(), m(0));
    }
    EXPECT_EQ(c.value(0, u"TOTAL"_s).toMoney(), m(500));
    EXPECT_EQ(c.value(0, u"SALDO"_s).toMoney(), m(500));
    EXPECT_EQ(c.value(0, u"TOT_FOLIOS"_s).toInt(), 0);
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Fp_Cortes"_s).toInt(), 0);
}

// RechazoCorte only tells why a cut would be refused, while HazCorte must reach the same verdict
// by itself and write nothing. Each reason is tried alone.
TEST_F(ServicioCajaTest, RefusalsChangeNothing)
{
    turnoCompleto();
    venta(110, 1, u"S"_s, m(80), m(0), m(0)); // waiting to be charged at another station
    const QString antes = foto();
    EXPECT_EQ(RechazoCorte(cata(), datos()), ResultadoCorte::VentasAbiertas);
    EXPECT_EQ(HazCorte(cata(), datos(), m_reloj, conteo()).resultado, ResultadoCorte::VentasAbiertas);
    EXPECT_EQ(foto(), antes);

    // With 110 gone no sale is waiting, so the closed cash is the only reason left to refuse.
    datos().execute(u"Delete From Ventas Where Folio = 110"_s);
    cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    // Taken again because the cash state, which is part of the text, has just changed.
    const QString cerrada = foto();
    EXPECT_EQ(RechazoCorte(cata(), datos()), ResultadoCorte::CajaCerrada);
    EXPECT_EQ(HazCorte(cata(), datos(), m_reloj, conteo()).resultado, ResultadoCorte::CajaCerrada);
    EXPECT_EQ(foto(), cerrada);
}

// Makes the cut fail partway and checks that neither database keeps any of it: the cash state
// lives in one, the stamped rows in the other.
TEST_F(ServicioCajaTest, FailedCutInsertLeavesTheCashOpenAndNothingStamped)
{
    turnoCompleto();
    const QString antes = foto();
    auto owner = s_db->connectDatosAsOwner();
    owner->execute(u"Create Exception E_PRUEBA_CORTE 'prueba'"_s);
    // From here on, an insert into Cortes raises the exception, which reaches the caller as
    // Fb::Error.
    owner->execute(u"Create Trigger T_PRUEBA_CORTE For Cortes Before Insert As Begin "
                   u"Exception E_PRUEBA_CORTE; End"_s);
    EXPECT_THROW(HazCorte(cata(), datos(), m_reloj, conteo()), Fb::Error);
    // The trigger goes first because Firebird does not drop an exception that a trigger still
    // uses. Both must be gone, or later cuts would fail too.
    owner->execute(u"Drop Trigger T_PRUEBA_CORTE"_s);
    owner->execute(u"Drop Exception E_PRUEBA_CORTE"_s);
    owner.reset();
    EXPECT_EQ(foto(), antes);
    EXPECT_EQ(estadoCaja(), u"S"_s);
}

TEST_F(ServicioCajaTest, TwoStationsCuttingAtOnceMakeOneCut)
{
    turnoCompleto();
    auto cata2 = s_db->connectCata();
    auto datos2 = s_db->connectDatos();
    RelojPrueba reloj2;
    // Seven milliseconds apart, so a cut made by the second station could be told from the first
    // by its time.
    reloj2.ahora = m_reloj.ahora.addMSecs(7);
    std::optional<Corte> segunda;
    bool segundaFallo = false;
    // The second station presses "&Corte" while the first one's cut is under way.
    m_reloj.alLeer = [&] {
        // The hook runs on the same thread, inside the first HazCorte. An error that left it would
        // unwind the first cut, so it is caught here and only noted.
        try {
            segunda = HazCorte(*cata2, *datos2, reloj2, {});
        } catch (const Fb::Error &) {
            segundaFallo = true; // the cash row is held by the first cut
        }
    };
    EXPECT_EQ(HazCorte(cata(), datos(), m_reloj, conteo()).resultado, ResultadoCorte::Hecho);
    // Both outcomes are right, depending on whether the second station runs into the lock or reads
    // the state as closed. A second finished cut is not.
    EXPECT_TRUE(segundaFallo || (segunda && segunda->resultado == ResultadoCorte::CajaCerrada));
    // Afterwards the second station finds the cash closed.
    EXPECT_EQ(HazCorte(*cata2, *datos2, reloj2, {}).resultado, ResultadoCorte::CajaCerrada);
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Cortes"_s).toInt(), 1);
    EXPECT_EQ(datos().selectValue(u"Select VENDIDO From Cortes"_s).toMoney(), m(900));
}

TEST_F(ServicioCajaTest, SaleChargedWhileTheCutRunsIsSummedAndStampedOrNeither)
{
    turnoCompleto();
    auto datos2 = s_db->connectDatos();
    // Committed by another station after the cut's snapshot began: neither summed nor stamped.
    m_reloj.alLeer = [&] {
        datos2->execute(u"Insert Into Ventas (FOLIO, FLG, CORTE, PROPINA, MESA) Values (120, 3, 'S', 3, 2)"_s);
    };
    ASSERT_EQ(HazCorte(cata(), datos(), m_reloj, {}).resultado, ResultadoCorte::Hecho);
    EXPECT_EQ(datos().selectValue(u"Select VENDIDO From Cortes"_s).toMoney(), m(900));
    EXPECT_EQ(datos().selectValue(u"Select TOT_FOLIOS From Cortes"_s).toInt(), 2);
    // Still pending with no date, so the next cut can take it. Had it been stamped without being
    // summed, its amount would be in no cut.
    EXPECT_EQ(datos().selectValue(u"Select CORTE From Ventas Where Folio = 120"_s).toString(), u"S"_s);
    EXPECT_TRUE(datos().selectValue(u"Select FECHA_HORA From Ventas Where Folio = 120"_s).isNull());

    // A summed sale changed by another station meanwhile: the stamp conflicts and the cut fails whole.
    datos().execute(u"Delete From Cortes"_s);
    // Makes the two sales of the first cut pending again. The expenses and withdrawals keep that
    // cut's stamp, and 120 was never stamped.
    datos().execute(u"Update Ventas Set Corte = 'S', Fecha_Hora = Null Where Folio In (101, 105)"_s);
    // The first cut closed the cash, and a closed cash would be refused before reaching the
    // conflict.
    abre(m(500));
    const QString antes = foto();
    // Changes a row that the cut has in its snapshot and is about to stamp, so the stamp meets a
    // newer version of it.
    m_reloj.alLeer = [&] { datos2->execute(u"Update Ventas Set Propina = 25 Where Folio = 101"_s); };
    // The retries are held to 1 because the hook fires only once: a further attempt would start
    // from a new snapshot, meet no conflict and could succeed, hiding what is tested.
    EXPECT_THROW(HazCorte(cata(), datos(), m_reloj, {}, ReintentosBloqueo { 1 }), Fb::Error);
    datos().execute(u"Update Ventas Set Propina = 20 Where Folio = 101"_s);
    EXPECT_EQ(foto(), antes);
}

TEST_F(ServicioCajaTest, WithdrawalIsStoredPendingAndTakenByTheNextCut)
{
    const Retiro r = GuardaRetiro(cata(), datos(), m_reloj, { { 1, m(500), u"5 Billete(s) De $100.00"_s } });
    ASSERT_EQ(r.resultado, ResultadoRetiro::Hecho);
    EXPECT_EQ(r.total, m(500));
    const Fb::RowSet z = datos().select(u"Select * From Cortes_Z"_s);
    ASSERT_EQ(z.size(), 1);
    // The two dates have different roles: FECHA_HORA holds the "no cut yet" value until a cut
    // takes the withdrawal, and FECHA_HORA_Z the moment it was made.
    EXPECT_EQ(z.value(0, u"FECHA_HORA"_s).toDateTime(), FechaSinCorte());
    EXPECT_EQ(z.value(0, u"FECHA_HORA_Z"_s).toDateTime(), m_reloj.ahora);
    EXPECT_EQ(z.value(0, u"TOTAL"_s).toMoney(), m(500));
    const Fb::RowSet l = datos().select(u"Select * From Fp_Cortes_Z"_s);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.value(0, u"ORDEN"_s).toInt(), 1);
    EXPECT_EQ(l.value(0, u"FP"_s).toInt(), 1);
    EXPECT_EQ(l.value(0, u"IMPORTE"_s).toMoney(), m(500));

    EXPECT_EQ(LeeResumen(cata(), datos()).retiros, m(500));
    // An hour later, so that the stamp checked below can only be the time of the cut and not that
    // of the withdrawal.
    m_reloj.ahora = m_reloj.ahora.addSecs(3600);
    ASSERT_EQ(HazCorte(cata(), datos(), m_reloj, {}).resultado, ResultadoCorte::Hecho);
    EXPECT_EQ(datos().selectValue(u"Select CORTES_Z From Cortes"_s).toMoney(), m(500));
    EXPECT_EQ(datos().selectValue(u"Select FECHA_HORA From Fp_Cortes_Z"_s).toDateTime(), m_reloj.ahora);
}

TEST_F(ServicioCajaTest, WithdrawalWaitsOutAnotherStationHoldingTheCash)
{
    // Another station holds the cash row (its own withdrawal or cut) and commits a moment later:
    // the withdrawal meets the conflict, retries and is written.
    auto cata2 = s_db->connectCata();
    // Held in an optional so that a second transaction can take its place further down.
    std::optional<Fb::Transaction> otra(std::in_place, *cata2);
    // Setting the column to itself changes no data, but it keeps the row locked until the
    // transaction ends.
    otra->execute(u"Update Parametros Set CAJA_ABIERTA = CAJA_ABIERTA Where Clave = '1'"_s);
    // The lock must be released from another thread, since this one is busy inside GuardaRetiro.
    // The 100 ms leave time for it to meet the conflict first.
    std::thread suelta([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        otra->commit();
    });
    Retiro r;
    EXPECT_NO_THROW(r = GuardaRetiro(cata(), datos(), m_reloj, { { 1, m(5), {} } }));
    // The thread must have finished before `otra` is replaced below, as it uses that same object
    // to commit.
    suelta.join();
    EXPECT_EQ(r.resultado, ResultadoRetiro::Hecho);
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Cortes_Z"_s).toInt(), 1);

    // Held throughout: refused once the retries are spent, nothing written.
    otra.emplace(*cata2);
    otra->execute(u"Update Parametros Set CAJA_ABIERTA = CAJA_ABIERTA Where Clave = '1'"_s);
    // A try block instead of EXPECT_THROW, because the error itself is inspected: it has to be the
    // lock conflict and not some other failure.
    try {
        GuardaRetiro(cata(), datos(), m_reloj, { { 1, m(7), {} } }, ReintentosBloqueo { 3 });
        ADD_FAILURE() << "a withdrawal went through a held cash row";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    otra->rollback();
    // The one withdrawal is the one from the first half, so the refused 7 left no header behind.
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Cortes_Z"_s).toInt(), 1);
}

TEST_F(ServicioCajaTest, WithdrawalRefusalsAndFailureWriteNothing)
{
    // The cash is open here, so the empty list alone causes the refusal.
    EXPECT_EQ(GuardaRetiro(cata(), datos(), m_reloj, {}).resultado, ResultadoRetiro::SinFilas);
    cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    EXPECT_EQ(GuardaRetiro(cata(), datos(), m_reloj, { { 1, m(5), {} } }).resultado, ResultadoRetiro::CajaCerrada);
    abre(m(500));

    auto owner = s_db->connectDatosAsOwner();
    owner->execute(u"Create Exception E_PRUEBA_RETIRO 'prueba'"_s);
    // Only the header's insert fails. The lines go to another table, so finding that table empty
    // shows that the operation is undone as a whole.
    owner->execute(u"Create Trigger T_PRUEBA_RETIRO For Cortes_Z Before Insert As Begin "
                   u"Exception E_PRUEBA_RETIRO; End"_s);
    EXPECT_THROW(GuardaRetiro(cata(), datos(), m_reloj, { { 1, m(5), {} }, { 2, m(7), {} } }), Fb::Error);
    owner->execute(u"Drop Trigger T_PRUEBA_RETIRO"_s);
    owner->execute(u"Drop Exception E_PRUEBA_RETIRO"_s);
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Fp_Cortes_Z"_s).toInt(), 0) << "no lines without header";
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Cortes_Z"_s).toInt(), 0);
}

// Each case gives the money in the drawer in all forms of payment, the amount still to be charged,
// and the part available in cash.
TEST_F(ServicioCajaTest, DrawerStatementAndAvailableCash)
{
    struct Caso
    {
        const char *nombre;
        std::function<void()> prepara;
        Fb::Decimal dinero, pendiente, disponible;
    };
    const Caso casos[] = {
        { "float, charged sales with tips, withdrawal, expenses, income",
            [] {
                // Money in the drawer: 1000 + 2500 + 100 - 1500 - 200 + 50 = 1950, tip included.
                abre(m(1000));
                venta(1, 3, u"S"_s, m(2500), m(0), m(100));
                pago(1, 1, 2, m(2600));
                retiro(1, { { 2, m(1500) } });
                gasto(1, u"G"_s, m(200), u"S"_s);
                gasto(2, u"I"_s, m(50), u"S"_s);
            },
            m(1950), m(0), m(850) }, // 1000 - 200 + 50: card payments and card withdrawals are not cash
        { "open order and sale waiting to be charged are pending, not sold",
            [] {
                // Both sales, 300 + 200, count only as pending, so the drawer keeps the float of
                // 500.
                venta(1, 0, u"S"_s, m(300), m(0), m(0));
                venta(2, 1, u"S"_s, m(200), m(0), m(0));
            },
            m(500), m(500), m(500) },
        { "cash on pending sales counts, cancelled and cut sales do not",
            [] {
                // 500 + 300 - 100 + 50 = 750. The payments of 90 and 40 and the expense of 999
                // belong to cancelled or already cut rows and are left out.
                venta(1, 3, u"S"_s, m(300), m(0), m(0));
                pago(1, 1, 1, m(300));
                venta(2, 2, u"S"_s, m(90), m(0), m(0));
                pago(2, 1, 1, m(90));
                venta(3, 3, u"N"_s, m(40), m(0), m(0), CORTE_ANTERIOR);
                pago(3, 1, 1, m(40));
                gasto(1, u"G"_s, m(100), u"S"_s);
                gasto(2, u"I"_s, m(50), u"S"_s);
                gasto(3, u"G"_s, m(999), u"N"_s);
            },
            m(750), m(0), m(750) },
        { "a pending cash withdrawal lowers the available cash",
            [] {
                // 500 + 300 - 200 = 600, the same in both figures because everything here is cash.
                venta(1, 3, u"S"_s, m(300), m(0), m(0));
                pago(1, 1, 1, m(300));
                retiro(1, { { 1, m(200) } });
            },
            m(600), m(0), m(600) },
        { "withdrawals above the cash make it negative",
            [] {
                // The result is not clamped at zero: 0 - 80 is reported as -80.
                abre(m(0));
                retiro(1, { { 1, m(80) } });
            },
            m(-80), m(0), m(-80) },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Google Test calls SetUp once per test, so it is called by hand to clear the previous
        // case's rows. Cases that do not call abre() rely on the float of 500 it leaves.
        SetUp();
        c.prepara();
        const ResumenCaja r = LeeResumen(cata(), datos());
        EXPECT_EQ(DineroEnCaja(r), c.dinero);
        EXPECT_EQ(r.pendienteCobro, c.pendiente);
        EXPECT_EQ(EfectivoDisponible(cata(), datos()), c.disponible);
    }
}

TEST_F(ServicioCajaTest, ExpensesStayWithinTheCashAvailableWhenSaving)
{
    abre(m(0));
    const GastoIng gasto50 { u"G"_s, m(50), u"LUZ"_s, {} };
    // With nothing in the drawer the answer is SinDisponible. ExcedeDisponible is for an expense
    // above an amount that does exist.
    EXPECT_EQ(AgregaGastoIng(cata(), datos(), m_reloj, gasto50).resultado, ResultadoGasto::SinDisponible);
    const GastoIng ingreso100 { u"I"_s, m(100), u"SOCIO"_s, u"CAMBIO"_s };
    const ResultadoGastoIng ing = AgregaGastoIng(cata(), datos(), m_reloj, ingreso100);
    ASSERT_EQ(ing.resultado, ResultadoGasto::Hecho);
    // The returned time is kept because changing or deleting the row later needs it.
    EXPECT_EQ(ing.fechaHora, m_reloj.ahora);

    struct Caso
    {
        GastoIng g;
        ResultadoGasto esperado;
    };
    // 100 is available here. A zero amount is refused for both types, a payee made only of spaces
    // counts as missing, and 101 is one above the limit.
    const Caso casos[] = {
        { { u"G"_s, m(0), u"LUZ"_s, {} }, ResultadoGasto::SinImporte },
        { { u"I"_s, m(0), u"LUZ"_s, {} }, ResultadoGasto::SinImporte },
        { { u"G"_s, m(20), u"  "_s, {} }, ResultadoGasto::SinEntrega },
        { { u"G"_s, m(101), u"LUZ"_s, {} }, ResultadoGasto::ExcedeDisponible },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.g.tipo.toStdString() + " " + c.g.importe.toString().toStdString());
        EXPECT_EQ(AgregaGastoIng(cata(), datos(), m_reloj, c.g).resultado, c.esperado);
    }
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Gastos_Ing"_s).toInt(), 1);

    // Another station spends 70 after this one computed 100 available: 50 no longer fits.
    m_reloj.ahora = m_reloj.ahora.addSecs(1);
    ASSERT_EQ(
        AgregaGastoIng(cata(), datos(), m_reloj, { u"G"_s, m(70), u"GAS"_s, {} }).resultado, ResultadoGasto::Hecho);
    m_reloj.ahora = m_reloj.ahora.addSecs(1);
    const ResultadoGastoIng excede = AgregaGastoIng(cata(), datos(), m_reloj, gasto50);
    EXPECT_EQ(excede.resultado, ResultadoGasto::ExcedeDisponible);
    // 100 - 70 = 30, worked out when saving and returned so that the user can be told.
    EXPECT_EQ(excede.disponible, m(30));

    // Lowering or deleting the income would leave the 70 spent above the cash.
    const QDateTime fIng = ing.fechaHora;
    EXPECT_EQ(ModificaGastoIng(cata(), datos(), fIng, ingreso100, { u"I"_s, m(60), u"SOCIO"_s, u"CAMBIO"_s }).resultado,
        ResultadoGasto::IngresoComprometido);
    EXPECT_EQ(BorraGastoIng(cata(), datos(), fIng, ingreso100).resultado, ResultadoGasto::IngresoComprometido);
    // 70 of income covers the 70 spent exactly, so the limit itself is allowed and the drawer ends
    // at 0.
    EXPECT_EQ(ModificaGastoIng(cata(), datos(), fIng, ingreso100, { u"I"_s, m(70), u"SOCIO"_s, u"CAMBIO"_s }).resultado,
        ResultadoGasto::Hecho);
    EXPECT_EQ(datos().selectValue(u"Select IMPORTE From Gastos_Ing Where Tipo = 'I'"_s).toMoney(), m(70));
}

TEST_F(ServicioCajaTest, ModifyAndDeleteOnlyPendingRowsAsRead)
{
    abre(m(0));
    gasto(1, u"I"_s, m(200), u"S"_s);
    // Must be the time that gasto(1, ...) builds, since it is how the row is found.
    const QDateTime f(QDate(2026, 3, 14), QTime(12, 0, 1), Qt::UTC);
    // The row as a dialog would have read it. Modify and delete receive it next to the new values
    // so that a change made in between can be noticed.
    const GastoIng leido { u"I"_s, m(200), u"PROVEEDOR"_s, {} };
    // Turned into an expense: the cash without the row is 0, so an expense is refused.
    EXPECT_EQ(ModificaGastoIng(cata(), datos(), f, leido, { u"G"_s, m(200), u"PROVEEDOR"_s, {} }).resultado,
        ResultadoGasto::SinDisponible);

    gasto(2, u"G"_s, m(200), u"S"_s); // available now 0
    const QDateTime fg(QDate(2026, 3, 14), QTime(12, 0, 2), Qt::UTC);
    const GastoIng g200 { u"G"_s, m(200), u"PROVEEDOR"_s, {} };
    const ResultadoGastoIng excede
        = ModificaGastoIng(cata(), datos(), fg, g200, { u"G"_s, m(201), u"PROVEEDOR"_s, {} });
    EXPECT_EQ(excede.resultado, ResultadoGasto::ExcedeDisponible);
    // The expense may take what the cash holds without its old amount: the figure the user is told.
    EXPECT_EQ(excede.disponible, m(200));
    EXPECT_EQ(ModificaGastoIng(cata(), datos(), fg, g200, { u"G"_s, m(200), u"RENTA"_s, u"MARZO"_s }).resultado,
        ResultadoGasto::Hecho);
    // The dialog read the row before that change: another station got there first.
    EXPECT_EQ(ModificaGastoIng(cata(), datos(), fg, g200, { u"G"_s, m(150), u"PROVEEDOR"_s, {} }).resultado,
        ResultadoGasto::Cambiado);
    // Matches the row as last saved, so the refusal below can only come from CORTE being 'N', a
    // row already taken by a cut.
    const GastoIng actual { u"G"_s, m(200), u"RENTA"_s, u"MARZO"_s };
    datos().execute(u"Update Gastos_Ing Set Corte = 'N' Where Tipo = 'G'"_s);
    EXPECT_EQ(BorraGastoIng(cata(), datos(), fg, actual).resultado, ResultadoGasto::Cambiado);
    // The same call succeeds once the row is pending again, which shows that the mark was the only
    // obstacle.
    datos().execute(u"Update Gastos_Ing Set Corte = 'S' Where Tipo = 'G'"_s);
    EXPECT_EQ(BorraGastoIng(cata(), datos(), fg, actual).resultado, ResultadoGasto::Hecho);
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From Gastos_Ing"_s).toInt(), 1);

    cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    EXPECT_EQ(
        AgregaGastoIng(cata(), datos(), m_reloj, { u"I"_s, m(5), u"X"_s, {} }).resultado, ResultadoGasto::CajaCerrada);
}

TEST_F(ServicioCajaTest, CountingGridRows)
{
    Fb::MemTable fp(CamposConteo(50));
    fp.open();
    const Text::LocaleFormat locale;
    // Runs on each post, before the row is stored: for cash it works out the amount, the type and
    // the note from the quantity and the denomination.
    fp.beforePost = [&] { ReglaFilaConteo(fp, 2, locale); };
    struct Caso
    {
        const char *nombre;
        int forma;
        Fb::Value cantidad, denominacion, tipo, importe;
        Fb::Decimal esperado;
        QString tipoEsperado, obs;
    };
    // 4 x 200 = 800, with the blank type turned into "Billete"; 3 x 0.50 = 1.50. The rows that are
    // not computed keep their amount, or 0, and the note they were given.
    const Caso casos[] = {
        { "bill", 1, 4, m(200), u""_s, {}, m(800), u"Billete"_s, u"4 Billete(s) De $200.00"_s },
        { "coin with decimals", 1, 3, Fb::money(50), u"Moneda"_s, {}, Fb::money(150), u"Moneda"_s,
            u"3 Moneda(s) De $0.50"_s },
        { "other form by amount", 2, {}, {}, {}, m(120), m(120), QString(), u"VOUCHER"_s },
        { "other form left at 0 stays 0", 2, {}, {}, {}, m(0), m(0), QString(), u"VOUCHER"_s },
        { "cash row with no quantity stays 0", 1, {}, m(500), {}, {}, m(0), QString(), u"VOUCHER"_s },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        NuevaFilaConteo(fp);
        EXPECT_EQ(fp.value(u"FP"_s).toInt(), 1) << "a new row is cash";
        fp.setValue(u"FP"_s, c.forma);
        fp.setValue(u"Cantidad"_s, c.cantidad);
        fp.setValue(u"Denominacion"_s, c.denominacion);
        fp.setValue(u"Tipo"_s, c.tipo);
        fp.setValue(u"Importe"_s, c.importe);
        // Each case starts with this note, so it shows where the rule replaces it and where it
        // leaves it.
        fp.setValue(u"Obs"_s, u"VOUCHER"_s);
        fp.post();
        EXPECT_EQ(fp.value(u"Importe"_s).toDecimal(), c.esperado);
        // A null `tipoEsperado` means the type should stay as it was set.
        EXPECT_EQ(fp.value(u"Tipo"_s).toString(), c.tipoEsperado.isNull() ? c.tipo.toString() : c.tipoEsperado);
        EXPECT_EQ(fp.value(u"Obs"_s).toString(), c.obs);
        EXPECT_EQ(EsFilaEfectivo(fp, fp.recNo()), c.forma == 1);
    }
    // 800 + 1.50 + 120 = 921.50; the two rows at 0 add nothing.
    EXPECT_EQ(TotalConteo(fp), m(800) + Fb::money(150) + m(120));
    const std::vector<FilaConteo> filas = FilasConteo(fp);
    // The rows at 0 are returned as well, in the order they were posted, so index 2 is the third
    // case.
    ASSERT_EQ(filas.size(), 5U);
    EXPECT_EQ(filas[2].fp, 2);
    EXPECT_EQ(filas[0].obs, u"4 Billete(s) De $200.00"_s);
}

TEST_F(ServicioCajaTest, CutTicketFolioRangeReadsLowestFirst)
{
    // Forty sales of 10 give 400, with folios far enough apart that swapped ends of the range
    // would show.
    for (int folio = 101; folio <= 140; ++folio)
        venta(folio, 3, u"S"_s, m(10), m(0), m(0));
    const Corte corte = HazCorte(cata(), datos(), m_reloj, {});
    ASSERT_EQ(corte.resultado, ResultadoCorte::Hecho);
    Fb::MemTable general(CamposGeneralCaja());
    LlenaGeneralCorte(general, datos(), corte.fechaHora, u"LAURA MENDEZ"_s, true);
    ASSERT_EQ(general.recordCount(), 1);
    EXPECT_EQ(general.value(u"Folio_ini"_s).toInt(), 101);
    EXPECT_EQ(general.value(u"Folio_fin"_s).toInt(), 140);
    EXPECT_EQ(general.value(u"Tot_folios"_s).toInt(), 40);
    EXPECT_EQ(general.value(u"Vendido"_s).toDecimal(), m(400));
    EXPECT_EQ(general.value(u"Cajero"_s).toString(), u"LAURA MENDEZ"_s);
    // The `true` passed as the last argument ends up in this field.
    EXPECT_EQ(general.value(u"Imp_fp"_s), Fb::Value(true));

    // Right after the cut and a new opening only the float is left in the drawer statement.
    abre(m(300));
    const ResumenCaja r = LeeResumen(cata(), datos());
    // Fills the same table that held the cut. The count of 1 below shows that the old row is
    // replaced and not added to.
    LlenaGeneralDinero(general, m_reloj.ahora, r, 2);
    EXPECT_EQ(general.recordCount(), 1);
    EXPECT_EQ(general.value(u"Inicial"_s).toDecimal(), m(300));
    EXPECT_EQ(general.value(u"Total"_s).toDecimal(), m(300));
    // The forty sales were stamped by the cut, so they no longer count in the new shift.
    EXPECT_EQ(general.value(u"Vendido"_s).toDecimal(), m(0));
}
