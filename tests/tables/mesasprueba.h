/*
 * Sets up running sales for tests of the table charge, with prices chosen to make sums easy to do
 * by hand. The suite creates the databases and the catalogue once; each test starts with the sales
 * tables emptied and the minimum and rounding settings put back. Helpers then insert tables,
 * orders and lines as finished rows, without going through the program's own opening code, and
 * others read back what the tested code left. Estacion adds a second set of connections, so that a
 * test can act as two stations on the same data.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "core/rutinas/mesastipo.h"
#include "core/services.h"
#include "platform/fb/connection.h"
#include "platform/fb/decimal.h"
#include "platform/sys/clock.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"
#include "tests/tables/pruebacomun.h"

namespace MesasPrueba {

using PruebaComun::dec;
using PruebaComun::RelojFijo;

/// Sales on the tables of a fresh pair: 20 tables, table 3 carambola, the rest billiard; every
/// kind at 60 an hour all day, no minimum, no rounding up, no splitting at band changes.
class MesasEnCurso : public testing::Test
{
protected:
    // Runs once per suite, so it holds just what the tests share; the settings that parametros
    // writes are set again before each test.
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        Fb::Connection &c = s_db->cata();
        c.execute(QStringLiteral("Delete From PRECIO_HORA"));
        // Both types cost 60 an hour, that is 1 a minute, so minutes and money are the same
        // figure: 90 minutes come to 90.
        for (const char *tipo : { "1", "2" })
            c.execute(QStringLiteral("Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) "
                                     "Values (:T, 0, 0, 2359, 60)"),
                { { QStringLiteral("T"), QString::fromLatin1(tipo) } });
        QStringList caram { QStringLiteral(" 3") };
        // Blank entries fill the list up to CAMPOS_LISTA_MESAS, two characters each, like the " 3"
        // at its head.
        while (caram.size() < CAMPOS_LISTA_MESAS)
            caram << QStringLiteral("  ");
        // The outer QString(...) makes a real string of the joined list before it is bound; with
        // Qt's string builder switched on, + gives an expression object instead. The domino and
        // plus lists are Null, not blank lists.
        c.execute(QStringLiteral("Update PARAMETROS Set MESAS = 20, MESAS_CARAM = :C, MESAS_DOMINO = Null, "
                                 "MESAS_PLUS = Null, CORTE_TIEMPO = 'N', DECIMALES = 'S' Where CLAVE = '1'"),
            { { QStringLiteral("C"), QString(caram.join(QStringLiteral(",")) + QStringLiteral(",")) } });
        // Products whose key starts with TIEMPO are kept; of the others, REFRESCO at 25 is the one
        // left to sell.
        c.execute(QStringLiteral("Delete From PRODUCTOS Where CLAVE Not Starting With 'TIEMPO'"));
        c.execute(QStringLiteral("Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                                 "('REFRESCO', 'REFRESCO DE COLA', 25, 'N', 'S')"));
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, which would otherwise use a
        // null s_db.
        ASSERT_TRUE(s_db) << "no test databases";
        m_valores.gDecimales = QStringLiteral("S");
        m_valores.gNumDecimales = 2;
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.clock = &m_reloj;
        Fb::Connection &d = s_db->datos();
        // The tables with payments and lines are emptied before VENTAS, so they do not outlive
        // their sale. Names are joined into the text because SQL cannot bind a table name.
        for (const char *tabla : { "FP_VENTAS", "PART_VENTAS", "VENTAS", "BLOQUEO_MESAS", "SEPARACIONES" })
            d.execute(QStringLiteral("Delete From ") + QString::fromLatin1(tabla));
        // The catalogue outlives the test, so a minimum or rounding set by an earlier one has to
        // be undone here.
        parametros(0, false);
    }

    // One minimum goes to both MINUTO_MIN and MINUTO_MIN_CARAM, so table 3 and the billiard tables
    // follow the same rule. Call it before the code under test reads PARAMETROS; SetUp returns to
    // 0 and no rounding up.
    static void parametros(int minutoMin, bool alza)
    {
        s_db->cata().execute(QStringLiteral("Update PARAMETROS Set MINUTO_MIN = :M, MINUTO_MIN_CARAM = :M, "
                                            "REDONDEO_ALZA = :A Where CLAVE = '1'"),
            { { QStringLiteral("M"), minutoMin },
                { QStringLiteral("A"), alza ? QStringLiteral("S") : QStringLiteral("N") } });
    }

    /// A running billiard-side table opened `minutos` before now; returns its folio.
    int abreMesa(int mesa, int minutos)
    {
        const int folio = static_cast<int>(s_db->datos().nextValue(QStringLiteral("FOLIO_VTA")));
        // The opening time is counted back from the fixed clock: with the clock at 21:30, 90
        // minutes give 20:00. Moving m_reloj.ahora afterwards lengthens or shortens the time
        // played, as the stored hour stays. 60LL keeps the product in 64 bits, the width addSecs
        // takes.
        s_db->datos().execute(QStringLiteral("Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, "
                                             "PERSONAS) Values (:F, 0, :M, 'S', :H, :H, 4)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("M"), mesa },
                { QStringLiteral("H"), m_reloj.ahora.addSecs(-60LL * minutos) } });
        return folio;
    }
    /// An open named order (no table); returns its folio.
    int abreOrden(const char *orden)
    {
        const int folio = static_cast<int>(s_db->datos().nextValue(QStringLiteral("FOLIO_VTA")));
        // MESA is not given, and the order is dated one hour before the clock, 20:30 by default.
        s_db->datos().execute(QStringLiteral("Insert Into VENTAS (FOLIO, FLG, ORDEN, FEC_HORA, FECHA_HORA) "
                                             "Values (:F, 0, :O, :H, :H)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("O"), QString::fromLatin1(orden) },
                { QStringLiteral("H"), m_reloj.ahora.addSecs(-3600) } });
        return folio;
    }
    /// An occupied bar table (MESA_ZORVEL 'N'); returns its folio.
    int abreMesaBar(int mesa, int personas)
    {
        const int folio = static_cast<int>(s_db->datos().nextValue(QStringLiteral("FOLIO_VTA")));
        // The same row as abreMesa but for the 'N', the number of persons chosen by the caller and
        // an opening time fixed at one hour ago.
        s_db->datos().execute(QStringLiteral("Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, "
                                             "PERSONAS) Values (:F, 0, :M, 'N', :H, :H, :P)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("M"), mesa },
                { QStringLiteral("H"), m_reloj.ahora.addSecs(-3600) }, { QStringLiteral("P"), personas } });
        return folio;
    }
    // Writes one line exactly as told. Nothing is worked out: PRICE stays 25 and PORC_DTOS 0
    // whatever the total and discount are, so the caller keeps them in step, for instance quantity
    // "2" with total "50". The statement does not touch the header's TOTAL. Dates left out are
    // stored as Null.
    void linea(int folio, int conse, const char *producto, const char *cantidad, const char *total,
        const char *dtos = "0", const QDateTime &ini = {}, const QDateTime &fin = {})
    {
        s_db->datos().execute(
            QStringLiteral("Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, "
                           "DTOS, PORC_DTOS, FEC_INI, FEC_FIN) "
                           "Values (:F, :C, :P, :Q, 25, :T, :D, 0, :I, :FI)"),
            { { QStringLiteral("F"), folio }, { QStringLiteral("C"), conse },
                { QStringLiteral("P"), QString::fromLatin1(producto) }, { QStringLiteral("Q"), dec(cantidad) },
                { QStringLiteral("T"), dec(total) }, { QStringLiteral("D"), dec(dtos) },
                { QStringLiteral("I"), ini.isValid() ? Fb::Value(ini) : Fb::Value() },
                { QStringLiteral("FI"), fin.isValid() ? Fb::Value(fin) : Fb::Value() } });
    }
    // Reads one header column; the name goes into the SQL text, so pass a literal column name.
    static Fb::Value col(int folio, const char *columna)
    {
        return s_db->datos().selectValue(
            QStringLiteral("Select ") + QString::fromLatin1(columna) + QStringLiteral(" From VENTAS Where FOLIO = :F"),
            { { QStringLiteral("F"), folio } });
    }
    // Sorted by CONSE, so row 0 is the line with the lowest number, whatever the order of
    // insertion.
    static Fb::RowSet lineas(int folio)
    {
        return s_db->datos().select(QStringLiteral("Select CONSE, CVE_PROD, CANTIDAD, TOTAL, DTOS, FEC_INI, FEC_FIN "
                                                   "From PART_VENTAS Where FOLIO = :F Order By CONSE"),
            { { QStringLiteral("F"), folio } });
    }
    // Counts headers in any state. SetUp leaves none, so the figure is the number of sales the
    // test itself brought about.
    static int ventas()
    {
        return static_cast<int>(s_db->datos().selectValue(QStringLiteral("Select Count(*) From VENTAS")).toInt());
    }
    /// The header TOTAL equals a fresh sum of the lines.
    static void totalCuadra(int folio)
    {
        // Sum over no rows is Null in SQL and is read as 0, and so is a Null header TOTAL; a sale
        // without lines therefore balances.
        const Fb::Decimal suma = s_db->datos()
                                     .selectValue(QStringLiteral("Select Sum(TOTAL) From PART_VENTAS Where FOLIO = :F"),
                                         { { QStringLiteral("F"), folio } })
                                     .toMoneyOr(Fb::money(0));
        // EXPECT lets the test go on, and the folio in the message tells which sale is off when
        // several are checked.
        EXPECT_EQ(col(folio, "TOTAL").toMoneyOr(Fb::money(0)), suma) << "folio " << folio;
    }

    // `static inline` defines the pointer right here, so no separate definition follows the class.
    static inline std::unique_ptr<::Test::TestDatabases> s_db;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    ::Test::ScriptedMessages m_mensajes;
    Services m_services;
};

/// A station with its own attachments.
struct Estacion
{
    // `base` is a copy, so pointing it at other connections leaves the fixture's services as they
    // were, while clock and values are still shared with it.
    Estacion(const ::Test::TestDatabases &db, Services base)
        : cata(db.connectCata())
        , datos(db.connectDatos())
        , services(base)
    {
        services.cataFIB = cata.get();
        services.datosFIB = datos.get();
        // Without this the copy would write to the fixture's scripted messages and mix the two
        // stations' prompts.
        services.messages = nullptr;
    }
    // Owns the connection that `services` points to, so the Estacion must outlive whatever uses
    // those services. Being unique_ptrs, the two also prevent copying the station.
    std::unique_ptr<Fb::Connection> cata;
    std::unique_ptr<Fb::Connection> datos;
    Services services;
};

} // namespace MesasPrueba
