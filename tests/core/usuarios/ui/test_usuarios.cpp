/*
 * Tests the user list window, its add and modify dialogs, and the function that carries a user's
 * rights over to a new template. Every fixture test begins with an empty Usuarios table and a
 * template file in its own directory, inserts the users it needs and then opens the window. The
 * dialogs work on the dataset of that window, so its current row decides which user is edited or
 * deleted. Answers to questions are scripted before the call that asks them. Results are checked
 * in the widgets and, through fila, derechos and cuenta, in the database itself. Trees are
 * compared as text made by describe.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/settings/store.h"
#include "core/usuarios/ui/altasusu.h"
#include "core/derechos/ui/arbolderechos.h"
#include "core/usuarios/ui/modifusu.h"
#include "core/usuarios/password.h"
#include "core/derechos/rightstree.h"
#include "core/usuarios/ui/usuarios.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// One key serves the settings, the template file and the stored trees; SetUp and the helpers below
// rely on that.
const QByteArray CLAVE = QByteArrayLiteral("clave de usuarios");

// Builds a tree from a list of nodes. append returns a negative number for a node it refuses, and
// that is reported with the caption; EXPECT is used because ASSERT cannot appear in a function
// that returns a value.
RightsTree tree(std::initializer_list<RightsTree::Node> nodes)
{
    RightsTree arbol;
    for (const RightsTree::Node &node : nodes)
        EXPECT_GE(arbol.append(node.level, node.caption, node.state), 0) << node.caption.toStdString();
    return arbol;
}

// Writes one line per node as level, caption and state, such as "1|Ventas|1". Comparing these
// texts covers order, depth and marks together and shows the differing nodes when a test fails.
std::string describe(const RightsTree &arbol)
{
    std::string text;
    for (const RightsTree::Node &node : arbol.nodes())
        text += std::to_string(node.level) + "|" + node.caption.toStdString() + "|" + std::to_string(node.state) + "\n";
    return text;
}

// The template the tests ship: a heading, check boxes, an option group and the special rights.
const char16_t PLANTILLA[] = u"Catalogos\n"
                             u"Mesas|0\n"
                             u"  Abrir Caja\n"
                             u"  Ventas\n"
                             u"Modo|0\n"
                             u"  Corto|4\n"
                             u"  Largo|3\n"
                             u"Especiales|0\n"
                             u"  Cancelar Ventas\n"
                             u"  Aplicar Descuentos|2\n";

// The template decides which nodes exist, their order and their level. The user's tree decides
// just which of them are granted, and it is searched by caption.
TEST(ActualizaArbol, KeepsTheTemplatesNodesAndGrantsWhatTheUserHadByCaption)
{
    // The template's own marks are not passed on: "Abrir Caja" and "Nuevo" are granted here with
    // state 2, but the user lacks them, so both come out as 1.
    const RightsTree plantilla = tree({ { 0, u"Catalogos"_s, 1 }, { 0, u"Mesas"_s, 0 }, { 1, u"Abrir Caja"_s, 2 },
        { 1, u"Ventas"_s, 1 }, { 0, u"Modo"_s, 0 }, { 1, u"Corto"_s, 4 }, { 1, u"Largo"_s, 3 }, { 0, u"Nuevo"_s, 2 } });
    // The user had "Ventas" granted twice (the first decides: not granted), "Largo" as a chosen
    // option (not state 2, so not granted), "Catalogos" granted, and a right the template dropped.
    const RightsTree usuario = tree({ { 0, u"Catalogos"_s, 2 }, { 0, u"Ventas"_s, 1 }, { 0, u"Ventas"_s, 2 },
        { 0, u"Largo"_s, 4 }, { 0, u"Corto"_s, 2 }, { 0, u"Quitado"_s, 2 } });

    // "Corto" goes from option state 4 to 2 because the user had it at 2, and "Largo" from 3 to 1
    // because the user's 4 does not count as granted. State 0 headings stay 0. "Ventas" sits at
    // level 0 in the user's tree but keeps the template's level 1.
    const RightsTree esperado = tree({ { 0, u"Catalogos"_s, 2 }, { 0, u"Mesas"_s, 0 }, { 1, u"Abrir Caja"_s, 1 },
        { 1, u"Ventas"_s, 1 }, { 0, u"Modo"_s, 0 }, { 1, u"Corto"_s, 2 }, { 1, u"Largo"_s, 1 }, { 0, u"Nuevo"_s, 1 } });
    // Comparing the texts also proves that "Quitado" is gone, since an extra line would make them
    // differ.
    EXPECT_EQ(describe(ActualizaArbol(plantilla, usuario)), describe(esperado));
}

// Delivers press and release directly to the widget, so their effects can be checked on the next
// line.
void keyClick(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Shows the window and waits until it is active, which the focus checks depend on. The wait is
// limited to 200 rounds of at most 10 ms, so a window that never activates fails the check instead
// of hanging the run.
void activa(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), window) << "the window never became active";
}

// Finds a child widget by type and object name. A missing one is reported by name but still
// returned as null, so assert on the pointer before going through it.
template <typename T> T *hijo(QWidget *parent, const QString &name)
{
    T *child = parent->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// Gives each test an empty user table, a template file and its own settings and messages.
class Usuarios : public ::testing::Test
{
protected:
    // The database is created once for the suite, so rows written by one test remain until the
    // next SetUp deletes them.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // Failing here keeps GoogleTest from running the test body, which uses s_db unchecked.
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        ASSERT_TRUE(
            m_settings->writeString(u"Zorvel"_s, QString::fromUtf16(RIGHTS_KEY_SETTING), QString::fromLatin1(CLAVE)));
        // The program path points at the temporary directory, ending in a slash, so that the
        // template written there below is the one the code loads.
        m_values.gRutaPrograma = m_dir.path() + u'/';
        QString error;
        RightsTree lista;
        // The text is parsed into a tree and saved as a file under CLAVE. Tests thus go through
        // the same loading as the window, and one of them can simply remove the file.
        ASSERT_TRUE(LeeListaDerechos(QString::fromUtf16(PLANTILLA), lista, &error)) << error.toStdString();
        ASSERT_TRUE(GuardaArbolArchivo(lista, m_dir.filePath(u"AccUsu.Elt"_s), CLAVE, &error)) << error.toStdString();
        m_services.cataFIB = &s_db->cata();
        m_services.messages = &m_messages;
        m_services.settings = m_settings.get();
        m_services.values = &m_values;
        // Deleting at the start, not at the end, clears the rows of an earlier test even if it
        // stopped halfway.
        s_db->cata().execute(u"Delete From Usuarios"_s);
    }

    // The password is derived from the login name, "pw-ana" for ana, so a test can tell one user's
    // stored hash from another's. An empty tree is allowed where the rights do not matter.
    static void usuario(const QString &clave, const QString &nombre, const RightsTree &arbol)
    {
        s_db->cata().execute(
            u"Insert Into Usuarios (Clave, Passwd, Nombre, Acceso) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s,
            { { u"CLAVE"_s, clave }, { u"PASSWD"_s, hashPassword(u"pw-"_s + clave) }, { u"NOMBRE"_s, nombre },
                { u"ACCESO"_s, GuardaArbol(arbol, CLAVE) } });
    }
    // Reads the row straight from the database, apart from the window's dataset, so it shows what
    // was written and not what the grid displays. A size of 0 means that no user has this login
    // name.
    static Fb::RowSet fila(const QString &clave)
    {
        return s_db->cata().select(
            u"Select Clave, Passwd, Nombre, Acceso From Usuarios Where Clave = :C"_s, { { u"C"_s, clave } });
    }
    // Decodes the stored tree of an existing user; the expected side of the comparisons comes from
    // here or from a tree built by hand.
    static RightsTree derechos(const QString &clave)
    {
        RightsTree arbol;
        CargaArbol(arbol, fila(clave).value(0, u"ACCESO"_s).toBytes(), CLAVE);
        return arbol;
    }
    static std::int64_t cuenta() { return s_db->cata().selectValue(u"Select Count(*) From Usuarios"_s).toInt(); }
    // Reads the template back from the file, so expectations built on it contain the states the
    // parser gave to lines without a number.
    RightsTree plantilla() const
    {
        RightsTree arbol;
        EXPECT_TRUE(CargaPlantillaDerechos(arbol, m_values.gRutaPrograma, CLAVE));
        return arbol;
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    // Follows m_dir so that it is destroyed before the directory is removed.
    std::unique_ptr<Settings::Store> m_settings;
    ::Test::ScriptedMessages m_messages;
    ProgramValues m_values;
    // Points to the members above and to the shared connection, owning none of them. It must stay
    // valid while a window or dialog of the test exists.
    Services m_services;
};

// Checks that grid, dataset and rights tree stay on the same user, whether the row changes by
// selection or by search.
TEST_F(Usuarios, TheListShowsTheCurrentUsersRightsAndSearchesByEitherColumn)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, tree({ { 0, u"Catalogos"_s, 2 } }));
    // The full name is chosen so that beto sorts before ana; ordering by login name would give the
    // opposite result.
    usuario(u"beto"_s, u"Alberto Paz"_s, tree({ { 0, u"Ventas"_s, 1 }, { 1, u"Cancelar Ventas"_s, 2 } }));
    TFUsuarios ventana(nullptr, m_services);
    auto *vista = hijo<QTableView>(&ventana, u"usuariosView"_s);
    auto *arbol = hijo<ArbolDerechos>(&ventana, u"accesosTree"_s);
    ASSERT_TRUE(vista && arbol);
    EXPECT_TRUE(arbol->isReadOnly());
    EXPECT_EQ(vista->model()->headerData(0, Qt::Horizontal).toString(), u"Nombre"_s);
    EXPECT_EQ(vista->model()->headerData(1, Qt::Horizontal).toString(), u"Usuario"_s);

    // Ordered by the full name: "Alberto Paz" first.
    Fb::Dataset &qry = ventana.QryUsuarios();
    ASSERT_EQ(qry.recordCount(), 2);
    EXPECT_EQ(qry.value(u"CLAVE"_s).toString(), u"beto"_s);
    EXPECT_EQ(describe(arbol->arbol()), describe(derechos(u"beto"_s)));

    // Selecting in the grid must move the dataset, and the tree must then show the rights of the
    // new row.
    vista->setCurrentIndex(vista->model()->index(1, 0));
    EXPECT_EQ(qry.value(u"CLAVE"_s).toString(), u"ana"_s);
    EXPECT_EQ(describe(arbol->arbol()), describe(derechos(u"ana"_s)));

    struct Caso
    {
        int topic;
        QString texto;
        QString esperado; ///< the row afterwards
    };
    // The order matters. The second case leaves the window on ana, and the two after it expect ana
    // because a search without a match must not move the row. "Alb" and "an" also show that the
    // beginning of the text is enough.
    const Caso casos[] = {
        { 0, u"Alb"_s, u"beto"_s }, // topic 0 looks at the full name
        { 1, u"an"_s, u"ana"_s }, // any other topic at the login name
        { 1, u"Be"_s, u"ana"_s }, // case-sensitive: no match, the row stays
        { 0, u"ana"_s, u"ana"_s }, // a login name is not found among the full names
        { 1, u"beto"_s, u"beto"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString());
        // The topic and text have to be scripted first, because buscar() asks for them as soon as
        // it is called.
        m_messages.answerGuide(caso.topic, caso.texto);
        ventana.buscar();
        EXPECT_EQ(qry.value(u"CLAVE"_s).toString(), caso.esperado);
        const ::Test::ScriptedMessages::Entry guia = m_messages.last();
        EXPECT_EQ(guia.title, u"Usuarios [Buscar]"_s);
        EXPECT_EQ(guia.text, u"Introduzca el nombre ó el usuario a buscar"_s);
        EXPECT_EQ(guia.topics, QStringList({ u"Buscar x nombre"_s, u"Buscar x usuario"_s }));
    }
    EXPECT_EQ(vista->currentIndex().row(), qry.recNo()) << "the grid follows the located row";
}

// The name is checked when the password field is entered and again when adding, because another
// user can take it in between.
TEST_F(Usuarios, AddingRefusesAnExistingNameWhenThePasswordIsEnteredAndAgainOnAdd)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, tree({ { 0, u"Catalogos"_s, 2 } }));
    TFUsuarios ventana(nullptr, m_services);
    LlaveAnt gRegusu;
    TFAltasusu dialogo(&ventana, m_services, ventana.QryUsuarios(), gRegusu);
    // True when the dialog could load the template; without it there are no rights to offer.
    ASSERT_TRUE(dialogo.listo());
    auto *nombre = hijo<QLineEdit>(&dialogo, u"nombreEdit"_s);
    auto *contrasena = hijo<QLineEdit>(&dialogo, u"contrasenaEdit"_s);
    auto *usuarioEdit = hijo<QLineEdit>(&dialogo, u"usuarioEdit"_s);
    auto *panel = hijo<QWidget>(&dialogo, u"datosPanel"_s);
    auto *arbol = hijo<ArbolDerechos>(&dialogo, u"accesosTree"_s);
    ASSERT_TRUE(nombre && contrasena && usuarioEdit && panel && arbol);
    EXPECT_EQ(nombre->maxLength(), 10);
    EXPECT_EQ(contrasena->maxLength(), 10);
    EXPECT_EQ(contrasena->echoMode(), QLineEdit::Password);
    EXPECT_EQ(usuarioEdit->maxLength(), 40);
    EXPECT_EQ(describe(arbol->arbol()), describe(plantilla())) << "a new user starts from the template";
    activa(&dialogo);

    // Moment one: entering the password field.
    nombre->setFocus(Qt::MouseFocusReason);
    nombre->setText(u"ana"_s);
    // Return tries to move to the password field. The existing name is refused there, so the focus
    // comes back and the panel stays locked.
    keyClick(nombre, Qt::Key_Return);
    EXPECT_EQ(m_messages.texts(), QStringList({ u"Ya existe el nombre ana"_s }));
    EXPECT_TRUE(nombre->hasFocus());
    EXPECT_FALSE(panel->isEnabled());

    // A name made of spaces counts as empty, so the prompt for a name appears rather than a
    // lookup.
    nombre->setText(u"   "_s);
    contrasena->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_messages.last().text, u"Introduzca el nombre"_s);
    EXPECT_FALSE(panel->isEnabled());

    // A free name is the condition that unlocks the panel. Going back to the name field locks it
    // again, since the name may then change.
    nombre->setFocus(Qt::MouseFocusReason);
    nombre->setText(u"carla"_s);
    contrasena->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(panel->isEnabled());
    nombre->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(panel->isEnabled()) << "entering the name again locks the panel";
    contrasena->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panel->isEnabled());

    // The missing fields, in order.
    m_messages.clearEntries();
    dialogo.anadir();
    // The first call stopped at the empty password. With that filled in, the second one gets as
    // far as the missing full name, so exactly two messages are expected.
    contrasena->setText(u"secreta"_s);
    dialogo.anadir();
    EXPECT_EQ(m_messages.texts(), QStringList({ u"Introduzca la contraseña"_s, u"Introduzca el usuario"_s }));
    EXPECT_TRUE(usuarioEdit->hasFocus());

    // Moment two: another station takes the name while the dialog is open.
    usuario(u"carla"_s, u"Otra Carla"_s, {});
    // The row for carla was inserted after the dialog had accepted that name. anadir() therefore
    // has to look again instead of relying on the earlier check.
    usuarioEdit->setText(u"Carla Gil"_s);
    dialogo.anadir();
    EXPECT_EQ(m_messages.last().text, u"Ya existe el nombre carla"_s);
    EXPECT_TRUE(nombre->hasFocus());
    EXPECT_TRUE(dialogo.isVisible());
    // The other station's row must be untouched and no second one added: ana and carla make 2.
    EXPECT_EQ(fila(u"carla"_s).value(0, u"NOMBRE"_s).toString(), u"Otra Carla"_s);
    EXPECT_EQ(cuenta(), 2);
}

// Follows one new user from the dialog to the stored row and back to the list.
TEST_F(Usuarios, AddingWritesTheHashedPasswordAndTheTreeAsMarkedAndShowsTheNewRow)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, tree({ { 0, u"Catalogos"_s, 2 } }));
    TFUsuarios ventana(nullptr, m_services);
    LlaveAnt gRegusu;
    TFAltasusu dialogo(&ventana, m_services, ventana.QryUsuarios(), gRegusu);
    ASSERT_TRUE(dialogo.listo());
    auto *nombre = hijo<QLineEdit>(&dialogo, u"nombreEdit"_s);
    auto *contrasena = hijo<QLineEdit>(&dialogo, u"contrasenaEdit"_s);
    auto *arbol = hijo<ArbolDerechos>(&dialogo, u"accesosTree"_s);
    ASSERT_TRUE(nombre && contrasena && arbol);
    activa(&dialogo);
    // The focus has to pass from name to password here, as this is what checks the name and
    // unlocks the remaining fields.
    nombre->setFocus(Qt::MouseFocusReason);
    nombre->setText(u"Zoe"_s);
    contrasena->setFocus(Qt::TabFocusReason);
    contrasena->setText(u"s3creta"_s);
    hijo<QLineEdit>(&dialogo, u"usuarioEdit"_s)->setText(u"Zoe Lara"_s);
    // Grant "Catalogos" (node 0) with Space, choose "Largo" (node 6) by a click on its mark.
    arbol->setFocus(Qt::TabFocusReason);
    // itemDeNodo translates a node number of the tree into its item, and Space then acts on the
    // current item.
    arbol->setCurrentItem(arbol->itemDeNodo(0));
    keyClick(arbol, Qt::Key_Space, u" "_s);
    // Node 6 belongs to an option group. Choosing it must also switch off node 5, which the
    // template marks as chosen.
    arbol->cambiaEstado(6);

    dialogo.anadir();
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(u" / "_s).toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const Fb::RowSet escrito = fila(u"Zoe"_s);
    ASSERT_EQ(escrito.size(), 1);
    EXPECT_EQ(escrito.value(0, u"NOMBRE"_s).toString(), u"Zoe Lara"_s);
    // The stored value must differ from the typed password and still verify against it.
    const QString hash = escrito.value(0, u"PASSWD"_s).toString();
    EXPECT_NE(hash, u"s3creta"_s);
    EXPECT_TRUE(verifyPassword(u"s3creta"_s, hash));
    // Expected result: the template with node 0 checked, option 5 off and option 6 on. Here
    // options keep their option states, unlike after actualizar(), which turns them into check
    // boxes.
    RightsTree esperado = plantilla();
    esperado.setState(0, RightsTree::Checked);
    esperado.setState(5, RightsTree::OptionOff);
    esperado.setState(6, RightsTree::OptionOn);
    EXPECT_EQ(describe(derechos(u"Zoe"_s)), describe(esperado));
    EXPECT_EQ(ventana.QryUsuarios().value(u"CLAVE"_s).toString(), u"Zoe"_s) << "the list is on the new row";
}

// Covers three edits in turn: a refused rename, a change of the full name alone, and a rename with
// a new password.
TEST_F(Usuarios, ModifyingKeepsThePasswordUnlessOneIsTypedAndRefusesAnotherUsersName)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, tree({ { 0, u"Catalogos"_s, 2 } }));
    usuario(u"beto"_s, u"Beto Paz"_s, tree({ { 0, u"Catalogos"_s, 1 } }));
    // Taken before any edit, to prove later that an empty password field leaves the stored hash as
    // it was.
    const QString hashAna = fila(u"ana"_s).value(0, u"PASSWD"_s).toString();
    TFUsuarios ventana(nullptr, m_services);
    Fb::Dataset &qry = ventana.QryUsuarios();
    ASSERT_EQ(qry.value(u"CLAVE"_s).toString(), u"ana"_s);
    LlaveAnt gRegusu;
    {
        // The block destroys this dialog before the stored row is checked and before a second
        // dialog is opened on the same dataset.
        TFModifusu dialogo(&ventana, m_services, qry, gRegusu);
        auto *nombre = hijo<QLineEdit>(&dialogo, u"nombreEdit"_s);
        auto *usuarioEdit = hijo<QLineEdit>(&dialogo, u"usuarioEdit"_s);
        auto *modificar = hijo<QPushButton>(&dialogo, u"modificarButton"_s);
        ASSERT_TRUE(nombre && usuarioEdit && modificar);
        EXPECT_EQ(nombre->text(), u"ana"_s);
        EXPECT_EQ(usuarioEdit->text(), u"Ana Ruiz"_s);
        // The password field starts empty because the row holds a hash. Leaving it empty therefore
        // has to mean "no change".
        EXPECT_TRUE(hijo<QLineEdit>(&dialogo, u"contrasenaEdit"_s)->text().isEmpty());
        EXPECT_EQ(describe(hijo<ArbolDerechos>(&dialogo, u"accesosTree"_s)->arbol()), describe(derechos(u"ana"_s)));
        EXPECT_FALSE(modificar->isEnabled());
        activa(&dialogo);
        usuarioEdit->setFocus(Qt::MouseFocusReason);
        usuarioEdit->selectAll();
        // A key event replaces the selected text as a user would, so the line edit reports a
        // change made by typing and not one made by setText().
        keyClick(usuarioEdit, Qt::Key_X, u"X"_s);
        EXPECT_TRUE(modificar->isEnabled()) << "a change enables the button";

        // Renaming to another user's name is refused and writes nothing.
        nombre->setText(u"beto"_s);
        // Called directly, whatever the state of the button. The refusal leaves the dialog open,
        // and the same one is used for the next edit.
        dialogo.modificar();
        EXPECT_EQ(m_messages.last().text, u"Ya existe el nombre beto"_s);
        EXPECT_EQ(fila(u"ana"_s).value(0, u"NOMBRE"_s).toString(), u"Ana Ruiz"_s);

        // Only the full name: the name stays, the stored hash is kept byte for byte.
        nombre->setText(u"ana"_s);
        usuarioEdit->setText(u"Ana María Ruiz"_s);
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    const Fb::RowSet ana = fila(u"ana"_s);
    ASSERT_EQ(ana.size(), 1);
    EXPECT_EQ(ana.value(0, u"NOMBRE"_s).toString(), u"Ana María Ruiz"_s);
    // Hashing the password again could give a value that still verifies, so the bytes themselves
    // are compared.
    EXPECT_EQ(ana.value(0, u"PASSWD"_s).toString().toUtf8(), hashAna.toUtf8());

    // A free new name and a new password.
    ASSERT_TRUE(qry.locate(u"CLAVE"_s, { u"ana"_s }));
    {
        // The dialog edits the dataset's current row, which is why the locate above has to come
        // first.
        TFModifusu dialogo(&ventana, m_services, qry, gRegusu);
        hijo<QLineEdit>(&dialogo, u"nombreEdit"_s)->setText(u"anita"_s);
        hijo<QLineEdit>(&dialogo, u"contrasenaEdit"_s)->setText(u"nueva"_s);
        dialogo.modificar();
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    }
    // The rename changes the existing row: the old login name is gone, and its rights are found
    // unchanged under the new one.
    EXPECT_EQ(fila(u"ana"_s).size(), 0);
    const Fb::RowSet anita = fila(u"anita"_s);
    ASSERT_EQ(anita.size(), 1);
    EXPECT_TRUE(verifyPassword(u"nueva"_s, anita.value(0, u"PASSWD"_s).toString()));
    EXPECT_EQ(describe(derechos(u"anita"_s)), describe(tree({ { 0, u"Catalogos"_s, 2 } })));
}

// Empties one field at a time and expects the matching message, with the focus on the field to be
// corrected.
TEST_F(Usuarios, ModifyingRefusesEmptyNamesWithTheFocusOnTheField)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, {});
    TFUsuarios ventana(nullptr, m_services);
    LlaveAnt gRegusu;
    TFModifusu dialogo(&ventana, m_services, ventana.QryUsuarios(), gRegusu);
    activa(&dialogo);
    // Pairs the object name of a field with the message its empty value must cause.
    struct Caso
    {
        const char16_t *campo;
        const char16_t *mensaje;
    };
    for (const Caso &caso :
        { Caso { u"nombreEdit", u"Introduzca el nombre" }, Caso { u"usuarioEdit", u"Introduzca el usuario" } }) {
        SCOPED_TRACE(QString::fromUtf16(caso.campo).toStdString());
        auto *campo = hijo<QLineEdit>(&dialogo, QString::fromUtf16(caso.campo));
        const QString antes = campo->text();
        // Two spaces must be treated like no text at all.
        campo->setText(u"  "_s);
        dialogo.modificar();
        EXPECT_EQ(m_messages.last().text, QString::fromUtf16(caso.mensaje));
        EXPECT_TRUE(campo->hasFocus());
        // Restored so that the next pass has a single empty field; otherwise the name's message
        // would come up again.
        campo->setText(antes);
    }
    EXPECT_EQ(fila(u"ana"_s).value(0, u"NOMBRE"_s).toString(), u"Ana Ruiz"_s);
}

// actualizar() must rewrite the rights of all users, not just those of the selected one.
TEST_F(Usuarios, UpdatingBringsEveryUsersTreeToTheTemplate)
{
    // "Derecho Viejo" is not in the template, so it must disappear even though it was granted.
    usuario(u"ana"_s, u"Ana Ruiz"_s,
        tree({ { 0, u"Catalogos"_s, 2 }, { 0, u"Especiales"_s, 0 }, { 1, u"Cancelar Ventas"_s, 2 },
            { 1, u"Derecho Viejo"_s, 2 } }));
    // Both rights lie at level 0 here but at level 1 in the template. They must still be found, as
    // captions are what is matched.
    usuario(u"beto"_s, u"Beto Paz"_s, tree({ { 0, u"Ventas"_s, 2 }, { 0, u"Largo"_s, 2 } }));
    TFUsuarios ventana(nullptr, m_services);
    // Leaves the first row on purpose, so that a window that merely returned to the top would fail
    // the check at the end.
    ventana.QryUsuarios().setRecNo(1);

    ventana.actualizar();
    EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join(u" / "_s).toStdString();

    struct Caso
    {
        QString clave;
        std::vector<int> concedidos; ///< nodes of the template granted afterwards
    };
    // Node numbers count the lines of PLANTILLA from 0: "Catalogos" is 0, "Ventas" 3, "Largo" 6
    // and "Cancelar Ventas" 8.
    const Caso casos[] = {
        { u"ana"_s, { 0, 8 } }, // Catalogos, Cancelar Ventas
        { u"beto"_s, { 3, 6 } }, // Ventas, Largo (options become check boxes)
    };
    const RightsTree base = plantilla();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.clave.toStdString());
        RightsTree esperado;
        for (int i = 0; i < base.size(); ++i) {
            const RightsTree::Node &nodo = base.node(i);
            // Headings keep having no mark, and anything else starts unchecked, options included.
            // Node 5, "Corto", is state 4 in the template but ends unchecked for both users; node
            // 6 becomes Checked for beto, whose list contains it.
            int estado = nodo.state == RightsTree::NoMark ? RightsTree::NoMark : RightsTree::Unchecked;
            if (std::find(caso.concedidos.begin(), caso.concedidos.end(), i) != caso.concedidos.end())
                estado = RightsTree::Checked;
            esperado.append(nodo.level, nodo.caption, estado);
        }
        EXPECT_EQ(describe(derechos(caso.clave)), describe(esperado));
    }
    EXPECT_EQ(ventana.QryUsuarios().recNo(), 1) << "back on the row it was on";
    // The stored tree was rewritten, so the displayed one must be refreshed too; comparing it with
    // the database catches a view that still shows the old rights.
    EXPECT_EQ(describe(hijo<ArbolDerechos>(&ventana, u"accesosTree"_s)->arbol()), describe(derechos(u"beto"_s)));
}

// Without a template nothing can be matched, so the update has to stop before it writes to any
// user.
TEST_F(Usuarios, UpdatingWithoutTheTemplateShowsTheFileErrorAndChangesNobody)
{
    const RightsTree antes = tree({ { 0, u"Catalogos"_s, 2 } });
    usuario(u"ana"_s, u"Ana Ruiz"_s, antes);
    // Removed before the window is opened. Other tests are not affected, because SetUp writes a
    // new file in each test's own directory.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(u"AccUsu.Elt"_s)));
    TFUsuarios ventana(nullptr, m_services);
    ventana.actualizar();
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    EXPECT_EQ(describe(derechos(u"ana"_s)), describe(antes));

    LlaveAnt gRegusu;
    // The constructor tries to load the template too and reports its own error, which brings the
    // count to 2.
    TFAltasusu dialogo(&ventana, m_services, ventana.QryUsuarios(), gRegusu);
    EXPECT_FALSE(dialogo.listo()) << "the add dialog is not offered without the template";
    EXPECT_EQ(m_messages.entries().size(), 2);
}

// Goes through a cancelled delete, a confirmed one and one that must be refused.
TEST_F(Usuarios, DeletingAsksFirstAndNeverRemovesTheLastUser)
{
    usuario(u"ana"_s, u"Ana Ruiz"_s, {});
    usuario(u"beto"_s, u"Beto Paz"_s, {});
    TFUsuarios ventana(nullptr, m_services);
    Fb::Dataset &qry = ventana.QryUsuarios();
    ASSERT_EQ(qry.value(u"CLAVE"_s).toString(), u"ana"_s);

    // Cancel comes first to show that asking alone deletes nothing. In this question Abort is the
    // button that confirms the delete.
    m_messages.answer(Gui::Button::Cancel);
    ventana.borrar();
    const ::Test::ScriptedMessages::Entry pregunta = m_messages.last();
    EXPECT_EQ(pregunta.text, u"Desea borrar el nombre ana"_s);
    EXPECT_EQ(pregunta.title, u"Usuarios [Borrar]"_s);
    EXPECT_EQ(pregunta.icon, Gui::Icon::Confirmation);
    EXPECT_EQ(pregunta.buttons, Gui::Buttons({ Gui::Button::Cancel, Gui::Button::Abort }));
    EXPECT_TRUE(m_messages.title().isEmpty()) << "the title is cleared afterwards";
    EXPECT_EQ(cuenta(), 2);

    m_messages.answer(Gui::Button::Abort);
    ventana.borrar();
    EXPECT_EQ(cuenta(), 1);
    EXPECT_EQ(fila(u"ana"_s).size(), 0);
    // The dataset must drop the deleted row and move to the one that remains, so that the next
    // action applies to beto.
    ASSERT_EQ(qry.recordCount(), 1);
    EXPECT_EQ(qry.value(u"CLAVE"_s).toString(), u"beto"_s);

    // The last one: refused without a question, nothing deleted.
    m_messages.clearEntries();
    ventana.borrar();
    // A single message whose only button is Ok shows that the refusal came instead of the
    // question, not after it.
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().buttons, Gui::Buttons({ Gui::Button::Ok }));
    EXPECT_EQ(cuenta(), 1);
    EXPECT_EQ(qry.recordCount(), 1);
}

// A delete that collides with another connection must fail with a readable message and leave the
// window ready for a second try.
TEST_F(Usuarios, ADeleteWhileAnotherStationChangesUsersIsToldInSpanishAndTheWindowStaysUsable)
{
    // Both users hold the "Usuarios" right, so the rule that protects the last one who manages
    // users does not stop the first delete.
    const RightsTree jefe = tree({ { 0, u"Usuarios"_s, 2 } });
    usuario(u"ana"_s, u"Ana Ruiz"_s, jefe);
    usuario(u"beto"_s, u"Beto Paz"_s, jefe);
    TFUsuarios ventana(nullptr, m_services);
    ASSERT_EQ(ventana.QryUsuarios().value(u"CLAVE"_s).toString(), u"ana"_s);

    // A separate connection is needed, since the conflict arises between two transactions that are
    // open at the same time.
    std::unique_ptr<Fb::Connection> otra = s_db->connectCata();
    {
        Fb::Transaction ajena(*otra);
        // The update touches beto while the window deletes ana. The delete is still expected to
        // fail, so it depends on the rows of other users and not just on its own.
        ajena.execute(u"Update Usuarios Set Nombre = 'Beto' Where Clave = 'beto'"_s);
        m_messages.answer(Gui::Button::Abort);
        ventana.borrar();
        EXPECT_EQ(m_messages.last().text,
            u"No se pudo borrar el usuario: otra estación está modificando este registro, intente de nuevo."_s);
        EXPECT_EQ(cuenta(), 2);
        EXPECT_TRUE(ventana.isEnabled());
        // If the controls stayed disabled after the error, the grid would no longer follow the
        // dataset.
        EXPECT_FALSE(ventana.QryUsuarios().controlsDisabled());
    }

    // Once the other station is done, the same delete works; the last one who manages users stays.
    m_messages.answer(Gui::Button::Abort);
    // Leaving the block ended the other transaction, so the same delete now goes through and one
    // user remains.
    ventana.borrar();
    EXPECT_EQ(cuenta(), 1);
    m_messages.clearEntries();
    ventana.QryUsuarios().setRecNo(0);
    // The remaining user is also the last one who manages users. The message about the only user
    // in the system is expected, so that rule is the one reported when both apply.
    const QString ultimo = ventana.QryUsuarios().value(u"CLAVE"_s).toString();
    ventana.borrar();
    EXPECT_TRUE(
        m_messages.shown(u"No es posible borrar el nombre "_s + ultimo + u", es el único usuario del sistema"_s))
        << m_messages.texts().join(u" / "_s).toStdString();
    otra->close();
}

// Having a second user is not enough: someone must be left who can open the users window.
TEST_F(Usuarios, TheLastWhoManagesUsersCannotBeDeletedFromTheWindow)
{
    // State 2 grants the right to ana, while beto has the same caption with state 1, which is not
    // granted. Deleting ana would leave nobody with access.
    usuario(u"ana"_s, u"Ana Ruiz"_s, tree({ { 0, u"Usuarios"_s, 2 } }));
    usuario(u"beto"_s, u"Beto Paz"_s, tree({ { 0, u"Usuarios"_s, 1 } }));
    TFUsuarios ventana(nullptr, m_services);
    ASSERT_EQ(ventana.QryUsuarios().value(u"CLAVE"_s).toString(), u"ana"_s);
    // The answer would confirm the delete if a question were asked, so the unchanged count of 2
    // cannot come from a cancelled question.
    m_messages.answer(Gui::Button::Abort);
    ventana.borrar();
    EXPECT_EQ(m_messages.last().text,
        u"No es posible borrar el nombre ana, es el único usuario que puede entrar a Usuarios"_s);
    EXPECT_EQ(cuenta(), 2);
}

} // namespace
