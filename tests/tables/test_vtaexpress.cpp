/*
 * Drives the express sale window as a cashier would, with reader keys, typing, buttons and modal
 * dialogs, and then checks the sale in the database. It builds on the billiard hall fixture,
 * adding products with bar codes and a key listener. Because a modal dialog blocks the call that
 * opens it, the steps to take inside it are queued on a timer beforehand. The tests cover the
 * whole way to the charge from both table screens, typed products, and closing the window with
 * lines, without lines or after a charge made elsewhere.
 */
#include "tables/vtaexpress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/input/keylistener.h"
#include "tables/cobrar.h"
#include "tables/datosmesas.h"
#include "tables/mesasbar.h"
#include "tables/ventaexpress.h"
#include "tests/support/teclado.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

/// A counter with a bar-code reader: products with codes, the cash open.
class VentaExpressPantalla : public SalonMesas
{
protected:
    // Hides the base's static function, and gtest calls just this one, so the base is called by
    // hand, first, as it creates s_db. The base's TearDownTestSuite is inherited.
    static void SetUpTestSuite()
    {
        SalonMesas::SetUpTestSuite();
        Fb::Connection &c = s_db->cata();
        c.execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                  u"Values ('REFRESCO', 'Refresco de cola', 12.50, 'N', '7501234567890', 'S')"_s);
        c.execute(u"Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, CODIGO, VENTA) "
                  u"Values ('MICHE', 'Michelada', 50, 'N', 'AB12', 'S')"_s);
    }
    void SetUp() override
    {
        SalonMesas::SetUp();
        s_db->cata().execute(u"Update Parametros Set MESAS_BAR = 8 Where Clave = '1'"_s);
        // The listener is a fixture member, so it outlives the windows a test body creates on its
        // stack.
        m_services.teclado = &m_teclado;
    }
    /// Keys as a reader sends them: through the window system to the window.
    static void lee(QWidget *ventana, const QString &codigo)
    {
        // The added carriage return plays the Enter that ends a code. The window must have been
        // shown, since windowHandle() is null before its native window exists.
        for (QChar ch : QString(codigo + u"\r"_s)) {
            // Qt's key codes for letters are the capitals' character codes, so 'a' is sent as
            // Key_A (0x41) while the event's text keeps the small letter. Digits are unchanged by
            // toUpper.
            const Qt::Key k = ch == u'\r' ? Qt::Key_Return : static_cast<Qt::Key>(ch.toUpper().unicode());
            QTest::simulateEvent(ventana->windowHandle(), true, k, Qt::NoModifier, QString(ch), false);
            QTest::simulateEvent(ventana->windowHandle(), false, k, Qt::NoModifier, QString(ch), false);
        }
    }
    /// Runs `haz` once a modal window of kind W is up.
    template <class W> void enDialogo(std::function<void(W &)> haz, int intentos = 300)
    {
        // Looks every 10 ms, up to 300 further times, so it waits about three seconds. Call it
        // before the statement that opens the dialog: that statement does not return until the
        // dialog closes, and the timer fires in the dialog's own event loop.
        QTimer::singleShot(10, qApp, [this, haz = std::move(haz), intentos]() mutable {
            // Gives null both when no modal window is up and when the one on top is of another
            // kind; either way it tries again.
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            if (w == nullptr) {
                // When the tries run out `haz` is dropped without a failure, so the test has to
                // check for itself that it ran.
                if (intentos > 0)
                    enDialogo<W>(std::move(haz), intentos - 1);
                return;
            }
            haz(*w);
        });
    }

    Input::KeyListener m_teclado;
};

TEST_F(VentaExpressPantalla, ScannedAndChargedFromEitherScreen)
{
    for (const bool bar : { false, true }) {
        SCOPED_TRACE(bar ? "bar" : "billiard");
        QMainWindow principal;
        auto *area = new QMdiArea(&principal);
        principal.setCentralWidget(area);
        // The bar screen is handled through the same TFMesas pointer. It is created without a
        // parent; addSubWindow then places it under `principal`, which deletes it at the end of
        // each round.
        TFMesas *pantalla = bar ? new TFMesasbar(nullptr, m_services) : new TFMesas(nullptr, m_services);
        area->addSubWindow(pantalla);
        principal.show();
        pantalla->show();
        // Both are set from inside the dialog and read after it closes; their starting values
        // reveal a dialog that did not appear.
        int folio = 0;
        bool leidas = false;
        // Queued now, run during the click() further down.
        enDialogo<TFVtaexpress>([&](TFVtaexpress &v) {
            folio = v.folio();
            EXPECT_EQ(v.windowTitle(), u"Mesas/Consumos [Venta express]"_s);
            EXPECT_EQ(v.objectName(), bar ? u"FVtaexpressbar"_s : u"FVtaexpress"_s);
            // Reader keys wait for the window to be active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
            lee(&v, u"7501234567890"_s);
            lee(&v, u"ab12"_s);
            lee(&v, u"7501234567890"_s);
            // The same code read twice gives two lines, not one line of quantity 2.
            leidas = v.lineas()->rowCount() == 3;
            // Row 1 is the second read: "ab12" in small letters found the product stored with code
            // AB12.
            EXPECT_EQ(v.lineas()->item(1, 0)->text(), u"Michelada"_s);
            // Queued before cobra(), which opens the charge window on top of this one.
            enDialogo<TFCobrar>([](TFCobrar &c) { c.cobrar(); });
            v.cobra();
        });
        // Returns after the express window, and the charge inside it, have closed.
        pantalla->findChild<QToolButton *>(u"Venta express"_s)->click();
        EXPECT_TRUE(leidas);
        // Stops here if the window did not open, as folio 0 would make the checks below pointless.
        ASSERT_NE(folio, 0);
        EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
        EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Venta Express"_s);
        // 12.50 + 50 + 12.50 = 75.
        EXPECT_EQ(venta(folio, "TOTAL").toDecimal(), *Fb::Decimal::parse(u"75"_s));
        EXPECT_EQ(lineas(folio).size(), 3);
    }
}

// Enter ends a typed quantity just as it ends a reader's code. The test makes sure that letters,
// Tab, a digit and Enter typed by hand end as one line of AGUA, quantity 3.
TEST_F(VentaExpressPantalla, AProductTypedTabQuantityEnterIsOneLineNotACode)
{
    // Matching on CLAVE updates an existing AGUA instead of adding a second one. It gets no
    // CODIGO, so it is reached by its key.
    s_db->cata().execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                         u"Values ('AGUA', 'Agua mineral', 15, 'N', 'S') Matching (CLAVE)"_s);
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // An editable combo box may pass the focus to its inner line edit, so a child with the focus
    // counts as well.
    QWidget *foco = QApplication::focusWidget();
    ASSERT_TRUE(foco == v.producto() || v.producto()->isAncestorOf(foco)) << "the window opens on the product";
    ::Test::teclas(&v, u"AGUA"_s);
    ::Test::tecla(&v, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(v.cantidad()));
    ::Test::teclas(&v, u"3"_s);
    ::Test::tecla(&v, Qt::Key_Return);
    // An empty list shows that no step raised a prompt; if one did, its text is printed.
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = lineas(folio);
    // Fatal, because the next checks read row 0.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"AGUA"_s);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal::fromInt(3));
    EXPECT_EQ(v.lineas()->rowCount(), 1);
    // Ready for the next product.
    foco = QApplication::focusWidget();
    // After the line is added the focus is back on the product, so the next one can be typed
    // without the mouse.
    EXPECT_TRUE(foco == v.producto() || v.producto()->isAncestorOf(foco));
    EXPECT_TRUE(v.producto()->currentText().isEmpty());
}

TEST_F(VentaExpressPantalla, TheWindowClosesOnlyChargedOrEmpty)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Bar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.cobra(); // no lines: nothing
    EXPECT_EQ(venta(folio, "FLG").toInt(), 0);
    v.agrega();
    EXPECT_EQ(m_mensajes.last().text, u"Seleccione el producto"_s);
    // Looks the item up by its data, the product key, and not by the text shown.
    v.producto()->setCurrentIndex(v.producto()->findData(u"MICHE"_s));
    v.agrega(); // quantity 0 counts as 1
    ASSERT_EQ(lineas(folio).size(), 1);
    EXPECT_EQ(lineas(folio).value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal::fromInt(1));

    // With a line in the sale, reject() leaves the window open and explains why.
    v.reject();
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(m_mensajes.last().text,
        u"No es posible cerrar la ventana porque existen productos. para poder cerrar la ventana primero deberá "
        u"borrar los productos ó cobrar la venta"_s);

    // The answer is queued before borra() asks its question; with Abort as the answer the line is
    // deleted, as the count of 0 below shows.
    m_mensajes.answer(Gui::Button::Abort); // Desea borrar el producto Michelada
    v.borra();
    EXPECT_EQ(lineas(folio).size(), 0);
    // The same call now closes the window, and the empty sale is cancelled with FLG 2.
    v.reject();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(venta(folio, "FLG").toInt(), 2);
}

TEST_F(VentaExpressPantalla, ASaleChargedElsewhereIsClosedNotEmptied)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    lee(&v, u"AB12"_s);
    // Shows that the reader worked while the sale was open, so the refusal below comes from the
    // changed state.
    ASSERT_EQ(lineas(folio).size(), 1);
    // Handed to the charge, left there, and charged at another station meanwhile.
    ASSERT_TRUE(PasaACobro(m_services, folio));
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, folio } });
    // The window learns of the charge through this read: it reports the folio, closes itself and
    // adds no line.
    lee(&v, u"AB12"_s);
    EXPECT_EQ(m_mensajes.last().text,
        u"El folio "_s + QString::number(folio) + u" ya fue cobrado ó cancelado, verifique por favor"_s);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
    EXPECT_EQ(lineas(folio).size(), 1);

    // The close box of a window whose sale was charged elsewhere: closed, nothing written.
    const int otra = AbreVentaExpress(m_services);
    // A second sale and window, as the first has already closed. Here nothing is scanned after the
    // charge, so it is the closing itself that has to notice it.
    TFVtaexpress w(nullptr, datos, otra);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    lee(&w, u"AB12"_s);
    ASSERT_TRUE(PasaACobro(m_services, otra));
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, otra } });
    w.close();
    EXPECT_FALSE(w.isVisible());
    // FLG remains 3 and the line remains: closing did not turn a charged sale into a cancelled
    // one.
    EXPECT_EQ(venta(otra, "FLG").toInt(), 3);
    EXPECT_EQ(lineas(otra).size(), 1);
}

} // namespace
