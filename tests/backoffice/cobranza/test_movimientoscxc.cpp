/*
 * Drives the functions that add, change and delete a note's movements against real test databases,
 * then reads the tables back to see what was kept. The notes are rows of CXC and their movements
 * rows of COBRANZA; the tests give a note only its TOTAL, and its charges, payments and balance
 * follow in the database as movements are written. Each case therefore checks both the returned
 * Estado and the stored figures, so a refusal that still wrote something is caught. The databases
 * are shared by the suite, and the tables are emptied before each test. Amounts in the C++ tables
 * are hundredths, while the SQL texts use whole units: 100000 here is 1000 there.
 */
#include "backoffice/cobranza/movimientoscxc.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Estado = ResultadoCxc::Estado;

// The connection outlives the single test while the rows do not: a test may rely on empty CXC and
// COBRANZA tables, but not on anything an earlier test wrote.
class MovimientosCxc : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so nothing below goes through
        // a null s_db.
        ASSERT_TRUE(s_db) << "no test databases";
        // Movements go before the notes they belong to, so at no moment is there a movement whose
        // note is gone.
        datos().execute(u"Delete From COBRANZA"_s);
        datos().execute(u"Delete From CXC"_s);
    }

    static Fb::Connection &datos() { return s_db->datos(); }

    // The three figures the database keeps for a note, with saldo equal to cargos less abonos.
    struct Saldos
    {
        Fb::Decimal cargos, abonos, saldo;
    };
    // Takes row 0 without looking at the size, so the note must exist; tests about a missing note
    // count rows instead.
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
    // One write and the totals expected after it. A refused step repeats the totals of the step
    // before, which is how "nothing was written" is stated.
    struct Paso
    {
        const char *nombre;
        Accion accion;
        // Kinds 1 to 4 add to the charges and 5 to 8 to the payments, as the totals in the table
        // show.
        int movimiento;
        const char16_t *documento;
        std::int64_t importe; // added, or as read for a deletion
        Estado estado;
        std::int64_t cargos, abonos, saldo;
    };
    // The steps build on each other, so inserting or moving one shifts the totals of those after
    // it. Charges reach 100000 + 3000 + 10000 = 113000 against payments of 50000, a balance of
    // 63000: a charge of -63001 would leave -1 and is refused, while -3000 leaves 60000. A
    // document may repeat under another kind, as E1 does under 6 and 5, but not under the same
    // one.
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
    // TOTAL does not count as a charge: after the first step the charges are 100000, not twice
    // that, so the balance rests on the movements alone.
    datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (100, '2026-12-01', 1, 1000)"_s);
    for (const Paso &p : pasos) {
        // Names the step in a failure message; without it a failed line in this loop would not
        // tell which step it was.
        SCOPED_TRACE(p.nombre);
        ResultadoCxc r;
        if (p.accion == Accion::Anade) {
            MovimientoCxc m;
            m.folio = 100;
            m.movimiento = p.movimiento;
            m.documento = QString::fromUtf16(p.documento);
            m.fecha = QDate(2026, 12, 17);
            // Fb::money takes hundredths, so the 50001 of step E2 is 500.01, one hundredth over
            // the balance.
            m.importe = Fb::money(p.importe);
            m.obs = u"prueba"_s;
            r = AnadeMovimientoCxc(datos(), m);
        } else {
            // The amount goes along as the caller last read it. Passing 9999 for the cheque stored
            // as 10000 yields NoExiste and leaves the row, the same answer as for a movement
            // already deleted.
            r = BorraMovimientoCxc(datos(), 100, p.movimiento, QString::fromUtf16(p.documento), Fb::money(p.importe));
        }
        EXPECT_EQ(r.estado, p.estado);
        // Read back after refused steps too, since the returned state alone would not reveal a
        // write that was left behind.
        const Saldos s = saldos(100);
        EXPECT_EQ(s.cargos, Fb::money(p.cargos));
        EXPECT_EQ(s.abonos, Fb::money(p.abonos));
        EXPECT_EQ(s.saldo, Fb::money(p.saldo));
    }
}

// SetUp has emptied CXC, so folio 7 has no note, and the payment must come back as NoExiste
// instead of creating a movement on its own.
TEST_F(MovimientosCxc, ANoteThatIsGoneGetsNoMovement)
{
    MovimientoCxc m;
    m.folio = 7;
    m.movimiento = 6;
    m.documento = u"E1"_s;
    m.fecha = QDate(2026, 12, 17);
    m.importe = Fb::money(100);
    EXPECT_EQ(AnadeMovimientoCxc(datos(), m).estado, Estado::NoExiste);
    // Counts the whole table, not just folio 7, so a row written under some other folio would be
    // noticed as well.
    EXPECT_EQ(datos().selectValue(u"Select Count(*) From COBRANZA"_s).toInt(), 0);
}

TEST_F(MovimientosCxc, TheBalanceIsReadUnderTheNotesLock)
{
    // Another station paying the same note holds its row: the payment here waits, then meets the
    // balance the other one left, not the one before it.
    datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (5, '2026-12-01', 1, 100)"_s);
    // This charge gives note 5 its balance of 100, from which both payments below are to be taken.
    datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (5, 1, 'V5', 100)"_s);
    // The lock has to be held from another connection, as a second station would hold it.
    const std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    auto t = std::make_unique<Fb::Transaction>(*otra);
    // Left uncommitted on purpose: the new balance of note 5 is pending, and its row stays locked
    // until the commit below.
    t->execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (5, 6, 'A', 70)"_s);
    MovimientoCxc m;
    m.folio = 5;
    m.movimiento = 6;
    m.documento = u"B"_s;
    m.fecha = QDate(2026, 12, 17);
    m.importe = Fb::money(5000);
    // The lock is held by this very thread, which can commit only after the call returns. Few
    // retries and a one millisecond wait make the call give up quickly.
    ReintentosBloqueo pocos { 2, std::chrono::milliseconds(1) };
    EXPECT_THROW(AnadeMovimientoCxc(datos(), m, pocos), Fb::Error) << "the other station's lock is met";
    // From here on the other payment counts, and the same movement can be tried again without
    // meeting the lock.
    t->commit();
    // The transaction was built on the other connection, so it has to go before that connection is
    // closed.
    t.reset();
    const ResultadoCxc r = AnadeMovimientoCxc(datos(), m);
    // The other station left 100 - 70 = 30, and a payment of 50 does not fit. Measured against the
    // earlier 100 it would have been accepted, ending at -20.
    EXPECT_EQ(r.estado, Estado::SaldoNegativo);
    // A refusal also reports the balance it met, 30, which is what the database holds.
    EXPECT_EQ(r.saldo, Fb::money(3000));
    EXPECT_EQ(saldos(5).saldo, Fb::money(3000));
    otra->close();
}

TEST_F(MovimientosCxc, ChangingAMovementWritesOnlyWhatChangedAndKeepsTheBalanceAtOrAboveZero)
{
    // Note 100: the sale note's charge, a charge for a bounced cheque, a payment by cheque and one
    // in cash; balance 1100 - 250 = 850. Each case reads one movement, lets "another station" act,
    // then changes it, and looks at the balance and at the row under the key it should have.
    struct Caso
    {
        const char *nombre;
        int movLeido;
        const char16_t *docLeido;
        const char16_t *otraEstacion; // run between the read and the change, or nullptr
        int movimiento;
        const char16_t *documento;
        int dia; // of December 2026
        std::int64_t importe;
        const char16_t *obs;
        Estado estado;
        std::int64_t saldo;
        int filaMov; // the row expected afterwards
        const char16_t *filaDoc;
        int filaDia;
        std::int64_t filaImporte;
        const char16_t *filaObs;
    };
    // The old row is taken out before the new one counts. Cash of 200 raised to 300 gives 850 +
    // 200 - 300 = 750, and 1050 is the most it can become. The note's charge can drop to 150,
    // because the other charge of 100 and the payments of 250 need that much; 149.99 is refused.
    // Turning the cheque payment of 50 into a charge moves the balance by 100, to 950.
    const Caso casos[] = {
        { "amount changed", 6, u"E1", nullptr, 6, u"E1", 2, 30000, u"caja", Estado::Hecho, 75000, 6, u"E1", 2, 30000,
            u"caja" },
        { "date and remarks changed", 6, u"E1", nullptr, 6, u"E1", 10, 20000, u"mostrador", Estado::Hecho, 85000, 6,
            u"E1", 10, 20000, u"mostrador" },
        { "remarks cleared", 6, u"E1", nullptr, 6, u"E1", 2, 20000, u"", Estado::Hecho, 85000, 6, u"E1", 2, 20000,
            u"" },
        { "nothing changed", 6, u"E1", nullptr, 6, u"E1", 2, 20000, u"caja", Estado::Hecho, 85000, 6, u"E1", 2, 20000,
            u"caja" },
        { "kind changed to a free key", 6, u"E1", nullptr, 8, u"E1", 2, 20000, u"caja", Estado::Hecho, 85000, 8, u"E1",
            2, 20000, u"caja" },
        { "document changed to a free key, with the amount", 6, u"E1", nullptr, 6, u"E2", 3, 25000, u"caja",
            Estado::Hecho, 80000, 6, u"E2", 3, 25000, u"caja" },
        { "key taken", 6, u"E1", nullptr, 5, u"CH1", 2, 20000, u"caja", Estado::DocumentoExiste, 85000, 6, u"E1", 2,
            20000, u"caja" },
        { "a trailing blank is still the same key", 6, u"E1", nullptr, 6, u"E1 ", 2, 25000, u"caja", Estado::Hecho,
            80000, 6, u"E1", 2, 25000, u"caja" },
        { "balance would go negative", 6, u"E1", nullptr, 6, u"E1", 2, 105001, u"caja", Estado::SaldoNegativo, 85000, 6,
            u"E1", 2, 20000, u"caja" },
        { "balance down to exactly zero", 6, u"E1", nullptr, 6, u"E1", 2, 105000, u"caja", Estado::Hecho, 0, 6, u"E1",
            2, 105000, u"caja" },
        { "negative payment", 6, u"E1", nullptr, 6, u"E1", 2, -100, u"caja", Estado::ImporteNegativo, 85000, 6, u"E1",
            2, 20000, u"caja" },
        { "the note's charge into a payment would go below zero", 1, u"V100", nullptr, 7, u"V100", 1, 100000, u"",
            Estado::SaldoNegativo, 85000, 1, u"V100", 1, 100000, u"" },
        { "the note's charge lowered below the payments applied", 1, u"V100", nullptr, 1, u"V100", 1, 14999, u"",
            Estado::SaldoNegativo, 85000, 1, u"V100", 1, 100000, u"" },
        { "the note's charge lowered to what the payments leave", 1, u"V100", nullptr, 1, u"V100", 1, 15000, u"",
            Estado::Hecho, 0, 1, u"V100", 1, 15000, u"" },
        { "a charge into another charge", 3, u"CH1", nullptr, 2, u"CH1", 2, 10000, u"", Estado::Hecho, 85000, 2, u"CH1",
            2, 10000, u"" },
        { "a payment into the note's charge", 5, u"CH1", nullptr, 1, u"CH1", 2, 5000, u"", Estado::Hecho, 95000, 1,
            u"CH1", 2, 5000, u"" },
        { "amount changed meanwhile by another station", 6, u"E1",
            u"Update COBRANZA Set IMPORTE = 210 Where MOVIMIENTO = 6", 6, u"E1", 2, 30000, u"caja", Estado::NoExiste,
            84000, 6, u"E1", 2, 21000, u"caja" },
        { "key changed meanwhile by another station", 6, u"E1",
            u"Update COBRANZA Set DOCUMENTO = 'E9' Where MOVIMIENTO = 6", 6, u"E1", 2, 30000, u"caja", Estado::NoExiste,
            85000, 6, u"E9", 2, 20000, u"caja" },
        { "remarks changed meanwhile are kept when only the amount changes here", 6, u"E1",
            u"Update COBRANZA Set OBS = 'otra' Where MOVIMIENTO = 6", 6, u"E1", 2, 30000, u"caja", Estado::Hecho, 75000,
            6, u"E1", 2, 30000, u"otra" },
    };
    // Each case starts from a freshly written note, so unlike the steps of the first test these
    // can be reordered or removed freely.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        datos().execute(u"Delete From COBRANZA"_s);
        datos().execute(u"Delete From CXC"_s);
        datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (100, '2026-12-01', 1, 1000)"_s);
        datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS) Values"
                        " (100, 1, 'V100', '2026-12-01', 1000, Null)"_s);
        // Each text completes the Values list after the folio: a charge of 100, then payments of
        // 50 and 200.
        for (const char16_t *fila : { u"3, 'CH1', '2026-12-02', 100, Null", u"5, 'CH1', '2026-12-02', 50, Null",
                 u"6, 'E1', '2026-12-02', 200, 'caja'" })
            datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS) Values (100, "_s
                + QString::fromUtf16(fila) + u")"_s);
        // The expected balances are all worked out from 850, so a wrong start ends the test here
        // instead of failing every case.
        ASSERT_EQ(saldos(100).saldo, Fb::money(85000));

        // The row is read as a caller would read it, before the other station acts, so that the
        // movement passed as read can be out of date.
        const Fb::RowSet r = datos().select(u"Select * From COBRANZA Where FOLIO = 100 And MOVIMIENTO = :M"
                                            " And DOCUMENTO = :D"_s,
            { { u"M"_s, c.movLeido }, { u"D"_s, QString::fromUtf16(c.docLeido) } });
        ASSERT_EQ(r.size(), 1);
        MovimientoCxc leido;
        leido.folio = 100;
        leido.movimiento = c.movLeido;
        leido.documento = r.value(0, u"DOCUMENTO"_s).toString();
        leido.fecha = r.value(0, u"FECHA"_s).toDate();
        leido.importe = r.value(0, u"IMPORTE"_s).toMoney();
        leido.obs = r.value(0, u"OBS"_s).toString();
        if (c.otraEstacion)
            datos().execute(QString::fromUtf16(c.otraEstacion));

        // The whole movement is filled in, including what stays the same; comparing it with the
        // one read is what tells a changed field from an untouched one.
        MovimientoCxc nuevo;
        nuevo.folio = 100;
        nuevo.movimiento = c.movimiento;
        nuevo.documento = QString::fromUtf16(c.documento);
        nuevo.fecha = QDate(2026, 12, c.dia);
        nuevo.importe = Fb::money(c.importe);
        nuevo.obs = QString::fromUtf16(c.obs);
        // An amount or key that differs from the one read gives NoExiste. Remarks that differ do
        // not: with 'caja' both read and asked for, they are not written, and the other station's
        // 'otra' survives.
        EXPECT_EQ(ModificaMovimientoCxc(datos(), leido, nuevo).estado, c.estado);

        EXPECT_EQ(saldos(100).saldo, Fb::money(c.saldo));
        EXPECT_EQ(datos().selectValue(u"Select Count(*) From COBRANZA"_s).toInt(), 4) << "no row added or lost";
        // Looked up under the expected key, so a movement that should have moved to a new key, or
        // stayed on its old one, is missing if it did not.
        const Fb::RowSet f = datos().select(u"Select FECHA, IMPORTE, OBS From COBRANZA Where FOLIO = 100"
                                            " And MOVIMIENTO = :M And DOCUMENTO = :D"_s,
            { { u"M"_s, c.filaMov }, { u"D"_s, QString::fromUtf16(c.filaDoc) } });
        ASSERT_EQ(f.size(), 1);
        EXPECT_EQ(f.value(0, u"FECHA"_s).toDate(), QDate(2026, 12, c.filaDia));
        EXPECT_EQ(f.value(0, u"IMPORTE"_s).toMoney(), Fb::money(c.filaImporte));
        EXPECT_EQ(f.value(0, u"OBS"_s).toString(), QString::fromUtf16(c.filaObs));
        // Checks both directions: empty remarks must be NULL, and remarks with text must not be.
        EXPECT_EQ(f.value(0, u"OBS"_s).isNull(), *c.filaObs == u'\0') << "empty remarks are stored as NULL";
    }
}

TEST_F(MovimientosCxc, AMovementWithoutAmountCanBeChangedOrDeleted)
{
    // Rows written by hand or by older programs may lack the amount: the guard treats the NULL
    // read as a value, so the movement can be mended or taken away, and still notices another
    // station's change.
    struct Caso
    {
        const char *nombre;
        bool borrar;
        const char16_t *otraEstacion; // run between the read and the write, or nullptr
        Estado estado;
        int quedan; // movements of the note afterwards
        std::int64_t saldo;
    };
    // A NULL amount adds nothing, so the note starts at 100. Changing it to 30 leaves 70, deleting
    // it leaves 100, and the 5 given by the other station leaves 95 with both movements still
    // there.
    const Caso casos[] = {
        { "changed to an amount", false, nullptr, Estado::Hecho, 2, 7000 },
        { "deleted", true, nullptr, Estado::Hecho, 1, 10000 },
        { "given an amount elsewhere, then changed here", false,
            u"Update COBRANZA Set IMPORTE = 5 Where MOVIMIENTO = 6", Estado::NoExiste, 2, 9500 },
        { "given an amount elsewhere, then deleted here", true, u"Update COBRANZA Set IMPORTE = 5 Where MOVIMIENTO = 6",
            Estado::NoExiste, 2, 9500 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        datos().execute(u"Delete From COBRANZA"_s);
        datos().execute(u"Delete From CXC"_s);
        datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (9, '2026-12-01', 1, 100)"_s);
        datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) Values"
                        " (9, 1, 'V9', '2026-12-01', 100)"_s);
        datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) Values"
                        " (9, 6, 'E', '2026-12-02', Null)"_s);
        MovimientoCxc leido;
        leido.folio = 9;
        leido.movimiento = 6;
        leido.documento = u"E"_s;
        leido.fecha = QDate(2026, 12, 2);
        leido.importe = Fb::money(0);
        // Tells a NULL amount from a real zero, which the importe of 0 alone could not do.
        leido.importeVacio = true;
        if (c.otraEstacion)
            datos().execute(QString::fromUtf16(c.otraEstacion));
        ResultadoCxc r;
        if (c.borrar) {
            // The empty optional says that the amount was read as NULL; once the other station has
            // stored 5 it no longer matches.
            r = BorraMovimientoCxc(datos(), 9, 6, u"E"_s, std::nullopt);
        } else {
            // Copied from the movement read, so the amount is the only thing that differs and the
            // only thing under test.
            MovimientoCxc nuevo = leido;
            nuevo.importeVacio = false;
            nuevo.importe = Fb::money(3000);
            r = ModificaMovimientoCxc(datos(), leido, nuevo);
        }
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(datos().selectValue(u"Select Count(*) From COBRANZA Where FOLIO = 9"_s).toInt(), c.quedan);
        EXPECT_EQ(saldos(9).saldo, Fb::money(c.saldo));
    }
}

} // namespace
