/*
 * Sends barcode keystrokes to two stock windows and checks both the row each one writes to the
 * operations database and the message an unknown code raises. The fixture seeds one product, whose
 * CODIGO is 750100, and fills a Services object with pointers to its own members; the windows are
 * built on that object. Each test gives a widget the focus, types two known codes and one unknown,
 * then compares the stored quantity and the whole list of messages. Focus has to be settled before
 * the first key, otherwise the scan is lost.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "platform/settings/store.h"
#include "platform/sys/clock.h"
#include "core/catalogos/ui/combolookup.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "backoffice/inventario/ui/alprodinvini.h"
#include "backoffice/inventario/ui/finventario.h"
#include "backoffice/inventario/ui/finvfisico.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

// The stock windows' scans in a program holding every object file Zorvel holds: a type of the same
// name defined elsewhere in the program must not take the place of their results.

namespace {

class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30), Qt::UTC); }
};

class EscaneosTest : public testing::Test
{
protected:
    // Runs before each test and must finish before a window is built, because m_services holds
    // plain pointers to the other members. The windows are locals of the test body, so they are
    // destroyed before the members those pointers refer to.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.cata().execute(u"Insert Into PRODUCTOS (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO) "
                            "Values ('CERVEZA', 'Cerveza clara', 30, 'S', '750100')"_s);
        m_store = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_valores.gNumDecimales = 2;
        m_services.cataFIB = &m_db.cata();
        m_services.datosFIB = &m_db.datos();
        m_services.messages = &m_mensajes;
        m_services.values = &m_valores;
        m_services.settings = m_store.get();
        m_services.clock = &m_reloj;
        m_services.teclado = &m_teclado;
    }

    // The quantity is compared as text, so the number of decimals counts too: "2.000" and "2.0000"
    // are different results here.
    QString cantidad(const QString &sql) { return m_db.datos().selectValue(sql).toDecimal().toString(); }

    /// Gives `w` the focus once its window is the one the window system sends keys to: before
    /// that the program's key listener sees no focused object and drops every key.
    static void enfoca(QWidget *w)
    {
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        w->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    /// A reader's keys into the focused widget.
    static void lee(QWidget *foco, const QString &codigo)
    {
        QTest::keyClicks(foco, codigo);
        QTest::keyClick(foco, Qt::Key_Return);
        QApplication::processEvents();
    }

    ::Test::TestDatabases m_db;
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_store;
    ::Test::ScriptedMessages m_mensajes;
    ProgramValues m_valores;
    RelojFijo m_reloj;
    Input::KeyListener m_teclado;
    Services m_services;
};

} // namespace

TEST_F(EscaneosTest, PhysicalInventoryScansWriteTheirLine)
{
    m_db.datos().execute(
        u"Insert Into INV_FISICO (CONSE, FECHA_HORA, RESPONSABLE, FLG) Values (1, '2026-03-15 08:00', 'ANA', 1)"_s);
    TFInvfisico ventana(nullptr, m_services);
    ventana.show();
    QTableView *grid = ventana.panelLineas()->grid();
    // An ASSERT inside enfoca only leaves enfoca. This wrapper is what stops the test when the
    // focus was not obtained.
    ASSERT_NO_FATAL_FAILURE(enfoca(grid));
    lee(grid, u"750100"_s);
    lee(grid, u"750100"_s);
    // No product has the code 999, so this scan must raise a message and leave the quantity alone.
    lee(grid, u"999"_s);
    // Two scans of 750100 have to add up to 2 for CERVEZA.
    EXPECT_EQ(cantidad(u"Select CANTIDAD From PART_INV_FISICO Where CONSE = 1 And CLAVE = 'CERVEZA'"_s), u"2.000"_s);
    // The whole list is compared, so a message raised by either of the good scans would fail the
    // test as well.
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"No existe el codigo de barras 999"_s }));
}

TEST_F(EscaneosTest, InitialStockScansWriteTheirEntry)
{
    TFInventario ventana(nullptr, m_services);
    ventana.show();
    // Built on the open inventory window and declared after it, so it is destroyed first.
    TFAlprodinvini d(ventana);
    d.show();
    // The concept is filled in before scanning because the query below looks the entry up by
    // CONCEPTO = 'INICIAL'.
    d.concepto()->setText(u"INICIAL"_s);
    ASSERT_NO_FATAL_FAILURE(enfoca(d.producto()));
    lee(d.producto(), u"750100"_s);
    lee(d.producto(), u"750100"_s);
    lee(d.producto(), u"999"_s);
    EXPECT_EQ(cantidad(u"Select CANTIDAD From MOV_INVENTARIO Where CLAVE = 'CERVEZA' And CONCEPTO = 'INICIAL'"_s),
        u"2.0000"_s);
    EXPECT_EQ(m_mensajes.texts(), QStringList({ u"No existe el codigo de barras 999"_s }));
}
