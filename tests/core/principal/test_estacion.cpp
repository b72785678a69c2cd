/*
 * Exercises a station against real Firebird databases, without windows. One pair of databases
 * serves the whole suite, while each test gets its own settings file, messages and station. A test
 * first puts the server and folder into the station's values, then calls conecta, which opens both
 * databases and reads the parameters, and finally looks at the connections and values that result.
 * The test that shuts databases down makes a separate pair, so the shared one stays usable.
 */
#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/eventwatch.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "core/catalogos/nombresporclave.h"
#include "core/principal/arranque.h"
#include "core/principal/estacion.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "tests/support/eventwait.h"
#include "tests/support/gfix.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// QCoreApplication keeps references to argc and argv, so they are static and outlive this call.
// The instance is created at most once and is left alive for later tests.
void aseguraApp()
{
    static int argc = 1;
    static char name[] = "test_core";
    static char *argv[] = { name, nullptr };
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

// Released in TearDownTestSuite rather than left to static destruction at the end of the program.
std::unique_ptr<::Test::TestDatabases> s_db;

/// A station, without any window, pointed at a pair of databases.
class EstacionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        aseguraApp();
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_estacion = std::make_unique<Estacion>(m_messages, *m_store, m_clock);
    }

    // Writes the values directly, without going through the settings file. Call it before conecta,
    // which builds the database names from them.
    void apunta(const ::Test::TestDatabases &bases)
    {
        m_estacion->values().gServidor = bases.server();
        m_estacion->values().gDirectorioBD = bases.directory();
    }

    // The column name is joined into the SQL because a parameter can stand only for a value, so
    // pass nothing but fixed column names. The value itself is bound as :V.
    static void parametro(const QString &columna, const Fb::Value &valor)
    {
        s_db->cata().execute(
            u"UPDATE PARAMETROS SET "_s + columna + u" = :V WHERE CLAVE = '1'"_s, { { u"V"_s, valor } });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_messages;
    Sys::SystemClock m_clock;
    // Declared last so that it is destroyed first: the station's services point at the messages,
    // store and clock above.
    std::unique_ptr<Estacion> m_estacion;
};

} // namespace

TEST_F(EstacionTest, EveryWindowReachesTheStationsOwnState)
{
    // Held by reference on purpose: the checks below see the callback set and cleared later
    // through this same object, as a window that kept the services would.
    const Services &s = m_estacion->services();
    EXPECT_EQ(s.cataFIB, &m_estacion->cataFIB());
    EXPECT_EQ(s.datosFIB, &m_estacion->datosFIB());
    EXPECT_NE(s.cataFIB, s.datosFIB);
    EXPECT_EQ(s.treeUsu, &m_estacion->derechos());
    EXPECT_EQ(s.values, &m_estacion->values());
    EXPECT_EQ(s.messages, &m_messages);
    EXPECT_EQ(s.settings, m_store.get());
    EXPECT_EQ(s.clock, &m_clock);
    EXPECT_NE(s.teclado, nullptr);
    EXPECT_TRUE(s.reconecta);

    // The catalog window comes and goes with the main window; the services follow.
    EXPECT_FALSE(s.muestraCatalogos);
    int mostrados = 0;
    m_estacion->setMuestraCatalogos([&mostrados] { ++mostrados; });
    ASSERT_TRUE(s.muestraCatalogos);
    s.muestraCatalogos();
    EXPECT_EQ(mostrados, 1);
    m_estacion->setMuestraCatalogos(nullptr);
    EXPECT_FALSE(s.muestraCatalogos);
}

TEST_F(EstacionTest, ConnectingOpensBothDatabasesAndReadsTheParameters)
{
    // The expected format is built with the machine's own locale, so the test holds whatever its
    // currency symbol is.
    const LocaleFormat local = LocaleFormat::system();
    const struct
    {
        const char *name;
        Fb::Value decimales;
        Fb::Value empresa;
        int numDecimales;
        QString mascara;
    } cases[] = {
        { "no decimals set", Fb::Value(), Fb::Value(u"BILLAR CENTRO"_s), 0, u",0"_s },
        { "without decimals", Fb::Value(u"N"_s), Fb::Value(u"OTRA"_s), 0, u",0"_s },
        { "with decimals", Fb::Value(u"S"_s), Fb::Value(u"BILLAR CENTRO"_s), 2, u",0.00"_s },
    };
    ASSERT_TRUE(s_db) << "no test databases";
    apunta(*s_db);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters must be written before conecta reads them. The same station connects
        // again for each row, which also shows that a later connection replaces the values of the
        // earlier one.
        parametro(u"DECIMALES"_s, c.decimales);
        parametro(u"EMPRESA_SIS"_s, c.empresa);
        QStringList avisos;
        m_estacion->conecta([&avisos](const QString &texto) { avisos << texto; });

        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
        EXPECT_EQ(m_estacion->cataFIB().database(), s_db->server() + u":"_s + s_db->directory() + u"CATAZORVEL.FDB"_s);
        EXPECT_EQ(
            m_estacion->datosFIB().database(), s_db->server() + u":"_s + s_db->directory() + u"DATOSZORVEL.FDB"_s);
        // RDB$DATABASE has exactly one row, so a count of 1 proves that the connection answers
        // queries, whatever the sales tables hold.
        EXPECT_EQ(m_estacion->datosFIB().selectValue(u"SELECT COUNT(*) FROM RDB$DATABASE"_s).toInt(), 1);
        EXPECT_EQ(m_estacion->values().gNumDecimales, c.numDecimales);
        EXPECT_EQ(m_estacion->values().gFormatoMoneda, FormatoMoneda(c.mascara, local));
        EXPECT_EQ(m_estacion->empresaSis(), c.empresa.toString());
    }
    // The catalog's changes of names are watched, for the lists that show them.
    const Fb::EventWatch *avisos = m_estacion->services().avisosCatalogo;
    ASSERT_NE(avisos, nullptr);
    // Listening may begin some time after conecta returns, so the test waits for it before asking
    // about the names.
    ASSERT_TRUE(::Test::waitUntil([&] { return avisos->listening(); }));
    EXPECT_TRUE(avisos->generation(NombresPorClave::aviso(u"Clientes"_s)));
    EXPECT_TRUE(avisos->generation(NombresPorClave::aviso(u"Meseros"_s)));
}

TEST_F(EstacionTest, AMissingDatabaseFailsTheConnectionAndLeavesTheValues)
{
    m_estacion->values().gServidor = u"localhost"_s;
    m_estacion->values().gDirectorioBD = m_dir.path() + u"/missing/"_s;
    // A value set beforehand, to show that a failed connection does not overwrite it. The failure
    // reaches the caller as an exception and no message is shown.
    m_estacion->values().gNumDecimales = 2;
    EXPECT_THROW(m_estacion->conecta({}), Fb::Error);
    EXPECT_FALSE(m_estacion->cataFIB().isOpen());
    EXPECT_EQ(m_estacion->values().gNumDecimales, 2);
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

TEST_F(EstacionTest, ReconnectingOpensBothDatabasesAgainAfterAShutdown)
{
    if (!::Test::hasGfix())
        GTEST_SKIP() << "gfix (firebird3.0-utils) is not installed";
    // A pair of its own: the suite's pair stays up for the other tests.
    ::Test::TestDatabases pareja;
    apunta(pareja);
    m_estacion->conecta({});
    // Reads one table from each database, the catalog first. If the catalog fails, the exception
    // leaves before the second query, which is why the other database is also checked separately
    // further down.
    const auto leeAmbas = [this] {
        m_estacion->cataFIB().selectValue(u"SELECT COUNT(*) FROM PARAMETROS"_s);
        m_estacion->datosFIB().selectValue(u"SELECT COUNT(*) FROM VENTAS"_s);
    };
    ASSERT_NO_THROW(leeAmbas());

    // A full forced shutdown with a wait of 0 cuts the open attachments at once, including the
    // station's.
    for (const QString &base : { pareja.cataDatabase(), pareja.datosDatabase() })
        ASSERT_TRUE(::Test::gfix({ u"-shut"_s, u"full"_s, u"-force"_s, u"0"_s, base }));
    EXPECT_THROW(leeAmbas(), Fb::Error);
    for (const QString &base : { pareja.cataDatabase(), pareja.datosDatabase() })
        ASSERT_TRUE(::Test::gfix({ u"-online"_s, u"normal"_s, base }));
    // The attachments died with the shutdown: only a new connection reads again.
    EXPECT_THROW(m_estacion->datosFIB().selectValue(u"SELECT COUNT(*) FROM VENTAS"_s), Fb::Error);

    // Called through the services, the way a window would reach it, and without pointing the
    // station at the databases again: the server and folder are still in its values.
    m_estacion->services().reconecta();
    EXPECT_NO_THROW(leeAmbas());
    EXPECT_TRUE(m_messages.entries().isEmpty()) << m_messages.texts().join(u'\n').toStdString();

    // The station lets go of its connections first. The shutdown also cut the pair's own
    // connections, so they are opened again before the pair is destroyed at the end of the test.
    m_estacion.reset();
    pareja.cata().open(pareja.cataDatabase());
    pareja.datos().open(pareja.datosDatabase());
}
