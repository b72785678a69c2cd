/*
 * Runs the product import against a pair of databases, catalogue and operations, and checks both
 * what it returns and what it leaves in the tables. Typically a test lists rows in memory, the
 * fixture writes them to a workbook under a headings row, a new importer loads it, and the
 * products, stock rows and initial-stock entries are read back with SQL. The pair is shared by the
 * fixture's tests, so it is put back to a known state before each one. Refusals are checked twice:
 * by the reported row and reason, and by finding the tables untouched. The last database test runs
 * the import in another process that dies during the commit.
 */
#include "backoffice/cargaexcel/importacionproductos.h"

#include <memory>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "core/principal/pendientes.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/limbo.h"
#include "platform/sys/clock.h"
#include "tests/support/testdatabases.h"
#include "tests/support/workbookwriter.h"

using namespace Qt::Literals::StringLiterals;
using ::Test::Formula;
using ::Test::SheetRows;

namespace {

// The day the fixed clock reports. The first test expects it as the FECHA of the initial-stock
// entries, so the result does not depend on the day the tests run.
const QDate HOY(2026, 5, 14);

// A constant moment, 17:05 UTC on HOY. Changing HOY moves the clock and the expected entry date
// together.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(HOY, QTime(17, 5), Qt::UTC); }
};

// Gives an exact decimal, so amounts are compared without binary rounding. The parse result is
// dereferenced without a check: pass only text that is a valid number.
Fb::Decimal dec(const char *text)
{
    return *Fb::Decimal::parse(QString::fromLatin1(text));
}

// The column order that the row literals below follow. A row may stop early, as { key,
// description, price } does, and {} leaves a cell empty in the middle.
const std::vector<::Test::CellValue> ENCABEZADOS
    = { u"Clave"_s, u"Descripcion"_s, u"Precio"_s, u"Codigo"_s, u"Inventario"_s };

} // namespace

// Holds one pair of databases for the whole suite, and a temporary folder and a clock for each
// test. The static helpers that read back look only at the shared pair; a test that brings its own
// pair has to query that one itself.
class ImportacionProductosTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can dereference s_db
        // without checking it.
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        reinicia(*s_db);
    }

    // Puts a pair back to the starting state: in the catalogue, the products whose key starts with
    // TIEMPO plus REF1 and CON-CODIGO; in operations, four empty tables. The pair is a parameter
    // because the database-failure test resets one of its own.
    static void reinicia(::Test::TestDatabases &db)
    {
        db.cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"_s);
        // REF1 starts with ALMACENABLE and VENTA at 'N', which lets the first test see that an
        // import turns both to 'S'.
        db.cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                          "Values ('REF1', 'REFRESCO VIEJO', 10, 'N', '7500000000011', 'N')"_s);
        // CON-CODIGO is never a row of a test workbook. It owns the bar code 7500000000028, which
        // the refused-row test tries to give to C2.
        db.cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                          "Values ('CON-CODIGO', 'GALLETAS', 8, 'S', '7500000000028', 'S')"_s);
        for (const QString &tabla : { u"MOV_INVENTARIO"_s, u"INVENTARIO"_s, u"INV_PENDIENTE"_s, u"INV_ACUMULADO"_s })
            db.datos().execute(u"Delete From "_s + tabla);
    }

    // Writes the rows below the headings and returns the path. The headings take row 1, so
    // renglones[0] is row 2 of the sheet and renglones[1] is row 3; the failures expected below
    // count that way. Calls that keep the default name write to the same path in the test's
    // folder.
    QString libro(const SheetRows &renglones, const QString &nombre = u"productos.xlsx"_s)
    {
        SheetRows conEncabezados { ENCABEZADOS };
        conEncabezados.insert(conEncabezados.end(), renglones.begin(), renglones.end());
        const QString ruta = m_dir.filePath(nombre);
        // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a
        // function that returns a QString.
        EXPECT_TRUE(::Test::writeXlsx(ruta, conEncabezados));
        return ruta;
    }

    // Builds a new importer for each call, so what a second import finds from the first is only
    // what the databases hold. The C locale keeps the run independent of the machine's regional
    // settings.
    ResultadoImportacion importa(const QString &ruta, ::Test::TestDatabases &db = *s_db)
    {
        ImportacionProductos importacion(db.cata(), db.datos(), m_reloj, QLocale::c());
        return importacion.importa(ruta);
    }

    static Fb::RowSet producto(const QString &clave)
    {
        return s_db->cata().select(
            u"Select DESCRIPCION, PRECIO, ALMACENABLE, VENTA, CODIGO From PRODUCTOS Where CLAVE = :C"_s,
            { { u"C"_s, clave } });
    }
    // The initial-stock entry of a product, picked out by its movement type and concept. A product
    // loaded with stock is expected to have one such row, and one loaded with 0 or an empty stock
    // none.
    static Fb::RowSet entrada(const QString &clave)
    {
        return s_db->datos().select(u"Select FECHA, CANTIDAD From MOV_INVENTARIO Where CLAVE = :C And MOV = '1' "
                                    "And CONCEPTO = 'INVENTARIO INICIAL'"_s,
            { { u"C"_s, clave } });
    }
    // The balance that INV_SALDOS gives for one key; a null value counts as 0.
    static Fb::Decimal saldo(const QString &clave)
    {
        return s_db->datos()
            .selectValue(u"Select SALDO From INV_SALDOS(:C)"_s, { { u"C"_s, clave } })
            .toDecimalOr(Fb::Decimal());
    }
    // The text is pasted after From, so a caller can add a condition to the table name, as in
    // PRODUCTOS Where CLAVE Starting With 'M'.
    static int cuenta(Fb::Connection &c, const QString &tabla)
    {
        return static_cast<int>(c.selectValue(u"Select Count(*) From "_s + tabla).toInt());
    }
    /// Nothing of a refused workbook was written.
    static void nadaEscrito()
    {
        // The 2 are REF1 and CON-CODIGO from reinicia. An update of REF1 would leave this count as
        // it is, so its old description is checked as well.
        EXPECT_EQ(cuenta(s_db->cata(), u"PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"_s), 2);
        EXPECT_EQ(producto(u"REF1"_s).value(0, u"DESCRIPCION"_s).toString(), u"REFRESCO VIEJO"_s);
        EXPECT_EQ(cuenta(s_db->datos(), u"INVENTARIO"_s), 0);
        EXPECT_EQ(cuenta(s_db->datos(), u"MOV_INVENTARIO"_s), 0);
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    RelojFijo m_reloj;
};

std::unique_ptr<::Test::TestDatabases> ImportacionProductosTest::s_db;

TEST_F(ImportacionProductosTest, CreatesNewProductsWritesOverKnownOnesAndRecordsTheirInitialStock)
{
    // From row 2 on: NUEVO1 is new with stock 24, 1001 is new with 0, REF1 is known, the blank key
    // is skipped whatever its other cells hold, FECHA1 is new, and NUEVO1 comes back with spaces
    // around its key, which must be trimmed to match.
    const ResultadoImportacion r = importa(libro({
        { u"NUEVO1"_s, u"PAPAS"_s, 15.5, u"7501"_s, 24.0 },
        { 1001.0, u"AGUA"_s, u"12.50"_s, 7501055363057.0, 0.0 },
        { u"REF1"_s, u"REFRESCO"_s, Formula { u"=2*9.75"_s, 19.5 }, {}, Formula { u"=6*4"_s, 24 } },
        { u"   "_s, u"RENGLON SIN CLAVE"_s, u"no es precio"_s },
        { u"FECHA1"_s, QDate(2024, 3, 15), 3.0, {}, u"2.5"_s },
        { u" NUEVO1 "_s, u"PAPAS GRANDES"_s, 16.0, {}, 7.0 },
    }));
    ASSERT_TRUE(r.cargado()) << ImportacionProductos::mensajeFallas(r.fallas).toStdString();
    // The headings plus six rows, the skipped one included. The 4 entries further down count
    // writes, 24, 24, 2.5 and then 7 over NUEVO1's first 24, although only 3 rows remain in the
    // table.
    EXPECT_EQ(r.renglones, 7);
    EXPECT_EQ(r.creados, 3);
    EXPECT_EQ(r.actualizados, 2) << "REF1, and NUEVO1 listed again";
    EXPECT_EQ(r.entradas, 4);

    const struct
    {
        QString clave;
        QString descripcion;
        const char *precio;
        QString codigo;
    } productos[] = {
        { u"NUEVO1"_s, u"PAPAS GRANDES"_s, "16", u"7501"_s }, // the later row wins; an empty code keeps it
        { u"1001"_s, u"AGUA"_s, "12.5", u"7501055363057"_s }, // key, price and code written as numbers or text
        { u"REF1"_s, u"REFRESCO"_s, "19.5", u"7500000000011"_s }, // formulas by their result; code kept
        { u"FECHA1"_s, u"15/03/2024"_s, "3", QString() },
    };
    for (const auto &p : productos) {
        SCOPED_TRACE(p.clave.toStdString());
        const Fb::RowSet fila = producto(p.clave);
        ASSERT_EQ(fila.size(), 1);
        EXPECT_EQ(fila.value(0, u"DESCRIPCION"_s).toString(), p.descripcion);
        EXPECT_EQ(fila.value(0, u"PRECIO"_s).toDecimal(), dec(p.precio));
        EXPECT_EQ(fila.value(0, u"ALMACENABLE"_s).toString(), u"S"_s);
        EXPECT_EQ(fila.value(0, u"VENTA"_s).toString(), u"S"_s);
        EXPECT_EQ(fila.value(0, u"CODIGO"_s).toString(), p.codigo);
        EXPECT_EQ(s_db->datos()
                      .selectValue(u"Select Count(*) From INVENTARIO Where CLAVE = :C"_s, { { u"C"_s, p.clave } })
                      .toInt(),
            1)
            << "every product of the workbook has its stock row";
    }
    EXPECT_TRUE(producto(u"   "_s).isEmpty());
    // NUEVO1, 1001, REF1 and FECHA1: a stock of 0 still gives 1001 its stock row, and the two rows
    // of NUEVO1 share one.
    EXPECT_EQ(cuenta(s_db->datos(), u"INVENTARIO"_s), 4);

    const struct
    {
        QString clave;
        const char *cantidad;
    } entradas[] = { { u"NUEVO1"_s, "7" }, { u"REF1"_s, "24" }, { u"FECHA1"_s, "2.5" } };
    EXPECT_EQ(cuenta(s_db->datos(), u"MOV_INVENTARIO"_s), 3) << "one entry per product, none for a stock of 0";
    for (const auto &e : entradas) {
        SCOPED_TRACE(e.clave.toStdString());
        const Fb::RowSet fila = entrada(e.clave);
        ASSERT_EQ(fila.size(), 1);
        EXPECT_EQ(fila.value(0, u"FECHA"_s).toDate(), HOY);
        EXPECT_EQ(fila.value(0, u"CANTIDAD"_s).toDecimal(), dec(e.cantidad));
        EXPECT_EQ(saldo(e.clave), dec(e.cantidad)) << "the second quantity replaced the first";
    }
}

TEST_F(ImportacionProductosTest, ARefusedRowNamesItsRowAndReasonAndNothingIsWritten)
{
    // Goes in row 2 of each workbook, before the bad row, so a refusal must also hold back a row
    // that is fine by itself. Its bar code is the text 111; the repeated-code case gives the
    // number 111.0, which must be taken as the same code.
    const std::vector<::Test::CellValue> bueno { u"BUENO"_s, u"PRODUCTO BUENO"_s, 5.0, u"111"_s, 3.0 };
    const struct
    {
        const char *caso;
        std::vector<::Test::CellValue> renglon;
        QString motivo;
    } casos[] = {
        { "key too long", { u"CLAVEDEDIECISEIS"_s, u"X"_s, 1.0 },
            u"la clave CLAVEDEDIECISEIS tiene más de 15 caracteres"_s },
        { "time-line key", { u"TIEMPODEZORVEL"_s, u"X"_s, 1.0 },
            u"la clave TIEMPODEZORVEL es la de un producto de tiempo de mesa y no se puede cargar"_s },
        { "time-line key in lower case", { u"tiempomesaplus"_s, u"X"_s, 1.0 },
            u"la clave tiempomesaplus es la de un producto de tiempo de mesa y no se puede cargar"_s },
        { "description too long", { u"DESC"_s, QString(61, u'D'), 1.0 },
            u"la descripción tiene más de 60 caracteres"_s },
        { "price is text", { u"P1"_s, u"X"_s, u"doce"_s }, u"el precio no es un número"_s },
        { "price negative", { u"P2"_s, u"X"_s, -1.0 }, u"el precio no puede ser negativo"_s },
        { "price zero", { u"P3"_s, u"X"_s, 0.0 }, u"el precio debe ser mayor que 0, el producto queda a la venta"_s },
        { "price below a cent", { u"P4"_s, u"X"_s, 0.004 }, u"el precio tiene más de 2 decimales"_s },
        { "price with three decimals", { u"P7"_s, u"X"_s, 12.345 }, u"el precio tiene más de 2 decimales"_s },
        { "price as text with three decimals", { u"P8"_s, u"X"_s, u"12.345"_s },
            u"el precio tiene más de 2 decimales"_s },
        // Dates, times and booleans are numbers inside the workbook, but no price anyone typed.
        { "price is a date", { u"P9"_s, u"X"_s, QDate(2024, 1, 2) }, u"el precio no es un número"_s },
        { "price is a date and time", { u"P10"_s, u"X"_s, QDateTime(QDate(2024, 1, 2), QTime(10, 30)) },
            u"el precio no es un número"_s },
        { "price is a boolean", { u"P11"_s, u"X"_s, true }, u"el precio no es un número"_s },
        { "price is a boolean formula", { u"P12"_s, u"X"_s, ::Test::TextFormula { u"=1=1"_s, u"VERDADERO"_s } },
            u"el precio no es un número"_s },
        { "price missing", { u"P5"_s, u"X"_s }, u"falta el precio"_s },
        { "price beyond the column", { u"P6"_s, u"X"_s, 1e13 }, u"el precio es demasiado grande"_s },
        { "bar code too long", { u"C1"_s, u"X"_s, 1.0, u"75000000000111"_s },
            u"el código de barras tiene más de 13 caracteres"_s },
        { "bar code of another product", { u"C2"_s, u"X"_s, 1.0, u"7500000000028"_s },
            u"el código de barras 7500000000028 también es del producto CON-CODIGO"_s },
        { "bar code given twice in the sheet", { u"C3"_s, u"X"_s, 1.0, 111.0 },
            u"el código de barras 111 también es del producto BUENO (renglón 2)"_s },
        { "stock is text", { u"S1"_s, u"X"_s, 1.0, {}, u"mucho"_s }, u"el inventario inicial no es un número"_s },
        { "stock is a date", { u"S2"_s, u"X"_s, 1.0, {}, QDate(2024, 1, 2) },
            u"el inventario inicial no es un número"_s },
        { "stock is a boolean", { u"S3"_s, u"X"_s, 1.0, {}, false }, u"el inventario inicial no es un número"_s },
        { "stock with five decimals", { u"S4"_s, u"X"_s, 1.0, {}, 1.23456 },
            u"el inventario inicial tiene más de 4 decimales"_s },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const ResultadoImportacion r = importa(libro({ bueno, c.renglon }));
        EXPECT_FALSE(r.cargado());
        EXPECT_TRUE(r.problemaArchivo.isEmpty());
        // The whole list is compared, so row 3 must give exactly one reason and row 2 none. A
        // price of 0.004, for example, is reported for its decimals and not also as a zero price.
        EXPECT_EQ(r.fallas, (std::vector<FallaRenglon> { { 3, c.motivo } }));
        // This also lets the cases run without a reset between them: each refused import leaves
        // the tables as the next case expects them.
        nadaEscrito();
    }
}

TEST_F(ImportacionProductosTest, AFormulaSavedWithoutItsResultIsAnEmptyCellNotADamagedFile)
{
    // Row 2 is valid and row 3 has a price formula with no stored result. The reason must be the
    // one for an empty cell, and row 2 must not be loaded either.
    const ResultadoImportacion sinPrecio = importa(libro({
        { u"F1"_s, u"X"_s, 5.0 },
        { u"F2"_s, u"X"_s, ::Test::UncalculatedFormula { u"=2*9.75"_s } },
    }));
    EXPECT_TRUE(sinPrecio.problemaArchivo.isEmpty()) << sinPrecio.problemaArchivo.toStdString();
    EXPECT_EQ(sinPrecio.fallas, (std::vector<FallaRenglon> { { 3, u"falta el precio"_s } }));
    nadaEscrito();

    const ResultadoImportacion r = importa(libro({
        { u"F3"_s, ::Test::UncalculatedFormula { u"=A2"_s }, 3.0, {}, ::Test::UncalculatedFormula { u"=1+1"_s } },
        // A result as the sheet shows it, not as the binary fraction stores it.
        { u"F4"_s, u"X"_s, ::Test::Formula { u"=1.1*3"_s, 1.1 * 3 }, {}, ::Test::Formula { u"=0.1+0.2"_s, 0.1 + 0.2 } },
    }));
    ASSERT_TRUE(r.cargado()) << r.problemaArchivo.toStdString()
                             << ImportacionProductos::mensajeFallas(r.fallas).toStdString();
    // Description and stock may be empty, so the kind of cell that got F2 refused as a price lets
    // F3 load.
    EXPECT_EQ(producto(u"F3"_s).value(0, u"DESCRIPCION"_s).toString(), QString());
    EXPECT_TRUE(entrada(u"F3"_s).isEmpty()) << "no stock without a value";
    // As doubles, 1.1 * 3 is 3.3000000000000004 or so and 0.1 + 0.2 is 0.30000000000000004. Taken
    // digit by digit they would exceed the limits of 2 and 4 decimals, so they have to be brought
    // to 3.3 and 0.3 before the decimals are judged.
    EXPECT_EQ(producto(u"F4"_s).value(0, u"PRECIO"_s).toDecimal(), dec("3.3"));
    EXPECT_EQ(entrada(u"F4"_s).value(0, u"CANTIDAD"_s).toDecimal(), dec("0.3"));
}

TEST_F(ImportacionProductosTest, EveryRefusedRowIsListedInRowOrder)
{
    // Row 4 is valid. Row 5 breaks three rules at once, with a reserved key, a description of 61
    // characters and a price that is text, so the list holds 1 + 1 + 3 = 5 failures.
    const ResultadoImportacion r = importa(libro({
        { u"A"_s, u"X"_s, -2.0 },
        { u"B"_s, u"X"_s, 1.0, u"7500000000011"_s },
        { u"C"_s, u"X"_s, 1.0 },
        { u"TIEMPODEDOMINO"_s, QString(61, u'D'), u"x"_s },
    }));
    ASSERT_EQ(r.fallas.size(), 5u);
    EXPECT_EQ(r.fallas[0].renglon, 2);
    EXPECT_EQ(r.fallas[1].renglon, 3);
    EXPECT_EQ(r.fallas[2].renglon, 5);
    EXPECT_EQ(r.fallas[4].renglon, 5);
    const QString mensaje = ImportacionProductos::mensajeFallas(r.fallas);
    EXPECT_TRUE(mensaje.startsWith(u"No se cargó ningún producto."_s));
    EXPECT_TRUE(mensaje.contains(u"\nRenglón 3: el código de barras 7500000000011 también es del producto REF1"_s));
    // With a limit of 2 the message lists two failures and sums up the other 5 - 2 = 3.
    EXPECT_TRUE(ImportacionProductos::mensajeFallas(r.fallas, 2).endsWith(u"\n... y 3 más"_s));
    nadaEscrito();
}

TEST_F(ImportacionProductosTest, ABarCodeMayMoveToAnotherProductWhenItsOwnerGetsANewOne)
{
    // Row 2 takes the code that REF1 still has in the database, and REF1 gives it up only in row
    // 3. Clashes must therefore be judged by the codes as they stand after the whole workbook;
    // judged row by row, row 2 would be refused.
    const ResultadoImportacion r = importa(libro({
        { u"NUEVO"_s, u"X"_s, 1.0, u"7500000000011"_s },
        { u"REF1"_s, u"REFRESCO"_s, 10.0, u"7500000000035"_s },
    }));
    ASSERT_TRUE(r.cargado()) << ImportacionProductos::mensajeFallas(r.fallas).toStdString();
    EXPECT_EQ(producto(u"NUEVO"_s).value(0, u"CODIGO"_s).toString(), u"7500000000011"_s);
    EXPECT_EQ(producto(u"REF1"_s).value(0, u"CODIGO"_s).toString(), u"7500000000035"_s);
}

TEST_F(ImportacionProductosTest, TheSameWorkbookTwiceUpdatesCreatesNothingAndReplacesTheInitialStock)
{
    SheetRows renglones;
    for (int i = 1; i <= 5000; ++i) {
        // Keys run from P00001 to P05000, so they share the prefix P0 that is counted below. The
        // stock i % 7 goes from 0 to 6 and is 0 at the multiples of 7.
        renglones.push_back({ u"P%1"_s.arg(i, 5, 10, QChar(u'0')), u"PRODUCTO %1"_s.arg(i), 10 + i / 100.0,
            QString::number(7700000000000LL + i), double(i % 7) });
    }
    const QString ruta = libro(renglones);
    // In whole numbers 5000 / 7 is 714, the rows with stock 0 that get no entry, which leaves
    // 4286.
    const int conInventario = 5000 - 5000 / 7;

    const ResultadoImportacion primera = importa(ruta);
    ASSERT_TRUE(primera.cargado());
    EXPECT_EQ(primera.creados, 5000);
    EXPECT_EQ(primera.entradas, conInventario);
    // Kept from before the second import as the reference. The 714 full cycles of 0 to 6 add up to
    // 14994 and the last two rows bring 1 and 2, so it is 14997.
    const Fb::Decimal totalEntradas
        = s_db->datos().selectValue(u"Select Sum(CANTIDAD) From MOV_INVENTARIO"_s).toDecimal();

    const ResultadoImportacion segunda = importa(ruta);
    ASSERT_TRUE(segunda.cargado());
    EXPECT_EQ(segunda.creados, 0);
    EXPECT_EQ(segunda.actualizados, 5000);
    EXPECT_EQ(cuenta(s_db->cata(), u"PRODUCTOS Where CLAVE Starting With 'P0'"_s), 5000);
    EXPECT_EQ(cuenta(s_db->datos(), u"INVENTARIO"_s), 5000);
    EXPECT_EQ(cuenta(s_db->datos(), u"MOV_INVENTARIO"_s), conInventario);
    EXPECT_EQ(s_db->datos().selectValue(u"Select Sum(CANTIDAD) From MOV_INVENTARIO"_s).toDecimal(), totalEntradas);
    EXPECT_EQ(s_db->datos().selectValue(u"Select Sum(SALDO) From INV_SALDOS(Null)"_s).toDecimal(), totalEntradas)
        << "the balances are not counted twice";
    // 4997 is 7 * 713 + 6, hence a stock of 6; the price is 10 + 49.97.
    EXPECT_EQ(saldo(u"P04997"_s), dec("6"));
    EXPECT_EQ(producto(u"P04997"_s).value(0, u"PRECIO"_s).toDecimal(), dec("59.97"));

    // A new quantity replaces the entry's: the balance follows the new figure, not the sum.
    ASSERT_TRUE(importa(libro({ { u"P04997"_s, u"PRODUCTO 4997"_s, 59.97, {}, 2.0 } }, u"otra.xlsx"_s)).cargado());
    EXPECT_EQ(entrada(u"P04997"_s).value(0, u"CANTIDAD"_s).toDecimal(), dec("2"));
    EXPECT_EQ(saldo(u"P04997"_s), dec("2"));
}

TEST_F(ImportacionProductosTest, AHeadingsOnlyWorkbookLoadsNothing)
{
    const ResultadoImportacion r = importa(libro({}));
    EXPECT_TRUE(r.cargado());
    // The headings row is counted, so a load without products reports 1 row and still passes as
    // loaded.
    EXPECT_EQ(r.renglones, 1);
    EXPECT_EQ(r.creados + r.actualizados, 0);
    nadaEscrito();
}

TEST_F(ImportacionProductosTest, AFileThatIsNoReadableWorkbookGetsItsOwnMessage)
{
    // Puts raw bytes under a workbook name and returns the full path. The file is closed when f
    // goes out of scope, before the importer opens it.
    auto escribe = [this](const QString &nombre, const QByteArray &contenido) {
        QFile f(m_dir.filePath(nombre));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return f.fileName();
    };
    QFile bueno(libro({ { u"A"_s, u"X"_s, 1.0 } }));
    ASSERT_TRUE(bueno.open(QIODevice::ReadOnly));
    const QByteArray bytes = bueno.readAll();
    // What a password-protected .xlsx is: a compound file holding the encrypted package.
    QByteArray protegido("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    protegido.append(QByteArray(504, '\0'));
    // Writes the name as UTF-16LE, the way compound files store the names in their directory: each
    // ASCII letter is followed by a zero byte.
    for (const char c : QByteArrayLiteral("EncryptedPackage")) {
        protegido.append(c);
        protegido.append('\0');
    }

    // The content decides and not the extension: lista.xls is plain text and is refused as no
    // workbook. cortado.xlsx still begins like one but has lost its last 200 bytes, and a zip
    // archive keeps its directory at the end, so it is reported as damaged.
    const struct
    {
        const char *caso;
        QString ruta;
        QString mensaje;
    } casos[] = {
        { "empty", escribe(u"vacio.xlsx"_s, {}), u"El archivo de excel vacio.xlsx está vacío"_s },
        { "text", escribe(u"lista.xls"_s, "Clave;Precio\n"),
            u"El archivo lista.xls no es un libro de Excel (.xlsx o .xls)"_s },
        { "damaged", escribe(u"cortado.xlsx"_s, bytes.left(bytes.size() - 200)),
            u"El archivo de excel cortado.xlsx está dañado y no se pudo leer"_s },
        { "password", escribe(u"protegido.xlsx"_s, protegido),
            u"El archivo de excel protegido.xlsx está protegido con contraseña; guárdelo sin contraseña y cárguelo de "
            "nuevo"_s },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const ResultadoImportacion r = importa(c.ruta);
        EXPECT_EQ(r.problemaArchivo, c.mensaje);
        EXPECT_FALSE(r.cargado());
        nadaEscrito();
    }
}

TEST_F(ImportacionProductosTest, LoadsAnExcel97Workbook)
{
    // A ready .xls from the test data folder, since libro writes only .xlsx.
    const ResultadoImportacion r
        = importa(QStringLiteral(ZORVEL_TEST_DATA_DIR) + u"/ProductsSheetWithTextNumbersFormulasDateAndBlankKey.xls"_s);
    ASSERT_TRUE(r.cargado()) << ImportacionProductos::mensajeFallas(r.fallas).toStdString();
    EXPECT_EQ(r.renglones, 8);
    EXPECT_EQ(r.creados, 6);
    EXPECT_EQ(producto(u"1001"_s).value(0, u"CODIGO"_s).toString(), u"7501055363057"_s);
    EXPECT_EQ(producto(u"1001"_s).value(0, u"PRECIO"_s).toDecimal(), dec("12.5"));
    EXPECT_EQ(producto(u"PAPAS"_s).value(0, u"PRECIO"_s).toDecimal(), dec("19.5")) << "a formula's result";
    EXPECT_EQ(entrada(u"PAPAS"_s).value(0, u"CANTIDAD"_s).toDecimal(), dec("24"));
    // A date in the description becomes day/month/year text, whereas a date given as a price is
    // refused.
    EXPECT_EQ(producto(u"CAFE"_s).value(0, u"DESCRIPCION"_s).toString(), u"15/03/2024"_s);
    EXPECT_EQ(producto(u"LIMON"_s).value(0, u"DESCRIPCION"_s).toString(), u"VERDADERO"_s);
    EXPECT_EQ(producto(u"FORMULA"_s).value(0, u"DESCRIPCION"_s).toString(), u"CLAVE POR FORMULA"_s);
    EXPECT_EQ(entrada(u"X100"_s).value(0, u"CANTIDAD"_s).toDecimal(), dec("24"));
}

TEST_F(ImportacionProductosTest, ADatabaseFailureHalfWayLeavesBothDatabasesAsTheyWere)
{
    // A pair of its own: the failure is a trigger of the test's.
    ::Test::TestDatabases db;
    reinicia(db);
    {
        const auto dueno = db.connectDatosAsOwner();
        // Inserting an entry for FALLA divides by zero, which Firebird raises as an error. The
        // connection is the owner's because creating a trigger on a table needs rights over it,
        // and it is closed before the import begins.
        dueno->execute(u"Create Trigger ZV_FALLA For MOV_INVENTARIO Before Insert As Begin "
                       "If (New.CLAVE = 'FALLA') Then New.CANTIDAD = 1 / 0; End"_s);
        dueno->close();
    }
    SheetRows renglones;
    for (int i = 1; i <= 120; ++i)
        renglones.push_back({ u"Q%1"_s.arg(i), u"X"_s, 1.0, {}, 1.0 });
    // A change to a known product joins the 120 new ones ahead of the failing row, so the rollback
    // has to undo both inserts and an update.
    renglones.push_back({ u"REF1"_s, u"CAMBIADO"_s, 1.0, {}, 1.0 });
    renglones.push_back({ u"FALLA"_s, u"X"_s, 1.0, {}, 1.0 });
    // A database error leaves importa as an exception; problemaArchivo and fallas are for trouble
    // with the workbook.
    EXPECT_THROW(importa(libro(renglones), db), Fb::Error);
    EXPECT_EQ(db.cata().selectValue(u"Select Count(*) From PRODUCTOS Where CLAVE Starting With 'Q'"_s).toInt(), 0);
    EXPECT_EQ(db.cata().selectValue(u"Select DESCRIPCION From PRODUCTOS Where CLAVE = 'REF1'"_s).toString(),
        u"REFRESCO VIEJO"_s);
    EXPECT_EQ(db.datos().selectValue(u"Select Count(*) From INVENTARIO"_s).toInt(), 0);
    EXPECT_EQ(db.datos().selectValue(u"Select Count(*) From MOV_INVENTARIO"_s).toInt(), 0);
}

// The station that imports dies at each step of the commit; after the recovery the workbook is
// loaded whole (products, stock rows and initial-stock entries) or not at all.
TEST_F(ImportacionProductosTest, AStationDyingInTheCommitLeavesAllOfTheWorkbookOrNothing)
{
    struct Paso
    {
        const char *nombre;
        // Whether the workbook must be there after the recovery. With one database prepared the
        // other may never have got that far, so the work is undone; with both prepared, or one
        // already committed, it is completed.
        bool queda;
    };
    SheetRows renglones;
    for (int i = 1; i <= 60; ++i)
        renglones.push_back({ u"M%1"_s.arg(i), u"X"_s, 1.0, {}, 2.0 });
    const QString ruta = libro(renglones);
    // On Linux this link leads to the running test binary, so the helper program is looked for in
    // the same folder, whatever the current directory is.
    const QString programa = QFileInfo(u"/proc/self/exe"_s).canonicalPath() + u"/backoffice_importa_muere"_s;
    for (const Paso &paso :
        { Paso { "first-prepared", false }, Paso { "both-prepared", true }, Paso { "first-committed", true } }) {
        SCOPED_TRACE(paso.nombre);
        // Without this, the M products of an earlier step would still be there and could pass for
        // a load by the next one.
        reinicia(*s_db);
        QProcess estacion;
        estacion.start(
            programa, { s_db->cataDatabase(), s_db->datosDatabase(), QString::fromLatin1(paso.nombre), ruta });
        ASSERT_TRUE(estacion.waitForFinished(120000));
        // The helper ends with 0 only from inside the commit hook; an import that runs to its end
        // or fails with Fb::Error gives 1.
        ASSERT_EQ(estacion.exitCode(), 0) << estacion.readAllStandardError().toStdString();
        const auto enLimbo
            = [] { return Fb::limboTransactions(s_db->cata()).size() + Fb::limboTransactions(s_db->datos()).size(); };
        // The server can take a moment to notice that the client is gone, so this polls for up to
        // 500 * 10 ms = 5 seconds until a transaction shows up in limbo.
        for (int i = 0; i < 500 && enLimbo() == 0; ++i)
            QThread::msleep(10);
        ASSERT_GT(enLimbo(), 0u);
        EXPECT_EQ(ResuelvePendientes(s_db->cata(), s_db->datos()), std::nullopt);
        EXPECT_EQ(enLimbo(), 0u);
        if (!paso.queda) {
            nadaEscrito();
            continue;
        }
        // Each of the 60 rows carries a stock of 2, so it must appear once in each of the three
        // tables; any other figure means a workbook loaded in part.
        EXPECT_EQ(cuenta(s_db->cata(), u"PRODUCTOS Where CLAVE Starting With 'M'"_s), 60);
        EXPECT_EQ(cuenta(s_db->datos(), u"INVENTARIO Where CLAVE Starting With 'M'"_s), 60);
        EXPECT_EQ(cuenta(s_db->datos(), u"MOV_INVENTARIO Where CONCEPTO = 'INVENTARIO INICIAL'"_s), 60);
    }
}

TEST(ImportacionRutaTest, APathBetweenQuotesLosesThem)
{
    // The outer quotes go and the space inside stays; a path without quotes comes back unchanged.
    EXPECT_EQ(ImportacionProductos::sinComillas(u"\"/tmp/mis productos.xlsx\""_s), u"/tmp/mis productos.xlsx"_s);
    EXPECT_EQ(ImportacionProductos::sinComillas(u"/tmp/a.xlsx"_s), u"/tmp/a.xlsx"_s);
}
