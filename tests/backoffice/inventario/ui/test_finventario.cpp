/*
 * Drives the stock windows and their dialogs with key events, clicks and direct calls, then checks
 * the outcome in the test databases, the recorded message texts, the widgets and the text of the
 * PDFs they print. The fixture empties its tables before every test and hands the windows one
 * Services object with a fixed clock and scripted message answers, so it must be filled before a
 * window is built. Dialogs that run modally are driven from a zero timer queued before the call
 * that opens them. The last test covers the busy guard and needs no database.
 */
#include "backoffice/inventario/ui/finventario.h"
#include "backoffice/inventario/ui/alprodinvini.h"
#include "backoffice/inventario/ui/existencias.h"
#include "backoffice/inventario/ui/finvfisico.h"
#include "backoffice/inventario/ui/repoinv.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/input/keylistener.h"
#include "platform/print/exportpdf.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "platform/ui/firstfield.h"
#include "platform/ui/moneyedit.h"
#include "platform/text/moneyformat.h"
#include "platform/ui/qtmessageservice.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/catalogos/ui/combolookup.h"
#include "backoffice/inventario/ui/ocupado.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/teclado.h"
#include "tests/support/testdatabases.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Stops time at 15 March 2026, 10:20:30 UTC. The entry test never types a date and expects this
// day in the stored movement and in the grid, so changing it here breaks those checks.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30), Qt::UTC); }
};

// Formats a number with four decimals and the system's separators, so that text searched for in a
// PDF matches on machines with different locales. The parse result is dereferenced unchecked, so
// the literal must be a valid number.
QString q4(const char *v)
{
    return FormateaMascara(*Fb::Decimal::parse(QString::fromLatin1(v)), u",0.0000"_s, LocaleFormat::system());
}

// Shared ground for the stock tests: one pair of databases for the whole suite, and a fresh
// settings directory, message script and Services for each test.
class FInventarioTest : public testing::Test
{
protected:
    // The databases are made once for the suite and live across tests. What one test writes is
    // therefore still there when the next one starts, until SetUp deletes it.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // Lines are deleted before their heads, and movements before the stock rows they belong
        // to, so no step leaves a line without its head. A new table that refers to one of these
        // must go ahead of it.
        for (const char16_t *sql : { u"Delete From PART_VENTAS", u"Delete From VENTAS", u"Delete From MOV_INVENTARIO",
                 u"Delete From INVENTARIO", u"Delete From INV_PENDIENTE", u"Delete From INV_ACUMULADO",
                 u"Delete From PART_INV_FISICO", u"Delete From INV_FISICO" })
            datos().execute(QString::fromUtf16(sql));
        // Products whose key starts with TIEMPO are kept; all others go. Test products must
        // therefore not use that prefix, or a second insert of the same key would meet the row
        // left by an earlier test.
        cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'"_s);
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_valores.gNumDecimales = 2;
        // Services is given plain addresses of the fixture's members and of the suite's
        // connections. Windows are built as locals of the test body, so they are gone before the
        // fixture is.
        m_services.cataFIB = &cata();
        m_services.datosFIB = &datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.settings = m_store.get();
        m_services.clock = &m_reloj;
        m_services.teclado = &m_teclado;
    }

    static Fb::Connection &cata() { return s_db->cata(); }
    static Fb::Connection &datos() { return s_db->datos(); }

    // Adds a product to the catalog at price 10, described as "Producto " plus its key, a text
    // several tests look for. Tests that do not scan the product pass {} as the barcode;
    // ALMACENABLE defaults to 'S', and 'N' makes a product that the stock scans must refuse.
    static void producto(const QString &clave, const QString &codigo, const QString &almacenable = u"S"_s)
    {
        cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO) "
                       "Values (:K, :D, 10, :A, :C)"_s,
            { { u"K"_s, clave }, { u"D"_s, QString(u"Producto "_s + clave) }, { u"A"_s, almacenable },
                { u"C"_s, codigo } });
    }
    // Returns a single value as text, with "-" for null so that a missing value cannot pass for
    // zero. The text keeps the decimals of the column, which is why balances are compared with
    // "3.0000" and lines of the physical inventory with "2.000".
    static QString cantidad(const QString &sql)
    {
        const Fb::Value v = datos().selectValue(sql);
        return v.isNull() ? u"-"_s : v.toDecimal().toString();
    }

    /// Real key events into the focused widget, as a reader types them.
    static void lee(QWidget *foco, const QString &codigo)
    {
        // The Return key ends the code, as at the end of a scan. Pending events are then processed
        // so that work the scan has queued is done before the test looks at the result.
        QTest::keyClicks(foco, codigo);
        QTest::keyClick(foco, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Makes the window active before giving the focus, because QApplication::focusWidget() reports
    // a widget of the active window. Setting the active window directly avoids depending on a
    // window manager to do it.
    static void enfoca(QWidget *w)
    {
        w->window()->activateWindow();
        QApplication::setActiveWindow(w->window());
        w->setFocus();
        QApplication::processEvents();
    }

    // Builds the presentation function that writes a report to a PDF in the temporary directory.
    // The path is captured by value because the function runs later, when the window prints.
    PresentaReporte aPdf(const QString &nombre)
    {
        const QString ruta = m_dir.filePath(nombre);
        return [ruta](Print::Report &r, const Print::RowSource &s) {
            Print::PdfPageSink hoja(ruta, r);
            Print::runReport(r, s, hoja);
            ASSERT_TRUE(hoja.finish());
        };
    }

    /// The logged-in user's rights: each caption of `concedidos` granted.
    void derechos(const QStringList &concedidos)
    {
        // The tree is cleared first, so a loop can call this once per case. A caption that is not
        // granted is absent from the tree rather than present and unchecked. Tests that never call
        // it leave treeUsu as Services makes it.
        m_derechos.clear();
        for (const QString &d : concedidos)
            m_derechos.append(0, d, RightsTree::Checked);
        m_services.treeUsu = &m_derechos;
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    RightsTree m_derechos;
    // Declared before the store so that it is destroyed after it: the settings file's directory is
    // still there while the store goes away.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    Input::KeyListener m_teclado;
    // Declared last, so it is destroyed before the members it points to.
    Services m_services;
};

std::unique_ptr<::Test::TestDatabases> FInventarioTest::s_db;

// Opens each dialog and checks that the focus lands in its expected field without any click or
// Tab.
TEST_F(FInventarioTest, StockDialogsOpenWithTheKeyboardInTheirFirstField)
{
    // The rule the main window installs for every dialog.
    Gui::FirstFieldFocus regla;
    // Installed on the application, the filter sees the events of every dialog, so it has to be
    // there before the first show().
    qApp->installEventFilter(&regla);
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    struct Caso
    {
        const char *nombre;
        std::function<std::unique_ptr<QDialog>()> crea;
        std::function<QWidget *(QDialog &)> esperado;
    };
    // Each case holds a function that builds the dialog rather than the dialog itself, so one
    // dialog exists at a time and none competes for the focus with the one being checked.
    const Caso casos[] = {
        { "initial stock: its concept", [&] { return std::make_unique<TFAlprodinvini>(ventana); },
            [](QDialog &d) -> QWidget * { return static_cast<TFAlprodinvini &>(d).concepto(); } },
        { "stock report: the first product", [&] { return std::make_unique<TFRepoinv>(ventana); },
            [](QDialog &d) -> QWidget * { return static_cast<TFRepoinv &>(d).inicial(); } },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const std::unique_ptr<QDialog> dialogo = caso.crea();
        dialogo->show();
        QApplication::setActiveWindow(dialogo.get());
        // The focus is settled once the window is active; asking for the focus widget earlier
        // could give null or a widget of the stock window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        QWidget *foco = QApplication::focusWidget();
        QWidget *esperado = caso.esperado(*dialogo);
        ASSERT_NE(foco, nullptr);
        // A compound field may pass the focus to an editor inside it, so a descendant of the
        // expected widget counts as well.
        EXPECT_TRUE(foco == esperado || esperado->isAncestorOf(foco))
            << foco->metaObject()->className() << " " << foco->objectName().toStdString();
        dialogo->hide();
    }
    qApp->removeEventFilter(&regla);
}

// Scans a product that has no stock row yet. The codes are typed into the product list while it
// has the focus, and it must keep the focus so that the next scan can follow.
TEST_F(FInventarioTest, ScannedCodesIntoTheInitialStockWhileTheProductHasTheFocus)
{
    producto(u"CERVEZA"_s, u"750100"_s);
    // Has a barcode but is not storable, so its scan must give the same message as a code that
    // does not exist.
    producto(u"TACO"_s, u"750200"_s, u"N"_s);
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    TFAlprodinvini d(ventana);
    d.show();
    d.concepto()->setText(u"INICIAL"_s);
    enfoca(d.producto());
    ASSERT_EQ(QApplication::focusWidget(), d.producto());
    // Each scan counts as one unit under the concept, so three scans of the same code bring the
    // quantity and the balance to 3.
    for (int i = 0; i < 3; ++i)
        lee(d.producto(), u"750100"_s);
    EXPECT_EQ(cantidad(u"Select CANTIDAD From MOV_INVENTARIO Where CLAVE = 'CERVEZA' And CONCEPTO = 'INICIAL'"_s),
        u"3.0000"_s);
    // The stock row was made by the scan.
    EXPECT_EQ(cantidad(u"Select SALDO From INVENTARIO Where CLAVE = 'CERVEZA'"_s), u"3.0000"_s);
    EXPECT_EQ(QApplication::focusWidget(), d.producto());

    // Only storable products; an unknown code says so.
    lee(d.producto(), u"750200"_s);
    lee(d.producto(), u"999"_s);
    EXPECT_EQ(m_mensajes.texts(),
        QStringList({ u"No existe el codigo de barras 750200"_s, u"No existe el codigo de barras 999"_s }));
    m_mensajes.clearEntries();

    // What is typed into the concept is never a code.
    enfoca(d.concepto());
    lee(d.concepto(), u"750100"_s);
    EXPECT_TRUE(m_mensajes.texts().isEmpty());
    EXPECT_EQ(cantidad(u"Select Sum(CANTIDAD) From MOV_INVENTARIO"_s), u"3.0000"_s);
}

// Enters a movement with the keyboard alone: concept, Tab to the date, Tab to the quantity, Return
// to the add button, Return to accept. The date is passed over untouched and must still be stored.
TEST_F(FInventarioTest, AnEntryTypedConceptTabTabQuantityKeepsItsDate)
{
    producto(u"CERVEZA"_s, {});
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('CERVEZA')"_s);
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    ASSERT_EQ(ventana.QryInventario().recordCount(), 1);
    bool visto = false;
    // anadirMovimiento does not return until its modal dialog closes, so the typing is queued
    // beforehand and runs inside the dialog's own event loop. An ASSERT in here leaves the lambda
    // but not the test, which is why visto is checked afterwards.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        visto = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(d->windowTitle(), u"Entradas de productos [Añadir]"_s);
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(d->findChild<QLineEdit *>(u"concepto"_s)));
        ::Test::teclas(d, u"COMPRA 7"_s);
        ::Test::tecla(d, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(d->findChild<QDateEdit *>(u"fecha"_s)));
        ::Test::tecla(d, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(d->findChild<Gui::MoneyEdit *>(u"cantidad"_s)))
            << "the second Tab leaves the date";
        ::Test::teclas(d, u"18"_s);
        ::Test::tecla(d, Qt::Key_Return); // on to "&Añadir"
        ::Test::tecla(d, Qt::Key_Return);
        // If the keys did not close the dialog, it is rejected here. Otherwise anadirMovimiento
        // would not return and the test would hang instead of failing.
        if (d->isVisible())
            d->reject();
    });
    ventana.anadirMovimiento(TipoMovimiento::Entrada);
    ASSERT_TRUE(visto);
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = datos().select(
        u"Select FECHA, CANTIDAD From MOV_INVENTARIO Where CLAVE = 'CERVEZA' And CONCEPTO = 'COMPRA 7'"_s);
    ASSERT_EQ(r.size(), 1);
    // Nobody typed this date; it is the day of the fixed clock, carried through both Tabs.
    EXPECT_EQ(r.value(0, u"FECHA"_s).toDate(), QDate(2026, 3, 15));
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal().toString(), u"18.0000"_s);
    // The entries tab shows the day with its four-digit year.
    const QAbstractItemModel *m = ventana.panelMovimientos(TipoMovimiento::Entrada)->findChild<QTableView *>()->model();
    EXPECT_EQ(m->index(0, 0).data().toString(), u"15/03/2026"_s);
}

// Tries three quantities in the same open dialog: a misplaced thousands separator, a number too
// small for four decimals, and a negative correction. The first two must be refused with the
// field's name and leave the dialog open for the next try.
TEST_F(FInventarioTest, AQuantityTheColumnCannotKeepIsRefusedNamingTheFieldAndACorrectionIsStored)
{
    producto(u"CERVEZA"_s, {});
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('CERVEZA')"_s);
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    const Text::LocaleFormat f = Text::LocaleFormat::system();
    // The inputs are built from the system's separators, because the field reads numbers by
    // locale. With a decimal point they are "1,5" and "0.00001", the latter below the smallest
    // storable step of 0.0001.
    const QString punto(f.decimalSeparator);
    const QString agrupa = u"1"_s + f.thousandsSeparator + u"5"_s; // "1,5" where the comma groups
    const QString diminuta = u"0"_s + punto + u"00001"_s;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        d->findChild<QLineEdit *>(u"concepto"_s)->setText(u"AJUSTE"_s);
        auto *cantidad = d->findChild<Gui::MoneyEdit *>(u"cantidad"_s);
        auto *anadir = qobject_cast<DialogoCatalogo *>(d);
        ASSERT_TRUE(anadir);
        anadir->habilitaPanel(true);
        for (const QString &tecleado : { agrupa, diminuta, u"-2"_s }) {
            cantidad->setFocus(Qt::TabFocusReason);
            // The refused text is still in the field, so it is selected for the next one to
            // replace it instead of being added to it.
            cantidad->selectAll();
            ::Test::teclas(cantidad, tecleado);
            anadir->acepta();
        }
        if (d->isVisible())
            d->reject();
    });
    ventana.anadirMovimiento(TipoMovimiento::Entrada);
    const QStringList textos = m_mensajes.texts();
    // Three tries give two messages, since -2 is accepted without one. The order of the texts
    // follows the order of the tries.
    ASSERT_EQ(textos.size(), 2) << textos.join(u'\n').toStdString();
    EXPECT_TRUE(textos.at(0).startsWith(u"«"_s + agrupa + u"» en «Cantidad» no es un número"_s)) << textos.at(0).toStdString();
    EXPECT_EQ(textos.at(1), diminuta + u" en «Cantidad» es menor que 0"_s + punto + u"0001, lo mínimo que se puede registrar"_s);
    const Fb::RowSet r = datos().select(u"Select CANTIDAD From MOV_INVENTARIO Where CONCEPTO = 'AJUSTE'"_s);
    ASSERT_EQ(r.size(), 1) << "only the correction is written";
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal().toString(), u"-2.0000"_s);
}

// Checks the button beside the product list in two dialogs, the modal one for adding a product to
// the stock and the one for the initial stock.
TEST_F(FInventarioTest, TheProductListsHaveTheCatalogPlusBesideThem)
{
    producto(u"CERVEZA"_s, {});
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('CERVEZA')"_s);
    // Takes the place of the catalog window: opening it simply adds TEQUILA, as if the user had
    // entered it there and closed the window.
    m_services.muestraCatalogos = [] { producto(u"TEQUILA"_s, {}); };
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    // The product added in the catalog is in the list as soon as it closes.
    const auto anade = [](QDialog &d) {
        auto *mas = d.findChild<QToolButton *>(u"catalogosButton"_s);
        ASSERT_TRUE(mas) << d.windowTitle().toStdString();
        mas->click();
        auto *lista = d.findChild<ComboLookup *>(u"producto"_s);
        ASSERT_TRUE(lista);
        EXPECT_GE(lista->findText(u"Producto TEQUILA"_s), 0);
        // Closes the dialog without saving. In the modal case this is also what lets
        // anadirProducto return.
        d.reject();
    };
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        visto = true;
        anade(*d);
    });
    ventana.anadirProducto();
    EXPECT_TRUE(visto);
    // TEQUILA is removed so that the second dialog starts without it. If it stayed, the list could
    // hold it before the button was clicked and the check would prove nothing.
    cata().execute(u"Delete From PRODUCTOS Where CLAVE = 'TEQUILA'"_s);
    TFAlprodinvini inicial(ventana);
    anade(inicial);
}

/// Real message boxes, counted; from the fourth on none is shown, so a check that comes back
/// for ever ends and the test can fail instead of hanging.
class MensajesContados final : public Gui::MessageService
{
public:
    Gui::Button message(const QString &text, Gui::Icon icon, const Gui::Buttons &buttons) override
    {
        // The text is recorded before the count is tested, so the first three messages are shown,
        // while the fourth brings the size to 4 and is answered with None without a box. The list
        // still holds the full count.
        textos.append(text);
        return textos.size() > 3 ? Gui::Button::None : m_cajas.message(text, icon, buttons);
    }
    std::optional<Gui::GuideAnswer> guide(const QString &, const QString &, const QStringList &, const QString &) override
    {
        return std::nullopt;
    }
    void hint(const QString &) override { }
    // Goes through message() so that these texts are counted and limited too.
    void standardMessage(const QString &text, Gui::Icon icon) override { message(text, icon, { Gui::Button::Ok }); }

    QStringList textos;

private:
    Gui::QtMessageService m_cajas;
};

// Leaving the product empty and moving to the quantity must bring up one message, not a new one
// each time the focus returns after the box closes.
TEST_F(FInventarioTest, TheQuantityCheckAsksOnceAndTheDialogStaysUsable)
{
    producto(u"CERVEZA"_s, {});
    MensajesContados mensajes;
    m_services.messages = &mensajes;
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    TFAlprodinvini d(ventana);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Each message box that comes up is closed with Escape, as the user would.
    QTimer cierra;
    // A message box runs its own event loop and blocks the test body, but the timer keeps firing
    // inside that loop and can press Escape there. When no box is open the cast gives null and
    // nothing is pressed.
    QObject::connect(&cierra, &QTimer::timeout, &cierra, [] {
        if (auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            QTest::keyClick(caja, Qt::Key_Escape);
    });
    cierra.start(20);
    enfoca(d.concepto());
    ::Test::teclas(&d, u"INICIAL"_s);
    enfoca(d.producto());
    ::Test::tecla(&d, Qt::Key_Tab); // into "Cantidad" without a product
    // Long enough for about fifteen rounds of the 20 ms timer, so a check that keeps coming back
    // would show up as further messages in the count.
    QTest::qWait(300);
    // The message closed, the dialog gets the focus back, as a window manager gives it.
    QApplication::setActiveWindow(&d);
    QTest::qWait(300);
    EXPECT_EQ(mensajes.textos.size(), 1) << mensajes.textos.join(u'\n').toStdString();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(d.cantidad()));
    EXPECT_FALSE(d.anadirButton()->isEnabled());
    ::Test::tecla(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible()) << "Escape closes the dialog";
    // The fixture's Services outlives this test's local message service, so it is pointed back at
    // the fixture's own one.
    m_services.messages = &m_mensajes;
}

// Unlike a scan, which makes the stock row itself, an entry by hand needs the row to exist
// already. The first try is refused for CERVEZA, the second succeeds for REFRESCO.
TEST_F(FInventarioTest, InitialStockByHandRefusesAProductWithoutStockRow)
{
    producto(u"CERVEZA"_s, u"750100"_s);
    producto(u"REFRESCO"_s, u"750300"_s);
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('REFRESCO')"_s);
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    TFAlprodinvini d(ventana);
    d.show();
    d.concepto()->setText(u"INICIAL"_s);
    d.producto()->setKeyValue(u"CERVEZA"_s);
    d.cantidad()->setValue(*Fb::Decimal::parse(u"2.125"_s));
    d.anadir();
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"No existe un producto con clave CERVEZA en inventario"_s }));
    EXPECT_TRUE(d.isVisible());
    // Just the product is changed. The concept and the 2.125 survive the refusal, and the balance
    // read back is 2.1250 in the four decimals of the column.
    d.producto()->setKeyValue(u"REFRESCO"_s);
    d.anadir();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(cantidad(u"Select SALDO From INVENTARIO Where CLAVE = 'REFRESCO'"_s), u"2.1250"_s);
}

// With both rights granted, the removal asks one question and no supervisor, and it also deletes a
// movement that the window has not read.
TEST_F(FInventarioTest, RemovalAsksForTheRightAndTakesEverything)
{
    producto(u"A"_s, {});
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('A')"_s);
    datos().execute(
        u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values ('A', '1', 'X', '2026-03-01', 5)"_s);
    derechos({ u"Especiales"_s, u"Cancelar Ventas"_s });
    TFInventario ventana(nullptr, m_services);
    // Must not be reached. If it is, the test is marked as failed and the false answer refuses the
    // authorization.
    ventana.setAutorizacion([](const QStringList &) {
        ADD_FAILURE() << "the user's own rights suffice";
        return false;
    });
    ventana.show();
    ASSERT_EQ(ventana.QryInventario().recordCount(), 1);
    // The test inserted just a movement of 5 and never wrote SALDO, so this shows that the balance
    // follows the movements.
    EXPECT_EQ(ventana.QryInventario().value(u"SALDO"_s).toDecimal().toString(), u"5.0000"_s);
    ASSERT_EQ(ventana.QryMovimientos(TipoMovimiento::Entrada).recordCount(), 1);
    // Another station adds a movement after the window read its lists.
    auto otra = s_db->connectDatos();
    // Written through a second connection after the window's lists were filled. Deleting just the
    // rows the window knows would leave this one behind, and the count of zero below would fail.
    otra->execute(
        u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values ('A', '2', 'Y', '2026-03-02', 1)"_s);
    // The answer has to be queued before the call that asks. Abort is the button that confirms the
    // removal.
    m_mensajes.answer(Gui::Button::Abort);
    ventana.borrarProducto();
    EXPECT_EQ(m_mensajes.entries().front().title, u"Inventario de productos [Borrar]"_s);
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"Desea borrar el producto A del inventario"_s }));
    EXPECT_EQ(cantidad(u"Select Count(*) From MOV_INVENTARIO"_s), u"0"_s);
    EXPECT_EQ(ventana.QryInventario().recordCount(), 0);
    otra->close();
}

// Holding one of the two rights is the same as holding none: the supervisor is asked, and that
// answer alone decides.
TEST_F(FInventarioTest, RemovalWithoutBothRightsAsksForASupervisor)
{
    struct Caso
    {
        const char *nombre;
        QStringList concedidos;
        bool supervisor; // what the supervisor prompt answers
        bool borrado;
    };
    const Caso casos[] = {
        { "no rights, supervisor refuses", {}, false, false },
        { "only its own right, supervisor refuses", { u"Cancelar Ventas"_s }, false, false },
        { "only Especiales, supervisor refuses", { u"Especiales"_s }, false, false },
        { "only its own right, supervisor approves", { u"Cancelar Ventas"_s }, true, true },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // SetUp runs once per test, not once per case, so the loop restores the same single
        // product itself. In the last case the stock row is deleted; in the others it is still
        // there.
        datos().execute(u"Delete From INVENTARIO"_s);
        cata().execute(u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'"_s);
        producto(u"A"_s, {});
        datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('A')"_s);
        derechos(c.concedidos);
        m_mensajes.clearEntries();
        TFInventario ventana(nullptr, m_services);
        std::vector<QStringList> pedidos;
        ventana.setAutorizacion([&](const QStringList &d) {
            pedidos.push_back(d);
            return c.supervisor;
        });
        ventana.show();
        ASSERT_EQ(ventana.QryInventario().recordCount(), 1);
        // The removal question comes after the authorization, so an answer is queued just for the
        // case that gets that far.
        if (c.borrado)
            m_mensajes.answer(Gui::Button::Abort);
        ventana.borrarProducto();
        // Both captions are requested together, even when the user already holds one of them, and
        // the prompt comes exactly once.
        EXPECT_EQ(pedidos, std::vector<QStringList>({ { u"Especiales"_s, u"Cancelar Ventas"_s } }));
        EXPECT_EQ(cantidad(u"Select Count(*) From INVENTARIO"_s), c.borrado ? u"0"_s : u"1"_s);
        EXPECT_EQ(m_mensajes.texts(),
            c.borrado ? QStringList({ u"Desea borrar el producto A del inventario"_s })
                      : QStringList({ u"Usted no esta autorizado a borrar productos del inventario"_s }));
    }
}

// Prints a product that has an entry, an exit and a sale, with quantities chosen so that the two
// balances differ.
TEST_F(FInventarioTest, StockReportToPdfTellsTheTwoBalancesApart)
{
    producto(u"A"_s, {});
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('A')"_s);
    datos().execute(
        u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values ('A', '1', 'COMPRA', '2026-03-10', 30)"_s);
    datos().execute(
        u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values ('A', '2', 'MERMA', '2026-03-15', 4)"_s);
    datos().execute(u"Insert Into VENTAS (FOLIO, FLG) Values (1, 1)"_s);
    // The sale takes 2 off the real balance without having a movement of its own, which is what
    // separates 24 from 26.
    datos().execute(
        u"Insert Into PART_VENTAS (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) Values (1, 1, 'A', 2, 10, 20)"_s);
    TFInventario ventana(nullptr, m_services);
    ventana.setPresentacion(aPdf(u"inventario.pdf"_s));
    ventana.show();
    TFRepoinv d(ventana);
    d.show();
    d.inicial()->setKeyValue(u"A"_s);
    d.final()->setKeyValue(u"A"_s);
    d.fechaInicial()->setDate(QDate(2026, 3, 1));
    // The last day of the range is the day of the MERMA movement, so the report must include its
    // end date: without that exit the balance from movements would be 30, not 26.
    d.fechaFinal()->setDate(QDate(2026, 3, 15));
    d.imprime();
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const QString texto = ::Test::pdfText(m_dir.filePath(u"inventario.pdf"_s));
    EXPECT_TRUE(texto.contains(u"Reporte de inventario por producto con clave del A al A"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"SALDO REAL"_s));
    EXPECT_TRUE(texto.contains(u"con movimientos y ventas"_s));
    EXPECT_TRUE(texto.contains(u"sin ventas"_s));
    // Real balance 30 - 4 - 2 sold; the range's balance from movements 26.
    EXPECT_TRUE(texto.contains(q4("24")));
    EXPECT_TRUE(texto.contains(q4("26")));
    EXPECT_TRUE(texto.contains(u"COMPRA"_s));
    EXPECT_TRUE(texto.contains(u"MERMA"_s));
}

// The window loads the first 100 of 150 rows, and a search must still reach a row beyond them.
TEST_F(FInventarioTest, StockWindowReadsAPageAndTheDescriptionsOfItsRows)
{
    // The numbers are padded to three digits so that text order matches number order: K001 comes
    // first and K150 falls outside the first page.
    datos().execute(uR"(execute block as
        declare i integer = 1;
        begin
          while (i <= 150) do begin
            insert into INVENTARIO (CLAVE) values ('K' || lpad(:i, 3, '0'));
            i = i + 1;
          end
        end)"_s);
    producto(u"K001"_s, {});
    producto(u"K150"_s, {});
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    Fb::Dataset &lista = ventana.QryInventario();
    ASSERT_EQ(lista.recordCount(), 100);
    EXPECT_EQ(lista.value(u"CLAVE"_s).toString(), u"K001"_s);
    EXPECT_EQ(lista.value(u"Des_Producto"_s).toString(), u"Producto K001"_s);
    EXPECT_FALSE(lista.value(u"SALDO"_s).isNull());
    // A key past the page is found by the server, its description read with it.
    ASSERT_TRUE(lista.locate(u"CLAVE"_s, { u"K150"_s }, false));
    EXPECT_EQ(lista.value(u"Des_Producto"_s).toString(), u"Producto K150"_s);
}

// Uses balances of 0, 3 and 9 to follow the list as the threshold moves. The limit includes the
// balances equal to it.
TEST_F(FInventarioTest, LowStockWindowFollowsTheThreshold)
{
    for (const auto &[k, q] : { std::pair { u"A"_s, 0 }, { u"B"_s, 3 }, { u"C"_s, 9 } }) {
        producto(k, {});
        datos().execute(u"Insert Into INVENTARIO (CLAVE) Values (:K)"_s, { { u"K"_s, k } });
        // A has no movement at all, so it must be listed on the strength of its stock row alone.
        if (q)
            datos().execute(
                u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values (:K, '1', 'I', '2026-03-01', :Q)"_s,
                { { u"K"_s, k }, { u"Q"_s, q } });
    }
    TFExistencias ventana(nullptr, m_services);
    ventana.setPresentacion(aPdf(u"existencias.pdf"_s));
    ventana.show();
    // At the threshold the window starts with, just A with its zero balance is low.
    EXPECT_EQ(ventana.lista().recordCount(), 1);
    EXPECT_EQ(ventana.lista().value(u"DESCRIPCION"_s).toString(), u"Producto A"_s);
    // Typing does not read the list at each key; it is read once the typing stops.
    ventana.umbral()->setValue(*Fb::Decimal::parse(u"5"_s));
    EXPECT_EQ(ventana.lista().recordCount(), 1);
    EXPECT_TRUE(ventana.espera()->isActive());
    // At 5 the list holds A (0) and B (3) but not C (9). The wait ends as soon as the delayed read
    // brings the second row, or fails after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ventana.lista().recordCount() == 2; }, 5000));
    ventana.umbral()->setValue(*Fb::Decimal::parse(u"2.5"_s));
    // Lets the delay run out before printing, so that no read for the new threshold is pending. At
    // 2.5 B drops out again, which the report must show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ventana.espera()->isActive(); }, 5000));
    auto *imprimir = ventana.findChild<QPushButton *>(u"imprimirButton"_s);
    ASSERT_NE(imprimir, nullptr);
    imprimir->click();
    const QString texto = ::Test::pdfText(m_dir.filePath(u"existencias.pdf"_s));
    EXPECT_TRUE(texto.contains(u"Reporte de existencias de productos con saldo menor o igual a "_s
        + FormateaMascara(*Fb::Decimal::parse(u"2.5"_s), u",0.000"_s, LocaleFormat::system())))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Producto A"_s));
    EXPECT_FALSE(texto.contains(u"Producto B"_s));
}

// The new inventory's dialog must accept text as soon as it opens, without a click into the field.
TEST_F(FInventarioTest, ThePhysicalInventoryAddDialogTakesTypingInResponsableAtOnce)
{
    TFInvfisico ventana(nullptr, m_services);
    ventana.show();
    QString enfocado;
    // Queued before anadir() because that call blocks on the modal dialog. If no dialog comes up
    // or it does not become active, the lambda returns early and the empty enfocado makes the
    // check below fail.
    QTimer::singleShot(0, qApp, [&] {
        QWidget *dialogo = QApplication::activeModalWidget();
        if (dialogo == nullptr)
            return;
        if (!QTest::qWaitForWindowActive(dialogo))
            return;
        // The name is noted before typing, since accepting the dialog moves the focus elsewhere.
        enfocado = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The first typed text goes in.
        QTest::keyClicks(QApplication::focusWidget(), u"ANA"_s);
        if (auto *anadir = dialogo->findChild<QPushButton *>(u"aceptarButton"_s))
            anadir->click();
        // Closes a dialog that did not accept the entry, so that anadir() can return and the
        // checks can report it.
        if (QApplication::activeModalWidget() == dialogo)
            dialogo->close();
    });
    ventana.anadir();
    EXPECT_EQ(enfocado, u"responsable"_s);
    EXPECT_EQ(datos().selectValue(u"Select RESPONSABLE From INV_FISICO"_s).toString(), u"ANA"_s);
}

// Takes one physical inventory from its scans through its realization to the printed report.
TEST_F(FInventarioTest, ScansIntoThePhysicalInventoryAndItsReport)
{
    producto(u"CERVEZA"_s, u"750100"_s);
    producto(u"TACO"_s, u"750200"_s, u"N"_s);
    datos().execute(u"Insert Into INVENTARIO (CLAVE) Values ('CERVEZA')"_s);
    datos().execute(
        u"Insert Into MOV_INVENTARIO (CLAVE, MOV, CONCEPTO, FECHA, CANTIDAD) Values ('CERVEZA', '1', 'I', '2026-03-01', 5)"_s);
    // With FLG 1 the inventory is still open: the realize button is enabled and scans are counted.
    datos().execute(
        u"Insert Into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) Values (1, '2026-03-15 08:00', 'ANA', 1)"_s);
    TFInvfisico ventana(nullptr, m_services);
    ventana.setPresentacion(aPdf(u"fisico.pdf"_s));
    ventana.show();
    ASSERT_EQ(ventana.conse(), 1);
    EXPECT_TRUE(ventana.realizarButton()->isEnabled());
    QTableView *grid = ventana.panelLineas()->grid();
    enfoca(grid);
    // Two scans of one code must make a single line with quantity 2, not two lines.
    lee(grid, u"750100"_s);
    lee(grid, u"750100"_s);
    lee(grid, u"750200"_s);
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"No existe el codigo de barras 750200"_s }));
    m_mensajes.clearEntries();
    EXPECT_EQ(cantidad(u"Select CANTIDAD From PART_INV_FISICO Where CONSE = 1 And CLAVE = 'CERVEZA'"_s), u"2.000"_s);
    EXPECT_EQ(ventana.QryPart_Inv_Fisico().recordCount(), 1);

    // Realized: the line holds the balance and the difference, the stock is left as it was, and
    // scans change nothing.
    const QString antes = cantidad(u"Select SALDO From INVENTARIO Where CLAVE = 'CERVEZA'"_s);
    ventana.realizar();
    EXPECT_EQ(
        m_mensajes.texts(), QStringList({ u"La realización del inventario fisico de productos 1 fue exitoso"_s }));
    EXPECT_EQ(cantidad(u"Select SALDO From INVENTARIO Where CLAVE = 'CERVEZA'"_s), antes);
    // The line stores the balance with three decimals while the stock has four, so the expected
    // text is rescaled: 5.0000 becomes 5.000.
    EXPECT_EQ(cantidad(u"Select INVENTARIO From PART_INV_FISICO Where CONSE = 1 And CLAVE = 'CERVEZA'"_s),
        Fb::Decimal::parse(antes).value().rescaled(3).toString());
    EXPECT_EQ(ventana.flg(), INV_REALIZADO);
    EXPECT_FALSE(ventana.realizarButton()->isEnabled());
    enfoca(grid);
    // The same scan that counted before must now leave the quantity at 2, because the inventory is
    // realized.
    lee(grid, u"750100"_s);
    EXPECT_EQ(cantidad(u"Select CANTIDAD From PART_INV_FISICO Where CONSE = 1 And CLAVE = 'CERVEZA'"_s), u"2.000"_s);

    ASSERT_TRUE(ventana.panelInventarios()->imprimirButton()->isEnabled());
    ventana.panelInventarios()->imprimirButton()->click();
    const QString texto = ::Test::pdfText(m_dir.filePath(u"fisico.pdf"_s));
    EXPECT_TRUE(texto.contains(u"Reporte De Inventario Fisico De Productos"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"Realizado"_s));
    EXPECT_TRUE(texto.contains(u"Producto CERVEZA"_s));
    EXPECT_TRUE(texto.contains(u"RESPONSABLE: ANA"_s));
}

// The product enters the catalog after the window has opened, so its description cannot come from
// what the window read at the start.
TEST_F(FInventarioTest, ALineOfAProductNewToTheCatalogShowsItsDescription)
{
    producto(u"CERVEZA"_s, u"750100"_s);
    datos().execute(
        u"Insert Into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) Values (1, '2026-03-15 08:00', 'ANA', 1)"_s);
    TFInvfisico ventana(nullptr, m_services);
    ventana.show();
    // Given to the catalog at another station while the window is open.
    producto(u"MEZCAL"_s, u"750300"_s);
    QTableView *grid = ventana.panelLineas()->grid();
    enfoca(grid);
    lee(grid, u"750300"_s);
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    ASSERT_EQ(ventana.QryPart_Inv_Fisico().recordCount(), 1);
    EXPECT_EQ(ventana.QryPart_Inv_Fisico().value(u"Des_Producto"_s).toString(), u"Producto MEZCAL"_s);
}

// Cancels an open inventory and checks that cancelling again, modifying and scanning all leave it
// unchanged.
TEST_F(FInventarioTest, CancelledInventoryRefusesChangesAndScans)
{
    producto(u"CERVEZA"_s, u"750100"_s);
    datos().execute(
        u"Insert Into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) Values (1, '2026-03-15 08:00', 'ANA', 1)"_s);
    TFInvfisico ventana(nullptr, m_services);
    ventana.show();
    // Here Cancel is the button that confirms the cancellation, not the one that backs out of it.
    m_mensajes.answer(Gui::Button::Cancel);
    ventana.cancelar();
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"Desea cancelar el inventario fisico de productos 1"_s }));
    EXPECT_EQ(ventana.flg(), INV_CANCELADO);
    EXPECT_FALSE(ventana.realizarButton()->isEnabled());
    m_mensajes.clearEntries();
    // Neither call asks anything this time; each one just says why it is refused, so no answer is
    // queued.
    ventana.cancelar();
    ventana.modificar();
    EXPECT_EQ(m_mensajes.texts(),
        QStringList({ u"El inventario fisico de productos 1 ya esta cancelado"_s,
            u"El inventario fisico de productos 1 Esta Cancelado, No Es Posible Modificarlo"_s }));
    enfoca(ventana.panelLineas()->grid());
    lee(ventana.panelLineas()->grid(), u"750100"_s);
    EXPECT_EQ(cantidad(u"Select Count(*) From PART_INV_FISICO"_s), u"0"_s);
}

// Checks the busy guard on a bare window: while it exists, keys, clicks and closing have no
// effect, and once it is gone they work again.
TEST(Ocupado, NoInputWhileBusyAndNobodyClosesTheWindow)
{
    QWidget ventana;
    auto *campo = new QLineEdit(&ventana);
    ventana.show();
    ventana.activateWindow();
    QApplication::setActiveWindow(&ventana);
    campo->setFocus();
    {
        // The inner block sets the busy time: it starts with the construction of the guard and
        // ends with its destruction at the closing brace.
        Ocupado ocupado(&ventana);
        QTest::keyClicks(campo, u"123"_s);
        QTest::mouseClick(campo, Qt::LeftButton);
        EXPECT_FALSE(ventana.close());
        // The checks come after this call, so the keys typed while busy must not have reached the
        // field by then either.
        Ocupado::deja();
        EXPECT_TRUE(ventana.isVisible());
        EXPECT_EQ(campo->text(), QString());
    }
    QTest::keyClicks(campo, u"45"_s);
    // The text is "45" and not "12345", so the keys typed while busy were dropped, not held back
    // until later.
    EXPECT_EQ(campo->text(), u"45"_s);
    EXPECT_TRUE(ventana.close());
}

} // namespace
