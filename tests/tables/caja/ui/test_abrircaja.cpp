/*
 * Drives the dialog that opens the cash without showing it: the tests find its controls by object
 * name, set them, click, and check the parameter row and the messages given. The suite shares one
 * database with two cashiers, and each test begins with the cash closed. Messages go to a scripted
 * object, so a refusal can be read as text instead of waiting for a user.
 */
#include "tables/caja/ui/abrircaja.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/ui/moneyedit.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

class TFAbrircajaTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        // The keys run against the order of the names: sorted by name, ANDRES PONCE (2) is row 0
        // and LAURA MENDEZ (1) is row 1. A test can thus tell a stored key from a row number.
        s_db->cata().execute(u"Insert Into Cajeros (CLAVE, NOMBRE) Values (1, 'LAURA MENDEZ')"_s);
        s_db->cata().execute(u"Insert Into Cajeros (CLAVE, NOMBRE) Values (2, 'ANDRES PONCE')"_s);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_db) << "no test databases";
        s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N', EFECTIVO = 0, CAJERO = Null"_s);
        m_valores.gNumDecimales = 2;
        // Services holds plain pointers to the shared connections and to members of this fixture,
        // so a dialog must not outlive the test that creates it.
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
    }

    Fb::RowSet parametros() const
    {
        return s_db->cata().select(u"Select EFECTIVO, CAJERO, CAJA_ABIERTA From Parametros"_s);
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    Services m_services;
};

std::unique_ptr<::Test::TestDatabases> TFAbrircajaTest::s_db;

TEST_F(TFAbrircajaTest, OpensTheCashWithTheChosenCashierAndFloat)
{
    TFAbrircaja dialogo(nullptr, m_services);
    EXPECT_EQ(dialogo.windowTitle(), u"Abrir caja"_s);
    auto *cajero = dialogo.findChild<QComboBox *>(u"cajeroComboBox"_s);
    auto *efectivo = dialogo.findChild<Gui::MoneyEdit *>(u"efectivoEdit"_s);
    auto *abrir = dialogo.findChild<QPushButton *>(u"abrirCajaButton"_s);
    // Stops here if a control was renamed, because findChild gives null and the lines below use
    // the pointers.
    ASSERT_TRUE(cajero && efectivo && abrir);
    EXPECT_TRUE(abrir->isDefault());
    ASSERT_EQ(cajero->count(), 2);
    EXPECT_EQ(cajero->itemText(0), u"ANDRES PONCE"_s) << "listed by name";

    cajero->setCurrentIndex(0);
    efectivo->setValue(Fb::money(50075));
    abrir->click();

    EXPECT_TRUE(m_mensajes.entries().isEmpty());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const Fb::RowSet p = parametros();
    EXPECT_EQ(p.value(0, u"CAJA_ABIERTA"_s).toString(), u"S"_s);
    // Row 0 was chosen, so 2 is the cashier's key and not the position in the list.
    EXPECT_EQ(p.value(0, u"CAJERO"_s).toInt(), 2);
    EXPECT_EQ(p.value(0, u"EFECTIVO"_s).toMoney(), Fb::money(50075));
}

TEST_F(TFAbrircajaTest, RefusalsLeaveTheParametersAsTheyWere)
{
    struct Caso
    {
        const char *nombre;
        int cajero; // combo row, -1 none
        std::int64_t centavos;
        bool abiertaEnOtraEstacion;
        const char16_t *mensaje;
    };
    const Caso casos[] = {
        { "no cashier chosen", -1, 10000, false, u"Seleccione el cajero" },
        { "negative float", 0, -10000, false, u"El efectivo inicial no puede ser negativo" },
        { "opened meanwhile at another station", 1, 10000, true, u"Ya fue abierta la caja" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // SetUp runs once for the whole test, so each case closes the cash again by itself.
        s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'N', EFECTIVO = 0, CAJERO = Null"_s);
        m_mensajes.clearEntries();
        TFAbrircaja dialogo(nullptr, m_services);
        dialogo.findChild<QComboBox *>(u"cajeroComboBox"_s)->setCurrentIndex(c.cajero);
        dialogo.findChild<Gui::MoneyEdit *>(u"efectivoEdit"_s)->setValue(Fb::money(c.centavos));
        // Done after the dialog was built with the cash closed, so the dialog can only find out
        // when it saves. The float of 7 differs from the 100.00 typed, so overwriting it would
        // show.
        if (c.abiertaEnOtraEstacion)
            s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'S', EFECTIVO = 7, CAJERO = 1"_s);
        // Read after the other station's change and before the click, so that only what the dialog
        // writes could make a difference.
        const Fb::RowSet antes = parametros();

        dialogo.findChild<QPushButton *>(u"abrirCajaButton"_s)->click();

        // Comparing the whole list also checks that no second message follows the first.
        EXPECT_EQ(m_mensajes.texts(), QStringList { QString::fromUtf16(c.mensaje) });
        EXPECT_NE(dialogo.result(), QDialog::Accepted);
        const Fb::RowSet despues = parametros();
        for (const char16_t *columna : { u"EFECTIVO", u"CAJERO", u"CAJA_ABIERTA" }) {
            EXPECT_EQ(despues.value(0, QString::fromUtf16(columna)), antes.value(0, QString::fromUtf16(columna)));
        }
    }
}

TEST_F(TFAbrircajaTest, MenuItemRefusesWhileTheCashIsOpenWithoutShowingTheDialog)
{
    s_db->cata().execute(u"Update Parametros Set CAJA_ABIERTA = 'S'"_s);
    bool mostrado = false;
    // Should a dialog come up after all, close it so the test fails instead of hanging.
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            mostrado = true;
            modal->close();
        }
    });
    // Unlike the cases above, the cash is already open before the dialog is asked for, so abre()
    // answers false with the message alone.
    EXPECT_FALSE(TFAbrircaja::abre(nullptr, m_services));
    EXPECT_FALSE(mostrado);
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"Ya fue abierta la caja"_s });
}

TEST_F(TFAbrircajaTest, CatalogButtonAndACashierAddedMeanwhile)
{
    int catalogos = 0;
    // The callback stands for the cashier catalog and adds a cashier while the dialog is alive.
    TFAbrircaja dialogo(nullptr, m_services, [&] {
        ++catalogos;
        s_db->cata().execute(u"Insert Into Cajeros (CLAVE, NOMBRE) Values (3, 'BEATRIZ SOLIS')"_s);
    });
    auto *cajero = dialogo.findChild<QComboBox *>(u"cajeroComboBox"_s);
    cajero->setCurrentIndex(1);
    dialogo.findChild<QToolButton *>(u"catalogosButton"_s)->click();
    EXPECT_EQ(catalogos, 1);
    EXPECT_EQ(cajero->count(), 2) << "the list is read again when it drops down";

    // Dropping the list down reads the cashiers again. BEATRIZ SOLIS sorts between the other two,
    // so LAURA MENDEZ moves from row 1 to row 2 and keeping the row number would select the wrong
    // person.
    cajero->showPopup();
    cajero->hidePopup();
    EXPECT_EQ(cajero->count(), 3);
    EXPECT_EQ(cajero->currentText(), u"LAURA MENDEZ"_s) << "the choice survives the reload";
    // The cashiers are inserted once for the suite, and the first test expects exactly two.
    s_db->cata().execute(u"Delete From Cajeros Where Clave = 3"_s);
}

TEST_F(TFAbrircajaTest, FloatWithoutDecimalsWhenAmountsHaveNone)
{
    // Set before the dialog is created, which takes the number of decimals from here.
    m_valores.gNumDecimales = 0;
    TFAbrircaja dialogo(nullptr, m_services);
    auto *efectivo = dialogo.findChild<Gui::MoneyEdit *>(u"efectivoEdit"_s);
    EXPECT_EQ(efectivo->decimals(), 0);
    // 123.45 in a field without decimals is read back as 123.
    efectivo->setValue(Fb::money(12345));
    EXPECT_EQ(efectivo->value(), Fb::Decimal::fromInt(123));
}
