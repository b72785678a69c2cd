/*
 * Drives the real main window against a pair of live Firebird databases and checks what it reads,
 * shows and refuses. The suite shares one database pair, while each test gets its own settings
 * file, scripted message box and window. A test first writes its parameters or settings, then
 * calls muestra(), which builds a station and a window and shows it, since the first showing is
 * what connects and loads. Expectations then look at the station's values, the window's actions
 * and widgets, and the messages recorded. The reconnection test builds its own pair, because it
 * shuts the databases down.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/ui/assistant.h"
#include "core/principal/estacion.h"
#include "core/principal/ui/principal.h"
#include "core/principal/ui/estadoteclas.h"
#include "core/principal/ui/fondomdi.h"
#include "core/rutinas/rutinas.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "tests/support/gfix.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the same instant on each call, so nothing the window derives from the clock can differ
// between runs.
class FixedClock final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 17), QTime(20, 15, 3)); }
};

/// The main window on a fresh pair of databases, shown as after a login.
class PrincipalDbTest : public ::testing::Test
{
protected:
    // One pair serves the whole suite, so a row changed by one test is still changed when the next
    // one starts. SetUp() writes the shared parameters back for that reason.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    // Lays down the state muestra() relies on: a settings section, a readable background picture
    // and known parameters. The ASSERTs stop the setup at the first failure, so the test body does
    // not run on half a fixture.
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        ASSERT_TRUE(m_store->createSection(u"Zorvel"_s));
        m_fondo = m_dir.filePath(u"fondo.png"_s);
        // A real image is written, so a showing with default settings raises no message. Tests
        // that expect an empty message list depend on that.
        QImage imagen(40, 30, QImage::Format_RGB32);
        imagen.fill(Qt::darkGreen);
        ASSERT_TRUE(imagen.save(m_fondo));
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Imagen Fondo"_s, m_fondo));
        // The starting point for each test is cash closed and money with decimals. A test that
        // needs something else calls parametro() itself before the value is read.
        parametro(u"CAJA_ABIERTA"_s, u"N"_s);
        parametro(u"DECIMALES"_s, u"S"_s);
    }

    // The window goes first because it was built on *m_estacion and must not outlive it.
    void TearDown() override { m_principal.reset(); }

    // Writes one column of the parameter row whose CLAVE is '1'. A column name cannot be a bound
    // parameter, so it is joined into the SQL and must be a literal from the tests; the value is
    // bound as :V. A default-constructed Fb::Value stores NULL.
    static void parametro(const QString &columna, const Fb::Value &valor)
    {
        s_db->cata().execute(
            u"UPDATE PARAMETROS SET "_s + columna + u" = :V WHERE CLAVE = '1'"_s, { { u"V"_s, valor } });
    }

    /// A main window pointed at the test databases, shown (its first showing runs).
    TPrincipal &muestra()
    {
        // Needed when a test calls muestra() more than once: assigning a new Estacion destroys the
        // old one, and the previous window still refers to it.
        m_principal.reset();
        m_estacion = std::make_unique<Estacion>(m_messages, *m_store, m_clock);
        m_principal = std::make_unique<TPrincipal>(*m_estacion);
        // These values must be set after the station exists and before show(), because the first
        // showing uses them to find the databases.
        m_estacion->values().gServidor = s_db->server();
        m_estacion->values().gDirectorioBD = s_db->directory();
        m_estacion->values().gRutaPrograma = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");
        m_principal->show();
        return *m_principal;
    }

    // Gives nullptr when the window has no action of that name, so a misspelt name crashes the
    // test at the first use instead of failing an expectation.
    QAction *action(const QString &name) const { return m_principal->findChild<QAction *>(name); }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_messages;
    FixedClock m_clock;
    QString m_fondo;
    // Declared before m_principal, so it is destroyed after it even if TearDown() is changed.
    std::unique_ptr<Estacion> m_estacion;
    std::unique_ptr<TPrincipal> m_principal;
};

std::unique_ptr<::Test::TestDatabases> PrincipalDbTest::s_db;

// The expected path is server, colon, directory and file name joined as they stand. No separator
// is added, so directory() has to end with one.
TEST_F(PrincipalDbTest, FirstShowingConnectsBothDatabasesByTheirNames)
{
    TPrincipal &p = muestra();
    EXPECT_TRUE(m_messages.entries().isEmpty()) << m_messages.texts().join(u'\n').toStdString();
    ASSERT_TRUE(m_estacion->cataFIB().isOpen());
    ASSERT_TRUE(m_estacion->datosFIB().isOpen());
    EXPECT_EQ(m_estacion->cataFIB().database(), s_db->server() + u":"_s + s_db->directory() + u"CATAZORVEL.FDB"_s);
    EXPECT_EQ(m_estacion->datosFIB().database(), s_db->server() + u":"_s + s_db->directory() + u"DATOSZORVEL.FDB"_s);
    // Addresses are compared, not contents: the services must hand out the station's own
    // connections, so that reopening one is seen by all who use it.
    EXPECT_EQ(p.services().cataFIB, &m_estacion->cataFIB());
    EXPECT_EQ(p.services().datosFIB, &m_estacion->datosFIB());
}

// A NULL in DECIMALES counts as "N": zero decimals and the mask ",0". Only "S" gives two decimals
// and ",0.00". The parameter is read at the first showing, so each case builds a new window.
TEST_F(PrincipalDbTest, MoneyFormatComesFromTheParameters)
{
    const LocaleFormat local = LocaleFormat::system();
    const struct
    {
        const char *name;
        Fb::Value decimales;
        int numDecimales;
        QString mascara;
    } cases[] = {
        { "NULL", Fb::Value(), 0, u",0"_s },
        { "N", Fb::Value(u"N"_s), 0, u",0"_s },
        { "S", Fb::Value(u"S"_s), 2, u",0.00"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        parametro(u"DECIMALES"_s, c.decimales);
        muestra();
        EXPECT_EQ(m_estacion->values().gNumDecimales, c.numDecimales);
        // The expected format is built from the system locale too, so the case holds whatever
        // separators the machine uses.
        EXPECT_EQ(m_estacion->values().gFormatoMoneda, FormatoMoneda(c.mascara, local));
    }
}

// Runs the same window through both states of the cash. With "N" the trigger only leaves a
// message; with "S" it creates the child window.
TEST_F(PrincipalDbTest, TableScreensOpenOnlyWithTheCashOpen)
{
    for (const QString &item : { u"actionMesasZorvel"_s, u"actionMesasBar"_s }) {
        SCOPED_TRACE(item.toStdString());
        parametro(u"CAJA_ABIERTA"_s, u"N"_s);
        TPrincipal &p = muestra();
        int creadas = 0;
        p.registraVentana({ item, ModoVentana::HijaConCaja, [&creadas](QWidget *parent, const Services &) {
                               ++creadas;
                               return new QWidget(parent);
                           } });

        action(item)->trigger();
        EXPECT_EQ(m_messages.last().text, u"La caja no ha sido abierta"_s);
        EXPECT_EQ(creadas, 0);
        EXPECT_TRUE(action(item)->isEnabled());
        EXPECT_TRUE(p.mdiArea()->subWindowList().isEmpty());

        // The parameter changes while the window is already showing and no new window is built, so
        // the check has to read the database at each trigger. A value cached at the first showing
        // would still refuse here.
        parametro(u"CAJA_ABIERTA"_s, u"S"_s);
        m_messages.clearEntries();
        action(item)->trigger();
        EXPECT_TRUE(m_messages.entries().isEmpty());
        EXPECT_EQ(creadas, 1);
        // The action stays disabled while its child window is open, which keeps a second copy from
        // being opened.
        EXPECT_FALSE(action(item)->isEnabled());
        EXPECT_EQ(p.mdiArea()->subWindowList().size(), 1);
    }
}

// The reverse condition: this dialog opens only while the cash is closed, and "S" must stop it
// before the factory is called.
TEST_F(PrincipalDbTest, CashOpeningIsRefusedWhenTheCashIsAlreadyOpen)
{
    TPrincipal &p = muestra();
    int abiertas = 0;
    p.registraVentana({ u"actionAbrirCaja"_s, ModoVentana::ModalCajaCerrada,
        [&abiertas](QWidget *parent, const Services &) -> QWidget * {
            ++abiertas;
            auto *d = new QDialog(parent);
            // The dialog is modal and would block the test. The timer fires once the dialog's
            // event loop runs and accepts it; with d as context, it is dropped if d is destroyed
            // first.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        } });

    parametro(u"CAJA_ABIERTA"_s, u"S"_s);
    action(u"actionAbrirCaja"_s)->trigger();
    EXPECT_EQ(abiertas, 0);
    EXPECT_EQ(m_messages.last().text, u"Ya fue abierta la caja"_s);

    // NULL must count as closed, the same as "N".
    parametro(u"CAJA_ABIERTA"_s, Fb::Value());
    m_messages.clearEntries();
    action(u"actionAbrirCaja"_s)->trigger();
    EXPECT_EQ(abiertas, 1);
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

// The settings are written before muestra() because they are applied during the first showing. The
// two cases flip each switch, so a value stuck at its default fails one of them.
TEST_F(PrincipalDbTest, DisplaySettingsAreAppliedAtTheFirstShowing)
{
    const struct
    {
        const char *name;
        bool barra;
        bool asistente;
        int posicion;
    } cases[] = {
        { "all on, tiled", true, true, 0 },
        { "all off, centred", false, false, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_store->writeBool(u"Zorvel"_s, u"Barra"_s, c.barra));
        ASSERT_TRUE(m_store->writeBool(u"Zorvel"_s, u"Asistente"_s, c.asistente));
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Ayudante"_s, u"Peedy"_s));
        ASSERT_TRUE(m_store->writeInteger(u"Zorvel"_s, u"Posición Imagen"_s, c.posicion));
        TPrincipal &p = muestra();

        EXPECT_EQ(p.findChild<QToolBar *>(u"ToolBar2"_s)->isVisible(), c.barra);
        EXPECT_EQ(action(u"actionBarraHerramientas"_s)->isChecked(), c.barra);
        // The character is loaded even when the assistant stays hidden.
        EXPECT_EQ(p.Assistant1()->characterName(), u"Peedy"_s);
        EXPECT_EQ(p.Assistant1()->isVisible(), c.asistente);
        EXPECT_EQ(action(u"actionAsistente"_s)->isChecked(), c.asistente);
        auto *fondo = qobject_cast<FondoMdi *>(p.mdiArea());
        ASSERT_NE(fondo, nullptr);
        EXPECT_FALSE(fondo->picture().isNull());
        // Position 0 tiles the picture and 1 centres it.
        EXPECT_EQ(fondo->isCentred(), c.posicion != 0);
    }
}

// A picture that cannot be loaded gives one error naming the file, and the showing carries on: the
// background stays empty and the database is still connected.
TEST_F(PrincipalDbTest, MissingBackgroundPictureIsReportedAndSkipped)
{
    ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Imagen Fondo"_s, m_dir.filePath(u"no-hay.jpg"_s)));
    TPrincipal &p = muestra();
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    EXPECT_TRUE(m_messages.last().text.contains(u"no-hay.jpg"_s));
    EXPECT_TRUE(qobject_cast<FondoMdi *>(p.mdiArea())->picture().isNull());
    EXPECT_TRUE(m_estacion->cataFIB().isOpen());
}

TEST_F(PrincipalDbTest, ReintentarReconnectsBothDatabasesAfterAShutdownWithoutARestart)
{
    if (!::Test::hasGfix())
        GTEST_SKIP() << "gfix (firebird3.0-utils) is not installed";
    // A pair of its own: the suite's pair stays up for the other tests.
    ::Test::TestDatabases pareja;
    // The same order as in muestra(), but pointed at this test's own pair.
    m_principal.reset();
    m_estacion = std::make_unique<Estacion>(m_messages, *m_store, m_clock);
    m_principal = std::make_unique<TPrincipal>(*m_estacion);
    m_estacion->values().gServidor = pareja.server();
    m_estacion->values().gDirectorioBD = pareja.directory();
    m_estacion->values().gRutaPrograma = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");
    m_principal->show();
    TPrincipal &p = *m_principal;
    ASSERT_TRUE(m_estacion->cataFIB().isOpen());
    m_messages.clearEntries();

    int recargas = 0;
    // Reads from both databases in one action, so a lost connection to either makes it fail. The
    // second lambda is the reload step, counted in recargas.
    const auto lee = [&] {
        return EjecutaAccion(
            p.services(), u"No se pudo leer la caja"_s,
            [&] {
                m_estacion->cataFIB().selectValue(u"Select Count(*) From PARAMETROS"_s);
                m_estacion->datosFIB().selectValue(u"Select Count(*) From VENTAS"_s);
            },
            [&] { ++recargas; });
    };
    const QString perdida = u"No se pudo leer la caja: se perdió la conexión con el servidor de la base de datos o "
                            u"no responde."_s;

    // A full shutdown with force 0 drops the attachments at once, without waiting for them to
    // finish.
    for (const QString &base : { pareja.cataDatabase(), pareja.datosDatabase() })
        ASSERT_TRUE(::Test::gfix({ u"-shut"_s, u"full"_s, u"-force"_s, u"0"_s, base }));
    // The answer must be queued before lee(), because the question is asked and answered inside
    // that call.
    m_messages.answer(Gui::Button::Ok);
    EXPECT_FALSE(lee());
    ASSERT_EQ(m_messages.entries().size(), 1);
    EXPECT_EQ(m_messages.last().text, perdida);
    EXPECT_EQ(m_messages.last().buttons, Gui::Buttons({ Gui::Button::TryAgain, Gui::Button::Ok }));

    for (const QString &base : { pareja.cataDatabase(), pareja.datosDatabase() })
        ASSERT_TRUE(::Test::gfix({ u"-online"_s, u"normal"_s, base }));
    // The attachments died with the shutdown; "Reintentar" opens both again and reloads the window.
    m_messages.clearEntries();
    m_messages.answer(Gui::Button::TryAgain);
    // The call still returns false after a successful reconnection: the reload has run once, but
    // the caller has to repeat its action, as the next lee() does with success.
    EXPECT_FALSE(lee());
    EXPECT_EQ(m_messages.texts(), QStringList { perdida });
    EXPECT_EQ(recargas, 1);
    m_messages.clearEntries();
    EXPECT_TRUE(lee());
    EXPECT_TRUE(m_messages.entries().isEmpty()) << m_messages.texts().join(u'\n').toStdString();

    // The window is closed before the pair is handled again. The forced shutdown cuts every
    // attachment, so the pair's own connections are opened anew now that the databases are online.
    m_principal.reset();
    pareja.cata().open(pareja.cataDatabase());
    pareja.datos().open(pareja.datosDatabase());
}

} // namespace
