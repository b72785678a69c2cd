/*
 * The charging, discount and tip dialogs are driven here with simulated keys and direct calls,
 * over sales in the test database. Each test writes a sale, opens a dialog on it through the
 * shared DatosMesas, acts, and then checks widgets, payment rows, stored columns, messages and the
 * text of the printed PDF. The payment rows live in m_datos->FP, which the dialog fills and the
 * grid edits, so tests may change them through either one. Some tests alter the sale by SQL while
 * a dialog or list already holds it, which stands for another station at work. The fixture must
 * have settings and printers in the services before it builds DatosMesas.
 */
#include "tables/cobro/ui/cobrar.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/derechos/rightstree.h"
#include "platform/print/ui/printers.h"
#include "platform/ui/moneyedit.h"
#include "platform/settings/store.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/ui/desc.h"
#include "tables/cobro/ui/propina.h"
#include "tables/ticket/ticket.h"
#include "tests/support/teclado.h"
#include "tests/tables/ventacobro.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;

namespace {

/// Types into a money edit as a user does: it takes what is typed while it holds the focus.
void teclea(QLineEdit *edit, const QString &texto)
{
    // The focus event is sent straight to the edit, so this also works in dialogs that a test
    // never shows and that cannot get real focus.
    QFocusEvent entra(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &entra);
    // With everything selected, the first key replaces the amount shown instead of adding digits
    // to it.
    edit->selectAll();
    QTest::keyClicks(edit, texto);
}

/// The charging dialog over a station with a PDF ticket printer and the shipped layouts.
class CobrarDialogo : public TestCobro::VentaPorCobrar
{
protected:
    // Order matters: the base prepares the services first, then the settings and printers are
    // plugged into them, and DatosMesas is built last over the complete set.
    void SetUp() override
    {
        VentaPorCobrar::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"programa"_s);
        // The trailing slash is needed, as file names are appended to this path with a plain +.
        m_valores.gRutaPrograma = m_dir.filePath(u"programa/"_s);
        for (const QString &f : { u"Ticket.rep"_s, u"Ticket_salida.rep"_s })
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/") + f, m_valores.gRutaPrograma + f));
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_impresoras = std::make_unique<Print::PdfPrinters>(m_dir.path(), QStringList { u"Caja"_s });
        // The services get plain pointers; the fixture keeps ownership of both objects.
        m_services.settings = m_settings.get();
        m_services.printers = m_impresoras.get();
        // Position 0 selects "Caja", the only printer in the list.
        impWin(0);
        m_datos = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Billar);
    }
    // Drops DatosMesas while the settings and printers it works with still exist.
    void TearDown() override { m_datos.reset(); }

    // Stores which printer the station uses, by position; the cases below pass -1 for a station
    // without one.
    void impWin(int posicion) { ASSERT_TRUE(m_settings->writeInteger(u"Zorvel"_s, u"Imp_Win"_s, posicion)); }
    QString ticket() const { return ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s)); }
    // Looks only at whether the file exists, so a test that prints more than once must remove the
    // old PDF first.
    bool impreso() const { return QFile::exists(m_impresoras->fileFor(u"Caja"_s)); }

    // A wrong object name is recorded as a failure that shows the name, and null is returned.
    template <typename W> static W *hijo(QWidget &d, const char *nombre)
    {
        W *w = d.findChild<W *>(QString::fromLatin1(nombre));
        EXPECT_TRUE(w) << nombre;
        return w;
    }
    /// The payment rows as (form, amount).
    std::vector<std::pair<int, Fb::Decimal>> pagos() const
    {
        std::vector<std::pair<int, Fb::Decimal>> p;
        for (int i = 0; i < m_datos->FP.recordCount(); ++i)
            p.emplace_back(m_datos->FP.valueAt(i, u"FP"_s).toInt(), m_datos->FP.valueAt(i, u"Importe"_s).toDecimal());
        return p;
    }
    /// Types `texto` into the amount of payment row `fila` through the grid's editor, then Enter.
    static void tecleaImporte(QTableView *vista, int fila, const QString &texto)
    {
        // Column 1 of the grid is the amount.
        const QModelIndex celda = vista->model()->index(fila, 1);
        vista->setCurrentIndex(celda);
        vista->edit(celda);
        // An item view creates its cell editors as children of the viewport, so the open one is
        // found there.
        QLineEdit *editor = vista->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes the editor through a queued call; then the editor goes.
        QCoreApplication::processEvents();
        // processEvents() does not carry out deferred deletions here, so they are sent explicitly.
        // Otherwise the closed editor could still be there, and the next call's findChild might
        // type into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives the row of a payment form, or -1 when it has none. Look it up again after choosing a
    // customer, because the credit row is added and removed with the customer.
    int filaDe(int forma) const
    {
        for (int i = 0; i < m_datos->FP.recordCount(); ++i) {
            if (m_datos->FP.valueAt(i, u"FP"_s).toInt() == forma)
                return i;
        }
        return -1;
    }

    // Members are destroyed from the last to the first, so the directory is removed only after the
    // objects that use its files are gone.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    std::unique_ptr<Print::PdfPrinters> m_impresoras;
    std::unique_ptr<DatosMesas> m_datos;
};

TEST_F(CobrarDialogo, ChargedByKeyboardWithCreditAndTheTicketInPdf)
{
    venta(100, { { "200", true }, { "50", false } });
    TFCobrar dialogo(nullptr, *m_datos, 100);
    ASSERT_TRUE(dialogo.valido());
    dialogo.show();
    // The grid editor and the keys below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    auto *mesero = hijo<QComboBox>(dialogo, "meseroComboBox");
    EXPECT_TRUE(mesero->isEnabled()) << "no waiter on the sale: the first of the list, changeable";
    EXPECT_EQ(mesero->currentText(), u"JUAN PEREZ"_s);
    auto *cobrar = hijo<QPushButton>(dialogo, "cobrarButton");
    EXPECT_TRUE(cobrar->isEnabled()) << "cash holds the whole amount";
    EXPECT_EQ(hijo<QLabel>(dialogo, "cambioLabel")->text(), m_datos->muestraImporte(dec("0")));

    // This customer may buy on credit, so the credit row exists only from here on.
    dialogo.eligeCliente(2);
    auto *vista = hijo<QTableView>(dialogo, "pagosTableView");
    // Stops here if the row is missing, since -1 would give the helper an invalid cell.
    ASSERT_GE(filaDe(FP_CREDITO), 0);
    // The cash row opened at the full 250, so 150 on credit makes 400 until the cash is lowered to
    // 100.
    tecleaImporte(vista, filaDe(FP_CREDITO), u"150"_s);
    EXPECT_FALSE(cobrar->isEnabled()) << "400 paid for 250";
    tecleaImporte(vista, filaDe(FP_EFECTIVO), u"100"_s);
    EXPECT_TRUE(cobrar->isEnabled());
    EXPECT_EQ(hijo<QLabel>(dialogo, "pagadoLabel")->text(), m_datos->muestraImporte(dec("250")));

    auto *efectivo = hijo<QLineEdit>(dialogo, "efectivoEdit");
    // 150 on credit: 100 is left to pay in cash, so 300 handed over gives 200 back.
    teclea(efectivo, u"300"_s);
    EXPECT_EQ(hijo<QLabel>(dialogo, "cambioLabel")->text(), m_datos->muestraImporte(dec("200")));

    // Space presses a focused push button, so the charge too is made from the keyboard.
    QTest::keyClick(cobrar, Qt::Key_Space);
    EXPECT_TRUE(dialogo.cobrado());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.isEnabled()) << "printing gives the dialog back";
    EXPECT_EQ(ventaCol(100, "FLG").toInt(), 3);
    // The part paid on credit leaves one receivable for the folio.
    EXPECT_EQ(cuenta("CXC", 100), 1);
    // The charged sale must also be gone from the list of sales still to be charged.
    EXPECT_FALSE(m_datos->tieneVenta(100, DatosMesas::Ventas::PorCobrar));
    const QString texto = ticket();
    SCOPED_TRACE(texto.toStdString());
    // The gap between label and value depends on the layout, hence the pattern for white space.
    EXPECT_TRUE(texto.contains(QRegularExpression(u"Folio:\\s+100"_s)));
    EXPECT_TRUE(texto.contains(u"TIEMPO MESA BILLAR"_s));
    EXPECT_TRUE(texto.contains(u"CERVEZA CLARA"_s));
    EXPECT_TRUE(texto.contains(u"DOSCIENTOS CINCUENTA 00/100"_s));
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

TEST_F(CobrarDialogo, CobrarWhileAnAmountIsTypedOnlyPostsIt)
{
    venta(50, { { "250", false } });
    TFCobrar d(nullptr, *m_datos, 50);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto *vista = hijo<QTableView>(d, "pagosTableView");
    const QModelIndex celda = vista->model()->index(filaDe(FP_EFECTIVO), 1);
    vista->setCurrentIndex(celda);
    // The editor is opened by hand and not through tecleaImporte, which would press Enter and
    // commit the amount before the charge is tried.
    vista->edit(celda);
    QLineEdit *editor = vista->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u"200"_s);
    // Called with the editor still open: the typed 200 is posted to its row and the charge stops
    // there. As 200 does not cover 250, the button ends up disabled and the sale keeps FLG 1.
    d.cobrar();
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.cobrado());
    EXPECT_EQ(pagos()[static_cast<size_t>(filaDe(FP_EFECTIVO))].second, dec("200"));
    EXPECT_FALSE(hijo<QPushButton>(d, "cobrarButton")->isEnabled());
    EXPECT_EQ(ventaCol(50, "FLG").toInt(), 1);
}

TEST_F(CobrarDialogo, CustomerAndWaiterByNameAndTheCatalogPlusWhoeverOpensTheCharge)
{
    // The catalog window adds a customer meanwhile; the dialog reads its lists again.
    int catalogos = 0;
    // Stands in for the catalog window: it counts its calls and adds a customer that the dialog
    // can know only by reading its lists again.
    m_services.muestraCatalogos = [&catalogos] {
        ++catalogos;
        s_db->cata().execute(
            u"Insert Into CLIENTES (CLAVE, NOMBRE, DIAS_CREDITO, PUNTOS) Values (9, 'ZOILA RUIZ', 0, 0)"_s);
    };
    // Built anew once the callback is in place, this time for the bar side.
    m_datos = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Bar);
    venta(7, { { "40.00", false } });
    TFCobrar d(nullptr, *m_datos, 7);
    d.show();
    // Waits for an active window, not just an exposed one, because the name lists below depend on
    // keyboard focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto *mas = hijo<QToolButton>(d, "catalogosButton");
    ASSERT_TRUE(mas);
    EXPECT_TRUE(mas->isVisible()) << "the services' catalog window, though the caller passed none";
    // click() runs the callback before it returns, so the count can be checked at once.
    mas->click();
    EXPECT_EQ(catalogos, 1);

    auto *cliente = hijo<QComboBox>(d, "clienteComboBox");
    auto *mesero = hijo<QComboBox>(d, "meseroComboBox");
    EXPECT_EQ(cliente->maxVisibleItems(), 7);
    EXPECT_EQ(cliente->model()->columnCount(), 2) << "the list keeps its columns when read again";
    // The list opens on the names, 7 rows at most, never an empty sliver.
    cliente->showPopup();
    ASSERT_TRUE(cliente->view()->isVisible());
    EXPECT_GT(cliente->view()->visualRect(cliente->model()->index(0, 1)).height(), 0);
    // At least four rows must fit in the open list, measured by the height of its first row.
    EXPECT_GE(cliente->view()->height(), 4 * cliente->view()->visualRect(cliente->model()->index(0, 1)).height());
    cliente->hidePopup();
    struct Caso
    {
        QComboBox *lista;
        const char *tecleado;
        const char *elegido;
    };
    // Part of a name or the whole of it, in either case, must find the entry. The first case works
    // only if the customer added by the catalog callback was read in.
    const Caso casos[] = {
        { cliente, "zoila", "ZOILA RUIZ" },
        { cliente, "ana herrera", "ANA HERRERA" },
        { mesero, "GONZ", "MARIA GONZALEZ" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tecleado);
        // The keys are sent to the dialog, so the focus has to be on the list under test first.
        c.lista->setFocus();
        c.lista->lineEdit()->selectAll();
        ::Test::teclas(&d, QString::fromLatin1(c.tecleado));
        ::Test::tecla(&d, Qt::Key_Tab);
        EXPECT_EQ(c.lista->currentText(), QString::fromLatin1(c.elegido));
    }
    EXPECT_EQ(pagos().size(), 4u) << "ANA HERRERA buys on credit: the credit row is there";
}

TEST_F(CobrarDialogo, OpeningCustomerAndTip)
{
    // Total 0: every row at 0, "&Cobrar" at once; nothing written but the sale.
    venta(1, {});
    {
        // The dialog lives in its own block, so it is gone before the next sale is opened over the
        // same payment rows.
        TFCobrar d(nullptr, *m_datos, 1);
        for (const auto &[forma, importe] : pagos())
            EXPECT_TRUE(importe.isZero()) << forma;
        EXPECT_EQ(pagos().size(), 3u) << "the general public has no credit row";
        EXPECT_TRUE(hijo<QPushButton>(d, "cobrarButton")->isEnabled());
        d.cobrar();
        EXPECT_TRUE(d.cobrado());
        // A sale of 0 is charged without storing payment rows.
        EXPECT_EQ(cuenta("FP_VENTAS", 1), 0);
    }
    // A waiter on the sale stays, locked; the credit row comes and goes with the customer.
    venta(2, { { "200", false } }, 2);
    {
        TFCobrar d(nullptr, *m_datos, 2);
        auto *mesero = hijo<QComboBox>(d, "meseroComboBox");
        EXPECT_EQ(mesero->currentText(), u"MARIA GONZALEZ"_s);
        EXPECT_FALSE(mesero->isEnabled());
        // Changes the row in the dataset itself, not through the grid; the dialog must follow such
        // a change too.
        m_datos->FP.setRecNo(filaDe(4));
        m_datos->FP.setValue(u"Importe"_s, dec("20"));
        m_datos->FP.post();
        auto *vista = hijo<QTableView>(d, "pagosTableView");
        EXPECT_EQ(vista->verticalHeader()->count(), 3) << "the grid shows the rows there are";
        // Customer 1 has credit and customer 3 has none, so the fourth row appears here and goes
        // away again below, while the 20 in vouchers stays.
        d.eligeCliente(1);
        ASSERT_EQ(pagos().size(), 4u);
        EXPECT_EQ(vista->verticalHeader()->count(), 4);
        EXPECT_EQ(pagos().back().first, FP_CREDITO) << "appended at the end";
        EXPECT_TRUE(pagos().back().second.isZero());
        d.eligeCliente(3);
        EXPECT_EQ(pagos().size(), 3u);
        EXPECT_EQ(filaDe(FP_CREDITO), -1);
        EXPECT_EQ(vista->verticalHeader()->count(), 3);
        EXPECT_EQ(pagos()[static_cast<size_t>(filaDe(4))].second, dec("20")) << "typed amounts stay";
        EXPECT_EQ(hijo<QLabel>(d, "puntosLabel")->text(), u"0.00"_s);

        // 10 % of 200: tip 20, the payments left as they were; of the 220 due the vouchers pay 20,
        // so 200 is handed over in cash.
        EXPECT_FALSE(hijo<QPushButton>(d, "cobrarButton")->isEnabled()) << "220 paid for 200";
        auto *porcentaje = hijo<QLineEdit>(d, "porcentajeEdit");
        teclea(porcentaje, u"10"_s);
        EXPECT_EQ(hijo<Gui::MoneyEdit>(d, "propinaEdit")->value(), dec("20"));
        // The cash to hand over is what the other forms leave open: 200 + 20 of tip - 20 in
        // vouchers = 200.
        EXPECT_EQ(hijo<Gui::MoneyEdit>(d, "efectivoEdit")->value(), dec("200"));
        EXPECT_EQ(pagos()[static_cast<size_t>(filaDe(FP_EFECTIVO))].second, dec("200"));
        EXPECT_TRUE(hijo<QPushButton>(d, "cobrarButton")->isEnabled()) << "200 + 20 of vouchers cover 220";
        m_datos->FP.setRecNo(filaDe(4));
        // Without the vouchers only 200 stands against 220 due, so the charge must be blocked
        // again.
        m_datos->FP.setValue(u"Importe"_s, dec("0"));
        m_datos->FP.post();
        EXPECT_FALSE(hijo<QPushButton>(d, "cobrarButton")->isEnabled());
    }
}

TEST_F(CobrarDialogo, TheCashHandedOverFollowsTheCashPartUntilTyped)
{
    {
        // 30 by card, the cash row at 0: no change to hand out.
        venta(60, { { "30", false } });
        TFCobrar d(nullptr, *m_datos, 60);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto *vista = hijo<QTableView>(d, "pagosTableView");
        // The cash row opens holding the full 30, so it is emptied before the same amount goes on
        // the other form.
        tecleaImporte(vista, filaDe(FP_EFECTIVO), u"0"_s);
        tecleaImporte(vista, filaDe(2), u"30"_s);
        EXPECT_TRUE(hijo<QPushButton>(d, "cobrarButton")->isEnabled());
        // The edit follows the cash row down to 0; had it stayed at 30, the dialog would show 30
        // of change.
        EXPECT_EQ(hijo<Gui::MoneyEdit>(d, "efectivoEdit")->value(), dec("0"));
        EXPECT_EQ(hijo<QLabel>(d, "cambioLabel")->text(), m_datos->muestraImporte(dec("0")));
    }
    {
        // 140 on credit and 50 in cash.
        venta(61, { { "190", false } });
        TFCobrar d(nullptr, *m_datos, 61);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto *efectivo = hijo<Gui::MoneyEdit>(d, "efectivoEdit");
        auto *cambio = hijo<QLabel>(d, "cambioLabel");
        EXPECT_EQ(efectivo->value(), dec("190")) << "all in cash when it opens";
        EXPECT_EQ(cambio->text(), m_datos->muestraImporte(dec("0")));
        d.eligeCliente(2);
        auto *vista = hijo<QTableView>(d, "pagosTableView");
        // Between these two steps the rows hold 140 + 190 = 330; only the lowered cash row brings
        // them back to 190.
        tecleaImporte(vista, filaDe(FP_CREDITO), u"140"_s);
        tecleaImporte(vista, filaDe(FP_EFECTIVO), u"50"_s);
        EXPECT_TRUE(hijo<QPushButton>(d, "cobrarButton")->isEnabled());
        EXPECT_EQ(efectivo->value(), dec("50"));
        EXPECT_EQ(cambio->text(), m_datos->muestraImporte(dec("0")));

        // What the cashier types stays, whatever the rows do next.
        teclea(efectivo, u"100"_s);
        // Change is the cash handed over less the cash row: 100 - 50 = 50.
        EXPECT_EQ(cambio->text(), m_datos->muestraImporte(dec("50")));
        tecleaImporte(vista, filaDe(FP_CREDITO), u"130"_s);
        tecleaImporte(vista, filaDe(FP_EFECTIVO), u"60"_s);
        EXPECT_EQ(efectivo->value(), dec("100"));
        // The typed 100 stays while the cash row goes up to 60, so the change falls to 40.
        EXPECT_EQ(cambio->text(), m_datos->muestraImporte(dec("40")));
    }
}

TEST_F(CobrarDialogo, ATipTypedMakesTheCashRowFollowUntilTheCashierTypesIt)
{
    venta(62, { { "234", false } });
    TFCobrar d(nullptr, *m_datos, 62);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto *propina = hijo<Gui::MoneyEdit>(d, "propinaEdit");
    auto *cobrar = hijo<QPushButton>(d, "cobrarButton");
    auto *vista = hijo<QTableView>(d, "pagosTableView");
    // The index can be kept for the whole test, as the customer never changes and so no row comes
    // or goes.
    const int efectivo = filaDe(FP_EFECTIVO);
    ASSERT_GE(efectivo, 0);
    teclea(propina, u"20"_s);
    // Cash is the only form paying, so its row takes up the tip: 234 + 20 = 254.
    EXPECT_EQ(pagos()[efectivo].second, dec("254"));
    EXPECT_EQ(hijo<Gui::MoneyEdit>(d, "efectivoEdit")->value(), dec("254"));
    EXPECT_TRUE(cobrar->isEnabled());

    // Once the cashier typed the cash row, it is theirs.
    tecleaImporte(vista, efectivo, u"200"_s);
    teclea(propina, u"30"_s);
    EXPECT_EQ(pagos()[efectivo].second, dec("200"));
    // 234 + 30 = 264 is due and the typed 200 no longer grows to meet it.
    EXPECT_FALSE(cobrar->isEnabled());
}

TEST_F(CobrarDialogo, ATipLeavesTheCashRowAloneWhenAnotherFormPays)
{
    venta(63, { { "234", false } });
    TFCobrar d(nullptr, *m_datos, 63);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const int tarjeta = filaDe(2);
    ASSERT_GE(tarjeta, 0);
    // Once a second form holds an amount, the dialog cannot tell which row should carry the tip,
    // so neither is changed: cash stays at 234 and the other form at 34.
    tecleaImporte(hijo<QTableView>(d, "pagosTableView"), tarjeta, u"34"_s);
    teclea(hijo<Gui::MoneyEdit>(d, "propinaEdit"), u"20"_s);
    EXPECT_EQ(pagos()[filaDe(FP_EFECTIVO)].second, dec("234"));
    EXPECT_EQ(pagos()[tarjeta].second, dec("34"));
}

TEST_F(CobrarDialogo, PrintingAndExitPassAsTheCasesSay)
{
    // One charge with its station settings, the answers the user gives and what must come out of
    // the printer.
    struct Caso
    {
        const char *nombre;
        bool selImp;
        // Printer position as impWin() stores it; -1 means none.
        int impWin;
        int personas;
        // Given in the order in which the questions appear. An empty list says that no question is
        // expected.
        std::vector<Gui::Button> respuestas;
        bool ticket;
        bool pase;
        bool mensajeSinImpresora;
    };
    // With SEL_IMP on, the question about printing comes first. Answering Cancel ends all
    // printing, so the case with 3 persons needs just one answer: the question about the exit pass
    // is never reached.
    const Caso casos[] = {
        { "persons 0: no exit-pass question", false, 0, 0, {}, true, false, false },
        { "persons 3: asked, the pass printed", false, 0, 3, { Gui::Button::Ok }, true, true, false },
        { "persons 3, pass refused", false, 0, 3, { Gui::Button::Cancel }, true, false, false },
        { "SEL_IMP and Cancel: charged, nothing printed, not even the pass", true, 0, 3, { Gui::Button::Cancel }, false,
            false, false },
        { "SEL_IMP and OK", true, 0, 0, { Gui::Button::Ok }, true, false, false },
        { "no printer: the message after the charge, no pass question", false, -1, 3, {}, false, false, true },
    };
    int folio = 10;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++folio;
        // A PDF left by the previous case would make impreso() true even if this one prints
        // nothing.
        QFile::remove(m_impresoras->fileFor(u"Caja"_s));
        m_mensajes.clearEntries();
        s_db->cata().execute(u"Update PARAMETROS Set SEL_IMP = :S"_s, { { u"S"_s, c.selImp ? u"S"_s : u"N"_s } });
        impWin(c.impWin);
        venta(folio, { { "250", false } }, 1, "0", c.personas);
        // The answers are queued before the charge, because cobrar() asks its questions while it
        // runs.
        for (Gui::Button b : c.respuestas)
            m_mensajes.answer(b);
        TFCobrar d(nullptr, *m_datos, folio);
        d.cobrar();
        EXPECT_TRUE(d.cobrado());
        EXPECT_TRUE(d.isEnabled());
        EXPECT_EQ(ventaCol(folio, "FLG").toInt(), 3);
        EXPECT_EQ(ventaCol(folio, "PERSONAS").toInt(), c.personas);
        // The ticket and the pass go to the same file, so either one makes it exist; the text then
        // tells whether the pass is in it.
        EXPECT_EQ(impreso(), c.ticket || c.pase);
        const QString texto = impreso() ? ticket() : QString();
        EXPECT_EQ(texto.contains(u"PASE DE SALIDA"_s), c.pase) << texto.toStdString();
        if (c.pase) {
            EXPECT_TRUE(texto.contains(QRegularExpression(u"Personas:\\s+3"_s)));
            EXPECT_TRUE(texto.contains(QRegularExpression(u"Salida:\\s+01/03/2026 21:30"_s))) << texto.toStdString();
        }
        EXPECT_EQ(m_mensajes.shown(QString::fromUtf16(MENSAJE_SIN_IMPRESORA)), c.mensajeSinImpresora);
        // An answer left over would mean that an expected question was not asked.
        EXPECT_EQ(m_mensajes.pendingAnswers(), 0);
    }
}

TEST_F(CobrarDialogo, ASaleChargedElsewhereAfterOpeningIsRefused)
{
    venta(30, { { "250", false } });
    TFCobrar d(nullptr, *m_datos, 30);
    d.show();
    // The sale changes after the dialog has read it, so cobrar() has to check the stored state and
    // not its own copy. CORTE 'N' serves as a mark that the refused charge must leave in place.
    s_db->datos().execute(u"Update VENTAS Set FLG = 3, CORTE = 'N' Where FOLIO = 30"_s);
    d.cobrar();
    EXPECT_FALSE(d.cobrado());
    // A sale that can no longer be charged closes the dialog, unlike one whose total changed,
    // which keeps it open.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(m_mensajes.shown(u"El folio 30 ya fue cobrado ó cancelado, verifique por favor"_s));
    EXPECT_EQ(ventaCol(30, "CORTE").toString(), u"N"_s);
    EXPECT_EQ(cuenta("FP_VENTAS", 30), 0);

    // Opening a sale no longer waiting shows the same and no dialog, also when the caller's
    // list still holds it as it read it.
    m_mensajes.clearEntries();
    venta(31, { { "100", false } });
    // Reads the list while folio 31 still waits, so that the update below makes it out of date.
    m_datos->QryVentas2.reopen();
    s_db->datos().execute(u"Update VENTAS Set FLG = 2 Where FOLIO = 31"_s);
    // Folio 30 has FLG 3 and folio 31 has FLG 2; both are refused with the same message.
    for (int folio : { 30, 31 }) {
        SCOPED_TRACE(folio);
        EXPECT_FALSE(TFCobrar::cobra(nullptr, *m_datos, folio));
        EXPECT_TRUE(m_mensajes.shown(MensajeFolioCobrado(folio)));
    }

    // A line added at another station after the list was read: the dialog shows the sale as it is.
    venta(32, { { "100", false } });
    m_datos->QryVentas2.reopen();
    s_db->datos().execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
                          u"Values (32, 2, 'CERV01', 1, 20, 20, 0)"_s);
    // The list was read with one line of 100, but the dialog shows 120, so it reads the sale again
    // when it opens.
    TFCobrar otro(nullptr, *m_datos, 32);
    EXPECT_EQ(hijo<QLabel>(otro, "subtotalLabel")->text(), m_datos->muestraImporte(dec("120")));
    otro.cobrar();
    EXPECT_TRUE(otro.cobrado());
    EXPECT_EQ(ventaCol(32, "FLG").toInt(), 3);
}

TEST_F(CobrarDialogo, ASaleWhoseTotalChangedElsewhereIsShownAgainNotCalledCharged)
{
    venta(33, { { "100", false } });
    TFCobrar d(nullptr, *m_datos, 33);
    d.show();
    // Adds 20 while the dialog still shows 100, so the amounts the cashier agreed to no longer
    // match the sale.
    s_db->datos().execute(u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, DTOS) "
                          u"Values (33, 2, 'CERV01', 1, 20, 20, 0)"_s);
    d.cobrar();
    EXPECT_FALSE(d.cobrado());
    EXPECT_TRUE(d.isVisible()) << "the dialog stays, showing the sale again";
    // Comparing the whole list also proves that no second message, such as the one for a charged
    // sale, was shown.
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"La venta del folio 33 cambió en otra estación, verifique el nuevo total"_s });
    EXPECT_EQ(hijo<QLabel>(d, "subtotalLabel")->text(), m_datos->muestraImporte(dec("120")));
    EXPECT_EQ(ventaCol(33, "FLG").toInt(), 1);
    EXPECT_EQ(cuenta("FP_VENTAS", 33), 0);

    // Paid for the total now shown, the charge goes through.
    ASSERT_TRUE(m_datos->FP.locate(u"FP"_s, 1));
    m_datos->FP.edit();
    m_datos->FP.setValue(u"Importe"_s, dec("120"));
    m_datos->FP.post();
    d.cobrar();
    EXPECT_TRUE(d.cobrado());
    EXPECT_EQ(ventaCol(33, "FLG").toInt(), 3);
}

TEST_F(CobrarDialogo, DiscountAndTipDialogs)
{
    venta(40, { { "33.35", false }, { "120", true } });
    {
        TFDesc d(nullptr, *m_datos, 40);
        EXPECT_EQ(hijo<QLabel>(d, "totalLabel")->text(), m_datos->muestraImporte(dec("153.35")));
        auto *porcentaje = hijo<QLineEdit>(d, "porcentajeEdit");
        teclea(porcentaje, u"10"_s);
        // Each line is rounded to cents: 3.34 on 33.35 and 12 on 120 make 15.34, which leaves
        // 138.01.
        EXPECT_EQ(hijo<QLabel>(d, "descuentoLabel")->text(), m_datos->muestraImporte(dec("15.34")));
        d.aplicar();
        EXPECT_TRUE(d.aplicado());
    }
    EXPECT_EQ(ventaCol(40, "DTOS").toDecimal(), dec("15.34"));
    EXPECT_EQ(ventaCol(40, "TOTAL").toDecimal(), dec("138.01"));
    {
        TFDesc d(nullptr, *m_datos, 40);
        d.setTipo(TipoDescuento::TiempoImporte);
        // isVisibleTo() tells what would be seen if the dialog were shown, which is needed as this
        // one never is.
        EXPECT_FALSE(hijo<QLineEdit>(d, "porcentajeEdit")->isVisibleTo(&d));
        // The base is the gross of the time line, 120, not the 108 left by the first discount.
        EXPECT_EQ(hijo<QLabel>(d, "totalLabel")->text(), m_datos->muestraImporte(dec("120")));
        teclea(hijo<QLineEdit>(d, "importeEdit"), u"30"_s);
        EXPECT_EQ(hijo<QLabel>(d, "netoLabel")->text(), m_datos->muestraImporte(dec("90")));
        d.aplicar();
    }
    // The 30 replaces the 12 that the time line had from the 10 %; the two are not added.
    EXPECT_EQ(ventaCol(40, "DTOS").toDecimal(), dec("33.34")) << "3.34 kept on the product, 30 on the time";
    {
        DatosMesas bar(m_services, DatosMesas::Lado::Bar);
        TFDesc d(nullptr, bar, 40);
        // The bar side offers no choice of kind, so the discount is the general one.
        EXPECT_FALSE(hijo<QComboBox>(d, "tipoComboBox")->isVisibleTo(&d));
        EXPECT_EQ(d.tipo(), TipoDescuento::General);
    }
    {
        TFPropina d(nullptr, *m_datos, 40);
        teclea(hijo<QLineEdit>(d, "porcentajeEdit"), u"10"_s);
        d.aplicar();
        EXPECT_TRUE(d.aplicado());
    }
    // The sale now totals 30.01 + 90 = 120.01, and 10 % of that rounds to 12.
    EXPECT_EQ(ventaCol(40, "PROPINA").toDecimal(), dec("12"));
    s_db->datos().execute(u"Update VENTAS Set FLG = 3 Where FOLIO = 40"_s);
    {
        // The dialog still opens on a charged sale; it is aplicar() that is refused, and the
        // stored tip stays at 12.
        TFPropina d(nullptr, *m_datos, 40);
        d.aplicar();
        EXPECT_FALSE(d.aplicado());
        EXPECT_TRUE(m_mensajes.shown(u"El folio 40 ya fue cobrado ó cancelado, verifique por favor"_s));
    }
    EXPECT_EQ(ventaCol(40, "PROPINA").toDecimal(), dec("12"));
}

TEST_F(CobrarDialogo, TheTipEditsTakeNoMinusSign)
{
    venta(70, { { "18", false } });
    TFPropina propina(nullptr, *m_datos, 70);
    TFCobrar cobrar(nullptr, *m_datos, 70);
    // Both dialogs use the same object names for the two tip edits, so one loop can test them
    // through the common base.
    for (QDialog *d : { static_cast<QDialog *>(&propina), static_cast<QDialog *>(&cobrar) }) {
        SCOPED_TRACE(d->metaObject()->className());
        auto *monto = hijo<Gui::MoneyEdit>(*d, "propinaEdit");
        teclea(monto, u"-5"_s);
        // The minus key is dropped and the digits are kept, so -5 becomes 5.
        EXPECT_EQ(monto->value(), dec("5"));
        auto *porcentaje = hijo<Gui::MoneyEdit>(*d, "porcentajeEdit");
        teclea(porcentaje, u"-10"_s);
        EXPECT_EQ(porcentaje->value(), dec("10"));
        // Typing the percentage overwrites the amount typed before: 10 % of 18 is 1.80.
        EXPECT_EQ(monto->value(), dec("1.80"));
    }
}

TEST_F(CobrarDialogo, DiscountRightsOrASupervisor)
{
    // Without a rights tree the user holds nothing: no offer, and the supervisor prompt would be
    // asked; a user holding both rights is let through without a prompt.
    EXPECT_FALSE(OfreceDescuento(m_services, 5));
    RightsTree arbol;
    arbol.append(0, u"Especiales"_s, 2);
    arbol.append(1, u"Aplicar Descuentos"_s, 2);
    // The services only point at this local tree, so it has to live for as long as they are used
    // in the test.
    m_services.treeUsu = &arbol;
    EXPECT_TRUE(PuedeAplicarDescuento(m_services));
    // Queued beforehand, because OfreceDescuento() waits for its answer before it returns.
    m_mensajes.answer(Gui::Button::Ok);
    EXPECT_TRUE(OfreceDescuento(m_services, 5));
    EXPECT_EQ(m_mensajes.last().text, u"Desea aplicar un descuento al folio 5"_s);
    const Gui::Buttons okCancelar { Gui::Button::Ok, Gui::Button::Cancel };
    EXPECT_EQ(m_mensajes.last().buttons, okCancelar) << "the question asks with OK and Cancel";
    // Same user and same rights as before: only the answer turns the offer down.
    m_mensajes.answer(Gui::Button::Cancel);
    EXPECT_FALSE(OfreceDescuento(m_services, 5));
}

} // namespace
