/*
 * Drives the catalogue window and its dialogs against real test databases. Each test seeds rows by
 * SQL, fills in widgets found by object name, and then checks the tables, the window's datasets
 * and the messages that were shown. The fixture shares one set of databases across the suite and
 * resets the rows before each test, so tests depend on that reset and not on running order.
 * Messages go to a scripted double, so an answer must be queued before the call that asks for it.
 * A dialog the window opens modally is driven from a zero timer queued beforehand; the others are
 * built with creaDialogo and accepted directly.
 */
#include "backoffice/catalogos/ui/fcatalogos.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QModelIndex>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/settings/store.h"
#include "platform/ui/moneyedit.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/workbookwriter.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;
using Catalogo = TFCatalogos::Catalogo;

// Members are destroyed in reverse order, so the settings store goes before the temporary
// directory that holds its file. The windows are locals of the test bodies and are gone before any
// of these members.
class TFCatalogosTest : public testing::Test
{
protected:
    // One instance serves the whole suite, so whatever a test writes stays in the databases until
    // SetUp of the next test deletes it.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    // Releases the databases when the suite ends instead of leaving them to static destruction
    // after main has returned.
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // If the databases could not be created in SetUpTestSuite the pointer is still null. A
        // fatal failure here makes GoogleTest skip the test body, so no test goes on to
        // dereference it.
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // Detail rows go before the products they belong to. Products whose key starts with TIEMPO
        // and customer 0 survive, so a test that needs the number of products counts them in the
        // table. The update closes the cash again after a test that left it open and fixes the
        // number of tables at 12, which the band test relies on.
        for (const char16_t *sql : { u"Delete From MAT_PROD", u"Delete From PROMOCIONES",
                 u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'", u"Delete From MESEROS",
                 u"Delete From CLIENTES Where CLAVE <> 0", u"Delete From PRECIO_HORA", u"Delete From CTRL_LUCES",
                 u"Update PARAMETROS Set CAJA_ABIERTA = 'N', MESAS = 12" })
            s_db->cata().execute(QString::fromUtf16(sql));
        // Stock is kept in the other database, so it is emptied through that connection and not in
        // the loop above.
        s_db->datos().execute(u"Delete From INVENTARIO"_s);
        // The file lies in a directory made for this one test, so light controllers saved by one
        // test are not read by the next.
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_valores.gNumDecimales = 2;
        m_valores.gFormatoMoneda = u"$,0.00"_s;
        // Services is filled with plain addresses of the fixture's own objects. It owns none of
        // them, so all must be set before a window is built and must outlive it.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.settings = m_store.get();
    }

    // Runs on the catalogue connection only; counts of stock rows have to go through datos()
    // instead.
    std::int64_t cuenta(const QString &sql) { return s_db->cata().selectValue(sql).toInt(); }

    static void pulsa(QWidget *w, Qt::Key tecla)
    {
        // Events are processed after the key so that work it queued is finished before the caller
        // reads the focus or the enabled state.
        QTest::keyClick(w, tecla);
        QApplication::processEvents();
    }
    /// The window's dialog of `catalogo` (adding, or changing the current row), on screen.
    static std::unique_ptr<DialogoCatalogo> enPantalla(TFCatalogos &ventana, Catalogo catalogo, bool modificar)
    {
        // The dialog is shown but not run modally, so control returns at once and the test can
        // work on it step by step. It has to be on screen for the focus and visibility checks. The
        // caller owns it and declares it after the window, so it is destroyed first.
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(catalogo, modificar));
        d->show();
        QApplication::processEvents();
        return d;
    }

    // The leading :: is needed: inside a class derived from testing::Test the bare name Test means
    // that base class, not the namespace of the test support code.
    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    // Held by pointer because it is built in SetUp, after the temporary directory has been
    // checked.
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    Services m_services;
};

std::unique_ptr<::Test::TestDatabases> TFCatalogosTest::s_db;

TEST_F(TFCatalogosTest, TabsFollowTheCatalogs)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    // Fatal on a mismatch, since the lines below address tabs by index. Later the current tab is
    // recognised by its text, so those checks do not depend on the order of the tabs.
    ASSERT_EQ(ventana.pestanas()->count(), 9);
    EXPECT_EQ(ventana.pestanas()->tabText(0), u"Productos"_s);
    EXPECT_EQ(ventana.pestanas()->currentIndex(), 0);
    ventana.muestra(Catalogo::Clientes);
    EXPECT_EQ(ventana.pestanas()->tabText(ventana.pestanas()->currentIndex()), u"Clientes"_s);
    EXPECT_TRUE(ventana.panel(Catalogo::Clientes)->isVisible());
    ventana.muestra(Catalogo::Wifi);
    EXPECT_EQ(ventana.pestanas()->tabText(ventana.pestanas()->currentIndex()),
        u"Control de luces automatico (Contacto wifi)"_s);
    // The printing button prints the list.
    ASSERT_NE(ventana.panel(Catalogo::Productos)->imprimirButton(), nullptr);
    EXPECT_TRUE(ventana.panel(Catalogo::Productos)->imprimirButton()->isEnabled());
}

// The load button opens a modal dialog, so its click does not return until that dialog closes. The
// steps inside the dialog are therefore queued first and run from the dialog's own event loop.
TEST_F(TFCatalogosTest, CargaExcelLoadsAWorkbookAndTheProductListShowsIt)
{
    // The first row of the workbook holds the column headings and the second the one product to
    // load.
    const QString libro = m_dir.filePath(u"productos.xlsx"_s);
    ASSERT_TRUE(::Test::writeXlsx(libro,
        { { u"Clave"_s, u"Descripcion"_s, u"Precio"_s, u"Codigo"_s, u"Existencia"_s },
            { u"REFRESCO"_s, u"REFRESCO DE COLA"_s, 25.0, u"7501055300075"_s, 12.0 } }));
    TFCatalogos ventana(nullptr, m_services);
    auto *boton = ventana.panel(Catalogo::Productos)->findChild<QPushButton *>(u"cargaExcelButton"_s);
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(boton->text(), u"Carga Excel"_s);
    QString titulo;
    // The lambda captures by reference, which is sound because it runs while boton->click() below
    // is still on the stack. A failed ASSERT leaves only the lambda; the title then stays empty
    // and the comparison after the click fails too.
    QTimer::singleShot(0, [&] {
        QWidget *dialogo = QApplication::activeModalWidget();
        ASSERT_NE(dialogo, nullptr);
        titulo = dialogo->windowTitle();
        dialogo->findChild<QLineEdit *>(u"archivoEdit"_s)->setText(libro);
        dialogo->findChild<QPushButton *>(u"cargarButton"_s)->click();
    });
    boton->click();
    EXPECT_EQ(titulo, u"Catálogo de productos [Carga excel]"_s);
    EXPECT_TRUE(m_mensajes.shown(u"Se ha cargado exitosamente el archivo de excel"_s))
        << m_mensajes.texts().join(u" / "_s).toStdString();
    // The list was read again after the import.
    EXPECT_TRUE(ventana.QryProductos().locate(u"CLAVE"_s, { Fb::Value(u"REFRESCO"_s) }));
}

// Walks through the add dialog with nothing but key presses sent to whichever widget has the
// focus, so the test also pins the order of the fields: key, code, description, price, check
// boxes, accept button.
TEST_F(TFCatalogosTest, ProductAddedWithTheKeyboardOnly)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    QTableView *grid = ventana.panel(Catalogo::Productos)->grid();
    grid->setFocus();
    // Set only once the dialog has been found. Without it, a window that opened no dialog could
    // not be told apart from checks that never ran.
    bool visto = false;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<DialogoCatalogo *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        visto = true;
        auto *clave = d->findChild<QLineEdit *>(u"clave"_s);
        // A new record starts on its key, with the other fields disabled until the key has been
        // accepted.
        EXPECT_EQ(d->focusWidget(), clave);
        EXPECT_FALSE(d->findChild<QLineEdit *>(u"descripcion"_s)->isEnabled());
        QTest::keyClicks(clave, u"REFRESCO"_s);
        EXPECT_EQ(d->focusWidget(), clave);
        // Enter leaves the key field, which checks the key and enables the rest; the focus then
        // lands on the code.
        pulsa(clave, Qt::Key_Return);
        QWidget *foco = d->focusWidget();
        EXPECT_EQ(foco, d->findChild<QLineEdit *>(u"codigo"_s));
        // The code is passed over empty. The next text goes to the description, as the stored row
        // confirms further down.
        pulsa(foco, Qt::Key_Tab);
        QTest::keyClicks(d->focusWidget(), u"Refresco de cola"_s);
        pulsa(d->focusWidget(), Qt::Key_Return);
        QTest::keyClicks(d->focusWidget(), u"25"_s);
        // Through the check boxes to the button, and Enter presses it.
        for (int i = 0; i < 4 && d->focusWidget() != d->aceptarButton(); ++i)
            pulsa(d->focusWidget(), Qt::Key_Return);
        // The loop above stops after four presses, so a broken focus chain shows up as a failure
        // here and not as an endless loop.
        EXPECT_EQ(d->focusWidget(), d->aceptarButton());
        pulsa(d->focusWidget(), Qt::Key_Return);
        // If Enter did not close the dialog it must be closed by hand. Otherwise its modal loop
        // would keep running and the Insert key press below would never return.
        if (d->isVisible())
            d->reject();
    });
    // Insert on the grid opens the add dialog. The call comes back only after the dialog has
    // closed, so everything below sees the finished result.
    pulsa(grid, Qt::Key_Insert);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
    const Fb::RowSet fila = s_db->cata().select(u"Select * From PRODUCTOS Where CLAVE = 'REFRESCO'"_s);
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila.value(0, u"DESCRIPCION"_s).toString(), u"Refresco de cola"_s);
    EXPECT_EQ(fila.value(0, u"PRECIO"_s).toDecimal(), Fb::Decimal::fromInt(25));
    // The test only passed through the check boxes with Enter, so a new product ends up storable
    // without anyone asking for it.
    EXPECT_EQ(fila.value(0, u"ALMACENABLE"_s).toString(), u"S"_s);
    // Storable: its stock row.
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From INVENTARIO Where CLAVE = 'REFRESCO'"_s).toInt(), 1);
    // After the insert the window's list stands on the new product, so an edit or delete that
    // follows would act on it.
    EXPECT_EQ(ventana.QryProductos().value(u"CLAVE"_s).toString(), u"REFRESCO"_s);
}

// The key is checked when its field is left. A taken key gives a message and leaves the other
// fields disabled; a free one enables them.
TEST_F(TFCatalogosTest, TakenKeyKeepsTheFocusOnTheKey)
{
    s_db->cata().execute(u"Insert Into MESEROS (CLAVE, NOMBRE) Values (41, 'ANA')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    const std::unique_ptr<DialogoCatalogo> d = enPantalla(ventana, Catalogo::Meseros, false);
    auto *clave = d->findChild<QSpinBox *>(u"clave"_s);
    // With waiter 41 stored the dialog proposes 42. The test then types 41 on purpose to provoke
    // the clash and goes back to 42 to show that the same dialog recovers.
    EXPECT_EQ(clave->value(), 42);
    clave->setValue(41);
    pulsa(clave, Qt::Key_Tab);
    EXPECT_TRUE(m_mensajes.shown(u"Ya existe un mesero con clave 41"_s));
    EXPECT_FALSE(d->findChild<QLineEdit *>(u"nombre"_s)->isEnabled());
    clave->setValue(42);
    pulsa(clave, Qt::Key_Tab);
    EXPECT_TRUE(d->findChild<QLineEdit *>(u"nombre"_s)->isEnabled());
}

// The points ID is entered twice. The confirmation starts out filled when a customer is modified,
// survives passing through the ID without typing, and is emptied once the ID has changed.
TEST_F(TFCatalogosTest, CustomerIdKeptWhenTabbedThroughAndComparedTrimmed)
{
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE, ID_PUNTOS) Values (5, 'LUIS', 'ABC1')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ventana.muestra(Catalogo::Clientes);
    // A dialog opened to modify works on the current row of the window's list, so the row must be
    // located first.
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 5 }));
    const std::unique_ptr<DialogoCatalogo> d = enPantalla(ventana, Catalogo::Clientes, true);
    auto *id = d->findChild<QLineEdit *>(u"idPuntos"_s);
    auto *confirma = d->findChild<QLineEdit *>(u"confirmaIdPuntos"_s);
    id->setFocus();
    pulsa(id, Qt::Key_Tab);
    EXPECT_EQ(confirma->text(), u"ABC1"_s);
    auto *nombre = d->findChild<QLineEdit *>(u"nombre"_s);
    // Typed with real key events and added after the existing text, which is why the stored name
    // becomes LUISX.
    QTest::keyClicks(nombre, u"X"_s);
    // Blanks around the confirmation are ignored in the comparison, so this still matches ABC1 and
    // the record is saved without a message.
    confirma->setText(u" ABC1 "_s);
    d->acepta();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(s_db->cata().selectValue(u"Select NOMBRE From CLIENTES Where CLAVE = 5"_s).toString(), u"LUISX"_s);

    // A changed ID must be confirmed again.
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 5 }));
    const std::unique_ptr<DialogoCatalogo> e = enPantalla(ventana, Catalogo::Clientes, true);
    auto *id2 = e->findChild<QLineEdit *>(u"idPuntos"_s);
    id2->setFocus();
    // The 9 is added to ABC1, giving ABC19. Leaving the field then clears the confirmation, and
    // accepting with it empty is refused with the new ID in the message.
    QTest::keyClicks(id2, u"9"_s);
    pulsa(id2, Qt::Key_Tab);
    EXPECT_TRUE(e->findChild<QLineEdit *>(u"confirmaIdPuntos"_s)->text().isEmpty());
    e->acepta();
    EXPECT_TRUE(m_mensajes.shown(u"Confirme el ID puntos ABC19"_s));
}

// A customer's key may not change while receivables under it have a balance, here folio 8 for 40.
// SetUp does not touch CXC or COBRANZA, so this test empties both at its beginning and at its end.
TEST_F(TFCatalogosTest, CustomerKeyChangeRefusedWhileItHasABalance)
{
    s_db->datos().execute(u"Delete From COBRANZA"_s);
    s_db->datos().execute(u"Delete From CXC"_s);
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (5, 'LUIS')"_s);
    s_db->datos().execute(u"Insert Into CXC (FOLIO, CVE_CLI, TOTAL) Values (8, 5, 40)"_s);
    s_db->datos().execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE) Values (8, 1, 'V8', 40)"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ventana.muestra(Catalogo::Clientes);
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 5 }));
    const std::unique_ptr<DialogoCatalogo> d = enPantalla(ventana, Catalogo::Clientes, true);
    auto *clave = d->findChild<QSpinBox *>(u"clave"_s);
    clave->setValue(6);
    d->findChild<QLineEdit *>(u"nombre"_s)->setText(u"LUIS B"_s);
    // The fields were set from code and not typed, so the button is enabled explicitly before
    // accepting.
    d->aceptarButton()->setEnabled(true);
    d->acepta();
    // Compares the whole list of messages, so a second message of any kind would fail the test as
    // well.
    EXPECT_EQ(m_mensajes.texts(),
        QStringList {
            u"No es posible cambiar la clave del cliente 5, tiene cuentas por cobrar con saldo (folio 8)"_s });
    EXPECT_TRUE(d->isVisible());
    // After the refusal the dialog stays open with the focus on the key, so the user can correct
    // it without losing the other changes.
    EXPECT_EQ(QApplication::focusWidget(), clave);
    // The refusal covers the whole record: neither the new key nor the new name has been written.
    // The list has also left edit mode and still stands on customer 5, so a later operation does
    // not meet a half-finished edit.
    EXPECT_EQ(cuenta(u"Select Count(*) From CLIENTES Where CLAVE = 5 And NOMBRE = 'LUIS'"_s), 1);
    EXPECT_EQ(cuenta(u"Select Count(*) From CLIENTES Where CLAVE = 6"_s), 0);
    EXPECT_FALSE(ventana.QryClientes().isEditing());
    EXPECT_EQ(ventana.QryClientes().value(u"CLAVE"_s).toInt(), 5);

    // Its other fields still change under the same key.
    clave->setValue(5);
    d->acepta();
    EXPECT_EQ(cuenta(u"Select Count(*) From CLIENTES Where CLAVE = 5 And NOMBRE = 'LUIS B'"_s), 1);
    s_db->datos().execute(u"Delete From COBRANZA"_s);
    s_db->datos().execute(u"Delete From CXC"_s);
}

// Hours are stored as whole numbers of the form HHMM: 1000 is 10:00 and 900 is 9:00.
TEST_F(TFCatalogosTest, BandsRefuseOverlapsAndKeepTheirKeyChange)
{
    s_db->cata().execute(
        u"Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 1000, 1200, 50)"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    const std::unique_ptr<DialogoCatalogo> d = enPantalla(ventana, Catalogo::PrecioHora, false);
    // Twelve tables, all billiard: "0" and 1 to 12.
    EXPECT_EQ(d->findChild<QComboBox *>(u"mesa"_s)->count(), 13);
    // 8:00 to 20:00 encloses the stored band of 10:00 to 12:00. Neither end of the new band lies
    // inside the old one, so a check on the two ends alone would let it through; this case needs
    // the enclosing test.
    d->findChild<QTimeEdit *>(u"horaInicial"_s)->setTime(QTime(8, 0));
    d->findChild<QTimeEdit *>(u"horaFinal"_s)->setTime(QTime(20, 0));
    d->findChild<Gui::MoneyEdit *>(u"precio"_s)->setValue(Fb::Decimal::fromInt(40));
    // Enables the fields as leaving the key would have done, since the values were set without
    // going through it by keyboard.
    d->habilitaPanel(true);
    d->acepta();
    EXPECT_TRUE(m_mensajes.shown(u"La hora inicial o final ya esta incluida en el periodo 10:00 a las 12:00"_s))
        << m_mensajes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(cuenta(u"Select Count(*) From PRECIO_HORA"_s), 1);

    // Modify: the band's own start moved, nothing else in the way.
    std::unique_ptr<DialogoCatalogo> m(ventana.creaDialogo(Catalogo::PrecioHora, true));
    m->show();
    m->findChild<QTimeEdit *>(u"horaInicial"_s)->setTime(QTime(9, 0));
    m->acepta();
    // The start has moved and the end is still 1200, so the original row was updated under its new
    // start.
    EXPECT_EQ(cuenta(u"Select Count(*) From PRECIO_HORA Where HORA_INI = 900 And HORA_FIN = 1200"_s), 1);
}

namespace {

/// Presses the dialog's button as a person would once a field changed.
void acepta(DialogoCatalogo &d)
{
    // Skips the step in which the key field is left by keyboard. Tests that use this helper cover
    // the checks made on accepting, not those made on leaving the key.
    d.habilitaPanel(true);
    d.aceptarButton()->setEnabled(true);
    d.acepta();
}

} // namespace

TEST_F(TFCatalogosTest, WaiterAddedModifiedWithItsKeyAndDeleted)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Meseros, false));
        // With no waiters stored the proposed key is 1.
        EXPECT_EQ(d->findChild<QSpinBox *>(u"clave"_s)->value(), 1);
        d->findChild<QLineEdit *>(u"nombre"_s)->setText(u"ANA"_s);
        d->findChild<QLineEdit *>(u"rfc"_s)->setText(u"ABCD010203XY1"_s);
        acepta(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(
        cuenta(u"Select Count(*) From MESEROS Where CLAVE = 1 And NOMBRE = 'ANA' And RFC = 'ABCD010203XY1'"_s), 1);
    // The list stands on the waiter just added, which the next dialog relies on when it opens to
    // modify.
    EXPECT_EQ(ventana.QryMeseros().value(u"CLAVE"_s).toInt(), 1);
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Meseros, true));
        d->findChild<QSpinBox *>(u"clave"_s)->setValue(7);
        acepta(*d);
    }
    // The two counts belong together: the first finds the waiter under key 7, the second shows
    // that no copy was left behind under key 1.
    EXPECT_EQ(cuenta(u"Select Count(*) From MESEROS Where CLAVE = 7 And NOMBRE = 'ANA'"_s), 1);
    EXPECT_EQ(cuenta(u"Select Count(*) From MESEROS"_s), 1);

    // With the cash open the key cannot change and the waiter cannot be deleted.
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S'"_s);
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Meseros, true));
        EXPECT_FALSE(d->findChild<QSpinBox *>(u"clave"_s)->isEnabled());
        const auto *aviso = d->findChild<QLabel *>(u"claveFijaLabel"_s);
        ASSERT_NE(aviso, nullptr) << "the dialog says why before anything is typed";
        EXPECT_EQ(aviso->text(), u"La clave de un mesero no se puede cambiar mientras la caja está abierta"_s);
    }
    {
        // The same window sees the new state of the cash, so the flag is read again for this
        // dialog and not remembered from when the window was built.
        s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'N'"_s);
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Meseros, true));
        EXPECT_EQ(d->findChild<QLabel *>(u"claveFijaLabel"_s), nullptr);
        // Opens the cash again for the refused deletion that follows.
        s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'S'"_s);
    }
    // No answer has been queued here: with the cash open the deletion is refused with a plain
    // message.
    ventana.borrar(Catalogo::Meseros);
    EXPECT_TRUE(m_mensajes.shown(u"No es posible borrar un mesero cuando la caja esta abierta"_s));
    s_db->cata().execute(u"Update PARAMETROS Set CAJA_ABIERTA = 'N'"_s);
    // Abort is the answer that lets the deletion go ahead, as the empty table below shows. It must
    // be queued before borrar, which asks while it runs.
    m_mensajes.answer(Gui::Button::Abort);
    ventana.borrar(Catalogo::Meseros);
    EXPECT_EQ(m_mensajes.last().text, u"Desea borrar el mesero ANA"_s);
    EXPECT_EQ(m_mensajes.last().title, u"Catálogo de meseros [Borrar]"_s);
    EXPECT_EQ(cuenta(u"Select Count(*) From MESEROS"_s), 0);
    EXPECT_TRUE(ventana.QryMeseros().isEmpty());
}

// Product P1 uses two units of material M1 and has one promotion, so a change of key or a deletion
// has both kinds of detail rows to deal with.
TEST_F(TFCatalogosTest, ProductKeyChangeCarriesItsDetailAndIsRefusedOnItsOwnMaterial)
{
    s_db->cata().execute(
        u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('P1', 'AAA', 5, 'N', 'S')"_s);
    s_db->cata().execute(
        u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('M1', 'ZZZ', 1, 'S', 'N')"_s);
    s_db->cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('P1', 'M1', 2)"_s);
    s_db->cata().execute(
        u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DIAS_APLICA) Values ('P1', 900, 1000, 4, '1')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ASSERT_TRUE(ventana.QryProductos().locate(u"CLAVE"_s, { u"P1"_s }));
    QApplication::processEvents();
    EXPECT_EQ(ventana.QryMat_Prod().recordCount(), 1);
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Productos, true));
        // Typed in lower case on purpose: m1 still clashes with the stored material M1, so the
        // comparison ignores case while the message repeats the key as typed. Without this check a
        // product could become its own material.
        d->findChild<QLineEdit *>(u"clave"_s)->setText(u"m1"_s);
        acepta(*d);
        EXPECT_TRUE(m_mensajes.shown(u"La clave del producto m1, existe en la materia prima"_s));
        // The refused dialog stays usable, and the second attempt with a free key goes through.
        d->findChild<QLineEdit *>(u"clave"_s)->setText(u"P2"_s);
        acepta(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(cuenta(u"Select Count(*) From MAT_PROD Where CLAVE = 'P2'"_s), 1);
    EXPECT_EQ(cuenta(u"Select Count(*) From PROMOCIONES Where CLAVE = 'P2'"_s), 1);
    // The window's lists have followed the change too: the product is current under P2 and both
    // details are read under the new key.
    EXPECT_EQ(ventana.QryProductos().value(u"CLAVE"_s).toString(), u"P2"_s);
    EXPECT_EQ(ventana.QryMat_Prod().recordCount(), 1);
    EXPECT_EQ(ventana.QryPromociones().recordCount(), 1);

    // A material's quantity divides later: zero is refused.
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Materias, true));
        d->findChild<Gui::MoneyEdit *>(u"cantidad"_s)->setValue(Fb::Decimal::fromInt(0));
        acepta(*d);
        EXPECT_TRUE(m_mensajes.shown(u"Introduzca la cantidad de materia prima del producto"_s));
        // A dialog that has not been accepted reports a result other than Accepted, so this
        // confirms that the message also stopped the save.
        EXPECT_NE(d->result(), QDialog::Accepted);
    }

    // Deleting takes materials and promotions with the product.
    m_mensajes.answer(Gui::Button::Abort);
    ventana.borrar(Catalogo::Productos);
    // The question names the product by its description, not by its key, so AAA is expected here
    // and not P2.
    EXPECT_EQ(m_mensajes.last().text, u"Desea borrar el producto AAA"_s);
    EXPECT_EQ(cuenta(u"Select Count(*) From PRODUCTOS Where CLAVE = 'P2'"_s), 0);
    EXPECT_EQ(cuenta(u"Select Count(*) From MAT_PROD Where CLAVE = 'P2'"_s), 0);
    EXPECT_EQ(cuenta(u"Select Count(*) From PROMOCIONES Where CLAVE = 'P2'"_s), 0);
}

// RDB$DATABASE holds exactly one row, so each Select yields one product and the Union All inserts
// the three in a single statement. The two cases then cover the check box unticked, stored as N,
// and ticked, stored as S.
TEST_F(TFCatalogosTest, MaterialAddedStoresItsFactorEitherWay)
{
    // A product on sale and two storable materials for it.
    s_db->cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                         "Select 'P1', 'AAA', 5, 'N', 'S' From RDB$DATABASE Union All "
                         "Select 'M1', 'LIMON', 1, 'S', 'N' From RDB$DATABASE Union All "
                         "Select 'M2', 'SAL', 1, 'S', 'N' From RDB$DATABASE"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ASSERT_TRUE(ventana.QryProductos().locate(u"CLAVE"_s, { u"P1"_s }));
    QApplication::processEvents();
    // Each case uses its own material, so the query by product and material below finds exactly
    // one row in each round.
    const struct
    {
        QString materia;
        bool factor;
        QString guardado;
    } casos[] = { { u"M1"_s, false, u"N"_s }, { u"M2"_s, true, u"S"_s } };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.materia.toStdString());
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Materias, false));
        auto *materia = d->findChild<QComboBox *>(u"materia"_s);
        // The entry is chosen by the key kept as its data, so the test does not depend on the text
        // the box shows.
        materia->setCurrentIndex(materia->findData(c.materia));
        d->findChild<Gui::MoneyEdit *>(u"cantidad"_s)->setValue(Fb::Decimal::fromInt(2));
        d->findChild<QCheckBox *>(u"factor"_s)->setChecked(c.factor);
        acepta(*d);
        // When a save is refused the messages shown so far are printed, which tells why.
        EXPECT_EQ(d->result(), QDialog::Accepted) << m_mensajes.texts().join(u'\n').toStdString();
        const Fb::RowSet r = s_db->cata().select(
            u"Select FACTOR From MAT_PROD Where CLAVE = 'P1' And CLAVE_PROD = :M"_s, { { u"M"_s, c.materia } });
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.value(0, u"FACTOR"_s).toString(), c.guardado);
    }
}

// Two rules apply to a promotion: its hours may not overlap another one of the product on a shared
// weekday, and product plus starting hour must be unique whatever the weekdays.
TEST_F(TFCatalogosTest, PromotionsOnOtherWeekdaysAtTheSameHours)
{
    s_db->cata().execute(
        u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('P1', 'AAA', 5, 'N', 'S')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ASSERT_TRUE(ventana.QryProductos().locate(u"CLAVE"_s, { u"P1"_s }));
    QApplication::processEvents();
    // Builds and fills a fresh dialog on each call, with the end fixed at 16:00 and the price at
    // 3, and returns whether it was accepted. A refused dialog is destroyed on return together
    // with its input, so one attempt does not affect the next.
    const auto agrega = [&](const std::vector<int> &dias, QTime inicio = QTime(14, 0)) {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Promociones, false));
        d->findChild<QTimeEdit *>(u"horaInicial"_s)->setTime(inicio);
        d->findChild<QTimeEdit *>(u"horaFinal"_s)->setTime(QTime(16, 0));
        d->findChild<Gui::MoneyEdit *>(u"precio"_s)->setValue(Fb::Decimal::fromInt(3));
        for (int dia : dias)
            d->findChild<QCheckBox *>(u"dia%1"_s.arg(dia))->setChecked(true);
        acepta(*d);
        return d->result() == QDialog::Accepted;
    };
    EXPECT_TRUE(agrega({ 1, 2, 3, 4, 5 }));
    // No condition is needed because this is the only promotion so far. Each ticked weekday adds
    // its digit to the text.
    EXPECT_EQ(s_db->cata().selectValue(u"Select DIAS_APLICA From PROMOCIONES"_s).toString(), u"12345"_s);
    // Clears the record of messages so that the next check cannot be satisfied by one from an
    // earlier step.
    m_mensajes.clearEntries();
    // Same hours on a weekday it already has: refused (the key test would not say why).
    EXPECT_FALSE(agrega({ 5 }));
    EXPECT_TRUE(m_mensajes.shown(u"La hora inicial o final ya esta incluida en el periodo 14:00 a las 16:00"_s));
    // The weekend at the same hours collides with nothing, but the key (product, start) is taken.
    m_mensajes.clearEntries();
    EXPECT_FALSE(agrega({ 6, 7 }));
    EXPECT_TRUE(m_mensajes.shown(u"Ya existe una hora inicial 14:00"_s));
    // Enclosing the weekday promotion, on the weekend only: accepted.
    EXPECT_TRUE(agrega({ 6, 7 }, QTime(13, 0)));
    // 13:00 to 16:00 encloses the stored 14:00 to 16:00, but days 6 and 7 share nothing with 12345
    // and the start is new, so both rules are met. The digits are stored as 76, not in ascending
    // order, so code that reads them should look for single digits and not compare the whole text.
    EXPECT_EQ(cuenta(u"Select Count(*) From PROMOCIONES Where HORA_INI = 1300 And DIAS_APLICA = '76'"_s), 1);
}

// Covers three kinds of controller. Relay boards and plugs share the table CTRL_LUCES, which is
// why they compete for the same table number, while the serial map is kept in the settings store.
TEST_F(TFCatalogosTest, LightControllers)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    // Relay board: an address out of range is refused, one written with blanks is stored normalised.
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Sainsmart, false));
        d->findChild<QSpinBox *>(u"mesa"_s)->setValue(3);
        // The last part, 256, is one above the highest value an IPv4 part can have. The corrected
        // address goes into the same dialog, which the refusal left open to further input.
        d->findChild<QLineEdit *>(u"ip"_s)->setText(u"10.0.0.256"_s);
        acepta(*d);
        EXPECT_NE(d->result(), QDialog::Accepted);
        d->findChild<QLineEdit *>(u"ip"_s)->setText(u"10 .0 .0 .25"_s);
        acepta(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(s_db->cata().selectValue(u"Select IP From CTRL_LUCES Where MESA = 3"_s).toString(), u"10.0.0.25"_s);
    // A plug for the same table is refused: one controller row per table.
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Wifi, false));
        d->findChild<QSpinBox *>(u"mesa"_s)->setValue(3);
        d->findChild<QLineEdit *>(u"id"_s)->setText(u"plug"_s);
        d->findChild<QLineEdit *>(u"key"_s)->setText(u"k-1"_s);
        acepta(*d);
        EXPECT_TRUE(m_mensajes.shown(u"Ya existe un control de luces automatico para la mesa 3"_s));
        EXPECT_EQ(d->findChild<QLineEdit *>(u"key"_s)->echoMode(), QLineEdit::Password);
        // The fields already filled in are kept after the refusal; moving to table 4, which has no
        // controller, is enough to save the plug.
        d->findChild<QSpinBox *>(u"mesa"_s)->setValue(4);
        acepta(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    // The key never shows in clear in the grid.
    const QModelIndex celda = ventana.panel(Catalogo::Wifi)->grid()->model()->index(0, 2);
    EXPECT_EQ(celda.data().toString(), u"***"_s);

    // Serial map: a port is required; the entry lands in the settings value.
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Arduino, false));
        d->findChild<QSpinBox *>(u"mesa"_s)->setValue(5);
        auto *puerto = d->findChild<QComboBox *>(u"puerto"_s);
        // Clears whatever port was preselected, so the result does not depend on the serial ports
        // of the machine running the test.
        puerto->setCurrentIndex(-1);
        acepta(*d);
        EXPECT_TRUE(m_mensajes.shown(u"Seleccione el puerto serial"_s));
        // The entry has to be added first: in a box that is not editable, setCurrentText only
        // selects text that is already in the list.
        puerto->addItem(u"Com12"_s);
        puerto->setCurrentText(u"Com12"_s);
        d->findChild<QSpinBox *>(u"pin"_s)->setValue(7);
        acepta(*d);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    // The entry is written as table, port and pin, each followed by a bar, so table 5 on Com12
    // with pin 7 becomes 5|Com12|7|.
    EXPECT_EQ(m_store->readString(u"Zorvel"_s, u"ControlLuces"_s), u"5|Com12|7|"_s);
    // The same port and pin, typed in another case, for another table.
    {
        std::unique_ptr<DialogoCatalogo> d(ventana.creaDialogo(Catalogo::Arduino, false));
        d->findChild<QSpinBox *>(u"mesa"_s)->setValue(6);
        auto *puerto = d->findChild<QComboBox *>(u"puerto"_s);
        // Differs from the stored Com12 only in case. Table 6 is free, so the refusal comes from
        // the pair of port and pin alone, compared without regard to case.
        puerto->addItem(u"COM12"_s);
        puerto->setCurrentText(u"COM12"_s);
        d->findChild<QSpinBox *>(u"pin"_s)->setValue(7);
        acepta(*d);
        EXPECT_TRUE(m_mensajes.shown(u"Ya existe una mesa con el puerto serial COM12 y pin 7"_s));
    }
    m_mensajes.answer(Gui::Button::Abort);
    ventana.borrar(Catalogo::Arduino);
    // Qt treats a null and an empty string as equal, so this holds whether the entry was removed
    // or left blank.
    EXPECT_EQ(m_store->readString(u"Zorvel"_s, u"ControlLuces"_s), QString());
}

// The search topics are numbered: 0 looks for the beginning of the name, 1 for the key and 2 for
// the points ID.
TEST_F(TFCatalogosTest, SearchFindsByBeginningAndKey)
{
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE, ID_PUNTOS) Values (8, 'MARIA', 'X9')"_s);
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (9, 'MARTA')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ventana.muestra(Catalogo::Clientes);
    PanelCatalogo *panel = ventana.panel(Catalogo::Clientes);
    // The text mar begins both MARIA and MARTA; starting from MARTA, the search is expected to
    // remain on her, and the lower case must not matter. Key 8 and ID X9 both have to move the
    // list to MARIA.
    const struct
    {
        int tema;
        QString texto;
        std::int64_t clave;
    } cases[] = { { 0, u"MART"_s, 9 }, { 0, u"mar"_s, 9 }, { 1, u"8"_s, 8 }, { 2, u"X9"_s, 8 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texto.toStdString());
        // Every case starts again from customer 9, so its result does not hang on where the
        // previous search ended.
        ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 9 }));
        // Queues the topic and the text that the search will ask for, so it must come before
        // buscar.
        m_mensajes.answerGuide(c.tema, c.texto);
        panel->buscar();
        EXPECT_EQ(ventana.QryClientes().value(u"CLAVE"_s).toInt(), c.clave);
    }
}

// The list is read in pages, and a search has to reach rows not yet read without loading
// everything before them. Order and uniqueness are checked again after each move.
TEST_F(TFCatalogosTest, ManyProductsAreReadAPageAtATimeAndFoundByDescriptionOrKey)
{
    constexpr int total = 1200;
    // Descriptions "ARTICULO 0000".."ARTICULO 1199", keys in the reverse order; two without one.
    s_db->cata().execute(u"Execute Block As Declare I Integer = 0; Begin While (I < %1) Do Begin "
                         "Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                         "('K' || Lpad(%1 - :I, 4, '0'), 'ARTICULO ' || Lpad(:I, 4, '0'), 10, 'S', 'S'); "
                         "I = I + 1; End End"_s.arg(total));
    // Two products without a description tie on the first sort field, so only the key can settle
    // their order: SIN1 before SIN2.
    s_db->cata().execute(u"Insert Into PRODUCTOS (CLAVE, PRECIO) Values ('SIN1', 1)"_s);
    s_db->cata().execute(u"Insert Into PRODUCTOS (CLAVE, PRECIO) Values ('SIN2', 1)"_s);
    s_db->cata().execute(u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD, FACTOR) "
                         "Values ('K0001', 'K1200', 2, 'N')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.resize(900, 600);
    ventana.show();
    // How many rows get read depends on what the view can show, so the window is given a fixed
    // size and must be on screen before anything is counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    Fb::Dataset &productos = ventana.QryProductos();
    // Counted in the table and not worked out from total, because the two products above and those
    // that SetUp keeps are in it too.
    const int todos = static_cast<int>(cuenta(u"Select Count(*) From PRODUCTOS"_s));
    const auto enOrden = [&] {
        // Without a description first, then by description.
        std::vector<std::pair<QString, QString>> vistos;
        for (int r = 0; r < productos.recordCount(); ++r)
            vistos.emplace_back(
                productos.valueAt(r, u"DESCRIPCION"_s).toString(), productos.valueAt(r, u"CLAVE"_s).toString());
        // A sorted list may still hold equal neighbours, so adjacent_find is needed as well: a row
        // read twice where two pages meet would be sorted but repeated. Pairs compare by
        // description first and by key on a tie, and a null description becomes an empty string,
        // which sorts first.
        return std::is_sorted(vistos.begin(), vistos.end())
            && std::adjacent_find(vistos.begin(), vistos.end()) == vistos.end();
    };
    const int primera = productos.recordCount();
    EXPECT_LT(primera, todos) << "opening reads a page, not every product";
    EXPECT_TRUE(enOrden());
    EXPECT_EQ(productos.valueAt(0, u"CLAVE"_s).toString(), u"SIN1"_s);

    QTableView *grid = ventana.panel(Catalogo::Productos)->grid();
    grid->scrollToBottom();
    // Runs the event loop for a moment so that the read caused by scrolling can take place before
    // the rows are counted.
    QTest::qWait(50);
    EXPECT_GT(productos.recordCount(), primera) << "scrolling to the end reads more";
    EXPECT_TRUE(enOrden()) << "the next page follows on, ties and all";

    struct Caso
    {
        const char *nombre;
        int tema;
        QString texto;
        QString clave;
    };
    // The order of the cases matters, since each search starts where the last one ended. ARTICULO
    // 09 first matches ARTICULO 0900, whose key is 1200 - 900 = K0300. K0002 lies almost at the
    // end. ZZZ matches nothing, so the list stays on K0002, and the last case jumps all the way
    // back to ARTICULO 0000.
    const Caso casos[] = {
        { "description not read yet", 0, u"ARTICULO 09"_s, u"K0300"_s },
        { "key far below", 1, u"K0002"_s, u"K0002"_s },
        { "description nobody has: stays", 0, u"ZZZ"_s, u"K0002"_s },
        { "first description, back at the top", 0, u"ARTICULO 0000"_s, u"K1200"_s },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_mensajes.answerGuide(caso.tema, caso.texto);
        ventana.panel(Catalogo::Productos)->buscar();
        EXPECT_EQ(productos.value(u"CLAVE"_s).toString(), caso.clave);
        // Even after a jump to the far end fewer rows are loaded than exist, so the search did not
        // get there by reading the whole list.
        EXPECT_LT(productos.recordCount(), todos);
        EXPECT_TRUE(enOrden());
    }

    // The material's description comes from its own statement.
    m_mensajes.answerGuide(1, u"K0001"_s);
    // K0001 is the last of the numbered products by description, while its material K1200 is the
    // first. The two are at opposite ends of the list, so the material's description cannot be
    // expected among the product rows loaded here.
    ventana.panel(Catalogo::Productos)->buscar();
    ASSERT_EQ(productos.value(u"CLAVE"_s).toString(), u"K0001"_s);
    ASSERT_EQ(ventana.QryMat_Prod().recordCount(), 1);
    EXPECT_EQ(ventana.QryMat_Prod().value(u"Des_Prod"_s).toString(), u"ARTICULO 0000"_s);
}

// Opening the window must read only the products and their details. The other lists stay closed
// until their tab is shown, and a detail hidden at the time is read for the current product once
// it appears.
TEST_F(TFCatalogosTest, EachTabReadsItsListWhenItFirstShows)
{
    s_db->cata().execute(u"Insert Into MESEROS (CLAVE, NOMBRE) Values (3, 'ANA')"_s);
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE) Values (5, 'LUIS')"_s);
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE, ANFITRION) Values (6, 'EVA', 5)"_s);
    // Adjacent literals with no comma between them join into one statement. A comma added at such
    // a break would run two halves of an Insert separately.
    for (const char16_t *sql :
        { u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('P1', 'AAA', 5, 'N', 'S')",
            u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('P2', 'BBB', 5, 'N', 'S')",
            u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('M1', 'ZZZ', 1, 'S', 'N')",
            u"Insert Into MAT_PROD (CLAVE, CLAVE_PROD, CANTIDAD) Values ('P1', 'M1', 2)",
            u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DIAS_APLICA) Values ('P1', 900, 1000, 4, "
            u"'1')",
            u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DIAS_APLICA) Values ('P2', 800, 900, 4, '1')",
            u"Insert Into PROMOCIONES (CLAVE, HORA_INI, HORA_FIN, PRECIO, DIAS_APLICA) Values ('P2', 900, 1000, 4, "
            u"'1')" })
        s_db->cata().execute(QString::fromUtf16(sql));
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    QApplication::processEvents();
    EXPECT_TRUE(ventana.QryProductos().isOpen());
    for (Fb::Dataset *d :
        { &ventana.QryMeseros(), &ventana.QryCajeros(), &ventana.QryFormas_Pago(), &ventana.QryClientes(),
            &ventana.QryClientes2(), &ventana.QryPrecio_Hora(), &ventana.QrySainsmart(), &ventana.QryCtrl_luces() })
        EXPECT_FALSE(d->isOpen()) << d->objectName().toStdString() << " read before its tab showed";

    // The next tab by the keyboard, as a user switches: its rows show at once.
    QTest::keyClick(ventana.pestanas(), Qt::Key_Tab, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(ventana.pestanas()->tabText(ventana.pestanas()->currentIndex()), u"Meseros"_s);
    // Looks at the model the grid shows and not at the dataset, so an open list that never reached
    // the screen would fail here.
    QAbstractItemModel *meseros = ventana.panel(Catalogo::Meseros)->grid()->model();
    ASSERT_EQ(meseros->rowCount(), 1);
    EXPECT_EQ(meseros->index(0, 1).data().toString(), u"ANA"_s);
    // Customers show their host's name, from the list read with them.
    ventana.muestra(Catalogo::Clientes);
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 6 }));
    EXPECT_EQ(ventana.QryClientes().value(u"Des_Anfitrion"_s).toString(), u"LUIS"_s);
    ventana.muestra(Catalogo::Productos);

    // The shown detail follows the product; the hidden one is read for it when its tab shows.
    Fb::Dataset &productos = ventana.QryProductos();
    // The details differ in number so that a count tells which product was read: P1 has one
    // material and one promotion, P2 has no material and two promotions.
    ASSERT_TRUE(productos.locate(u"CLAVE"_s, { u"P1"_s }));
    EXPECT_EQ(ventana.QryMat_Prod().recordCount(), 1);
    ASSERT_TRUE(productos.locate(u"CLAVE"_s, { u"P2"_s }));
    EXPECT_EQ(ventana.QryMat_Prod().recordCount(), 0);
    // Promotions were hidden while the list moved from P1 to P2, so finding two shows they were
    // read for the product that is current now.
    ventana.muestra(Catalogo::Promociones);
    EXPECT_EQ(ventana.QryPromociones().recordCount(), 2);
    ASSERT_TRUE(productos.locate(u"CLAVE"_s, { u"P1"_s }));
    EXPECT_EQ(ventana.QryPromociones().recordCount(), 1);
    ventana.muestra(Catalogo::Materias);
    // Materials were last seen empty for P2 and were hidden when the list went back to P1. One row
    // here proves they were read again on being shown.
    ASSERT_EQ(ventana.QryMat_Prod().recordCount(), 1);
    EXPECT_EQ(ventana.QryMat_Prod().value(u"CLAVE_PROD"_s).toString(), u"M1"_s);
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
}

TEST_F(TFCatalogosTest, ColumnsWidenForALongerTextOnScreenAfterARefresh)
{
    s_db->cata().execute(
        u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values ('P1', 'AAA', 5, 'N', 'S')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    PanelCatalogo *panel = ventana.panel(Catalogo::Productos);
    QTableView *grid = panel->grid();
    // Position of the description in the grid; it must follow any change to the order of the
    // columns.
    constexpr int descripcion = 2;
    const QString larga = u"REFRESCO DE COLA EN BOTELLA DE VIDRIO RETORNABLE"_s;
    const int antes = grid->columnWidth(descripcion);
    // Makes sure the long text does not fit yet. If it did, the final check would pass without the
    // column having grown.
    ASSERT_LT(antes, grid->fontMetrics().horizontalAdvance(larga));
    // Changes the row behind the window's back, so the new text can reach the grid only through
    // the refresh button.
    s_db->cata().execute(u"Update PRODUCTOS Set DESCRIPCION = '%1' Where CLAVE = 'P1'"_s.arg(larga));
    panel->refrescarButton()->click();
    QApplication::processEvents();
    EXPECT_GE(grid->columnWidth(descripcion), grid->fontMetrics().horizontalAdvance(larga));
}

// The connection is cut between two pages. The user must get one clear message, and the rows
// already read must stay on screen.
TEST_F(TFCatalogosTest, APageLostWithTheConnectionIsToldInSpanish)
{
    // The window on an attachment of its own, which the server then ends.
    std::unique_ptr<Fb::Connection> propia = s_db->connectCata();
    // A copy that differs only in the catalogue connection, so messages still reach the fixture's
    // double. Ending the shared connection instead would break the tests that follow. The private
    // one is declared before the window and therefore outlives it.
    Services services = m_services;
    services.cataFIB = propia.get();
    s_db->cata().execute(u"Execute Block As Declare I Integer = 0; Begin While (I < 300) Do Begin "
                         "Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) Values "
                         "('K' || Lpad(:I, 4, '0'), 'ARTICULO ' || Lpad(:I, 4, '0'), 10, 'S', 'S'); "
                         "I = I + 1; End End"_s);
    TFCatalogos ventana(nullptr, services);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    const int leidos = ventana.QryProductos().recordCount();
    // There must be rows left to read, or scrolling to the end would not go to the server and the
    // lost connection would go unnoticed.
    ASSERT_LT(leidos, 300);
    // Asked through the window's own connection, since Current_Connection gives the number of the
    // attachment that runs the query.
    const Fb::Value conexion = propia->selectValue(u"Select Current_Connection From RDB$DATABASE"_s);
    // In Firebird, deleting a row of MON$ATTACHMENTS ends that attachment. This is done from a
    // separate owner connection that lives only for this statement.
    s_db->connectCataAsOwner()->execute(
        u"Delete From MON$ATTACHMENTS Where MON$ATTACHMENT_ID = :ID"_s, { { u"ID"_s, conexion } });

    ventana.panel(Catalogo::Productos)->grid()->scrollToBottom();
    QTest::qWait(50);
    // The whole list is compared, so a view that asks for more rows again during the wait must not
    // produce a second message.
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No se pudo leer el catálogo de productos: se perdió la conexión con el servidor de la base "
                      u"de datos o no responde."_s });
    EXPECT_EQ(m_mensajes.last().icon, Gui::Icon::Error);
    EXPECT_EQ(ventana.QryProductos().recordCount(), leidos);
}
