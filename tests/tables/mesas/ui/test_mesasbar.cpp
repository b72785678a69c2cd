/*
 * Checks the bar screen TFMesasbar, whose sales share the table Ventas with the billiard tables
 * and carry MESA_ZORVEL 'N' while they belong to the bar. Tests seed occupied tables with ocupa,
 * open the screen with abre, select a table with clicMesa and trigger an action from its menu.
 * Message answers and dialog handlers are queued first, since the action uses them before it
 * returns. One test departs from this: it builds its own main window with both screens and uses
 * real message boxes, to follow window activation and focus.
 */
#include "tables/mesas/ui/mesas.h"
#include "tables/mesas/ui/mesasbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/input/keylistener.h"
#include "platform/ui/qtmessageservice.h"
#include "tables/mesas/ui/mesadestino.h"
#include "tables/mesas/ui/pantallamesas.h"
#include "tests/tables/mesas/ui/pantallaprueba.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

/// The bar screen of a hall with 8 bar tables (and the 12 billiard tables of the hall), a child
/// window of a main window's client area.
class PantallaBar : public TestMesas::PantallaEnPrincipal<TFMesasbar>
{
protected:
    // The base fixture has to run first because it prepares the database updated here. The count
    // of bar tables is set before a test calls abre, so the screen is built with eight.
    void SetUp() override
    {
        PantallaEnPrincipal::SetUp();
        s_db->cata().execute(u"Update Parametros Set MESAS_BAR = 8 Where Clave = '1'"_s);
    }
    // Writes an open bar sale straight into the database, without the screen. It serves both to
    // prepare a table before abre and to play another station afterwards; the folio returned
    // identifies the sale in later checks.
    static int ocupa(int mesa, int personas)
    {
        // Taken from the database's own sequence, so it does not clash with the folios of sales
        // that the screen creates.
        const int folio = static_cast<int>(s_db->datos().nextValue(u"FOLIO_VTA"_s));
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, PERSONAS) "
                              u"Values (:F, 0, :M, 'N', Current_Timestamp, :P)"_s,
            { { u"F"_s, folio }, { u"M"_s, mesa }, { u"P"_s, personas } });
        return folio;
    }
    /// The item captioned `texto` in `menu` or its submenus.
    static QAction *item(QMenu *menu, const QString &texto)
    {
        // Searches depth first: an entry's own caption is compared before its submenu is entered,
        // and the first match ends the search.
        for (QAction *a : menu->actions()) {
            if (a->text() == texto)
                return a;
            if (a->menu() != nullptr) {
                if (QAction *b = item(a->menu(), texto))
                    return b;
            }
        }
        return nullptr;
    }
};

// Number 3 exists on both sides of the hall. The open sale belongs to billiard table 3, so bar
// table 3 must still look free.
TEST_F(PantallaBar, ShowsTheBarTablesOnlyAndTheChosenWaitersOrders)
{
    abreMesa(3, m_reloj.ahora.addSecs(-600)); // a billiard table
    ocupa(5, 4);
    orden(u"Orden 1"_s, 2);
    orden(u"Orden 2"_s, 1);
    TFMesasbar &p = abre();
    EXPECT_EQ(p.windowTitle(), u"Mesas bar/Ordenes"_s);
    EXPECT_EQ(p.numeroMesas(), 8);
    EXPECT_FALSE(p.muestraCorriendo(3));
    EXPECT_TRUE(p.muestraCorriendo(5));
    ASSERT_EQ(p.listaOrdenes()->count(), 1);
    EXPECT_EQ(p.listaOrdenes()->item(0)->text(), u"Orden 1"_s); // ANA LOPEZ comes first by name
    // No table-number shortcut on this screen.
    EXPECT_FALSE(p.capturaActiva());
}

TEST_F(PantallaBar, AssigningTheTableWithItsPersons)
{
    // The table numbers differ from case to case, so each case starts on a free table in the same
    // screen. Tables 7 and 8 separate the person count from the table number only in the last
    // case, where 8 gets 10.
    const struct
    {
        int mesa;
        const char *item;
        int personas;
    } casos[] = { { 1, "1 Persona", 1 }, { 6, "6 Personas", 6 }, { 7, "7 Personas", 7 }, { 8, "10 Personas", 10 } };
    TFMesasbar &p = abre();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(p.clicMesa(c.mesa));
        // Menus add up over the cases, so the latest one is checked.
        EXPECT_EQ(m_menus.last(), u"PopupMenu1"_s);
        EXPECT_TRUE(p.accion(u"Asignar mesa"_s)->isEnabled());
        EXPECT_FALSE(p.accion(u"Cerrar mesa"_s)->isEnabled());
        EXPECT_FALSE(item(p.menuMesa(), u"Consumo"_s)->isEnabled());
        item(p.menuMesa(), QString::fromLatin1(c.item))->trigger();
        // Reads the sale by table number among the open ones. Exactly one row must come back
        // before its columns are used.
        const Fb::RowSet v = s_db->datos().select(
            u"Select FOLIO, PERSONAS, MESA_ZORVEL From Ventas Where Flg = 0 And Mesa = :M"_s, { { u"M"_s, c.mesa } });
        ASSERT_EQ(v.size(), 1);
        EXPECT_EQ(v.value(0, u"PERSONAS"_s).toInt(), c.personas);
        EXPECT_EQ(v.value(0, u"MESA_ZORVEL"_s).toString(), u"N"_s);
        EXPECT_TRUE(p.muestraCorriendo(c.mesa));

        // The second click on the same table must offer the opposite actions: it can now be closed
        // but not assigned again.
        ASSERT_TRUE(p.clicMesa(c.mesa));
        EXPECT_FALSE(p.accion(u"Asignar mesa"_s)->isEnabled());
        EXPECT_TRUE(p.accion(u"Cerrar mesa"_s)->isEnabled());
        EXPECT_TRUE(p.accion(u"Cerrar mesa"_s)->text().startsWith(u"Cerrar mesa (TOTAL: "_s));
    }
}

TEST_F(PantallaBar, ATableOccupiedAtAnotherStationMeanwhileIsNotOccupiedTwice)
{
    TFMesasbar &p = abre();
    ASSERT_TRUE(p.clicMesa(2));
    ocupa(2, 3); // the other station, after this click found the table free
    item(p.menuMesa(), u"2 Personas"_s)->trigger();
    EXPECT_EQ(m_mensajes.last().text, u"La mesa 2 ya fue abierta en otra estación, verifique por favor"_s);
    // Counts the sales of table 2 whatever their state, so it would also notice a second sale that
    // was written and then closed.
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Ventas Where Mesa = 2"_s).toInt(), 1);
    EXPECT_TRUE(p.muestraCorriendo(2));
}

TEST_F(PantallaBar, ClosingTheTableReachesTheCharge)
{
    const int folio = ocupa(4, 2);
    producto(folio, "45.00");
    TFMesasbar &p = abre();
    ASSERT_TRUE(p.clicMesa(4));
    m_mensajes.answer(Gui::Button::Ok); // Desea cerrar la mesa 4
    m_mensajes.answer(Gui::Button::Cancel); // Desea realizar el cobro
    p.accion(u"Cerrar mesa"_s)->trigger();
    // The close question is the entry just before the last, which is the charge question.
    EXPECT_EQ(m_mensajes.entries().at(m_mensajes.entries().size() - 2).text, u"Desea cerrar la mesa 4"_s);
    EXPECT_EQ(m_mensajes.last().text, u"Desea realizar el cobro del folio "_s + QString::number(folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    // The product seeded above is the sale's single line: closing a bar table charges no time.
    EXPECT_EQ(lineas(folio).size(), 1); // no time line
    EXPECT_FALSE(p.muestraCorriendo(4));
    EXPECT_TRUE(m_principal->isEnabled());

    // Clicked before another station charged it: the close writes nothing and asks for no charge.
    const int otro = ocupa(6, 1);
    ASSERT_TRUE(p.clicMesa(6));
    s_db->datos().execute(u"Update Ventas Set Flg = 3 Where Folio = :F"_s, { { u"F"_s, otro } });
    // Emptied so that the count below covers this close alone. One entry means the close question
    // was asked and no charge question followed.
    m_mensajes.clearEntries();
    m_mensajes.answer(Gui::Button::Ok);
    p.cerrarMesa();
    EXPECT_EQ(m_mensajes.entries().size(), 1);
    // The other station's state 3 must survive; writing 1 over it would put a charged sale back
    // among those waiting.
    EXPECT_EQ(venta(otro, "FLG").toInt(), 3);
    EXPECT_FALSE(p.muestraCorriendo(6));
}

TEST_F(PantallaBar, EscapeOnTheChargeQuestionLeavesTheBarScreenInFront)
{
    const int folio = ocupa(4, 2);
    producto(folio, "45.00");
    // Real message boxes: what goes wrong is how the windows come back after one closes.
    // Enter on "Desea cerrar la mesa 4", then Escape on the charge question.
    QStringList preguntas;
    QTimer responde;
    // A message box runs its own event loop, which blocks the test but still fires this timer.
    // Every 20 milliseconds it looks for an open box and answers it.
    responde.setInterval(20);
    QObject::connect(&responde, &QTimer::timeout, [&preguntas] {
        auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (caja == nullptr)
            return;
        // The same text as last time means the box is still there after its key, so it gets Escape
        // and is not recorded twice.
        if (!preguntas.isEmpty() && preguntas.last() == caja->text()) {
            QTest::keyClick(caja, Qt::Key_Escape); // not closed by its key: never hang
            return;
        }
        preguntas << caja->text();
        // The close question is accepted with Return so that the sale reaches the charge question,
        // which is then left with Escape.
        QTest::keyClick(caja, caja->text().startsWith(u"Desea cerrar"_s) ? Qt::Key_Return : Qt::Key_Escape);
    });
    responde.start();
    Gui::QtMessageService cajas;
    // A copy, so that the real message boxes replace the scripted ones for these two screens and
    // not in the fixture's own services.
    Services servicios = m_services;
    servicios.messages = &cajas;
    m_principal = std::make_unique<QMainWindow>();
    auto *area = new QMdiArea(m_principal.get());
    m_principal->setCentralWidget(area);
    m_principal->resize(1200, 800);
    // The billiard screen is the rival window: with two children in the area, the wrong one could
    // come to the front after a box closes.
    auto *billar = new TFMesas(nullptr, servicios);
    area->addSubWindow(billar);
    m_pantalla = new TFMesasbar(nullptr, servicios);
    // An empty handler keeps clicMesa from opening a real popup menu, which would wait for a
    // choice.
    m_pantalla->setMuestraMenu([](QMenu &) {});
    QMdiSubWindow *bar = area->addSubWindow(m_pantalla);
    m_principal->show();
    billar->show();
    m_pantalla->show();
    area->setActiveSubWindow(bar);
    m_principal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_principal.get()));
    ASSERT_EQ(area->activeSubWindow(), bar);
    m_pantalla->setFocus();
    // Remembered so that the end of the test can ask for the very same widget, not merely one in
    // the same window.
    QWidget *enfocado = QApplication::focusWidget();
    ASSERT_TRUE(bar->isAncestorOf(enfocado));
    ASSERT_TRUE(m_pantalla->clicMesa(4));

    m_pantalla->accion(u"Cerrar mesa"_s)->trigger();
    responde.stop();
    // Gives the events left by the closing boxes time to be handled before the state is checked.
    QTest::qWait(50);
    EXPECT_EQ(preguntas,
        QStringList({ u"Desea cerrar la mesa 4"_s, u"Desea realizar el cobro del folio "_s + QString::number(folio) }));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_TRUE(m_principal->isEnabled());
    // The window system gives the main window back its activation once the boxes are gone.
    QApplication::setActiveWindow(nullptr);
    m_principal->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_principal.get()));
    EXPECT_EQ(area->activeSubWindow(), bar) << "the screen that asked stays in front";
    EXPECT_EQ(QApplication::focusWidget(), enfocado);
}

// Moves a bar sale to a free and to a running billiard table. The light may change only when the
// sale has moved, so the refused case must leave the sale, its picture and the lights alone.
TEST_F(PantallaBar, MovingTheSaleToABilliardTableSwitchesItsLightOnlyWhenMoved)
{
    abreMesa(9, m_reloj.ahora.addSecs(-600)); // billiard table 9 is running
    const struct
    {
        const char *caso;
        int destino;
        bool movida;
    } casos[] = { { "free billiard table", 6, true }, { "running billiard table", 9, false } };
    TFMesasbar &p = abre();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Seeded in each pass: the first case moves its sale away from bar table 3, which leaves
        // the table free for the second.
        const int folio = ocupa(3, 2);
        ASSERT_TRUE(p.clicMesa(3));
        std::vector<std::pair<int, bool>> luces;
        enDialogo([&](QWidget &w) {
            auto *d = qobject_cast<TFMesaDestino *>(&w);
            ASSERT_NE(d, nullptr);
            // Replaces the light switch with a recorder. It must be in place before ejecuta, which
            // does the move and any switching.
            d->setCambiaLuz([&](int mesa, bool encendido) { luces.emplace_back(mesa, encendido); });
            d->numero()->setValue(c.destino);
            d->ejecuta();
            // A refused move leaves the dialog open; it has to be dismissed here, or the trigger
            // call below would not return.
            if (d->isVisible())
                d->reject();
        });
        p.accion(u"Asignar mesa zorvel"_s)->trigger();
        EXPECT_EQ(m_dialogos.last(), u"Mesas bar [Asignar mesa zorvel]"_s);
        if (c.movida) {
            EXPECT_EQ(venta(folio, "MESA").toInt(), c.destino);
            EXPECT_EQ(venta(folio, "MESA_ZORVEL").toString(), u"S"_s);
            // One switch is expected, turning on the destination. Table 3 belongs to the bar, and
            // no switching off is recorded for it.
            EXPECT_EQ(luces, (std::vector<std::pair<int, bool>> { { c.destino, true } }));
            EXPECT_FALSE(p.muestraCorriendo(3));
        } else {
            EXPECT_EQ(venta(folio, "MESA").toInt(), 3);
            EXPECT_EQ(venta(folio, "MESA_ZORVEL").toString(), u"N"_s);
            EXPECT_TRUE(luces.empty());
            EXPECT_TRUE(p.muestraCorriendo(3));
        }
    }
}

// The same button is pressed before and after a bar sale gets FLG 1, so the screen must look for
// waiting sales at each press.
TEST_F(PantallaBar, SalesToChargeOfTheBarSide)
{
    TFMesasbar &p = abre();
    p.barra()->boton(u"Ventas x cobrar"_s)->click();
    EXPECT_EQ(m_mensajes.last().text, u"No existen ventas para cobrar"_s);
    const int folio = ocupa(2, 2);
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, folio } });
    enDialogo([](QWidget &w) { qobject_cast<QDialog *>(&w)->reject(); });
    p.barra()->boton(u"Ventas x cobrar"_s)->click();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesas/Consumos [Ventas x cobrar]"_s });
}

} // namespace
