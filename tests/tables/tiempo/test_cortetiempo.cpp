/*
 * Checks how PlaneaCorte splits a table's running time into charged stretches, with the price
 * bands held in a plain list instead of a database. BandasEnLista answers the three band queries,
 * and cortaHastaAhora plans again and again, beginning each pass where the last stretch left off,
 * until a plan stops asking for another. The tests compare the stretches, and the start left at
 * the end, with literal values. All of them run once per zone in ZONAS on date-times built as UTC,
 * so the station's zone must not change any result.
 */
#include "tables/tiempo/cortetiempo.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "tests/support/zonahoraria.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Renglon
{
    // Hours are HHMM integers and both ends belong to the band: 1000 to 1759 holds 17:59 but not
    // 18:00. A mesa of 0 makes the row apply to every table of that kind.
    char16_t tipo;
    int mesa;
    int ini;
    int fin;
    std::int64_t pesos;
};

/// The band statements over a list, as the catalog would answer them.
class BandasEnLista final : public FuenteBandas
{
public:
    explicit BandasEnLista(std::vector<Renglon> renglones)
        : m_renglones(std::move(renglones))
    {
    }

    // Collects the rows of the kind that hold the minute, both the table's own and those for table
    // 0, and then picks one. No match gives nullopt, which is how the 08:00 start in the cases
    // below finds no price.
    std::optional<BandaPrecio> busca(QChar tipo, int mesa, int hhmm) override
    {
        std::vector<Renglon> hallados;
        for (const Renglon &r : m_renglones) {
            if (QChar(r.tipo) == tipo && hhmm >= r.ini && hhmm <= r.fin && (r.mesa == mesa || r.mesa == 0))
                hallados.push_back(r);
        }
        if (hallados.empty())
            return std::nullopt;
        // Comparing mesa before ini lets a table's own row beat a general one whatever their
        // starts; between rows of the same table the latest start wins. For table 5 at 1300 the
        // rows at 60 and 80 both match, and 80 is taken.
        const Renglon r = *std::max_element(hallados.begin(), hallados.end(),
            [](const Renglon &x, const Renglon &y) { return std::tie(x.mesa, x.ini) < std::tie(y.mesa, y.ini); });
        // Fb::money is given hundredths, so a row of 60 pesos goes in as 6000.
        return BandaPrecio { r.mesa, r.ini, Fb::money(r.pesos * 100) };
    }
    // Unlike busca, this matches the table exactly and does not fall back to 0, so the caller
    // decides whose bands to follow. The strict comparison keeps the band that starts at horaIni
    // out of its own successors.
    std::vector<BandaPrecio> siguientes(QChar tipo, int mesa, int horaIni) override
    {
        std::vector<BandaPrecio> bandas;
        for (const Renglon &r : m_renglones) {
            if (QChar(r.tipo) == tipo && r.mesa == mesa && r.ini > horaIni)
                bandas.push_back({ r.mesa, r.ini, Fb::money(r.pesos * 100) });
        }
        // Rows may be listed in any order, but the answer runs from the earliest start to the
        // latest.
        std::sort(bandas.begin(), bandas.end(), [](const auto &x, const auto &y) { return x.horaIni < y.horaIni; });
        return bandas;
    }
    // Earliest band start for exactly this table, or nullopt when it has no rows. A start of 0 is
    // midnight, a real answer and different from nullopt.
    std::optional<int> primera(QChar tipo, int mesa) override
    {
        std::optional<int> menor;
        for (const Renglon &r : m_renglones) {
            if (QChar(r.tipo) == tipo && r.mesa == mesa && (!menor || r.ini < *menor))
                menor = r.ini;
        }
        return menor;
    }

private:
    std::vector<Renglon> m_renglones;
};

const QDate DIA(2024, 3, 15);

// Wall-clock values as the database and the clock give them.
QDateTime d(int dia, int h, int m, int s = 0)
{
    // The first argument counts days from DIA, so d(1, 2, 0) is 02:00 on 16 March. UTC has no
    // clock changes, so each wall-clock time exists once and differences are plain minutes.
    return QDateTime(DIA.addDays(dia), QTime(h, m, s), Qt::UTC);
}

// An expected stretch, with precio and importe in whole pesos.
struct Tramo
{
    QDateTime inicio;
    QDateTime fin;
    std::int64_t minutos;
    std::int64_t precio;
    std::int64_t importe;
};

/// The caller's loop: passes while a day-change cut was made.
std::vector<TramoTiempo> cortaHastaAhora(
    FuenteBandas &bandas, int mesa, QDateTime fecHora, const QDateTime &ahora, bool alza, QDateTime *final)
{
    std::vector<TramoTiempo> todos;
    // The limit ends the test even if the plans ask for another pass forever.
    for (int vuelta = 0; vuelta < 100; ++vuelta) {
        const PlanCorte plan = PlaneaCorte(bandas, QChar(TIPO_BILLAR), mesa, fecHora, ahora, alza);
        for (const TramoTiempo &t : plan.tramos) {
            // fecHora is this function's own copy and moves to siguiente after each stretch, so
            // the check covers the join between two passes as well as those within one.
            EXPECT_EQ(t.inicio, fecHora) << "stretches follow each other";
            todos.push_back(t);
            fecHora = t.siguiente;
        }
        // Tested after the stretches are taken, so those of the last pass are kept too.
        if (!plan.otraVez)
            break;
    }
    *final = fecHora;
    return todos;
}

/// The splitting gives the same under every zone of the station.
class PlaneaCorteZonas : public ::Test::EnZona
{
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Zonas, PlaneaCorteZonas, ::testing::ValuesIn(::Test::ZONAS), ::Test::nombreDeZona);

TEST_P(PlaneaCorteZonas, CutsAtBandChangesAndDays)
{
    // Kind bands for every table, and table 5 with bands of its own.
    BandasEnLista bandas({
        { TIPO_BILLAR, 0, 1000, 1759, 60 },
        { TIPO_BILLAR, 0, 1800, 2359, 90 },
        { TIPO_BILLAR, 5, 1000, 1459, 80 },
        { TIPO_BILLAR, 5, 1500, 2359, 100 },
    });
    struct Caso
    {
        const char *nombre;
        int mesa;
        QDateTime fecHora;
        QDateTime ahora;
        bool alza;
        // Stretches of all passes together, in time order; empty when nothing may be cut.
        std::vector<Tramo> tramos;
        // Where the time still to be charged begins; it equals fecHora when nothing was cut.
        QDateTime final;
    };
    // Amounts are minutes by price over 60, to the nearest peso, with an exact half going to the
    // even one: 659 minutes at 90 make 988.5 and give 988, while 119 at 80 make 158.67 and give
    // 159. With alza, 89 becomes 90. A night runs on at its last price until the first band of the
    // next day begins, so 23:00 to 09:59 is one stretch of 659 minutes.
    const std::vector<Caso> casos = {
        { "the stretch ends one minute before the next band", 1, d(0, 16, 30), d(0, 19, 10), false,
            { { d(0, 16, 30), d(0, 17, 59), 89, 60, 89 } }, d(0, 18, 0) },
        { "each stretch rounded up by itself", 1, d(0, 16, 30), d(0, 19, 10), true,
            { { d(0, 16, 30), d(0, 17, 59), 89, 60, 90 } }, d(0, 18, 0) },
        { "clicked before the first boundary", 1, d(0, 10, 30), d(0, 12, 0), false, {}, d(0, 10, 30) },
        { "clicked at the very minute of the boundary", 1, d(0, 17, 0), d(0, 18, 0, 20), false,
            { { d(0, 17, 0), d(0, 17, 59), 59, 60, 59 } }, d(0, 18, 0) },
        { "started within the last minute of a band", 1, d(0, 17, 59, 30), d(0, 18, 20), false, {}, d(0, 17, 59, 30) },
        { "the night keeps the last price", 1, d(0, 23, 0), d(1, 2, 0), false, {}, d(0, 23, 0) },
        { "the night is cut once the first band of the day started", 1, d(0, 23, 0), d(1, 10, 30), false,
            { { d(0, 23, 0), d(1, 9, 59), 659, 90, 988 } }, d(1, 10, 0) },
        { "one day per pass over several days", 1, d(0, 23, 0), d(3, 12, 0), false,
            {
                { d(0, 23, 0), d(1, 9, 59), 659, 90, 988 },
                { d(1, 10, 0), d(1, 17, 59), 479, 60, 479 },
                { d(1, 18, 0), d(2, 9, 59), 959, 90, 1438 },
                { d(2, 10, 0), d(2, 17, 59), 479, 60, 479 },
                { d(2, 18, 0), d(3, 9, 59), 959, 90, 1438 },
            },
            d(3, 10, 0) },
        { "several days, clicked before the first band of the last", 1, d(0, 23, 0), d(3, 8, 0), false,
            {
                { d(0, 23, 0), d(1, 9, 59), 659, 90, 988 },
                { d(1, 10, 0), d(1, 17, 59), 479, 60, 479 },
                { d(1, 18, 0), d(2, 9, 59), 959, 90, 1438 },
                { d(2, 10, 0), d(2, 17, 59), 479, 60, 479 },
            },
            d(2, 18, 0) },
        { "a table with bands of its own follows only them", 5, d(0, 13, 0), d(0, 19, 0), false,
            { { d(0, 13, 0), d(0, 14, 59), 119, 80, 159 } }, d(0, 15, 0) },
        { "a table without its own bands follows the kind's", 4, d(0, 13, 0), d(0, 19, 0), false,
            { { d(0, 13, 0), d(0, 17, 59), 299, 60, 299 } }, d(0, 18, 0) },
        { "no band holds the start hour", 1, d(0, 8, 0), d(0, 12, 0), false, {}, d(0, 8, 0) },
        { "clock set back before the start", 1, d(0, 16, 30), d(0, 16, 0), false, {}, d(0, 16, 30) },
        { "clock equal to the start", 1, d(0, 16, 30), d(0, 16, 30), false, {}, d(0, 16, 30) },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QDateTime final;
        const std::vector<TramoTiempo> tramos = cortaHastaAhora(bandas, c.mesa, c.fecHora, c.ahora, c.alza, &final);
        // Must stop the test on a mismatch, because the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(tramos.size(), c.tramos.size());
        for (size_t i = 0; i < tramos.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tramos[i].inicio, c.tramos[i].inicio);
            EXPECT_EQ(tramos[i].fin, c.tramos[i].fin);
            // The end is the last minute of the old band and the next start the first of the new
            // one, so 17:59 is followed by 18:00.
            EXPECT_EQ(tramos[i].siguiente, tramos[i].fin.addSecs(60));
            EXPECT_EQ(tramos[i].minutos, c.tramos[i].minutos);
            EXPECT_EQ(tramos[i].precio, Fb::money(c.tramos[i].precio * 100));
            EXPECT_EQ(tramos[i].importe, Fb::Decimal::fromInt(c.tramos[i].importe));
            EXPECT_TRUE(tramos[i].escribeLinea);
        }
        EXPECT_EQ(final, c.final);
    }
}

TEST_P(PlaneaCorteZonas, ZeroPriceBandCutsNothing)
{
    // Same hours as the general bands of the first test, where the change at 18:00 does cut. Here
    // the band holding the 16:00 start costs 0, and the plan stays empty.
    BandasEnLista bandas({ { TIPO_BILLAR, 0, 1000, 1759, 0 }, { TIPO_BILLAR, 0, 1800, 2359, 90 } });
    EXPECT_TRUE(PlaneaCorte(bandas, QChar(TIPO_BILLAR), 1, d(0, 16, 0), d(0, 19, 0), false).tramos.empty());
}

TEST_P(PlaneaCorteZonas, DayStartingAtMidnightMovesTheStartWithoutABackwardsLine)
{
    // With a band from 00:00 the day's boundary is midnight, so the stretch should end at
    // 23:59:00. That lies before the 23:59:30 start: no line is to be written, yet the start still
    // moves to 00:00.
    BandasEnLista bandas({ { TIPO_BILLAR, 0, 0, 2359, 60 } });
    const PlanCorte plan = PlaneaCorte(bandas, QChar(TIPO_BILLAR), 1, d(0, 23, 59, 30), d(1, 1, 0), false);
    ASSERT_EQ(plan.tramos.size(), 1u);
    EXPECT_FALSE(plan.tramos[0].escribeLinea);
    EXPECT_EQ(plan.tramos[0].siguiente, d(1, 0, 0));
    EXPECT_TRUE(plan.otraVez);

    // Starting at 20:00 the same boundary leaves a real stretch, 20:00 to 23:59, which is 239
    // minutes.
    const PlanCorte dia = PlaneaCorte(bandas, QChar(TIPO_BILLAR), 1, d(0, 20, 0), d(1, 1, 0), false);
    ASSERT_EQ(dia.tramos.size(), 1u);
    EXPECT_TRUE(dia.tramos[0].escribeLinea);
    EXPECT_EQ(dia.tramos[0].fin, d(0, 23, 59));
    EXPECT_EQ(dia.tramos[0].minutos, 239);
}

TEST_P(PlaneaCorteZonas, ChangeNightsCutAtEveryBand)
{
    // Band changes at 01:30 (inside New York's doubled hour) and 02:30 (skipped in spring in both
    // zones, doubled in Madrid's autumn): each is cut at its wall-clock minute, and the time after
    // the last one is charged at the later price.
    BandasEnLista bandas({
        { TIPO_BILLAR, 0, 0, 129, 30 },
        { TIPO_BILLAR, 0, 130, 229, 60 },
        { TIPO_BILLAR, 0, 230, 2359, 120 },
    });
    // Holds times without a date, since every case is repeated on each of the change nights.
    struct Caso
    {
        const char *nombre;
        QTime fecHora;
        QTime ahora;
        std::vector<std::array<int, 7>> tramos; // inicio h:m, fin h:m, minutos, precio, importe
        QTime final;
        std::int64_t minutosFinales;
        std::int64_t importeFinal;
    };
    // In the first case 01:10 to 01:29 is 19 minutes at 30, or 9.5, which goes to the even 10.
    // Then come 59 minutes at 60, and the 70 minutes from 02:30 to 03:40 cost 140 at 120.
    const Caso casos[] = {
        { "across both changes", QTime(1, 10), QTime(3, 40),
            { { 1, 10, 1, 29, 19, 30, 10 }, { 1, 30, 2, 29, 59, 60, 59 } }, QTime(2, 30), 70, 140 },
        { "started inside 02:00-03:00", QTime(2, 15), QTime(3, 10), { { 2, 15, 2, 29, 14, 60, 14 } }, QTime(2, 30), 40,
            80 },
        { "clicked inside 02:00-03:00", QTime(1, 40), QTime(2, 45), { { 1, 40, 2, 29, 49, 60, 49 } }, QTime(2, 30), 15,
            30 },
        { "inside one band", QTime(2, 40), QTime(3, 20), {}, QTime(2, 40), 40, 80 },
    };
    for (const QDate &noche : ::Test::NOCHES_CAMBIO) {
        const auto en = [&](int h, int m) { return QDateTime(noche, QTime(h, m), Qt::UTC); };
        for (const Caso &c : casos) {
            SCOPED_TRACE(testing::Message() << noche.toString(Qt::ISODate).toStdString() << " " << c.nombre);
            const QDateTime ahora(noche, c.ahora, Qt::UTC);
            QDateTime final;
            const std::vector<TramoTiempo> tramos
                = cortaHastaAhora(bandas, 1, QDateTime(noche, c.fecHora, Qt::UTC), ahora, false, &final);
            ASSERT_EQ(tramos.size(), c.tramos.size());
            for (size_t i = 0; i < tramos.size(); ++i) {
                SCOPED_TRACE(i);
                const std::array<int, 7> &t = c.tramos[i];
                EXPECT_EQ(tramos[i].inicio, en(t[0], t[1]));
                EXPECT_EQ(tramos[i].fin, en(t[2], t[3]));
                EXPECT_EQ(tramos[i].siguiente, tramos[i].fin.addSecs(60));
                EXPECT_EQ(tramos[i].minutos, t[4]);
                EXPECT_EQ(tramos[i].precio, Fb::money(t[5] * 100));
                EXPECT_EQ(tramos[i].importe, Fb::Decimal::fromInt(t[6]));
            }
            EXPECT_EQ(final, QDateTime(noche, c.final, Qt::UTC));
            // What is left is charged at the band of its own start.
            const ResultadoTiempo resto
                = CalculaTiempo(bandas.busca(QChar(TIPO_BILLAR), 1, HoraHHMM(final)), 0, final, final, ahora, false);
            // The time left runs from the moved start to the clock, so 02:30 to 03:10 is 40
            // minutes and costs 80. Counting by the zone's real elapsed time would give other
            // minutes on these nights.
            EXPECT_EQ(resto.minutos, c.minutosFinales);
            EXPECT_EQ(resto.importe, Fb::Decimal::fromInt(c.importeFinal));
        }
    }
}
