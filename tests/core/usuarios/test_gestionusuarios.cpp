/*
 * Checks adding, changing and deleting users, and above all that no operation leaves the program
 * without somebody who can manage users. Each test starts with an empty USUARIOS table, inserts
 * its own users and then compares the result returned with what the table really holds. Whoever
 * has the "Usuarios" right checked counts as a manager. The last test opens a second connection to
 * act as another station changing the same rows.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/usuarios/gestionusuarios.h"
#include "core/usuarios/password.h"
#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray CLAVE = QByteArrayLiteral("ClaveDeGestion1");
using Resultado = GestionUsuarios::Resultado;

// Only the "Usuarios" mark varies. "Parametros" stays checked, so a user who does not manage still
// holds some right and the two cannot be confused.
RightsTree arbol(bool usuarios)
{
    RightsTree t;
    t.append(0, u"Utilerias"_s, RightsTree::NoMark);
    t.append(1, u"Usuarios"_s, usuarios ? RightsTree::Checked : RightsTree::Unchecked);
    t.append(1, u"Parametros"_s, RightsTree::Checked);
    return t;
}

/// USUARIOS on a pair of databases; "jefe" and "caja" to start with, each test sets who manages.
class Gestion : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        // The databases are shared by the suite, so the rows of the previous test are cleared
        // here.
        s_db->cata().execute(u"Delete From USUARIOS"_s);
    }

    // Inserts directly instead of through alta, so a test can set up states that the class would
    // refuse to reach, such as nobody managing.
    static void usuario(const QString &clave, bool administra)
    {
        s_db->cata().execute(u"Insert Into USUARIOS (CLAVE, PASSWD, NOMBRE, ACCESO) Values (:C, :P, :N, :A)"_s,
            { { u"C"_s, clave }, { u"P"_s, hashPassword(u"pw"_s) }, { u"N"_s, QString(u"Nombre "_s + clave) },
                { u"A"_s, GuardaArbol(arbol(administra), CLAVE) } });
    }

    // Sorted, so that the lists can be compared as a whole.
    static QStringList claves()
    {
        const Fb::RowSet rows = s_db->cata().select(u"Select CLAVE From USUARIOS Order By CLAVE"_s);
        QStringList result;
        for (int i = 0; i < rows.size(); ++i)
            result << rows.value(i, u"CLAVE"_s).toString();
        return result;
    }

    // Reads the rights again from the table, so it tells what was stored and not what was asked
    // for.
    static bool administra(const QString &clave)
    {
        const Fb::Value acceso
            = s_db->cata().selectValue(u"Select ACCESO From USUARIOS Where CLAVE = :C"_s, { { u"C"_s, clave } });
        return GestionUsuarios(s_db->cata(), CLAVE).administra(acceso.toBytes());
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    // A new one for each test, built before SetUp runs but after the suite has made its databases.
    GestionUsuarios m_gestion { s_db->cata(), CLAVE };
};

std::unique_ptr<::Test::TestDatabases> Gestion::s_db;

TEST_F(Gestion, NobodyCanDeleteTheLastUserWhoManagesUsers)
{
    const struct
    {
        const char *nombre;
        bool jefe, caja; ///< who can open "Usuarios" before
        QString borra;
        Resultado esperado;
    } casos[] = {
        { "the only manager", true, false, u"jefe"_s, Resultado::SinAdministrador },
        { "one who does not manage", true, false, u"caja"_s, Resultado::Hecho },
        { "one of two managers", true, true, u"jefe"_s, Resultado::Hecho },
        { "nobody managed before", false, false, u"jefe"_s, Resultado::Hecho },
        { "somebody already gone", true, true, u"nadie"_s, Resultado::Cambiado },
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Every case needs both users back, as the one before may have deleted either.
        s_db->cata().execute(u"Delete From USUARIOS"_s);
        usuario(u"jefe"_s, caso.jefe);
        usuario(u"caja"_s, caso.caja);
        EXPECT_EQ(m_gestion.borra(caso.borra), caso.esperado);
        // The name must still be there only after a refusal. For "jefe" as the only manager both
        // sides are true; "nadie" was never in the table, so both are false.
        EXPECT_EQ(claves().contains(caso.borra), caso.esperado != Resultado::Hecho && caso.borra != u"nadie"_s);
    }

    s_db->cata().execute(u"Delete From USUARIOS"_s);
    usuario(u"solo"_s, false);
    // The only user cannot be deleted even without the right, and the reason given is a different
    // one.
    EXPECT_EQ(m_gestion.borra(u"solo"_s), Resultado::UnicoUsuario);
    EXPECT_EQ(claves(), QStringList { u"solo"_s });
}

TEST_F(Gestion, TheLastManagerCannotLoseTheRight)
{
    usuario(u"jefe"_s, true);
    usuario(u"caja"_s, false);
    // The empty third field is the password, which leaves the stored one as it is.
    const DatosUsuario sinDerecho { u"jefe"_s, u"El Jefe"_s, {}, arbol(false) };
    EXPECT_EQ(m_gestion.modifica(u"jefe"_s, sinDerecho), Resultado::SinAdministrador);
    EXPECT_TRUE(administra(u"jefe"_s));

    // Once another one manages, he may.
    EXPECT_EQ(m_gestion.modifica(u"caja"_s, { u"caja"_s, u"Caja"_s, {}, arbol(true) }), Resultado::Hecho);
    EXPECT_EQ(m_gestion.modifica(u"jefe"_s, sinDerecho), Resultado::Hecho);
    EXPECT_FALSE(administra(u"jefe"_s));
    EXPECT_TRUE(administra(u"caja"_s));

    // Bringing everybody up to a template without the right would leave nobody either.
    RightsTree sinUsuarios;
    sinUsuarios.append(0, u"Utilerias"_s, RightsTree::NoMark);
    sinUsuarios.append(1, u"Parametros"_s, RightsTree::Unchecked);
    // This template has no "Usuarios" caption at all, so nobody could keep the right. The update
    // is refused as a whole and "caja" still manages.
    EXPECT_EQ(m_gestion.actualizaTodos(sinUsuarios), Resultado::SinAdministrador);
    EXPECT_TRUE(administra(u"caja"_s));
    // Here the caption exists but is unchecked. Each user keeps the marks already granted, so
    // "caja" goes on managing and the update is allowed.
    EXPECT_EQ(m_gestion.actualizaTodos(arbol(false)), Resultado::Hecho);
    EXPECT_TRUE(administra(u"caja"_s)) << "granted rights of the template's captions are kept";
    EXPECT_FALSE(administra(u"jefe"_s));
}

TEST_F(Gestion, AddAndModifyWriteWhatWasTyped)
{
    usuario(u"jefe"_s, true);
    EXPECT_EQ(m_gestion.alta({ u"ana"_s, u"Ana Ruiz"_s, u"secreta"_s, arbol(false) }), Resultado::Hecho);
    // The name is taken, so the second "ana" is refused; the check below finds the first one's
    // password unchanged.
    EXPECT_EQ(m_gestion.alta({ u"ana"_s, u"Otra Ana"_s, u"x"_s, arbol(false) }), Resultado::NombreExiste);
    const auto passwd = [](const QString &clave) {
        return s_db->cata()
            .selectValue(u"Select PASSWD From USUARIOS Where CLAVE = :C"_s, { { u"C"_s, clave } })
            .toString();
    };
    EXPECT_TRUE(verifyPassword(u"secreta"_s, passwd(u"ana"_s)));

    // A blank password keeps the stored hash; a new name renames; a name in use is refused.
    const QString antes = passwd(u"ana"_s);
    // One call renames, grants the right and, with a password of just a blank, keeps the hash. The
    // checks that follow look the user up by the new name.
    EXPECT_EQ(m_gestion.modifica(u"ana"_s, { u"anita"_s, u"Ana R."_s, u" "_s, arbol(true) }), Resultado::Hecho);
    EXPECT_EQ(passwd(u"anita"_s), antes);
    EXPECT_TRUE(administra(u"anita"_s));
    // Changing other fields under the user's own name is no clash; only a name held by another
    // user is.
    EXPECT_EQ(m_gestion.modifica(u"anita"_s, { u"jefe"_s, u"Ana R."_s, {}, arbol(true) }), Resultado::NombreExiste);
    EXPECT_EQ(m_gestion.modifica(u"anita"_s, { u"anita"_s, u"Ana R."_s, u"nueva"_s, arbol(true) }), Resultado::Hecho);
    EXPECT_TRUE(verifyPassword(u"nueva"_s, passwd(u"anita"_s)));
    // Deleted by another station meanwhile: nothing written.
    EXPECT_EQ(m_gestion.modifica(u"ana"_s, { u"ana"_s, u"Ana"_s, {}, arbol(true) }), Resultado::Cambiado);
    EXPECT_EQ(claves(), QStringList({ u"anita"_s, u"jefe"_s }));
}

TEST_F(Gestion, TwoStationsCannotEachRemoveADifferentLastManager)
{
    usuario(u"jefe"_s, true);
    usuario(u"otro"_s, true);
    usuario(u"caja"_s, false);
    // Station B is in the middle of deleting "otro" (its transaction holds every user row).
    std::unique_ptr<Fb::Connection> estacionB = s_db->connectCata();
    {
        Fb::Transaction deB(*estacionB);
        // Locks the rows until the transaction ends, as a station does while it decides whether a
        // manager would remain.
        deB.select(u"Select CLAVE From USUARIOS With Lock"_s);
        deB.execute(u"Delete From USUARIOS Where CLAVE = 'otro'"_s);
        // Station A deleting "jefe" now waits for nobody: it is refused at once.
        try {
            // Without the lock each station would still see the other's manager and both deletions
            // would pass. The call has to throw; returning normally is the failure.
            m_gestion.borra(u"jefe"_s);
            ADD_FAILURE() << "deleted while another station was changing the users";
        } catch (const Fb::Error &error) {
            EXPECT_TRUE(error.isLockConflict()) << error.message().toStdString();
        }
        // "otro" is gone for good from here on, and the rows are free again.
        deB.commit();
    }
    // The same deletion is now refused for another reason: the new count finds "jefe" as the only
    // manager, because "caja" has no right.
    EXPECT_EQ(m_gestion.borra(u"jefe"_s), Resultado::SinAdministrador);
    EXPECT_EQ(claves(), QStringList({ u"caja"_s, u"jefe"_s }));
    estacionB->close();
}

} // namespace
