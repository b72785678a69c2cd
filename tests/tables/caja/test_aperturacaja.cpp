/*
 * Checks opening the cash against a test database that the whole suite shares. Each test starts
 * from a closed cash, calls AbreCaja with a float and a cashier, and reads the parameter row back
 * to see what was stored or left alone. CajaAbierta is checked as a three-way answer: open,
 * closed, or no value when the row is not found.
 */
#include "tables/caja/aperturacaja.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/principal/caja.h"
#include "platform/fb/connection.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

class AperturaCajaTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // The suite keeps one database, so each test puts these columns back. Clave is not among
        // them: a test that changes it must restore it itself.
        cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N', EFECTIVO = 0, CAJERO = Null, MESAS = 12"_s);
    }
    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::RowSet parametros()
    {
        return cata().select(u"Select EFECTIVO, CAJERO, CAJA_ABIERTA, MESAS From Parametros Where Clave = '1'"_s);
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
};

std::unique_ptr<::Test::TestDatabases> AperturaCajaTest::s_db;

TEST_F(AperturaCajaTest, OpensOnceAndRefusesASecondOpening)
{
    EXPECT_EQ(CajaAbierta(cata()), std::optional<bool>(false));
    EXPECT_EQ(AbreCaja(cata(), Fb::money(150050), 2), ResultadoApertura::Abierta);
    Fb::RowSet p = parametros();
    EXPECT_EQ(p.value(0, u"EFECTIVO"_s).toMoney(), Fb::money(150050));
    EXPECT_EQ(p.value(0, u"CAJERO"_s).toInt(), 2);
    EXPECT_EQ(p.value(0, u"CAJA_ABIERTA"_s).toString(), u"S"_s);
    EXPECT_EQ(p.value(0, u"MESAS"_s).toInt(), 12) << "no other column is touched";
    EXPECT_EQ(CajaAbierta(cata()), std::optional<bool>(true));

    // A second station that still saw the cash closed.
    EXPECT_EQ(AbreCaja(cata(), Fb::money(100), 5), ResultadoApertura::YaAbierta);
    // A RowSet holds the rows as they were read, so the row is selected again to see whether the
    // second call overwrote 1500.50 and cashier 2.
    p = parametros();
    EXPECT_EQ(p.value(0, u"EFECTIVO"_s).toMoney(), Fb::money(150050));
    EXPECT_EQ(p.value(0, u"CAJERO"_s).toInt(), 2);
}

TEST_F(AperturaCajaTest, FloatOfZeroOpensANegativeOneIsRefused)
{
    // Amounts are in hundredths, so this is -1.00. The refusal must also leave the cash closed,
    // which lets the zero float open it below.
    EXPECT_EQ(AbreCaja(cata(), Fb::money(-100), 1), ResultadoApertura::EfectivoNegativo);
    EXPECT_EQ(parametros().value(0, u"CAJA_ABIERTA"_s).toString(), u"N"_s);

    EXPECT_EQ(AbreCaja(cata(), Fb::money(0), 1), ResultadoApertura::Abierta);
    EXPECT_EQ(parametros().value(0, u"EFECTIVO"_s).toMoney(), Fb::money(0));
}

TEST_F(AperturaCajaTest, NullStateCountsAsClosedAndAMissingRowIsReported)
{
    cata().execute(u"Update Parametros Set CAJA_ABIERTA = Null"_s);
    EXPECT_EQ(AbreCaja(cata(), Fb::money(1000), 1), ResultadoApertura::Abierta);

    // The row is looked up by Clave = '1', so renaming the key makes it missing without deleting
    // its data.
    cata().execute(u"Update Parametros Set Clave = '9'"_s);
    EXPECT_EQ(CajaAbierta(cata()), std::nullopt);
    EXPECT_EQ(AbreCaja(cata(), Fb::money(1000), 1), ResultadoApertura::SinParametros);
    // SetUp updates columns but not the key, so without this line later tests would find no
    // parameter row.
    cata().execute(u"Update Parametros Set Clave = '1'"_s);
}
