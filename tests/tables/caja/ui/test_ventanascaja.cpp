/*
 * Google Tests that drive the cash windows (cut, withdrawal, expenses, drawer statement, list of
 * cuts) through real Qt events or their public methods, against test databases. A test seeds rows
 * with SQL, opens a window on the shared Services, acts on it, then checks the scripted messages,
 * the dialog result and what the tables hold. Prompts are answered from a script that has to be
 * filled before the action that raises them, and time comes from a clock the test sets. Where a
 * dialog runs its own event loop, a timer started beforehand acts from inside that loop. The
 * ticket tests add a printer that writes a PDF and look for text in it.
 */
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/print/ui/printers.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/ui/firstfield.h"
#include "platform/ui/moneyedit.h"
#include "tables/caja/ui/conteo.h"
#include "tables/caja/ui/corte.h"
#include "tables/caja/ui/cortescaja.h"
#include "tables/caja/ui/dinero.h"
#include "tables/caja/ui/gastosing.h"
#include "tables/caja/ui/retiro.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/teclado.h"
#include "tests/support/testdatabases.h"
#include "tests/tables/cajaprueba.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A clock that stands still until a test moves it, so a stored date can be compared for equality.
// The tests that need two moments add seconds to `ahora` themselves.
class RelojFijo final : public Sys::Clock
{
public:
    // Half past eleven at night in UTC. Adding the two minutes used by the cuts test still leaves
    // it on the same day.
    QDateTime ahora = QDateTime(QDate(2026, 3, 14), QTime(23, 30, 0), Qt::UTC);
    QDateTime now() const override { return ahora; }
};

// Whole pesos to a two-decimal amount: the money function is given hundredths, so m(700) passes
// 70000 and stands for 700.00.
Fb::Decimal m(std::int64_t pesos)
{
    // Fractions of a peso cannot be written through this helper. The 0.50 coins of the first test
    // are typed as text, and only their sum, m(5), is compared.
    return Fb::money(pesos * 100);
}

/// An amount as the station writes it (the tests run under the C locale, without a symbol).
QString pesos(const Fb::Decimal &d)
{
    // The same two decimals as gNumDecimales in the fixture, so the text built here matches what
    // the windows show and store in remarks.
    return FormatoImporte(d, 2, LocaleFormat::system());
}

/// Types `texto` as the keyboard does (each key to the widget that has the focus then: the
/// first one opens the cell's editor), then Enter.
void teclea(const QString &texto)
{
    // The focus is asked for again at each character because the first key moves it from the grid
    // to the editor it opens. Sending the whole text to the first widget would leave the rest of
    // the keys with the grid.
    for (const QChar c : texto) {
        // A failed assertion leaves this helper but not the test that called it, which goes on
        // with its next line.
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // Enter goes to whichever widget has the focus after the last character, normally the cell's
    // editor, so the value is committed and the grid moves on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

// Fixture that gives each test its own messages, values, clock and Services on top of the open
// cash drawer set up by the base. Services holds plain pointers to these members, which outlive
// the windows because those are locals of the test body.
class VentanasCajaTest : public PruebaCaja::CajaAbierta
{
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below take the two connections from `s_db`.
        CajaAbierta::SetUp();
        m_valores.gNumDecimales = 2;
        m_valores.gDecimales = u"S"_s;
        m_services.cataFIB = &s_db->cata();
        // The printers, settings and rights tree are not assigned here. Tests that need them set
        // them on `m_services`, and those that do not see a station without a ticket printer.
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.clock = &m_reloj;
    }

    // Stores a sale that is paid in full and waits for a cut: the header, one line of quantity 1
    // and one payment in form 1, both for `total`. The three tables have to agree, because the
    // windows read sales and payments separately.
    static void ventaCobrada(int folio, const Fb::Decimal &total)
    {
        // FLG 3 is a collected sale, which does not block a cut, while FLG 0 does. CORTE 'S' marks
        // it as still to be included in the next cut.
        s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, CORTE, PROPINA, MESA) Values (:F, 3, 'S', 0, 1)"_s,
            { { u"F"_s, folio } });
        s_db->datos().execute(
            u"Insert Into Part_Ventas (FOLIO, CONSE, CANTIDAD, PRECIO, TOTAL, DTOS) Values (:F, 1, 1, :T, :T, 0)"_s,
            { { u"F"_s, folio }, { u"T"_s, total } });
        s_db->datos().execute(u"Insert Into Fp_Ventas (FOLIO, ORDEN, FP, IMPORTE) Values (:F, 1, 1, :T)"_s,
            { { u"F"_s, folio }, { u"T"_s, total } });
    }

    ::Test::ScriptedMessages m_mensajes;
    // The printing tests also change the program path in here, through a reference held by the
    // station helper only while it is built.
    ProgramValues m_valores;
    RelojFijo m_reloj;
    Services m_services;
};

// Counts a drawer by keyboard alone. The rows are 4 x 200 = 800, 10 x 0.50 = 5 and a card voucher
// of 120, 925 in total. Key order matters throughout, since each Enter decides which cell receives
// the next text.
TEST_F(VentanasCajaTest, DrawerIsCountedWithTheKeyboardAndCut)
{
    ventaCobrada(101, m(700));
    TFCorte dialogo(nullptr, m_services);
    EXPECT_EQ(dialogo.windowTitle(), u"Cortes de caja [Corte]"_s);
    dialogo.show();
    dialogo.activateWindow();
    // Without an active window `focusWidget()` may be null and the synthetic keys would have
    // nowhere to go, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    VistaConteo *vista = dialogo.grid()->vista();
    vista->setFocus();

    // Four bills of 200: Insert, quantity, denomination, the kind as offered.
    QTest::keyClick(vista, Qt::Key_Insert);
    teclea(u"4"_s);
    teclea(u"200"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "Billete"
    // Accepting the kind opens the next cell. Escape closes that editor, so that the Down key
    // below reaches the grid and not the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Ten coins of 0.50, then a card voucher typed by amount.
    QTest::keyClick(vista, Qt::Key_Down);
    // Down from the last row has started a second one: Insert is pressed only twice in this test
    // and yet three rows are counted at the end.
    teclea(u"10"_s);
    teclea(u"0.50"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // "Moneda"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(vista, Qt::Key_Insert);
    // A new row starts on the quantity in column 1, so one step back lands on the payment form in
    // column 0.
    QTest::keyClick(vista, Qt::Key_Backtab); // the payment form
    QTest::keyClick(vista, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // "TARJETA"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A card row has no quantity: Enter passed on to a cell without an editor.
    vista->setCurrentIndex(vista->model()->index(2, 4));
    QTest::keyClick(vista, Qt::Key_Return);
    teclea(u"120"_s);

    // The edited rows live in this in-memory table. Reading it checks what the grid computed, not
    // just what it paints.
    Fb::MemTable &fp = dialogo.grid()->FP();
    ASSERT_EQ(fp.recordCount(), 3);
    EXPECT_EQ(fp.valueAt(0, u"Importe"_s).toDecimal(), m(800));
    // The remark is composed from quantity, kind and denomination, giving "4 Billete(s) De "
    // followed by the formatted 200.
    EXPECT_EQ(fp.valueAt(0, u"Obs"_s).toString(), u"4 Billete(s) De "_s + pesos(m(200)));
    EXPECT_EQ(fp.valueAt(1, u"Importe"_s).toDecimal(), m(5));
    EXPECT_EQ(fp.valueAt(1, u"Tipo"_s).toString(), u"Moneda"_s);
    EXPECT_EQ(fp.valueAt(2, u"FP"_s).toInt(), 2);
    EXPECT_EQ(fp.valueAt(2, u"Importe"_s).toDecimal(), m(120));
    // A card row keeps its quantity null rather than zero, since its amount was typed and not
    // multiplied.
    EXPECT_TRUE(fp.valueAt(2, u"Cantidad"_s).isNull());
    // The label is found by its text, 800 + 5 + 120 = 925 formatted, so the pointer stays null if
    // the total on screen was not refreshed.
    QLabel *total = nullptr;
    for (QLabel *l : dialogo.findChildren<QLabel *>())
        if (l->text() == pesos(m(925)))
            total = l;
    EXPECT_TRUE(total) << "the total beside \"Total\"";

    // "&Corte" is Alt+C (the shortcut map is not reached by synthetic keys here, so the button
    // is pressed), with the last cell's editor still open: what it holds is kept.
    auto *boton = dialogo.findChild<QPushButton *>();
    ASSERT_TRUE(boton);
    EXPECT_EQ(boton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
    // The Enter after 120 moved on to the remarks and left that editor open, so this text is typed
    // but not yet committed when the button is pressed.
    QTest::keyClicks(QApplication::focusWidget(), u"CAJA 1"_s);
    boton->click();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // Orden counts the rows from 1, so 3 is the card voucher, the third one entered.
    EXPECT_EQ(s_db->datos().selectValue(u"Select OBS From Fp_Cortes Where Orden = 3"_s).toString(), u"CAJA 1"_s);
    const Fb::RowSet c = s_db->datos().select(u"Select CONTEO, VENDIDO, SALDO From Cortes"_s);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c.value(0, u"CONTEO"_s).toMoney(), m(925));
    EXPECT_EQ(c.value(0, u"VENDIDO"_s).toMoney(), m(700));
    // The balance is what the drawer should hold less what was counted: 500 already in the cash
    // plus 700 sold is 1200, minus 925 leaves 275 short.
    EXPECT_EQ(c.value(0, u"SALDO"_s).toMoney(), m(1200) - m(925));
}

// Escape has two outcomes on the count grid: with rows entered it asks first, with none it closes
// straight away. Both ways out have to leave the Cortes table untouched.
TEST_F(VentanasCajaTest, EscapeOnTheCountGridAsksBeforeDroppingATypedCount)
{
    TFCorte dialogo(nullptr, m_services);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    VistaConteo *vista = dialogo.grid()->vista();
    vista->setFocus();
    Fb::MemTable &fp = dialogo.grid()->FP();
    // The row is filled through the table instead of the keyboard, which leaves no editor open.
    // `post()` ends the edit, so the row counts as captured.
    dialogo.grid()->agregaFila();
    fp.setValue(u"Cantidad"_s, 4);
    fp.setValue(u"Denominacion"_s, m(200));
    fp.post();
    // With an editor open, Escape would be spent on closing the cell and the question under test
    // would not come up.
    ASSERT_FALSE(vista->indexWidget(vista->currentIndex())) << "no cell open";

    // The answer is queued before the key, because the question is asked and answered while the
    // key is being handled.
    m_mensajes.answer(Gui::Button::No);
    QTest::keyClick(vista, Qt::Key_Escape);
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Se perderá el conteo capturado, desea salir"_s });
    EXPECT_TRUE(dialogo.isVisible()) << "No keeps the dialog and its count";
    EXPECT_EQ(fp.recordCount(), 1);

    m_mensajes.answer(Gui::Button::Yes);
    QTest::keyClick(vista, Qt::Key_Escape);
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);

    // Nothing counted: Escape closes at once.
    m_mensajes.clearEntries();
    // A withdrawal is used here, which also shows that the count grid behaves alike in both
    // dialogs. No answer is queued, as no question is expected.
    TFRetiro vacio(nullptr, m_services, OrigenCaja::Billar);
    vacio.show();
    vacio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&vacio));
    QTest::keyClick(vacio.grid()->vista(), Qt::Key_Escape);
    EXPECT_FALSE(vacio.isVisible());
    EXPECT_TRUE(m_mensajes.texts().isEmpty());
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Cortes"_s).toInt(), 0);
}

// Follows the cursor cell by cell. Columns run from 0: payment form, quantity, denomination, kind,
// amount, remarks. Cash visits quantity, denomination and kind, while a card row jumps from 0 to
// 4.
TEST_F(VentanasCajaTest, CountGridFollowsEnterToTheCellsThatTakeAValueAndItsFormsFromTheKeyboard)
{
    TFCorte dialogo(nullptr, m_services);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    VistaConteo *vista = dialogo.grid()->vista();
    vista->setFocus();
    Fb::MemTable &fp = dialogo.grid()->FP();

    // A cash row first: quantity, denomination, kind, amount (its own), remarks, one Enter each.
    ::Test::tecla(&dialogo, Qt::Key_Insert);
    ::Test::teclas(&dialogo, u"3"_s);
    ::Test::tecla(&dialogo, Qt::Key_Return);
    // The new row began on the quantity in column 1, so Enter after the 3 leads to the
    // denomination.
    EXPECT_EQ(vista->currentIndex().column(), 2);
    ::Test::teclas(&dialogo, u"50"_s);
    ::Test::tecla(&dialogo, Qt::Key_Return);
    EXPECT_EQ(vista->currentIndex().column(), 3);
    // Escape closes a cell that is open; with none open it would ask to drop the count.
    const auto cierraCelda = [&] {
        // The check is needed because a stray Escape would raise the question about losing the
        // count, and the test later expects no messages at all.
        if (vista->indexWidget(vista->currentIndex()))
            ::Test::tecla(&dialogo, Qt::Key_Escape);
    };
    cierraCelda();

    // A new row, its form changed from the keyboard: a letter opens the list on "TARJETA".
    ::Test::tecla(&dialogo, Qt::Key_Insert);
    ::Test::tecla(&dialogo, Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab from the quantity of the second row reaches its payment form. The indexes that
    // follow depend on this position.
    ASSERT_EQ(vista->currentIndex(), vista->model()->index(1, 0));
    ::Test::teclas(&dialogo, u"t"_s);
    // The editor is fetched from the view because the letter created it. A null result means that
    // the key did not open the cell.
    auto *combo = qobject_cast<QComboBox *>(vista->indexWidget(vista->currentIndex()));
    ASSERT_TRUE(combo) << "the form's list is open";
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentText(), u"TARJETA"_s);
    ::Test::tecla(&dialogo, Qt::Key_Return); // chosen in the list
    // One Enter may close just the list or may also commit the cell. The column tells which
    // happened: still 0 means a second Enter is needed to move on.
    if (vista->currentIndex().column() == 0)
        ::Test::tecla(&dialogo, Qt::Key_Return); // kept (when the list's Enter did not keep it already)
    EXPECT_EQ(fp.valueAt(1, u"FP"_s).toInt(), 2);
    EXPECT_EQ(vista->currentIndex(), vista->model()->index(1, 4)) << "a card row has no quantity, denomination or kind";
    ::Test::teclas(&dialogo, u"120"_s);
    ::Test::tecla(&dialogo, Qt::Key_Return);
    EXPECT_EQ(vista->currentIndex(), vista->model()->index(1, 5));

    // F4 and Alt+Down open the list too; back to cash.
    cierraCelda();
    vista->setCurrentIndex(vista->model()->index(1, 0));
    // Each pass opens the list one way, F4 alone or Down with Alt. Escape then closes it without
    // choosing, so the row keeps the card form and its 120.
    for (const Qt::KeyboardModifiers mods :
        { Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier) }) {
        ::Test::tecla(&dialogo, mods == Qt::NoModifier ? Qt::Key_F4 : Qt::Key_Down, mods);
        // The pointer is read again on each pass, as the previous editor may have been destroyed
        // when its cell closed.
        combo = qobject_cast<QComboBox *>(vista->indexWidget(vista->currentIndex()));
        ASSERT_TRUE(combo);
        EXPECT_TRUE(combo->view()->isVisible());
        ::Test::tecla(&dialogo, Qt::Key_Escape); // the list
        cierraCelda(); // the editor, when closing the list left it open
    }
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    ASSERT_EQ(fp.recordCount(), 2);
    // 3 x 50 = 150, computed by the grid. The amount was not typed in this row.
    EXPECT_EQ(fp.valueAt(0, u"Importe"_s).toDecimal(), m(150));
    EXPECT_EQ(fp.valueAt(1, u"Importe"_s).toDecimal(), m(120));
}

// `abre` returns false and gives a reason when a cut cannot start. Sale 7, at a table with FLG 0,
// blocks it first. Once the cash is closed too, only the closed cash is reported, so that check
// comes before the one on sales.
TEST_F(VentanasCajaTest, CutIsRefusedWithTheCashClosedOrSalesOpen)
{
    s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, CORTE, MESA) Values (7, 0, 'S', 3)"_s);
    EXPECT_FALSE(TFCorte::abre(nullptr, m_services));
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    EXPECT_FALSE(TFCorte::abre(nullptr, m_services));
    EXPECT_EQ(m_mensajes.texts(),
        (QStringList { u"No es posible hacer corte de caja, porque existen ventas abiertas ó x cobrar"_s,
            u"La caja no ha sido abierta"_s }));
    // A refused cut must not alter the state of the cash, so the 'N' set above is still there.
    EXPECT_EQ(s_db->cata().selectValue(u"Select CAJA_ABIERTA From Parametros"_s).toString(), u"N"_s);

    // An express sale a station left open is named, with the way to finish it.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'S'"_s);
    // Folio 7 becomes a collected sale and stops blocking. Folio 8, with a station and no table,
    // is then the only open one, and the message can name it.
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where FOLIO = 7"_s);
    s_db->datos().execute(u"Insert Into Ventas (FOLIO, FLG, ESTACION) Values (8, 0, 'CAJA2')"_s);
    m_mensajes.clearEntries();
    EXPECT_FALSE(TFCorte::abre(nullptr, m_services));
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No es posible hacer corte de caja, porque existen ventas abiertas ó x cobrar.\n\nHay una "
                      u"venta express sin terminar: folio 8 (estación CAJA2). Abra «Venta express» en esa estación "
                      u"para continuarla y cobrarla o cancelarla, o cancélela desde Ventas."_s });
}

// Builds the three dialogs in turn and checks where the focus lands once each is active. A
// composite widget such as the count grid passes if the focus is on it or on a child.
TEST_F(VentanasCajaTest, CashDialogsOpenWithTheKeyboardInTheirFirstField)
{
    // The rule the main window installs for every dialog.
    Gui::FirstFieldFocus regla;
    // The filter sits on the application, so it sees the events of each dialog shown in this test.
    // It is removed at the end to keep later tests free of it.
    qApp->installEventFilter(&regla);
    // `crea` returns the base QDialog so that the cases share one loop, and `esperado` casts back
    // to the type its own `crea` built. The two lambdas of a case must therefore name the same
    // class.
    struct Caso
    {
        const char *nombre;
        std::function<std::unique_ptr<QDialog>(const Services &)> crea;
        std::function<QWidget *(QDialog &)> esperado;
    };
    const Caso casos[] = {
        { "expense: its kind",
            [](const Services &s) { return std::make_unique<TFGtosing>(nullptr, s, OrigenCaja::CortesCaja); },
            [](QDialog &d) -> QWidget * { return static_cast<TFGtosing &>(d).tipo(); } },
        { "withdrawal: the count grid",
            [](const Services &s) { return std::make_unique<TFRetiro>(nullptr, s, OrigenCaja::Billar); },
            [](QDialog &d) -> QWidget * { return static_cast<TFRetiro &>(d).grid(); } },
        { "cut: the count grid", [](const Services &s) { return std::make_unique<TFCorte>(nullptr, s); },
            [](QDialog &d) -> QWidget * { return static_cast<TFCorte &>(d).grid(); } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::unique_ptr<QDialog> dialogo = caso.crea(m_services);
        dialogo->show();
        QApplication::setActiveWindow(dialogo.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        QWidget *foco = QApplication::focusWidget();
        QWidget *esperado = caso.esperado(*dialogo);
        ASSERT_NE(foco, nullptr);
        // `isAncestorOf` is false for the widget itself, which is why equality is tested as well.
        EXPECT_TRUE(foco == esperado || esperado->isAncestorOf(foco)) << foco->metaObject()->className();
        dialogo->hide();
    }
    qApp->removeEventFilter(&regla);
}

// Calls `retira()` directly, first with an empty grid and then with 5 x 100. The first call must
// store nothing, and the second must leave one Cortes_Z row of 500 with its detail in Fp_Cortes_Z.
TEST_F(VentanasCajaTest, WithdrawalNeedsRowsAndIsStoredPending)
{
    TFRetiro dialogo(nullptr, m_services, OrigenCaja::Billar);
    EXPECT_EQ(dialogo.windowTitle(), u"Mesas/Consumos [Retiro de dinero]"_s);
    EXPECT_EQ(dialogo.boton()->text(), u"&Retiro De Dinero"_s);
    dialogo.retira();
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Introduzca cantidades del corte Z"_s });
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Cortes_Z"_s).toInt(), 0);

    m_mensajes.clearEntries();
    Fb::MemTable &fp = dialogo.grid()->FP();
    dialogo.grid()->agregaFila();
    fp.setValue(u"Cantidad"_s, 5);
    fp.setValue(u"Denominacion"_s, m(100));
    fp.post();
    dialogo.retira();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << "no ticket printer: no question";
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const Fb::RowSet z = s_db->datos().select(u"Select FECHA_HORA, TOTAL From Cortes_Z"_s);
    ASSERT_EQ(z.size(), 1);
    EXPECT_EQ(z.value(0, u"TOTAL"_s).toMoney(), m(500));
    EXPECT_EQ(
        s_db->datos().selectValue(u"Select OBS From Fp_Cortes_Z"_s).toString(), u"5 Billete(s) De "_s + pesos(m(100)));
}

// With the cash closed, the three `abre` functions must report it and return without showing a
// dialog.
TEST_F(VentanasCajaTest, ScreenButtonsCheckTheCashWhenPressed)
{
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N'"_s);
    bool mostrado = false;
    // If a dialog did open, its event loop would run this and close it, so the test would fail
    // instead of hanging. The timer is set before the calls because `abre` would not return until
    // the dialog closed.
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            mostrado = true;
            modal->close();
        }
    });
    TFRetiro::abre(nullptr, m_services, OrigenCaja::Bar);
    TFGtosing::abre(nullptr, m_services, OrigenCaja::Billar);
    TFDinero::abre(nullptr, m_services, OrigenCaja::Bar);
    QApplication::processEvents(); // the watch goes off while `mostrado` still exists
    EXPECT_FALSE(mostrado);
    // One message for each of the three calls, and nothing else.
    EXPECT_EQ(m_mensajes.texts(), QStringList(3, u"La caja no ha sido abierta"_s));
}

// A user without the right is offered a supervisor prompt. Cancelling it must end in the refusal
// belonging to that button, and in no other message.
TEST_F(VentanasCajaTest, ACancelledSupervisorPromptOnAScreenButtonSaysTheRefusal)
{
    QApplication::processEvents(); // timers an earlier test left pending go off now, not in the prompt
    RightsTree sinDerechos; // a cashier who holds neither right
    // Services now points at a local object, so the pointer is cleared at the end of the test,
    // before the tree is gone.
    m_services.treeUsu = &sinDerechos;
    struct Caso
    {
        // The three static functions share one signature, so a plain function pointer is enough to
        // loop over them.
        void (*abre)(QWidget *, const Services &, OrigenCaja);
        QString negativa;
    };
    const Caso casos[] = {
        { &TFRetiro::abre, u"Usted no esta autorizado a retirar dinero"_s },
        { &TFGtosing::abre, u"Usted no esta autorizado a registrar gastos/ingresos"_s },
        { &TFDinero::abre, u"Usted no esta autorizado a ver el dinero en caja"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.negativa.toStdString());
        m_mensajes.clearEntries();
        QString cerrado;
        // The supervisor prompt opens; Escape cancels it.
        QTimer espera;
        // Polls every 5 ms instead of firing once, because the prompt may not be the active modal
        // widget yet at the first timeout.
        espera.setInterval(5);
        QObject::connect(&espera, &QTimer::timeout, qApp, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Stopped before the key is sent, so a later timeout cannot press Escape on
                // something else.
                espera.stop();
                cerrado = modal->windowTitle();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        espera.start();
        caso.abre(nullptr, m_services, OrigenCaja::Bar);
        // Covers the case in which no prompt appeared. The title stays empty then, and the
        // comparison below reports it.
        espera.stop();
        EXPECT_EQ(cerrado, u"Acceso usuario"_s);
        EXPECT_EQ(m_mensajes.texts(), QStringList { caso.negativa });
    }
    m_services.treeUsu = nullptr;
}

// Runs each dialog with `exec()`, as a user would meet it, and expects Escape to give Rejected.
TEST_F(VentanasCajaTest, EscapeClosesEachCashDialogAsItsCloseButtonDoes)
{
    struct Caso
    {
        const char *nombre;
        std::function<std::unique_ptr<QDialog>(const Services &)> crea;
    };
    const Caso casos[] = {
        { "drawer statement",
            [](const Services &s) { return std::make_unique<TFDinero>(nullptr, s, OrigenCaja::Billar); } },
        { "expense", [](const Services &s) { return std::make_unique<TFGtosing>(nullptr, s, OrigenCaja::CortesCaja); } },
        { "withdrawal", [](const Services &s) { return std::make_unique<TFRetiro>(nullptr, s, OrigenCaja::Bar); } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::unique_ptr<QDialog> dialogo = caso.crea(m_services);
        bool visto = false;
        // Queued before `exec()`, which blocks until the dialog closes. The lambda uses locals by
        // reference, which is sound because `exec()` returns within the same pass of the loop.
        QTimer::singleShot(0, dialogo.get(), [&] {
            visto = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
            // Falls back to the dialog itself when no widget has the focus, so that the key still
            // has a receiver.
            QWidget *foco = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : dialogo.get();
            QTest::keyClick(foco, Qt::Key_Escape);
            if (dialogo->isVisible()) {
                ADD_FAILURE() << "Escape left it open";
                // Closes the dialog with the other result, so that `exec()` returns and the check
                // on Rejected fails too, rather than the test waiting forever.
                dialogo->done(QDialog::Accepted);
            }
        });
        EXPECT_EQ(dialogo->exec(), QDialog::Rejected);
        EXPECT_TRUE(visto);
    }
}

// Seeds a sale, a tip and an expense, then reads the statement by its line captions. Printing
// without a ticket printer must give the message and leave the dialog unaccepted.
TEST_F(VentanasCajaTest, DrawerStatementShowsTheAmountsAndNeedsAPrinter)
{
    ventaCobrada(1, m(2500));
    s_db->datos().execute(u"Update Ventas Set Propina = 100 Where Folio = 1"_s);
    s_db->datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE) "
                          u"Values ('14.03.2026 12:00', 'G', 200, 'LUZ', 'S')"_s);
    TFDinero dialogo(nullptr, m_services, OrigenCaja::CortesCaja);
    EXPECT_EQ(dialogo.windowTitle(), u"Cortes de caja [Dinero en caja]"_s);
    EXPECT_EQ(dialogo.importe(u"Total vendido (+)"_s), pesos(m(2500)));
    EXPECT_EQ(dialogo.importe(u"Total (=)"_s), pesos(m(2900))); // 500 + 2500 + 100 - 200
    dialogo.imprime();
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No es posible imprimir ticket, debe seleccionar una impresora de ticket en el menu de "
                      u"Utilerias/Parametros"_s });
    EXPECT_NE(dialogo.result(), QDialog::Accepted);
}

// Walks the expense dialog through its limits, its refusals, one stored expense and the case of no
// cash left. The steps build on each other, as the last one relies on the 120 stored before it.
TEST_F(VentanasCajaTest, ExpenseDialogChecksAndLimits)
{
    TFGtosing dialogo(nullptr, m_services, OrigenCaja::CortesCaja);
    EXPECT_EQ(dialogo.windowTitle(), u"Gastos/Ingresos [Añadir]"_s);
    EXPECT_EQ(dialogo.disponible(), m(500));
    EXPECT_EQ(dialogo.importe()->maximum(), m(500));
    // 800 exceeds the 500 available, so the edit cuts it down to 500 without a message.
    dialogo.importe()->setValue(m(800));
    EXPECT_EQ(dialogo.importe()->value(), m(500)) << "an amount above the cash is taken as the cash";
    // Index 0 is an expense and 1 an income. Income is not limited by the cash, and the edit
    // expresses that as a maximum of 0.
    dialogo.tipo()->setCurrentIndex(1);
    EXPECT_EQ(dialogo.importe()->maximum(), m(0)) << "income has no maximum";

    struct Caso
    {
        int tipo;
        std::int64_t importe;
        QString entrega, mensaje;
    };
    // An income of zero is refused for its amount, and an expense of 50 for its name, since two
    // blanks do not count as one. Each case is valid in the other respect, so just one message can
    // come up.
    const Caso casos[] = { { 1, 0, u"SOCIO"_s, u"Introduzca el importe del Ingreso"_s },
        { 0, 50, u"  "_s, u"Introduzca a quien/de quien"_s } };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje.toStdString());
        m_mensajes.clearEntries();
        dialogo.tipo()->setCurrentIndex(c.tipo);
        dialogo.importe()->setValue(m(c.importe));
        dialogo.entrega()->setText(c.entrega);
        dialogo.guarda();
        EXPECT_EQ(m_mensajes.texts(), QStringList { c.mensaje });
    }
    // Neither refused attempt may have left a row behind.
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Gastos_Ing"_s).toInt(), 0);

    m_mensajes.clearEntries();
    dialogo.tipo()->setCurrentIndex(0);
    dialogo.importe()->setValue(m(120));
    dialogo.entrega()->setText(u"PROVEEDOR"_s);
    dialogo.guarda();
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
    // The dialog reports the moment under which it stored the row, which is the one given by the
    // clock in Services.
    EXPECT_EQ(dialogo.guardado(), m_reloj.ahora);
    EXPECT_EQ(s_db->datos().selectValue(u"Select IMPORTE From Gastos_Ing"_s).toMoney(), m(120));

    // With nothing available an expense is refused, however the edit was left.
    s_db->cata().execute(u"Update Parametros Set EFECTIVO = 0"_s);
    m_mensajes.clearEntries();
    TFGtosing otro(nullptr, m_services, OrigenCaja::Billar);
    EXPECT_EQ(otro.windowTitle(), u"Gastos/Ingresos"_s);
    EXPECT_EQ(otro.importe()->maximum(), m(0)) << "a negative available cash is no maximum";
    // With a maximum of 0 the edit accepts the 10, so the refusal has to come from `guarda()` and
    // not from the field.
    otro.importe()->setValue(m(10));
    otro.entrega()->setText(u"X"_s);
    otro.guarda();
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No es posible añadir el gasto porque no hay importe disponible, puede dar de alta primero un "
                      u"ingreso ó hacer una venta"_s });
}

// The list holds one row already cut (CORTE 'N', LUZ) and one still pending (CORTE 'S', SOCIO).
// Deleting and editing must ignore the first, while the second can be deleted after a question.
TEST_F(VentanasCajaTest, ExpensesWindowLeavesCutRowsAlone)
{
    s_db->datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE, CAJERO) "
                          u"Values ('13.03.2026 12:00', 'G', 40, 'LUZ', 'N', 1)"_s);
    s_db->datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE, CAJERO) "
                          u"Values ('14.03.2026 12:00', 'I', 60, 'SOCIO', 'S', 1)"_s);
    TFGastosing ventana(nullptr, m_services);
    Fb::Dataset &qry = ventana.QryGastos_ing();
    ASSERT_EQ(qry.recordCount(), 2);
    EXPECT_EQ(qry.valueAt(0, u"ENTREGA"_s).toString(), u"SOCIO"_s) << "newest first";
    // Column 5 shows the name of the cashier, although the row stores only the key 1.
    EXPECT_EQ(ventana.vista()->model()->index(0, 5).data().toString(), u"LAURA MENDEZ"_s);

    m_mensajes.answerGuide(0, u"LU"_s);
    ventana.busca();
    // The two letters are enough to reach LUZ, the older row at position 1. The next two calls act
    // on that current row.
    EXPECT_EQ(qry.recNo(), 1);
    ventana.borra();
    ventana.modifica();
    EXPECT_EQ(m_mensajes.entries().size(), 1) << "only the search prompt: a cut row is neither asked about nor changed";

    qry.setRecNo(0);
    // Abort is the answer that goes ahead with the deletion here: the table drops from two rows to
    // one.
    m_mensajes.answer(Gui::Button::Abort);
    ventana.borra();
    EXPECT_EQ(m_mensajes.entries().back().title, u"Gastos/Ingresos [Borrar]"_s);
    EXPECT_TRUE(m_mensajes.entries().back().text.startsWith(u"Desea borrar el Ingreso del "_s));
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From Gastos_Ing"_s).toInt(), 1);
    EXPECT_EQ(qry.recordCount(), 1);
}

// Changes rows behind the window's back with direct SQL, then checks that a click and an arrow key
// each refresh the current row only. The row added meanwhile must not appear, so the count stays
// at 1.
TEST_F(VentanasCajaTest, TouchingARowOfTheExpensesListReadsThatRowAgain)
{
    s_db->datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE, CAJERO) "
                          u"Values ('13.03.2026 12:00', 'G', 40, 'LUZ', 'N', 1)"_s);
    TFGastosing ventana(nullptr, m_services);
    ventana.show();
    Fb::Dataset &qry = ventana.QryGastos_ing();
    ASSERT_EQ(qry.recordCount(), 1);
    QTableView *vista = ventana.vista();
    // Another station corrects the row and adds one.
    s_db->datos().execute(u"Update Gastos_Ing Set ENTREGA = 'LUZ Y AGUA' Where ENTREGA = 'LUZ'"_s);
    s_db->datos().execute(u"Insert Into Gastos_Ing (FECHA_HORA, TIPO, IMPORTE, ENTREGA, CORTE, CAJERO) "
                          u"Values ('14.03.2026 12:00', 'I', 60, 'SOCIO', 'N', 1)"_s);
    // The click goes to the viewport because `visualRect` gives coordinates relative to it, not to
    // the table view with its headers.
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(vista->model()->index(0, 0)).center());
    EXPECT_EQ(qry.value(u"ENTREGA"_s).toString(), u"LUZ Y AGUA"_s);
    EXPECT_EQ(qry.recordCount(), 1) << "the row by its key, not the list again";
    s_db->datos().execute(u"Update Gastos_Ing Set ENTREGA = 'AGUA' Where ENTREGA = 'LUZ Y AGUA'"_s);
    // A release is enough to trigger the rereading, and with a single row the arrow has nowhere
    // else to go.
    QTest::keyRelease(vista, Qt::Key_Up);
    EXPECT_EQ(qry.value(u"ENTREGA"_s).toString(), u"AGUA"_s);
}

// Makes two cuts and checks that the detail tables follow the current one. The first holds sales
// 140 and 101 and a withdrawal of 30, the second just sale 150.
TEST_F(VentanasCajaTest, CutsWindowShowsEachCutWithItsDetail)
{
    ventaCobrada(140, m(100));
    ventaCobrada(101, m(50));
    ASSERT_EQ(GuardaRetiro(s_db->cata(), s_db->datos(), m_reloj, { { 1, m(30), u"RETIRO"_s } }).resultado,
        ResultadoRetiro::Hecho);
    // Moved one minute before each cut, so the withdrawal and the two cuts have different times
    // and "newest first" has a definite answer.
    m_reloj.ahora = m_reloj.ahora.addSecs(60);
    const Corte primero = HazCorte(s_db->cata(), s_db->datos(), m_reloj, { { 1, m(600), u"CONTADO"_s } });
    ASSERT_EQ(primero.resultado, ResultadoCorte::Hecho);
    // Puts the cash back to open so that the second cut starts from the same state as the first.
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'S'"_s);
    ventaCobrada(150, m(10));
    m_reloj.ahora = m_reloj.ahora.addSecs(60);
    ASSERT_EQ(HazCorte(s_db->cata(), s_db->datos(), m_reloj, {}).resultado, ResultadoCorte::Hecho);

    TFCortescaja ventana(nullptr, m_services);
    ASSERT_EQ(ventana.QryCortes.recordCount(), 2);
    EXPECT_EQ(ventana.QryCortes.recNo(), 0);
    EXPECT_EQ(ventana.QryVentas3.recordCount(), 1) << "the newest cut first";
    EXPECT_EQ(ventana.QryCortes_Z2.recordCount(), 0);

    // Moving the cut alone reloads its sales, counted forms and withdrawals. The test makes no
    // other call to refresh them.
    ventana.QryCortes.setRecNo(1);
    ASSERT_EQ(ventana.QryVentas3.recordCount(), 2);
    EXPECT_EQ(ventana.QryVentas3.valueAt(0, u"FOLIO"_s).toInt(), 140);
    EXPECT_EQ(ventana.QryFp_Cortes.recordCount(), 1);
    ASSERT_EQ(ventana.QryCortes_Z2.recordCount(), 1);
    EXPECT_EQ(ventana.QryFp_Cortes_Z.recordCount(), 1);
    EXPECT_EQ(ventana.QryFp_Cortes_Z.value(u"OBS"_s).toString(), u"RETIRO"_s);
    ASSERT_EQ(ventana.QryFp_Ventas.recordCount(), 1);
    // Payments are added up by form: 100 + 50, both in form 1, make a single row of 150.
    EXPECT_EQ(ventana.QryFp_Ventas.value(u"IMPORTE"_s).toMoney(), m(150));

    m_mensajes.answerGuide(0, u"999"_s);
    ventana.buscaFolio();
    EXPECT_EQ(ventana.QryVentas3.recNo(), 0) << "a folio the cut does not hold leaves the row";
    m_mensajes.answerGuide(0, u"101"_s);
    ventana.buscaFolio();
    EXPECT_EQ(ventana.QryVentas3.value(u"FOLIO"_s).toInt(), 101);

    ventana.llenaDatosTicket(false);
    // The range is the lowest and highest folio, not the first and last row: the sales are listed
    // with 140 first, yet the range starts at 101.
    EXPECT_EQ(ventana.General.value(u"Folio_ini"_s).toInt(), 101);
    EXPECT_EQ(ventana.General.value(u"Folio_fin"_s).toInt(), 140);
    EXPECT_EQ(ventana.General.value(u"Cortes_z"_s).toDecimal(), m(30));
    EXPECT_EQ(ventana.General.value(u"Cajero"_s).toString(), u"LAURA MENDEZ"_s);
}

/// A station with the shipped layout of one printout and a receipt printer that writes a PDF.
class EstacionConImpresora
{
public:
    // Services receives pointers to members of this object, so it must be declared before the
    // windows that use them and so be destroyed after them. The file name of the layout is the
    // same in the resources and in the program folder.
    EstacionConImpresora(Services &services, ProgramValues &valores, const QString &formato)
        : m_settings(m_dir.filePath(u"settings.ini"_s))
        , m_impresoras(m_dir.path(), { u"Caja"_s })
    {
        QDir(m_dir.path()).mkpath(u"programa"_s);
        // The path ends in a slash because the layout's name is appended to it directly.
        valores.gRutaPrograma = m_dir.filePath(u"programa/"_s);
        EXPECT_TRUE(
            QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/") + formato, valores.gRutaPrograma + formato));
        EXPECT_TRUE(m_settings.writeInteger(u"Zorvel"_s, u"Imp_Win"_s, 0));
        services.settings = &m_settings;
        services.printers = &m_impresoras;
    }

    /// What the printer printed, as text.
    QString impreso() const { return ::Test::pdfText(m_impresoras.fileFor(u"Caja"_s)); }

private:
    // Declared first because the settings and the printers are built from its path. Members are
    // destroyed in reverse, so the folder is removed last.
    QTemporaryDir m_dir;
    Settings::Store m_settings;
    Print::PdfPrinters m_impresoras;
};

// Prints the ticket of a cut and searches the PDF's text. The sales are stored as 140 and then
// 101, so "101 al 140" shows that the range is sorted.
TEST_F(VentanasCajaTest, CutTicketPrintsTheFolioRangeAndTheFormsOfTheSales)
{
    s_db->cata().execute(
        u"Update Or Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO) Values (1, 'EFECTIVO') Matching (CLAVE)"_s);
    ventaCobrada(140, m(100));
    ventaCobrada(101, m(50));
    ASSERT_EQ(HazCorte(s_db->cata(), s_db->datos(), m_reloj, { { 1, m(150), u"CONTADO"_s } }).resultado,
        ResultadoCorte::Hecho);
    const EstacionConImpresora estacion(m_services, m_valores, u"Ticket_corte.rep"_s);

    TFCortescaja ventana(nullptr, m_services);
    TFImpcortes dialogo(&ventana, m_services);
    // Asks for the payment forms on the ticket, which is where the EFECTIVO looked for below comes
    // from.
    dialogo.formasPago()->setChecked(true);
    dialogo.imprime();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u" / "_s).toStdString();

    const QString texto = estacion.impreso();
    EXPECT_TRUE(texto.contains(u"101 al 140"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"EFECTIVO"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"LAURA MENDEZ"_s)) << texto.toStdString();
}

// Stores a withdrawal of 5 x 100 with a printer present and looks for its form, its total of 500
// and the cashier in the printed text.
TEST_F(VentanasCajaTest, WithdrawalTicketNamesEachCountedForm)
{
    s_db->cata().execute(
        u"Update Or Insert Into Formas_Pago (CLAVE, FORMA_DE_PAGO) Values (1, 'EFECTIVO') Matching (CLAVE)"_s);
    const EstacionConImpresora estacion(m_services, m_valores, u"Ticket_retiro.rep"_s);

    TFRetiro dialogo(nullptr, m_services, OrigenCaja::Billar);
    Fb::MemTable &fp = dialogo.grid()->FP();
    dialogo.grid()->agregaFila();
    fp.setValue(u"FP"_s, 1);
    fp.setValue(u"Cantidad"_s, 5);
    fp.setValue(u"Denominacion"_s, m(100));
    fp.post();
    // With a ticket printer available `retira()` asks a question, unlike in the test without one,
    // so an answer has to be waiting.
    m_mensajes.answer(Gui::Button::Ok);
    dialogo.retira();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);

    const QString texto = estacion.impreso();
    EXPECT_TRUE(texto.contains(u"EFECTIVO"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(pesos(m(500)))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"LAURA MENDEZ"_s)) << texto.toStdString();
}
