/*
 * Gives the tests of the table screens a ready billiard hall: a pair of test databases, filled
 * once per suite, and a set of services wired to them. Before each test the sales are emptied, the
 * cash is opened again and the service pointers are set to the fixture's own clock, messages,
 * values and rights. A test then writes rows directly with the static helpers, runs the code under
 * test with m_services, and reads the result back by folio. What a test changes in the catalogue
 * stays for the next one, except the open-cash flag, which is restored.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QDateTime>

#include "core/derechos/rightstree.h"
#include "core/services.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "tables/tiempo/calculatiempo.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

namespace TestMesas {

// Time stands still until a test assigns `ahora`, so stored times can be compared for equality.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora { QDate(2026, 3, 1), QTime(11, 5), Qt::UTC };
};

// Builds the fixed-width table list stored in Parametros: each entry two characters, blanks up to
// CAMPOS_LISTA_MESAS entries, and a comma after the last one too. For 3 and 7 the text starts " 3,
// 7,  ,". Callers pad one-digit numbers themselves; a longer list is not cut.
inline QString casillas(const QStringList &numeros)
{
    QStringList todas = numeros;
    while (todas.size() < CAMPOS_LISTA_MESAS)
        todas << QStringLiteral("  ");
    return todas.join(u',') + u',';
}

/// A hall of 12 tables, 3 and 7 domino, the rest billiard, at 120 an hour all day, no minimum;
/// the cash open; waiters 1 and 2. The user holds "Especiales" and the right to open and close
/// tables unless a test takes the rights away.
class SalonMesas : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &c = s_db->cata();
        // Existing bands go first, so the two rows below are the whole price list.
        c.execute(QStringLiteral("Delete From Precio_Hora"));
        c.execute(QStringLiteral("Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                                 "Values ('1', 0, 0, 2359, 120)"));
        // A different price from type '1', so an amount worked out with the wrong type shows up as
        // 60 instead of 120 for an hour.
        c.execute(QStringLiteral("Insert Into Precio_Hora (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                                 "Values ('3', 0, 0, 2359, 60)"));
        // :C is bound once and fills both MESAS_CARAM and MESAS_PLUS with an all-blank list; only
        // the domino list names tables.
        c.execute(QStringLiteral("Update Parametros Set MESAS = 12, MESAS_CARAM = :C, MESAS_DOMINO = :D, "
                                 "MESAS_PLUS = :C, MINUTO_MIN = 0, MINUTO_MIN_DOMINO = 0, CORTE_TIEMPO = 'N', "
                                 "REDONDEO_ALZA = 'N', DECIMALES = 'S' Where Clave = '1'"),
            { { QStringLiteral("C"), casillas({}) },
                { QStringLiteral("D"), casillas({ QStringLiteral(" 3"), QStringLiteral(" 7") }) } });
        c.execute(QStringLiteral("Delete From MESEROS"));
        c.execute(QStringLiteral("Insert Into MESEROS (CLAVE, NOMBRE) Values (1, 'JUAN PEREZ')"));
        c.execute(QStringLiteral("Insert Into MESEROS (CLAVE, NOMBRE) Values (2, 'ANA LOPEZ')"));
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // Lines go before their headers, so no line is left pointing at a deleted sale.
        s_db->datos().execute(QStringLiteral("Delete From PART_VENTAS"));
        s_db->datos().execute(QStringLiteral("Delete From VENTAS"));
        s_db->cata().execute(QStringLiteral("Update Parametros Set CAJA_ABIERTA = 'S' Where Clave = '1'"));
        m_valores.gDecimales = QStringLiteral("S");
        m_valores.gNumDecimales = 2;
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.clock = &m_reloj;
        // gtest builds a new fixture object for each test, so the tree is empty here and the
        // entries do not pile up.
        m_arbol.append(0, QStringLiteral("Especiales"), 2);
        m_arbol.append(1, QStringLiteral("Habilitar menu abrir/cerrar mesas"), 2);
        m_services.treeUsu = &m_arbol;
    }

    /// A user without any right.
    void sinDerechos() { m_services.treeUsu = &m_sinDerechos; }

    /// A running table opened at `apertura`; returns its folio.
    static int abreMesa(int mesa, const QDateTime &apertura)
    {
        // The folio comes from the database sequence, which emptying the tables does not set back;
        // tests must use the returned number and not expect 1.
        const int folio = static_cast<int>(s_db->datos().nextValue(QStringLiteral("FOLIO_VTA")));
        s_db->datos().execute(QStringLiteral("Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA) "
                                             "Values (:F, 0, :M, 'S', :H, :H)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("M"), mesa }, { QStringLiteral("H"), apertura } });
        return folio;
    }
    /// A named order of waiter `mesero`; returns its folio.
    static int orden(const QString &nombre, int mesero)
    {
        const int folio = static_cast<int>(s_db->datos().nextValue(QStringLiteral("FOLIO_VTA")));
        // The time is the database server's, not m_reloj's, so do not compare it with `ahora`.
        s_db->datos().execute(QStringLiteral("Insert Into Ventas (FOLIO, FLG, ORDEN, MESERO, FEC_HORA) "
                                             "Values (:F, 0, :O, :M, Current_Timestamp)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("O"), nombre }, { QStringLiteral("M"), mesero } });
        return folio;
    }
    // Quantity is 1, so price and total are the same number. CONSE is fixed at 1: a second call
    // for the same folio would ask for the same line number. `total` must be text that parse
    // accepts, as its result is dereferenced at once.
    static void producto(int folio, const char *total)
    {
        s_db->datos().execute(
            QStringLiteral("Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                           "Values (:F, 1, 'CERV01', 1, :T, :T)"),
            { { QStringLiteral("F"), folio },
                { QStringLiteral("T"), *Fb::Decimal::parse(QString::fromLatin1(total)) } });
    }
    // The column name is joined into the text because SQL cannot bind an identifier; the folio is
    // bound.
    static Fb::Value venta(int folio, const char *columna)
    {
        return s_db->datos().selectValue(
            QStringLiteral("Select ") + QString::fromLatin1(columna) + QStringLiteral(" From Ventas Where Folio = :F"),
            { { QStringLiteral("F"), folio } });
    }
    static Fb::RowSet lineas(int folio)
    {
        return s_db->datos().select(QStringLiteral("Select * From Part_Ventas Where Folio = :F Order By Conse"),
            { { QStringLiteral("F"), folio } });
    }
    // Counts sales still open (FLG 0) on the table and without an order name: 1 after a single
    // abreMesa, 0 once that sale has another FLG.
    static int abiertasDeMesa(int mesa)
    {
        return static_cast<int>(
            s_db->datos()
                .selectValue(
                    QStringLiteral("Select Count(*) From Ventas Where Flg = 0 And Mesa = :M And Orden Is Null"),
                    { { QStringLiteral("M"), mesa } })
                .toInt());
    }

    // The leading :: is needed: inside a class derived from testing::Test, plain `Test` finds that
    // base class and not the namespace.
    static std::unique_ptr<::Test::TestDatabases> s_db;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    RightsTree m_arbol;
    RightsTree m_sinDerechos;
    // Holds plain pointers to the members above. Declared last, it is destroyed first.
    Services m_services;
};

// `inline` lets several test sources include this header and still share one definition.
inline std::unique_ptr<::Test::TestDatabases> SalonMesas::s_db;

} // namespace TestMesas
