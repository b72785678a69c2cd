/*
 * Checks the way a user gets in: password hashes, the lookup of name and password, authorization
 * by rights, and the setup of the first administrator and the rights template. The login tests
 * share one pair of databases for the whole suite, with users whose hash and rights tree are
 * stored as the program reads them. An AccesoUsuario is driven in order: the name is looked up
 * when its field is left, then the password is accepted or refused against the user found. Rights
 * trees are written and read back with one key, which has to be the same on both sides.
 */
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "core/usuarios/login.h"
#include "core/usuarios/password.h"
#include "core/derechos/rightstree.h"
#include "platform/settings/store.h"
#include "platform/fb/connection.h"
#include "tests/support/testdatabases.h"
#include "tools/firstadmin.h"
#include "tools/initdb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray CLAVE_DERECHOS = QByteArrayLiteral("ClaveDePruebas1");

TEST(Password, HashesAreSaltedAndVerifyOnlyTheirPassword)
{
    // Each call draws a new salt, so the same password gives two texts. The salt travels inside
    // the stored text, which is why verifyPassword needs nothing else.
    const QString primero = hashPassword(u"Billar#1"_s);
    const QString segundo = hashPassword(u"Billar#1"_s);
    EXPECT_NE(primero, segundo);
    EXPECT_FALSE(primero.contains(u"Billar#1"_s));
    EXPECT_TRUE(primero.startsWith(u"$argon2id$"_s));

    const struct
    {
        QString password;
        QString stored;
        bool accepted;
    } cases[] = {
        { u"Billar#1"_s, primero, true },
        { u"Billar#1"_s, segundo, true },
        { u"billar#1"_s, primero, false },
        { u"Billar#1 "_s, primero, false },
        { QString(), primero, false },
        { u"Billar#1"_s, QString(), false },
        { u"Billar#1"_s, u"Billar#1"_s, false }, // a password stored in clear is never accepted
        { u"Niño"_s, hashPassword(u"Niño"_s), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(verifyPassword(c.password, c.stored), c.accepted);
    }
}

// The first argument of append is the depth: both rights hang from "Especiales". Each can be
// checked without its parent, which the authorization test relies on.
RightsTree arbol(bool especiales, bool cancelar)
{
    RightsTree tree;
    tree.append(0, u"Especiales"_s, especiales ? RightsTree::Checked : RightsTree::Unchecked);
    tree.append(1, u"Cancelar Ventas"_s, cancelar ? RightsTree::Checked : RightsTree::Unchecked);
    tree.append(1, u"Aplicar Descuentos"_s, RightsTree::Unchecked);
    return tree;
}

class Acceso : public ::testing::Test
{
protected:
    // Runs once for all the tests, which therefore see each other's rows; a test that adds a user
    // needs a name not used here. The three share a password on purpose, so only their names and
    // rights tell them apart.
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        usuario(u"CAJERO"_s, u"Caja Uno"_s, u"caja1"_s, arbol(false, false));
        usuario(u"SUPER"_s, u"Supervisora"_s, u"caja1"_s, arbol(true, true));
        usuario(u"SOLOCANC"_s, u"Sin especiales"_s, u"caja1"_s, arbol(false, true));
    }
    // Releases the databases when the suite ends instead of leaving it to the destruction of
    // statics at exit.
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db) << "no test databases"; }

    // Writes the row directly, with the hash in place of the password and the tree packed with the
    // key, so the login tests do not depend on the code that manages users.
    static void usuario(const QString &clave, const QString &nombre, const QString &password, const RightsTree &tree)
    {
        s_db->cata().execute(
            u"Insert Into Usuarios (Clave, Passwd, Nombre, Acceso) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s,
            { { u"CLAVE"_s, clave }, { u"PASSWD"_s, hashPassword(password) }, { u"NOMBRE"_s, nombre },
                { u"ACCESO"_s, GuardaArbol(tree, CLAVE_DERECHOS) } });
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
};

TEST_F(Acceso, NameAndPasswordAreCheckedAgainstTheUsers)
{
    const struct
    {
        QString clave;
        QString password;
        AccesoUsuario::Nombre nombre;
        bool aceptado;
    } cases[] = {
        { u"CAJERO"_s, u"caja1"_s, AccesoUsuario::Nombre::Encontrado, true },
        { u"CAJERO"_s, u"caja2"_s, AccesoUsuario::Nombre::Encontrado, false },
        { u"CAJERO"_s, QString(), AccesoUsuario::Nombre::Encontrado, false },
        { u"NADIE"_s, u"caja1"_s, AccesoUsuario::Nombre::NoExiste, false },
        { u"cajero"_s, u"caja1"_s, AccesoUsuario::Nombre::NoExiste, false },
        // Looked up as typed: trailing blanks the stored name lacks make another name.
        { u"CAJERO  "_s, u"caja1"_s, AccesoUsuario::Nombre::NoExiste, false },
        { u"   "_s, u"caja1"_s, AccesoUsuario::Nombre::Vacio, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.clave + u'/' + c.password).toStdString());
        // A new state for each row, so an accepted user cannot carry over to the next one.
        AccesoUsuario estado;
        estado.entraNombre();
        EXPECT_EQ(estado.saleNombre(s_db->cata(), c.clave), c.nombre);
        // The password is tried even after a failed lookup: "caja1" is right for CAJERO, but
        // without a recognized user it must be refused.
        EXPECT_EQ(estado.acepta(c.password), c.aceptado);
        // The answer is also kept in the state, for callers that ask later.
        EXPECT_EQ(estado.acceso(), c.aceptado);
        if (c.aceptado) {
            EXPECT_EQ(estado.claveAceptada(), c.clave);
        }
    }
}

TEST_F(Acceso, ARecognizedUserShowsItsNameAndRights)
{
    AccesoUsuario estado;
    ASSERT_EQ(estado.saleNombre(s_db->cata(), u"SUPER"_s), AccesoUsuario::Nombre::Encontrado);
    ASSERT_TRUE(estado.usuario());
    EXPECT_EQ(estado.usuario()->nombre, u"Supervisora"_s);
    RightsTree tree;
    CargaArbol(tree, estado.usuario()->acceso, CLAVE_DERECHOS);
    EXPECT_EQ(tree, arbol(true, true));
}

TEST_F(Acceso, ChangingTheNameAfterARecognizedOneForgetsIt)
{
    AccesoUsuario estado;
    ASSERT_EQ(estado.saleNombre(s_db->cata(), u"CAJERO"_s), AccesoUsuario::Nombre::Encontrado);
    // Entering the name field again begins a new attempt. The password tried at the end is the
    // right one for CAJERO, so it would pass if the earlier user were still remembered.
    estado.entraNombre();
    EXPECT_EQ(estado.saleNombre(s_db->cata(), u"NADIE"_s), AccesoUsuario::Nombre::NoExiste);
    EXPECT_FALSE(estado.encontro());
    EXPECT_FALSE(estado.acepta(u"caja1"_s));
}

TEST_F(Acceso, TwoUsersWithOnePasswordStoreDifferentHashes)
{
    // The rows come in no set order, which does no harm since both users have the same password.
    const Fb::RowSet rows = s_db->cata().select(u"Select Passwd From Usuarios Where Clave In ('CAJERO', 'SUPER')"_s);
    ASSERT_EQ(rows.size(), 2);
    const QString a = rows.value(0, u"PASSWD"_s).toString();
    const QString b = rows.value(1, u"PASSWD"_s).toString();
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword(u"caja1"_s, a));
    EXPECT_TRUE(verifyPassword(u"caja1"_s, b));
}

TEST_F(Acceso, AuthorizationReturnsTheNameOnlyWithEveryRight)
{
    const QStringList derechos { u"Especiales"_s, u"Cancelar Ventas"_s };
    const struct
    {
        QString clave;
        QString password;
        std::optional<QString> resultado;
    } cases[] = {
        { u"SUPER"_s, u"caja1"_s, u"SUPER"_s },
        { u"SUPER"_s, u"mala"_s, std::nullopt },
        { u"CAJERO"_s, u"caja1"_s, std::nullopt },
        { u"SOLOCANC"_s, u"caja1"_s, std::nullopt }, // holds the right but not "Especiales"
        { u"NADIE"_s, u"caja1"_s, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.clave + u'/' + c.password).toStdString());
        AccesoUsuario estado;
        // Stays empty for an unknown user. The stored rights are read only after Encontrado,
        // because only then is there a user to take them from.
        RightsTree tree;
        if (estado.saleNombre(s_db->cata(), c.clave) == AccesoUsuario::Nombre::Encontrado)
            CargaArbol(tree, estado.usuario()->acceso, CLAVE_DERECHOS);
        // The return value is not needed: ResultadoAutorizacion takes the outcome from the state.
        estado.acepta(c.password);
        EXPECT_EQ(ResultadoAutorizacion(estado, tree, derechos), c.resultado);
    }
    // Asking for nothing more than the password.
    AccesoUsuario estado;
    estado.saleNombre(s_db->cata(), u"CAJERO"_s);
    estado.acepta(u"caja1"_s);
    // With no rights asked for, an accepted password is enough and even an empty tree passes.
    EXPECT_EQ(ResultadoAutorizacion(estado, RightsTree(), {}), u"CAJERO"_s);
}

TEST_F(Acceso, TheFirstAdministratorHoldsEveryRightAndOnlyAHash)
{
    const RightsTree rights = InitDb::adminRights(InitDb::rightsListPath());
    ASSERT_FALSE(rights.isEmpty());
    // Compared against Unchecked rather than Checked, so nodes that carry no mark also pass.
    for (const RightsTree::Node &node : rights.nodes())
        EXPECT_NE(node.state, RightsTree::Unchecked) << node.caption.toStdString();
    for (const QString &derecho : { u"Especiales"_s, u"Cancelar Ventas"_s, u"Aplicar Descuentos"_s, u"Catalogos"_s })
        EXPECT_TRUE(TieneAcceso(rights, derecho)) << derecho.toStdString();

    // The row stays in the suite's databases after this test.
    InitDb::createFirstAdmin(s_db->cata(), u"JEFE"_s, u"Inicio2026"_s, rights, CLAVE_DERECHOS);

    const Fb::RowSet rows = s_db->cata().select(u"Select Passwd From Usuarios Where Clave = 'JEFE'"_s);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows.value(0, u"PASSWD"_s).toString(), u"Inicio2026"_s);

    AccesoUsuario estado;
    ASSERT_EQ(estado.saleNombre(s_db->cata(), u"JEFE"_s), AccesoUsuario::Nombre::Encontrado);
    EXPECT_TRUE(estado.acepta(u"Inicio2026"_s));
    RightsTree cargado;
    CargaArbol(cargado, estado.usuario()->acceso, CLAVE_DERECHOS);
    // The whole tree must survive being packed into the user's row and read back with the same
    // key.
    EXPECT_EQ(cargado, rights);
}

TEST(FirstAdmin, NameAndPasswordMustFitTheLoginFields)
{
    const struct
    {
        QString clave;
        QString password;
        bool valido;
    } cases[] = {
        { u"ADMIN"_s, u"x"_s, true },
        { u"ADMINISTRA"_s, u"0123456789"_s, true },
        { u"ADMINISTRAD"_s, u"secreto"_s, false },
        { u" ADMIN"_s, u"secreto"_s, false },
        { QString(), u"secreto"_s, false },
        { u"ADMIN"_s, QString(), false },
        { u"ADMIN"_s, u"01234567890"_s, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.clave + u'/' + c.password).toStdString());
        if (c.valido) {
            EXPECT_NO_THROW(InitDb::checkAdmin(c.clave, c.password));
        } else {
            EXPECT_THROW(InitDb::checkAdmin(c.clave, c.password), InitDb::Failure);
        }
    }
}

// A station writes the template with the installation's key; the users windows read it back.
TEST(RightsTemplate, IsWrittenWithTheInstallationKeyAndRefusedWithoutOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Settings::Store settings(folder.filePath(u"settings.ini"_s));
    // The settings hold no key yet, so nothing can be written.
    EXPECT_THROW(InitDb::writeRightsTemplate(folder.path(), settings), InitDb::Failure);

    ASSERT_TRUE(settings.writeString(u"Zorvel"_s, u"ClaveDerechos"_s, QString::fromLatin1(CLAVE_DERECHOS)));
    InitDb::writeRightsTemplate(folder.path(), settings);

    RightsTree plantilla;
    QString error;
    // The folder is passed with its final slash.
    ASSERT_TRUE(CargaPlantillaDerechos(plantilla, folder.path() + u'/', CLAVE_DERECHOS, &error)) << error.toStdString();
    const RightsTree lista = InitDb::adminRights(InitDb::rightsListPath());
    ASSERT_EQ(plantilla.size(), lista.size());
    // Only the captions are compared, not the marks, since adminRights is a tree made for an
    // administrator.
    for (int i = 0; i < lista.size(); ++i)
        EXPECT_EQ(plantilla.node(i).caption, lista.node(i).caption);
    // Reading with another key reports failure instead of giving a wrong tree.
    EXPECT_FALSE(CargaPlantillaDerechos(plantilla, folder.path() + u'/', QByteArrayLiteral("OtraClave"), &error));

    // Root writing into a station user's program folder leaves the file that user's, so the
    // user's next run can write it again.
    if (::geteuid() == 0) {
        constexpr uid_t USUARIO = 65534;
        // Changing the owner of a folder to another user needs root, hence the condition around
        // this block. When run by anybody else the check is skipped.
        ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), USUARIO, USUARIO), 0);
        // Written again after the folder changed hands: the file has to take the owner of the
        // folder, not of the process.
        InitDb::writeRightsTemplate(folder.path(), settings);
        EXPECT_EQ(QFileInfo(folder.filePath(QString::fromUtf16(ACCUSU_FILE))).ownerId(), USUARIO);
    }
}

} // namespace
