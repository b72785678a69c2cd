#pragma once

#include <memory>

#include <QString>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "tests/support/testdatabases.h"

// What the cash desk's tests share, with and without its windows.
namespace PruebaCaja {

/// One pair of databases per suite with cashier 1 "LAURA MENDEZ"; each test starts with no sales,
/// cuts or expenses and the cash open with 500 in the drawer.
class CajaAbierta : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        s_db->cata().execute(QStringLiteral("Insert Into Cajeros (CLAVE, NOMBRE) Values (1, 'LAURA MENDEZ')"));
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        for (const char16_t *tabla : { u"Part_Ventas", u"Ventas", u"Fp_Ventas", u"Cortes", u"Fp_Cortes", u"Cortes_Z",
                 u"Fp_Cortes_Z", u"Gastos_Ing" })
            datos().execute(QStringLiteral("Delete From ") + QString::fromUtf16(tabla));
        abre(Fb::money(50000));
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }
    /// The cash open by cashier 1 with `efectivo` in the drawer.
    static void abre(const Fb::Decimal &efectivo)
    {
        cata().execute(QStringLiteral("Update Parametros Set CAJA_ABIERTA = 'S', EFECTIVO = :E, CAJERO = 1"),
            { { QStringLiteral("E"), efectivo } });
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
};

} // namespace PruebaCaja
