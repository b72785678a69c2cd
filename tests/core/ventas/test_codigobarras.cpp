/*
 * Looks up products by bar code in a real test catalogue through BuscaCodigoBarras and checks the
 * product found or the message given. The database is opened once for the suite, while the sample
 * products are written anew before each test. One table of cases then covers the search mode,
 * shared codes, missing prices and codes that match nothing.
 */
#include "core/ventas/codigobarras.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class CodigoBarras : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // The database outlives each test, so earlier samples go first; the CB- prefix keeps the
        // deletion to this suite's own products.
        cata().execute(u"Delete From Productos Where CLAVE Starting With 'CB-'"_s);
        producto(u"CB-REFRESCO"_s, u"7501234567890"_s, u"N"_s, u"18.50"_s);
        producto(u"CB-CERVEZA"_s, u"ABC_123"_s, u"S"_s, u"35.00"_s);
        // Two products with one code: the lower key is taken, whatever order the server reads.
        producto(u"CB-Z-DOBLE"_s, u"111"_s, u"S"_s, u"1.00"_s);
        producto(u"CB-A-DOBLE"_s, u"111"_s, u"S"_s, u"2.00"_s);
        producto(u"CB-SINPRECIO"_s, u"222"_s, u"S"_s, QString());
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    // The key doubles as the description, so :C is bound once and used twice. A null price string
    // stores a product without a price.
    static void producto(const QString &clave, const QString &codigo, const QString &almacenable, const QString &precio)
    {
        cata().execute(u"Insert Into Productos (CLAVE, DESCRIPCION, CODIGO, ALMACENABLE, PRECIO) "
                       u"Values (:C, :C, :COD, :A, Cast(:P As Numeric(15, 2)))"_s,
            { { u"C"_s, clave }, { u"COD"_s, codigo }, { u"A"_s, almacenable }, { u"P"_s, precio } });
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
};

TEST_F(CodigoBarras, FindsTheProductOrGivesTheMessage)
{
    // Prices are given in cents: Fb::money(1850) is 18.50. The over-long code has 14 digits, one
    // more than the 13-digit code that fits. A price in a not-found row is not looked at.
    const struct
    {
        const char *nombre;
        QString codigo;
        BusquedaCodigo busqueda;
        QString clave; ///< empty: not found
        Fb::Decimal precio;
    } casos[] = {
        { "sale windows take any product", u"7501234567890"_s, BusquedaCodigo::CualquierProducto, u"CB-REFRESCO"_s,
            Fb::money(1850) },
        { "stock windows only storable ones", u"7501234567890"_s, BusquedaCodigo::SoloAlmacenables, QString(),
            Fb::money(0) },
        { "storable product in a stock window", u"ABC_123"_s, BusquedaCodigo::SoloAlmacenables, u"CB-CERVEZA"_s,
            Fb::money(3500) },
        { "shared code: the lowest key", u"111"_s, BusquedaCodigo::CualquierProducto, u"CB-A-DOBLE"_s, Fb::money(200) },
        { "no price reads as 0", u"222"_s, BusquedaCodigo::CualquierProducto, u"CB-SINPRECIO"_s, Fb::money(0) },
        { "unknown code", u"999"_s, BusquedaCodigo::CualquierProducto, QString(), Fb::money(0) },
        { "a code with a quote is only a value", u"1' Or '1'='1"_s, BusquedaCodigo::CualquierProducto, QString(),
            Fb::money(0) },
        { "longer than the column", u"75012345678901"_s, BusquedaCodigo::CualquierProducto, QString(), Fb::money(0) },
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const ResultadoCodigo r = BuscaCodigoBarras(cata(), c.codigo, c.busqueda);
        if (c.clave.isEmpty()) {
            EXPECT_FALSE(r.producto.has_value());
            // A product that exists but is not storable gets the same message as an unknown code,
            // and the code is repeated in it exactly as it was typed.
            EXPECT_EQ(r.mensaje, u"No existe el codigo de barras "_s + c.codigo);
            continue;
        }
        // Stops the test on an empty result, since the next lines dereference it.
        ASSERT_TRUE(r.producto.has_value()) << r.mensaje.toStdString();
        EXPECT_EQ(r.producto->clave, c.clave);
        EXPECT_EQ(r.producto->precio, c.precio);
        EXPECT_TRUE(r.mensaje.isEmpty());
    }
}

} // namespace
