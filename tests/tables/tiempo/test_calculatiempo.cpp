/*
 * Checks what time at a table costs: the minutes between two wall-clock times, the minimum, the
 * price per hour, the rounding, and the kind of table that decides product and minimum. Tables of
 * cases go through CalculaTiempo, and those tests run once per zone in ZONAS, because the
 * station's zone must not change a charge. The rounding, overflow, table kind and HHMM rules don't
 * involve zones and run once.
 */
#include "tables/tiempo/calculatiempo.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/ventas/reglaslinea.h"
#include "tests/support/zonahoraria.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate DIA(2024, 3, 15);

// Wall-clock values as the database and the clock give them.
QDateTime a(int h, int m, int s = 0, int diasDespues = 0)
{
    // UTC has no clock changes, so the difference between two such values is exactly what the
    // clock on the wall shows. A later day is given by diasDespues, as for a stay over midnight.
    return QDateTime(DIA.addDays(diasDespues), QTime(h, m, s), Qt::UTC);
}

// Takes whole pesos, while Fb::money takes cents. The result is optional so that cases can also
// pass no band at all.
std::optional<BandaPrecio> banda(std::int64_t pesos)
{
    return BandaPrecio { 0, 0, Fb::money(pesos * 100) };
}

/// The time rule gives the same under every zone of the station.
class CalculaTiempoZonas : public ::Test::EnZona
{
};

} // namespace

// Parameterized tests run only when instantiated, once here for each zone, with the zone as part
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Zonas, CalculaTiempoZonas, ::testing::ValuesIn(::Test::ZONAS), ::Test::nombreDeZona);

TEST(RedondeaImporte, HalvesGoToTheEvenNeighbourAndUpToTheNextTenWhenAsked)
{
    struct Caso
    {
        std::int64_t num;
        std::int64_t den;
        bool alza;
        std::int64_t esperado;
    };
    // An exact half goes to the even neighbour: 22.5 to 22, 37.5 to 38, -3.5 to -4. Rounding to
    // units comes before the step up to ten, so 100.1 becomes 100 and stays there, while 101 goes
    // on to 110.
    const Caso casos[] = {
        { 225, 10, false, 22 }, // 22.5
        { 375, 10, false, 38 }, // 37.5
        { 6500, 60, false, 108 }, // 108.33
        { 6500, 60, true, 110 },
        { 110, 1, true, 110 },
        { 101, 1, true, 110 },
        { 1001, 10, true, 100 }, // 100.1 rounds to 100 first
        { 0, 1, true, 0 },
        { 2251, 100, false, 23 }, // just over the half
        { -25, 10, false, -2 },
        { -35, 10, false, -4 },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.num << "/" << c.den << (c.alza ? " alza" : ""));
        EXPECT_EQ(RedondeaImporte(c.num, c.den, c.alza), c.esperado);
    }
    // The overload for decimals follows the same rules: 22.50 gives 22, and 108.5 goes to the even
    // 108 and then up to 110.
    EXPECT_EQ(RedondeaImporte(Fb::money(2250), false), Fb::Decimal::fromInt(22));
    EXPECT_EQ(RedondeaImporte(Fb::Decimal(1085, 1), true), Fb::Decimal::fromInt(110));
}

TEST_P(CalculaTiempoZonas, MinutesMinimumAndRounding)
{
    struct Caso
    {
        const char *nombre;
        std::optional<BandaPrecio> banda;
        // In minutes; zero or less means there is no minimum.
        int minimo;
        QDateTime fechaHora; // opening
        QDateTime fecHora; // start of the uncharged time
        QDateTime ahora;
        bool alza;
        std::int64_t minutos;
        // Hours and minutes written as a decimal, so 65 minutes are 1.05 and not 1.08.
        const char *cantidad;
        const char *texto;
        std::int64_t importe;
    };
    // The minimum changes the amount but not the minutes reported. Opened at 10:00 and last cut at
    // 10:30, a 60 min minimum leaves 30 minutes to charge at 10:50: at 120 that is 60, with 20
    // minutes still shown. Seconds are dropped from the span and not from each time: 10:00:30 to
    // 10:45:29 is 44 min 59 s, so 44, where cutting both times first would give 45.
    const Caso casos[] = {
        { "a plain hour", banda(100), 0, a(10, 0), a(10, 0), a(11, 0), false, 60, "1.00", "1:00", 100 },
        { "65 min at 100", banda(100), 0, a(10, 0), a(10, 0), a(11, 5), false, 65, "1.05", "1:05", 108 },
        { "65 min at 100, up to the ten", banda(100), 0, a(10, 0), a(10, 0), a(11, 5), true, 65, "1.05", "1:05", 110 },
        { "54 min at 25: half to even down", banda(25), 0, a(10, 0), a(10, 0), a(10, 54), false, 54, "0.54", "0:54",
            22 },
        { "90 min at 25: half to even up", banda(25), 0, a(10, 0), a(10, 0), a(11, 30), false, 90, "1.30", "1:30", 38 },
        { "exactly two hours", banda(60), 0, a(10, 0), a(10, 0), a(12, 0), false, 120, "2.00", "2:00", 120 },
        { "seconds are dropped", banda(60), 0, a(10, 0, 30), a(10, 0, 30), a(10, 45, 29), false, 44, "0.44", "0:44",
            44 },
        { "over midnight", banda(60), 0, a(23, 30), a(23, 30), a(0, 45, 0, 1), false, 75, "1.15", "1:15", 75 },
        { "20 min of a 60 min minimum", banda(60), 60, a(10, 0), a(10, 0), a(10, 20), false, 20, "0.20", "0:20", 60 },
        { "minimum counted from the opening, not the last cut", banda(120), 60, a(10, 0), a(10, 30), a(10, 50), false,
            20, "0.20", "0:20", 60 },
        { "minimum already reached", banda(60), 30, a(10, 0), a(10, 0), a(10, 45), false, 45, "0.45", "0:45", 45 },
        { "negative minimum is none", banda(60), -5, a(10, 0), a(10, 0), a(10, 10), false, 10, "0.10", "0:10", 10 },
        { "less than a minute, no minimum", banda(60), 0, a(10, 0), a(10, 0), a(10, 0, 59), false, 0, "0.00", "0:00",
            0 },
        { "less than a minute, minimum charged", banda(60), 30, a(10, 0), a(10, 0), a(10, 0, 59), false, 0, "0.00",
            "0:00", 30 },
        { "no band: price 0, minimum too", std::nullopt, 60, a(10, 0), a(10, 0), a(10, 20), false, 20, "0.20", "0:20",
            0 },
        { "cents in the price", BandaPrecio { 0, 0, Fb::money(9950) }, 0, a(10, 0), a(10, 0), a(10, 3), false, 3,
            "0.03", "0:03", 5 }, // 4.975
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The start of the uncharged time goes before the opening, the reverse of their order in
        // Caso. The two names differ by few letters and both are QDateTime, so the compiler won't
        // notice a swap.
        const ResultadoTiempo r = CalculaTiempo(c.banda, c.minimo, c.fecHora, c.fechaHora, c.ahora, c.alza);
        EXPECT_EQ(r.minutos, c.minutos);
        EXPECT_EQ(r.horas, c.minutos / 60);
        EXPECT_EQ(r.minutosHora, c.minutos % 60);
        EXPECT_EQ(r.cantidad().toString(), QString::fromLatin1(c.cantidad));
        EXPECT_EQ(r.texto(), QString::fromLatin1(c.texto));
        EXPECT_EQ(r.importe, Fb::Decimal::fromInt(c.importe));
        // The amount is a whole number in its scale too, not just in its value.
        EXPECT_EQ(r.importe.scale(), 0);
        // Without a band the price is zero, so even a minimum costs nothing.
        EXPECT_EQ(r.precio, c.banda ? c.banda->precio : Fb::money(0));
    }
}

TEST_P(CalculaTiempoZonas, ClockBeforeTheStartCountsTheSpanNotANegative)
{
    // The screen refuses such a clock before computing; the rule itself never goes negative.
    const ResultadoTiempo r = CalculaTiempo(banda(60), 0, a(11, 0), a(11, 0), a(10, 30), false);
    // From 11:00 back to 10:30 counts as 30 minutes.
    EXPECT_EQ(r.minutos, 30);
    EXPECT_FALSE(r.importe.isNegative());
}

TEST_P(CalculaTiempoZonas, ChangeNightsCountWallClockMinutes)
{
    // The stored wall clock is what was charged: a stay over the skipped hour counts it, one over
    // the doubled hour counts it once, whatever the station's zone.
    struct Caso
    {
        const char *nombre;
        QTime fechaHora;
        QTime ahora;
        int minimo;
        std::int64_t minutos;
        std::int64_t importe;
    };
    const Caso casos[] = {
        { "01:30 to 03:30", QTime(1, 30), QTime(3, 30), 0, 120, 120 },
        { "opened inside 02:00-03:00", QTime(2, 15), QTime(2, 45), 0, 30, 30 },
        { "minimum across the change", QTime(1, 50), QTime(2, 10), 60, 20, 60 },
        { "inside the doubled hour of New York", QTime(1, 10), QTime(1, 50), 0, 40, 40 },
    };
    for (const QDate &noche : ::Test::NOCHES_CAMBIO) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(testing::Message() << noche.toString(Qt::ISODate).toStdString() << " " << c.nombre);
            // Built in UTC even on a night of clock change, so an hour that a local zone skips or
            // repeats is still an ordinary hour here.
            const QDateTime abre(noche, c.fechaHora, Qt::UTC);
            const QDateTime ahora(noche, c.ahora, Qt::UTC);
            // The opening also serves as the start of the uncharged time, so the whole minimum is
            // due: 20 minutes with a minimum of 60 cost 60.
            const ResultadoTiempo r = CalculaTiempo(banda(60), c.minimo, abre, abre, ahora, false);
            EXPECT_EQ(r.minutos, c.minutos);
            EXPECT_EQ(r.importe, Fb::Decimal::fromInt(c.importe));
        }
    }
}

TEST(ImporteTiempo, AmountsBeyondSixtyFourBitsThrowInsteadOfWrapping)
{
    // 100 hours at 92233720368547.75: the product in cents does not fit in 64 bits, the amount does.
    const Fb::Decimal caro(std::numeric_limits<std::int64_t>::max() / 1000, 2);
    EXPECT_EQ(ImporteTiempo(6000, caro, false), Fb::Decimal::fromInt(9223372036854775));
    // Here the amount itself is too large, not just the product on the way to it, so an exception
    // is the only right answer.
    EXPECT_THROW(ImporteTiempo(std::numeric_limits<std::int64_t>::max() / 10, caro, false), std::overflow_error);
    // The largest 64-bit integer ends in 7, so the step up to the next ten would pass the limit.
    EXPECT_THROW(
        RedondeaImporte(Fb::Decimal::fromInt(std::numeric_limits<std::int64_t>::max()), true), std::overflow_error);
}

TEST(TipoMesa, KindsFromTheParameterLists)
{
    ParametrosTiempo p;
    // 45 slots of two characters, each followed by a comma, as the parameters window writes them.
    auto casillas = [](QStringList numeros) -> QString {
        // Pads with blank slots to the full length. Numbers below ten carry a leading space, so
        // reading a slot has to tolerate blanks.
        while (numeros.size() < CAMPOS_LISTA_MESAS)
            numeros << u"  "_s;
        return numeros.join(u',') + u',';
    };
    p.mesasCaram = casillas({ u" 3"_s, u"  "_s, u"12"_s });
    // Slot " 0" must not make table 0 a domino table, and 12 is also in the carambola list; both
    // are checked below.
    p.mesasDomino = casillas({ u" 7"_s, u" 0"_s, u"12"_s });
    QStringList plus;
    // One slot short of the full list, so 20 takes the last field that is read and 21 falls just
    // beyond it.
    for (int i = 0; i < CAMPOS_LISTA_MESAS - 1; ++i)
        plus << u"  "_s;
    plus << u"20"_s << u"21"_s; // the 46th field is never read
    p.mesasPlus = plus.join(u',');
    // Four different minimums, so that taking the one of another kind shows up in the check.
    p.minutoMin = 90;
    p.minutoMinCaram = 30;
    p.minutoMinDomino = 45;
    p.minutoMinPlus = 0;

    struct Caso
    {
        int mesa;
        char16_t tipo;
        const char16_t *producto;
        int minimo;
    };
    const Caso casos[] = {
        { 1, TIPO_BILLAR, u"TIEMPODEZORVEL", 90 },
        { 3, TIPO_CARAMBOLA, u"TIEMPODECARAMBO", 30 },
        { 7, TIPO_DOMINO, u"TIEMPODEDOMINO", 45 },
        { 12, TIPO_CARAMBOLA, u"TIEMPODECARAMBO", 30 }, // in two lists: the first read wins
        { 20, TIPO_PLUS, u"TIEMPOMESAPLUS", 0 },
        { 21, TIPO_BILLAR, u"TIEMPODEZORVEL", 90 },
        { 0, TIPO_BILLAR, u"TIEMPODEZORVEL", 90 },
    };
    const std::vector<MesaTipo> mesas = ListaMesas(p);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mesa);
        const QChar tipo = TipoMesa(mesas, c.mesa);
        EXPECT_EQ(tipo, QChar(c.tipo));
        // The overload that takes the parameters has to agree with the one that takes the list
        // already built.
        EXPECT_EQ(TipoMesa(p, c.mesa), QChar(c.tipo));
        EXPECT_EQ(ProductoTiempo(tipo), QString::fromUtf16(c.producto));
        EXPECT_EQ(p.minutosMinimos(tipo), c.minimo);
        // Passed in lower case because time keys are recognized whatever their case.
        EXPECT_TRUE(isTimeKey(ProductoTiempo(tipo).toLower()));
    }
    // A kind that isn't known falls back to the billiard product.
    EXPECT_EQ(ProductoTiempo(u'9'), u"TIEMPODEZORVEL"_s);
    EXPECT_FALSE(isTimeKey(u"REFRESCO"_s));
}

TEST(TipoMesa, EmptyListsMakeEveryTableBilliard)
{
    EXPECT_TRUE(ListaMesas(ParametrosTiempo {}).empty());
    EXPECT_EQ(TipoMesa(ParametrosTiempo {}, 5), QChar(TIPO_BILLAR));
}

TEST(HoraHHMM, SecondsIgnoredAndBackAgain)
{
    // Hour times 100 plus minute, so 9:05:59 is 905 and midnight is 0. The numbers have gaps, as
    // 1759 is followed by 1800, and can't be subtracted to get minutes.
    EXPECT_EQ(HoraHHMM(a(9, 5, 59)), 905);
    EXPECT_EQ(HoraHHMM(a(17, 59, 30)), 1759);
    EXPECT_EQ(HoraHHMM(a(0, 0)), 0);
    EXPECT_EQ(HoraDeHHMM(1800), QTime(18, 0));
    // Three digits are enough before ten o'clock: the last two are the minutes and the rest is the
    // hour.
    EXPECT_EQ(HoraDeHHMM(905), QTime(9, 5));
}
