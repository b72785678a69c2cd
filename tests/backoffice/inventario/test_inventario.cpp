/*
 * Exercises stock movements, physical counts and the stock reports against live test databases,
 * comparing both the returned refusals and the rows left behind. Two connections are in play: the
 * products live in the one given by cata(), while stock, movements, sales and counts live in the
 * one given by datos(). Tests build their data through the fixture's helpers or direct SQL, call
 * GestionInventario, GestionInvFisico or a report function, then read the tables again. Expected
 * problems come back as a Rechazo with a message and a field, whereas a state changed by another
 * station surfaces as a thrown Fb::Error. The databases are shared by the tests of a suite, so
 * each test relies on SetUp having emptied the tables.
 */
#include "backoffice/inventario/inventario.h"
#include "backoffice/inventario/invfisico.h"
#include "backoffice/inventario/reportesinventario.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Dereferences the parse result unchecked, so the text must be a valid ASCII decimal literal.
// Taking text rather than a double keeps values such as 0.00005 exact.
Fb::Decimal dec(const char *texto)
{
    return *Fb::Decimal::parse(QString::fromLatin1(texto));
}

// Fixture holding one set of databases for a whole suite, because they are created in
// SetUpTestSuite and not per test. Rows survive the end of a test and are cleared only when the
// next one starts.
class InventarioTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    // Clears what earlier tests wrote. Lines go before their headers (PART_VENTAS before VENTAS,
    // PART_INV_FISICO before INV_FISICO), so no line is left without its header in between. The
    // assertion at the top is fatal, so the test body does not run when the databases are absent.
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        for (const char16_t *sql : { u"Delete From PART_VENTAS", u"Delete From VENTAS", u"Delete From MOV_INVENTARIO",
                 u"Delete From INVENTARIO", u"Delete From INV_PENDIENTE", u"Delete From INV_ACUMULADO",
                 u"Delete From PART_INV_FISICO", u"Delete From INV_FISICO" })
            datos().execute(QString::fromUtf16(sql));
        // Products whose key starts with TIEMPO are kept, so a test must not expect PRODUCTOS to
        // be empty, and a key range used in a report should not reach them by accident.
        cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'"_s);
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }

    // Adds the product only, with no stock row, which is the state some tests need. By default it
    // has no bar code and is storable; passing "N" for almacenable gives a product that scans must
    // refuse.
    static void producto(const QString &clave, const QString &codigo = {}, const QString &almacenable = u"S"_s)
    {
        cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO) "
                       "Values (:K, :D, 10, :A, :C)"_s,
            { { u"K"_s, clave }, { u"D"_s, QString(u"Producto "_s + clave) }, { u"A"_s, almacenable },
                { u"C"_s, codigo } });
    }
    /// A product in stock with an opening entry.
    static void enStock(const QString &clave, const Fb::Decimal &inicial)
    {
        producto(clave);
        // The row in INVENTARIO is what makes a product count as stocked; without it, movements
        // entered by hand are refused.
        datos().execute(u"Insert Into INVENTARIO (CLAVE) Values (:K)"_s, { { u"K"_s, clave } });
        // A zero opening writes the stock row but no movement, so tests that count MOV_INVENTARIO
        // start from 0. MOV '1' is the value that counts as an entry, '2' as an exit.
        if (!inicial.isZero())
            datos().execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                            "Values (:K, '1', 'INICIAL', '2026-01-01', :Q)"_s,
                { { u"K"_s, clave }, { u"Q"_s, inicial } });
    }
    /// A sale line of `cantidad` (an exit counted in the balance, not a movement).
    static void vende(const QString &clave, int cantidad)
    {
        // Static, so the number keeps rising across tests in the same process and a folio is not
        // reused, whether or not the tables were emptied.
        static int folio = 0;
        ++folio;
        datos().execute(u"Insert Into VENTAS (FOLIO, FLG) Values (:F, 1)"_s, { { u"F"_s, folio } });
        // Price and total are fixed at 10 whatever the quantity, since the balance depends on
        // CANTIDAD alone.
        datos().execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                        "Values (:F, 1, :K, :Q, 10, 10)"_s,
            { { u"F"_s, folio }, { u"K"_s, clave }, { u"Q"_s, cantidad } });
    }
    // Asks a fresh GestionInventario for the balance and returns it as text, so comparisons also
    // check the four decimal places. A product without a balance gives "sin renglon", which cannot
    // be mistaken for zero.
    static QString saldoDe(const QString &clave)
    {
        GestionInventario g(cata(), datos());
        const auto s = g.saldo(clave);
        return s ? s->saldo.toString() : u"sin renglon"_s;
    }
    // Reads a single value as an integer, falling back to 0. Besides counts, it serves to read a
    // flag such as FLG.
    static int cuenta(const QString &sql, const Fb::Params &p = {})
    {
        return int(datos().selectValue(sql, p).toIntOr(0));
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

// Shared with the derived fixture as well: each suite fills it in SetUpTestSuite and empties it in
// TearDownTestSuite.
std::unique_ptr<::Test::TestDatabases> InventarioTest::s_db;

TEST_F(InventarioTest, EntriesAndExitsChangeTheKeptBalance)
{
    // No opening entry, so every figure below comes from the movements added here.
    enStock(u"A"_s, Fb::Decimal::fromInt(0));
    GestionInventario g(cata(), datos());
    const QDate dia(2026, 3, 1);
    EXPECT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s, dia, dec("10.5")), std::nullopt);
    EXPECT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"MERMA"_s, dia, dec("2.25")), std::nullopt);
    // The key includes the kind: an exit may use an entry's concept.
    EXPECT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"COMPRA"_s, dia, dec("0.75")), std::nullopt);
    // Entries are 10.5, exits 2.25 + 0.75 = 3, and the balance 10.5 - 3 = 7.5.
    auto s = g.saldo(u"A"_s);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->entradas.toString(), u"10.5000"_s);
    EXPECT_EQ(s->salidas.toString(), u"3.0000"_s);
    EXPECT_EQ(s->saldo.toString(), u"7.5000"_s);

    // Only the date and quantity change: the concept stays and the row is updated in place.
    EXPECT_EQ(
        g.modificaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s, u"COMPRA"_s, dia, dec("12")), std::nullopt);
    // The entry went from 10.5 to 12 while the exits stay at 3: 12 - 3 = 9.
    EXPECT_EQ(saldoDe(u"A"_s), u"9.0000"_s);
    EXPECT_EQ(
        g.modificaMovimiento(u"A"_s, TipoMovimiento::Salida, u"MERMA"_s, u"CADUCIDAD"_s, dia, dec("1")), std::nullopt);
    // Renaming the concept must leave one row under the new name, not an extra copy.
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO Where CONCEPTO = 'CADUCIDAD'"_s), 1);
    // The renamed exit fell from 2.25 to 1, so 12 - 1 - 0.75 = 10.25.
    EXPECT_EQ(saldoDe(u"A"_s), u"10.2500"_s);
    g.borraMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s);
    // With the entry gone only the exits remain, 0 - 1 - 0.75. A negative balance is a valid
    // result and does not block the deletion.
    EXPECT_EQ(saldoDe(u"A"_s), u"-1.7500"_s);
    // A movement deleted by another station meanwhile: said, nothing written.
    try {
        g.borraMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s);
        ADD_FAILURE() << "deleted twice";
    } catch (const Fb::Error &e) {
        // Catching Fb::Error is not enough: the error must also say that the row changed
        // elsewhere, which sets it apart from other database failures.
        EXPECT_TRUE(e.isChangedElsewhere());
    }
}

TEST_F(InventarioTest, MovementChecksRefuseAndWriteNothing)
{
    enStock(u"A"_s, Fb::Decimal::fromInt(0));
    GestionInventario g(cata(), datos());
    const QDate dia(2026, 3, 1);
    // This single entry of 1 is the witness for the whole table of cases: after each refusal there
    // must still be one movement and a balance of 1. It also supplies the duplicate for "concept
    // used".
    ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s, dia, dec("1")), std::nullopt);
    // Each case gives the input and the full refusal, so both the wording and the field it points
    // at are checked.
    const struct
    {
        const char *name;
        TipoMovimiento tipo;
        QString concepto;
        const char *cantidad;
        Rechazo rechazo;
    } cases[] = {
        { "blank concept", TipoMovimiento::Entrada, u"  "_s, "1",
            { u"Introduzca el concepto de la entrada"_s, Campo::Concepto } },
        { "blank exit concept", TipoMovimiento::Salida, QString(), "1",
            { u"Introduzca el concepto de la salida"_s, Campo::Concepto } },
        { "quantity 0", TipoMovimiento::Entrada, u"OTRA"_s, "0", { u"Introduzca la cantidad"_s, Campo::Cantidad } },
        { "a negative correction beyond the maximum", TipoMovimiento::Salida, u"OTRA"_s, "-10000000",
            { u"La cantidad -10,000,000 pasa del máximo permitido de 9,999,999"_s, Campo::Cantidad } },
        { "nothing once stored", TipoMovimiento::Entrada, u"OTRA"_s, "0.00001",
            { u"La cantidad 0.00001 es menor que 0.0001, la mínima que se puede registrar"_s, Campo::Cantidad } },
        { "beyond the balances", TipoMovimiento::Entrada, u"OTRA"_s, "922337203685477.5807",
            { u"La cantidad 922,337,203,685,477.5807 pasa del máximo permitido de 9,999,999"_s, Campo::Cantidad } },
        { "a bar code", TipoMovimiento::Salida, u"OTRA"_s, "7501000100042",
            { u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999,999"_s, Campo::Cantidad } },
        { "concept used", TipoMovimiento::Entrada, u"COMPRA"_s, "3",
            { u"Ya existe una entrada de producto con concepto COMPRA"_s, Campo::Concepto } },
    };
    // The order of the checks matters to the expected text only where an input breaks several
    // rules, so each case breaks just one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.agregaMovimiento(u"A"_s, c.tipo, c.concepto, dia, dec(c.cantidad)), c.rechazo);
        EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO"_s), 1);
        // A change of the movement meets the same checks (a used concept is its own here).
        if (c.rechazo.campo == Campo::Cantidad) {
            // Repeats the quantity cases as a change to COMPRA, keeping its own concept. The
            // concept cases are left out because here the concept passed is valid and already
            // belongs to the row.
            EXPECT_EQ(
                g.modificaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"COMPRA"_s, u"COMPRA"_s, dia, dec(c.cantidad)),
                c.rechazo);
        }
        EXPECT_EQ(saldoDe(u"A"_s), u"1.0000"_s);
    }
    // Quantities are stored as the column keeps them: rounded to four places.
    ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"REDONDEO"_s, dia, dec("0.00005")), std::nullopt);
    // 0.00005 rounds up to 0.0001, giving 1.0001. The 0.00001 in the table above rounds to zero
    // and is refused instead.
    EXPECT_EQ(saldoDe(u"A"_s), u"1.0001"_s);
    // Removed directly so the sums below start again from the balance of 1.
    datos().execute(u"Delete From MOV_INVENTARIO Where CONCEPTO = 'REDONDEO'"_s);
    // A count is corrected with a negative entry, stored as typed; a keg in millilitres fits.
    ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"AJUSTE"_s, dia, dec("-2")), std::nullopt);
    // The minus sign is kept on the entry itself; the correction is not turned into an exit of 2.
    EXPECT_EQ(datos().selectValue(u"Select CANTIDAD From MOV_INVENTARIO Where CONCEPTO = 'AJUSTE'"_s).toString(),
        u"-2.0000"_s);
    ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, u"BARRIL"_s, dia, dec("120000")), std::nullopt);
    // 1 - 2 + 120000 = 119999, so the negative entry lowers the balance like any other term.
    EXPECT_EQ(saldoDe(u"A"_s), u"119999.0000"_s);
    datos().execute(u"Delete From MOV_INVENTARIO Where CONCEPTO In ('AJUSTE', 'BARRIL')"_s);
    // A product removed from stock by another station takes no movement.
    datos().execute(u"Delete From INVENTARIO Where CLAVE = 'A'"_s);
    // A missing stock row is thrown, not returned as a Rechazo. The count of 1 afterwards is the
    // COMPRA entry, which the direct delete from INVENTARIO left in place.
    EXPECT_THROW(g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"NUEVA"_s, dia, dec("1")), Fb::Error);
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO"_s), 1);
}

TEST_F(InventarioTest, RemovalTakesEveryMovementAlsoThoseAddedByAnotherStation)
{
    // The opening entry and the exit below give A two movements. B is the control that must not be
    // touched when A is removed.
    enStock(u"A"_s, Fb::Decimal::fromInt(20));
    enStock(u"B"_s, Fb::Decimal::fromInt(7));
    GestionInventario g(cata(), datos());
    ASSERT_EQ(
        g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"MERMA"_s, QDate(2026, 3, 1), dec("1")), std::nullopt);
    // The window read its list; then another station writes more movements of the product.
    const Fb::RowSet leidas = datos().select(u"Select * From MOV_INVENTARIO Where CLAVE = 'A'"_s);
    ASSERT_EQ(leidas.size(), 2);
    // A second connection to the same database plays the other station; what it writes has to be
    // visible to g on the first one.
    auto otra = s_db->connectDatos();
    otra->execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                  "Values ('A', '2', 'MATERIAL MESA 3', '2026-03-02', 2)"_s);
    otra->execute(u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) "
                  "Values ('A', '1', 'DEVOLUCION', '2026-03-02', 1)"_s);

    // The result is the number of movements removed: INICIAL and MERMA, plus the two rows written
    // through the second connection after the list was read. Deleting only the rows already listed
    // would give 2.
    EXPECT_EQ(g.borraProducto(u"A"_s), 4);
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO Where CLAVE = 'A'"_s), 0);
    EXPECT_EQ(g.saldo(u"A"_s), std::nullopt);
    EXPECT_EQ(saldoDe(u"B"_s), u"7.0000"_s);

    // A movement locked by another station: nothing is removed, not even half.
    {
        // Nothing commits this transaction, so the change to 8 stays pending and keeps the row
        // locked while borraProducto runs. Leaving the block drops it, which is why the balance of
        // B is 7 again below and not 8.
        Fb::Transaction bloqueo(*otra);
        bloqueo.execute(u"Update MOV_INVENTARIO Set CANTIDAD = 8 Where CLAVE = 'B'"_s);
        EXPECT_THROW(g.borraProducto(u"B"_s), Fb::Error);
    }
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO Where CLAVE = 'B'"_s), 1);
    EXPECT_EQ(saldoDe(u"B"_s), u"7.0000"_s);
    otra->close();
}

TEST_F(InventarioTest, InitialStockByHandAndByScan)
{
    // SIN exists as a product but has no stock row, the case in which entry by hand and scanning
    // behave differently.
    producto(u"SIN"_s, u"750100"_s);
    producto(u"NOALM"_s, u"750200"_s, u"N"_s);
    enStock(u"CON"_s, Fb::Decimal::fromInt(0));
    // enStock gives no bar code, so the 13-digit one needed for the long scan below is set here.
    cata().execute(u"Update PRODUCTOS Set CODIGO = '7501234567890' Where CLAVE = 'CON'"_s);
    GestionInventario g(cata(), datos());
    const QDate dia(2026, 3, 1);

    // By hand a product without a stock row is refused.
    EXPECT_EQ(g.registraInicial(u"INICIAL 2026"_s, u"SIN"_s, dia, dec("3.5")),
        (Rechazo { u"No existe un producto con clave SIN en inventario"_s, Campo::Producto }));
    EXPECT_EQ(g.registraInicial(QString(), u"CON"_s, dia, dec("3.5")),
        (Rechazo { u"Introduzca el concepto de la entrada"_s, Campo::Concepto }));
    EXPECT_EQ(g.registraInicial(u"INICIAL 2026"_s, u"CON"_s, dia, dec("0")),
        (Rechazo { u"Introduzca la cantidad"_s, Campo::Cantidad }));
    EXPECT_EQ(g.registraInicial(u"INICIAL 2026"_s, u"CON"_s, dia, dec("3.125")), std::nullopt);
    // Checks the pair of concept and product without a quantity. The duplicate is reported on the
    // product field, unlike agregaMovimiento, which reports it on the concept.
    EXPECT_EQ(g.revisaInicial(u"INICIAL 2026"_s, u"CON"_s),
        (Rechazo { u"Ya existe una entrada de producto con concepto INICIAL 2026"_s, Campo::Producto }));
    EXPECT_EQ(saldoDe(u"CON"_s), u"3.1250"_s);

    // Scanned, the same product gets its stock row and one more each time.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.escaneaInicial(u"INICIAL 2026"_s, u"750100"_s, dia).mensaje, QString());
    // The first scan creates the stock row and the entry, and the next four add 1 to that same
    // entry. That gives a balance of 5 from a single movement.
    EXPECT_EQ(saldoDe(u"SIN"_s), u"5.0000"_s);
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO Where CLAVE = 'SIN'"_s), 1);
    // A code of 15 characters is looked up by its first 13.
    EXPECT_EQ(g.escaneaInicial(u"INICIAL 2026"_s, u"750123456789099"_s, dia).clave, u"CON"_s);
    // The scan adds 1 to the entry made by hand under the same concept, 3.125 + 1 = 4.125. It does
    // not hit the duplicate refusal that a second entry by hand would.
    EXPECT_EQ(saldoDe(u"CON"_s), u"4.1250"_s);

    // A product that is not storable gets the same message as an unknown code, so the scan does
    // not tell the two apart.
    const struct
    {
        const char *name;
        QString concepto;
        QString codigo;
        QString mensaje;
    } refused[] = {
        { "no concept", QString(), u"750100"_s, u"Introduzca el concepto de la entrada"_s },
        { "unknown code", u"INICIAL 2026"_s, u"999"_s, u"No existe el codigo de barras 999"_s },
        { "not storable", u"INICIAL 2026"_s, u"750200"_s, u"No existe el codigo de barras 750200"_s },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g.escaneaInicial(c.concepto, c.codigo, dia).mensaje, c.mensaje);
    }
    // One movement each for SIN and CON: neither the refused scans nor the repeated ones added a
    // row.
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO"_s), 2);
    EXPECT_EQ(cuenta(u"Select Count(*) From INVENTARIO Where CLAVE = 'NOALM'"_s), 0);
}

TEST_F(InventarioTest, LowStockListFollowsTheThresholdAndCountsSales)
{
    // After the sale the balances are A 0, B 3 - 4 = -1, C 5 and D 9. B falls below zero only if
    // sales are counted.
    enStock(u"A"_s, Fb::Decimal::fromInt(0));
    enStock(u"B"_s, Fb::Decimal::fromInt(3));
    enStock(u"C"_s, Fb::Decimal::fromInt(5));
    enStock(u"D"_s, Fb::Decimal::fromInt(9));
    vende(u"B"_s, 4); // -1
    // The limit is inclusive: 5 still lists C and -1 still lists B, while -1.5 lists nothing. Rows
    // are expected in key order, as A comes before B although B has the lower balance.
    const struct
    {
        const char *umbral;
        QStringList claves;
    } cases[] = {
        { "0", { u"A"_s, u"B"_s } },
        { "5", { u"A"_s, u"B"_s, u"C"_s } },
        { "-1", { u"B"_s } },
        { "-1.5", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umbral);
        const Fb::RowSet r = ExistenciasHasta(cata(), datos(), dec(c.umbral));
        QStringList claves;
        for (int i = 0; i < r.size(); ++i)
            claves << r.value(i, u"CLAVE"_s).toString();
        EXPECT_EQ(claves, c.claves);
    }
    const Fb::RowSet r = ExistenciasHasta(cata(), datos(), dec("0"));
    EXPECT_EQ(r.value(1, u"DESCRIPCION"_s).toString(), u"Producto B"_s);
    EXPECT_EQ(r.value(1, u"SALDO"_s).toDecimal().toString(), u"-1.0000"_s);
    // The 4 units sold appear among the exits even though no exit movement exists for B.
    EXPECT_EQ(r.value(1, u"SALIDAS"_s).toDecimal().toString(), u"4.0000"_s);
}

// Adds nothing to the base fixture, but forms a suite of its own with its own set of databases.
class InvFisicoTest : public InventarioTest
{
};

TEST_F(InvFisicoTest, NumbersResponsibleAndCancellation)
{
    GestionInvFisico g(cata(), datos());
    const QDateTime t(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    // nuevo returns either a refusal or the new number. std::get throws if the other one is held,
    // so a wrong outcome fails the test here.
    EXPECT_EQ(std::get<Rechazo>(g.nuevo(u"  "_s, t)),
        (Rechazo { u"Introduzca el responsable del inventario"_s, Campo::Responsable }));
    EXPECT_EQ(std::get<int>(g.nuevo(u"ANA"_s, t)), 1);
    // These headers are inserted without going through g, so the 8 expected next shows that
    // numbering takes in rows written elsewhere.
    for (int n = 2; n <= 7; ++n)
        datos().execute(u"Insert Into INV_FISICO (CONSE, FLG) Values (:C, 1)"_s, { { u"C"_s, n } });
    EXPECT_EQ(std::get<int>(g.nuevo(u"LUIS"_s, t)), 8);

    // The state argument is what the caller has on screen. It decides the refusal message, while
    // the stored state is checked separately, as the throwing calls below show.
    EXPECT_EQ(g.cambiaResponsable(1, INV_ALTA, u"ANA MARIA"_s), std::nullopt);
    EXPECT_EQ(datos().selectValue(u"Select RESPONSABLE From INV_FISICO Where CONSE = 1"_s).toString(), u"ANA MARIA"_s);
    // Static, with only the number and the state to go by, so it can answer before any write is
    // attempted.
    EXPECT_EQ(GestionInvFisico::rechazoCancelar(1, INV_ALTA), std::nullopt);
    g.cancela(1);
    EXPECT_EQ(GestionInvFisico::rechazoCancelar(1, INV_CANCELADO)->mensaje,
        u"El inventario fisico de productos 1 ya esta cancelado"_s);
    EXPECT_EQ(GestionInvFisico::rechazoCancelar(1, INV_REALIZADO)->mensaje,
        u"El inventario fisico de productos 1 ya fue realizado, no es posible cancelarlo"_s);
    EXPECT_EQ(g.cambiaResponsable(1, INV_CANCELADO, u"X"_s)->mensaje,
        u"El inventario fisico de productos 1 Esta Cancelado, No Es Posible Modificarlo"_s);
    // Shown open, cancelled meanwhile elsewhere: nothing is written.
    EXPECT_THROW(g.cambiaResponsable(1, INV_ALTA, u"X"_s), Fb::Error);
    EXPECT_THROW(g.cancela(1), Fb::Error);
    // The product exists, so a missing key cannot be what makes agregaLinea fail below; the
    // cancelled state is.
    producto(u"A"_s);
    EXPECT_THROW(g.agregaLinea(1, u"A"_s, dec("1")), Fb::Error);
    EXPECT_THROW(g.realiza(1, t), Fb::Error);
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO"_s), 0);
    EXPECT_EQ(cuenta(u"Select FLG From INV_FISICO Where CONSE = 1"_s), INV_CANCELADO);
}

TEST_F(InvFisicoTest, CountedLinesAndScans)
{
    producto(u"A"_s, u"111"_s);
    producto(u"B"_s);
    producto(u"N"_s, u"222"_s, u"N"_s);
    GestionInvFisico g(cata(), datos());
    // The tables start empty, so n is 1, the number the messages below spell out.
    const int n = std::get<int>(g.nuevo(u"ANA"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)));
    EXPECT_EQ(g.agregaLinea(n, QString(), dec("1")), (Rechazo { u"Seleccione el producto"_s, Campo::Producto }));
    EXPECT_EQ(
        g.agregaLinea(n, u"B"_s, dec("0")), (Rechazo { u"Introduzca la cantidad de productos"_s, Campo::Cantidad }));
    // Counts differ from movements here: a movement may be negative as a correction, a counted
    // quantity may not.
    EXPECT_EQ(
        g.agregaLinea(n, u"B"_s, dec("-2.125")), (Rechazo { u"La cantidad no puede ser negativa"_s, Campo::Cantidad }));
    EXPECT_EQ(g.agregaLinea(n, u"B"_s, dec("7501000100042")),
        (Rechazo { u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999,999"_s, Campo::Cantidad }));
    // Counts keep three decimals, against four for movements, so the smallest accepted value is
    // 0.001 and 0.0004 would be stored as zero.
    EXPECT_EQ(g.agregaLinea(n, u"B"_s, dec("0.0004")),
        (Rechazo { u"La cantidad 0.0004 es menor que 0.001, la mínima que se puede registrar"_s, Campo::Cantidad }));
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO"_s), 0);
    EXPECT_EQ(g.agregaLinea(n, u"B"_s, dec("2.125")), std::nullopt);
    EXPECT_EQ(g.agregaLinea(n, u"B"_s, dec("1")),
        (Rechazo { u"Ya existe un producto con clave B en el inventario fisico 1"_s, Campo::Producto }));
    // The first scan creates the line for A with 1, the second raises it to 2 instead of being
    // refused as a duplicate.
    EXPECT_EQ(g.escanea(n, u"111"_s).mensaje, QString());
    EXPECT_EQ(g.escanea(n, u"111"_s).mensaje, QString());
    EXPECT_EQ(g.escanea(n, u"222"_s).mensaje, u"No existe el codigo de barras 222"_s);
    EXPECT_EQ(datos().selectValue(u"Select CANTIDAD From PART_INV_FISICO Where CLAVE = 'A'"_s).toDecimal().toString(),
        u"2.000"_s);
    // Changing B's line to A would leave two lines for A, so the change is refused while A still
    // has its own.
    EXPECT_EQ(g.modificaLinea(n, u"B"_s, u"A"_s, dec("1")),
        (Rechazo { u"Ya existe un producto con clave A en el inventario fisico 1"_s, Campo::Producto }));
    EXPECT_EQ(g.modificaLinea(n, u"B"_s, u"B"_s, dec("4.5")), std::nullopt);
    // The header carries the total of its lines: 2 scanned for A plus 4.5 for B. It has to follow
    // line changes as well as additions.
    EXPECT_EQ(datos()
                  .selectValue(u"Select CANTIDAD From INV_FISICO Where CONSE = :C"_s, { { u"C"_s, n } })
                  .toDecimal()
                  .toString(),
        u"6.500"_s);
    g.borraLinea(n, u"A"_s);
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO"_s), 1);
    // The product itself changed: the line moves to the new key with its new count.
    EXPECT_EQ(g.modificaLinea(n, u"B"_s, u"A"_s, dec("3")), std::nullopt);
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO Where CLAVE = 'A' And CANTIDAD = 3"_s), 1);
    // Still one line in total, so the old key B was replaced and not left beside A.
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO"_s), 1);
    // The line as the window read it is gone: said, nothing written.
    try {
        (void)g.modificaLinea(n, u"B"_s, u"C"_s, dec("1"));
        ADD_FAILURE() << "a line that is gone was changed";
    } catch (const Fb::Error &e) {
        EXPECT_TRUE(e.isChangedElsewhere());
    }
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO Where CLAVE = 'A' And CANTIDAD = 3"_s), 1);
}

TEST_F(InvFisicoTest, RealizationRecordsBalanceAndDifferenceAndLeavesTheStock)
{
    // The recorded difference is balance minus count, so a surplus is negative: for ARRIBA 10 -
    // 12.5 = -2.5, for ABAJO (10 - 3 sold) - 4 = 3.
    const struct
    {
        const char *name;
        QString clave;
        const char *inicial; ///< opening entry (0: none)
        int vendido; ///< sale lines
        bool filaStock;
        const char *contado;
        const char *inventario; ///< line's balance
        const char *saldo; ///< line's balance - count
        const char *stock; ///< the product's balance afterwards: as before ("" for no stock row)
    } cases[] = {
        { "counted above", u"ARRIBA"_s, "10", 0, true, "12.5", "10.000", "-2.500", "10.0000" },
        { "counted below, sales counted", u"ABAJO"_s, "10", 3, true, "4", "7.000", "3.000", "7.0000" },
        { "counted equal", u"IGUAL"_s, "8.25", 0, true, "8.25", "8.250", "0.000", "8.2500" },
        { "no stock row", u"NUEVO"_s, "0", 0, false, "3", "0.000", "-3.000", "" },
        // Typed counts are positive; a line written before they were checked is still realized.
        { "negative count", u"NEG"_s, "1", 0, true, "-1", "1.000", "2.000", "1.0000" },
    };
    GestionInvFisico g(cata(), datos());
    const QDateTime alta(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const int n = std::get<int>(g.nuevo(u"ANA"_s, alta));
    for (const auto &c : cases) {
        if (c.filaStock)
            enStock(c.clave, dec(c.inicial));
        else
            producto(c.clave);
        if (c.vendido)
            vende(c.clave, c.vendido);
        // agregaLinea refuses negative counts, so this line has to be written straight into the
        // table.
        if (dec(c.contado).isNegative()) {
            datos().execute(u"Insert Into PART_INV_FISICO (CONSE, CLAVE, CANTIDAD) Values (:C, :K, :Q)"_s,
                { { u"C"_s, n }, { u"K"_s, c.clave }, { u"Q"_s, dec(c.contado) } });
        } else {
            ASSERT_EQ(g.agregaLinea(n, c.clave, dec(c.contado)), std::nullopt);
        }
    }
    // Baseline taken after the opening entries and before the realization. Sales do not appear in
    // it because they are not movements.
    const std::int64_t movimientos = cuenta(u"Select Count(*) From MOV_INVENTARIO"_s);
    const QDateTime ahora(QDate(2026, 3, 2), QTime(18, 30, 5), Qt::UTC);
    int avances = 0;
    // The callback must run once per line with a running count, 1 of 5 up to 5 of 5; comparing it
    // with avances catches skipped or repeated calls.
    EXPECT_EQ(g.realiza(n, ahora,
                  [&](int hechos, int total) {
                      ++avances;
                      EXPECT_EQ(total, 5);
                      EXPECT_EQ(hechos, avances);
                  }),
        std::nullopt);
    EXPECT_EQ(avances, 5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Fb::RowSet l
            = datos().select(u"Select INVENTARIO, SALDO From PART_INV_FISICO Where CONSE = :C And CLAVE = :K"_s,
                { { u"C"_s, n }, { u"K"_s, c.clave } });
        EXPECT_EQ(l.value(0, u"INVENTARIO"_s).toDecimal().toString(), QString::fromLatin1(c.inventario));
        EXPECT_EQ(l.value(0, u"SALDO"_s).toDecimal().toString(), QString::fromLatin1(c.saldo));
        // An empty text means the product had no stock row, and realizing the count must not
        // create one.
        if (*c.stock == 0)
            EXPECT_EQ(cuenta(u"Select Count(*) From INVENTARIO Where CLAVE = '"_s + c.clave + u"'"_s), 0);
        else
            EXPECT_EQ(saldoDe(c.clave), QString::fromLatin1(c.stock));
    }
    // Realizing writes no movement: the stock stays as it was.
    EXPECT_EQ(cuenta(u"Select Count(*) From MOV_INVENTARIO"_s), movimientos);
    const Fb::RowSet h = datos().select(u"Select * From INV_FISICO Where CONSE = :C"_s, { { u"C"_s, n } });
    EXPECT_EQ(h.value(0, u"FLG"_s).toIntOr(0), INV_REALIZADO);
    // The header's date, set to alta on creation, is replaced by the moment of the realization.
    EXPECT_EQ(h.value(0, u"FECHA_HORA"_s).toDateTime(), ahora);
    // The header is exactly the sum of its lines, at the same scale.
    EXPECT_EQ(h.value(0, u"SALDO"_s).toDecimal().toString(), u"-0.500"_s);
    // 10 + 7 + 8.25 + 0 + 1 = 26.25 for the balances, and the differences above are -2.5 + 3 + 0 -
    // 3 + 2 = -0.5.
    EXPECT_EQ(h.value(0, u"INVENTARIO"_s).toDecimal().toString(), u"26.250"_s);
    // Realized: final.
    EXPECT_THROW(g.realiza(n, ahora), Fb::Error);
    // Z is storable and its code is known, so the scan can only be stopped by the state of the
    // inventory.
    producto(u"Z"_s, u"999"_s);
    EXPECT_THROW(g.escanea(n, u"999"_s), Fb::Error);
}

TEST_F(InvFisicoTest, RealizationWithoutLinesChangesNothing)
{
    GestionInvFisico g(cata(), datos());
    const int n = std::get<int>(g.nuevo(u"ANA"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC)));
    // This refusal names no field, since no single input is at fault. The inventory stays open and
    // can still receive lines.
    EXPECT_EQ(g.realiza(n, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)),
        (Rechazo { u"No existen productos para realizar el inventario fisico 1"_s }));
    EXPECT_EQ(cuenta(u"Select FLG From INV_FISICO"_s), INV_ALTA);
}

TEST_F(InvFisicoTest, ARealizationFailingHalfWayLeavesEverythingAsItWas)
{
    GestionInvFisico g(cata(), datos());
    const QDateTime alta(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const int n = std::get<int>(g.nuevo(u"ANA"_s, alta));
    for (const QString &k : { u"A"_s, u"B"_s, u"C"_s }) {
        enStock(k, Fb::Decimal::fromInt(10));
        ASSERT_EQ(g.agregaLinea(n, k, dec("4")), std::nullopt);
    }
    // Writing B's line fails (a test-only trigger): the realization stops half-way.
    auto duena = s_db->connectDatosAsOwner();
    // Fires only when SALDO gets a value, which the realization does, so B's line could be added
    // normally. Dividing by zero raises the database error. Creating the trigger goes through the
    // owner's connection.
    duena->execute(u"create trigger ZV_FALLA_B for PART_INV_FISICO before update as begin "
                   "if (new.CLAVE = 'B' and new.SALDO is not null) then new.SALDO = 1 / 0; end"_s);
    int hechos = 0;
    EXPECT_THROW(
        g.realiza(n, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC), [&](int h, int) { hechos = h; }), Fb::Error);
    // Progress of 1 proves that A's line was already written when B failed. Had the failure come
    // first, the checks below would hold without any rollback.
    EXPECT_EQ(hechos, 1) << "the failure must come half-way";
    // Dropped before the second attempt. SetUp deletes rows only, so a trigger left behind would
    // also reach later tests.
    duena->execute(u"drop trigger ZV_FALLA_B"_s);
    duena->close();
    const Fb::RowSet h = datos().select(u"Select FLG, FECHA_HORA, INVENTARIO, SALDO From INV_FISICO"_s);
    EXPECT_EQ(h.value(0, u"FLG"_s).toIntOr(0), INV_ALTA);
    EXPECT_EQ(h.value(0, u"FECHA_HORA"_s).toDateTime(), alta);
    // Covers A's line too, whose values were written before the failure and must be undone with
    // the rest.
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO Where INVENTARIO Is Not Null Or SALDO Is Not Null"_s), 0);
    for (const QString &k : { u"A"_s, u"B"_s, u"C"_s })
        EXPECT_EQ(saldoDe(k), u"10.0000"_s) << k.toStdString();
    // Without the failure it goes through.
    EXPECT_EQ(g.realiza(n, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)), std::nullopt);
    // The same inventory is realized after the failed attempt, with 10 - 4 = 6 on each of the
    // three lines.
    EXPECT_EQ(cuenta(u"Select Count(*) From PART_INV_FISICO Where SALDO = 6"_s), 3);
}

TEST_F(InventarioTest, StockReportLabelsBothBalancesAndPairsMovements)
{
    enStock(u"A"_s, Fb::Decimal::fromInt(0));
    enStock(u"B"_s, Fb::Decimal::fromInt(0));
    GestionInventario g(cata(), datos());
    // Only the first element names std::pair; the others take their type from it. E3 falls on the
    // 31st to test that the end date of the range is included.
    for (const auto &[concepto, dia] : { std::pair { u"E1"_s, 1 }, { u"E2"_s, 2 }, { u"E3"_s, 31 } })
        ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Entrada, concepto, QDate(2026, 3, dia), dec("10")),
            std::nullopt);
    ASSERT_EQ(g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"S1"_s, QDate(2026, 3, 5), dec("4")), std::nullopt);
    // Dated one day after the range: it lowers the real balance but must not show in the range
    // figures or the pairs.
    ASSERT_EQ(
        g.agregaMovimiento(u"A"_s, TipoMovimiento::Salida, u"FUERA"_s, QDate(2026, 4, 1), dec("1")), std::nullopt);
    vende(u"A"_s, 2);
    QString mensaje;
    // With no product in the key range the result is empty and the reason comes back through
    // mensaje.
    EXPECT_FALSE(
        ReporteInventarioProductos(cata(), datos(), u"X"_s, u"Z"_s, QDate(2026, 3, 1), QDate(2026, 3, 31), &mensaje));
    EXPECT_EQ(mensaje, u"No existen productos con clave del X al Z"_s);
    auto r
        = ReporteInventarioProductos(cata(), datos(), u"A"_s, u"B"_s, QDate(2026, 3, 1), QDate(2026, 3, 31), &mensaje);
    ASSERT_TRUE(r);
    std::vector<std::vector<QString>> maestros;
    std::vector<std::vector<QString>> pares;
    // The detail rows are read inside the callback for their product, so each pair is stored with
    // the key of the master row it belongs to.
    r->renglones([&](const Fb::RowView &m) {
        maestros.push_back({ m.at(0).toString(), m.at(2).toDecimal().toString(), m.at(3).toDecimal().toString(),
            m.at(4).toDecimal().toString(), m.at(5).toDecimal().toString() });
        r->reporte->subRows(m, [&](const Fb::RowView &p) {
            // Column 1 holds the concept of the entry and column 4 that of the exit on the same
            // printed row.
            pares.push_back({ m.at(0).toString(), p.at(1).toString(), p.at(4).toString() });
            return true;
        });
        return true;
    });
    // Real balance 30 - 4 - 1 - 2 (sold); range balance from movements only, the last day included.
    const std::vector<std::vector<QString>> esperados { { u"A"_s, u"23.0000"_s, u"26.0000"_s, u"30.0000"_s,
                                                            u"4.0000"_s },
        { u"B"_s, u"0.0000"_s, u"0.0000"_s, u"0.0000"_s, u"0.0000"_s } };
    // For A the range figure is 30 - 4 = 26, leaving out both the sale of 2 and the April exit. B
    // is listed with zeros although it has no movements.
    EXPECT_EQ(maestros, esperados);
    // The newest entry beside the newest exit.
    const std::vector<std::vector<QString>> parEsperados { { u"A"_s, u"E3"_s, u"S1"_s }, { u"A"_s, u"E2"_s, QString() },
        { u"A"_s, u"E1"_s, QString() } };
    // Three entries face a single exit, so the exit side is blank from the second row on. B
    // contributes no pairs.
    EXPECT_EQ(pares, parEsperados);
}

} // namespace
