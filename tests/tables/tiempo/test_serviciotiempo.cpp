/*
 * Runs ServicioTiempo against test databases, with bands, table lists and minimums in the catalog
 * and sales with their lines in the data database. The databases are created once per suite, while
 * each test gets a new service and a clock it sets by hand. The splitting tests open a sale under
 * a new folio, set the clock, ask for the cut, and read the lines and FEC_HORA back with SQL.
 * FEC_HORA is the state that matters: it marks where uncharged time begins and moves with each
 * cut. The last tests make several services or connections compete for the same sale.
 */
#include "tables/tiempo/serviciotiempo.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/testdatabases.h"
#include "tests/support/zonahoraria.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Time moves only when a test writes ahora. The service reads it through the base class at each
// call, so real pauses, such as waiting for a lock, add no minutes.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora;
};

const QDate DIA(2024, 3, 15);

// Wall-clock values as the database and the clock give them.
QDateTime d(int dia, int h, int m, int s = 0)
{
    return QDateTime(DIA.addDays(dia), QTime(h, m, s), Qt::UTC);
}

// Builds a table list as Parametros stores it: the numbers given, then blank pairs up to
// CAMPOS_LISTA_MESAS entries. Each entry, the last included, is followed by a comma.
QString casillas(const QStringList &numeros)
{
    QStringList todas = numeros;
    while (todas.size() < CAMPOS_LISTA_MESAS)
        todas << u"  "_s;
    return todas.join(u',') + u',';
}

} // namespace

class ServicioTiempoTest : public testing::Test
{
protected:
    // GoogleTest calls this once for each suite, so the derived zone suite gets databases of its
    // own. Rows written by one test stay for the next ones in the suite.
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &cata = s_db->cata();
        // Each string is the value list of one row, in the order TIPO_MESA, MESA, HORA_INI,
        // HORA_FIN, PRECIO. Kind '3' is left without bands.
        const char16_t *bandas[] = {
            // billiard, every table; table 5 has bands of its own
            u"'1', 0, 1000, 1759, 60",
            u"'1', 0, 1800, 2359, 90",
            u"'1', 5, 1000, 1459, 80",
            u"'1', 5, 1500, 2359, 100",
            // carambola: table 3 has a band of its own inside the kind's all-day band
            u"'2', 0, 0, 2359, 60",
            u"'2', 3, 1000, 1759, 80",
            // plus: two overlapping bands of the same table set
            u"'4', 0, 1000, 1800, 50",
            u"'4', 0, 1700, 2000, 70",
            // billiard table 8: a band change at 02:30, an hour some nights skip or show twice
            u"'1', 8, 0, 229, 60",
            u"'1', 8, 230, 2359, 120",
        };
        for (const char16_t *b : bandas) {
            cata.execute(u"Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ("_s
                + QString::fromUtf16(b) + u')');
        }
        // Table 3 becomes carambola, 7 domino and 9 plus. Tables in none of the lists, such as 1
        // and 4, come out as billiard, with its minimum of 90 minutes.
        cata.execute(u"Update Parametros Set MESAS_CARAM = :C, MESAS_DOMINO = :D, MESAS_PLUS = :P, "
                     u"MINUTO_MIN = 90, MINUTO_MIN_CARAM = 0, MINUTO_MIN_DOMINO = 30, MINUTO_MIN_PLUS = 0 "
                     u"Where Clave = '1'"_s,
            { { u"C"_s, casillas({ u" 3"_s }) }, { u"D"_s, casillas({ u" 7"_s }) },
                { u"P"_s, casillas({ u" 9"_s }) } });
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A failed assertion here keeps the test body from running with a null database pointer.
        ASSERT_TRUE(s_db) << "no test databases";
        m_servicio = std::make_unique<ServicioTiempo>(s_db->cata(), s_db->datos(), m_reloj);
        m_servicio->leeParametros();
        // The parameters are read first and then changed on a copy, so the catalog's lists and
        // minimums stay and just the splitting switch is forced on.
        ParametrosTiempo p = m_servicio->parametros();
        p.corteTiempo = true;
        m_servicio->setParametros(p);
    }

    /// A running table opened at `apertura`; returns its folio.
    static int abreMesa(int mesa, const QDateTime &apertura)
    {
        // A new folio for each sale keeps its lines apart from those left by earlier tests or
        // cases.
        const int folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
        // Both date columns begin at the opening. Cuts move FEC_HORA, while FECHA_HORA keeps the
        // opening; FLG 0 marks the sale as open.
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA) "
                              u"Values (:F, 0, :M, 'S', :H, :H)"_s,
            { { u"F"_s, folio }, { u"M"_s, mesa }, { u"H"_s, apertura } });
        return folio;
    }
    static Fb::RowSet lineas(int folio)
    {
        // Sorted by Conse, so row i of a sale numbered from 1 is line i + 1.
        return s_db->datos().select(
            u"Select * From Part_Ventas Where Folio = :F Order By Conse"_s, { { u"F"_s, folio } });
    }
    static QDateTime fecHora(int folio)
    {
        return s_db->datos()
            .selectValue(u"Select FEC_HORA From Ventas Where Folio = :F"_s, { { u"F"_s, folio } })
            .toDateTime();
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    // Declared before the service, which was given this clock, so it is destroyed after it.
    RelojFijo m_reloj;
    std::unique_ptr<ServicioTiempo> m_servicio;
};

std::unique_ptr<::Test::TestDatabases> ServicioTiempoTest::s_db;

/// The same databases, with the station under each zone of ZONAS.
class ServicioTiempoZonas : public ServicioTiempoTest, public testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        // The zone is set before the base SetUp, so the service is built and its parameters are
        // read under it; TearDown undoes this in the opposite order.
        m_zona.emplace(GetParam());
        ServicioTiempoTest::SetUp();
    }
    void TearDown() override
    {
        ServicioTiempoTest::TearDown();
        m_zona.reset();
    }

private:
    std::optional<::Test::ZonaHoraria> m_zona;
};

INSTANTIATE_TEST_SUITE_P(Zonas, ServicioTiempoZonas, testing::ValuesIn(::Test::ZONAS), ::Test::nombreDeZona);

TEST_P(ServicioTiempoZonas, KindsMinimumsAndBandsFromTheCatalog)
{
    struct Caso
    {
        const char *nombre;
        int mesa;
        char16_t tipo;
        QDateTime inicio;
        int minutos;
        std::int64_t precio;
        std::int64_t importe;
    };
    // Twenty minutes of billiard are charged as the 90 of the minimum, so 90 pesos at 60 an hour.
    // A start at 17:59:30 counts as 1759 and still falls in table 3's own band, at 80; at 18:00
    // the general band at 60 takes over. At 17:30 both plus bands match and the one from 1700
    // wins. Domino has no bands here, so its price and amount are 0.
    const Caso casos[] = {
        { "billiard, minimum 90 counted from the opening", 1, TIPO_BILLAR, d(0, 12, 0), 20, 60, 90 },
        { "domino: its own minimum 30, not the billiard 90", 7, TIPO_DOMINO, d(0, 12, 0), 20, 0, 0 },
        { "table's own band at its last minute", 3, TIPO_CARAMBOLA, d(0, 17, 59, 30), 60, 80, 80 },
        { "past the table's band: the kind's band", 3, TIPO_CARAMBOLA, d(0, 18, 0), 60, 60, 60 },
        { "billiard table without bands of its own", 4, TIPO_BILLAR, d(0, 17, 59, 30), 60, 60, 90 },
        { "overlapping bands: the latest start", 9, TIPO_PLUS, d(0, 17, 30), 60, 70, 70 },
        { "no band at that hour", 9, TIPO_PLUS, d(0, 21, 0), 60, 0, 0 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QChar tipo = m_servicio->TipoMesa(c.mesa);
        EXPECT_EQ(tipo, QChar(c.tipo));
        m_reloj.ahora = c.inicio.addSecs(c.minutos * 60);
        // Start and opening are the same because nothing was cut before. The minimum raises the
        // amount and not the minutes: the first case still reports 20.
        const ResultadoTiempo r = m_servicio->CalculaTiempo(tipo, c.mesa, c.inicio, c.inicio);
        EXPECT_EQ(r.minutos, c.minutos);
        EXPECT_EQ(r.precio, Fb::money(c.precio * 100));
        EXPECT_EQ(r.importe, Fb::Decimal::fromInt(c.importe));
    }
}

TEST_F(ServicioTiempoTest, TimeLineTakesTheNextFreeLineNumberAndExactQuantity)
{
    const int folio = abreMesa(2, d(0, 10, 0));
    // Puts a line numbered 1 in the sale, so the time line has to take 2.
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 1, 'REFRESCO', 2, 15, 30)"_s,
        { { u"F"_s, folio } });
    m_reloj.ahora = d(0, 11, 5);
    const ResultadoTiempo r = m_servicio->CalculaTiempo(u'1', 2, d(0, 10, 0), d(0, 10, 0));
    const std::optional<int> conse = m_servicio->InsertaLineaTiempo(
        { folio, u'1', r.horas, r.minutosHora, r.precio, r.importe, d(0, 10, 0), m_reloj.ahora });
    EXPECT_EQ(conse, 2);

    const Fb::RowSet rows = lineas(folio);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(1, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
    // The quantity is hours and minutes written side by side, not a fraction of an hour: 65
    // minutes are 1 hour 05, stored as 1.05.
    EXPECT_EQ(rows.value(1, u"CANTIDAD"_s).toDecimal(), Fb::Decimal(105, 2));
    EXPECT_EQ(rows.value(1, u"PRECIO"_s).toDecimal(), Fb::money(6000));
    EXPECT_EQ(rows.value(1, u"TOTAL"_s).toDecimal(), Fb::money(9000)); // 65 minutes under a 90 minute minimum
    EXPECT_EQ(rows.value(1, u"FEC_INI"_s).toDateTime(), d(0, 10, 0));
    EXPECT_EQ(rows.value(1, u"FEC_FIN"_s).toDateTime(), d(0, 11, 5));
    EXPECT_TRUE(rows.value(1, u"DTOS"_s).isNull());
    // The sale's total takes in both lines: 30 for the drinks and 90 for the time.
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select TOTAL From Ventas Where Folio = :F"_s, { { u"F"_s, folio } }).toDecimal(),
        Fb::money(12000));
}

TEST_P(ServicioTiempoZonas, SplittingWritesEachStretchAndMovesTheStart)
{
    struct Caso
    {
        const char *nombre;
        int mesa;
        QDateTime apertura;
        QDateTime ahora;
        bool corte;
        std::vector<std::int64_t> totales;
        QDateTime final;
    };
    // The 89 minutes up to 17:59 are written as 89 pesos although billiard has a minimum of 90: a
    // cut stretch is charged for its own minutes. With splitting off, or the clock before the
    // start, there are no lines and FEC_HORA stays.
    const Caso casos[] = {
        { "cut at the band change", 1, d(0, 16, 30), d(0, 19, 10), true, { 89 }, d(0, 18, 0) },
        { "splitting switched off", 1, d(0, 16, 30), d(0, 19, 10), false, {}, d(0, 16, 30) },
        { "one day per pass", 1, d(0, 23, 0), d(3, 12, 0), true, { 988, 479, 1438, 479, 1438 }, d(3, 10, 0) },
        { "own bands only", 5, d(0, 13, 0), d(0, 19, 0), true, { 159 }, d(0, 15, 0) },
        { "clock set back", 1, d(0, 16, 30), d(0, 16, 0), true, {}, d(0, 16, 30) },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // All the cases share one service, so the switch has to be set again for each.
        ParametrosTiempo p = m_servicio->parametros();
        p.corteTiempo = c.corte;
        m_servicio->setParametros(p);
        const int folio = abreMesa(c.mesa, c.apertura);
        m_reloj.ahora = c.ahora;

        // The return value counts the lines written over all passes, five for the sale left
        // running for several days.
        EXPECT_EQ(m_servicio->CortaTiempoPendiente(folio, c.mesa, u'1'), static_cast<int>(c.totales.size()));

        const Fb::RowSet rows = lineas(folio);
        ASSERT_EQ(rows.size(), static_cast<int>(c.totales.size()));
        QDateTime inicio = c.apertura;
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows.value(i, u"CONSE"_s).toInt(), i + 1);
            EXPECT_EQ(rows.value(i, u"TOTAL"_s).toDecimal(), Fb::Decimal::fromInt(c.totales[i]));
            EXPECT_EQ(rows.value(i, u"FEC_INI"_s).toDateTime(), inicio);
            // The next line must begin one minute after this one ends, so a gap or an overlap
            // between lines fails the check.
            inicio = rows.value(i, u"FEC_FIN"_s).toDateTime().addSecs(60);
        }
        EXPECT_EQ(fecHora(folio), c.final);
        // The opening must survive the cuts, because the minimum is counted from it.
        EXPECT_EQ(s_db->datos()
                      .selectValue(u"Select FECHA_HORA From Ventas Where Folio = :F"_s, { { u"F"_s, folio } })
                      .toDateTime(),
            c.apertura);
    }
}

TEST_P(ServicioTiempoZonas, ChangeNightsSplitAndChargeThroughTheDatabase)
{
    // Opened 01:40 at table 8, clicked at 03:10: the stretch up to 02:29 at 60 is written and
    // FEC_HORA moves to 02:30, read back from the database and charged at 120 from there.
    for (const QDate &noche : ::Test::NOCHES_CAMBIO) {
        SCOPED_TRACE(noche.toString(Qt::ISODate).toStdString());
        const QDateTime apertura(noche, QTime(1, 40), Qt::UTC);
        const QDateTime corte(noche, QTime(2, 30), Qt::UTC);
        const int folio = abreMesa(8, apertura);
        m_reloj.ahora = QDateTime(noche, QTime(3, 10), Qt::UTC);

        EXPECT_EQ(m_servicio->CortaTiempoPendiente(folio, 8, u'1'), 1);
        const Fb::RowSet rows = lineas(folio);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.value(0, u"FEC_INI"_s).toDateTime(), apertura);
        EXPECT_EQ(rows.value(0, u"FEC_FIN"_s).toDateTime(), QDateTime(noche, QTime(2, 29), Qt::UTC));
        // Less than an hour: 49 minutes are stored as 0.49.
        EXPECT_EQ(rows.value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal(49, 2));
        EXPECT_EQ(rows.value(0, u"TOTAL"_s).toDecimal(), Fb::money(4900));

        // Read back from the database instead of reusing corte, so a shift in storing or reading
        // the date-time on a change night would show here.
        const QDateTime inicio = fecHora(folio);
        ASSERT_TRUE(inicio.isValid());
        EXPECT_EQ(inicio, corte);
        // The opening is passed apart from the moved start. From 01:40 to 03:10 there are 90
        // minutes, which meets the minimum, so the 40 since 02:30 are charged as they are: 80 at
        // 120.
        const ResultadoTiempo r = m_servicio->CalculaTiempo(u'1', 8, inicio, apertura);
        EXPECT_EQ(r.minutos, 40);
        EXPECT_EQ(r.precio, Fb::money(12000));
        EXPECT_EQ(r.importe, Fb::Decimal::fromInt(80));
        // A second click in the same minute finds nothing more to cut.
        EXPECT_EQ(m_servicio->CortaTiempoPendiente(folio, 8, u'1'), 0);
    }
}

TEST_F(ServicioTiempoTest, ConsumptionScreenLinesShowTheNewStretches)
{
    const int folio = abreMesa(1, d(0, 16, 30));
    m_reloj.ahora = d(0, 19, 10);
    Fb::Dataset partes(s_db->datos());
    partes.setSelectSql(u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s);
    partes.setParam(u"O_Folio"_s, folio);
    // Opened while the sale has no lines, as a screen would hold it before the click.
    partes.open();
    ASSERT_EQ(partes.recordCount(), 0);
    // Given the dataset, the service brings it up to date itself: the count goes from 0 to 1
    // without the test opening it again.
    EXPECT_EQ(m_servicio->CortaTiempoPendiente(folio, 1, u'1', &partes), 1);
    EXPECT_EQ(partes.recordCount(), 1);
}

TEST_F(ServicioTiempoTest, StaleStartWritesNothing)
{
    const int folio = abreMesa(1, d(0, 16, 30));
    m_reloj.ahora = d(0, 19, 10);
    // Another station split first; this one still holds the start it read before.
    ServicioTiempo otra(s_db->cata(), s_db->datos(), m_reloj);
    otra.setParametros(m_servicio->parametros());
    ASSERT_EQ(otra.CortaTiempoPendiente(folio, 1, u'1'), 1);

    // Corta_Tiempo takes the start from its caller, while CortaTiempoPendiente is given just the
    // folio. The stored start is already 18:00, so the 16:30 passed here no longer matches, and
    // the cut stops before writing a second line for the same time.
    const ServicioTiempo::Corte corte = m_servicio->Corta_Tiempo(folio, 1, u'1', d(0, 16, 30));
    EXPECT_TRUE(corte.interrumpido);
    EXPECT_EQ(corte.lineas, 0);
    EXPECT_EQ(lineas(folio).size(), 1);
    EXPECT_EQ(fecHora(folio), d(0, 18, 0));
}

TEST_F(ServicioTiempoTest, ClosedSaleIsNotSplit)
{
    const int folio = abreMesa(1, d(0, 16, 30));
    // The start passed below is still the stored one, so the changed FLG is the one thing that can
    // stop the cut.
    s_db->datos().execute(u"Update Ventas Set FLG = 1 Where Folio = :F"_s, { { u"F"_s, folio } });
    m_reloj.ahora = d(0, 19, 10);
    EXPECT_TRUE(m_servicio->Corta_Tiempo(folio, 1, u'1', d(0, 16, 30)).interrumpido);
    EXPECT_EQ(lineas(folio).size(), 0);
}

TEST_F(ServicioTiempoTest, SaleHeldByAnotherStationIsWaitedOutForAMoment)
{
    struct Caso
    {
        const char *nombre;
        int retenidaMs; // how long another station holds the sale
        bool escrita;
    };
    // The service waits a limited time for the sale: 100 ms fits within it and 2500 ms does not.
    const Caso casos[] = {
        { "a line added meanwhile: the stretch follows it", 100, true },
        { "held throughout: nothing written", 2500, false },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const int folio = abreMesa(1, d(0, 16, 30));
        m_reloj.ahora = d(0, 19, 10);
        // A connection of its own makes this a separate user of the database, whose open
        // transaction can block the service.
        std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
        Fb::Transaction enCurso(*otra);
        // Left uncommitted on purpose: the pending line is what holds the sale until the thread
        // commits.
        enCurso.execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                        u"Values (:F, 1, 'REFRESCO', 1, 15, 15)"_s,
            { { u"F"_s, folio } });
        // The commit must come from another thread, because this one is blocked inside
        // Corta_Tiempo while it waits.
        std::thread suelta([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.retenidaMs));
            enCurso.commit();
        });
        const ServicioTiempo::Corte corte = m_servicio->Corta_Tiempo(folio, 1, u'1', d(0, 16, 30));
        // Joined before closing, since the thread still uses the connection to commit, and before
        // counting, so that the other station's line is visible in both cases.
        suelta.join();
        otra->close();
        EXPECT_EQ(corte.interrumpido, !c.escrita);
        EXPECT_EQ(corte.lineas, c.escrita ? 1 : 0);
        const Fb::RowSet rows = lineas(folio);
        // The other station's line is there either way; the stretch adds a second one only when
        // the wait succeeded.
        ASSERT_EQ(rows.size(), c.escrita ? 2 : 1);
        // The last number equals the count, so the stretch took 2 after the line added meanwhile
        // instead of repeating 1.
        EXPECT_EQ(rows.value(rows.size() - 1, u"CONSE"_s).toInt(), rows.size());
        EXPECT_EQ(fecHora(folio), c.escrita ? d(0, 18, 0) : d(0, 16, 30));
    }
}

TEST_F(ServicioTiempoTest, TwoStationsAtOnceWriteEachStretchOnce)
{
    const int folio = abreMesa(1, d(0, 23, 0));
    m_reloj.ahora = d(3, 12, 0);
    // How the two threads interleave differs from run to run, so the race is repeated.
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // Lines and start go back together. With just one of them reset, the next round would
        // begin from a sale whose lines and FEC_HORA disagree.
        s_db->datos().execute(u"Delete From Part_Ventas Where Folio = :F"_s, { { u"F"_s, folio } });
        s_db->datos().execute(
            u"Update Ventas Set FEC_HORA = :H Where Folio = :F"_s, { { u"F"_s, folio }, { u"H"_s, d(0, 23, 0) } });

        // Each service gets its own pair of connections, so the two threads share none and meet
        // only in the database.
        std::unique_ptr<Fb::Connection> cataB = s_db->connectCata();
        std::unique_ptr<Fb::Connection> datosB = s_db->connectDatos();
        std::unique_ptr<Fb::Connection> cataC = s_db->connectCata();
        std::unique_ptr<Fb::Connection> datosC = s_db->connectDatos();
        ServicioTiempo b(*cataB, *datosB, m_reloj);
        ServicioTiempo c(*cataC, *datosC, m_reloj);
        b.setParametros(m_servicio->parametros());
        c.setParametros(m_servicio->parametros());
        int escritasB = 0;
        int escritasC = 0;
        std::thread hiloB([&] { escritasB = b.CortaTiempoPendiente(folio, 1, u'1'); });
        std::thread hiloC([&] { escritasC = c.CortaTiempoPendiente(folio, 1, u'1'); });
        // The counts are plain integers written by the threads, so they may be read only after
        // both joins.
        hiloB.join();
        hiloC.join();
        for (auto *con : { cataB.get(), datosB.get(), cataC.get(), datosC.get() })
            con->close();

        // A station that met the other's lock stops; the next click finishes the job.
        m_servicio->CortaTiempoPendiente(folio, 1, u'1');

        const Fb::RowSet rows = lineas(folio);
        ASSERT_EQ(rows.size(), 5);
        // The two together may have written fewer than five, because the call above supplies what
        // they left. More than five would mean a stretch written twice.
        EXPECT_LE(escritasB + escritasC, 5);
        QDateTime inicio = d(0, 23, 0);
        for (int i = 0; i < rows.size(); ++i) {
            // Five lines that follow each other from 23:00 show that no stretch is missing or
            // repeated, whichever station wrote it.
            EXPECT_EQ(rows.value(i, u"FEC_INI"_s).toDateTime(), inicio);
            inicio = rows.value(i, u"FEC_FIN"_s).toDateTime().addSecs(60);
        }
        EXPECT_EQ(fecHora(folio), d(3, 10, 0));
    }
}
