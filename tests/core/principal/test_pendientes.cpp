#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/limbo.h"
#include "platform/fb/transaction.h"
#include "core/principal/pendientes.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<::Test::TestDatabases> s_db;

class Pendientes : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db) << "no test databases"; }

    /// A station that sells and writes its waiter in one two-database transaction, and dies
    /// between the two commits (the test helper of the data layer, built beside this program).
    static void estacionMuereEntreCommits(int folio)
    {
        const QString writer = QFileInfo(u"/proc/self/exe"_s).canonicalPath() + u"/fb_limbo_writer"_s;
        QProcess proceso;
        proceso.start(writer,
            { s_db->cataDatabase(), s_db->datosDatabase(),
                u"INSERT INTO MESEROS (CLAVE, NOMBRE) VALUES (%1, 'Mesero')"_s.arg(folio),
                u"INSERT INTO VENTAS (FOLIO, FLG) VALUES (%1, 0)"_s.arg(folio) });
        ASSERT_TRUE(proceso.waitForFinished(30000)) << writer.toStdString();
        ASSERT_EQ(proceso.exitCode(), 0) << proceso.readAllStandardError().toStdString();
    }

    static std::optional<Fb::Error::Kind> errorAlLeerVentas()
    {
        try {
            // In a transaction of several statements, which is never retried for the caller.
            Fb::Transaction lectura(s_db->datos());
            lectura.select(u"SELECT FOLIO, TOTAL FROM VENTAS"_s);
        } catch (const Fb::Error &e) {
            return e.kind();
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(Pendientes, SinNadaPendienteNoHayMensaje)
{
    EXPECT_EQ(ResuelvePendientes(s_db->cata(), s_db->datos()), std::nullopt);
}

TEST_F(Pendientes, LaVentaDeUnaEstacionCaidaEntreLosDosCommitsQuedaEnAmbasBases)
{
    estacionMuereEntreCommits(501);
    // The server lets the attachment of the dead station go a moment after it ended.
    for (int i = 0; i < 500 && Fb::limboTransactions(s_db->datos()).empty(); ++i)
        QThread::msleep(10);
    ASSERT_EQ(Fb::limboTransactions(s_db->datos()).size(), 1u) << "the station did not leave the sale half committed";

    EXPECT_EQ(ResuelvePendientes(s_db->cata(), s_db->datos()), std::nullopt);

    EXPECT_EQ(errorAlLeerVentas(), std::nullopt);
    EXPECT_EQ(s_db->datos().selectValue(u"SELECT COUNT(*) FROM VENTAS WHERE FOLIO = 501"_s).toInt(), 1);
    EXPECT_EQ(s_db->cata().selectValue(u"SELECT COUNT(*) FROM MESEROS WHERE CLAVE = 501"_s).toInt(), 1);
}
