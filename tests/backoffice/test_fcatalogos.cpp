/*
 * Drives the catalogue window and its dialogs the way a user at the keyboard would, then checks
 * the two databases, the messages shown and the position of the window's datasets. The fixture
 * builds the databases once for the suite, and before a test runs it deletes the rows earlier ones
 * left. It also hands the window a Services of plain pointers to objects the fixture owns. Dialogs
 * are reached in two ways: through the grid, where a modal loop runs, or through
 * CreaDialogoCatalogo, where the test shows the dialog itself and calls acepta().
 */
#include "backoffice/fcatalogos.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/settings/store.h"
#include "platform/ui/moneyedit.h"
#include "core/ventanacatalogo.h"
#include "backoffice/dialogoscatalogos.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;
using Catalogo = TFCatalogos::Catalogo;

class TFCatalogosTest : public testing::Test
{
protected:
    // The databases are shared by the tests of the suite, so rows written by one test are still
    // there for the next until SetUp deletes them.
    static void SetUpTestSuite() { s_db = std::make_unique<::Test::TestDatabases>(); }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // A fatal assertion in SetUp makes the framework skip the test body, so the dereferences
        // of s_db below and in the tests are not reached without databases.
        ASSERT_TRUE(s_db) << "no test databases";
        ASSERT_TRUE(m_dir.isValid());
        // Products whose key starts with TIEMPO and customer 0 survive the cleaning. MESAS = 12 is
        // what the price band test relies on when it counts 13 entries in its table list.
        for (const char16_t *sql : { u"Delete From MAT_PROD", u"Delete From PROMOCIONES",
                 u"Delete From PRODUCTOS Where CLAVE Not Starting 'TIEMPO'", u"Delete From MESEROS",
                 u"Delete From CLIENTES Where CLAVE <> 0", u"Delete From PRECIO_HORA", u"Delete From CTRL_LUCES",
                 u"Update PARAMETROS Set CAJA_ABIERTA = 'N', MESAS = 12" })
            s_db->cata().execute(QString::fromUtf16(sql));
        // Stock rows live in the second database, so deleting the products does not clear them. A
        // REFRESCO row left here would spoil the count of 1 in the test that adds a product.
        s_db->datos().execute(u"Delete From INVENTARIO"_s);
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_valores.gNumDecimales = 2;
        m_valores.gFormatoMoneda = u"$,0.00"_s;
        // Services gets bare pointers. They stay valid because the windows are locals of the test
        // bodies and are gone before the fixture's members.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.settings = m_store.get();
    }

    std::int64_t cuenta(const QString &sql) { return s_db->cata().selectValue(sql).toInt(); }

    static void pulsa(QWidget *w, Qt::Key tecla)
    {
        QTest::keyClick(w, tecla);
        // Lets posted events run, so that focus changes and enabled states have settled before the
        // next check.
        QApplication::processEvents();
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the store goes while its folder still
    // exists.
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
    ASSERT_EQ(ventana.pestanas()->count(), 9);
    EXPECT_EQ(ventana.pestanas()->tabText(0), u"Productos"_s);
    EXPECT_EQ(ventana.pestanas()->currentIndex(), 0);
    ventana.muestra(Catalogo::Clientes);
    EXPECT_EQ(ventana.pestanas()->tabText(ventana.pestanas()->currentIndex()), u"Clientes"_s);
    EXPECT_TRUE(ventana.panel(Catalogo::Clientes)->isVisible());
    ventana.muestra(Catalogo::Wifi);
    EXPECT_EQ(ventana.pestanas()->tabText(ventana.pestanas()->currentIndex()),
        u"Control de luces automatico (Contacto wifi)"_s);
    // The printing button is there but waits for the reports.
    ASSERT_NE(ventana.panel(Catalogo::Productos)->imprimirButton(), nullptr);
    EXPECT_FALSE(ventana.panel(Catalogo::Productos)->imprimirButton()->isEnabled());
}

TEST_F(TFCatalogosTest, ProductAddedWithTheKeyboardOnly)
{
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    QTableView *grid = ventana.panel(Catalogo::Productos)->grid();
    grid->setFocus();
    // An ASSERT inside the lambda leaves only the lambda, not the test. This flag lets the test
    // body tell whether the dialog was found.
    bool visto = false;
    // Must be armed before Insert is pressed, because the modal dialog keeps that call from
    // returning until it closes. The timer fires inside the dialog's own event loop, while the
    // locals captured by reference are still alive.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<DialogoCatalogo *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        visto = true;
        auto *clave = d->findChild<QLineEdit *>(u"clave"_s);
        EXPECT_EQ(d->focusWidget(), clave);
        EXPECT_FALSE(d->findChild<QLineEdit *>(u"descripcion"_s)->isEnabled());
        QTest::keyClicks(clave, u"REFRESCO"_s);
        // Typing the whole key does not move the focus; it takes Enter to leave the field.
        EXPECT_EQ(d->focusWidget(), clave);
        pulsa(clave, Qt::Key_Return);
        QWidget *foco = d->focusWidget();
        EXPECT_EQ(foco, d->findChild<QLineEdit *>(u"codigo"_s));
        pulsa(foco, Qt::Key_Tab);
        // From here the keys go to whatever has the focus. The DESCRIPCION and PRECIO checks at
        // the end thus also prove the order of the fields.
        QTest::keyClicks(d->focusWidget(), u"Refresco de cola"_s);
        pulsa(d->focusWidget(), Qt::Key_Return);
        QTest::keyClicks(d->focusWidget(), u"25"_s);
        // Through the check boxes to the button, and Enter presses it.
        for (int i = 0; i < 4 && d->focusWidget() != d->aceptarButton(); ++i)
            pulsa(d->focusWidget(), Qt::Key_Return);
        // The loop above sends Enter at most four times, so a field added before the button can
        // make this fail.
        EXPECT_EQ(d->focusWidget(), d->aceptarButton());
        pulsa(d->focusWidget(), Qt::Key_Return);
        // Closes a dialog that refused to save, so the modal loop ends and the test fails on its
        // checks instead of hanging.
        if (d->isVisible())
            d->reject();
    });
    pulsa(grid, Qt::Key_Insert);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
    const Fb::RowSet fila = s_db->cata().select(u"Select * From PRODUCTOS Where CLAVE = 'REFRESCO'"_s);
    ASSERT_EQ(fila.size(), 1);
    EXPECT_EQ(fila.value(0, u"DESCRIPCION"_s).toString(), u"Refresco de cola"_s);
    EXPECT_EQ(fila.value(0, u"PRECIO"_s).toDecimal(), Fb::Decimal::fromInt(25));
    // The test makes no choice in the check boxes, it just passes through them, so S is what a new
    // product gets by default.
    EXPECT_EQ(fila.value(0, u"ALMACENABLE"_s).toString(), u"S"_s);
    // Storable: its stock row.
    EXPECT_EQ(s_db->datos().selectValue(u"Select Count(*) From INVENTARIO Where CLAVE = 'REFRESCO'"_s).toInt(), 1);
    // After the insert the window's dataset stands on the new row.
    EXPECT_EQ(ventana.QryProductos().value(u"CLAVE"_s).toString(), u"REFRESCO"_s);
}

TEST_F(TFCatalogosTest, TakenKeyKeepsTheFocusOnTheKey)
{
    s_db->cata().execute(u"Insert Into MESEROS (CLAVE, NOMBRE) Values (41, 'ANA')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    // The last argument is false for a new record and true to modify the current one. The dialog
    // is declared after the window, so it is destroyed first.
    std::unique_ptr<DialogoCatalogo> d(CreaDialogoCatalogo(ventana, Catalogo::Meseros, false));
    d->show();
    QApplication::processEvents();
    auto *clave = d->findChild<QSpinBox *>(u"clave"_s);
    // With 41 as the one key in the table, the dialog proposes 42.
    EXPECT_EQ(clave->value(), 42);
    clave->setValue(41);
    // Leaving the key field is what checks the key. A taken key leaves the other fields disabled
    // until a free one is entered.
    pulsa(clave, Qt::Key_Tab);
    EXPECT_TRUE(m_mensajes.shown(u"Ya existe un mesero con clave 41"_s));
    EXPECT_FALSE(d->findChild<QLineEdit *>(u"nombre"_s)->isEnabled());
    clave->setValue(42);
    pulsa(clave, Qt::Key_Tab);
    EXPECT_TRUE(d->findChild<QLineEdit *>(u"nombre"_s)->isEnabled());
}

TEST_F(TFCatalogosTest, CustomerIdKeptWhenTabbedThroughAndComparedTrimmed)
{
    s_db->cata().execute(u"Insert Into CLIENTES (CLAVE, NOMBRE, ID_PUNTOS) Values (5, 'LUIS', 'ABC1')"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    ventana.muestra(Catalogo::Clientes);
    // The modify dialog takes the row the window's dataset stands on, so the customer has to be
    // located first.
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 5 }));
    std::unique_ptr<DialogoCatalogo> d(CreaDialogoCatalogo(ventana, Catalogo::Clientes, true));
    d->show();
    QApplication::processEvents();
    auto *id = d->findChild<QLineEdit *>(u"idPuntos"_s);
    auto *confirma = d->findChild<QLineEdit *>(u"confirmaIdPuntos"_s);
    id->setFocus();
    // Leaving the ID unchanged fills in its confirmation, so a user who edits only the name is not
    // asked to type it again.
    pulsa(id, Qt::Key_Tab);
    EXPECT_EQ(confirma->text(), u"ABC1"_s);
    auto *nombre = d->findChild<QLineEdit *>(u"nombre"_s);
    QTest::keyClicks(nombre, u"X"_s);
    // The blanks around the ID must not count as a difference when the two fields are compared.
    confirma->setText(u" ABC1 "_s);
    d->acepta();
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(s_db->cata().selectValue(u"Select NOMBRE From CLIENTES Where CLAVE = 5"_s).toString(), u"LUISX"_s);

    // A changed ID must be confirmed again.
    ASSERT_TRUE(ventana.QryClientes().locate(u"CLAVE"_s, { 5 }));
    std::unique_ptr<DialogoCatalogo> e(CreaDialogoCatalogo(ventana, Catalogo::Clientes, true));
    e->show();
    QApplication::processEvents();
    auto *id2 = e->findChild<QLineEdit *>(u"idPuntos"_s);
    id2->setFocus();
    // The 9 lands after the stored ABC1, which gives the ABC19 named in the message below. Leaving
    // the field with a changed ID empties the confirmation.
    QTest::keyClicks(id2, u"9"_s);
    pulsa(id2, Qt::Key_Tab);
    EXPECT_TRUE(e->findChild<QLineEdit *>(u"confirmaIdPuntos"_s)->text().isEmpty());
    e->acepta();
    EXPECT_TRUE(m_mensajes.shown(u"Confirme el ID puntos ABC19"_s));
}

TEST_F(TFCatalogosTest, BandsRefuseOverlapsAndKeepTheirKeyChange)
{
    // Hours are stored as hour times 100 plus minutes: 1000 is 10:00, and the 9:00 set further
    // down is looked up as 900.
    s_db->cata().execute(
        u"Insert Into PRECIO_HORA (TIPO_MESA, MESA, HORA_INI, HORA_FIN, PRECIO) Values ('1', 0, 1000, 1200, 50)"_s);
    TFCatalogos ventana(nullptr, m_services);
    ventana.show();
    std::unique_ptr<DialogoCatalogo> d(CreaDialogoCatalogo(ventana, Catalogo::PrecioHora, false));
    d->show();
    QApplication::processEvents();
    // Twelve tables, all billiard: "0" and 1 to 12.
    EXPECT_EQ(d->findChild<QComboBox *>(u"mesa"_s)->count(), 13);
    // The new band, 8:00 to 20:00, encloses the stored 10:00 to 12:00. Neither of its ends falls
    // inside the stored band, so looking at the new ends alone would miss this overlap.
    d->findChild<QTimeEdit *>(u"horaInicial"_s)->setTime(QTime(8, 0));
    d->findChild<QTimeEdit *>(u"horaFinal"_s)->setTime(QTime(20, 0));
    d->findChild<Gui::MoneyEdit *>(u"precio"_s)->setValue(Fb::Decimal::fromInt(40));
    // The fields were set by code and the key was not left with the keyboard, so the panel is
    // enabled by hand before accepting.
    d->habilitaPanel(true);
    d->acepta();
    EXPECT_TRUE(m_mensajes.shown(u"La hora inicial o final ya esta incluida en el periodo 10:00 a las 12:00"_s))
        << m_mensajes.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(cuenta(u"Select Count(*) From PRECIO_HORA"_s), 1);

    // Modify: the band's own start moved, nothing else in the way.
    std::unique_ptr<DialogoCatalogo> m(CreaDialogoCatalogo(ventana, Catalogo::PrecioHora, true));
    m->show();
    // The moved band, 9:00 to 12:00, overlaps its own stored version, which must not count as a
    // conflict.
    m->findChild<QTimeEdit *>(u"horaInicial"_s)->setTime(QTime(9, 0));
    m->acepta();
    EXPECT_EQ(cuenta(u"Select Count(*) From PRECIO_HORA Where HORA_INI = 900 And HORA_FIN = 1200"_s), 1);
}
