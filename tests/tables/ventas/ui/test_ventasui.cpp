/*
 * Drives the sales windows (the sales list, the list of sales to charge, the join dialog and the
 * charge dialog) through keys, clicks and direct calls, then checks the database rows, the
 * recorded messages and the printed PDF. The fixtures fill m_services with settings, a PDF printer
 * and a rights tree before a window is built on it, because the windows get their collaborators
 * through it. Answers to questions are queued before the action that asks them. Another station is
 * played by a second connection that writes after the window has read its list. Catalogue rows
 * that a test adds are deleted by that same test at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/catalogos/nombresporclave.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/eventwatch.h"
#include "platform/print/ui/printers.h"
#include "platform/settings/store.h"
#include "platform/ui/qtmessageservice.h"
#include "tables/cobro/ui/cobrar.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/ventas/ui/fventas.h"
#include "tables/ventas/ventas.h"
#include "tables/ventas/ui/juntavta.h"
#include "tables/ventas/ui/vtascobro.h"
#include "tests/support/eventwait.h"
#include "tests/tables/ventasprueba.h"
#include "tests/support/programoutput.h"

using namespace Qt::Literals::StringLiterals;
using TestCobro::dec;

namespace {

// Finds a button by its whole text, so a label holding a mnemonic "&" has to be asked for with it.
// With two equal labels the first in findChildren order is returned; with none the test is marked
// failed and the result is null.
QPushButton *botonDe(QWidget &w, const QString &texto)
{
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    ADD_FAILURE() << "no button " << texto.toStdString();
    return nullptr;
}

/// A station with a PDF ticket printer, the shipped layouts and a user holding every right of
/// these windows; nobody is asked to approve anything unless a test says so.
class Ventanas : public TestVentas::ConInventario
{
protected:
    // Some tests call this again for each case of a loop, on the same fixture object, so each step
    // has to bear being repeated over what the previous run left in m_dir.
    void SetUp() override
    {
        ConInventario::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"programa"_s);
        m_valores.gRutaPrograma = m_dir.filePath(u"programa/"_s);
        for (const QString &f : { u"Ticket.rep"_s, u"Ticket_salida.rep"_s }) {
            // QFile::copy does not overwrite: it returns false when the target exists. Without
            // this check a second SetUp in the same test would fail on the layouts copied by the
            // first.
            if (!QFile::exists(m_valores.gRutaPrograma + f)) {
                ASSERT_TRUE(
                    QFile::copy(QStringLiteral(ZORVEL_SOURCE_DIR "/resources/") + f, m_valores.gRutaPrograma + f));
            }
        }
        m_settings = std::make_unique<Settings::Store>(m_dir.filePath(u"settings.ini"_s));
        m_impresoras = std::make_unique<Print::PdfPrinters>(m_dir.path(), QStringList { u"Caja"_s });
        m_services.settings = m_settings.get();
        m_services.printers = m_impresoras.get();
        // The printer's file has the same name in every run, so a ticket left by an earlier case
        // of the same test would otherwise be read as the new one. It needs m_impresoras, which is
        // why it comes after the printers are made.
        borraTicket();
        ASSERT_TRUE(m_settings->writeInteger(u"Zorvel"_s, u"Imp_Win"_s, 0));
        // Starts from an empty tree, since the appends below would otherwise add the same rights
        // again on a repeated SetUp.
        m_arbol = RightsTree();
        m_arbol.append(0, u"Especiales"_s, 2);
        for (const QString &d : { u"Cancelar Ventas"_s, u"Re-Abrir Folios"_s, u"Aplicar Descuentos"_s })
            m_arbol.append(1, d, 2);
        // The tree is passed by address, so a test takes the rights away by pointing treeUsu at
        // another tree before it builds its window.
        m_services.treeUsu = &m_arbol;
    }

    // One file belongs to one printer name, and this reads the text of whatever was printed to it
    // last. Tests that must tell two prints apart call borraTicket between them.
    QString ticket() const { return ::Test::pdfText(m_impresoras->fileFor(u"Caja"_s)); }
    void borraTicket() const { QFile::remove(m_impresoras->fileFor(u"Caja"_s)); }

    // Declared before the settings and the printers that work inside it, so it is destroyed after
    // them, and the folder is removed once neither is in use.
    QTemporaryDir m_dir;
    std::unique_ptr<Settings::Store> m_settings;
    std::unique_ptr<Print::PdfPrinters> m_impresoras;
    RightsTree m_arbol;
};

using VentasVentana = Ventanas;

// Runs the same cancellation with four ways of answering the real message box. Three of them must
// leave the sale closed, and the "Cancelar" button alone may cancel it.
TEST_F(VentasVentana, TheCancelQuestionGoesOnOnlyWithItsCancelarButton)
{
    // The program's own message boxes: Escape and the close box are "&No" on this question.
    Gui::QtMessageService mensajes;
    m_services.messages = &mensajes;
    struct Caso
    {
        const char *nombre;
        std::function<void(QMessageBox *)> responde;
        int flg;
    };
    const Caso casos[] = {
        { "Escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, FLG_CERRADA },
        { "close box", [](QMessageBox *box) { box->close(); }, FLG_CERRADA },
        { "&No", [](QMessageBox *box) { box->findChild<QPushButton *>(u"noButton"_s)->click(); }, FLG_CERRADA },
        { "Cancelar", [](QMessageBox *box) { box->findChild<QPushButton *>(u"cancelButton"_s)->click(); },
            FLG_CANCELADA },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Gives each case its own start: the sale and the stock that the previous answer may have
        // changed are set up again. The message service is assigned again after it, so that the
        // real boxes are in use whatever SetUp puts there.
        SetUp();
        m_services.messages = &mensajes;
        cabecera(11, FLG_CERRADA);
        // Two units of the product on the closed sale leave its stock at -2. Cancelling returns
        // the two, which is why the check below expects 0 after "Cancelar" and -2 after the other
        // answers.
        linea(11, 1, "REFRESCO", "2", "40");
        TFVentas ventana(nullptr, m_services);
        ventana.show();
        ASSERT_TRUE(ventana.QryVentas.locate(u"FOLIO"_s, { Fb::Value(11) }));
        QString titulo, texto;
        // cancela() blocks in the box's own event loop, so the answer has to be scheduled before
        // the call. The zero timer fires once that loop runs, when the box is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // ASSERT returns from the lambda alone, not from the test. It keeps a missing box from
            // being dereferenced.
            ASSERT_TRUE(box);
            titulo = box->windowTitle();
            texto = box->text();
            caso.responde(box);
        });
        ventana.cancela();
        EXPECT_EQ(titulo, u"Ventas [Cancelar]"_s);
        EXPECT_EQ(texto, u"Desea cancelar el folio 11"_s);
        EXPECT_EQ(ventaCol(11, "FLG").toInt(), caso.flg);
        EXPECT_EQ(existencia("REFRESCO"), caso.flg == FLG_CANCELADA ? dec("0") : dec("-2"));
        // The question changes what Escape means for its own duration. None afterwards shows that
        // the change does not leak into the next box of the same service.
        EXPECT_EQ(mensajes.escapeButton(), Gui::Button::None) << "the rule of other boxes comes back";
    }
    // mensajes is local to this test, so the services go back to the fixture's recorder, which
    // outlives it.
    m_services.messages = &m_mensajes;
}

// Covers three refusals: a sale already cancelled when the list was read, one charged after it was
// read, and a user without the right.
TEST_F(VentasVentana, CancelRefusals)
{
    cabecera(12, FLG_CANCELADA);
    cabecera(13, FLG_CERRADA);
    TFVentas ventana(nullptr, m_services);
    ventana.QryVentas.locate(u"FOLIO"_s, { Fb::Value(12) });
    ventana.cancela();
    EXPECT_EQ(m_mensajes.last().text, u"El folio 12 ya esta cancelado"_s);

    // Charged at another station after the list was read: refused, nothing written.
    ventana.QryVentas.locate(u"FOLIO"_s, { Fb::Value(13) });
    // Written through a connection of its own after the window read its list, so the window still
    // shows folio 13 as closed and only a check against the database can notice the charge.
    s_db->connectDatos()->execute(u"Update VENTAS Set FLG = 3 Where FOLIO = 13"_s);
    // Cancel is the answer that goes ahead here, because the button that cancels the sale is the
    // question's cancelButton. The refusal that follows therefore comes from the sale's state and
    // not from the user's answer.
    m_mensajes.answer(Gui::Button::Cancel);
    ventana.cancela();
    EXPECT_EQ(m_mensajes.last().text, u"El folio 13 ya fue cobrado ó cancelado, verifique por favor"_s);
    EXPECT_EQ(ventaCol(13, "FLG").toInt(), FLG_COBRADA);
    EXPECT_EQ(ventana.QryVentas.value(u"FLG"_s).toInt(), FLG_COBRADA) << "the list read again on its row";

    // Without the rights, a supervisor is asked; none approving refuses.
    RightsTree sinDerechos;
    m_services.treeUsu = &sinDerechos;
    TFVentas otra(nullptr, m_services);
    QStringList pedidos;
    // The callback stands in for the supervisor's approval. It receives the path of the right,
    // group first and then the right itself, and returning false means that nobody approved.
    otra.setAutorizacion([&](const QStringList &derechos) {
        pedidos = derechos;
        return false;
    });
    // Folio 13 is already charged by now, yet the message is the one about rights: the right is
    // checked before the state of the sale.
    otra.QryVentas.locate(u"FOLIO"_s, { Fb::Value(13) });
    otra.cancela();
    EXPECT_EQ(pedidos, (QStringList { u"Especiales"_s, u"Cancelar Ventas"_s }));
    EXPECT_EQ(m_mensajes.last().text, u"Usted no esta autorizado a cancelar ventas"_s);
}

// Charges a sale, keeps the text of its ticket, deletes the file and prints again from the sales
// list. The two texts must be equal, so any difference between the two ways of printing shows
// here.
TEST_F(VentasVentana, TheReprintIsTheTicketPrintedAtTheCharge)
{
    cabecera(100, FLG_CERRADA, "15");
    // The quantity of time is written as hours and minutes, not as a decimal: 5400 seconds are 90
    // minutes, so "1.30" is one hour and a half, and 135 is 1.5 hours at 90 an hour.
    linea(100, 1, "TIEMPODEZORVEL", "1.30", "135", m_reloj.ahora.addSecs(-5400), m_reloj.ahora);
    linea(100, 2, "REFRESCO", "2", "40");
    // The product comes twice on purpose, with 2 and 1 units, so that the comparison also covers
    // how a ticket shows a repeated product.
    linea(100, 3, "REFRESCO", "1", "20");
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    {
        TFCobrar cobro(nullptr, datos, 100);
        ASSERT_TRUE(cobro.valido());
        cobro.eligeCliente(1);
        cobro.cobrar();
        ASSERT_TRUE(cobro.cobrado());
    }
    const QString alCobrar = ticket();
    // Guards the comparison below: two empty texts would be equal as well.
    ASSERT_FALSE(alCobrar.isEmpty());
    // With the first file gone, the text read further down can only come from the reprint.
    borraTicket();

    TFVentas ventana(nullptr, m_services);
    ventana.QryVentas.locate(u"FOLIO"_s, { Fb::Value(100) });
    ventana.imprimeTicket();
    const QString reimpreso = ticket();
    SCOPED_TRACE(reimpreso.toStdString());
    EXPECT_EQ(reimpreso, alCobrar);
    EXPECT_TRUE(reimpreso.contains(u"REFRESCO COLA"_s));
    EXPECT_TRUE(ventana.isEnabled());

    // An open sale is not reprinted.
    cabecera(101, FLG_ABIERTA);
    borraTicket();
    // Folio 101 was inserted after the window read its list, so the list has to be read again, and
    // placed on that folio, before the print is asked for.
    ventana.recarga(101);
    ventana.imprimeTicket();
    EXPECT_EQ(m_mensajes.last().text, u"No es posible imprimir un ticket de una venta en estado Abierta"_s);
    // The message alone would not prove the refusal. The file deleted just before must also still
    // be absent.
    EXPECT_FALSE(QFile::exists(m_impresoras->fileFor(u"Caja"_s)));
}

// Follows the link between the two grids: the current sale decides which lines are loaded, whether
// it changes by keyboard, by a search or by a reload.
TEST_F(VentasVentana, TabsFollowTheSaleAndSearchByKeyboard)
{
    cabecera(50, FLG_CERRADA);
    linea(50, 1, "CERV01", "1", "20");
    linea(50, 2, "REFRESCO", "1", "20");
    cabecera(51, FLG_ABIERTA);
    TFVentas ventana(nullptr, m_services);
    ventana.show();
    // Focus and key events depend on a window that is really on screen, so the test waits for it
    // before sending any.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 51) << "newest folio first";
    EXPECT_TRUE(ventana.QryPart_Ventas.isEmpty());
    // Down in the sales grid moves to folio 50 and its lines come.
    ventana.vistaVentas()->setFocus();
    QTest::keyClick(ventana.vistaVentas(), Qt::Key_Down);
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 50);
    EXPECT_EQ(ventana.QryPart_Ventas.recordCount(), 2);
    // Row 1 is folio 50, because 51 is newer and takes row 0. Column 13 shows the sale's state as
    // a word and not as its number.
    const QModelIndex estado = ventana.vistaVentas()->model()->index(1, 13);
    EXPECT_EQ(estado.data().toString(), u"Cerrada"_s);

    // The search asks for its text in a blocking input, so the reply is queued before the call.
    m_mensajes.answerGuide(0, u"51"_s);
    ventana.buscaFolio();
    EXPECT_EQ(m_mensajes.last().title, u"Ventas [Buscar]"_s);
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 51);
    ventana.recarga(50);
    m_mensajes.answerGuide(0, u"REFRESCO"_s);
    ventana.buscaProducto();
    EXPECT_EQ(ventana.QryPart_Ventas.value(u"CVE_PROD"_s).toString(), u"REFRESCO"_s);
    m_mensajes.answerGuide(0, u"refresco"_s);
    ventana.buscaProducto();
    EXPECT_EQ(ventana.QryPart_Ventas.value(u"CVE_PROD"_s).toString(), u"REFRESCO"_s) << "case counts: stays";
}

// Checks that the payments grid follows the current sale even while its tab is hidden, and that
// keys are shown by name, each column with the names of its own catalogue table.
TEST_F(VentasVentana, PaymentsTabShowsTheCurrentSalesPaymentsWithTheirNames)
{
    cabecera(50, FLG_CERRADA);
    cabecera(51, FLG_CERRADA);
    // Writes one payment per folio, since ORDEN is fixed at 1. The second payment of folio 51
    // further down is inserted apart, with ORDEN 2.
    const auto pago = [](int folio, int forma, const char *importe) {
        s_db->datos().execute(u"Insert Into Fp_Ventas (FOLIO, ORDEN, FP, IMPORTE) Values (:F, 1, :FP, :I)"_s,
            { { u"F"_s, folio }, { u"FP"_s, forma }, { u"I"_s, dec(importe) } });
    };
    pago(50, 1, "20");
    pago(51, 2, "35");
    const auto nombreForma = [](int forma) {
        return s_db->cata()
            .selectValue(u"Select FORMA_DE_PAGO From Formas_Pago Where CLAVE = :C"_s, { { u"C"_s, forma } })
            .toString();
    };
    // The checks below tell the payments apart by name, so two equal names would let a wrong
    // payment pass.
    ASSERT_NE(nombreForma(1), nombreForma(2));
    // A waiter and a customer under the same key: each column shows its own.
    s_db->cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (901, 'MESERO PRUEBA')"_s);
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (901, 'CLIENTE PRUEBA')"_s);
    // Key 901 exists in both tables, so a window that mixed the two sets of names would show the
    // waiter's name in the customer's column or the reverse.
    s_db->datos().execute(u"Update Ventas Set MESERO = 901, CVE_CLI = 901 Where FOLIO = 51"_s);
    TFVentas ventana(nullptr, m_services);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QTableView *pagos = ventana.pestanas()->widget(1)->findChild<QTableView *>();
    ASSERT_NE(pagos, nullptr);
    // Reads the first row through the view's current model each time it is called. An empty grid
    // gives an empty list, so a comparison fails cleanly instead of reading an invalid index.
    const auto primeraFila = [&] {
        const QAbstractItemModel *m = pagos->model();
        // The amount without its currency format: the name and the figures tell the payments apart.
        return m->rowCount() == 0
            ? QStringList {}
            : QStringList { m->index(0, 0).data().toString(), m->index(0, 1).data().toString().remove(u'$') };
    };

    const QAbstractItemModel *ventas = ventana.vistaVentas()->model();
    EXPECT_EQ(ventas->index(0, 10).data().toString(), u"CLIENTE PRUEBA"_s);
    EXPECT_EQ(ventas->index(0, 11).data().toString(), u"MESERO PRUEBA"_s);
    EXPECT_EQ(ventas->index(1, 11).data().toString(), QString()) << "no waiter";

    // Each sale the grid moves to, with the tab showing or not, shows its own payments by name.
    ventana.pestanas()->setCurrentIndex(1);
    EXPECT_EQ(primeraFila(), (QStringList { nombreForma(2), u"35.00"_s })) << "folio 51";
    ventana.vistaVentas()->setFocus();
    QTest::keyClick(ventana.vistaVentas(), Qt::Key_Down);
    EXPECT_EQ(primeraFila(), (QStringList { nombreForma(1), u"20.00"_s })) << "folio 50";
    // The sale changes while the payments tab is hidden. Coming back to the tab must show folio
    // 51's payment and not the one of folio 50 that was on display when it was left.
    ventana.pestanas()->setCurrentIndex(0);
    QTest::keyClick(ventana.vistaVentas(), Qt::Key_Up);
    ASSERT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 51);
    ventana.pestanas()->setCurrentIndex(1);
    EXPECT_EQ(primeraFila(), (QStringList { nombreForma(2), u"35.00"_s })) << "folio 51 again";

    // "Actualizar" of the window: another station's payment shows, still by name.
    s_db->datos().execute(u"Insert Into Fp_Ventas (FOLIO, ORDEN, FP, IMPORTE) Values (51, 2, 1, 5)"_s);
    ventana.recarga();
    EXPECT_EQ(pagos->model()->rowCount(), 2);
    EXPECT_EQ(pagos->model()->index(1, 0).data().toString(), nombreForma(1));
    s_db->cata().execute(u"Update Meseros Set NOMBRE = 'OTRO MESERO' Where CLAVE = 901"_s);
    ventana.recarga();
    // ventas was taken before the reloads, so this also relies on the grid keeping the same model
    // object through recarga().
    EXPECT_EQ(ventas->index(0, 11).data().toString(), u"OTRO MESERO"_s) << "names read again";

    // s_db is shared by the tests, so the added catalogue rows are taken out again. Each test that
    // adds some uses keys of its own: 901 here, 902, 903, 904 and 6001 onwards elsewhere.
    s_db->cata().execute(u"Delete From Meseros Where CLAVE = 901"_s);
    s_db->cata().execute(u"Delete From Clientes Where CLAVE = 901"_s);
}

// Counts the reads of names to show that, with catalogue events being listened to, a refresh reads
// again only the table whose event arrived, and that without a listener it reads at every refresh.
TEST_F(VentasVentana, WithTheCatalogWatchedARefreshReadsNamesOnlyWhenOneChanged)
{
    cabecera(60, FLG_CERRADA);
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (904, 'CLIENTE VIGILADO')"_s);
    s_db->cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (904, 'MESERO VIGILADO')"_s);
    s_db->datos().execute(u"Update Ventas Set CVE_CLI = 904, MESERO = 904 Where FOLIO = 60"_s);
    const QString clientes = NombresPorClave::aviso(u"Clientes"_s);
    const QString meseros = NombresPorClave::aviso(u"Meseros"_s);
    // Has to be listening before the window opens and reads its names. It is also declared before
    // the window, so it is destroyed after the window that uses it.
    const std::unique_ptr<Fb::EventWatch> vigia = ::Test::listeningWatch(s_db->cataDatabase(), { clientes, meseros });
    ASSERT_TRUE(vigia);
    const Fb::EventWatch &avisos = *vigia;
    m_services.avisosCatalogo = &avisos;
    TFVentas ventana(nullptr, m_services);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    const QAbstractItemModel *grid = ventana.vistaVentas()->model();
    const auto nombres = [&]() -> QString {
        return grid->index(0, 10).data().toString() + u"/"_s + grid->index(0, 11).data().toString();
    };
    ASSERT_EQ(nombres(), u"CLIENTE VIGILADO/MESERO VIGILADO"_s);
    // Taken after the window is open, so the reads made on opening are part of the baseline and
    // only those caused by a later refresh count.
    const int clientesLeidos = ventana.clientes().lecturas();
    const int meserosLeidos = ventana.meseros().lecturas();

    ventana.recarga();
    EXPECT_EQ(nombres(), u"CLIENTE VIGILADO/MESERO VIGILADO"_s);
    EXPECT_EQ(ventana.clientes().lecturas(), clientesLeidos) << "nothing changed: no names read";
    EXPECT_EQ(ventana.meseros().lecturas(), meserosLeidos);

    // A customer renamed (another station): once the catalog told, the refresh shows it and
    // reads the customers' names alone.
    const std::optional<std::uint64_t> antes = avisos.generation(clientes);
    s_db->cata().execute(u"Update Clientes Set NOMBRE = 'CLIENTE RENOMBRADO' Where CLAVE = 904"_s);
    // Events arrive some time after the commit. Refreshing before this one is known would find
    // nothing changed and keep the old name. The generation is noted before the update, so an
    // event that arrives at once is not missed.
    ASSERT_TRUE(::Test::waitUntil([&] { return avisos.generation(clientes) != antes; }));
    ventana.recarga();
    EXPECT_EQ(nombres(), u"CLIENTE RENOMBRADO/MESERO VIGILADO"_s);
    EXPECT_GT(ventana.clientes().lecturas(), clientesLeidos);
    EXPECT_EQ(ventana.meseros().lecturas(), meserosLeidos);

    // A change the lists never show (a charge's points) posts nothing: when the waiter's removal
    // committed after it is told, the customers' generation has not moved.
    const std::optional<std::uint64_t> clientesAntes = avisos.generation(clientes);
    const std::optional<std::uint64_t> meserosAntes = avisos.generation(meseros);
    s_db->cata().execute(u"Update Clientes Set PUNTOS = 5 Where CLAVE = 904"_s);
    s_db->cata().execute(u"Delete From Meseros Where CLAVE = 904"_s);
    // Proving that no event came needs a later one to wait for. The waiter's event is that mark:
    // the points were changed before it, so an event for them would have been told by then.
    ASSERT_TRUE(::Test::waitUntil([&] { return avisos.generation(meseros) != meserosAntes; }));
    EXPECT_EQ(avisos.generation(clientes), clientesAntes);
    ventana.recarga();
    EXPECT_EQ(nombres(), u"CLIENTE RENOMBRADO/"_s) << "a waiter gone is told too";

    // Without anybody listening, every refresh reads the names again, as before.
    m_services.avisosCatalogo = nullptr;
    TFVentas sinAvisos(nullptr, m_services);
    // A window built without the watch has already read its names once, so the check is on the
    // growth of the count and not on its value.
    const int leidos = sinAvisos.clientes().lecturas();
    sinAvisos.recarga();
    EXPECT_GT(sinAvisos.clientes().lecturas(), leidos);

    s_db->cata().execute(u"Delete From Clientes Where CLAVE = 904"_s);
}

// Columns take their width from their contents when the window opens. After that the widths belong
// to the user, and a refresh changes the texts alone.
TEST_F(VentasVentana, ColumnsSizedOnOpeningKeepTheirWidthsThroughARefresh)
{
    cabecera(60, FLG_CERRADA);
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (902, 'CLIENTE DE NOMBRE LARGO')"_s);
    s_db->datos().execute(u"Update Ventas Set CVE_CLI = 902 Where FOLIO = 60"_s);
    TFVentas ventana(nullptr, m_services);
    ventana.resize(1000, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    QTableView *vista = ventana.vistaVentas();
    constexpr int cliente = 10;
    constexpr int mesero = 11;
    // At least the width of the text and not exactly that, because a cell also has margins and its
    // header may be wider.
    EXPECT_GE(vista->columnWidth(cliente), vista->fontMetrics().horizontalAdvance(u"CLIENTE DE NOMBRE LARGO"_s))
        << "sized to the sales on screen";

    // The user widens a column; a refresh shows the new name without undoing it.
    vista->horizontalHeader()->resizeSection(mesero, 300);
    const int anchoCliente = vista->columnWidth(cliente);
    // The new name is much shorter than the old one, so sizing again to the contents would narrow
    // the column, and the comparison with anchoCliente would notice it.
    s_db->cata().execute(u"Update Clientes Set NOMBRE = 'OTRO' Where CLAVE = 902"_s);
    ventana.recarga();
    // Gives the event loop time to run a resize that the refresh might have left queued. Checking
    // at once could pass before it took effect.
    QTest::qWait(20);
    EXPECT_EQ(vista->model()->index(0, cliente).data().toString(), u"OTRO"_s);
    EXPECT_EQ(vista->columnWidth(mesero), 300);
    EXPECT_EQ(vista->columnWidth(cliente), anchoCliente);

    s_db->cata().execute(u"Delete From Clientes Where CLAVE = 902"_s);
}

/// Folios 1..n, closed, in one statement.
void muchasVentas(Fb::Connection &datos, int n)
{
    datos.execute(u"Execute Block As Declare I Integer = 1; Begin While (I <= %1) Do Begin "
                  "Insert Into VENTAS (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA, TOTAL) "
                  "Values (:I, 1, 2, 'S', Current_Timestamp, Current_Timestamp, 10); I = I + 1; End End"_s.arg(n));
}

/// The folios in memory, in the list's order.
std::vector<int> foliosDe(const Fb::Dataset &ventas)
{
    // Takes in only the rows the dataset has loaded, which with paging may be far fewer than those
    // in the table.
    std::vector<int> folios;
    for (int r = 0; r < ventas.recordCount(); ++r)
        folios.push_back(static_cast<int>(ventas.valueAt(r, u"FOLIO"_s).toInt()));
    return folios;
}

/// Newest first and without gaps from `desde` down.
bool seguidos(const std::vector<int> &folios, int desde)
{
    // With desde at 1200, the folios 1200, 1199, 1198 pass. 1200, 1198 fail at i = 1, where 1199
    // is expected.
    for (size_t i = 0; i < folios.size(); ++i) {
        if (folios[i] != desde - static_cast<int>(i))
            return false;
    }
    // An empty list counts as a failure, so a dataset that lost its rows cannot pass as having no
    // gaps.
    return !folios.empty();
}

// The page size is not assumed anywhere: checks compare with the number of rows first read and
// with the total. Each step starts from the list as the previous one left it, so their order
// matters.
TEST_F(VentasVentana, ManySalesAreReadAPageAtATimeAndFoundByFolio)
{
    constexpr int total = 1200;
    muchasVentas(s_db->datos(), total);
    TFVentas ventana(nullptr, m_services);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    const int primera = ventana.QryVentas.recordCount();
    EXPECT_LT(primera, total) << "opening reads a page, not every sale";
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), total)) << "newest first";
    EXPECT_EQ(ventana.vistaVentas()->model()->rowCount(), primera);

    // Scrolling to the end of the grid reads the next sales, still newest first.
    ventana.vistaVentas()->scrollToBottom();
    // The next page is read as a reaction to the scroll, so the event loop has to run before the
    // rows are counted.
    QTest::qWait(50);
    EXPECT_GT(ventana.QryVentas.recordCount(), primera);
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), total));
    EXPECT_EQ(ventana.vistaVentas()->model()->rowCount(), ventana.QryVentas.recordCount());

    // A folio a little further down: the sales up to it are read and the list stays whole.
    const int leidas = ventana.QryVentas.recordCount();
    // The last folio read is total - leidas + 1, so this one lies 51 rows below it. With 200 read,
    // that is 1001 and the search is for 950. It is close enough to be reached by reading on,
    // which keeps the list starting at the newest sale.
    const int cerca = total - leidas - 50;
    m_mensajes.answerGuide(0, QString::number(cerca));
    ventana.buscaFolio();
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), cerca);
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), total));
    EXPECT_FALSE(ventana.QryVentas.startsLater());

    // An old folio far below: found by the server without reading every sale.
    m_mensajes.answerGuide(0, u"3"_s);
    ventana.buscaFolio();
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 3);
    // Reading down to folio 3 from 1200 would load 1198 rows. Fewer than 600 shows that the list
    // was placed near the folio instead.
    EXPECT_LT(ventana.QryVentas.recordCount(), total / 2);
    // The dataset and the grid keep a current row each. After the jump the grid's row must show
    // the same folio as the dataset.
    const QModelIndex actual = ventana.vistaVentas()->currentIndex();
    EXPECT_EQ(ventana.vistaVentas()->model()->index(actual.row(), 0).data().toString(), u"3"_s);

    // A folio nobody wrote leaves the list where it was.
    m_mensajes.answerGuide(0, QString::number(total + 5));
    ventana.buscaFolio();
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 3);

    // Cancelling that old sale shows it cancelled on its own row.
    m_mensajes.answer(Gui::Button::Cancel);
    ventana.cancela();
    EXPECT_EQ(ventaCol(3, "FLG").toInt(), FLG_CANCELADA);
    // The list must not go back to the newest sale after the cancellation: the user stays on the
    // old folio and sees its new state there.
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 3);
    EXPECT_EQ(ventana.QryVentas.value(u"FLG"_s).toInt(), FLG_CANCELADA);

    // Another station's sale shows after "Actualizar", the list from the newest again.
    cabecera(total + 1, FLG_ABIERTA);
    // A reload drops the part of the list around folio 3 and starts again from the top, now 1201,
    // so the run without gaps is counted from total + 1.
    ventana.recarga(total + 1);
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), total + 1));
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), total + 1);
}

TEST_F(VentasVentana, CustomersNamesAreReadForTheSalesReadAndARefreshShowsNewOnes)
{
    // 400 sales, each of its own customer (6001..6400), and one waiter for all; customer 6999
    // bought nothing.
    constexpr int total = 400;
    muchasVentas(s_db->datos(), total);
    // Folio 400 gets customer 6400 and folio 1 gets 6001. As no two sales share a customer, the
    // number of names known can be compared with the number of sales read.
    s_db->datos().execute(u"Update VENTAS Set CVE_CLI = 6000 + FOLIO, MESERO = 903"_s);
    s_db->cata().execute(u"Execute Block As Declare I Integer = 6001; Begin While (I <= 6400) Do Begin "
                         "Insert Into Clientes (CLAVE, NOMBRE) Values (:I, 'CLIENTE ' || :I); I = I + 1; End "
                         "Insert Into Clientes (CLAVE, NOMBRE) Values (6999, 'SIN COMPRAS'); "
                         "Insert Into Meseros (CLAVE, NOMBRE) Values (903, 'MESERO UNICO'); End"_s);
    TFVentas ventana(nullptr, m_services);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    const QAbstractItemModel *grid = ventana.vistaVentas()->model();
    constexpr int cliente = 10;
    constexpr int mesero = 11;
    // Row r of the dataset and row r of the grid are the same sale, so the name expected is worked
    // out from the folio: 350 must show "CLIENTE 6350". It stops at the first wrong row, to report
    // one failure and not hundreds.
    const auto nombresBien = [&] {
        for (int r = 0; r < ventana.QryVentas.recordCount(); ++r) {
            const int folio = static_cast<int>(ventana.QryVentas.valueAt(r, u"FOLIO"_s).toInt());
            const QString esperado = u"CLIENTE "_s + QString::number(6000 + folio);
            if (grid->index(r, cliente).data().toString() != esperado
                || grid->index(r, mesero).data().toString() != u"MESERO UNICO"_s) {
                ADD_FAILURE() << "folio " << folio << " shows "
                              << grid->index(r, cliente).data().toString().toStdString() << " / "
                              << grid->index(r, mesero).data().toString().toStdString();
                return false;
            }
        }
        return true;
    };
    const int primera = ventana.QryVentas.recordCount();
    ASSERT_LT(primera, total);
    EXPECT_TRUE(nombresBien());
    EXPECT_EQ(ventana.clientes().conocidas(), primera) << "only the names of the sales read";
    EXPECT_FALSE(ventana.clientes().conoce(Fb::Value(6999)));
    // All the sales share waiter 903, so however many are read there is one name to know.
    EXPECT_EQ(ventana.meseros().conocidas(), 1);

    // A folio some pages further down: the sales up to it come in together, more customers than
    // one statement asks for, every one with its name.
    m_mensajes.answerGuide(0, QString::number(total - primera - 150));
    ventana.buscaFolio();
    // Makes sure that the case is really met: more new customers than POR_LECTURA arrived at once,
    // so their names cannot have come in a single statement.
    ASSERT_GT(ventana.QryVentas.recordCount(), primera + NombresPorClave::POR_LECTURA);
    EXPECT_TRUE(nombresBien());
    // Far below, found by the server; then the rest as the grid scrolls.
    m_mensajes.answerGuide(0, u"7"_s);
    ventana.buscaFolio();
    ASSERT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 7);
    EXPECT_TRUE(nombresBien());

    // A customer added after opening, on the newest sale: the refresh shows its name.
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (6500, 'CLIENTE NUEVO')"_s);
    s_db->datos().execute(u"Update VENTAS Set CVE_CLI = 6500 Where FOLIO = %1"_s.arg(total));
    ventana.recarga(total);
    ASSERT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), total);
    EXPECT_EQ(grid->index(ventana.QryVentas.recNo(), cliente).data().toString(), u"CLIENTE NUEVO"_s);
    // Still one customer per sale, with 6500 in the place of 6400. A larger number would mean that
    // names from sales no longer loaded were being kept.
    EXPECT_EQ(ventana.clientes().conocidas(), ventana.QryVentas.recordCount()) << "the names known before forgotten";

    // The range takes in the 400 customers, the one added later as 6500 and the 6999 without
    // purchases.
    s_db->cata().execute(u"Delete From Clientes Where CLAVE Between 6001 And 6999"_s);
    s_db->cata().execute(u"Delete From Meseros Where CLAVE = 903"_s);
}

// Cuts the shared connection on the server three times over one window: when asking for a page
// with "Aceptar", on a reload and when asking for a page with "Reintentar". The guard object's
// pointer is just a non-null token, because unique_ptr runs its deleter only then; the deleter
// reopens the connection even when an ASSERT leaves early.
TEST_F(VentasVentana, APageLostWithTheConnectionIsToldAndReintentarReadsTheListAgain)
{
    muchasVentas(s_db->datos(), 1200);
    // Whatever happens below, the suite's connection is open again afterwards.
    const std::unique_ptr<void, void (*)(void *)> reabre(
        &s_db, [](void *) { s_db->datos().open(s_db->datosDatabase()); });
    m_services.reconecta = [] { s_db->datos().open(s_db->datosDatabase()); };
    // Asks the connection for its own number and has another connection delete that row of
    // MON$ATTACHMENTS, which in Firebird ends the attachment. The client finds out at its next
    // use. The number is asked for at each call, since a reopened connection has a new one.
    const auto cortaConexion = [] {
        const Fb::Value propia = s_db->datos().selectValue(u"Select CURRENT_CONNECTION From RDB$DATABASE"_s);
        // As the owner: the programs' login has no right to end attachments.
        s_db->connectDatosAsOwner()->execute(
            u"Delete From MON$ATTACHMENTS Where MON$ATTACHMENT_ID = :A"_s, { { u"A"_s, propia } });
    };
    const QString perdida
        = u"No se pudieron leer más ventas: se perdió la conexión con el servidor de la base de datos o no responde."_s;
    TFVentas ventana(nullptr, m_services);
    ventana.resize(900, 600);
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    const int primera = ventana.QryVentas.recordCount();
    QTableView *vista = ventana.vistaVentas();

    // "Aceptar": the list stays as read, and scrolling on asks for nothing until it is read again.
    cortaConexion();
    m_mensajes.answer(Gui::Button::Ok);
    vista->scrollToBottom();
    QTest::qWait(50);
    ASSERT_EQ(m_mensajes.texts(), QStringList { perdida });
    EXPECT_EQ(m_mensajes.last().buttons, Gui::Buttons({ Gui::Button::TryAgain, Gui::Button::Ok }));
    EXPECT_EQ(ventana.QryVentas.recordCount(), primera);
    // Goes up and down again, so that the end of the grid is reached a second time. Without
    // remembering the failure, the list would ask for the page and show the message once more.
    vista->scrollToTop();
    vista->scrollToBottom();
    QTest::qWait(50);
    EXPECT_EQ(m_mensajes.entries().size(), 1) << "told once, not at every step of the scroll";

    // "Actualizar" on the lost connection: one message, and "Reintentar" connects and reads again.
    m_mensajes.clearEntries();
    m_mensajes.answer(Gui::Button::TryAgain);
    // The connection is still cut from the step before. The answer queued above makes the reload
    // connect again and repeat the reading by itself.
    ventana.recarga(1200);
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No se pudieron leer las ventas: se perdió la conexión con el "
                      u"servidor de la base de datos o no responde."_s });
    EXPECT_EQ(ventana.QryVentas.recordCount(), primera);
    EXPECT_EQ(ventana.QryVentas.value(u"FOLIO"_s).toInt(), 1200);

    // "Reintentar" from the page itself: the list from the newest sale, and its pages read on.
    m_mensajes.clearEntries();
    cortaConexion();
    m_mensajes.answer(Gui::Button::TryAgain);
    vista->scrollToBottom();
    QTest::qWait(50);
    EXPECT_EQ(m_mensajes.texts(), QStringList { perdida });
    // Retrying reads the list from the start, so it holds one page again and not the old page
    // followed by the next.
    EXPECT_EQ(ventana.QryVentas.recordCount(), primera);
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), 1200));
    vista->scrollToBottom();
    QTest::qWait(50);
    EXPECT_GT(ventana.QryVentas.recordCount(), primera) << "pages read again after reconnecting";
    EXPECT_TRUE(seguidos(foliosDe(ventana.QryVentas), 1200));
    EXPECT_EQ(m_mensajes.entries().size(), 1);
}

// Adds the data object that the tables screen shares with its dialogs. Its datasets stay open
// between a dialog and the test, which can therefore check what each list holds after an action.
class VentasPorCobrar : public Ventanas
{
protected:
    void SetUp() override
    {
        Ventanas::SetUp();
        m_datos = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Billar);
    }
    void TearDown() override { m_datos.reset(); }
    /// The list as the screen's button opens it, on sale `folio`.
    std::unique_ptr<TFVtascobro> abre(int folio, PantallaVentas pantalla = {})
    {
        // The dataset is closed before its statement changes and opened before the dialog is built
        // on it. Locating the folio comes last, so that nothing done on opening moves the list
        // away from the sale wanted.
        m_datos->QryVentas2.close();
        m_datos->QryVentas2.setSelectSql(DatosMesas::VENTAS2_POR_COBRAR);
        m_datos->QryVentas2.open();
        auto d = std::make_unique<TFVtascobro>(nullptr, *m_datos, std::move(pantalla));
        EXPECT_TRUE(m_datos->QryVentas2.locate(u"FOLIO"_s, { Fb::Value(folio) }));
        return d;
    }
    std::unique_ptr<DatosMesas> m_datos;
};

// In each case the dialog shows folio 40 as ready to charge while another connection has already
// changed it. Whatever the button, the outcome has to be the same message, the sale gone from the
// list and nothing written.
TEST_F(VentasPorCobrar, EachActionRefusedWhenAnotherStationChangedTheSaleFirst)
{
    struct Caso
    {
        const char *boton;
        const char *cambio;
    };
    const Caso casos[] = {
        { "Cobrar", "Update VENTAS Set FLG = 3 Where FOLIO = 40" },
        { "Aplicar Descuento", "Update VENTAS Set FLG = 2 Where FOLIO = 40" },
        { "Propina", "Update VENTAS Set FLG = 3 Where FOLIO = 40" },
        { "Juntar Ventas", "Update VENTAS Set FLG = 2 Where FOLIO = 40" },
        { "Re-Abrir Folio", "Update VENTAS Set FLG = 0, ORDEN = 'Orden 9' Where FOLIO = 40" },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.boton);
        SetUp();
        cabecera(40, 1);
        linea(40, 1, "CERV01", "1", "20");
        cabecera(41, 1);
        linea(41, 1, "CERV01", "1", "30");
        // The first callback supplies a waiter, so that "Re-Abrir Folio" gets past its own
        // question about the waiter and reaches the check on the sale.
        auto d = abre(40, { [] { return std::optional<int>(1); }, {}, {}, {} });
        s_db->connectDatos()->execute(QString::fromLatin1(caso.cambio));
        // Noted after the other station's change and before the key, so that a difference later
        // can only come from the action.
        const int lineas40 = cuenta("PART_VENTAS", 40);
        const Fb::Value propina = ventaCol(40, "PROPINA");
        QTest::keyClick(botonDe(*d, QString::fromLatin1(caso.boton)), Qt::Key_Space);
        EXPECT_EQ(m_mensajes.last().text, u"El folio 40 ya fue cobrado ó cancelado, verifique por favor"_s);
        EXPECT_FALSE(m_datos->tieneVenta(40, DatosMesas::Ventas::PorCobrar)) << "the list drops it";
        EXPECT_EQ(cuenta("PART_VENTAS", 40), lineas40);
        EXPECT_EQ(ventaCol(40, "PROPINA"), propina);
        EXPECT_EQ(ventaCol(41, "FLG").toInt(), 1);
        EXPECT_EQ(cuenta("FP_VENTAS", 40), 0);
        EXPECT_EQ(m_datos->Ordenes.recordCount(), 0);
        m_datos.reset();
    }
}

TEST_F(VentasPorCobrar, ReOpenedFromTheListAsTheScreensNextOrder)
{
    cabecera(60, 1);
    linea(60, 1, "CERV01", "1", "20");
    cabecera(61, 1);
    // The screen has its orders and open sales loaded while this list is up. Both are opened so
    // that the checks can see the sale move from one list to the other.
    m_datos->Ordenes.open();
    m_datos->QryVentas.open();
    std::optional<int> mesero;
    bool enfocado = false;
    QStringList agregadas;
    // The callbacks capture by reference, so giving mesero a value further down changes what the
    // dialog, already open, is told by the screen.
    auto d = abre(60,
        { [&] { return mesero; }, [&] { enfocado = true; },
            [&](int folio, const QString &orden) { agregadas << QString::number(folio) + u" "_s + orden; }, {} });
    // No waiter on the screen: nothing written, the focus to its combo.
    QTest::keyClick(botonDe(*d, u"Re-Abrir Folio"_s), Qt::Key_Space);
    EXPECT_EQ(m_mensajes.last().text, u"Seleccione el mesero"_s);
    EXPECT_TRUE(enfocado);
    EXPECT_EQ(ventaCol(60, "FLG").toInt(), 1);

    mesero = 2;
    QTest::keyClick(botonDe(*d, u"Re-Abrir Folio"_s), Qt::Key_Space);
    EXPECT_EQ(agregadas, QStringList { u"60 Orden 1"_s });
    EXPECT_EQ(ventaCol(60, "FLG").toInt(), 0);
    EXPECT_EQ(ventaCol(60, "ORDEN").toString(), u"Orden 1"_s);
    EXPECT_EQ(ventaCol(60, "MESERO").toInt(), 2);
    EXPECT_TRUE(m_datos->tieneVenta(60, DatosMesas::Ventas::Abiertas));
    EXPECT_FALSE(m_datos->tieneVenta(60, DatosMesas::Ventas::PorCobrar));
    // With 60 gone from the list, the dialog stays open on the sale that remains.
    EXPECT_EQ(d->folioActual(), 61);

    // Without the right a supervisor is asked for both.
    RightsTree sinDerechos;
    m_services.treeUsu = &sinDerechos;
    // The dialog works on the old DatosMesas, so it is destroyed before that object is replaced by
    // one built with the empty rights tree.
    d.reset();
    m_datos = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Billar);
    auto sin = abre(61);
    QStringList pedidos;
    sin->setAutorizacion([&](const QStringList &derechos) {
        pedidos = derechos;
        return false;
    });
    sin->reabre();
    EXPECT_EQ(pedidos, (QStringList { u"Especiales"_s, u"Re-Abrir Folios"_s }));
    EXPECT_EQ(m_mensajes.last().text, u"Usted no esta autorizado a re-abrir folios"_s);
    EXPECT_EQ(ventaCol(61, "FLG").toInt(), 1);
}

// Covers both ways to an empty list: it becomes empty while the dialog is open, or it is already
// empty when the dialog is asked for.
TEST_F(VentasPorCobrar, TheLastSaleGoneClosesTheList)
{
    cabecera(70, 1);
    auto d = abre(70);
    s_db->connectDatos()->execute(u"Update VENTAS Set FLG = 3 Where FOLIO = 70"_s);
    d->refresca();
    EXPECT_EQ(m_mensajes.last().text, u"No existen ventas para cobrar"_s);
    EXPECT_EQ(d->result(), QDialog::Rejected);

    // Closed beforehand so that the last check means something: muestra() opens the dataset to
    // look for sales and, finding none, has to leave it closed again.
    m_datos->QryVentas2.close();
    TFVtascobro::muestra(nullptr, *m_datos);
    EXPECT_EQ(m_mensajes.last().text, u"No existen ventas para cobrar"_s);
    EXPECT_FALSE(m_datos->QryVentas2.isOpen());
}

// Joins folios 21 and 22 into 20. The target ends with the three lines and with the tips added, 10
// + 5 = 15, and the two joined sales end cancelled.
TEST_F(VentasPorCobrar, JoinDialogDrivenByKeyboard)
{
    cabecera(20, 1, "10");
    linea(20, 1, "CERV01", "1", "20");
    cabecera(21, 1, "5");
    linea(21, 1, "REFRESCO", "2", "40");
    cabecera(22, 1);
    linea(22, 1, "TIEMPODEZORVEL", "1.00", "90", m_reloj.ahora.addSecs(-3600), m_reloj.ahora);
    m_datos->QryVentas4.setParam(u"O_Folio"_s, 20);
    m_datos->QryVentas4.open();
    TFJuntavta d(nullptr, *m_datos, 20);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.findChild<QLabel *>(u"folioDestino"_s)->text(), u"20"_s);
    d.vista()->setFocus();
    // A row may be selected when the dialog opens. Without clearing it, Return would join that
    // sale instead of being refused.
    d.vista()->clearSelection();
    QTest::keyClick(d.vista(), Qt::Key_Return);
    EXPECT_EQ(m_mensajes.last().text, u"Seleccione al menos una venta"_s);
    EXPECT_TRUE(d.isVisible());

    QTest::keyClick(d.vista(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(d.vista(), Qt::Key_Return);
    EXPECT_TRUE(d.juntada());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(cuenta("PART_VENTAS", 20), 3);
    EXPECT_EQ(ventaCol(20, "PROPINA").toDecimal(), dec("15"));
    EXPECT_EQ(ventaCol(21, "FLG").toInt(), FLG_CANCELADA);
    EXPECT_EQ(ventaCol(22, "FLG").toInt(), FLG_CANCELADA);
}

// Folio 21 is joined into 22 elsewhere while this dialog still offers it for 20. The second join
// must be refused whole, because 21's line and its stock have already been dealt with.
TEST_F(VentasPorCobrar, TwoStationsJoiningTheSameSale)
{
    cabecera(20, 1);
    cabecera(21, 1, "5");
    linea(21, 1, "REFRESCO", "2", "40");
    cabecera(22, 1);
    m_datos->QryVentas4.setParam(u"O_Folio"_s, 20);
    m_datos->QryVentas4.open();
    TFJuntavta d(nullptr, *m_datos, 20);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // This station shows 21 and 22; another joins 21 into 22 first.
    auto cata = s_db->connectCata();
    auto datos = s_db->connectDatos();
    // A copy of the services with two connections of its own acts as the other station. Everything
    // else it points to is shared with this one.
    Services otra = m_services;
    otra.cataFIB = cata.get();
    otra.datosFIB = datos.get();
    ASSERT_EQ(JuntaVentas(otra, 22, { 21 }).resultado, ResultadoJunta::Juntada);

    d.vista()->selectRow(0);
    QTest::keyClick(d.vista(), Qt::Key_Return);
    EXPECT_EQ(m_mensajes.last().text, u"El folio 21 ya fue cobrado ó cancelado, verifique por favor"_s);
    EXPECT_FALSE(d.juntada());
    EXPECT_EQ(cuenta("PART_VENTAS", 20), 0);
    // The single line of 21 now belongs to 22, which had none, while 20 still has none.
    EXPECT_EQ(cuenta("PART_VENTAS", 22), 1);
    // The cancelled folio 21 gives back its 2 units under its own concept. A second join that went
    // through would have returned them again.
    EXPECT_EQ(entrada("REFRESCO", u"Canc. Folio 21"_s), dec("2")) << "returned once";
    EXPECT_FALSE(m_datos->tieneVenta(21, DatosMesas::Ventas::Otras)) << "the candidates read again";
}

} // namespace

namespace {

// Prints the ticket of a sale not yet charged from each side of the business and checks that the
// sale stays closed.
TEST_F(VentasPorCobrar, PreBillOfEachSideChangesNothing)
{
    struct Caso
    {
        DatosMesas::Lado lado;
        bool enLetra;
    };
    for (const Caso caso : { Caso { DatosMesas::Lado::Billar, false }, Caso { DatosMesas::Lado::Bar, true } }) {
        SCOPED_TRACE(caso.enLetra ? "bar" : "billiard");
        SetUp();
        // Replaces the billiard-side object made by SetUp with one of the side under test, before
        // the dialog is opened on it.
        m_datos = std::make_unique<DatosMesas>(m_services, caso.lado);
        cabecera(80, 1, "10");
        linea(80, 1, "REFRESCO", "2", "40");
        auto d = abre(80);
        QTest::keyClick(botonDe(*d, u"Imprimir Ticket"_s), Qt::Key_Space);
        const QString texto = ticket();
        SCOPED_TRACE(texto.toStdString());
        EXPECT_TRUE(texto.contains(u"REFRESCO COLA"_s));
        // The amount in words includes the tip: 40 of the line plus 10 make 50, "CINCUENTA". The
        // billiard ticket must not carry it, so the same check serves both sides by comparing with
        // enLetra.
        EXPECT_EQ(texto.contains(u"CINCUENTA 00/100"_s), caso.enLetra) << "the bar side's amount in words";
        EXPECT_EQ(ventaCol(80, "FLG").toInt(), 1);
        EXPECT_TRUE(d->isEnabled());
        d.reset();
        m_datos.reset();
    }
}

} // namespace
