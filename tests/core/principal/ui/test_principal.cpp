/*
 * Drives the main window as a person would, by triggering menu items and sending key events, then
 * compares panels, child windows, messages and stored settings with what is expected. The fixture
 * builds a fresh station and window over a temporary settings file, scripted messages and a clock
 * that stands still. Tests register window factories under an action's name; triggering the action
 * calls the factory, and captured counters or guarded pointers show what was made and destroyed.
 * Closing a window only posts its deletion, so pending deletions must run before the list of
 * children is read.
 */
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/ui/assistant.h"
#include "core/derechos/ui/menuderechos.h"
#include "platform/ui/espanol.h"
#include "core/principal/ui/asistenteprincipal.h"
#include "core/principal/estacion.h"
#include "core/principal/ui/principal.h"
#include "core/derechos/rightstree.h"
#include "tests/support/scriptedmessages.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Presses and releases a key on a widget, through the application as a typed key goes.
void pulsa(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

/// Runs the deletions that closing windows left pending (one may post the next).
void entregaBorrados()
{
    // Three rounds, because a deletion can post another one; a single round could leave a frame
    // alive after its content has gone.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents() does not deliver deferred deletions, so they are sent explicitly; the
        // null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// Types each character of a text.
void teclas(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Letters share one key code for both cases: 'b' becomes 'B', 1 past 'A', so Key_A + 1 is
        // Key_B. Other ASCII characters have a key code equal to their own code. Only A to Z map
        // correctly among the letters.
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : c.unicode();
        // The text keeps its case while the modifiers stay empty, so "A" arrives as a capital
        // typed without Shift. The Caps Lock panel test depends on this.
        pulsa(widget, Qt::Key(key), Qt::NoModifier, QString(c));
    }
}

// A clock that moves only when a test assigns m_now, so the expected dates and times can be
// written out in full.
class FixedClock final : public Sys::Clock
{
public:
    QDateTime now() const override { return m_now; }
    // A Thursday evening: the hour is past noon, which tells a 24-hour clock from a 12-hour one,
    // and the expected date texts rely on this weekday.
    QDateTime m_now { QDate(2026, 12, 17), QTime(20, 15, 3) };
};

/// A main window on a settings file of its own, with no database reachable unless a test
/// gives one; the assistant's characters come from the source tree.
class PrincipalTest : public ::testing::Test
{
protected:
    // Builds from the bottom up: folder, settings, station, window. A failed ASSERT here makes the
    // test body be skipped, so no test runs on half a fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        // The section is made first, because the tests and the next line read and write their
        // values under it.
        ASSERT_TRUE(m_store->createSection(u"Zorvel"_s));
        // Names a picture that does not exist in the new folder, so the window starts without a
        // background from the machine.
        ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Imagen Fondo"_s, m_dir.filePath(u"no-picture.jpg"_s)));
        m_estacion = std::make_unique<Estacion>(m_messages, *m_store, m_clock);
        m_principal = std::make_unique<TPrincipal>(*m_estacion);
        // Set after the window is built, so the constructor does not see this path. The value ends
        // in a slash because file names are appended to it directly.
        m_estacion->values().gRutaPrograma = QStringLiteral(ZORVEL_SOURCE_DIR "/resources/");
    }

    // The window goes first, while the station, the messages and the counters that its factories
    // refer to still exist. It does no harm if the test already destroyed the window.
    void TearDown() override { m_principal.reset(); }

    QAction *action(const QString &name) const
    {
        // The search goes through all descendants by object name. A wrong name is reported with
        // that name and null is returned, so the failure says which item was asked for.
        auto *a = m_principal->findChild<QAction *>(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }

    QLabel *panel(const QString &name) const
    {
        auto *label = m_principal->findChild<QLabel *>(name);
        EXPECT_NE(label, nullptr) << name.toStdString();
        return label;
    }

    /// A child window factory that counts what it made.
    FabricaVentana hija(const QString &titulo)
    {
        // The title is captured by copy because the factory runs long after this function has
        // returned; the fixture is captured by pointer, and it outlives the window.
        return [this, titulo](QWidget *parent, const Services &services) {
            // The services handed to a factory must carry the fixture's own messages, or a child
            // window would report somewhere the tests do not look.
            EXPECT_EQ(services.messages, &m_messages);
            ++m_creadas;
            auto *w = new QWidget(parent);
            w->setWindowTitle(titulo);
            return w;
        };
    }

    /// A modal window factory whose dialog closes itself.
    FabricaVentana modal()
    {
        return [this](QWidget *parent, const Services &) -> QWidget * {
            ++m_creadas;
            auto *d = new QDialog(parent);
            // Fires once the dialog's event loop runs; without it the modal call would never
            // return to the test. With the dialog as context, the timer is dropped if the dialog
            // dies first.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        };
    }

    // Declared first so that it is destroyed last: the folder is removed only after the store that
    // keeps its file there.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_messages;
    FixedClock m_clock;
    // Declared after the messages, store and clock it is built on, so it is destroyed before them.
    std::unique_ptr<Estacion> m_estacion;
    std::unique_ptr<TPrincipal> m_principal;
    // Counts the windows made by both hija() and modal(); a test that uses the two sets it back to
    // 0 in between.
    int m_creadas = 0;
};

TEST_F(PrincipalTest, IsTheMainWindowWithItsCaptionAndPanels)
{
    EXPECT_EQ(m_principal->objectName(), u"Principal"_s);
    EXPECT_EQ(m_principal->windowTitle(), u"Sistema administrador de zorvel"_s);
    // Widths run parallel to the names below: anchos[i] belongs to nombres[i], and indices 2 to 4
    // are the key panels. A new panel needs an entry in both arrays and a higher loop bound.
    const int anchos[] = { 85, 250, 65, 70, 100, 100, 150 };
    const char16_t *nombres[] = { u"panelHora", u"panelFecha", u"panelNumerico", u"panelMayusculas", u"panelInsertar",
        u"panelUsuario", u"panelLibre" };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        QLabel *p = panel(QString::fromUtf16(nombres[i]));
        ASSERT_NE(p, nullptr);
        // The key panels widen when their texts need it in the font they are drawn with.
        if (i >= 2 && i <= 4)
            EXPECT_GE(p->width(), anchos[i]);
        else
            EXPECT_EQ(p->width(), anchos[i]);
    }
    // One call must reach both places: the panel the person sees and the user name the station
    // shares with other windows.
    m_principal->setUsuario(u"CAJERO1"_s);
    EXPECT_EQ(panel(u"panelUsuario"_s)->text(), u"CAJERO1"_s);
    EXPECT_EQ(m_estacion->values().gUsuario, u"CAJERO1"_s);
}

// The panels are read only after an explicit actualizaReloj(), so the result does not depend on
// when a timer fires.
TEST_F(PrincipalTest, ClockShowsTimeAndLongDateInTheLocale)
{
    m_principal->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
    m_principal->actualizaReloj();
    EXPECT_EQ(panel(u"panelFecha"_s)->text(), u"jueves 17 de diciembre de 2026"_s);
    EXPECT_EQ(panel(u"panelHora"_s)->text(), u"20:15:03"_s);

    // A one-digit day and hour show the padding: the day must read "04", and the hour two digits.
    m_clock.m_now = QDateTime(QDate(2027, 1, 4), QTime(7, 5, 9));
    m_principal->actualizaReloj();
    EXPECT_EQ(panel(u"panelFecha"_s)->text(), u"lunes 04 de enero de 2027"_s);
    // Pads "7:05:09", seven characters, to eight with a zero, so the expected text is "07:05:09".
    EXPECT_EQ(panel(u"panelHora"_s)->text(), u"7:05:09"_s.rightJustified(8, u'0'));
}

// The window must take its language from the default locale in force while it is built, and keep
// it after that default changes.
TEST_F(PrincipalTest, TheDateIsSpanishOnAMachineLeftOnC)
{
    // What the program sets at start whatever the machine's language (here: none, the C locale).
    const QLocale antes;
    // Must come before the window is constructed. The locale saved just above is a copy of the
    // default at that moment.
    QLocale::setDefault(Gui::spanishLocale(QLocale::c()));
    TPrincipal principal(*m_estacion);
    // The default is shared by the whole process, so it is put back at once and later tests do not
    // inherit it.
    QLocale::setDefault(antes);
    principal.actualizaReloj();
    auto *fecha = principal.findChild<QLabel *>(u"panelFecha"_s);
    ASSERT_NE(fecha, nullptr);
    EXPECT_EQ(fecha->text(), u"jueves 17 de diciembre de 2026"_s);
}

// The hour style follows the locale while the zone stays out: 20:15:03 keeps 24 hours for Spain
// and becomes 8:15:03 PM for the United States.
TEST(HoraLarga, LeavesTheTimeZoneOut)
{
    const QTime t(20, 15, 3);
    EXPECT_EQ(HoraLarga(t, QLocale(QLocale::Spanish, QLocale::Spain)), u"20:15:03"_s);
    EXPECT_EQ(HoraLarga(t, QLocale(QLocale::English, QLocale::UnitedStates)), u"8:15:03 PM"_s);
}

// No lock state is read from the keyboard here: the panels have to deduce it from the key events
// that reach a focused field inside the window.
TEST_F(PrincipalTest, InsertAndCapsLockPanelsFollowTheKeys)
{
    m_principal->show();
    auto *edit = new QLineEdit(m_principal.get());
    edit->show();
    edit->setFocus();
    // Only the active window can hold the focus, so without this the check below could fail before
    // any key is sent.
    QApplication::setActiveWindow(m_principal.get());
    ASSERT_EQ(QApplication::focusWidget(), edit);

    EXPECT_EQ(panel(u"panelInsertar"_s)->text(), u"Insertar"_s);
    // Each press flips the state, starting from "Insertar"; the second press shows that it goes
    // back and does not just stick.
    pulsa(edit, Qt::Key_Insert);
    EXPECT_EQ(panel(u"panelInsertar"_s)->text(), u"Sobreescribir"_s);
    pulsa(edit, Qt::Key_Insert);
    EXPECT_EQ(panel(u"panelInsertar"_s)->text(), u"Insertar"_s);

    // An upper-case letter typed without Shift means Caps Lock is on; with Shift, off.
    teclas(edit, u"A"_s);
    EXPECT_EQ(panel(u"panelMayusculas"_s)->text(), u"Mayusculas"_s);
    teclas(edit, u"b"_s);
    EXPECT_EQ(panel(u"panelMayusculas"_s)->text(), u"Minusculas"_s);

    // Keypad digits mean Num Lock is on.
    pulsa(edit, Qt::Key_7, Qt::KeypadModifier, u"7"_s);
    EXPECT_EQ(panel(u"panelNumerico"_s)->text(), u"Numerico"_s);
    // The same physical key gives Home in place of 7 when Num Lock is off, so the panel must
    // become empty.
    pulsa(edit, Qt::Key_Home, Qt::KeypadModifier);
    EXPECT_EQ(panel(u"panelNumerico"_s)->text(), QString());
}

// Each text is put straight into its label, without the keys, so only the width the window chose
// is tested. The panel for capitals appears twice because either of its texts may be the wider one
// in a given font.
TEST_F(PrincipalTest, KeyPanelsAreWideEnoughForTheirLongestText)
{
    m_principal->show();
    const std::pair<QString, QString> casos[] = {
        { u"panelNumerico"_s, u"Numerico"_s },
        { u"panelMayusculas"_s, u"Mayusculas"_s },
        { u"panelMayusculas"_s, u"Minusculas"_s },
        { u"panelInsertar"_s, u"Sobreescribir"_s },
    };
    for (const auto &[nombre, texto] : casos) {
        SCOPED_TRACE(texto.toStdString());
        QLabel *etiqueta = panel(nombre);
        etiqueta->setText(texto);
        // Compares the room inside the frame, not the whole label, with the width of the text in
        // the label's own font; an exact fit is enough.
        EXPECT_GE(etiqueta->contentsRect().width(), etiqueta->fontMetrics().horizontalAdvance(texto));
    }
}

TEST_F(PrincipalTest, ItemsWithoutTheirWindowStayDisabled)
{
    m_principal->show();
    EXPECT_FALSE(action(u"actionVentas"_s)->isEnabled());
    // The rights walk may have enabled it; nothing to open means it goes off again.
    action(u"actionVentas"_s)->setEnabled(true);
    // This pass only turns items off. After the registration below, the same call must leave the
    // item enabled.
    m_principal->deshabilitaSinVentana();
    EXPECT_FALSE(action(u"actionVentas"_s)->isEnabled());

    // Registering a window enables its item at once, with no further call.
    m_principal->registraVentana({ u"actionVentas"_s, ModoVentana::Hija, hija(u"Ventas"_s) });
    EXPECT_TRUE(action(u"actionVentas"_s)->isEnabled());
    m_principal->deshabilitaSinVentana();
    EXPECT_TRUE(action(u"actionVentas"_s)->isEnabled());
    // Items of the program itself are always there.
    EXPECT_TRUE(action(u"actionCalculadora"_s)->isEnabled());
    EXPECT_TRUE(action(u"actionSalida"_s)->isEnabled());
}

// Registrations are keyed by action name. The second one must replace both the factory and the
// mode: the first counter stays at 0, one window is made, and it opens maximized. If the two added
// up, a click would open two windows.
TEST_F(PrincipalTest, ARegistrationMadeAgainReplacesTheWindowAndOpensItOnce)
{
    m_principal->show();
    int primera = 0;
    m_principal->registraVentana({ u"actionVentas"_s, ModoVentana::Hija, [&primera](QWidget *parent, const Services &) {
                                      ++primera;
                                      return new QWidget(parent);
                                  } });
    m_principal->registraVentana({ u"actionVentas"_s, ModoVentana::HijaMaximizada, hija(u"Ventas"_s) });

    action(u"actionVentas"_s)->trigger();
    EXPECT_EQ(primera, 0);
    EXPECT_EQ(m_creadas, 1);
    ASSERT_EQ(m_principal->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(m_principal->mdiArea()->subWindowList().constFirst()->isMaximized());
}

// The item must come back on whichever way the child goes, so each round opens it again and closes
// it by another route. Three rounds make three windows, which also shows that a closed child is
// not reused.
TEST_F(PrincipalTest, ChildWindowItemIsDisabledWhileItsWindowIsOpen)
{
    m_principal->show();
    m_principal->registraVentana({ u"actionVentas"_s, ModoVentana::Hija, hija(u"Ventas"_s) });
    m_principal->registraVentana({ u"actionCortesCaja"_s, ModoVentana::Hija, hija(u"Cortes"_s) });
    QMdiArea *area = m_principal->mdiArea();

    // Closed from its frame, from itself, and through "Ventanas > Cerrar".
    const std::function<void(QMdiSubWindow *)> cierres[] = {
        [](QMdiSubWindow *sub) { sub->close(); },
        [](QMdiSubWindow *sub) { sub->widget()->close(); },
        [this](QMdiSubWindow *sub) {
            // "Cerrar" acts on the active child, so this one is made active first.
            m_principal->mdiArea()->setActiveSubWindow(sub);
            action(u"actionCerrar"_s)->trigger();
        },
    };
    for (std::size_t i = 0; i < std::size(cierres); ++i) {
        SCOPED_TRACE(i);
        action(u"actionVentas"_s)->trigger();
        ASSERT_EQ(area->subWindowList().size(), 1);
        EXPECT_FALSE(action(u"actionVentas"_s)->isEnabled());
        // Only the item of the open window goes off; another registered window can still be
        // opened.
        EXPECT_TRUE(action(u"actionCortesCaja"_s)->isEnabled());

        cierres[i](area->subWindowList().constFirst());
        // The child leaves the list when it is deleted, not when it is closed, so the checks below
        // need the deletions done.
        entregaBorrados();
        EXPECT_TRUE(area->subWindowList().isEmpty());
        EXPECT_TRUE(action(u"actionVentas"_s)->isEnabled());
    }
    EXPECT_EQ(m_creadas, 3);
}

TEST_F(PrincipalTest, WindowItemsDoNothingWithoutAChild)
{
    m_principal->show();
    action(u"actionRestaurar"_s)->trigger();
    action(u"actionCerrar"_s)->trigger();
    action(u"actionSiguiente"_s)->trigger();
    EXPECT_TRUE(m_principal->mdiArea()->subWindowList().isEmpty());
    // With no child to act on, "Cerrar" must not fall back to closing the main window.
    EXPECT_TRUE(m_principal->isVisible());
}

TEST_F(PrincipalTest, ThemesAreRefusedWhileAChildIsOpenEvenMinimized)
{
    m_principal->show();
    m_principal->registraVentana({ u"actionVentas"_s, ModoVentana::Hija, hija(u"Ventas"_s) });
    m_principal->registraVentana({ u"actionTemas"_s, ModoVentana::ModalSinOtrasVentanas, modal() });

    action(u"actionVentas"_s)->trigger();
    ASSERT_EQ(m_principal->mdiArea()->subWindowList().size(), 1);
    // A minimized child stays in the area's list, so it must still block the themes even though it
    // looks put away.
    m_principal->mdiArea()->subWindowList().constFirst()->showMinimized();
    // Opening the sales child already counted 1; from here the counter speaks of the themes window
    // alone.
    m_creadas = 0;

    action(u"actionTemas"_s)->trigger();
    // The refusal comes before the factory is called, so no window is built and then thrown away.
    EXPECT_EQ(m_creadas, 0);
    EXPECT_EQ(m_messages.last().text, u"Debe cerrrar todas las ventanas para poder modificar el tema"_s);

    m_principal->mdiArea()->closeAllSubWindows();
    // A child that is closed but not yet deleted would still count as open and the second try
    // would be refused.
    entregaBorrados();
    m_messages.clearEntries();
    action(u"actionTemas"_s)->trigger();
    EXPECT_EQ(m_creadas, 1);
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

// Works from either starting state: two clicks must flip the item, the bar and the stored value
// together and then bring them back.
TEST_F(PrincipalTest, ToolbarItemShowsHidesAndRemembersTheBar)
{
    m_principal->show();
    auto *barra = m_principal->findChild<QToolBar *>(u"ToolBar2"_s);
    ASSERT_NE(barra, nullptr);
    QAction *item = action(u"actionBarraHerramientas"_s);
    const bool antes = item->isChecked();
    item->trigger();
    EXPECT_EQ(item->isChecked(), !antes);
    EXPECT_EQ(barra->isVisible(), !antes);
    // The fallback passed to readBool() is the opposite of the expected value, so a setting that
    // was never written makes the check fail.
    EXPECT_EQ(m_store->readBool(u"Zorvel"_s, u"Barra"_s, antes), !antes);
    item->trigger();
    EXPECT_EQ(barra->isVisible(), antes);
    EXPECT_EQ(m_store->readBool(u"Zorvel"_s, u"Barra"_s, !antes), antes);
}

// The order of the actions is the order on the bar. Separators have no name to compare, so each is
// written as "-", which fixes its position too.
TEST_F(PrincipalTest, ToolbarRepeatsTheItemsInOrder)
{
    auto *barra = m_principal->findChild<QToolBar *>(u"ToolBar2"_s);
    ASSERT_NE(barra, nullptr);
    QStringList nombres;
    for (QAction *a : barra->actions())
        nombres << (a->isSeparator() ? u"-"_s : a->objectName());
    EXPECT_EQ(nombres,
        (QStringList { u"actionSalida"_s, u"actionCalculadora"_s, u"actionAcercaDe"_s, u"-"_s, u"actionCascada"_s,
            u"actionTitulo"_s, u"actionOrganizarIconos"_s, u"actionSiguiente"_s, u"actionAnterior"_s,
            u"actionRestaurar"_s, u"actionCerrar"_s }));
}

// Choosing a character writes the setting only when it differs from the one on screen, so stations
// that share the settings do not overwrite each other for nothing.
TEST_F(PrincipalTest, ChoosingTheCharacterInUseWritesNothing)
{
    m_principal->show();
    Gui::Assistant *asistente = m_principal->Assistant1();
    ASSERT_NE(asistente, nullptr);
    QMenu *menu = m_principal->findChild<QMenu *>(u"menuAsistente"_s);
    ASSERT_NE(menu, nullptr);

    m_principal->findChild<QAction *>(u"actionGenio"_s)->trigger();
    EXPECT_EQ(asistente->characterName(), u"Genie"_s);
    EXPECT_EQ(m_store->readString(u"Zorvel"_s, u"Ayudante"_s), u"Genie"_s);
    EXPECT_TRUE(asistente->isVisible());

    // Another station's value stays when the same character is chosen again.
    ASSERT_TRUE(m_store->writeString(u"Zorvel"_s, u"Ayudante"_s, u"Robby"_s));
    m_principal->findChild<QAction *>(u"actionGenio"_s)->trigger();
    EXPECT_EQ(m_store->readString(u"Zorvel"_s, u"Ayudante"_s), u"Robby"_s);
    EXPECT_TRUE(asistente->isVisible());
    EXPECT_EQ(asistente->characterName(), u"Genie"_s);

    // Hiding from the character's own menu must also uncheck the main menu item and store the
    // choice; the fallback of true below shows that false was really written.
    m_principal->findChild<QAction *>(u"actionOcultar"_s)->trigger();
    EXPECT_FALSE(asistente->isVisible());
    EXPECT_FALSE(action(u"actionAsistente"_s)->isChecked());
    EXPECT_FALSE(m_store->readBool(u"Zorvel"_s, u"Asistente"_s, true));

    action(u"actionAsistente"_s)->trigger();
    EXPECT_TRUE(asistente->isVisible());
    EXPECT_TRUE(action(u"actionAsistente"_s)->isChecked());
    EXPECT_TRUE(m_store->readBool(u"Zorvel"_s, u"Asistente"_s, false));
}

TEST_F(PrincipalTest, TheAssistantNeverCoversAMaximizedChildWindow)
{
    // Fills the usable screen so that a maximized child would reach the right edge, where the
    // assistant stands. With a smaller window the two might never meet.
    m_principal->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    m_principal->show();
    Gui::Assistant *asistente = m_principal->Assistant1();
    m_principal->findChild<QAction *>(u"actionGenio"_s)->trigger(); // a character to show
    // Shown through the menu item, which places it at the screen's right edge.
    m_principal->findChild<QAction *>(u"actionOcultar"_s)->trigger();
    action(u"actionAsistente"_s)->trigger();
    ASSERT_TRUE(asistente->isVisible());
    QApplication::processEvents();

    auto *contenido = new QWidget;
    // No menu item is tied to this child, hence the null; the last argument asks for it maximized.
    QMdiSubWindow *hija = m_principal->AbreHija(nullptr, contenido, true);
    QApplication::processEvents();
    ASSERT_TRUE(hija->isMaximized());
    const QRect personaje = asistente->frameGeometry();
    // The child's geometry is relative to the area inside the main window, so its corner is mapped
    // to the screen before it is compared with the assistant's frame.
    const QRect ventana(hija->mapToGlobal(QPoint(0, 0)), hija->size());
    EXPECT_FALSE(ventana.intersects(personaje))
        << "child " << ventana.left() << ".." << ventana.right() << ", assistant from " << personaje.left();

    // Hidden, it leaves the whole area to the windows again.
    m_principal->findChild<QAction *>(u"actionOcultar"_s)->trigger();
    QApplication::processEvents();
    QMdiArea *area = m_principal->mdiArea();
    // When the viewport is as wide as the area's contents, no strip is still being kept free for
    // the assistant.
    EXPECT_EQ(area->viewport()->width(), area->contentsRect().width());
    hija->close();
}

// One child stays open while others come and go. Activating another child can change the state of
// the first in an MDI area, so each case checks that the first is active and still maximized
// afterwards.
TEST_F(PrincipalTest, AMaximizedChildStaysMaximizedWhateverOtherChildOpensOrCloses)
{
    m_principal->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    m_principal->show();
    QMdiSubWindow *mesas = m_principal->AbreHija(nullptr, new QWidget, true);
    QApplication::processEvents();
    ASSERT_TRUE(mesas->isMaximized());

    struct Caso
    {
        const char *nombre;
        bool maximizada;
        bool cierraSola; ///< the window closes itself (its "Salir"), not its frame
    };
    for (const Caso &c : { Caso { "another maximized child, its frame closed", true, false },
             Caso { "another maximized child closing itself", true, true },
             Caso { "a child at normal size closing itself", false, true } }) {
        SCOPED_TRACE(c.nombre);
        auto *contenido = new QWidget;
        // The guarded pointer turns null when the frame is destroyed, so it can be tested after
        // the deletion without touching a dead object.
        QPointer<QMdiSubWindow> ventas = m_principal->AbreHija(nullptr, contenido, c.maximizada);
        QApplication::processEvents();
        // Closing the content must take its frame along; closing the frame is the other route.
        // Both have to give the place back to the first child.
        if (c.cierraSola)
            contenido->close();
        else
            ventas->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(ventas.isNull());
        EXPECT_EQ(m_principal->mdiArea()->activeSubWindow(), mesas);
        EXPECT_TRUE(mesas->isMaximized());
    }

    // Restored by the user, it stays so when another child comes and goes.
    action(u"actionRestaurar"_s)->trigger();
    QApplication::processEvents();
    ASSERT_FALSE(mesas->isMaximized());
    // Opened maximized and closed at once: the first child must follow what the person chose, not
    // the state of the window that has just gone.
    m_principal->AbreHija(nullptr, new QWidget, true)->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(mesas->isMaximized());
}

TEST_F(PrincipalTest, TheMainWindowGoesWithAChildStillOpen)
{
    // The child's frame is destroyed with the main window; under the sanitizers, whatever runs
    // on the child's end then must not treat the half-destroyed frame as a whole one.
    m_principal->show();
    QAction *item = action(u"actionInventario"_s);
    // Tied to a menu item, so closing this child has an item to enable again, and that work must
    // cope with the main window going away.
    QPointer<QMdiSubWindow> hija = m_principal->AbreHija(item, new QWidget, true);
    QApplication::processEvents();
    ASSERT_FALSE(item->isEnabled());
    m_principal->close();
    // Destroys the window before the pending deletions run, so the child ends as part of its
    // owner's destruction. The later reset in TearDown then finds nothing to do.
    m_principal.reset();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hija.isNull());
}

/// Every item of the main menu, with its path of captions.
void recorre(QMenu *menu, const QString &ruta, QList<std::pair<QString, QAction *>> &items)
{
    // Goes depth first: a submenu's own item is added before its entries. Captions are joined, as
    // in "Ventanas > Cerrar", and separators appear as "-", so several in one menu share the same
    // path.
    for (QAction *a : menu->actions()) {
        const QString camino = ruta + u" > "_s + (a->isSeparator() ? u"-"_s : a->text());
        items.append({ camino, a });
        if (a->menu() != nullptr)
            recorre(a->menu(), camino, items);
    }
}

// Joins the rights list to the real menu: an item missing from the list would not follow the grant
// or the refusal, and its path is reported. A new menu item therefore needs a line in the list, or
// in the set of items always usable.
TEST_F(PrincipalTest, RightsTemplateCoversTheWholeMenu)
{
    QFile lista(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/derechos.txt"));
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly));
    RightsTree plantilla;
    QString error;
    ASSERT_TRUE(LeeListaDerechos(QString::fromUtf8(lista.readAll()), plantilla, &error)) << error.toStdString();

    QList<std::pair<QString, QAction *>> items;
    for (QAction *top : m_principal->MainMenu1()->actions()) {
        items.append({ top->text(), top });
        if (top->menu() != nullptr)
            recorre(top->menu(), top->text(), items);
    }
    // The items that stay usable for everybody: the menus "Utilerias", "Ventanas", "?", all of
    // "Ventanas" and the last seven of "Utilerias".
    const QStringList siempre = { u"Utilerias"_s, u"Utilerias > -"_s, u"Utilerias > Temas"_s,
        u"Utilerias > Calculadora"_s, u"Utilerias > Acerca De..."_s, u"Utilerias > Barra De Herramientas"_s,
        u"Utilerias > Asistente"_s, u"Utilerias > Salida"_s, u"Ventanas"_s, u"Ventanas > Cascada"_s,
        u"Ventanas > Organizar Iconos"_s, u"Ventanas > Titulo"_s, u"Ventanas > Siguiente"_s, u"Ventanas > Anterior"_s,
        u"Ventanas > Restaurar"_s, u"Ventanas > Cerrar"_s, u"?"_s };

    // Every window present, so only the rights decide.
    for (const auto &[camino, item] : items) {
        // Registering enables the item. Without this, an item that is off for lack of a window
        // would look like a right refused.
        if (!item->isEnabled())
            m_principal->registraVentana({ item->objectName(), ModoVentana::Hija, hija(camino) });
    }

    for (const bool concede : { true, false }) {
        SCOPED_TRACE(concede ? "every right granted" : "nothing granted");
        // Each pass starts from a copy of the parsed list, so the states set in one pass do not
        // carry over to the next.
        RightsTree arbol = plantilla;
        for (int i = 0; i < arbol.size(); ++i)
            arbol.setState(i, concede ? RightsTree::Checked : RightsTree::Unchecked);
        // The same menu is used for both passes, so the second one also shows that items enabled
        // by the first are turned off again.
        HabilitaMenu(m_principal->MainMenu1(), arbol);
        for (const auto &[camino, item] : items) {
            SCOPED_TRACE(camino.toStdString());
            // With the rights granted all items must be on; with none, exactly those in the list
            // of items always usable.
            EXPECT_EQ(item->isEnabled(), concede || siempre.contains(camino));
        }
    }
}

TEST_F(PrincipalTest, DesignerAndHelpFromTheProgramFolder)
{
    // A folder with a blank in its name: the designer gets its layout as one argument.
    const QString carpeta = m_dir.filePath(u"Mi Programa"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(carpeta));
    // The window already exists, so the items must read this path when they are triggered and not
    // keep an earlier one.
    m_estacion->values().gRutaPrograma = carpeta;

    // Neither program nor help file there: each item says so.
    for (const QString &item : { u"actionDisenador"_s, u"actionAyuda"_s }) {
        SCOPED_TRACE(item.toStdString());
        m_messages.clearEntries();
        action(item)->trigger();
        ASSERT_EQ(m_messages.entries().size(), 1);
        EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    }

    const QString salida = m_dir.filePath(u"argumentos.txt"_s);
    QFile disenador(carpeta + u"Repmandxp.exe"_s);
    ASSERT_TRUE(disenador.open(QIODevice::WriteOnly));
    disenador.write(("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + salida.toUtf8() + ".tmp' && mv '" + salida.toUtf8()
        + ".tmp' '" + salida.toUtf8() + "'\n"));
    // Closing flushes the script to disk, and a system may refuse to run a file that is still open
    // for writing.
    disenador.close();
    ASSERT_TRUE(disenador.setPermissions(disenador.permissions() | QFileDevice::ExeOwner));

    m_messages.clearEntries();
    action(u"actionDisenador"_s)->trigger();
    EXPECT_TRUE(m_messages.entries().isEmpty());
    // The designer runs on its own; wait for what it wrote.
    QDeadlineTimer plazo(10000);
    // Looks every 20 ms for at most 10 seconds, so a designer that never starts fails the test and
    // does not hang it.
    while (!QFile::exists(salida) && !plazo.hasExpired())
        QThread::msleep(20);
    QFile escrito(salida);
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly)) << "the designer did not run";
    // The count must be 1: split at the blank in "Mi Programa", the path would arrive as two
    // arguments.
    EXPECT_EQ(QString::fromUtf8(escrito.readAll()), u"1\n"_s + carpeta + u"Ticket.Rep\n"_s);
}

// Numbers are 1-based: the search starts after the last one played, wraps, and returns the first
// with a nonzero exit type, or 0 if there is none. With counter 1 and types 1, 0, 0, 2 it passes
// over 2 and 3 and returns 4. The last one played is tried last, so it may repeat when no other
// qualifies.
TEST(SiguienteAnimacion, WrapsAndSkipsAnimationsWithoutExit)
{
    const struct
    {
        const char *name;
        int contador;
        std::vector<int> tipos; ///< exit type of animations 1..n
        int esperada;
    } cases[] = {
        { "next one", 0, { 1, 1, 1 }, 1 },
        { "after the last comes the first", 3, { 1, 1, 1 }, 1 },
        { "skips those without exit", 1, { 1, 0, 0, 2 }, 4 },
        { "wraps while skipping", 3, { 0, 1, 1, 0 }, 2 },
        { "only the one played last qualifies", 2, { 0, 5, 0 }, 2 },
        { "none qualifies", 1, { 0, 0, 0 }, 0 },
        { "no animations", 0, {}, 0 },
        { "counter past the end", 9, { 1, 1 }, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int vistas = 0;
        const int n = SiguienteAnimacion(c.contador, int(c.tipos.size()), [&](int i) {
            ++vistas;
            // Animation i is element i - 1; at() throws if the search asks for a number outside
            // 1..n.
            return c.tipos.at(std::size_t(i - 1));
        });
        EXPECT_EQ(n, c.esperada);
        // No more questions than animations, so the search ends after one full turn even when none
        // qualifies.
        EXPECT_LE(vistas, int(c.tipos.size()));
    }
}

TEST_F(PrincipalTest, CatalogWindowAsDialogClosesTheChildFirst)
{
    // A third argument of 2 makes the right count as held; the next test uses 1 for a right that
    // is not.
    m_estacion->derechos().append(0, u"Catalogos"_s, 2);
    m_principal->show();
    int dialogos = 0;
    bool enDialogo = false;
    m_principal->registraVentana(
        { u"actionCatalogos"_s, ModoVentana::HijaMaximizada, [&](QWidget *parent, const Services &) {
             auto *w = new QWidget(parent);
             // The same factory serves both uses: the child window is made without a parent, the
             // dialog's content with one. That is how the dialogs are counted apart.
             if (parent != nullptr) {
                 ++dialogos;
                 enDialogo = true;
                 // While the dialog runs, the child window is gone and its item is back.
                 QTimer::singleShot(0, w, [this, w] {
                     // Checked from inside the dialog's own event loop, because after
                     // MuestraCatalogos() returns it could not be told whether the child had gone
                     // before or during the dialog.
                     EXPECT_TRUE(m_principal->mdiArea()->subWindowList().isEmpty());
                     EXPECT_TRUE(action(u"actionCatalogos"_s)->isEnabled());
                     // Closing the content ends the dialog; otherwise the call to
                     // MuestraCatalogos() would not return.
                     w->close();
                 });
             }
             return w;
         } });

    action(u"actionCatalogos"_s)->trigger();
    ASSERT_EQ(m_principal->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(m_principal->mdiArea()->subWindowList().constFirst()->isMaximized());
    EXPECT_FALSE(action(u"actionCatalogos"_s)->isEnabled());

    m_principal->MuestraCatalogos();
    entregaBorrados();
    EXPECT_EQ(dialogos, 1);
    EXPECT_TRUE(enDialogo);
    EXPECT_TRUE(action(u"actionCatalogos"_s)->isEnabled());

    // With no child open nothing is closed and the dialog still runs.
    m_principal->MuestraCatalogos();
    EXPECT_EQ(dialogos, 2);
}

// The right is decided from the station's tree, not from the state of the menu item. A
// supervisor's permission lets the dialog run once and must not leave the item enabled for the
// person without the right.
TEST_F(PrincipalTest, CatalogDialogNeedsTheRightOrASupervisor)
{
    m_principal->show();
    int dialogos = 0;
    m_principal->registraVentana(
        { u"actionCatalogos"_s, ModoVentana::HijaMaximizada, [&](QWidget *parent, const Services &) {
             auto *w = new QWidget(parent);
             if (parent != nullptr) {
                 ++dialogos;
                 QTimer::singleShot(0, w, [w] { w->close(); });
             }
             return w;
         } });
    const struct
    {
        const char *name;
        bool derecho;
        // What the authorization answers: a supervisor's name lets it go on, an empty optional
        // refuses.
        std::optional<QString> supervisor;
        int pedidas;
        int dialogos;
        bool itemDespues;
    } cases[] = {
        { "with the right nobody is asked", true, std::nullopt, 0, 1, true },
        { "without it a refused supervisor stops", false, std::nullopt, 1, 0, false },
        { "without it a supervisor lets it run; the item stays off", false, u"SUPER"_s, 1, 1, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, so a right added in one case is not found in the next.
        m_estacion->derechos() = RightsTree();
        if (c.derecho)
            m_estacion->derechos().append(0, u"Catalogos"_s, 2);
        else
            m_estacion->derechos().append(0, u"Catalogos"_s, 1);
        // The menu's state before, whatever it is, must not leak through.
        action(u"actionCatalogos"_s)->setEnabled(!c.itemDespues);
        int pedidas = 0;
        QStringList pedidos;
        // Set again in each pass because it refers to variables that live only for that pass.
        m_principal->setAutorizacion([&](const QStringList &derechos) {
            ++pedidas;
            pedidos = derechos;
            return c.supervisor;
        });
        dialogos = 0;
        m_principal->MuestraCatalogos();
        entregaBorrados();
        EXPECT_EQ(pedidas, c.pedidas);
        if (c.pedidas > 0) {
            EXPECT_EQ(pedidos, QStringList { u"Catalogos"_s });
        }
        EXPECT_EQ(dialogos, c.dialogos);
        // The item is compared only where the dialog ran.
        if (c.dialogos > 0) {
            EXPECT_EQ(action(u"actionCatalogos"_s)->isEnabled(), c.itemDespues);
        }
    }
}

/// The ways a person ends a modal frame without the hosted window closing itself.
const struct
{
    const char *name;
    // Receives the modal frame, not the window hosted in it.
    std::function<void(QWidget *)> cierra;
} CIERRES_DE_MARCO[] = {
    { "Escape", [](QWidget *marco) { pulsa(marco, Qt::Key_Escape); } },
    { "close box", [](QWidget *marco) { marco->close(); } },
    { "reject", [](QWidget *marco) { qobject_cast<QDialog *>(marco)->reject(); } },
};

// The person ends the frame and the hosted window never closes itself, so the frame has to take it
// along. Each way is tried with a child open and without one.
TEST_F(PrincipalTest, CatalogFrameClosedByThePersonEndsCleanly)
{
    m_estacion->derechos().append(0, u"Catalogos"_s, 2);
    m_principal->show();
    for (const auto &c : CIERRES_DE_MARCO) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> alojada;
        QString marcoVisto;
        // Registered again for each way, since the factory refers to this round's pointer and
        // name.
        m_principal->registraVentana(
            { u"actionCatalogos"_s, ModoVentana::HijaMaximizada, [&](QWidget *parent, const Services &) {
                 auto *w = new QWidget(parent);
                 if (parent != nullptr) {
                     alojada = w;
                     QTimer::singleShot(0, w, [w, &c, &marcoVisto] {
                         // The name is taken before the close, while the frame is certain to
                         // exist.
                         marcoVisto = w->window()->objectName();
                         c.cierra(w->window());
                     });
                 }
                 return w;
             } });

        // With the child window open, and again with none.
        action(u"actionCatalogos"_s)->trigger();
        ASSERT_EQ(m_principal->mdiArea()->subWindowList().size(), 1);
        // The first call has a child to close; nothing reopens it, so the second starts with an
        // empty area.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            m_principal->MuestraCatalogos();
            entregaBorrados();
            EXPECT_EQ(marcoVisto, u"CatalogosDialogo"_s);
            EXPECT_TRUE(alojada.isNull());
            EXPECT_TRUE(m_principal->mdiArea()->subWindowList().isEmpty());
            EXPECT_TRUE(action(u"actionCatalogos"_s)->isEnabled());
        }
    }
}

// A plain widget has no modal loop of its own, so it is hosted in a modal frame. Whichever of the
// two ends first, the other must follow: five ways are tried, two from the window and three from
// the frame.
TEST_F(PrincipalTest, ModalWindowThatIsNotADialogEndsWithItsFrame)
{
    m_principal->show();
    const std::function<void(QWidget *)> ventanaSeCierra = [](QWidget *w) { w->close(); };
    const std::function<void(QWidget *)> ventanaSeBorra = [](QWidget *w) { w->deleteLater(); };
    std::vector<std::pair<const char *, std::function<void(QWidget *)>>> cierres = {
        { "the window closes itself", ventanaSeCierra },
        { "the window deletes itself", ventanaSeBorra },
    };
    // Adapts the ways that act on the frame to the same shape: each gets the hosted window and
    // finds the frame through window().
    for (const auto &c : CIERRES_DE_MARCO)
        cierres.emplace_back(c.name, [cierra = c.cierra](QWidget *w) { cierra(w->window()); });

    for (const auto &[nombre, cierra] : cierres) {
        SCOPED_TRACE(nombre);
        QPointer<QWidget> alojada;
        bool enMarco = false;
        bool marcoQuedoAbierto = false;
        m_principal->registraVentana(
            { u"actionParametros"_s, ModoVentana::Modal, [&](QWidget *parent, const Services &) {
                 auto *w = new QWidget(parent);
                 w->setWindowTitle(u"Parametros"_s);
                 alojada = w;
                 QTimer::singleShot(0, w, [w, &enMarco, &marcoQuedoAbierto, cierra = cierra] {
                     QPointer<QWidget> marco = w->window();
                     // Noted before the close: the window must sit inside another top-level
                     // widget, and that one must be modal.
                     enMarco = marco != w && marco->isModal();
                     cierra(w);
                     // Runs after the window's own deletion: a frame still showing then is left
                     // empty, and is ended here so the test goes on.
                     auto *testigo = new QObject;
                     // Deletions run in the order they were posted. This object's comes after the
                     // window's own, so its destroyed signal is the moment when an empty frame
                     // would show. The frame is captured as a guarded pointer because it may be
                     // gone by then.
                     QObject::connect(testigo, &QObject::destroyed, [marco, &marcoQuedoAbierto] {
                         if (marco && marco->isVisible()) {
                             marcoQuedoAbierto = true;
                             qobject_cast<QDialog *>(marco.data())->reject();
                         }
                     });
                     testigo->deleteLater();
                 });
                 return w;
             } });
        action(u"actionParametros"_s)->trigger();
        entregaBorrados();
        EXPECT_TRUE(enMarco);
        EXPECT_FALSE(marcoQuedoAbierto);
        EXPECT_TRUE(alojada.isNull());
        EXPECT_TRUE(action(u"actionParametros"_s)->isEnabled());
        // A modal frame left behind would block input to the rest of the program, and to the tests
        // that follow.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// The connection is tried the first time the window is shown. A failure must give an error message
// and leave the program usable, not close it.
TEST_F(PrincipalTest, DatabaseThatCannotBeReachedLeavesTheWindowOpenWithoutData)
{
    m_estacion->values().gServidor = u"localhost"_s;
    // A folder that is never created inside the test's own, so the connection fails on any
    // machine, with or without a database server.
    m_estacion->values().gDirectorioBD = m_dir.path() + u"/missing/"_s;
    m_principal->show();
    // lVez is already true once the first show has made its attempt, even though the attempt
    // failed; this is what the second show below relies on.
    EXPECT_TRUE(m_principal->lVez());
    ASSERT_FALSE(m_messages.entries().isEmpty());
    EXPECT_EQ(m_messages.last().icon, Gui::Icon::Error);
    EXPECT_TRUE(m_principal->isVisible());

    // Showing it again does not connect again.
    m_messages.clearEntries();
    m_principal->hide();
    m_principal->show();
    EXPECT_TRUE(m_messages.entries().isEmpty());
}

} // namespace
