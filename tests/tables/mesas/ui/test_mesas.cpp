/*
 * Drives the table screen TFMesas inside a main window, against a test database, and checks both
 * what the screen shows and what it leaves in Ventas. A test seeds sales with abreMesa or orden,
 * builds the screen with abre, selects with clicMesa or clicOrden, and then runs an action on that
 * selection. Message answers and dialog handlers are queued before the action that needs them,
 * because the action runs to its end inside the call. Several tests change a sale between the
 * click and the action to play another station. In these sales FLG goes from 0 while open to 1
 * when closed and waiting for the charge. A second fixture adds a ticket printer and table lights,
 * whose switching is read from hint messages.
 */
#include "tables/mesas/ui/mesas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include "platform/fb/transaction.h"
#include "platform/print/ui/printers.h"
#include "platform/settings/store.h"
#include "platform/input/keylistener.h"
#include "tables/consumo/ui/consumesa.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/ui/mesadestino.h"
#include "platform/fb/memtable.h"
#include "tables/mesas/ui/momesas.h"
#include "tables/mesas/ui/pantallamesas.h"
#include "tables/mesas/ui/separacta.h"
#include "tests/tables/mesas/ui/pantallaprueba.h"
#include "tests/tables/mesaspantalla.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

/// The screen as the program opens it: a child window of a main window's client area.
class PantallaMesas : public TestMesas::PantallaEnPrincipal<TFMesas>
{
protected:
    // Reads the captions from the list widget itself, in row order, so a comparison with its
    // result checks the sequence as well as the names.
    QStringList ordenesMostradas() const
    {
        QStringList nombres;
        for (int i = 0; i < m_pantalla->listaOrdenes()->count(); ++i)
            nombres << m_pantalla->listaOrdenes()->item(i)->text();
        return nombres;
    }
    /// The item of the order menu captioned `texto` (some captions are in both menus).
    QAction *deOrden(const QString &texto) const
    {
        // The whole caption must match. An action whose text has gained an amount, as "Cerrar
        // Consumo" does after a click on an order, is not found here by its bare name.
        for (QAction *a : m_pantalla->menuOrden()->actions()) {
            if (a->text() == texto)
                return a;
        }
        // Callers trigger the result straight away, so they must pass a caption that the order
        // menu really has.
        return nullptr;
    }
    // Sends a press and a release for each key to the main window's native window instead of to a
    // chosen widget. Qt then routes them as it does real typing, so the tests also cover who gets
    // the keys: the screen's capture, a dialog or another child window.
    void teclea(const std::vector<Qt::Key> &teclas)
    {
        for (Qt::Key k : teclas) {
            // For a digit the key code equals its character code, so Key_1 gives the text "1".
            // Key_Return lies outside the character range and needs its carriage return spelled
            // out.
            const QString texto = k == Qt::Key_Return ? u"\r"_s : QString(QChar(k));
            QTest::simulateEvent(m_principal->windowHandle(), true, k, Qt::NoModifier, texto, false);
            QTest::simulateEvent(m_principal->windowHandle(), false, k, Qt::NoModifier, texto, false);
        }
    }
};

// Tables 5 and 7 run, and tables 3 and 7 are of kind 3. Table 7 therefore checks both conditions
// at once, while table 1 has neither.
TEST_F(PantallaMesas, ShowsTheTablesByKindAndTheChosenWaitersOrders)
{
    // Both sales start 600 seconds, ten minutes, before the test clock, and they exist before abre
    // so that the screen finds them when it loads.
    abreMesa(5, m_reloj.ahora.addSecs(-600));
    abreMesa(7, m_reloj.ahora.addSecs(-600));
    orden(u"Orden 1"_s, 2);
    orden(u"Barra"_s, 1);
    orden(u"Orden 2"_s, 2);
    TFMesas &p = abre();
    ASSERT_EQ(p.numeroMesas(), 12);
    EXPECT_EQ(p.listaMesas()->item(11)->text(), u"Mesa 12"_s);
    for (int mesa = 1; mesa <= 12; ++mesa) {
        SCOPED_TRACE(mesa);
        EXPECT_EQ(p.muestraCorriendo(mesa), mesa == 5 || mesa == 7);
        const QChar tipo = mesa == 3 || mesa == 7 ? u'3' : u'1';
        // QIcon has no equality operator, so both icons are drawn at 96 pixels and the images
        // compared. The expected one uses the running state that the screen reports, which was
        // checked just above.
        EXPECT_EQ(p.listaMesas()->item(mesa - 1)->icon().pixmap(96).toImage(),
            IconoMesa(tipo, p.muestraCorriendo(mesa)).pixmap(96).toImage());
    }
    // Waiters by name: ANA LOPEZ (2) first.
    EXPECT_EQ(p.selectorMesero()->currentText(), u"ANA LOPEZ"_s);
    // "Barra" belongs to waiter 1 and must be missing here, although it was created between the
    // two orders of waiter 2.
    EXPECT_EQ(ordenesMostradas(), (QStringList { u"Orden 1"_s, u"Orden 2"_s }));
    p.selectorMesero()->eligeMesero(1);
    // The test asks for the reload itself after choosing the waiter; the list is then read for
    // waiter 1.
    p.recargaOrdenes();
    EXPECT_EQ(ordenesMostradas(), QStringList { u"Barra"_s });
}

TEST_F(PantallaMesas, ClickOnTablesSetsTheMenu)
{
    // 65 * 60 seconds before the clock is one hour and five minutes, which the caption checked
    // further down must show as "Tiempo 1:05".
    const int cinco = abreMesa(5, m_reloj.ahora.addSecs(-65 * 60));
    producto(cinco, "45");
    // Taken away before abre, so the screen works for a user without the right from its first
    // click.
    sinDerechos();
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(1));
    EXPECT_EQ(m_menus, QStringList { u"PopupMenu1"_s });
    EXPECT_FALSE(p.accion(u"Abrir Tiempo"_s)->isEnabled()) << "without the right";
    EXPECT_FALSE(p.accion(u"Cerrar Tiempo"_s)->isEnabled());
    EXPECT_FALSE(p.accion(u"Imprimir ticket"_s)->isEnabled());

    ASSERT_TRUE(p.clicMesa(5));
    EXPECT_FALSE(p.accion(u"Abrir Tiempo"_s)->isEnabled());
    EXPECT_FALSE(p.accion(u"Cerrar Tiempo"_s)->isEnabled()) << "without the right";
    // This action stays enabled without the right because it asks for a supervisor when it runs,
    // as the test CloseAndPassNamesTheOrderAfterTheList shows.
    EXPECT_TRUE(p.accion(u"Cerrar Tiempo Y Pasar Consumo"_s)->isEnabled());
    // The action is still looked up by its bare name although its text has grown. Only the
    // beginning is compared, which leaves the amount open.
    EXPECT_TRUE(p.accion(u"Cerrar Tiempo"_s)->text().startsWith(u"Cerrar Tiempo (Tiempo 1:05, Importe "_s));

    // Closed on another station: the click shows it free, silently, with the free menu.
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, cinco } });
    // Emptied so that the checks for silence and for the single menu speak of the next click
    // alone.
    m_mensajes.clearEntries();
    m_menus.clear();
    ASSERT_TRUE(p.clicMesa(5));
    EXPECT_FALSE(p.muestraCorriendo(5));
    EXPECT_TRUE(m_mensajes.texts().isEmpty());
    EXPECT_EQ(m_menus, QStringList { u"PopupMenu1"_s });
    // The time and amount added by the earlier click must go once the table is found free,
    // otherwise the caption would describe a sale that is closed.
    EXPECT_EQ(p.accion(u"Cerrar Tiempo"_s)->text(), u"Cerrar Tiempo"_s);

    // Cash closed: the message and no menu.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1'"_s);
    m_menus.clear();
    // The false result and the empty menu list belong together: a refused click must not offer
    // actions on the table.
    EXPECT_FALSE(p.clicMesa(2));
    EXPECT_EQ(m_mensajes.last().text, u"La caja no ha sido abierta"_s);
    EXPECT_TRUE(m_menus.isEmpty());
}

// Digits gather until Return ends the number, so 1, 2, Return means table 12 and not tables 1 and
// 2. The same input opens a free table and asks to close a running one.
TEST_F(PantallaMesas, TypingTwelveAndEnterOpensTableTwelve)
{
    TFMesas &p = abre();
    EXPECT_TRUE(p.capturaActiva()) << "armed while the screen is the active window";
    teclea({ Qt::Key_1, Qt::Key_2, Qt::Key_Return });
    EXPECT_EQ(abiertasDeMesa(12), 1);
    EXPECT_TRUE(p.muestraCorriendo(12));
    EXPECT_TRUE(m_menus.isEmpty()) << "the shortcut pops no menu";

    // Typing its number again closes it: the question first; Cancel leaves it running.
    m_reloj.ahora = m_reloj.ahora.addSecs(600);
    // Queued before the keys, since the question comes up while Return is still being handled.
    m_mensajes.answer(Gui::Button::Cancel);
    teclea({ Qt::Key_1, Qt::Key_2, Qt::Key_Return });
    EXPECT_EQ(m_mensajes.last().text, u"Desea cerrar el tiempo de la mesa 12"_s);
    EXPECT_EQ(abiertasDeMesa(12), 1);

    // A dialog of the screen keeps the keys; so does another child window in front.
    {
        // Holds the keyboard capture the way a dialog does. The braces matter: the guard gives the
        // capture back at the end of the block, and the later steps need it free again.
        Input::CaptureGuard dialogo(m_teclado);
        teclea({ Qt::Key_4, Qt::Key_Return });
    }
    auto *area = qobject_cast<QMdiArea *>(m_principal->centralWidget());
    // The area takes ownership of the new subwindow and its widget, so the test does not delete
    // them.
    QMdiSubWindow *otra = area->addSubWindow(new QWidget);
    otra->show();
    area->setActiveSubWindow(otra);
    // Lets the change of active subwindow reach the screen before its capture is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.capturaActiva());
    teclea({ Qt::Key_3, Qt::Key_Return });
    EXPECT_EQ(abiertasDeMesa(4), 0);
    EXPECT_EQ(abiertasDeMesa(3), 0);
    // The screen's parent is the QMdiSubWindow that wraps it, and that is the object the area can
    // activate.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(p.parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.capturaActiva());
    // The same keys that did nothing a moment ago now open table 3. This proves that the capture
    // came back, and that the 4 and the 3 typed before were not kept as a prefix.
    teclea({ Qt::Key_3, Qt::Key_Return });
    EXPECT_EQ(abiertasDeMesa(3), 1);
}

// Closing and charging are two steps with a question each. Refusing the second must not undo the
// first: the sale stays closed with FLG 1, waiting to be charged.
TEST_F(PantallaMesas, ClosingATableAndLeavingTheCharge)
{
    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-65 * 60));
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(5));
    m_mensajes.answer(Gui::Button::Ok); // Desea cerrar el tiempo
    m_mensajes.answer(Gui::Button::Cancel); // Desea realizar el cobro
    p.cerrarTiempo();
    EXPECT_EQ(m_mensajes.last().text, u"Desea realizar el cobro del folio "_s + QString::number(folio));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    // No product was added, so the single line is the one that closing wrote for the time played.
    EXPECT_EQ(lineas(folio).size(), 1);
    EXPECT_FALSE(p.muestraCorriendo(5));
    // Leaving the charge must also hand the main window back, or the user could not go on working.
    EXPECT_TRUE(m_principal->isEnabled());
}

// A second connection holds the sale's row with an uncommitted update, so the screen's own update
// conflicts with it. The close must then fail as a whole: no FLG change, no time line, and the
// table still shown running.
TEST_F(PantallaMesas, ALockConflictGivesAMessageAndTheMainWindowBack)
{
    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-65 * 60));
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(5));
    auto otra = s_db->connectDatos();
    Fb::Transaction retiene(*otra);
    // The new value does not matter here; the pending change to the row is what blocks the other
    // writer.
    retiene.execute(u"Update Ventas Set MESERO = 1 Where Folio = :F"_s, { { u"F"_s, folio } });
    // One answer is enough: the failed close stops before the charge question.
    m_mensajes.answer(Gui::Button::Ok);
    p.cerrarTiempo();
    EXPECT_TRUE(m_mensajes.last().text.startsWith(u"No se pudo cerrar el tiempo de la mesa 5"_s))
        << m_mensajes.last().text.toStdString();
    EXPECT_TRUE(m_principal->isEnabled());
    EXPECT_TRUE(p.muestraCorriendo(5));
    // Gives up the blocking change before the database is read, so the two checks see what is left
    // when neither side's write was kept.
    retiene.rollback();
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_EQ(lineas(folio).size(), 0);
}

// The new order is named from the number of orders listed plus one. Three are listed, so it
// becomes "Orden 4" even though that caption is already taken, and the folio has to tell the two
// apart.
TEST_F(PantallaMesas, CloseAndPassNamesTheOrderAfterTheList)
{
    for (const char16_t *n : { u"Orden 1", u"Orden 4", u"Barra" })
        orden(QString::fromUtf16(n), 2);
    const int folio = abreMesa(6, m_reloj.ahora.addSecs(-30 * 60));
    sinDerechos();
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(6));

    // Without the right the supervisor is asked; refused, nothing happens.
    QStringList pedidos;
    // Stands in for the supervisor prompt. It records the right asked for, and an empty optional
    // means refused, while a name, as in the second handler, means authorized by that user.
    p.setAutoriza([&](const QStringList &d) {
        pedidos = d;
        return std::optional<QString>();
    });
    p.cerrarTiempoPasarConsumo();
    EXPECT_EQ(pedidos, (QStringList { u"Especiales"_s, u"Habilitar menu abrir/cerrar mesas"_s }));
    EXPECT_EQ(abiertasDeMesa(6), 1);

    p.setAutoriza([](const QStringList &) { return std::optional<QString>(u"SUPER"_s); });
    p.cerrarTiempoPasarConsumo();
    // The table has no open sale any more because the sale moved to the orders, not because it was
    // closed: its FLG is still 0 below.
    EXPECT_EQ(abiertasDeMesa(6), 0);
    EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Orden 4"_s);
    // The sale goes to waiter 2, whose orders the screen is showing, which is why it also appears
    // in the list.
    EXPECT_EQ(venta(folio, "MESERO").toInt(), 2);
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    EXPECT_EQ(ordenesMostradas().size(), 4);
    // Rows count from zero, so row 3 is the fourth and newest entry.
    EXPECT_EQ(p.listaOrdenes()->folio(3), folio);
    EXPECT_FALSE(p.muestraCorriendo(6));
}

// The list widget and the Ordenes table in memory must lose the same row. If just one of them
// shrank, a row number would lead to another order's folio.
TEST_F(PantallaMesas, AnOrderChargedElsewhereLeavesTheListAndTheRestMoveUp)
{
    const int a = orden(u"Orden 1"_s, 2);
    const int b = orden(u"Orden 2"_s, 2);
    const int c = orden(u"Orden 3"_s, 2);
    TFMesas &p = abre();
    s_db->datos().execute(u"Update Ventas Set Flg = 3 Where Folio = :F"_s, { { u"F"_s, b } });
    // clicOrden takes a row counted from zero, unlike clicMesa, which takes the table number. Row
    // 1 is "Orden 2", the sale charged just before.
    EXPECT_FALSE(p.clicOrden(1));
    EXPECT_EQ(m_mensajes.last().text, u"No existe información del consumo Orden 2, verifique por favor"_s);
    EXPECT_EQ(ordenesMostradas(), (QStringList { u"Orden 1"_s, u"Orden 3"_s }));
    Fb::MemTable &ordenes = p.datos().Ordenes;
    ASSERT_EQ(ordenes.recordCount(), 2);
    EXPECT_EQ(p.listaOrdenes()->folio(0), a);
    EXPECT_EQ(p.listaOrdenes()->folio(1), c);

    // Closing the last one: its question, then the charge question (left), the list shrinks.
    ASSERT_TRUE(p.clicOrden(1));
    // The prefix "Cerrar Consumo (TOTAL:" is 22 characters long; cutting there leaves the amount
    // out of the comparison.
    EXPECT_EQ(p.accion(u"Cerrar Consumo"_s)->text().left(22), u"Cerrar Consumo (TOTAL:"_s);
    m_mensajes.answer(Gui::Button::Ok);
    m_mensajes.answer(Gui::Button::Cancel);
    p.cerrarConsumo();
    EXPECT_EQ(venta(c, "FLG").toInt(), 1);
    EXPECT_EQ(ordenesMostradas(), QStringList { u"Orden 1"_s });
    EXPECT_TRUE(m_principal->isEnabled());

    // With the cash closed an order's click says so and leaves the list alone.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1'"_s);
    EXPECT_FALSE(p.clicOrden(0));
    EXPECT_EQ(m_mensajes.last().text, u"La caja no ha sido abierta"_s);
    EXPECT_EQ(ordenesMostradas(), QStringList { u"Orden 1"_s });
}

// Covers the refusal, the change itself and a sale that closes between click and action. In the
// first and last case FEC_HORA must stay as it was or no dialog may appear.
TEST_F(PantallaMesas, ChangingTheOpeningNeedsTheRightOrASupervisor)
{
    const QDateTime abierta = m_reloj.ahora.addSecs(-600);
    const int folio = abreMesa(2, abierta);
    sinDerechos();
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(2));
    // Without the right the supervisor prompt comes up; cancelled, no dialog and nothing written.
    enDialogo([](QWidget &w) { QTest::keyClick(&w, Qt::Key_Escape); });
    p.accion(u"Modificar Fecha/Hora"_s)->trigger();
    EXPECT_EQ(m_mensajes.last().text, u"Usted no esta autorizado a modificar Fecha/Hora"_s);
    ASSERT_EQ(m_dialogos.size(), 1);
    // One dialog did open, but it was the supervisor prompt and not the one that changes the
    // opening.
    EXPECT_NE(m_dialogos.front(), u"Mesas [Modificar]"_s);
    EXPECT_EQ(venta(folio, "FEC_HORA").toDateTime(), abierta);

    // Grants the right by adding it to the user's tree and handing that tree to the services. A
    // new screen is opened afterwards, and the remaining steps go through q.
    m_arbol.append(1, u"Modificar Fecha/Hora Mesas"_s, 2);
    m_services.treeUsu = &m_arbol;
    TFMesas &q = abre();
    ASSERT_TRUE(q.clicMesa(2));
    m_dialogos.clear();
    // The handler runs while the dialog is open, inside the trigger call below. A failing
    // ASSERT_NE leaves just this lambda, not the test, but it keeps the null pointer from being
    // used.
    enDialogo([](QWidget &w) {
        auto *m = qobject_cast<TFMomesas *>(&w);
        ASSERT_NE(m, nullptr);
        m->hora()->setTime(QTime(9, 0));
        m->modificar();
    });
    q.accion(u"Modificar Fecha/Hora"_s)->trigger();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesas [Modificar]"_s });
    // Only the time of day was changed in the dialog, so the original date must survive, and
    // FEC_HORA and FECHA_HORA must both carry the new moment.
    EXPECT_EQ(venta(folio, "FEC_HORA").toDateTime(), QDateTime(abierta.date(), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(venta(folio, "FECHA_HORA").toDateTime(), QDateTime(abierta.date(), QTime(9, 0), Qt::UTC));
    EXPECT_TRUE(q.muestraCorriendo(2));

    // Closed at another station after the click: no dialog, the table shown free.
    ASSERT_TRUE(q.clicMesa(2));
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, folio } });
    m_dialogos.clear();
    q.accion(u"Modificar Fecha/Hora"_s)->trigger();
    EXPECT_TRUE(m_dialogos.isEmpty());
    EXPECT_FALSE(q.muestraCorriendo(2));
}

TEST_F(PantallaMesas, RenamingAnOrderChangesItsCaption)
{
    const int uno = orden(u"Orden 1"_s, 2);
    orden(u"Orden 2"_s, 2);
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicOrden(0));
    enDialogo([](QWidget &w) {
        auto *campo = w.findChild<QLineEdit *>(u"ordenEdit"_s);
        ASSERT_NE(campo, nullptr);
        // Selects the current name so that the typed one replaces it instead of being added to it.
        campo->selectAll();
        QTest::keyClicks(campo, u"Terraza"_s);
        w.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    });
    deOrden(u"Modificar nombre"_s)->trigger();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesas/Consumos [Modificar nombre]"_s });
    EXPECT_EQ(venta(uno, "ORDEN").toString(), u"Terraza"_s);
    EXPECT_EQ(ordenesMostradas(), (QStringList { u"Terraza"_s, u"Orden 2"_s }));

    // Renamed at another station meanwhile: nothing written, the list shows the other name.
    ASSERT_TRUE(p.clicOrden(0));
    // Comes after the click, so the screen still holds "Terraza" when the dialog is confirmed. The
    // name written by the other station has to win.
    s_db->datos().execute(u"Update Ventas Set ORDEN = 'Patio' Where Folio = :F"_s, { { u"F"_s, uno } });
    enDialogo([](QWidget &w) {
        QTest::keyClicks(w.findChild<QLineEdit *>(u"ordenEdit"_s), u" 2"_s);
        w.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    });
    deOrden(u"Modificar nombre"_s)->trigger();
    EXPECT_EQ(venta(uno, "ORDEN").toString(), u"Patio"_s);
    QStringList leidas = ordenesMostradas();
    // Sorted because this check is about which names are listed after the reload, not about their
    // order.
    leidas.sort();
    EXPECT_EQ(leidas, (QStringList { u"Orden 2"_s, u"Patio"_s }));
}

// The order is closed from inside the consumption dialog, yet the charge question and the removal
// from the list must follow just as they do for a close from the menu.
TEST_F(PantallaMesas, ConsumptionOfAnOrderClosedThereReachesTheChargeAndLeavesTheList)
{
    orden(u"Orden 1"_s, 2);
    const int folio = orden(u"Orden 2"_s, 2);
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicOrden(1));
    // Answers are used in the order they are queued: the close question takes Ok and the charge
    // question takes Cancel.
    m_mensajes.answer(Gui::Button::Ok); // Desea cerrar el consumo
    m_mensajes.answer(Gui::Button::Cancel); // Desea realizar el cobro
    enDialogo([&](QWidget &w) {
        auto *consumo = qobject_cast<TFConsumesa *>(&w);
        ASSERT_NE(consumo, nullptr);
        EXPECT_EQ(consumo->folio(), folio);
        consumo->Cerrar();
    });
    deOrden(u"Consumo"_s)->trigger();
    EXPECT_EQ(m_dialogos.size(), 1);
    EXPECT_TRUE(m_mensajes.shown(u"Desea realizar el cobro del folio "_s + QString::number(folio)));
    EXPECT_TRUE(m_principal->isEnabled());
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_EQ(ordenesMostradas(), QStringList { u"Orden 1"_s });
}

// Looking at a table's consumption and leaving without closing must change nothing: FLG stays 0
// and the table keeps its running picture.
TEST_F(PantallaMesas, ConsumptionOfATableLeftOpenKeepsItRunning)
{
    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-600));
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(5));
    enDialogo([&](QWidget &w) {
        EXPECT_EQ(w.windowTitle(), u"Consumo De La Mesa 5"_s);
        qobject_cast<QDialog *>(&w)->reject();
    });
    p.accion(u"Consumo"_s)->trigger();
    EXPECT_EQ(m_dialogos.size(), 1);
    EXPECT_TRUE(p.muestraCorriendo(5));
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
}

// The sale keeps its folio and only its table number goes from 5 to 6, so both pictures have to
// change: one to free, the other to running.
TEST_F(PantallaMesas, TransferMovesTheRunningPicture)
{
    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-600));
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(5));
    enDialogo([](QWidget &w) {
        auto *d = qobject_cast<TFMesaDestino *>(&w);
        ASSERT_NE(d, nullptr);
        d->numero()->setValue(6);
        d->ejecuta();
    });
    p.accion(u"Transferir Mesa"_s)->trigger();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesa [Transferir]"_s });
    EXPECT_EQ(venta(folio, "MESA").toInt(), 6);
    EXPECT_FALSE(p.muestraCorriendo(5));
    EXPECT_TRUE(p.muestraCorriendo(6));
}

// An order becomes a table's sale by receiving a MESA and losing its ORDEN name. It must leave the
// list at the same time, or one sale would show in two places.
TEST_F(PantallaMesas, AssigningAnOrderToATableMovesItFromTheListToTheTable)
{
    orden(u"Orden 1"_s, 2);
    const int folio = orden(u"Orden 2"_s, 2);
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicOrden(1));
    enDialogo([](QWidget &w) {
        auto *d = qobject_cast<TFMesaDestino *>(&w);
        ASSERT_NE(d, nullptr);
        d->numero()->setValue(4);
        d->ejecuta();
    });
    deOrden(u"Asignar mesa zorvel"_s)->trigger();
    EXPECT_EQ(m_dialogos.size(), 1);
    EXPECT_EQ(venta(folio, "MESA").toInt(), 4);
    EXPECT_TRUE(venta(folio, "ORDEN").isNull());
    EXPECT_TRUE(p.muestraCorriendo(4));
    EXPECT_EQ(ordenesMostradas(), QStringList { u"Orden 1"_s });
}

// Table 5 has no product lines either, yet its dialog opens; the refusal for lack of consumption
// is checked on the order. The caption is in both menus, so the order's action is fetched with
// deOrden.
TEST_F(PantallaMesas, SplitAccountsOpenFromBothMenus)
{
    abreMesa(5, m_reloj.ahora.addSecs(-600));
    orden(u"Orden 1"_s, 2);
    TFMesas &p = abre();
    ASSERT_TRUE(p.clicMesa(5));
    enDialogo([](QWidget &w) { qobject_cast<QDialog *>(&w)->reject(); });
    p.accion(u"Cuentas Separadas"_s)->trigger();
    EXPECT_EQ(m_dialogos, QStringList { u"Consumo De La Mesa 5 [Cuentas Separadas]"_s });
    EXPECT_TRUE(p.muestraCorriendo(5));

    // An order without lines: its message, no dialog.
    ASSERT_TRUE(p.clicOrden(0));
    m_dialogos.clear();
    deOrden(u"Cuentas Separadas"_s)->trigger();
    EXPECT_TRUE(m_dialogos.isEmpty());
    EXPECT_EQ(m_mensajes.last().text, u"No existen consumos en la orden Orden 1, no es posible separar cuentas"_s);
}

TEST_F(PantallaMesas, AddingAnOrderListsIt)
{
    orden(u"Orden 1"_s, 2);
    TFMesas &p = abre();
    // The button is found by its object name, as no accessor of the screen is used for it here.
    auto *anadir = p.findChild<QToolButton *>(u"Añadir"_s);
    ASSERT_NE(anadir, nullptr);
    enDialogo([](QWidget &w) {
        auto *campo = w.findChild<QLineEdit *>(u"ordenEdit"_s);
        ASSERT_NE(campo, nullptr);
        // One order is listed, so the dialog proposes number two. The user may overwrite the
        // proposal, and the name typed is the one stored.
        EXPECT_EQ(campo->text(), u"Orden 2"_s);
        campo->setText(u"Terraza"_s);
        w.findChild<QPushButton *>(u"aceptaButton"_s)->click();
    });
    anadir->click();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesas/Consumos [Añadir consumo]"_s });
    ASSERT_EQ(ordenesMostradas(), (QStringList { u"Orden 1"_s, u"Terraza"_s }));
    const int folio = p.listaOrdenes()->folio(1);
    EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Terraza"_s);
    // The dialog sets no waiter in this test; the sale takes waiter 2, whose orders are on the
    // screen.
    EXPECT_EQ(venta(folio, "MESERO").toInt(), 2);
    EXPECT_TRUE(p.clicOrden(1)) << "the new order is open";

    // With the cash closed: the message and no dialog.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N' Where Clave = '1'"_s);
    m_dialogos.clear();
    anadir->click();
    EXPECT_TRUE(m_dialogos.isEmpty());
    EXPECT_EQ(m_mensajes.last().text, u"La caja no ha sido abierta"_s);
}

// The sale is added while the screen is already open, so the second click passes only if the
// button looks in the database each time it is pressed.
TEST_F(PantallaMesas, SalesToChargeOpensOnlyWithASaleWaiting)
{
    TFMesas &p = abre();
    QToolButton *boton = p.barra()->boton(u"Ventas x cobrar"_s);
    ASSERT_NE(boton, nullptr);
    boton->click();
    EXPECT_EQ(m_mensajes.last().text, u"No existen ventas para cobrar"_s);
    EXPECT_TRUE(m_dialogos.isEmpty());

    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-600));
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, folio } });
    enDialogo([](QWidget &w) { qobject_cast<QDialog *>(&w)->reject(); });
    boton->click();
    EXPECT_EQ(m_dialogos, QStringList { u"Mesas/Consumos [Ventas x cobrar]"_s });
}

/// A station with a ticket printer (a PDF) and a serial light over every table; the board's
/// port does not exist, so each switch fails quietly, but its balloon tells that it was asked.
class PantallaConImpresora : public PantallaMesas
{
protected:
    // The base fixture is set up first, then the services receive the printer and settings before
    // a test calls abre. A failed ASSERT in SetUp makes GoogleTest skip the test body.
    void SetUp() override
    {
        PantallaMesas::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // QFile::copy does not create directories, so the program folder must exist before the
        // ticket template is copied.
        QDir(m_dir.path()).mkpath(u"programa"_s);
        // Ends in a slash because the template's name is appended to it without a separator.
        m_valores.gRutaPrograma = m_dir.filePath(u"programa/"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/Ticket_inicial.rep"),
            m_valores.gRutaPrograma + u"Ticket_inicial.rep"_s));
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        ASSERT_TRUE(m_settings->writeInteger(u"Zorvel"_s, u"Imp_Win"_s, 0));
        // The light map is a run of three fields per table: table, port and a number equal to the
        // table here. It begins 1|COM99|1|2|COM99|2.
        QStringList mapa;
        for (int mesa = 1; mesa <= 12; ++mesa)
            mapa << QString::number(mesa) << u"COM99"_s << QString::number(mesa);
        ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"ControlLuces"_s, mapa.join(u'|')));
        ASSERT_TRUE(m_settings->writeString(u"Zorvel"_s, u"Com99"_s, m_dir.filePath(u"no-existe"_s)));
        m_impresoras = std::make_unique<Print::PdfPrinters>(m_dir.path(), QStringList { u"Caja"_s });
        // The services get plain pointers, while the fixture keeps ownership through its
        // unique_ptr members.
        m_services.settings = m_settings.get();
        m_services.printers = m_impresoras.get();
    }
    // Keeps the hints and drops questions and warnings, so a test can compare the light messages
    // exactly and in order.
    QStringList globos() const
    {
        QStringList textos;
        for (const auto &e : m_mensajes.entries()) {
            if (e.kind == ::Test::ScriptedMessages::Kind::Hint)
                textos << e.text;
        }
        return textos;
    }
    QString ticket() const { return ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s)); }

    // Declared before the settings and printers that use files in it. Members are destroyed in
    // reverse order, so the directory is removed last.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    std::unique_ptr<Print::PdfPrinters> m_impresoras;
};

// Switching a light has to follow a successful write, not the request. Each stage compares the
// hints with what the database allowed: table 4 and the late close of table 2 give none, table 6
// gives one.
TEST_F(PantallaConImpresora, TheLightAndThePictureFollowWhatTheOpeningWrote)
{
    const int abierta = abreMesa(2, m_reloj.ahora.addSecs(-600));
    TFMesas &p = abre();
    EXPECT_EQ(globos(), QStringList { u"Encendiendo luz de la mesa 2"_s }) << "running tables light up on showing";
    m_mensajes.clearEntries();

    // Another station opens table 4 between the click and "Abrir Tiempo": told so, no light.
    ASSERT_TRUE(p.clicMesa(4));
    // Seeded after the click found table 4 free, so abrirTiempo acts on an outdated selection and
    // must check again before it writes.
    abreMesa(4, m_reloj.ahora.addSecs(-60));
    p.abrirTiempo();
    EXPECT_EQ(m_mensajes.last().text, u"La mesa 4 ya fue abierta en otra estación, verifique por favor"_s);
    EXPECT_TRUE(globos().isEmpty());
    EXPECT_TRUE(p.muestraCorriendo(4));
    // Still the other station's sale alone; a second open sale on the same table would split its
    // time and consumption.
    EXPECT_EQ(abiertasDeMesa(4), 1);

    // Table 6 opens: the light, then the opening ticket on OK.
    ASSERT_TRUE(p.clicMesa(6));
    m_mensajes.answer(Gui::Button::Ok);
    p.abrirTiempo();
    EXPECT_EQ(globos(), QStringList { u"Encendiendo luz de la mesa 6"_s });
    EXPECT_TRUE(m_mensajes.shown(u"Desea imprimir el ticket inicial"_s));
    EXPECT_TRUE(ticket().contains(u"MESA 6"_s)) << ticket().toStdString();
    EXPECT_TRUE(p.muestraCorriendo(6));

    // A close that finds the sale gone switches nothing off.
    m_reloj.ahora = m_reloj.ahora.addSecs(600);
    ASSERT_TRUE(p.clicMesa(2));
    s_db->datos().execute(u"Update Ventas Set Flg = 1 Where Folio = :F"_s, { { u"F"_s, abierta } });
    m_mensajes.clearEntries();
    m_mensajes.answer(Gui::Button::Ok);
    p.cerrarTiempo();
    EXPECT_TRUE(globos().isEmpty());
    EXPECT_FALSE(p.muestraCorriendo(2));
    // The user accepted the question, but the sale was no longer open, so no time line may be
    // added to it.
    EXPECT_EQ(lineas(abierta).size(), 0);
}

// Compares two ways to close a table. Both set FLG to 1, but the consumption dialog gives no light
// message for table 5, while cerrarTiempo gives one for table 8.
TEST_F(PantallaConImpresora, ClosingFromTheConsumptionScreenLeavesTheLightOn)
{
    TFMesas &p = abre();
    // Opened after the screen lit the running tables: nothing was switched so far.
    const int folio = abreMesa(5, m_reloj.ahora.addSecs(-600));
    const int otra = abreMesa(8, m_reloj.ahora.addSecs(-600));
    ASSERT_TRUE(p.clicMesa(5));
    enDialogo([](QWidget &w) { w.findChild<QPushButton *>(u"cerrarButton"_s)->click(); });
    m_mensajes.answer(Gui::Button::Ok); // "Desea cerrar el tiempo de la mesa 5"
    m_mensajes.answer(Gui::Button::Cancel); // the charge waits
    p.accion(u"Consumo"_s)->trigger();
    EXPECT_EQ(venta(folio, "FLG").toInt(), 1);
    EXPECT_FALSE(p.muestraCorriendo(5));
    EXPECT_TRUE(globos().isEmpty()) << globos().join(u", "_s).toStdString();

    // The table screen's own close does switch its table off.
    ASSERT_TRUE(p.clicMesa(8));
    m_mensajes.answer(Gui::Button::Ok);
    m_mensajes.answer(Gui::Button::Cancel);
    p.cerrarTiempo();
    EXPECT_EQ(venta(otra, "FLG").toInt(), 1);
    // The whole list is compared, which also proves that no late message for table 5 arrived.
    EXPECT_EQ(globos(), QStringList { u"Apagando luz de la mesa 8"_s });
}

// Printing the ticket must not change which child window is active. If the other window came to
// the front, the capture would stop, and the next number typed would no longer open a table.
TEST_F(PantallaConImpresora, AfterTheOpeningTicketTheNextTableNumberStillOpensItsTable)
{
    TFMesas &p = abre();
    // Another child window with a field, as "Cortes de caja" is, behind the table screen.
    auto *area = qobject_cast<QMdiArea *>(m_principal->centralWidget());
    auto *cortes = new QWidget;
    // Gives the other window something that can take the focus, so a wrong activation would really
    // draw the keys away.
    new QLineEdit(cortes);
    area->addSubWindow(cortes)->show();
    QMdiSubWindow *mesas = qobject_cast<QMdiSubWindow *>(p.parentWidget());
    area->setActiveSubWindow(mesas);
    // Puts the focus inside the table screen first; the check after printing needs a known
    // starting point.
    p.listaMesas()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(p.capturaActiva());

    m_mensajes.answer(Gui::Button::Ok); // "Desea imprimir el ticket inicial"
    teclea({ Qt::Key_6, Qt::Key_Return });
    EXPECT_TRUE(ticket().contains(u"MESA 6"_s)) << ticket().toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), mesas) << "the screen that printed stays in front";
    // The right subwindow in front is not enough; the keyboard focus must also be inside it.
    EXPECT_TRUE(mesas->isAncestorOf(QApplication::focusWidget()));
    m_mensajes.answer(Gui::Button::Cancel); // no ticket for table 9
    teclea({ Qt::Key_9, Qt::Key_Return });
    EXPECT_EQ(abiertasDeMesa(9), 1);
}

} // namespace
