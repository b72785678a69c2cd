/*
 * Checks the rules behind a sale's line, first as plain calculations and then against real test
 * databases. The first group covers time keys, promotions, line numbers, material quantities and
 * prices without touching a database. The ReglasLineaDb tests rebuild a small catalogue before
 * each test and follow added, changed, deleted and scanned lines into Part_Ventas, the stock rows,
 * the material exits and the sale's total. A fixed clock supplies the weekday and time that
 * promotions depend on. Refusals, by contrast, must leave no trace: closed sales, zero factors and
 * rows that are gone.
 */
#include "core/ventas/reglaslinea.h"

#include <latch>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// For well-formed literals only: the parse result is dereferenced without a test. Going through
// text keeps values such as 0.1 exact, which a double would not.
Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

// Lets a test choose the moment the code under test sees. The time starts out invalid, so ahora
// has to be set before the clock is used.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora;
};

// 2024-03-15 is a Friday (5), 2024-03-16 a Saturday (6).
QDateTime momento(int dia, int h, int m)
{
    return QDateTime(QDate(2024, 3, dia), QTime(h, m), Qt::UTC);
}

// Keys are compared without regard to case but otherwise whole: a trailing space is enough to
// miss. In the time format the two decimals are minutes and not hundredths, so 1.05 is 65 minutes
// and 26.30 is 26 x 60 + 30 = 1590. Both directions are checked on the same values.
TEST(ReglasLinea, TimeKeysAndHoursMinutes)
{
    for (const QString &clave : { u"TIEMPODEZORVEL"_s, u"tiempodedomino"_s, u"TIEMPODECARAMBO"_s, u"TiempoMesaPlus"_s })
        EXPECT_TRUE(isTimeKey(clave)) << clave.toStdString();
    for (const QString &clave : { u"TIEMPO"_s, u"REFRESCO"_s, u""_s, u"TIEMPODEZORVEL "_s })
        EXPECT_FALSE(isTimeKey(clave)) << clave.toStdString();

    struct Caso
    {
        const char *hmm;
        std::int64_t minutos;
    };
    for (const Caso &c : { Caso { "0.00", 0 }, { "0.59", 59 }, { "1.00", 60 }, { "1.05", 65 }, { "26.30", 1590 } }) {
        SCOPED_TRACE(c.hmm);
        EXPECT_EQ(MinutosDeHMM(dec(c.hmm)), c.minutos);
        EXPECT_EQ(HMMDeMinutos(c.minutos), dec(c.hmm));
    }
}

TEST(ReglasLinea, TheFirstPromotionFoundForTodaysWeekdayDecides)
{
    // The fields are price, discount percentage and the weekdays as digits, Monday being 1 and
    // Sunday 7.
    const FilaPromocion descuento10 { dec("0"), dec("10"), u"12345"_s };
    const FilaPromocion precio40 { dec("40"), dec("0"), u"1234567"_s };
    // An unset discount counts like a discount of zero: the row then sets a price.
    const FilaPromocion precioSinDescuento { dec("35"), std::nullopt, u"67"_s };
    struct Caso
    {
        const char *nombre;
        std::vector<FilaPromocion> filas;
        int dia;
        Promocion::Tipo tipo;
        // Read as a percentage or as a price according to tipo; not looked at when no promotion is
        // expected.
        const char *valor;
    };
    // Rows are tried in the order given, and one that does not name the day is passed over without
    // ending the search. On day 6, "12345" is skipped and "1234567" decides; on day 5 both match,
    // and the one listed first wins.
    const Caso casos[] = {
        { "no rows", {}, 5, Promocion::Tipo::Ninguna, "0" },
        { "discount on a weekday it names", { descuento10 }, 5, Promocion::Tipo::Descuento, "10" },
        { "discount on a Saturday it does not name", { descuento10 }, 6, Promocion::Tipo::Ninguna, "0" },
        { "discount on a Sunday it does not name", { descuento10 }, 7, Promocion::Tipo::Ninguna, "0" },
        { "price promotion", { precio40 }, 6, Promocion::Tipo::Precio, "40" },
        { "empty discount is a price promotion", { precioSinDescuento }, 7, Promocion::Tipo::Precio, "35" },
        { "the first row is not for Saturday: the second is", { descuento10, precio40 }, 6, Promocion::Tipo::Precio,
            "40" },
        { "both hold Friday: the first applies", { precio40, descuento10 }, 5, Promocion::Tipo::Precio, "40" },
        { "neither row holds Saturday", { descuento10, { dec("35"), std::nullopt, u"7"_s } }, 6,
            Promocion::Tipo::Ninguna, "0" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Promocion p = PromocionDeFilas(c.filas, c.dia);
        EXPECT_EQ(p.tipo, c.tipo);
        if (c.tipo == Promocion::Tipo::Descuento) {
            EXPECT_EQ(p.porcentaje, dec(c.valor));
        }
        if (c.tipo == Promocion::Tipo::Precio) {
            EXPECT_EQ(p.precio, dec(c.valor));
        }
    }
}

TEST(ReglasLinea, LineNumberVariants)
{
    // With these numbers taken, ConseLibre climbs from the last number to the first free one: from
    // 4 it passes 5 and 6 and returns 7. ConseSiguiente just adds one and gives 5, although 5 is
    // in use.
    const std::set<int> usados { 1, 2, 5, 6, 8 };
    auto existe = [&](int conse) { return usados.contains(conse); };
    struct Caso
    {
        int ultimo;
        int libre;
        int siguiente;
    };
    for (const Caso &c : { Caso { 0, 3, 1 }, { 2, 3, 3 }, { 4, 7, 5 }, { 8, 9, 9 } }) {
        SCOPED_TRACE(c.ultimo);
        EXPECT_EQ(ConseLibre(c.ultimo, existe), c.libre);
        EXPECT_EQ(ConseSiguiente(c.ultimo), c.siguiente);
    }
}

// With the factor flag the stored quantity says how many units one piece of material serves, so
// the line is divided by it: 2 / 20 = 0.1. Without the flag it is the amount per unit and is
// multiplied: 1.5 x 2 = 3.
TEST(ReglasLinea, MaterialQuantityIsExactToFourPlaces)
{
    struct Caso
    {
        const char *nombre;
        const char *cantidad;
        bool factor;
        const char *linea;
        const char *esperado;
    };
    const Caso casos[] = {
        { "factor: one unit serves 20", "20", true, "2", "0.1" },
        { "plain: 1.5 per product", "1.5", false, "2", "3" },
        { "factor: a third, half to even at four places", "3", true, "1", "0.3333" },
        { "plain: four places kept", "0.0125", false, "3", "0.0375" },
        { "factor: 8 of 1/8", "8", true, "0.5", "0.0625" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const MaterialProducto m { u"MAT"_s, dec(c.cantidad), c.factor };
        EXPECT_EQ(CantidadMaterial(m, dec(c.linea)), dec(c.esperado));
    }
    // Ten returns of what ten exits took leave exactly nothing.
    const MaterialProducto tercio { u"MAT"_s, dec("3"), true };
    // Each exit is rounded to 0.3333 by itself, so ten add up to 3.333 and not to 3.3333. The
    // balance returns to zero because a return is rounded in the same way as its exit.
    Fb::Decimal saldo = Fb::Decimal(0, 4);
    for (int i = 0; i < 10; ++i)
        saldo += CantidadMaterial(tercio, dec("1"));
    for (int i = 0; i < 10; ++i)
        saldo -= CantidadMaterial(tercio, dec("1"));
    EXPECT_TRUE(saldo.isZero());

    // Zero and missing are refused alike, as both would mean dividing by nothing. Without the
    // factor flag a missing quantity is harmless and counts as 0.
    for (const std::optional<Fb::Decimal> &cero :
        { std::optional<Fb::Decimal>(dec("0")), std::optional<Fb::Decimal>() })
        EXPECT_THROW(CantidadMaterial(MaterialProducto { u"MAT"_s, cero, true }, dec("1")), FactorInvalido);
    EXPECT_EQ(CantidadMaterial(MaterialProducto { u"MAT"_s, std::nullopt, false }, dec("2")), dec("0"));
}

// The dialog rounds at each step. At zero decimals 12.50 becomes 13, three make 39, 5 % of that is
// 1.95 and shows as 2, leaving 37. The express sale works from the unrounded price: 37.50 less
// 1.875 is 35.625.
TEST(ReglasLinea, DialogPricesAsDisplayedAndTheExpressLineKeepsFourPlaces)
{
    struct Caso
    {
        const char *nombre;
        bool dialogo; ///< the line dialog (as displayed), else the express sale
        const char *precio;
        const char *cantidad;
        const char *porcentaje;
        int decimales; ///< the money decimals the dialog displays
        const char *p, *total, *dtos;
    };
    // The line dialog stores the price as shown; the express sale keeps four places whatever the
    // money decimals: its amount is rounded once, at the charge.
    const Caso casos[] = {
        { "dialog: discount promotion of 10 %", true, "50", "2", "10", 2, "50", "90", "10" },
        { "dialog: whole units: 12.50 shows 13", true, "12.50", "2", "0", 0, "13", "26", "0" },
        { "dialog: whole units with a discount", true, "12.50", "3", "5", 0, "13", "37", "2" },
        { "dialog: cents with a discount", true, "19.99", "3", "15", 2, "19.99", "50.97", "9.00" },
        { "dialog: quantity with decimals", true, "10", "0.5", "0", 2, "10", "5", "0" },
        { "express: 2 x 12.50 is 25", false, "12.50", "2", "0", 0, "12.50", "25", "0" },
        { "express: 3 x 12.50 keeps its half", false, "12.50", "3", "0", 0, "12.50", "37.50", "0" },
        { "express: one and a half", false, "12.50", "1.5", "0", 2, "12.50", "18.75", "0" },
        { "express: discount promotion of 10 %", false, "50", "2", "10", 2, "50", "90", "10" },
        { "express: a discount to four places", false, "12.50", "3", "5", 0, "12.50", "35.625", "1.875" },
        { "express: a price of four places", false, "0.3333", "3", "0", 2, "0.3333", "0.9999", "0" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const PrecioLinea l = c.dialogo ? PrecioMostrado(dec(c.precio), dec(c.cantidad), dec(c.porcentaje), c.decimales)
                                        : PrecioExpress(dec(c.precio), dec(c.cantidad), dec(c.porcentaje));
        EXPECT_EQ(l.precio, dec(c.p));
        EXPECT_EQ(l.total, dec(c.total));
        EXPECT_EQ(l.dtos, dec(c.dtos));
        EXPECT_EQ(l.porcDtos, dec(c.porcentaje));
    }
    // A price promotion replaces the product's price. A discount leaves the price at 50, since it
    // is taken off later as the line's own discount.
    EXPECT_EQ(PrecioPromocion(dec("50"), Promocion { Promocion::Tipo::Precio, dec("0"), dec("40") }), dec("40"));
    EXPECT_EQ(PrecioPromocion(dec("50"), Promocion { Promocion::Tipo::Descuento, dec("10"), dec("0") }), dec("50"));
}

// A scan is one unit, so the total is the price less the discount: 15 % of 0.35 is 0.0525, leaving
// 0.2975. Nothing is rounded to cents at this stage. A price promotion shows up in the price
// itself, with discount and percentage at 0.
TEST(ReglasLinea, ScannedUnitPricedAtFourPlaces)
{
    struct Caso
    {
        const char *nombre;
        const char *precio;
        Promocion promocion;
        const char *p, *total, *dtos, *porc;
    };
    const Caso casos[] = {
        { "no promotion, cents kept", "12.50", {}, "12.50", "12.50", "0", "0" },
        { "discount of 10 %", "50", { Promocion::Tipo::Descuento, dec("10"), dec("0") }, "50", "45", "5", "10" },
        { "discount to four places", "0.35", { Promocion::Tipo::Descuento, dec("15"), dec("0") }, "0.35", "0.2975",
            "0.0525", "15" },
        { "price promotion", "50", { Promocion::Tipo::Precio, dec("0"), dec("40") }, "40", "40", "0", "0" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const PrecioLinea l = PrecioEscaneado(dec(c.precio), c.promocion);
        EXPECT_EQ(l.precio, dec(c.p));
        EXPECT_EQ(l.total, dec(c.total));
        EXPECT_EQ(l.dtos, dec(c.dtos));
        EXPECT_EQ(l.porcDtos, dec(c.porc));
    }
}

// Both databases are opened once for the suite, and their contents are reset before each test. The
// helpers write the catalogue through cata() and the sales through datos().
class ReglasLineaDb : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // Whole tables are emptied, so tests may select by product key alone without meeting rows
        // of an earlier one. Sales themselves stay; each test opens a new folio.
        for (const QString &sql :
            { u"Delete From Mat_Prod"_s, u"Delete From Promociones"_s, u"Delete From Productos"_s })
            cata().execute(sql);
        for (const QString &sql :
            { u"Delete From Mov_Inventario"_s, u"Delete From Inventario"_s, u"Delete From Part_Ventas"_s })
            datos().execute(sql);
        // MICHE is stocked and uses 1.5 CERVEZA per unit, and one LIMON for every 20 units. COPA
        // is not stocked but takes 2 TEQUILA. LIMON and TEQUILA exist only as materials, without a
        // product row. The numbers in the tests below come from these quantities.
        producto(u"MICHE"_s, "50", u"S"_s);
        producto(u"COPA"_s, "30", u"N"_s);
        producto(u"CERVEZA"_s, "25", u"S"_s);
        material(u"MICHE"_s, u"CERVEZA"_s, "1.5", u"N"_s);
        material(u"MICHE"_s, u"LIMON"_s, "20", u"S"_s);
        material(u"COPA"_s, u"TEQUILA"_s, "2", u"N"_s);
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }

    static void producto(const QString &clave, const char *precio, const QString &almacenable)
    {
        cata().execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                       u"Values (:C, :C, :P, :A, 'S')"_s,
            { { u"C"_s, clave }, { u"P"_s, dec(precio) }, { u"A"_s, almacenable } });
    }
    static void material(const QString &producto, const QString &mat, const char *cantidad, const QString &factor)
    {
        cata().execute(u"Insert Into Mat_Prod (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) Values (:C, :M, :Q, :F)"_s,
            { { u"C"_s, producto }, { u"M"_s, mat }, { u"Q"_s, dec(cantidad) }, { u"F"_s, factor } });
    }
    static int abreVenta()
    {
        const int folio = static_cast<int>(datos().nextValue(u"FOLIO_VTA"_s));
        datos().execute(u"Insert Into Ventas (FOLIO, FLG) Values (:F, 0)"_s, { { u"F"_s, folio } });
        return folio;
    }
    // The price is 50 for whatever product is named, not the catalogue's, with no discount and two
    // money decimals. A line of 3 therefore totals 150.
    static LineaProducto linea(const QString &clave, const char *cantidad)
    {
        return { clave, dec(cantidad), PrecioMostrado(dec("50"), dec(cantidad), dec("0"), 2) };
    }
    /// The exit row of a material for the sale; nullopt when there is none.
    static std::optional<Fb::Decimal> salida(const QString &mat, int folio)
    {
        // MOV '2' together with the concept built from the folio picks out what this sale took.
        // Lines of one sale share one row per material, so reading the first row is enough.
        const Fb::RowSet r = datos().select(u"Select CANTIDAD From Mov_Inventario Where CLAVE = :C And MOV = '2' "
                                            u"And CONCEPTO = :K"_s,
            { { u"C"_s, mat }, { u"K"_s, ConceptoMateriaPrima(folio) } });
        if (r.isEmpty())
            return std::nullopt;
        return r.value(0, u"CANTIDAD"_s).toDecimal();
    }
    static bool tieneInventario(const QString &clave)
    {
        return !datos().select(u"Select CLAVE From Inventario Where CLAVE = :C"_s, { { u"C"_s, clave } }).isEmpty();
    }
    static int lineas(int folio)
    {
        return static_cast<int>(
            datos().selectValue(u"Select Count(*) From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt());
    }

    const QDate hoy { 2024, 3, 15 };
    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> ReglasLineaDb::s_db;

TEST_F(ReglasLineaDb, PromotionsByHourBandAndWeekday)
{
    // Hours are whole numbers in the form HHMM: 1400 is 14:00 and 1600 is 16:00.
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1400, 1600, 0, 10, '12345')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1500, 1700, 40, 0, '1234567')"_s);
    struct Caso
    {
        const char *nombre;
        QDateTime ahora;
        Promocion::Tipo tipo;
    };
    // Both ends of a band belong to it. At 16:00 on Friday both rows hold the time and the one
    // starting at 14:00 wins; at 16:01 only the second is left. On Saturday at 15:30 the hours fit
    // both, but the first row's weekdays do not.
    const Caso casos[] = {
        { "before the band", momento(15, 13, 59), Promocion::Tipo::Ninguna },
        { "its first minute", momento(15, 14, 0), Promocion::Tipo::Descuento },
        { "its last minute, both bands hold it: the earlier decides", momento(15, 16, 0), Promocion::Tipo::Descuento },
        { "one minute later: the second band", momento(15, 16, 1), Promocion::Tipo::Precio },
        { "Saturday: the earlier band is not for weekends, the later one is", momento(16, 15, 30),
            Promocion::Tipo::Precio },
        { "after both", momento(15, 17, 1), Promocion::Tipo::Ninguna },
    };
    RelojFijo reloj;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        reloj.ahora = c.ahora;
        EXPECT_EQ(BuscaPromocion(cata(), u"MICHE"_s, reloj).tipo, c.tipo);
    }
    // The same moment gives MICHE a discount, so finding nothing here shows that the search is
    // limited to the product asked for.
    reloj.ahora = momento(15, 14, 0);
    EXPECT_EQ(BuscaPromocion(cata(), u"COPA"_s, reloj).tipo, Promocion::Tipo::Ninguna);
}

TEST_F(ReglasLineaDb, PromotionsOnDisjointWeekdaysWithSharedHours)
{
    // Mondays 16:00-18:00 at 9, Tuesdays 15:00-17:00 at 7: the hours overlap, the days do not.
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1600, 1800, 9, 0, '1')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1500, 1700, 7, 0, '2')"_s);
    struct Caso
    {
        const char *nombre;
        QDateTime ahora;
        const char *precio; ///< nullptr: no promotion
    };
    // 2024-03-11 is a Monday.
    const Caso casos[] = {
        { "Monday 15:30, only Tuesday's hours hold it", momento(11, 15, 30), nullptr },
        { "Monday 16:00", momento(11, 16, 0), "9" },
        { "Monday 16:30, both hours hold it", momento(11, 16, 30), "9" },
        { "Monday 18:00", momento(11, 18, 0), "9" },
        { "Monday 18:01", momento(11, 18, 1), nullptr },
        { "Tuesday 14:59", momento(12, 14, 59), nullptr },
        { "Tuesday 15:30", momento(12, 15, 30), "7" },
        { "Tuesday 16:30, both hours hold it", momento(12, 16, 30), "7" },
        { "Tuesday 17:00", momento(12, 17, 0), "7" },
        { "Tuesday 17:30, only Monday's hours hold it", momento(12, 17, 30), nullptr },
        { "Wednesday 16:30", momento(13, 16, 30), nullptr },
        { "Thursday 16:30", momento(14, 16, 30), nullptr },
        { "Friday 16:30", momento(15, 16, 30), nullptr },
        { "Saturday 16:30", momento(16, 16, 30), nullptr },
        { "Sunday 16:30", momento(17, 16, 30), nullptr },
    };
    RelojFijo reloj;
    // Monday 16:30 is the telling case. Tuesday's row starts earlier and its hours fit, so
    // choosing by start time before looking at the weekday would pick it and lose Monday's price
    // of 9.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        reloj.ahora = c.ahora;
        const Promocion p = BuscaPromocion(cata(), u"MICHE"_s, reloj);
        if (c.precio == nullptr) {
            EXPECT_EQ(p.tipo, Promocion::Tipo::Ninguna);
        } else {
            EXPECT_EQ(p.tipo, Promocion::Tipo::Precio);
            EXPECT_EQ(p.precio, dec(c.precio));
        }
    }
    // A product without promotions on the same Monday afternoon.
    reloj.ahora = momento(11, 16, 30);
    EXPECT_EQ(BuscaPromocion(cata(), u"COPA"_s, reloj).tipo, Promocion::Tipo::Ninguna);
}

TEST_F(ReglasLineaDb, AddModifyDeleteWithStockAndMaterials)
{
    const int folio = abreVenta();
    const std::optional<int> uno = AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "2"), hoy);
    ASSERT_EQ(uno, 1);
    // Adding a line creates the missing stock rows, both for the stocked product and for the
    // materials it uses.
    EXPECT_TRUE(tieneInventario(u"MICHE"_s));
    EXPECT_TRUE(tieneInventario(u"CERVEZA"_s));
    EXPECT_TRUE(tieneInventario(u"LIMON"_s));
    // Two units take 2 x 1.5 = 3 of CERVEZA and 2 / 20 = 0.1 of LIMON.
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("3"));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.1"));
    EXPECT_EQ(datos().selectValue(u"Select FECHA From Mov_Inventario Where CLAVE = 'CERVEZA'"_s).toDate(), hoy);

    // A second line of the product adds to the same exit rows.
    ASSERT_EQ(AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "1"), hoy), 2);
    // One more unit adds 1.5 and 0.05 to what the first line took.
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("4.5"));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.15"));

    // Quantity 2 to 3 on line 1: the exits grow by the difference.
    ASSERT_TRUE(ModificaLineaProducto(cata(), datos(), folio, 1, linea(u"MICHE"_s, "3"), hoy));
    // One unit more than before: 4.5 + 1.5 and 0.15 + 0.05. Taking the full new quantity again
    // would give 9 instead of 6.
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("6"));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.2"));
    const Fb::RowSet l1 = datos().select(
        u"Select CANTIDAD, TOTAL From Part_Ventas Where FOLIO = :F And CONSE = 1"_s, { { u"F"_s, folio } });
    EXPECT_EQ(l1.value(0, u"CANTIDAD"_s).toDecimal(), dec("3"));
    EXPECT_EQ(l1.value(0, u"TOTAL"_s).toDecimal(), dec("150"));

    // Line 2 becomes another product: its materials go back, the new ones are taken; COPA is not stocked.
    ASSERT_TRUE(ModificaLineaProducto(cata(), datos(), folio, 2, linea(u"COPA"_s, "2"), hoy));
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("4.5"));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.15"));
    EXPECT_EQ(salida(u"TEQUILA"_s, folio), dec("4"));
    EXPECT_FALSE(tieneInventario(u"COPA"_s));

    // Deleting line 2 gives back exactly its tequila: the row held only that and goes.
    ASSERT_TRUE(BorraLineaProducto(cata(), datos(), folio, 2));
    EXPECT_FALSE(salida(u"TEQUILA"_s, folio));
    // Deleting line 1 lowers by its share: those rows held only line 1 now, and go too.
    ASSERT_TRUE(BorraLineaProducto(cata(), datos(), folio, 1));
    EXPECT_FALSE(salida(u"CERVEZA"_s, folio));
    EXPECT_FALSE(salida(u"LIMON"_s, folio));
    EXPECT_EQ(lineas(folio), 0);
    // The sale's total follows its lines.
    EXPECT_EQ(datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal(),
        dec("0"));
    // A line another station deleted is reported, not silently ignored.
    EXPECT_THROW(
        {
            try {
                BorraLineaProducto(cata(), datos(), folio, 1);
            } catch (const Fb::Error &e) {
                // The inner handler checks the kind of error and throws it on, so that the outer
                // check can still see its type.
                EXPECT_TRUE(e.isChangedElsewhere());
                throw;
            }
        },
        Fb::Error);
}

TEST_F(ReglasLineaDb, ModifyDownToNothingDeletesTheExitRowAndMissingRowsAreSkipped)
{
    const int folio = abreVenta();
    ASSERT_EQ(AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "2"), hoy), 1);
    // Another hand lowered the exit row to 1: taking the line down by 1.5 leaves nothing.
    datos().execute(u"Update Mov_Inventario Set CANTIDAD = 1 Where CLAVE = 'CERVEZA'"_s);
    // Going from 2 units to 1 returns 1.5 of CERVEZA, but the row holds only 1. It is removed and
    // not left at -0.5. LIMON was not touched by hand and goes from 0.1 to 0.05 as usual.
    ASSERT_TRUE(ModificaLineaProducto(cata(), datos(), folio, 1, linea(u"MICHE"_s, "1"), hoy));
    EXPECT_FALSE(salida(u"CERVEZA"_s, folio));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.05"));
    // A missing exit row on delete is skipped; the line goes all the same.
    datos().execute(u"Delete From Mov_Inventario"_s);
    // With the exit rows gone there is nothing to give back. That does not stop the deletion, and
    // no new exit row appears in their place.
    ASSERT_TRUE(BorraLineaProducto(cata(), datos(), folio, 1));
    EXPECT_EQ(lineas(folio), 0);
    EXPECT_FALSE(salida(u"LIMON"_s, folio));
}

TEST_F(ReglasLineaDb, AZeroFactorIsRefusedAndWritesNothing)
{
    // CERVEZA had no materials of its own until now; this one is divided by a factor of zero.
    material(u"CERVEZA"_s, u"VASO"_s, "0", u"S"_s);
    const int folio = abreVenta();
    EXPECT_THROW(AgregaLineaProducto(cata(), datos(), folio, linea(u"CERVEZA"_s, "1"), hoy), FactorInvalido);
    // The error undoes the whole addition: neither the line nor the stock row that a line of
    // CERVEZA would otherwise create is left behind.
    EXPECT_EQ(lineas(folio), 0);
    EXPECT_FALSE(tieneInventario(u"CERVEZA"_s));
}

TEST_F(ReglasLineaDb, ASaleChargedAtAnotherStationRefusesEveryWrite)
{
    const int folio = abreVenta();
    ASSERT_EQ(AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "2"), hoy), 1);
    // The sale is closed through a second connection, so the writing connection has to find the
    // new state in the database; nothing tells it beforehand.
    std::unique_ptr<Fb::Connection> otra = s_db->connectDatos();
    otra->execute(u"Update Ventas Set FLG = 3 Where FOLIO = :F"_s, { { u"F"_s, folio } });

    // Stock rows are removed so that a refused call that still created one would be noticed. The
    // exit quantity is kept below for the same comparison.
    datos().execute(u"Delete From Inventario"_s);
    const std::optional<Fb::Decimal> cerveza = salida(u"CERVEZA"_s, folio);
    RelojFijo reloj;
    reloj.ahora = momento(15, 12, 0);
    // Each of the four ways to write reports the closed sale by an empty or false result and
    // throws nothing. The caller can then show the message checked further down.
    EXPECT_FALSE(AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "1"), hoy));
    EXPECT_FALSE(AgregaUnidadEscaneada(cata(), datos(), folio, { u"MICHE"_s, u"S"_s, dec("50") }, reloj));
    EXPECT_FALSE(ModificaLineaProducto(cata(), datos(), folio, 1, linea(u"MICHE"_s, "5"), hoy));
    EXPECT_FALSE(BorraLineaProducto(cata(), datos(), folio, 1));
    EXPECT_EQ(lineas(folio), 1);
    // One line is left, so a single value is enough. It must still be 2 and not the 5 that the
    // refused change asked for.
    EXPECT_EQ(
        datos().selectValue(u"Select CANTIDAD From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal(),
        dec("2"));
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), cerveza);
    EXPECT_FALSE(tieneInventario(u"MICHE"_s));
    EXPECT_EQ(MensajeFolioCerrado(folio), u"El folio %1 ya fue cobrado ó cancelado, verifique por favor"_s.arg(folio));
    otra->close();
}

TEST_F(ReglasLineaDb, ScannedUnitStoresItsFourPlaceAmountsRoundedByTheColumn)
{
    producto(u"DULCE"_s, "0.35", u"S"_s);
    // From 0 to 2359 on all seven weekdays, so the promotion holds whatever moment the clock
    // gives.
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('DULCE', 0, 2359, 0, 15, '1234567')"_s);
    const int folio = abreVenta();
    RelojFijo reloj;
    reloj.ahora = momento(15, 12, 0);
    // The product is passed as key, storable flag and price; the promotion is looked up with the
    // clock during the call.
    ASSERT_EQ(AgregaUnidadEscaneada(cata(), datos(), folio, { u"DULCE"_s, u"S"_s, dec("0.35") }, reloj), 1);
    const Fb::RowSet r = datos().select(
        u"Select CANTIDAD, PRECIO, TOTAL, DTOS, PORC_DTOS From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } });
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), dec("1"));
    EXPECT_EQ(r.value(0, u"PRECIO"_s).toDecimal(), dec("0.35"));
    // 0.0525 and 0.2975 go to NUMERIC(15,2) halves to even.
    EXPECT_EQ(r.value(0, u"DTOS"_s).toDecimal(), dec("0.05"));
    // After rounding, 0.30 and 0.05 still add up to the price of 0.35.
    EXPECT_EQ(r.value(0, u"TOTAL"_s).toDecimal(), dec("0.30"));
    EXPECT_EQ(r.value(0, u"PORC_DTOS"_s).toDecimal(), dec("15"));
    EXPECT_TRUE(tieneInventario(u"DULCE"_s));
}

TEST_F(ReglasLineaDb, TheScanReadsInOneStatementWhatTheSeparateLookupsRead)
{
    producto(u"DULCE"_s, "0.35", u"S"_s);
    producto(u"ZZ_OTRO"_s, "99", u"S"_s);
    // DULCE and ZZ_OTRO share 444. ZZ_OTRO has another price and a promotion of its own, so mixing
    // data from the two products would be seen.
    for (const auto &[clave, codigo] : { std::pair { u"MICHE"_s, u"111"_s }, { u"COPA"_s, u"222"_s },
             { u"CERVEZA"_s, u"333"_s }, { u"DULCE"_s, u"444"_s }, { u"ZZ_OTRO"_s, u"444"_s } })
        cata().execute(
            u"Update Productos Set CODIGO = :K Where CLAVE = :C"_s, { { u"C"_s, clave }, { u"K"_s, codigo } });
    cata().execute(u"Update Productos Set DESCRIPCION = Null Where CLAVE = 'CERVEZA'"_s);
    // Mondays 16:00-18:00 at 9, Tuesdays 15:00-17:00 at 7, weekdays 14:00-16:00 10 % off.
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1600, 1800, 9, 0, '1')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1500, 1700, 7, 0, '2')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('MICHE', 1400, 1600, 0, 10, '12345')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('DULCE', 0, 2359, 0, 15, '1234567')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('ZZ_OTRO', 0, 2359, 1, 0, '1234567')"_s);
    struct Caso
    {
        const char *nombre;
        QString codigo;
        QDateTime ahora;
    };
    // 2024-03-11 is a Monday.
    const Caso casos[] = {
        { "two materials, Monday 13:00, no promotion yet", u"111"_s, momento(11, 13, 0) },
        { "two materials, Monday 14:30, the discount", u"111"_s, momento(11, 14, 30) },
        { "Monday 16:30: Monday's price", u"111"_s, momento(11, 16, 30) },
        { "Tuesday 15:59: both Tuesday's price and the discount hold it, the earlier decides", u"111"_s,
            momento(12, 15, 59) },
        { "Tuesday 17:00: Tuesday's price", u"111"_s, momento(12, 17, 0) },
        { "Saturday 16:30", u"111"_s, momento(16, 16, 30) },
        { "not stocked, one material", u"222"_s, momento(11, 16, 30) },
        { "no materials, no description", u"333"_s, momento(11, 16, 30) },
        { "a shared code takes the lowest key", u"444"_s, momento(15, 12, 0) },
        { "an unknown code", u"999"_s, momento(15, 12, 0) },
        { "an empty code", QString(), momento(15, 12, 0) },
        { "longer than the column", u"12345678901234"_s, momento(15, 12, 0) },
    };
    RelojFijo reloj;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        reloj.ahora = c.ahora;
        const ResultadoEscaneo r = LeeProductoEscaneado(cata(), c.codigo, reloj);
        // The separate lookups serve as the reference, so the expected values are not written out
        // in the table. A change to the rules must reach both ways of reading for this test to
        // pass.
        const ResultadoCodigo esperado = BuscaCodigoBarras(cata(), c.codigo, BusquedaCodigo::CualquierProducto);
        ASSERT_EQ(r.producto.has_value(), esperado.producto.has_value());
        EXPECT_EQ(r.mensaje, esperado.mensaje);
        if (!esperado.producto)
            continue;
        const ProductoEscaneado &p = *r.producto;
        EXPECT_EQ(p.producto.clave, esperado.producto->clave);
        EXPECT_EQ(p.producto.almacenable, esperado.producto->almacenable);
        EXPECT_EQ(p.producto.precio, esperado.producto->precio);
        // CERVEZA's description is NULL; both sides have to read it as the same text.
        EXPECT_EQ(p.descripcion,
            cata()
                .selectValue(u"Select DESCRIPCION From Productos Where CLAVE = :C"_s, { { u"C"_s, p.producto.clave } })
                .toString());
        // The moment of the scan travels with the product, so a later write can date its rows
        // without asking the clock again.
        EXPECT_EQ(p.momento, c.ahora);
        const Promocion promocion = BuscaPromocion(cata(), p.producto.clave, reloj);
        EXPECT_EQ(p.promocion.tipo, promocion.tipo);
        EXPECT_EQ(p.promocion.precio, promocion.precio);
        EXPECT_EQ(p.promocion.porcentaje, promocion.porcentaje);
        const std::vector<MaterialProducto> materiales = MaterialesDe(cata(), p.producto.clave);
        // The sizes must agree before the loop indexes both lists. The loop compares by position,
        // so the order of the materials has to match too.
        ASSERT_EQ(p.materiales.size(), materiales.size());
        for (size_t i = 0; i < materiales.size(); ++i) {
            EXPECT_EQ(p.materiales[i].material, materiales[i].material);
            EXPECT_EQ(p.materiales[i].cantidad, materiales[i].cantidad);
            EXPECT_EQ(p.materiales[i].factor, materiales[i].factor);
        }
    }
}

TEST_F(ReglasLineaDb, AScannedUnitGivesBackItsRowAsStoredAndTheSaleTotal)
{
    producto(u"DULCE"_s, "0.35", u"S"_s);
    // Each product can now be scanned by its own key, which keeps the cases below readable.
    cata().execute(u"Update Productos Set CODIGO = CLAVE"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('DULCE', 0, 2359, 0, 15, '1234567')"_s);
    cata().execute(u"Insert Into Promociones (CLAVE, HORA_INI, HORA_FIN, PRECIO, DESCUENTO, DIAS_APLICA) "
                   u"Values ('COPA', 0, 2359, 27.5, 0, '1234567')"_s);
    const int folio = abreVenta();
    // A line written by another station before: the total includes it.
    ASSERT_EQ(AgregaLineaProducto(cata(), datos(), folio, linea(u"MICHE"_s, "2"), hoy), 1);
    RelojFijo reloj;
    reloj.ahora = momento(15, 12, 0);
    int conse = 1;
    for (const QString &codigo : { u"DULCE"_s, u"MICHE"_s, u"COPA"_s, u"MICHE"_s }) {
        SCOPED_TRACE(codigo.toStdString());
        const ResultadoEscaneo r = LeeProductoEscaneado(cata(), codigo, reloj);
        ASSERT_TRUE(r.producto);
        // Filled by the call with the stored row and the sale's new total, which saves a caller
        // from reading them back.
        LineaEscrita escrita;
        ASSERT_EQ(AgregaProductoEscaneado(datos(), folio, *r.producto, escrita), ++conse);
        const Fb::RowSet leida = datos().select(
            u"Select * From Part_Ventas Where FOLIO = :F And CONSE = :C"_s, { { u"F"_s, folio }, { u"C"_s, conse } });
        ASSERT_EQ(leida.size(), 1);
        ASSERT_EQ(escrita.fila.size(), 1);
        // Goes by the columns of the row read back, so a column added to the table later is
        // compared without a change here. Amounts rounded by the column must come back rounded:
        // 0.30 and not 0.2975.
        for (const Fb::Column &columna : leida.columns()) {
            SCOPED_TRACE(columna.name.toStdString());
            EXPECT_EQ(escrita.fila.value(0, columna.name), leida.value(0, columna.name));
        }
        // Checked after each scan: with 100.00 from the first line, the total is 100.30 once DULCE
        // has been added.
        EXPECT_EQ(escrita.totalVenta,
            datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal());
    }
    // Priced as the separate lookups price it: 15 % off 0.35 stored by the column, COPA's promotion price.
    const Fb::RowSet r
        = datos().select(u"Select CVE_PROD, PRECIO, TOTAL, DTOS From Part_Ventas Where FOLIO = :F Order By CONSE"_s,
            { { u"F"_s, folio } });
    // Rows count from 0 and the dialog's line is row 0, so DULCE is row 1 and COPA row 3.
    EXPECT_EQ(r.value(1, u"TOTAL"_s).toDecimal(), dec("0.30"));
    EXPECT_EQ(r.value(1, u"DTOS"_s).toDecimal(), dec("0.05"));
    EXPECT_EQ(r.value(3, u"PRECIO"_s).toDecimal(), dec("27.5"));
    // Stock rows and the material exits as a line through the dialog leaves them: 2 + 1 + 1 units.
    EXPECT_TRUE(tieneInventario(u"DULCE"_s));
    EXPECT_FALSE(tieneInventario(u"COPA"_s));
    EXPECT_TRUE(tieneInventario(u"TEQUILA"_s));
    // Four MICHE in all: 4 x 1.5 = 6 and 4 / 20 = 0.2. The one COPA takes 2 of TEQUILA. Scanned
    // units add to the same exit rows as the dialog's line.
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("6"));
    EXPECT_EQ(salida(u"LIMON"_s, folio), dec("0.2"));
    EXPECT_EQ(salida(u"TEQUILA"_s, folio), dec("2"));
    EXPECT_EQ(datos().selectValue(u"Select Max(FECHA) From Mov_Inventario Where CLAVE = 'TEQUILA'"_s).toDate(),
        reloj.ahora.date());
}

TEST_F(ReglasLineaDb, AScanOnASaleNoLongerTakingLinesWritesNothing)
{
    cata().execute(u"Update Productos Set CODIGO = CLAVE"_s);
    RelojFijo reloj;
    reloj.ahora = momento(15, 12, 0);
    // Read once and used for all the cases: reading touches only the catalogue, and the state of
    // the sale is judged when the line is written.
    const ResultadoEscaneo r = LeeProductoEscaneado(cata(), u"MICHE"_s, reloj);
    ASSERT_TRUE(r.producto);
    struct Caso
    {
        const char *nombre;
        QString cambio; ///< applied to the open sale :F
        VentaLineas venta;
    };
    // In the two express cases the sale stays open with FLG 0, so the refusal can only come from
    // its table or its order name. A missing sale is refused in the same way as a charged one.
    const Caso casos[] = {
        { "charged", u"Update Ventas Set FLG = 3 Where FOLIO = :F"_s, VentaLineas::Abierta },
        { "express sale put on a table", u"Update Ventas Set MESA = 4 Where FOLIO = :F"_s, VentaLineas::Express },
        { "express sale given an order name", u"Update Ventas Set ORDEN = 'Orden 2' Where FOLIO = :F"_s,
            VentaLineas::Express },
        { "no such sale", u"Delete From Ventas Where FOLIO = :F"_s, VentaLineas::Abierta },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const int folio = abreVenta();
        datos().execute(c.cambio, { { u"F"_s, folio } });
        LineaEscrita escrita;
        // Besides the empty result, the output row has to stay empty, so a caller cannot take
        // leftovers for a written line.
        EXPECT_EQ(AgregaProductoEscaneado(datos(), folio, *r.producto, escrita, {}, c.venta), std::nullopt);
        EXPECT_EQ(lineas(folio), 0);
        EXPECT_EQ(salida(u"CERVEZA"_s, folio), std::nullopt);
        EXPECT_TRUE(escrita.fila.isEmpty());
    }
}

TEST_F(ReglasLineaDb, TwoStationsAddingToOneSaleAreBothRecorded)
{
    const int folio = abreVenta();
    constexpr int POR_ESTACION = 25;
    // Connections are opened before the latch, so both threads begin writing together and not one
    // after the other while connecting.
    std::latch arranque(2);
    std::vector<std::thread> hilos;
    // Shared by both threads, hence atomic. An exception leaving a thread would end the whole
    // program, so anything thrown is counted here instead.
    std::atomic<int> fallos { 0 };
    for (int estacion = 0; estacion < 2; ++estacion) {
        hilos.emplace_back([&, estacion] {
            std::unique_ptr<Fb::Connection> c = s_db->connectCata();
            std::unique_ptr<Fb::Connection> d = s_db->connectDatos();
            arranque.arrive_and_wait();
            for (int i = 0; i < POR_ESTACION; ++i) {
                try {
                    // One station sells MICHE and the other COPA, so they compete for the sale and
                    // its total while their exit rows stay apart. An empty result counts as a
                    // failure too.
                    if (!AgregaLineaProducto(
                            *c, *d, folio, linea(estacion == 0 ? u"MICHE"_s : u"COPA"_s, "1"), QDate(2024, 3, 15)))
                        ++fallos;
                } catch (...) {
                    ++fallos;
                }
            }
            c->close();
            d->close();
        });
    }
    for (std::thread &h : hilos)
        h.join();
    EXPECT_EQ(fallos, 0);
    // Each station adds 25 lines, and the helper prices them at 50 whatever the product: 50 lines
    // come to 2500.
    EXPECT_EQ(lineas(folio), 2 * POR_ESTACION);
    EXPECT_EQ(datos().selectValue(u"Select TOTAL From Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toDecimal(),
        dec("50") * Fb::Decimal::fromInt(2 * POR_ESTACION));
    // 25 x 1.5 = 37.5 of CERVEZA and 25 x 2 = 50 of TEQUILA. A lost update would leave these lower
    // even with every line present.
    EXPECT_EQ(salida(u"CERVEZA"_s, folio), dec("37.5"));
    EXPECT_EQ(salida(u"TEQUILA"_s, folio), dec("50"));
}

} // namespace
