/*
 * Tests the payment of several credit notes in one operation against the test databases. Each case
 * writes notes and earlier movements, runs AplicaPagoNotas and compares the result per note with
 * the balance and the movement row left behind. Further tests cover payments refused before any
 * write, a lock held by a second connection, and two threads paying one note at the same moment.
 * The total for a group of notes is checked separately, without a database.
 */
#include "core/cobranza/cobranza.h"

#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Estado = ResultadoNota::Estado;

// One COBRANZA row. Amounts in these tests are whole hundredths, which Fb::money turns into
// decimals: 5050 is 50.50.
struct Movimiento
{
    int folio;
    int movimiento;
    const char16_t *documento;
    std::int64_t centavos;
};

// SetUp empties both tables but keeps the databases, and tests may call it again by hand to start
// a new case.
class PagoNotasTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        datos().execute(u"Delete From COBRANZA"_s);
        datos().execute(u"Delete From CXC"_s);
    }

    static Fb::Connection &datos() { return s_db->datos(); }

    /// A credit sale note with its charge (movement 1), as the charging leaves it.
    static void nota(int folio, std::int64_t centavos)
    {
        // SALDO is not given here. The tests expect the database to keep it as movements are
        // inserted, so a note needs its charge row before it has a balance to pay.
        datos().execute(u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:F, '2026-12-01', 1, :T)"_s,
            { { u"F"_s, folio }, { u"T"_s, Fb::money(centavos) } });
        movimiento({ folio, MOV_CARGO_NOTA, u"V", centavos });
    }
    static void movimiento(const Movimiento &m)
    {
        datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE)"
                        " Values (:F, :M, :D, '2026-12-02', :I)"_s,
            { { u"F"_s, m.folio }, { u"M"_s, m.movimiento }, { u"D"_s, QString::fromUtf16(m.documento) },
                { u"I"_s, Fb::money(m.centavos) } });
    }
    static Fb::Decimal saldo(int folio)
    {
        return datos().selectValue(u"Select SALDO From CXC Where FOLIO = :F"_s, { { u"F"_s, folio } }).toMoney();
    }
    static int movimientos(int folio)
    {
        return static_cast<int>(
            datos().selectValue(u"Select Count(*) From COBRANZA Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt());
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> PagoNotasTest::s_db;

TEST_F(PagoNotasTest, EachNoteIsPaidOrSkippedForItsOwnReason)
{
    struct Nota
    {
        int folio;
        std::int64_t cargo;
    };
    // What one note must report and what must be left of it. A negative saldoDespues means there
    // is no balance to read, as for a note that does not exist.
    struct Esperado
    {
        int folio;
        Estado estado;
        std::int64_t importe; // written, or asked for
        std::int64_t saldoDespues;
    };
    struct Caso
    {
        const char *nombre;
        std::vector<Nota> notas;
        // Movements already on the notes before the payment runs, with amounts that lower the
        // balance: a charge of 25050 less 5050 leaves 20000 to be paid.
        std::vector<Movimiento> antes;
        std::vector<int> folios;
        int movimiento;
        std::int64_t importe;
        std::vector<Esperado> esperado;
    };
    // A refused note does not stop the others. With 5000 asked, note 2 with a balance of 3000 is
    // skipped and note 3 goes from 10000 to 5000. For a skipped note the result repeats the amount
    // asked for, not an amount written.
    const Caso casos[] = {
        { "one amount on several notes", { { 1, 8000 }, { 2, 25000 }, { 3, 10000 } }, {}, { 3, 2, 1 }, 6, 5000,
            { { 3, Estado::Registrado, 5000, 5000 }, { 2, Estado::Registrado, 5000, 20000 },
                { 1, Estado::Registrado, 5000, 3000 } } },
        { "0 pays each note's balance as it is now", { { 2, 25050 }, { 3, 10000 } }, { { 2, 5, u"CH7", 5050 } },
            { 3, 2 }, 8, 0, { { 3, Estado::Registrado, 10000, 0 }, { 2, Estado::Registrado, 20000, 0 } } },
        { "above a note's balance that note is skipped", { { 2, 3000 }, { 3, 10000 } }, {}, { 3, 2 }, 6, 5000,
            { { 3, Estado::Registrado, 5000, 5000 }, { 2, Estado::ExcedeSaldo, 5000, 3000 } } },
        { "exactly the balance leaves 0", { { 2, 5000 } }, {}, { 2 }, 5, 5000, { { 2, Estado::Registrado, 5000, 0 } } },
        { "document already used under that kind", { { 2, 9000 }, { 3, 10000 } }, { { 3, 6, u"R1", 1000 } }, { 3, 2 },
            6, 1000, { { 3, Estado::DocumentoExiste, 1000, 9000 }, { 2, Estado::Registrado, 1000, 8000 } } },
        { "the same document under another kind is another movement", { { 3, 10000 } }, { { 3, 5, u"R1", 1000 } },
            { 3 }, 6, 1000, { { 3, Estado::Registrado, 1000, 8000 } } },
        { "0 on a note already paid writes nothing", { { 2, 9000 }, { 3, 10000 } }, { { 3, 6, u"X", 10000 } }, { 3, 2 },
            6, 0, { { 3, Estado::SinSaldo, 0, 0 }, { 2, Estado::Registrado, 9000, 0 } } },
        { "a note no longer in receivables", { { 2, 9000 } }, {}, { 7, 2 }, 7, 0,
            { { 7, Estado::NoExiste, 0, -1 }, { 2, Estado::Registrado, 9000, 0 } } },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // GoogleTest calls SetUp once per test, not once per case. The cases reuse the same
        // folios, so the tables have to be emptied here.
        SetUp();
        for (const Nota &n : c.notas)
            nota(n.folio, n.cargo);
        for (const Movimiento &m : c.antes)
            movimiento(m);
        PagoNotas pago;
        pago.folios = c.folios;
        pago.movimiento = c.movimiento;
        pago.documento = u"R1"_s;
        pago.fecha = QDate(2026, 12, 17);
        pago.importe = Fb::money(c.importe);

        const std::vector<ResultadoNota> r = AplicaPagoNotas(datos(), pago);

        // Stops before the loop, which indexes both lists with the same i.
        ASSERT_EQ(r.size(), c.esperado.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            const Esperado &e = c.esperado[i];
            SCOPED_TRACE(e.folio);
            EXPECT_EQ(r[i].folio, e.folio) << "list order kept";
            EXPECT_EQ(r[i].estado, e.estado);
            EXPECT_EQ(r[i].importe, Fb::money(e.importe));
            if (e.saldoDespues >= 0) {
                EXPECT_EQ(saldo(e.folio), Fb::money(e.saldoDespues));
            }
            // Only a registered note has a new row to look at. With DocumentoExiste the R1 row
            // found would be the earlier one.
            if (e.estado == Estado::Registrado) {
                const Fb::RowSet fila = datos().select(
                    u"Select IMPORTE, FECHA, OBS From COBRANZA Where FOLIO = :F And MOVIMIENTO = :M And DOCUMENTO = 'R1'"_s,
                    { { u"F"_s, e.folio }, { u"M"_s, c.movimiento } });
                // The checks below read row 0, so a missing row must end the test here.
                ASSERT_EQ(fila.size(), 1);
                EXPECT_EQ(fila.value(0, u"IMPORTE"_s).toMoney(), Fb::money(e.importe));
                EXPECT_EQ(fila.value(0, u"FECHA"_s).toDate(), QDate(2026, 12, 17));
                // A payment given no remark stores NULL, not an empty text.
                EXPECT_TRUE(fila.value(0, u"OBS"_s).isNull());
            }
        }
    }
}

TEST_F(PagoNotasTest, IncompletePaymentsAreRefusedBeforeAnyWrite)
{
    struct Caso
    {
        const char *nombre;
        const char16_t *documento;
        std::vector<int> folios;
        int movimiento;
        std::int64_t importe;
        FaltaPago falta;
    };
    // Each case breaks a single rule and is right in the rest, so the expected FaltaPago can come
    // from that rule alone. Blanks alone do not count as a document.
    const Caso casos[] = {
        { "blank document", u"   ", { 1 }, 6, 100, FaltaPago::Documento },
        { "no note", u"R1", {}, 6, 100, FaltaPago::Notas },
        { "negative amount", u"R1", { 1 }, 6, -100, FaltaPago::ImporteNegativo },
        { "a charge kind", u"R1", { 1 }, 2, 100, FaltaPago::Movimiento },
    };
    // The charge is the note's one movement. A count still at 1 after each refusal proves that
    // nothing was written.
    nota(1, 10000);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        PagoNotas pago;
        pago.folios = c.folios;
        pago.movimiento = c.movimiento;
        pago.documento = QString::fromUtf16(c.documento);
        pago.fecha = QDate(2026, 12, 17);
        pago.importe = Fb::money(c.importe);
        EXPECT_EQ(RevisaPagoNotas(pago), c.falta);
        EXPECT_THROW(AplicaPagoNotas(datos(), pago), std::invalid_argument);
        EXPECT_EQ(movimientos(1), 1);
    }
}

TEST_F(PagoNotasTest, ALockOnOneNoteLeavesEveryNoteOfThePaymentUnwritten)
{
    nota(1, 10000);
    nota(2, 10000);
    // The lock must be held by another connection, separate from the one that makes the payment.
    const std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    {
        // Another station writing a movement of note 1 holds its row until it commits.
        Fb::Transaction t(*otra);
        t.execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (1, 2, 'D', 10)"_s);
        PagoNotas pago;
        // The free note comes first and the locked one second, so a payment that kept each note as
        // it went would leave note 2 paid when it met the lock.
        pago.folios = { 2, 1 };
        pago.documento = u"R1"_s;
        pago.fecha = QDate(2026, 12, 17);
        pago.importe = Fb::money(1000);
        try {
            AplicaPagoNotas(datos(), pago, { 2, std::chrono::milliseconds(1) });
            // Without this, a payment that went through despite the lock would pass unnoticed.
            ADD_FAILURE() << "the lock was not met";
        } catch (const Fb::Error &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
    }
    // The inner block has ended, so the transaction using this connection is already destroyed.
    otra->close();
    EXPECT_EQ(movimientos(2), 1) << "note 2, first in the list, was not paid alone";
    EXPECT_EQ(saldo(2), Fb::money(10000));
}

TEST_F(PagoNotasTest, TwoStationsPayingTheSameNoteNeverTakeItBelowZero)
{
    // Each round both stations pay the same note at once, 60 on a balance of 100 or its whole
    // balance (0): the second to take the note's lock meets the balance the first left. Two
    // payments of 60, or two of the whole balance, cannot both be kept; 60 and then the rest can.
    struct Ronda
    {
        std::int64_t importeA;
        std::int64_t importeB;
        bool unoSolo;
    };
    // unoSolo is false where the order decides. If 6000 goes first, paying the balance takes the
    // other 4000 and both are kept; if the whole 10000 goes first, the 6000 is refused and only
    // one is.
    const Ronda rondas[] = { { 6000, 6000, true }, { 0, 0, true }, { 0, 6000, false }, { 6000, 0, false },
        { 6000, 6000, true }, { 0, 0, true } };
    // Each thread pays through its own connection, as two stations would.
    const std::unique_ptr<Fb::Connection> a = s_db->connectDatos();
    const std::unique_ptr<Fb::Connection> b = s_db->connectDatos();
    int folio = 100;
    for (const Ronda &ronda : rondas) {
        SCOPED_TRACE(folio);
        nota(folio, 10000);
        // One slot per thread, chosen by i, so the two results do not overwrite each other.
        std::vector<ResultadoNota> resultados[2];
        int conflictos = 0;
        QStringList fallas;
        // Holds each thread until both have arrived, so the payments start together and not one
        // after the other.
        std::latch salida(2);
        const auto paga = [&](Fb::Connection &c, std::int64_t importe, const QString &doc, int i) {
            PagoNotas pago;
            pago.folios = { folio };
            pago.documento = doc;
            pago.fecha = QDate(2026, 12, 17);
            pago.importe = Fb::money(importe);
            salida.arrive_and_wait();
            try {
                resultados[i] = AplicaPagoNotas(c, pago);
            } catch (const Fb::Error &e) {
                if (e.isLockConflict())
                    ++conflictos;
                else
                    fallas << e.message();
            }
        };
        // The documents differ, A and B, so neither payment can be refused for repeating the
        // other's document.
        std::thread ha([&] { paga(*a, ronda.importeA, u"A"_s, 0); });
        std::thread hb([&] { paga(*b, ronda.importeB, u"B"_s, 1); });
        ha.join();
        hb.join();

        EXPECT_TRUE(fallas.isEmpty()) << fallas.join(u'\n').toStdString();
        int registrados = 0;
        Fb::Decimal pagado = Fb::money(0);
        for (const auto &r : resultados) {
            for (const ResultadoNota &n : r) {
                if (n.estado == Estado::Registrado) {
                    ++registrados;
                    pagado += n.importe;
                } else {
                    // Only the balance may refuse the second payment. After 6000 of 10000, another
                    // 6000 exceeds the 4000 left; after the whole balance, there is nothing left
                    // to pay.
                    EXPECT_TRUE(n.estado == Estado::ExcedeSaldo || n.estado == Estado::SinSaldo);
                }
            }
        }
        if (ronda.unoSolo)
            EXPECT_EQ(registrados, 1) << conflictos << " lock conflicts";
        else
            EXPECT_GE(registrados, 1) << conflictos << " lock conflicts";
        EXPECT_GE(saldo(folio), Fb::money(0));
        // Ties the stored balance to what the results claim: a payment reported but not stored, or
        // stored but not reported, breaks the equality.
        EXPECT_EQ(saldo(folio), Fb::money(10000) - pagado);
        // The tables are not cleared between rounds, so every round pays a fresh note.
        ++folio;
    }
    a->close();
    b->close();
}

TEST(ImporteTotalNotas, AmountTimesNotesOrTheSumOfTheirBalances)
{
    // With 50.00 per note the total is 3 times that, 150.00. With 0 it is the sum of the balances,
    // 25.50 + 100.00 + 0.01 = 125.51, and with no notes it is 0.
    const std::vector<Fb::Decimal> saldos { Fb::money(2550), Fb::money(10000), Fb::money(1) };
    EXPECT_EQ(ImporteTotalNotas(Fb::money(5000), saldos), Fb::money(15000));
    EXPECT_EQ(ImporteTotalNotas(Fb::money(0), saldos), Fb::money(12551));
    EXPECT_EQ(ImporteTotalNotas(Fb::money(0), {}), Fb::money(0));
}

} // namespace
