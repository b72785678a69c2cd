/*
 * Builds the database state that charging tests start from. A suite owns one pair of test
 * databases through a static pointer, so rows written by one test are still there for the next,
 * and SetUp has to clear and seed them again each time. SetUp also points m_services at those
 * connections and at the fixture's own clock, messages and values, which a test can change before
 * it calls the code under test. Tests then add sales with venta and read the outcome back with
 * ventaCol, cuenta and puntos.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QDateTime>

#include "core/services.h"
#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/sys/clock.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/tables/pruebacomun.h"

namespace TestCobro {

using PruebaComun::dec;
using PruebaComun::RelojFijo;

/// Sales waiting to be charged over a fresh pair: customers 0 (general public), 1 (30 days of
/// credit, 120 points), 2 (15 days), 3 (no credit, host 1); waiters 1 and 2; payment forms 1
/// cash, 2 card (asks an observation), 3 credit, 4 vouchers; one point per 100 of sale.
class VentaPorCobrar : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    // Deletes before it inserts, so a test can call it again inside a loop to start over with the
    // same rows. It does not put m_reloj or m_mensajes back.
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, which would otherwise
        // dereference a null s_db.
        ASSERT_TRUE(s_db) << "no test databases";
        m_valores.gDecimales = QStringLiteral("S");
        m_valores.gNumDecimales = 2;
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.clock = &m_reloj;
        Fb::Connection &d = s_db->datos();
        // VENTAS goes last, after tables such as PART_VENTAS whose rows refer to it by FOLIO.
        for (const char16_t *tabla : { u"FP_VENTAS", u"COBRANZA", u"CXC", u"PART_VENTAS", u"VENTAS" })
            d.execute(QStringLiteral("Delete From ") + QString::fromUtf16(tabla));
        Fb::Connection &c = s_db->cata();
        c.execute(QStringLiteral("Update PARAMETROS Set MONTO_PUNTO = 100, SEL_IMP = 'N', DECIMALES = 'S'"));
        // Customer 0 is kept and only has its points zeroed; the others are written anew, so
        // balances moved by an earlier test return to 120 and 0.
        c.execute(QStringLiteral("Delete From CLIENTES Where CLAVE <> 0"));
        c.execute(QStringLiteral("Update CLIENTES Set PUNTOS = 0 Where CLAVE = 0"));
        c.execute(QStringLiteral("Insert Into CLIENTES (CLAVE, NOMBRE, DIAS_CREDITO, PUNTOS, ANFITRION) Values "
                                 "(1, 'CLUB DEPORTIVO', 30, 120, Null)"));
        c.execute(QStringLiteral("Insert Into CLIENTES (CLAVE, NOMBRE, DIAS_CREDITO, PUNTOS, ANFITRION) Values "
                                 "(2, 'ANA HERRERA', 15, 0, Null)"));
        c.execute(QStringLiteral("Insert Into CLIENTES (CLAVE, NOMBRE, DIAS_CREDITO, PUNTOS, ANFITRION) Values "
                                 "(3, 'LUIS CRUZ', 0, 0, 1)"));
        c.execute(QStringLiteral("Delete From MESEROS"));
        c.execute(QStringLiteral("Insert Into MESEROS (CLAVE, NOMBRE) Values (1, 'JUAN PEREZ')"));
        c.execute(QStringLiteral("Insert Into MESEROS (CLAVE, NOMBRE) Values (2, 'MARIA GONZALEZ')"));
        // Forms 1 to 3 must already be in the database; only 4 is written here.
        c.execute(QStringLiteral("Delete From FORMAS_PAGO Where CLAVE > 3"));
        c.execute(
            QStringLiteral("Insert Into FORMAS_PAGO (CLAVE, FORMA_DE_PAGO, OBS, DEVO) Values (4, 'VALES', 'N', 'S')"));
        // The TIEMPO products are kept because venta writes its time lines with TIEMPODEZORVEL.
        c.execute(QStringLiteral("Delete From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"));
        c.execute(QStringLiteral("Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                                 "('CERV01', 'CERVEZA CLARA', 20, 'N', 'S')"));
    }

    /// A sale waiting to be charged (FLG 1) with one line per amount; `tiempo` lines are billiard time.
    void venta(int folio, std::initializer_list<std::pair<const char *, bool>> lineas, int mesero = 0,
        const char *propina = "0", int personas = 0)
    {
        Fb::Connection &d = s_db->datos();
        // :A fills both date columns with one hour before the test clock.
        d.execute(QStringLiteral("Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, MESERO, "
                                 "PROPINA, PERSONAS) Values (:F, 1, 4, 'S', :A, :A, :M, :P, :PE)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("A"), m_reloj.ahora.addSecs(-3600) },
                { QStringLiteral("M"), mesero }, { QStringLiteral("P"), dec(propina) },
                { QStringLiteral("PE"), personas } });
        int conse = 0;
        for (const auto &[total, tiempo] : lineas) {
            ++conse;
            // Quantity is fixed at 1, so the amount serves as both price and total: "90" gives
            // PRECIO 90 and TOTAL 90 with no discount.
            d.execute(QStringLiteral("Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS, "
                                     "PORC_DTOS) Values (:F, :C, :P, 1, :T, :T, 0, 0)"),
                { { QStringLiteral("F"), folio }, { QStringLiteral("C"), conse },
                    { QStringLiteral("P"), tiempo ? QStringLiteral("TIEMPODEZORVEL") : QStringLiteral("CERV01") },
                    { QStringLiteral("T"), dec(total) } });
        }
    }

    // The column name is spliced into the SQL text, so pass a literal; only the folio is bound.
    Fb::Value ventaCol(int folio, const char *col)
    {
        return s_db->datos().selectValue(
            QStringLiteral("Select ") + QString::fromLatin1(col) + QStringLiteral(" From VENTAS Where FOLIO = :F"),
            { { QStringLiteral("F"), folio } });
    }
    int cuenta(const char *tabla, int folio)
    {
        return static_cast<int>(s_db->datos()
                                    .selectValue(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(tabla)
                                            + QStringLiteral(" Where FOLIO = :F"),
                                        { { QStringLiteral("F"), folio } })
                                    .toInt());
    }
    Fb::Decimal puntos(int cliente)
    {
        return s_db->cata()
            .selectValue(
                QStringLiteral("Select PUNTOS From CLIENTES Where CLAVE = :C"), { { QStringLiteral("C"), cliente } })
            .toMoneyOr(Fb::money(0));
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    ::Test::ScriptedMessages m_mensajes;
    // Holds pointers to the members above; being declared after them, it is destroyed before them.
    Services m_services;
};

} // namespace TestCobro
