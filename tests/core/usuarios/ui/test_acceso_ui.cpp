/*
 * Drives the login dialog, the supervisor prompt and the functions that run them, using key,
 * button and focus input on the widgets. One database with three users is filled for the whole
 * suite, while settings, messages, rights and program values are new for each test and reach the
 * dialogs through m_services. A test that owns its dialog shows it and waits until it is active
 * before sending input. EjecutaAcceso and AutorizaUsuario block until their dialog closes, so
 * their input has to be queued with alMostrarse before the call. Outcomes are read from the
 * scripted messages, the widgets, the program values and the return values.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>

#include "core/usuarios/ui/acceso.h"
#include "core/usuarios/ui/accusu.h"
#include "core/usuarios/password.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "platform/ui/styles.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The same bytes go to GuardaArbol for the stored trees and into the settings in SetUp, so writer
// and reader work with one key.
const QByteArray CLAVE_DERECHOS = QByteArrayLiteral("ClaveDePruebas2");
const QString NO_EXISTE = u"El nombre del usuario no existe"_s;
const QString CONTRASENA_MALA = u"La contraseña del usuario no es correcta"_s;

/// Key and mouse input as the user gives it, through the widgets' event filters.
void keyClick(QWidget *widget, int key, const QString &text = {})
{
    // sendEvent delivers synchronously, so a focus change or lookup caused by the key has already
    // happened when this function returns and can be checked at once.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    // The release goes to the same widget even if the press moved the focus elsewhere.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void keyClicks(QWidget *widget, const QString &text)
{
    // Qt's key codes for letters equal their uppercase codes, while the text keeps the typed case:
    // 'c' is sent as Key_C with the text "c".
    for (const QChar c : text)
        keyClick(widget, c.toUpper().unicode(), QString(c));
}

/// A mouse click on a button first takes the focus, then clicks.
void mouseClick(QPushButton *button)
{
    // QPushButton::click() does not move the focus by itself. Without this line the field being
    // left would get no focus-out event, and the checks that depend on leaving it would not run.
    button->setFocus(Qt::MouseFocusReason);
    button->click();
}

// Builds a three-node tree in which "Cancelar Ventas" is a child of "Especiales". The two flags
// are independent, so arbol(false, true) gives a granted child under a parent that is not granted,
// the case SOLOCANC stands for.
RightsTree arbol(bool especiales, bool cancelar)
{
    RightsTree tree;
    tree.append(0, u"Catalogos"_s, RightsTree::Unchecked);
    tree.append(0, u"Especiales"_s, especiales ? RightsTree::Checked : RightsTree::Unchecked);
    tree.append(1, u"Cancelar Ventas"_s, cancelar ? RightsTree::Checked : RightsTree::Unchecked);
    return tree;
}

/// The fields and buttons both access dialogs share, found by name.
struct Campos
{
    // A widget that is not found leaves a null pointer instead of failing here, so check
    // completos() before using the fields.
    explicit Campos(QWidget *dialog)
        : usuario(dialog->findChild<QLineEdit *>(u"usuarioEdit"_s))
        , contrasena(dialog->findChild<QLineEdit *>(u"contrasenaEdit"_s))
        , nombre(dialog->findChild<QLabel *>(u"nombreLabel"_s))
        , aceptar(dialog->findChild<QPushButton *>(u"aceptarButton"_s))
        , cancelar(dialog->findChild<QPushButton *>(u"cancelarButton"_s))
    {
    }
    bool completos() const { return usuario && contrasena && nombre && aceptar && cancelar; }
    /// Enters the name field, types the name and leaves it with Tab.
    void nombreYSale(const QString &clave) const
    {
        // The field is cleared after it has the focus and before typing. Otherwise the new name
        // would be appended to the text of an earlier attempt.
        usuario->setFocus(Qt::MouseFocusReason);
        usuario->clear();
        keyClicks(usuario, clave);
        // Leaving the field starts the lookup, so the full name or the refusal message is already
        // there when this returns.
        keyClick(usuario, Qt::Key_Tab);
    }
    void teclea(const QString &password) const
    {
        // If the name field had the focus, taking it away here also triggers the name lookup,
        // before the first password character arrives.
        contrasena->setFocus(Qt::MouseFocusReason);
        contrasena->clear();
        keyClicks(contrasena, password);
    }

    // The dialog owns these widgets, so a Campos must not be used after its dialog is destroyed.
    // usuario is the typed login name, nombre the label with the full name found for it.
    QLineEdit *usuario;
    QLineEdit *contrasena;
    QLabel *nombre;
    QPushButton *aceptar;
    QPushButton *cancelar;
};

// Waits for the window to be active, because hasFocus() is true only inside the active window. It
// makes up to 200 rounds of at most 10 ms of event processing, so it gives up after about two
// seconds.
void activa(QWidget *dialog)
{
    dialog->activateWindow();
    for (int i = 0; i < 200 && QApplication::activeWindow() != dialog; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A fatal assertion leaves only this helper. The caller carries on with the failure recorded.
    ASSERT_EQ(QApplication::activeWindow(), dialog) << "the dialog never became active";
}

/// Runs `drive` on the modal dialog that the next exec() shows, once it is up.
void alMostrarse(std::function<void(QWidget *)> drive)
{
    // The timer fires inside the event loop of the exec() that follows, which is how input reaches
    // a dialog while the test itself is blocked. It polls until a modal dialog is visible, so use
    // this only before a call that shows one.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, drive = std::move(drive)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before drive runs, because activa() processes events and a running timer would
        // start the same input a second time. deleteLater() is needed since this is the timer's
        // own slot.
        timer->stop();
        timer->deleteLater();
        drive(modal);
        // Never leave a dialog hanging the test.
        if (modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    timer->start();
}

// Holds what the access dialogs need, with the database shared by the suite and the rest built
// anew for each test.
class AccesoUi : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The three users share the password "caja1" and differ in their rights: CAJERO has
        // neither, SUPER has both, and SOLOCANC has the child without its parent.
        s_db = std::make_unique<::Test::TestDatabases>();
        usuario(u"CAJERO"_s, u"Caja Uno"_s, u"caja1"_s, arbol(false, false));
        usuario(u"SUPER"_s, u"Supervisora"_s, u"caja1"_s, arbol(true, true));
        usuario(u"SOLOCANC"_s, u"Sin especiales"_s, u"caja1"_s, arbol(false, true));
    }
    // Released explicitly, since a static member would otherwise live until the program exits.
    static void TearDownTestSuite() { s_db.reset(); }

    // Inserts a row as the dialogs expect to find it, with the password hashed and the rights tree
    // stored under CLAVE_DERECHOS.
    static void usuario(const QString &clave, const QString &nombre, const QString &password, const RightsTree &tree)
    {
        s_db->cata().execute(
            u"Insert Into Usuarios (Clave, Passwd, Nombre, Acceso) Values (:CLAVE, :PASSWD, :NOMBRE, :ACCESO)"_s,
            { { u"CLAVE"_s, clave }, { u"PASSWD"_s, hashPassword(password) }, { u"NOMBRE"_s, nombre },
                { u"ACCESO"_s, GuardaArbol(tree, CLAVE_DERECHOS) } });
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // dereference a null s_db.
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // The file lies in this test's own directory, so a theme written by one test is not seen
        // by another.
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        ASSERT_TRUE(m_settings->writeString(
            u"Zorvel"_s, QString::fromUtf16(RIGHTS_KEY_SETTING), QString::fromLatin1(CLAVE_DERECHOS)));
        // Server and directory are given separately from the open connection below.
        // LoginReportsADatabaseItCannotReach changes just the directory and gets an error although
        // cataFIB still works.
        m_values.gServidor = s_db->server();
        m_values.gDirectorioBD = s_db->directory();
        m_values.gRutaPrograma = QStringLiteral(ZORVEL_SOURCE_DIR) + u"/resources/"_s;
        // These are plain pointers to fixture members and the shared database. Dialogs created in
        // a test are locals, so they are gone before the fixture is.
        m_services.cataFIB = &s_db->cata();
        m_services.messages = &m_messages;
        m_services.settings = m_settings.get();
        m_services.treeUsu = &m_treeUsu;
        m_services.values = &m_values;
    }

    static inline std::unique_ptr<::Test::TestDatabases> s_db;
    // Declared before m_settings so that the store is destroyed first, while its directory still
    // exists.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    ::Test::ScriptedMessages m_messages;
    // Empty at the start of each test. The login fills it with the recognized user's rights; the
    // supervisor prompt must leave it alone.
    RightsTree m_treeUsu;
    ProgramValues m_values;
    Services m_services;
};

// Uses one dialog for three attempts, so each step starts from the state the previous one left.
TEST_F(AccesoUi, LoginRefusesUnknownNamesAndWrongPasswordsAndGrantsTheRightOne)
{
    QMenuBar menu;
    // The caption matches a right in the stored tree. CAJERO has it unchecked, so the action must
    // become disabled.
    QAction *catalogos = menu.addAction(u"Catalogos"_s);
    TFAcceso dialogo(m_services, &menu);
    EXPECT_EQ(dialogo.windowTitle(), u"Acceso al sistema"_s);
    const Campos campos(&dialogo);
    ASSERT_TRUE(campos.completos());
    EXPECT_EQ(campos.usuario->maxLength(), 10);
    EXPECT_EQ(campos.contrasena->maxLength(), 10);
    EXPECT_EQ(campos.contrasena->echoMode(), QLineEdit::Password);
    dialogo.show();
    activa(&dialogo);

    // No such row exists. The message appears on leaving the field, and the focus is sent back to
    // it.
    campos.nombreYSale(u"NADIE"_s);
    EXPECT_TRUE(m_messages.shown(NO_EXISTE));
    EXPECT_TRUE(campos.usuario->hasFocus());
    EXPECT_TRUE(campos.nombre->text().isEmpty());

    campos.nombreYSale(u"CAJERO"_s);
    EXPECT_EQ(campos.nombre->text(), u"Caja Uno"_s);
    // The rights are loaded as soon as the name is recognized, before a password has been entered.
    EXPECT_EQ(m_treeUsu, arbol(false, false));
    EXPECT_FALSE(catalogos->isEnabled()) << "the recognized user's rights drive the menu";

    campos.teclea(u"mala"_s);
    mouseClick(campos.aceptar);
    EXPECT_TRUE(m_messages.shown(CONTRASENA_MALA));
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_FALSE(dialogo.Acceso());
    EXPECT_TRUE(campos.contrasena->hasFocus());

    // CAJERO is still recognized after the refusal, so the password alone is typed again.
    campos.teclea(u"caja1"_s);
    mouseClick(campos.aceptar);
    EXPECT_TRUE(dialogo.Acceso());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(m_values.gUsuario, u"CAJERO"_s);
    EXPECT_TRUE(campos.contrasena->text().isEmpty()) << "no password kept in the dialog";
}

// Follows the Enter key through the login: from name to password, from password to the button, and
// only there does it accept.
TEST_F(AccesoUi, EnterInTheLoginFieldsMovesOnAndLeavingTheNameLooksItUp)
{
    TFAcceso dialogo(m_services);
    const Campos campos(&dialogo);
    ASSERT_TRUE(campos.completos());
    dialogo.show();
    activa(&dialogo);

    campos.usuario->setFocus(Qt::MouseFocusReason);
    keyClicks(campos.usuario, u"SUPER"_s);
    // Leaving with Return has to do the same lookup as leaving with Tab, so the full name is
    // expected right away.
    keyClick(campos.usuario, Qt::Key_Return);
    EXPECT_TRUE(campos.contrasena->hasFocus());
    EXPECT_EQ(campos.nombre->text(), u"Supervisora"_s);

    keyClicks(campos.contrasena, u"caja1"_s);
    keyClick(campos.contrasena, Qt::Key_Return);
    EXPECT_TRUE(dialogo.isVisible()) << "Enter moves on, it does not accept";
    EXPECT_TRUE(campos.aceptar->hasFocus());
    keyClick(campos.aceptar, Qt::Key_Return);
    EXPECT_TRUE(dialogo.Acceso());
}

// Guards against a login that keeps the earlier user once the name text has been edited.
TEST_F(AccesoUi, AKnownNameChangedToAnUnknownOneIsNoLongerRecognized)
{
    TFAcceso dialogo(m_services);
    const Campos campos(&dialogo);
    ASSERT_TRUE(campos.completos());
    dialogo.show();
    activa(&dialogo);

    campos.nombreYSale(u"CAJERO"_s);
    ASSERT_EQ(campos.nombre->text(), u"Caja Uno"_s);
    // Focus given with the mouse reason does not select the text, as Tab would. The "X" is
    // therefore appended and gives "CAJEROX" instead of replacing the name.
    campos.usuario->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(campos.nombre->text().isEmpty()) << "entering the name clears the user's name";
    keyClicks(campos.usuario, u"X"_s);
    campos.teclea(u"caja1"_s); // leaving the name: "CAJEROX" does not exist
    EXPECT_TRUE(m_messages.shown(NO_EXISTE));
    // The password would be right for CAJERO, yet it is refused with the wrong-password text
    // because no user is recognized now.
    mouseClick(campos.aceptar);
    EXPECT_TRUE(m_messages.shown(CONTRASENA_MALA));
    EXPECT_FALSE(dialogo.Acceso());
}

TEST_F(AccesoUi, LoginReportsADatabaseItCannotReach)
{
    // Must be set before the dialog is built, since the error is expected by the time it is on
    // screen.
    m_values.gDirectorioBD = u"/no/existe/"_s;
    TFAcceso dialogo(m_services);
    const Campos campos(&dialogo);
    dialogo.show();
    activa(&dialogo);
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.entries().front().icon, Gui::Icon::Error);

    // A later lookup finds nobody but leaves the dialog open and usable for cancelling.
    campos.nombreYSale(u"CAJERO"_s);
    EXPECT_TRUE(campos.nombre->text().isEmpty());
    EXPECT_TRUE(dialogo.isVisible());
}

// Runs the whole entry point twice, once logging in and once cancelling.
TEST_F(AccesoUi, EjecutaAccesoLoadsTheStyleThenRunsTheLogin)
{
    ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Tema"_s, u"Iceberg Classico"_s));
    // Queued first, because EjecutaAcceso does not return until the dialog is closed.
    alMostrarse([](QWidget *modal) {
        EXPECT_EQ(modal->windowTitle(), u"Acceso al sistema"_s);
        activa(modal);
        const Campos campos(modal);
        ASSERT_TRUE(campos.completos());
        campos.nombreYSale(u"CAJERO"_s);
        campos.teclea(u"caja1"_s);
        mouseClick(campos.aceptar);
    });
    EXPECT_TRUE(EjecutaAcceso(m_services));
    EXPECT_EQ(m_values.gTemaActual, u"Iceberg Classico"_s);
    EXPECT_EQ(Gui::activeStyle(), u"Iceberg Classico"_s);
    EXPECT_EQ(m_values.gUsuario, u"CAJERO"_s);

    // The first login left CAJERO here. Without clearing it, the check after the cancelled run
    // would see that old name.
    m_values.gUsuario.clear();
    alMostrarse([](QWidget *modal) { mouseClick(Campos(modal).cancelar); });
    EXPECT_FALSE(EjecutaAcceso(m_services));
    EXPECT_TRUE(m_values.gUsuario.isEmpty());
}

// A style that cannot be loaded must end the access before any login dialog, with exactly one
// error.
TEST_F(AccesoUi, EjecutaAccesoRefusesAccessWhenTheStyleCannotLoad)
{
    // One name that does not exist and one that is a relative path; both must be refused in the
    // same way.
    for (const QString &tema : { u"No Existe"_s, u"../../etc/passwd"_s }) {
        SCOPED_TRACE(tema.toStdString());
        m_messages.clearEntries();
        ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Tema"_s, tema));
        // No login dialog may appear; if one did, it is cancelled and the test fails.
        bool mostrado = false;
        // Had a dialog opened, this would run in its event loop and reject it. Otherwise it waits
        // for the processEvents() below, which must stay in the same iteration because the lambda
        // refers to mostrado.
        QTimer::singleShot(0, qApp, [&mostrado] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                mostrado = true;
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            }
        });
        EXPECT_FALSE(EjecutaAcceso(m_services));
        QCoreApplication::processEvents();
        EXPECT_FALSE(mostrado);
        ASSERT_EQ(m_messages.entries().size(), 1);
        EXPECT_EQ(m_messages.entries().front().icon, Gui::Icon::Error);
    }
}

// Acceptance needs a known name, the right password and every listed right. Each failing case must
// give nullopt, not an empty name.
TEST_F(AccesoUi, AutorizaUsuarioReturnsTheNameOnlyForAnAcceptedUserWithEveryRight)
{
    const QStringList derechos { u"Especiales"_s, u"Cancelar Ventas"_s };
    const struct
    {
        QString clave;
        QString password;
        bool cancela; ///< press "&Cancelar" after the password
        std::optional<QString> resultado;
    } cases[] = {
        { u"SUPER"_s, u"caja1"_s, false, u"SUPER"_s },
        { u"SOLOCANC"_s, u"caja1"_s, false, std::nullopt }, // the right without "Especiales"
        { u"CAJERO"_s, u"caja1"_s, false, std::nullopt },
        { u"SUPER"_s, u"caja1"_s, true, std::nullopt },
        { u"SUPER"_s, u"mala"_s, true, std::nullopt }, // wrong password, then cancelled
        { u"NADIE"_s, u"caja1"_s, true, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.clave + u'/' + c.password).toStdString());
        m_messages.clearEntries();
        // Capturing c by reference is fine, as AutorizaUsuario returns only after the dialog has
        // been driven.
        alMostrarse([&c](QWidget *modal) {
            EXPECT_EQ(modal->windowTitle(), u"Acceso usuario"_s);
            activa(modal);
            const Campos campos(modal);
            ASSERT_TRUE(campos.completos());
            campos.nombreYSale(c.clave);
            campos.teclea(c.password);
            // "&Aceptar" is skipped in the cancelled cases except for "mala", which needs the
            // click to get its refusal first. SUPER with "caja1" and cancela set never accepts, so
            // valid data alone yields nullopt.
            if (!c.cancela || c.password == u"mala"_s)
                mouseClick(campos.aceptar);
            if (c.cancela && modal->isVisible())
                mouseClick(campos.cancelar);
        });
        EXPECT_EQ(AutorizaUsuario(m_services, derechos), c.resultado);
        if (c.password == u"mala"_s) {
            EXPECT_TRUE(m_messages.shown(CONTRASENA_MALA));
        }
        if (c.clave == u"NADIE"_s) {
            EXPECT_TRUE(m_messages.shown(NO_EXISTE));
        }
    }
    EXPECT_TRUE(m_treeUsu.isEmpty()) << "the prompt never touches the logged-in user's rights";
}

// Return in the name field has to look the name up and accept in one step.
TEST_F(AccesoUi, EnterInTheSupervisorPromptAcceptsWithTheNameChecked)
{
    alMostrarse([](QWidget *modal) {
        activa(modal);
        const Campos campos(modal);
        // The password goes in first so that the name is still unchecked when Return arrives.
        // Accepting before the lookup would show the wrong-password message.
        campos.teclea(u"caja1"_s);
        campos.usuario->setFocus(Qt::MouseFocusReason);
        keyClicks(campos.usuario, u"SUPER"_s);
        keyClick(campos.usuario, Qt::Key_Return);
    });
    EXPECT_EQ(AutorizaUsuario(m_services, { u"Especiales"_s }), u"SUPER"_s);
    EXPECT_FALSE(m_messages.shown(CONTRASENA_MALA));
}

// Runs the same checks on both dialogs, comparing the complete list of messages so that a repeated
// or missing one fails.
TEST_F(AccesoUi, AceptarShowsEachMessageOnceAndLeavesTheFocusOnAnEmptyPassword)
{
    enum class Dialogo
    {
        Login,
        Supervisor
    };
    enum class Pulsa
    {
        Enter, ///< Enter while the name field still has the focus: the prompt's default button
        Clic ///< a mouse click on "&Aceptar", which first takes the focus from the name field
    };
    // The login has no Enter rows, because there Enter in the name field moves on instead of
    // accepting.
    const struct
    {
        Dialogo dialogo;
        QString clave;
        QString password;
        Pulsa pulsa;
        QStringList textos;
        bool acepta;
    } cases[] = {
        { Dialogo::Supervisor, u"NADIE"_s, u"caja1"_s, Pulsa::Enter, { NO_EXISTE, CONTRASENA_MALA }, false },
        { Dialogo::Supervisor, u"NADIE"_s, u"caja1"_s, Pulsa::Clic, { NO_EXISTE, CONTRASENA_MALA }, false },
        { Dialogo::Supervisor, u"SUPER"_s, u"mala"_s, Pulsa::Enter, { CONTRASENA_MALA }, false },
        { Dialogo::Supervisor, u"SUPER"_s, u"mala"_s, Pulsa::Clic, { CONTRASENA_MALA }, false },
        { Dialogo::Supervisor, u"SUPER"_s, u"caja1"_s, Pulsa::Enter, {}, true },
        { Dialogo::Supervisor, u"SUPER"_s, u"caja1"_s, Pulsa::Clic, {}, true },
        { Dialogo::Login, u"NADIE"_s, u"caja1"_s, Pulsa::Clic, { NO_EXISTE, CONTRASENA_MALA }, false },
        { Dialogo::Login, u"CAJERO"_s, u"mala"_s, Pulsa::Clic, { CONTRASENA_MALA }, false },
        { Dialogo::Login, u"CAJERO"_s, u"caja1"_s, Pulsa::Clic, {}, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString((c.dialogo == Dialogo::Login ? u"login "_s : u"supervisor "_s) + c.clave + u'/'
            + c.password + (c.pulsa == Pulsa::Enter ? u" Enter"_s : u" clic"_s))
                         .toStdString());
        m_messages.clearEntries();
        // A QDialog pointer is enough for both types, since the fields are found by name and the
        // result comes from the base class.
        std::unique_ptr<QDialog> dialogo;
        if (c.dialogo == Dialogo::Login)
            dialogo = std::make_unique<TFAcceso>(m_services);
        else
            dialogo = std::make_unique<TFAccUsu>(m_services);
        const Campos campos(dialogo.get());
        ASSERT_TRUE(campos.completos());
        dialogo->show();
        activa(dialogo.get());

        // Filling the password before the name leaves the lookup to the moment of accepting, where
        // the lookup and the acceptance could each report the same unknown name.
        campos.teclea(c.password);
        campos.usuario->setFocus(Qt::MouseFocusReason);
        keyClicks(campos.usuario, c.clave);
        if (c.pulsa == Pulsa::Enter)
            keyClick(campos.usuario, Qt::Key_Return);
        else
            mouseClick(campos.aceptar);

        // Joining keeps order and count: NADIE must give the unknown-name text, then the password
        // text, once each. An accepted login gives an empty string.
        EXPECT_EQ(m_messages.texts().join(u" / "_s).toStdString(), c.textos.join(u" / "_s).toStdString());
        if (c.acepta) {
            EXPECT_EQ(dialogo->result(), QDialog::Accepted);
            EXPECT_FALSE(dialogo->isVisible());
            continue;
        }
        EXPECT_TRUE(dialogo->isVisible());
        EXPECT_TRUE(campos.contrasena->hasFocus())
            << "focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_TRUE(campos.contrasena->text().isEmpty()) << "a refused password stays for the next try";
        // Fatal, because back() below needs at least one entry.
        ASSERT_FALSE(m_messages.entries().isEmpty());
        EXPECT_EQ(m_messages.entries().back().kind, ::Test::ScriptedMessages::Kind::Standard);
    }
}

} // namespace
