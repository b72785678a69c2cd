/*
 * Checks adding and deleting movements of a customer's note against a real database. The calls
 * under test write to COBRANZA, and the tests then read the totals kept in the note's CXC row, so
 * the returned state and the stored balance are both verified. One test walks a single note
 * through a table of steps, another tries a note that does not exist, and the last uses a second
 * connection to hold the note's lock. Amounts given to Fb::money are in hundredths, while those in
 * the SQL text are whole units.
 */
#include "backoffice/movimientoscxc.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Estado = ResultadoCxc::Estado;

class MovimientosCxc : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    // The databases outlive a single test, so both tables are emptied here and the tests can
    // insert their own folios without meeting old ones.
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        datos().execute(u"Delete From COBRANZA"_s);
        datos().execute(u"Delete From CXC"_s);
    }

    static Fb::Connection &datos() { return s_db->datos(); }

    struct Saldos
    {
        Fb::Decimal cargos, abonos, saldo;
    };
    // The folio must exist, since row 0 is read without looking at the size of the result.
    static Saldos saldos(int folio)
    {
        const Fb::RowSet r
            = datos().select(u"Select CARGOS, ABONOS, SALDO From CXC Where FOLIO = :F"_s, { { u"F"_s, folio } });
        return { r.value(0, u"CARGOS"_s).toMoney(), r.value(0, u"ABONOS"_s).toMoney(),
            r.value(0, u"SALDO"_s).toMoney() };
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> MovimientosCxc::s_db;

TEST_F(MovimientosCxc, ChargesPaymentsAndDeletionsKeepTheBalanceAtOrAboveZero)
{
    // One note, step by step: what each write came to and the charges, payments and balance the
    // database keeps after it.
    enum class Accion
    {
        Anade,
        Borra
    };
    struct Paso
    {
        const char *nombre;
        Accion accion;
        int movimiento;
        const char16_t *documento;
        // In hundredths: 100000 is 1000.00.
        std::int64_t importe; // added, or as read for a deletion
        Estado estado;
        std::int64_t cargos, abonos, saldo;
    };
    // The order matters, as the totals of a step build on those before it. Kinds 1 to 4 add to the
    // charges and 5 to 8 to the payments; the balance is the difference. At 1130.00 charged and
    // 500.00 paid the balance is 630.00, so a charge of -630.01 is refused and one of -30.00
    // leaves 600.00. A refused step repeats the previous totals. A document may recur under
    // another kind, and a deletion must name the stored amount: 99.99 does not match the cheque's
    // 100.00.
    const Paso pasos[] = {
        { "charge of the sale note", Accion::Anade, 1, u"V100", 100000, Estado::Hecho, 100000, 0, 100000 },
        { "payment by cheque", Accion::Anade, 5, u"CH1", 10000, Estado::Hecho, 100000, 10000, 90000 },
        { "payment in cash", Accion::Anade, 6, u"E1", 20000, Estado::Hecho, 100000, 30000, 70000 },
        { "payment by credit note", Accion::Anade, 7, u"NC1", 5000, Estado::Hecho, 100000, 35000, 65000 },
        { "other payment", Accion::Anade, 8, u"O1", 5000, Estado::Hecho, 100000, 40000, 60000 },
        { "same document and kind again", Accion::Anade, 6, u"E1", 1000, Estado::DocumentoExiste, 100000, 40000,
            60000 },
        { "same document, another kind", Accion::Anade, 5, u"E1", 10000, Estado::Hecho, 100000, 50000, 50000 },
        { "payment above the balance", Accion::Anade, 6, u"E2", 50001, Estado::SaldoNegativo, 100000, 50000, 50000 },
        { "negative payment", Accion::Anade, 6, u"E3", -1000, Estado::ImporteNegativo, 100000, 50000, 50000 },
        { "charge for a return", Accion::Anade, 2, u"D1", 3000, Estado::Hecho, 103000, 50000, 53000 },
        { "charge for a bounced cheque", Accion::Anade, 3, u"CH1", 10000, Estado::Hecho, 113000, 50000, 63000 },
        { "negative charge below zero", Accion::Anade, 4, u"X1", -63001, Estado::SaldoNegativo, 113000, 50000, 63000 },
        { "negative charge within the balance", Accion::Anade, 4, u"X2", -3000, Estado::Hecho, 110000, 50000, 60000 },
        { "payment of the whole balance", Accion::Anade, 6, u"E4", 60000, Estado::Hecho, 110000, 110000, 0 },
        { "deleting a charge would go below zero", Accion::Borra, 3, u"CH1", 10000, Estado::SaldoNegativo, 110000,
            110000, 0 },
        { "deleting a payment", Accion::Borra, 6, u"E4", 60000, Estado::Hecho, 110000, 50000, 60000 },
        { "deleting a payment changed elsewhere", Accion::Borra, 5, u"CH1", 9999, Estado::NoExiste, 110000, 50000,
            60000 },
        { "deleting a movement already gone", Accion::Borra, 6, u"E4", 60000, Estado::NoExiste, 110000, 50000, 60000 },
        { "deleting the note's charge would go below zero", Accion::Borra, 1, u"V100", 100000, Estado::SaldoNegativo,
            110000, 50000, 60000 },
        { "deleting a charge within the balance", Accion::Borra, 3, u"CH1", 10000, Estado::Hecho, 100000, 50000,
            50000 },
    };
    // TOTAL does not count as a charge by itself: after the first step CARGOS is 1000.00, which
    // comes from movement 1 alone.
    datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (100, '2026-12-01', 1, 1000)"_s);
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.nombre);
        ResultadoCxc r;
        if (p.accion == Accion::Anade) {
            MovimientoCxc m;
            m.folio = 100;
            m.movimiento = p.movimiento;
            m.documento = QString::fromUtf16(p.documento);
            m.fecha = QDate(2026, 12, 17);
            m.importe = Fb::money(p.importe);
            m.obs = u"prueba"_s;
            r = AnadeMovimientoCxc(datos(), m);
        } else {
            r = BorraMovimientoCxc(datos(), 100, p.movimiento, QString::fromUtf16(p.documento), Fb::money(p.importe));
        }
        // These checks do not stop the loop, so one wrong step can upset the totals of later ones.
        // Look at the first trace that fails.
        EXPECT_EQ(r.estado, p.estado);
        // Read back from the table and not taken from the result, so a refused write that still
        // changed the note would show.
        const Saldos s = saldos(100);
        EXPECT_EQ(s.cargos, Fb::money(p.cargos));
        EXPECT_EQ(s.abonos, Fb::money(p.abonos));
        EXPECT_EQ(s.saldo, Fb::money(p.saldo));
    }
}

TEST_F(MovimientosCxc, ANoteThatIsGoneGetsNoMovement)
{
    MovimientoCxc m;
    m.folio = 7;
    m.movimiento = 6;
    m.documento = u"E1"_s;
    m.fecha = QDate(2026, 12, 17);
    m.importe = Fb::money(100);
    EXPECT_EQ(AnadeMovimientoCxc(datos(), m).estado, Estado::NoExiste);
    // The refusal must not leave a movement without its note.
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From COBRANZA"_s).toInt(), 0);
}

TEST_F(MovimientosCxc, TheBalanceIsReadUnderTheNotesLock)
{
    // Another station paying the same note holds its row: the payment here waits, then meets the
    // balance the other one left, not the one before it.
    datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (5, '2026-12-01', 1, 100)"_s);
    datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (5, 1, 'V5', 100)"_s);
    const std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    // Held by pointer so that it can be destroyed before its connection is closed at the end.
    auto t = std::make_unique<Fb::Transaction>(*otra);
    // Not committed yet: the 70 is invisible to the first connection, but the note's row stays
    // locked.
    t->execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (5, 6, 'A', 70)"_s);
    MovimientoCxc m;
    m.folio = 5;
    m.movimiento = 6;
    m.documento = u"B"_s;
    m.fecha = QDate(2026, 12, 17);
    m.importe = Fb::money(5000);
    // Small limits, because the lock is held by this same thread and cannot be released while the
    // call waits.
    ReintentosBloqueo pocos { 2, std::chrono::milliseconds(1) };
    // A lock that outlasts the retries comes out as an exception, not as an Estado.
    EXPECT_THROW(AnadeMovimientoCxc(datos(), m, pocos), Fb::Error) << "the other station's lock is met";
    t->commit();
    t.reset();
    // The committed payment left 100 - 70 = 30, so paying 50 would end at -20 and is refused. The
    // result carries the balance found, 30.00, not the one that would have followed.
    const ResultadoCxc r = AnadeMovimientoCxc(datos(), m);
    EXPECT_EQ(r.estado, Estado::SaldoNegativo);
    EXPECT_EQ(r.saldo, Fb::money(3000));
    EXPECT_EQ(saldos(5).saldo, Fb::money(3000));
    otra->close();
}

} // namespace
