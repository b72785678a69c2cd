/*
 * These tests drive the express-sale window through real widgets and a real database, from scanned
 * or typed products to the charge. Some open it through a screen's button or the offer of pending
 * sales, others build it on a folio just opened. They act through key events or the window's own
 * methods, then compare what it shows with the sale header and its lines as stored. In these
 * checks the header's FLG reads 0 while the sale is open, 2 once cancelled and 3 once charged.
 * Answers to questions, and callbacks for modal windows, have to be queued before the call that
 * needs them.
 */
#include "tables/ventas/ui/vtaexpress.h"

#include <memory>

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
#include "tables/cobro/ui/cobrar.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/ui/mesas.h"
#include "tables/mesas/ui/mesasbar.h"
#include "tables/ventas/ventaexpress.h"
#include "tests/support/teclado.h"
#include "tests/tables/mesaspantalla.h"

using namespace Qt::Literals::StringLiterals;
using TestMesas::SalonMesas;

namespace {

/// A counter with a bar-code reader: products with codes, the cash open.
class VentaExpressPantalla : public SalonMesas
{
protected:
    static void SetUpTestSuite()
    {
        // The base suite runs first because s_db is used right after it. The two products differ
        // in price, 12.50 and 50, so a total tells which of them were added.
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
        // The listener has to be in the services before a test builds a window from them.
        m_services.teclado = &m_teclado;
    }
    /// Keys as a reader sends them: through the window system to the window.
    static void lee(QWidget *ventana, const QString &codigo)
    {
        // The carriage return appended here ends the code, and it is sent as the Return key.
        for (QChar ch : QString(codigo + u"\r"_s)) {
            // Letter keys in Qt carry the value of the capital letter, so 'a' gives Key_A, while
            // digits are unchanged by toUpper. The event's text keeps the character as given, so
            // "ab12" still arrives in lower case.
            const Qt::Key k = ch == u'\r' ? Qt::Key_Return : static_cast<Qt::Key>(ch.toUpper().unicode());
            // The events go to the native window handle, which exists only once the widget has
            // been shown, so callers show the window and wait until it is active.
            QTest::simulateEvent(ventana->windowHandle(), true, k, Qt::NoModifier, QString(ch), false);
            QTest::simulateEvent(ventana->windowHandle(), false, k, Qt::NoModifier, QString(ch), false);
        }
    }
    /// Runs `haz` once a modal window of kind W is up.
    template <class W> void enDialogo(std::function<void(W &)> haz, int intentos = 300)
    {
        // A modal window blocks its caller in a nested event loop, so the work is left to a timer
        // that fires inside that loop. Each try comes 10 ms after the last, and 300 retries give
        // about three seconds. A modal window of another kind fails the cast and counts as not up
        // yet.
        QTimer::singleShot(10, qApp, [this, haz = std::move(haz), intentos]() mutable {
            auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
            if (w == nullptr) {
                // When the tries run out, `haz` is dropped without a failure. Callers therefore
                // check a variable that only the callback sets.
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
    // Each pass builds its own main window and opens its own sale, so the billiard and the bar
    // screens get the same checks.
    for (const bool bar : { false, true }) {
        SCOPED_TRACE(bar ? "bar" : "billiard");
        QMainWindow principal;
        auto *area = new QMdiArea(&principal);
        principal.setCentralWidget(area);
        TFMesasBase *pantalla = bar ? static_cast<TFMesasBase *>(new TFMesasbar(nullptr, m_services))
                                    : new TFMesas(nullptr, m_services);
        area->addSubWindow(pantalla);
        principal.show();
        pantalla->show();
        int folio = 0;
        bool leidas = false;
        // Queued before the click below, which does not return until the sale window closes. The
        // locals captured by reference are therefore still alive when the callback runs.
        enDialogo<TFVtaexpress>([&](TFVtaexpress &v) {
            folio = v.folio();
            EXPECT_EQ(v.windowTitle(), u"Mesas/Consumos [Venta express]"_s);
            EXPECT_EQ(v.objectName(), bar ? u"FVtaexpressbar"_s : u"FVtaexpress"_s);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
            lee(&v, u"7501234567890"_s);
            // Sent in lower case although the product is stored with 'AB12'; the second row below
            // proves it is found all the same.
            lee(&v, u"ab12"_s);
            lee(&v, u"7501234567890"_s);
            leidas = v.lineas()->rowCount() == 3;
            EXPECT_EQ(v.lineas()->item(1, 0)->text(), u"Michelada"_s);
            // Queued before cobra(), which opens the charge window. Until then the active modal
            // window is the sale itself, so the timer keeps retrying.
            enDialogo<TFCobrar>([](TFCobrar &c) { c.cobrar(); });
            v.cobra();
        });
        pantalla->findChild<QToolButton *>(u"Venta express"_s)->click();
        EXPECT_TRUE(leidas);
        // Folio stays 0 if the callback never ran, and the queries below would then be about no
        // sale.
        ASSERT_NE(folio, 0);
        EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
        EXPECT_EQ(venta(folio, "ORDEN").toString(), u"Venta Express"_s);
        // Two soft drinks and one michelada: 12.50 + 50 + 12.50 = 75.
        EXPECT_EQ(venta(folio, "TOTAL").toDecimal(), *Fb::Decimal::parse(u"75"_s));
        EXPECT_EQ(lineas(folio).size(), 3);
    }
}

TEST_F(VentaExpressPantalla, ScannedUnitsJoinTheListAsAFullReadShowsThem)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Bar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.producto()->setCurrentIndex(v.producto()->findData(u"MICHE"_s));
    v.agrega();
    for (const QString &codigo : { u"7501234567890"_s, u"AB12"_s, u"7501234567890"_s })
        v.codigoLeido(codigo);
    // Flattens the list into strings, joining each cell's text with its UserRole data, and puts
    // the total last. Two windows then compare equal only if the data behind the cells matches
    // too.
    auto muestra = [](TFVtaexpress &w) {
        QStringList celdas;
        for (int f = 0; f < w.lineas()->rowCount(); ++f) {
            for (int c = 0; c < w.lineas()->columnCount(); ++c)
                celdas << w.lineas()->item(f, c)->text() + u'#' + w.lineas()->item(f, c)->data(Qt::UserRole).toString();
        }
        return celdas << w.total()->text();
    };
    EXPECT_EQ(v.lineas()->rowCount(), 4);
    // The selection follows the line just added, row 3 being the last of four.
    EXPECT_EQ(v.lineas()->currentRow(), 3);
    EXPECT_EQ(v.lineas()->item(2, 0)->text(), u"Michelada"_s);
    // A window opened on the same sale reads every line and the total afresh.
    EXPECT_EQ(muestra(v), muestra(*std::make_unique<TFVtaexpress>(nullptr, datos, folio)));
    // One line added by hand and three scanned: 50 + 12.50 + 50 + 12.50 = 125.
    EXPECT_EQ(venta(folio, "TOTAL").toDecimal(), *Fb::Decimal::parse(u"125"_s));

    // A line written meanwhile from elsewhere: the list is read again with it.
    s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                          u"Values (:F, 5, 'MICHE', 1, 50, 50)"_s,
        { { u"F"_s, folio } });
    v.codigoLeido(u"7501234567890"_s);
    // Four lines shown before, one written straight to the table and one scanned now make six.
    // Appending only the scanned line would have left five.
    EXPECT_EQ(v.lineas()->rowCount(), 6);
    EXPECT_EQ(v.lineas()->currentRow(), 5);
    EXPECT_EQ(muestra(v), muestra(*std::make_unique<TFVtaexpress>(nullptr, datos, folio)));
}

TEST_F(VentaExpressPantalla, AProductTypedTabQuantityEnterIsOneLineNotACode)
{
    // The catalogue is filled once per suite, so matching on CLAVE lets this statement run whether
    // or not the row is already there. The product is given no CODIGO.
    s_db->cata().execute(u"Update Or Insert Into Productos (CLAVE, DESCRIPCION, PRECIO, ALMACENABLE, VENTA) "
                         u"Values ('AGUA', 'Agua mineral', 15, 'N', 'S') Matching (CLAVE)"_s);
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    QWidget *foco = QApplication::focusWidget();
    // The focus may sit on the combo box or on a child such as its line editor, so both are
    // accepted.
    ASSERT_TRUE(foco == v.producto() || v.producto()->isAncestorOf(foco)) << "the window opens on the product";
    ::Test::teclas(&v, u"AGUA"_s);
    ::Test::tecla(&v, Qt::Key_Tab);
    // The digit typed next must land in the quantity, so the test stops here if Tab went
    // elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(v.cantidad()));
    ::Test::teclas(&v, u"3"_s);
    ::Test::tecla(&v, Qt::Key_Return);
    // An empty message log shows that the typed keys followed by Enter were not looked up as a
    // scanned code and refused.
    EXPECT_TRUE(m_mensajes.entries().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = lineas(folio);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"CVE_PROD"_s).toString(), u"AGUA"_s);
    EXPECT_EQ(r.value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal::fromInt(3));
    EXPECT_EQ(v.lineas()->rowCount(), 1);
    // Ready for the next product.
    foco = QApplication::focusWidget();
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
    v.producto()->setCurrentIndex(v.producto()->findData(u"MICHE"_s));
    v.agrega(); // quantity 0 counts as 1
    ASSERT_EQ(lineas(folio).size(), 1);
    EXPECT_EQ(lineas(folio).value(0, u"CANTIDAD"_s).toDecimal(), Fb::Decimal::fromInt(1));

    // With a line still in the sale, reject() only shows the message and the window stays up.
    v.reject();
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(m_mensajes.last().text,
        u"No es posible cerrar la ventana porque existen productos. para poder cerrar la ventana primero deberá "
        u"borrar los productos ó cobrar la venta"_s);

    // The answer must be waiting before borra() asks. Abort is the one that lets the deletion go
    // ahead, as the empty sale below shows.
    m_mensajes.answer(Gui::Button::Abort); // Desea borrar el producto Michelada
    v.borra();
    EXPECT_EQ(lineas(folio).size(), 0);
    v.reject();
    EXPECT_FALSE(v.isVisible());
    // Closing an empty sale cancels it, so its FLG goes from 0 to 2.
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
    ASSERT_EQ(lineas(folio).size(), 1);
    // Handed to the charge, left there, and charged at another station meanwhile.
    ASSERT_TRUE(PasaACobro(m_services, folio));
    // Written directly to the table so that the open window knows nothing of it until its next
    // action.
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, folio } });
    lee(&v, u"AB12"_s);
    EXPECT_EQ(m_mensajes.last().text,
        u"El folio "_s + QString::number(folio) + u" ya fue cobrado ó cancelado, verifique por favor"_s);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(venta(folio, "FLG").toInt(), 3);
    // The second scan added nothing: the charged sale keeps its single line and its FLG of 3.
    EXPECT_EQ(lineas(folio).size(), 1);

    // The close box of a window whose sale was charged elsewhere: closed, nothing written.
    const int otra = AbreVentaExpress(m_services);
    TFVtaexpress w(nullptr, datos, otra);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    lee(&w, u"AB12"_s);
    ASSERT_TRUE(PasaACobro(m_services, otra));
    s_db->datos().execute(u"Update Ventas Set FLG = 3 Where Folio = :F"_s, { { u"F"_s, otra } });
    // This sale still has a line, which would hold the window open if it were not charged. Here it
    // must close and leave both header and line as they were.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(venta(otra, "FLG").toInt(), 3);
    EXPECT_EQ(lineas(otra).size(), 1);
}

TEST_F(VentaExpressPantalla, AnAbsurdQuantityIsRefusedWithAMessage)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    const int folio = AbreVentaExpress(m_services);
    TFVtaexpress v(nullptr, datos, folio);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    v.producto()->setCurrentIndex(v.producto()->findData(u"MICHE"_s));
    v.cantidad()->setText(u"7501000100042"_s);
    v.agrega();
    EXPECT_EQ(m_mensajes.last().text, u"La cantidad 7,501,000,100,042 pasa del máximo permitido de 9,999"_s);
    EXPECT_EQ(lineas(folio).size(), 0);
    // The refused text stays in the field for the user to correct, and no line is written.
    EXPECT_EQ(v.cantidad()->text(), u"7501000100042"_s);
    v.cantidad()->setText(u"2"_s);
    v.agrega();
    ASSERT_EQ(lineas(folio).size(), 1);
    // 2 units at 50 make 100.
    EXPECT_EQ(lineas(folio).value(0, u"TOTAL"_s).toDecimal(), *Fb::Decimal::parse(u"100"_s));
    // The line is deleted first because reject() would not close the window with it there.
    m_mensajes.answer(Gui::Button::Abort);
    v.borra();
    v.reject();
}

TEST_F(VentaExpressPantalla, ASaleLeftOpenByThisStationIsOfferedBack)
{
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    // Leaves an open sale with one line of 2 x 50 = 100, written without any window, and returns
    // its folio.
    const auto dejada = [this] {
        // The program ended while the sale was being filled: open, with a line.
        const int folio = AbreVentaExpress(m_services);
        s_db->datos().execute(u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL) "
                              u"Values (:F, 1, 'MICHE', 2, 50, 100)"_s,
            { { u"F"_s, folio } });
        return folio;
    };
    // Stays open through the whole test, so each offer below has a foreign sale it could wrongly
    // pick.
    const int otraEstacion = AbreVentaExpress(m_services, u"OTRA-CAJA"_s);

    // "Cancelar" leaves it as it is; "No" cancels it.
    const int cancelada = dejada();
    m_mensajes.answer(Gui::Button::Cancel);
    EXPECT_FALSE(TFVtaexpress::ofrecePendientes(nullptr, datos));
    EXPECT_TRUE(m_mensajes.last().text.startsWith(
        u"La venta express folio %1 quedó abierta en esta estación"_s.arg(cancelada)));
    EXPECT_TRUE(m_mensajes.last().text.contains(u"Michelada"_s));
    EXPECT_EQ(venta(cancelada, "FLG").toInt(), 0);
    // Cancel left the sale at FLG 0, so this second call offers the same folio again; No then
    // removes its line and sets FLG to 2.
    m_mensajes.answer(Gui::Button::No);
    EXPECT_FALSE(TFVtaexpress::ofrecePendientes(nullptr, datos));
    EXPECT_EQ(venta(cancelada, "FLG").toInt(), 2);
    EXPECT_EQ(lineas(cancelada).size(), 0);

    // "Si" opens the window on it, with its lines, and it is charged there.
    const int retomada = dejada();
    int folioVentana = 0;
    int filas = 0;
    // Queued before the offer, since answering Yes opens the sale window and blocks until the
    // charge closes it. Both variables start at 0, so a window that never opened fails the checks
    // below.
    enDialogo<TFVtaexpress>([&](TFVtaexpress &v) {
        folioVentana = v.folio();
        filas = v.lineas()->rowCount();
        enDialogo<TFCobrar>([](TFCobrar &c) { c.cobrar(); });
        v.cobra();
    });
    m_mensajes.answer(Gui::Button::Yes);
    EXPECT_TRUE(TFVtaexpress::ofrecePendientes(nullptr, datos));
    EXPECT_EQ(folioVentana, retomada);
    EXPECT_EQ(filas, 1);
    EXPECT_EQ(venta(retomada, "FLG").toInt(), 3);
    EXPECT_EQ(venta(retomada, "TOTAL").toDecimal(), *Fb::Decimal::parse(u"100"_s));
    // Another station's sale is never offered here.
    EXPECT_EQ(venta(otraEstacion, "FLG").toInt(), 0);
}

} // namespace
