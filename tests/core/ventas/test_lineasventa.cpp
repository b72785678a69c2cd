/*
 * Adds lines to sales with InsertaLineaVenta on a real test database and checks the number it
 * returns, the stored columns and the sale's total. Each test opens its own sale under a folio
 * from the database sequence, so rows left by others do not disturb it. The later tests use extra
 * connections as other stations: one holds a sale while a line is added, then eight write to the
 * same sale at once. Throughout, the total kept in Ventas has to equal the sum of the lines in
 * Part_Ventas.
 */
#include "core/ventas/lineasventa.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

class LineasVenta : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db) << "no test databases"; }

    static Fb::Connection &datos() { return s_db->datos(); }

    /// A new open sale; returns its folio.
    static int abreVenta()
    {
        // Drawn from the sequence, so no two tests or runs share a sale and nothing has to be
        // deleted beforehand.
        const int folio = static_cast<int>(datos().nextValue(u"FOLIO_VTA"_s));
        datos().execute(u"Insert Into Ventas (FOLIO, FLG) Values (:F, 0)"_s, { { u"F"_s, folio } });
        return folio;
    }
    static void escribe(int folio, const QString &sql) { datos().execute(sql, { { u"F"_s, folio } }); }
    // Quantity is 0.25 and the price four times the total, so the amounts agree: 1550 cents give a
    // price of 62.00 and a total of 15.50. The optional fields stay unset.
    static LineaVenta linea(int folio, const QString &producto, std::int64_t centavos)
    {
        LineaVenta l;
        l.folio = folio;
        l.cveProd = producto;
        l.cantidad = Fb::Decimal(25, 2);
        l.precio = Fb::money(centavos * 4);
        l.total = Fb::money(centavos);
        return l;
    }
    static Fb::Decimal totalVenta(int folio)
    {
        return datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal();
    }
    // Sum over no rows is NULL; Coalesce turns it into 0, so a sale without lines can be compared
    // like any other.
    static Fb::Decimal sumaLineas(int folio)
    {
        return datos()
            .selectValue(u"Select Coalesce(Sum(TOTAL), 0) From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } })
            .toDecimal();
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> LineasVenta::s_db;

TEST_F(LineasVenta, NextLineNumberFollowsTheLastLineOfTheSale)
{
    struct Caso
    {
        const char *nombre;
        QStringList antes; // :F is the sale
        int conse;
    };
    const QString l1 = u"Insert Into Part_Ventas (FOLIO, CONSE, TOTAL) Values (:F, 1, 10)"_s;
    const QString l2 = u"Insert Into Part_Ventas (FOLIO, CONSE, TOTAL) Values (:F, 2, 10)"_s;
    const QString l5 = u"Insert Into Part_Ventas (FOLIO, CONSE, TOTAL) Values (:F, 5, 10)"_s;
    const Caso casos[] = {
        { "sale without lines", {}, 1 },
        { "after the last line", { l1, l2 }, 3 },
        { "a gap below the last line is not reused", { l1, l5 }, 6 },
        { "the last line deleted", { l1, l2, u"Delete From Part_Ventas Where FOLIO = :F And CONSE = 2"_s }, 2 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const int folio = abreVenta();
        for (const QString &sql : c.antes)
            escribe(folio, sql);
        EXPECT_EQ(InsertaLineaVenta(datos(), linea(folio, u"REFRESCO"_s, 1550)), c.conse);
        EXPECT_EQ(totalVenta(folio), sumaLineas(folio));
    }
}

TEST_F(LineasVenta, EveryColumnIsWrittenAndEmptyOnesAreNull)
{
    const int folio = abreVenta();
    LineaVenta l = linea(folio, u"TIEMPODEZORVEL"_s, 9000);
    // 1.05 hours at 360.00 do not come to the 90.00 given as total. The mismatch shows that the
    // columns are stored as handed over and not worked out again.
    l.cantidad = Fb::Decimal(105, 2);
    l.dtos = Fb::money(500);
    l.fecIni = QDateTime(QDate(2024, 3, 15), QTime(10, 0));
    l.fecFin = QDateTime(QDate(2024, 3, 15), QTime(11, 5));
    ASSERT_EQ(InsertaLineaVenta(datos(), l), 1);
    ASSERT_EQ(InsertaLineaVenta(datos(), linea(folio, u"AGUA"_s, 1000)), 2);

    const Fb::RowSet r
        = datos().select(u"Select * From Part_Ventas Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal(105, 2));
    EXPECT_EQ(r.value(0, u"PRECIO"_s).toDecimal(), Fb::money(36000));
    EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), Fb::money(9000));
    EXPECT_EQ(r.value(0, u"DTOS"_s).toDecimal(), Fb::money(500));
    EXPECT_EQ(r.value(0, u"FEC_INI"_s).toDateTime(), l.fecIni);
    EXPECT_EQ(r.value(0, u"FEC_FIN"_s).toDateTime(), l.fecFin);
    // The second line left these fields unset; they must read as NULL, not as 0 or an empty date.
    for (const QString &columna : { u"DTOS"_s, u"PORC_DTOS"_s, u"FEC_INI"_s, u"FEC_FIN"_s, u"HORA_FELIZ"_s }) {
        SCOPED_TRACE(columna.toStdString());
        EXPECT_TRUE(r.value(1, columna).isNull());
    }
    // 90.00 + 10.00: the line's 5.00 discount is not taken off the total a second time.
    EXPECT_EQ(totalVenta(folio), Fb::money(10000));
}

TEST_F(LineasVenta, MissingSaleGetsNoLine)
{
    // A number is drawn but no row goes into Ventas, so the sale does not exist. This is answered
    // with nullopt and not with an exception.
    const int folio = static_cast<int>(datos().nextValue(u"FOLIO_VTA"_s));
    EXPECT_EQ(InsertaLineaVenta(datos(), linea(folio, u"AGUA"_s, 1000)), std::nullopt);
    EXPECT_EQ(sumaLineas(folio), Fb::Decimal::fromInt(0));
    // The sum alone would also be 0 for a line written without a total, so the rows are counted as
    // well.
    EXPECT_EQ(
        datos().selectValue(u"Select Count(*) From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt(), 0);
}

TEST_F(LineasVenta, AnotherStationHoldingTheSaleIsWaitedOutThenReported)
{
    struct Caso
    {
        const char *nombre;
        std::chrono::milliseconds retenida; // how long the other station holds the sale
        bool escrita;
    };
    // Twelve tries, pauses of 5, 10, 20, 40, 80 ms and then 80 ms each, plus up to as much again:
    // from 635 to 1270 ms in all.
    const Caso casos[] = {
        { "released after a moment: written", 100ms, true },
        { "held throughout: lock conflict, nothing written", 2500ms, false },
    };
    // Twelve tries leave eleven pauses: 5 + 10 + 20 + 40 + 7 x 80 is 635 ms, and twice that is
    // 1270. The holds of 100 and 2500 ms lie well outside that range, so the outcome does not
    // depend on the random part.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const int folio = abreVenta();
        const std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
        Fb::Transaction retiene(*otra);
        // Left uncommitted, this insert holds the sale for as long as the transaction is open. It
        // also takes line number 1.
        retiene.execute(u"Insert Into Part_Ventas (FOLIO, CONSE, TOTAL) Values (:F, 1, 10)"_s, { { u"F"_s, folio } });
        // Makes the hold count from the moment the insert is about to start and not from the
        // creation of the thread.
        std::latch listo(1);
        std::thread suelta([&] {
            listo.wait();
            std::this_thread::sleep_for(c.retenida);
            retiene.commit();
        });
        std::optional<int> conse;
        bool conflicto = false;
        try {
            listo.count_down();
            conse = InsertaLineaVenta(datos(), linea(folio, u"AGUA"_s, 1000));
        } catch (const Fb::Error &e) {
            // Only a lock conflict is an accepted outcome; any other database error is recorded as
            // a failure of its own.
            conflicto = e.isLockConflict();
            if (!conflicto)
                ADD_FAILURE() << e.message().toStdString();
        }
        // The commit must be done before the connection is closed and the lines are read. In the
        // long case the other station's line becomes visible only now.
        suelta.join();
        otra->close();
        EXPECT_EQ(conflicto, !c.escrita);
        EXPECT_EQ(conse, c.escrita ? std::optional<int>(2) : std::nullopt);
        EXPECT_EQ(sumaLineas(folio), Fb::money(c.escrita ? 2000 : 1000));
        EXPECT_EQ(totalVenta(folio), sumaLineas(folio));
    }
}

TEST_F(LineasVenta, EightStationsAddingLinesToOneSaleNeverCollide)
{
    // Eight stations add lines to the same sale as fast as they can; every fifth line a station
    // deletes again (the top number is then free for the next line). Each line names its station
    // and its own number in CVE_PROD, so every kept line can be matched with what its writer was
    // told.
    constexpr int ESTACIONES = 8;
    constexpr int VUELTAS = 60; // lines each station tries to add
    const int folio = abreVenta();

    struct Estacion
    {
        std::map<QString, int> guardadas; // CVE_PROD -> CONSE returned
        std::int64_t centavos = 0; // sum of the kept lines' totals
        int conflictos = 0; // lock conflicts reported after the retries
        QStringList fallas; // anything else that reached the caller
    };
    // Sized before the threads start, so the elements never move while threads hold references to
    // them. Each thread writes to its own element and connection, which makes a mutex unnecessary.
    std::vector<Estacion> estaciones(ESTACIONES);
    std::vector<std::unique_ptr<Fb::Connection>> conexiones;
    for (int i = 0; i < ESTACIONES; ++i)
        conexiones.push_back(s_db->connectDatos());

    std::latch salida(ESTACIONES);
    std::vector<std::thread> hilos;
    for (int i = 0; i < ESTACIONES; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        hilos.emplace_back([&, i] {
            Estacion &e = estaciones[static_cast<std::size_t>(i)];
            Fb::Connection &c = *conexiones[static_cast<std::size_t>(i)];
            salida.arrive_and_wait();
            for (int n = 1; n <= VUELTAS; ++n) {
                const QString producto = u"E%1-%2"_s.arg(i).arg(n);
                // Amounts go from 1.00 to 2.50 in steps of 0.25, so a lost or doubled line is
                // likely to show in the sum as well.
                const std::int64_t centavos = 100 + (n % 7) * 25;
                try {
                    const std::optional<int> conse = InsertaLineaVenta(c, linea(folio, producto, centavos));
                    if (!conse) {
                        e.fallas << u"sale not found"_s;
                        continue;
                    }
                    e.guardadas[producto] = *conse;
                    e.centavos += centavos;
                    if (n % 5 == 0) {
                        // The delete meets the same locks as the inserts and is retried too. The
                        // bookkeeping below comes after it: if the delete still fails, the
                        // exception skips those lines and the row rightly counts as kept.
                        ReintentaBloqueo([&] {
                            c.execute(u"Delete From Part_Ventas Where FOLIO = :F And CONSE = :C"_s,
                                { { u"F"_s, folio }, { u"C"_s, *conse } });
                        });
                        e.guardadas.erase(producto);
                        e.centavos -= centavos;
                    }
                } catch (const Fb::Error &error) {
                    if (error.isLockConflict())
                        ++e.conflictos;
                    else
                        e.fallas << error.message();
                }
            }
        });
    }
    for (std::thread &h : hilos)
        h.join();
    for (const auto &c : conexiones)
        c->close();

    std::map<QString, int> esperadas;
    std::int64_t centavos = 0;
    int conflictos = 0;
    for (const Estacion &e : estaciones) {
        // The streamed message is evaluated only when the check fails, so first() is never called
        // on an empty list.
        EXPECT_TRUE(e.fallas.isEmpty()) << e.fallas.first().toStdString();
        // Product names carry the station's number, so merging the maps loses no entry.
        esperadas.insert(e.guardadas.begin(), e.guardadas.end());
        centavos += e.centavos;
        conflictos += e.conflictos;
    }
    const Fb::RowSet r = datos().select(
        u"Select CVE_PROD, CONSE From Part_Ventas Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
    std::map<QString, int> guardadas;
    for (int i = 0; i < r.size(); ++i)
        guardadas[r.value(i, u"CVE_PROD"_s).toString()] = static_cast<int>(r.value(i, u"CONSE"_s).toInt());
    EXPECT_EQ(guardadas, esperadas);
    // Without this, the comparison could pass with hardly any lines written. With no conflicts
    // reported, 8 stations x (60 - 12 deleted) would leave 384.
    EXPECT_GT(esperadas.size(), std::size_t { ESTACIONES });
    EXPECT_EQ(sumaLineas(folio), Fb::money(centavos));
    EXPECT_EQ(totalVenta(folio), Fb::money(centavos));
    // Conflicts that outlast the retries are reported to their writer, never a wrong line.
    RecordProperty("lines_kept", static_cast<int>(esperadas.size()));
    RecordProperty("lock_conflicts_reported", conflictos);
}

} // namespace
