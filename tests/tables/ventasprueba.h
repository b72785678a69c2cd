/*
 * Test fixture that puts a small, known stock catalogue on top of the charge fixture, with helpers
 * to write sales and read back their effect on stock. SetUp empties the stock tables and recipes
 * before adding its products, so balances and movements come from what the test itself does. A
 * test typically writes a header with cabecera(), adds lines with linea(), runs the code under
 * test and then checks existencia(), entrada() or filas(). Quantities and amounts are passed as
 * text and turned into decimals, which avoids binary rounding.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>

#include "tests/tables/ventacobro.h"

namespace TestVentas {

using TestCobro::dec;

/// Sales over a fresh pair with stock: REFRESCO (storable, 20), LIMON (storable material),
/// MOJITO (not storable, 50; today's recipe 0.5 LIMON), CERV01 (not storable, 20) and the time
/// products; no stock rows or movements.
class ConInventario : public TestCobro::VentaPorCobrar
{
protected:
    void SetUp() override
    {
        // The base runs first because the connections and the clock used here belong to it.
        VentaPorCobrar::SetUp();
        Fb::Connection &d = s_db->datos();
        for (const char16_t *tabla : { u"MOV_INVENTARIO", u"INVENTARIO", u"INV_PENDIENTE", u"INV_ACUMULADO" })
            d.execute(QStringLiteral("Delete From ") + QString::fromUtf16(tabla));
        Fb::Connection &c = s_db->cata();
        // Clears every recipe, so the MOJITO one added below is the only one in force.
        c.execute(QStringLiteral("Delete From MAT_PROD"));
        c.execute(QStringLiteral("Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                                 "('REFRESCO', 'REFRESCO COLA', 20, 'S', 'S')"));
        c.execute(QStringLiteral("Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                                 "('LIMON', 'LIMON', 2, 'S', 'N')"));
        c.execute(QStringLiteral("Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                                 "('MOJITO', 'MOJITO', 50, 'N', 'S')"));
        c.execute(QStringLiteral(
            "Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) Values ('MOJITO', 'LIMON', 0.5, 'N')"));
    }

    /// A sale header in state `flg` without lines.
    void cabecera(int folio, int flg, const char *propina = "0")
    {
        // Both date columns take the same value, one hour (3600 s) before the test clock, so the
        // sale's age does not depend on when the test runs.
        s_db->datos().execute(QStringLiteral("Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, "
                                             "FECHA_HORA, PROPINA) Values (:F, :FLG, 2, 'S', :A, :A, :P)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("FLG"), flg },
                { QStringLiteral("A"), m_reloj.ahora.addSecs(-3600) }, { QStringLiteral("P"), dec(propina) } });
    }
    /// A line; `inicio`/`fin` only for time lines.
    void linea(int folio, int conse, const char *producto, const char *cantidad, const char *total,
        QDateTime inicio = {}, QDateTime fin = {})
    {
        // `total` is bound to PRECIO as well as TOTAL, so a line of quantity 2 and total 100
        // stores a PRECIO of 100, not 50. Discounts are zero.
        s_db->datos().execute(QStringLiteral("Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, "
                                             "TOTAL, DTOS, PORC_DTOS, FEC_INI, FEC_FIN) "
                                             "Values (:F, :C, :P, :Q, :T, :T, 0, 0, :I, :FIN)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("C"), conse },
                { QStringLiteral("P"), QString::fromLatin1(producto) }, { QStringLiteral("Q"), dec(cantidad) },
                { QStringLiteral("T"), dec(total) },
                { QStringLiteral("I"), inicio.isValid() ? Fb::Value(inicio) : Fb::Value() },
                { QStringLiteral("FIN"), fin.isValid() ? Fb::Value(fin) : Fb::Value() } });
    }
    /// A product's balance (exits of the lines, movements).
    Fb::Decimal existencia(const char *clave)
    {
        // A null balance is read as 0, so a test cannot tell the two apart here.
        return s_db->datos()
            .selectValue(QStringLiteral("Select SALDO From INV_CALCULA(:K)"),
                { { QStringLiteral("K"), QString::fromLatin1(clave) } })
            .toDecimalOr(Fb::Decimal::fromInt(0));
    }
    /// The entry movement of a product under a concept; nullopt when there is none.
    std::optional<Fb::Decimal> entrada(const char *clave, const QString &concepto)
    {
        // Only rows with MOV = '1' count. There is no ordering and just the first row is read, so
        // this suits one entry per product and concept.
        const Fb::RowSet r = s_db->datos().select(
            QStringLiteral("Select CANTIDAD From MOV_INVENTARIO Where CLAVE = :K And MOV = '1' And CONCEPTO = :C"),
            { { QStringLiteral("K"), QString::fromLatin1(clave) }, { QStringLiteral("C"), concepto } });
        // No row gives nullopt, which keeps a missing movement distinct from one with quantity 0.
        if (r.isEmpty())
            return std::nullopt;
        return r.value(0, QStringLiteral("CANTIDAD")).toDecimal();
    }
    int filas(const char *tabla)
    {
        // The table name is joined into the text because SQL parameters can stand for values, not
        // for identifiers.
        return static_cast<int>(
            s_db->datos().selectValue(QStringLiteral("Select Count(*) From ") + QString::fromLatin1(tabla)).toInt());
    }
};

} // namespace TestVentas
