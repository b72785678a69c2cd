/*
 * Works the receivables window and its dialogs as a user at the keyboard would, then checks the
 * grids, the messages shown and the rows in the database. The fixture writes two small notes and
 * opens the window; helpers press a button, act inside the modal dialog it opens and return once
 * the dialog is gone. Answers to message boxes are scripted and must be set before the action that
 * asks for them. The later tests write many more notes to check reading by pages, looking up
 * customers' names and recovering from a lost connection. Amounts in C++ are hundredths, while
 * typed text and SQL use whole units.
 */
#include "backoffice/cobranza/ui/cobranza.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/fb/eventwatch.h"
#include "platform/fb/dataset.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/catalogos/nombresporclave.h"
#include "core/rutinas/rutinas.h"
#include "tests/core/cobranza/ui/notasprueba.h"
#include "tests/support/eventwait.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds this window to the notes and services of NotasPrueba. Every test starts with note 1 owing
// 80 and note 2 owing 200, and without the right over the sale note's charge.
class CobranzaVentana : public NotasPrueba
{
protected:
    void SetUp() override
    {
        // The base comes first, because the notes below are written on what it prepares.
        NotasPrueba::SetUp();
        // Notes 1 and 2; note 2 has a cash payment.
        nota(1, 8000);
        // Charged 250 and then paid 50, so most tests on note 2 start from a balance of 200.
        nota(2, 25000);
        mueve(2, 6, u"E1"_s, 5000);
    }

    // Asks the database and not the window, so a test can tell a wrong write from a grid that was
    // not brought up to date.
    static Fb::Decimal saldo(int folio)
    {
        return datos().selectValue(u"Select SALDO From CXC Where FOLIO = :F"_s, { { u"F"_s, folio } }).toMoney();
    }
    // Counts charges and payments alike: 2 for the note 2 of SetUp.
    static int movimientos(int folio)
    {
        return static_cast<int>(
            datos().selectValue(u"Select Count(*) From COBRANZA Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt());
    }
    // Builds the expected text with the system's own locale, so the comparisons hold whatever the
    // regional settings of the machine are.
    static QString dinero(std::int64_t centavos)
    {
        return FormateaMascara(
            Fb::money(centavos), MascaraMoneda(u"S"_s, LocaleFormat::system()), LocaleFormat::system());
    }
    // Compares what the user sees, the display text of the cell, and not the value behind it.
    static QString celda(QTableView *v, int fila, int columna)
    {
        return v->model()->index(fila, columna).data().toString();
    }

    std::unique_ptr<TFCobranza> abreVentana()
    {
        // The window is the caller's to keep; helpers and tests reach its controls by object name.
        auto ventana = std::make_unique<TFCobranza>(nullptr, m_services);
        // The member is read each time the window asks, so a test can grant the right with the
        // window already open.
        ventana->setAutorizaCargo([this] { return m_autorizado; });
        ventana->show();
        ventana->activateWindow();
        // Key presses go to the focused control, and focus is only dependable once the window is
        // active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        return ventana;
    }

    /// Presses `boton` from the keyboard and runs `pasos` on the dialog it opens.
    static void conDialogo(QPushButton *boton, const std::function<void(QDialog &)> &pasos)
    {
        EXPECT_TRUE(enDialogo(
            [&] {
                // Space on the focused button is a click by keyboard, the way a user without a
                // mouse opens the dialog.
                boton->setFocus();
                QTest::keyClick(boton, Qt::Key_Space);
            },
            pasos));
    }
    /// "Cobranza [Añadir]" filled from the keyboard: the kind by arrows from the first, the
    /// document, then Tab on to the date (the key check).
    static void llenaAlcob(QDialog &d, int movimiento, const QString &documento)
    {
        EXPECT_EQ(d.windowTitle(), u"Cobranza [Añadir]"_s);
        // The arrows further on are counted from this button, so the focus must start here for
        // them to land on the kind asked for.
        auto *primero = d.findChild<QRadioButton *>(u"movimiento1Radio"_s);
        EXPECT_EQ(QApplication::focusWidget(), primero)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // Charges in the first column, payments in the second.
        if (movimiento >= 5)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Right goes from kind 1 to kind 5, then each Down moves one kind on. For 7 that is Right
        // and two Downs; for 3, two Downs from 1.
        for (int i = movimiento >= 5 ? 5 : 1; i < movimiento; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Shows that the arrows reached the kind before the document is typed, so a changed layout
        // fails here and not as a puzzling message later.
        EXPECT_TRUE(d.findChild<QRadioButton *>(u"movimiento%1Radio"_s.arg(movimiento))->isChecked());
        auto *doc = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        tabHasta(doc);
        QTest::keyClicks(doc, documento);
        // Leaving the document is what checks the key: a free one enables the amount panel, a
        // refused one sends the focus back to the kinds.
        QTest::keyClick(doc, Qt::Key_Tab);
    }

    // The answer given to the window about the right over the sale note's charge. Each test has
    // its own fixture object, so it is false again at every start.
    bool m_autorizado = false;
};

TEST_F(CobranzaVentana, NotesWithTheirBalancesAndTheMovementsOfTheCurrentOne)
{
    const auto ventana = abreVentana();
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    auto *mov = ventana->findChild<QTableView *>(u"movimientosView"_s);
    // Both pointers are used right away, so the test has to stop if either view is missing.
    ASSERT_TRUE(cxc && mov);
    ASSERT_EQ(cxc->model()->rowCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), cxc);
    // The order matters beyond the titles: the tests read cells by column number, such as 4 for
    // the balance and 7 for the payments.
    const QStringList encabezados { u"Folio"_s, u"Fecha"_s, u"Cliente"_s, u"Importe"_s, u"Saldo"_s, u"Aplicado"_s,
        u"Cargos"_s, u"Abonos"_s, u"Vencimiento"_s };
    for (int c = 0; c < encabezados.size(); ++c)
        EXPECT_EQ(cxc->model()->headerData(c, Qt::Horizontal).toString(), encabezados[c]);
    // Newest first: note 2, charged 250 and paid 50.
    EXPECT_EQ(celda(cxc, 0, 0), u"2"_s);
    EXPECT_EQ(celda(cxc, 0, 1), u"01/12/2026"_s);
    EXPECT_EQ(celda(cxc, 0, 2), u"CARLOS RUIZ"_s);
    EXPECT_EQ(celda(cxc, 0, 3), dinero(25000));
    // What is left of the 250 after the 50 paid; the next cells show the 50 applied and split the
    // movements into charges and payments.
    EXPECT_EQ(celda(cxc, 0, 4), dinero(20000));
    EXPECT_EQ(celda(cxc, 0, 5), dinero(5000));
    EXPECT_EQ(celda(cxc, 0, 6), dinero(25000));
    EXPECT_EQ(celda(cxc, 0, 7), dinero(5000));
    EXPECT_EQ(celda(cxc, 0, 8), QString());

    ASSERT_EQ(mov->model()->rowCount(), 2);
    EXPECT_EQ(celda(mov, 0, 0), u"Cargo En Nota De Venta"_s);
    EXPECT_EQ(celda(mov, 0, 3), dinero(25000)) << "a charge under Cargos";
    // A movement fills only one of the two amount columns, and the other shows empty text and not
    // a zero.
    EXPECT_EQ(celda(mov, 0, 4), QString());
    EXPECT_EQ(celda(mov, 1, 0), u"Abono En Efectivo"_s);
    EXPECT_EQ(celda(mov, 1, 3), QString());
    EXPECT_EQ(celda(mov, 1, 4), dinero(5000)) << "a payment under Abonos";

    // Down in the notes: the movements follow.
    QTest::keyClick(cxc, Qt::Key_Down);
    // The dataset's current record moves along with the row of the grid, and the movements are
    // read for that record.
    EXPECT_EQ(ventana->QryCxc().value(u"FOLIO"_s).toInt(), 1);
    ASSERT_EQ(mov->model()->rowCount(), 1);
    EXPECT_EQ(celda(mov, 0, 1), u"V1"_s);
}

TEST_F(CobranzaVentana, KeyboardAddsAPaymentAndTheBalancesShowAtOnce)
{
    const auto ventana = abreVentana();
    conDialogo(ventana->findChild<QPushButton *>(u"anadirButton"_s), [&](QDialog &d) {
        // Found before any key is pressed, while the amount still shows what the dialog proposes.
        auto *importe = d.findChild<Gui::MoneyEdit *>(u"importeEdit"_s);
        EXPECT_EQ(importe->value(), Fb::money(20000)) << "the note's balance to start with";
        EXPECT_FALSE(d.findChild<QWidget *>(u"importePanel"_s)->isEnabled());
        llenaAlcob(d, 7, u"NC-3"_s);
        EXPECT_TRUE(d.findChild<QWidget *>(u"importePanel"_s)->isEnabled()) << "a free key opens the panel";
        tabHasta(importe);
        // Selects the proposed 200.00 so that the typed amount replaces it and is not added to it.
        QTest::keyClick(importe, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(importe, u"75"_s);
        tabHasta(d.findChild<QLineEdit *>(u"obsEdit"_s));
        QTest::keyClicks(QApplication::focusWidget(), u"devolucion de botella"_s);
        // Alt+A accepts the dialog; being gone afterwards is the first sign that the payment was
        // taken.
        alt(Qt::Key_A);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    // 200 - 75 = 125.
    EXPECT_EQ(saldo(2), Fb::money(12500));
    const Fb::RowSet r = datos().select(u"Select IMPORTE, OBS From COBRANZA Where FOLIO = 2 And MOVIMIENTO = 7"_s);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"IMPORTE"_s).toMoney(), Fb::money(7500));
    EXPECT_EQ(r.value(0, u"OBS"_s).toString(), u"devolucion de botella"_s);
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    auto *mov = ventana->findChild<QTableView *>(u"movimientosView"_s);
    // No refresh is asked for here: the window must reread the note by itself after adding. Two
    // cells show 125 for different reasons, the balance being 200 - 75 and the payments 50 + 75.
    EXPECT_EQ(celda(cxc, 0, 4), dinero(12500));
    EXPECT_EQ(celda(cxc, 0, 7), dinero(12500));
    ASSERT_EQ(mov->model()->rowCount(), 3);
    EXPECT_EQ(celda(mov, 2, 0), u"Abono En Nota De Credito"_s);
}

TEST_F(CobranzaVentana, AddingIsRefusedWithTheReasonAndNothingWritten)
{
    // The keys to type and the one message expected; every case must leave note 2 as SetUp wrote
    // it.
    struct Caso
    {
        const char *nombre;
        int movimiento;
        const char16_t *documento;
        const char16_t *importe; // typed; empty keeps the balance
        const char16_t *mensaje;
    };
    // The limit is the balance of 200: 200.01 is one hundredth too much. The dollar amounts in the
    // texts are placeholders, put into the system's format before comparing.
    const Caso casos[] = {
        { "document already used under that kind", 6, u"E1", u"",
            u"Ya existe un documento E1 con movimiento Abono en efectivo" },
        { "amount above the balance", 6, u"E2", u"200.01",
            u"El importe de $200.01 es mayor al saldo de $200.00 del folio 2" },
        { "negative payment", 5, u"CH", u"-5", u"El importe del cobro no puede ser negativo" },
        { "amount 0", 8, u"O", u"0", u"Introduzca el importe del cobro" },
        { "another charge of the note without the right", 1, u"V9", u"",
            u"Usted no esta autorizado a duplicar el cargo de la nota de venta" },
    };
    const auto ventana = abreVentana();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The window is shared by all the cases, so earlier messages are dropped to compare the
        // list with this case's only.
        m_mensajes.clearEntries();
        conDialogo(ventana->findChild<QPushButton *>(u"anadirButton"_s), [&](QDialog &d) {
            llenaAlcob(d, c.movimiento, QString::fromUtf16(c.documento));
            auto *importe = d.findChild<Gui::MoneyEdit *>(u"importeEdit"_s);
            // A case refused at the key check never opens the panel, so there is no amount to type
            // and the steps end here; the other cases go on to be refused at Alt+A.
            if (!d.findChild<QWidget *>(u"importePanel"_s)->isEnabled()) {
                EXPECT_EQ(QApplication::focusWidget(), d.findChild<QRadioButton *>(u"movimiento6Radio"_s))
                    << "back to the kinds";
                return;
            }
            if (*c.importe) {
                tabHasta(importe);
                QTest::keyClick(importe, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(importe, QString::fromUtf16(c.importe));
            }
            // The refusal must leave the dialog on screen, so that the user can correct the entry.
            alt(Qt::Key_A);
            EXPECT_TRUE(d.isVisible());
        });
        // The monetary texts depend on the regional settings, so both are replaced with what the
        // program itself would write there.
        const QString esperado
            = QString::fromUtf16(c.mensaje)
                  .replace(u"$200.01"_s, FormatoImporte(Fb::money(20001), 2, LocaleFormat::system()))
                  .replace(u"$200.00"_s, FormatoImporte(Fb::money(20000), 2, LocaleFormat::system()));
        // Comparing the whole list also catches a second message for the same refusal.
        EXPECT_EQ(m_mensajes.texts(), QStringList { esperado });
        EXPECT_EQ(movimientos(2), 2);
        EXPECT_EQ(saldo(2), Fb::money(20000));
    }
}

TEST_F(CobranzaVentana, TheNotesChargeIsDeletedOnlyWithTheRight)
{
    const auto ventana = abreVentana();
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    auto *mov = ventana->findChild<QTableView *>(u"movimientosView"_s);
    auto *borrar = ventana->findChild<QPushButton *>(u"borrarButton"_s);
    // Note 1 is the second row, as the newest comes first.
    QTest::keyClick(cxc, Qt::Key_Down); // note 1: its charge only
    ASSERT_EQ(mov->model()->rowCount(), 1);

    // Abort is the answer that goes ahead with the deletion, and Cancel the one that leaves the
    // movement, as the rest of the test shows.
    m_mensajes.answer(Gui::Button::Abort);
    borrar->setFocus();
    QTest::keyClick(borrar, Qt::Key_Space);
    // The question comes first and the right is looked at only after the user confirms, so both
    // texts are expected in this order.
    EXPECT_EQ(m_mensajes.texts(),
        (QStringList { u"Desea borrar el cobro con documento V1 y movimiento Cargo En Nota De Venta"_s,
            u"Usted no esta autorizado a borrar el cargo de la nota de venta"_s }));
    EXPECT_EQ(m_mensajes.entries().first().title, u"Cobranza [Borrar]"_s);
    EXPECT_EQ(movimientos(1), 1);

    // Takes effect in the window already open, which asks again at the next deletion.
    m_autorizado = true;
    m_mensajes.clearEntries();
    m_mensajes.answer(Gui::Button::Cancel);
    QTest::keyClick(borrar, Qt::Key_Space);
    EXPECT_EQ(movimientos(1), 1) << "cancelled";
    m_mensajes.answer(Gui::Button::Abort);
    QTest::keyClick(borrar, Qt::Key_Space);
    EXPECT_EQ(movimientos(1), 0);
    // The note itself stays; with its only charge deleted its balance goes from 80 to 0.
    EXPECT_EQ(saldo(1), Fb::money(0));
    EXPECT_EQ(mov->model()->rowCount(), 0);
    EXPECT_EQ(celda(cxc, 1, 4), dinero(0));
}

TEST_F(CobranzaVentana, SearchAndThePaymentOverSeveralNotesReopenTheList)
{
    const auto ventana = abreVentana();
    // Prepared before the search, since buscar asks for the folio and uses the answer before it
    // returns.
    m_mensajes.answerGuide(0, u"1"_s);
    ventana->buscar();
    EXPECT_EQ(m_mensajes.entries().first().title, u"CxC [Buscar]"_s);
    EXPECT_EQ(m_mensajes.entries().first().text, u"Introduzca el folio a buscar"_s);
    EXPECT_EQ(ventana->QryCxc().value(u"FOLIO"_s).toInt(), 1);

    conDialogo(ventana->findChild<QPushButton *>(u"pagoGlobalButton"_s), [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Pagos globales [Cobranza]"_s);
        auto *notas = d.findChild<QTableView *>(u"notasView"_s);
        // Selects both notes, so that one document pays the two balances of 80 and 200 in full.
        QTest::keyClick(notas, Qt::Key_A, Qt::ControlModifier);
        auto *doc = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        tabHasta(doc);
        QTest::keyClicks(doc, u"G1"_s);
        alt(Qt::Key_C);
    });
    // The amounts come from the balances, as the steps in the dialog typed none.
    EXPECT_EQ(saldo(1), Fb::money(0));
    EXPECT_EQ(saldo(2), Fb::money(0));
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    EXPECT_EQ(celda(cxc, 0, 4), dinero(0));
    EXPECT_EQ(celda(cxc, 1, 4), dinero(0));
    EXPECT_EQ(ventana->QryCxc().value(u"FOLIO"_s).toInt(), 1) << "the list reopened on its row";
    // Shows that the lower grid was read again too: the charge of note 1 and the payment G1.
    EXPECT_EQ(ventana->QryCobranza().recordCount(), 2) << "the movements of note 1 with the new payment";
}

TEST_F(CobranzaVentana, ManyNotesAreReadAPageAtATimeAndFoundByFolio)
{
    // Large enough that one page cannot hold them all; the notes get folios 10 to 1209, above
    // notes 1 and 2.
    constexpr int total = 1200;
    datos().execute(u"Execute Block As Declare I Integer = 10; Begin While (I < 10 + %1) Do Begin "
                    "Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:I, '2026-12-01', 2, 50); "
                    "I = I + 1; End End"_s.arg(total));
    const int ultima = 10 + total - 1;
    const auto ventana = abreVentana();
    Fb::Dataset &notas = ventana->QryCxc();
    // Row r must hold the folio desde - r, so row 3 is 1206 when the list starts at 1209. This
    // works only while the rows read stay at folio 10 or above, where the numbers have no gap, and
    // an empty list counts as wrong.
    const auto enOrden = [&notas](int desde) {
        for (int r = 0; r < notas.recordCount(); ++r) {
            if (notas.valueAt(r, u"FOLIO"_s).toInt() != desde - r)
                return false;
        }
        return notas.recordCount() > 0;
    };
    // Kept to compare against, because the size of a page is not something the test should fix.
    const int primera = notas.recordCount();
    EXPECT_LT(primera, total) << "opening reads a page, not every note";
    EXPECT_TRUE(enOrden(ultima)) << "newest first";

    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    cxc->scrollToBottom();
    // Gives the event loop time to handle the scrolling and read the next page.
    QTest::qWait(50);
    EXPECT_GT(notas.recordCount(), primera) << "scrolling to the end reads more";
    EXPECT_TRUE(enOrden(ultima));
    // The grid has to learn of the rows read later, or they would be in the dataset without being
    // shown.
    EXPECT_EQ(cxc->model()->rowCount(), notas.recordCount());

    // Note 1, far below, found by the server; its movements come with it.
    m_mensajes.answerGuide(0, u"1"_s);
    ventana->buscar();
    EXPECT_EQ(notas.value(u"FOLIO"_s).toInt(), 1);
    // Fewer than 600 notes are held even though more than 1200 lie above note 1, so the search did
    // not get there by reading every page.
    EXPECT_LT(notas.recordCount(), total / 2);
    EXPECT_EQ(ventana->QryCobranza().recordCount(), 1);
    // Grid and dataset must point to the same row after the jump, or a later action would fall on
    // another note.
    EXPECT_EQ(cxc->currentIndex().row(), notas.recNo());

    // A payment written elsewhere shows on its row after the refresh, which stays on note 1.
    mueve(1, 6, u"E9"_s, 3000);
    // The payment above went straight to the database, so nothing tells the window of it until
    // this call.
    ventana->refrescar();
    EXPECT_EQ(notas.value(u"FOLIO"_s).toInt(), 1);
    EXPECT_EQ(celda(cxc, notas.recNo(), 7), dinero(3000)) << "Abonos";
    // The charge of note 1 and the payment written elsewhere.
    EXPECT_EQ(ventana->QryCobranza().recordCount(), 2);
}

TEST_F(CobranzaVentana, CustomersNamesAreReadForTheNotesReadAndARefreshShowsNewOnes)
{
    // 300 notes, each of its own customer (7001..7300); customer 7999 is on no note.
    s_db->cata().execute(u"Execute Block As Declare I Integer = 7001; Begin While (I <= 7300) Do Begin "
                         "Insert Into Clientes (CLAVE, NOMBRE) Values (:I, 'CLIENTE ' || :I); I = I + 1; End "
                         "Insert Into Clientes (CLAVE, NOMBRE) Values (7999, 'SIN NOTAS'); End"_s);
    // The customer is the folio plus 6991, so folio 10 belongs to 7001 and folio 309 to 7300.
    datos().execute(u"Execute Block As Declare I Integer = 10; Begin While (I < 310) Do Begin "
                    "Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:I, '2026-12-01', 6991 + :I, 50); "
                    "I = I + 1; End End"_s);
    const auto ventana = abreVentana();
    Fb::Dataset &notas = ventana->QryCxc();
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    // Compares the name in each row read with the one its folio implies; folios under 10 are the
    // notes of SetUp, which share one customer. It stops at the first wrong row, so that one fault
    // does not give hundreds of messages.
    const auto nombresBien = [&] {
        for (int r = 0; r < notas.recordCount(); ++r) {
            const int folio = static_cast<int>(notas.valueAt(r, u"FOLIO"_s).toInt());
            const QString esperado = folio < 10 ? u"CARLOS RUIZ"_s : u"CLIENTE "_s + QString::number(6991 + folio);
            if (celda(cxc, r, 2) != esperado) {
                ADD_FAILURE() << "folio " << folio << " shows " << celda(cxc, r, 2).toStdString();
                return false;
            }
        }
        return true;
    };
    const int primera = notas.recordCount();
    // The next check needs a first page that ends before the last of the new notes, where every
    // row still has a customer of its own.
    ASSERT_LT(primera, 300);
    EXPECT_TRUE(nombresBien());
    // One name per note on the page. Reading the whole catalog would give a larger number and
    // would also know customer 7999.
    EXPECT_EQ(ventana->clientes().conocidas(), primera) << "only the names of the notes read";
    EXPECT_FALSE(ventana->clientes().conoce(Fb::Value(7999)));

    // More notes as the grid scrolls, a note far below found by the server: each with its name.
    cxc->scrollToBottom();
    QTest::qWait(50);
    // Without more rows, checking the names again would prove nothing about those read later.
    ASSERT_GT(notas.recordCount(), primera);
    EXPECT_TRUE(nombresBien());
    m_mensajes.answerGuide(0, u"1"_s);
    ventana->buscar();
    ASSERT_EQ(notas.value(u"FOLIO"_s).toInt(), 1);
    EXPECT_TRUE(nombresBien());

    // A customer added after opening, on the newest note, and another renamed: the refresh shows both.
    m_mensajes.answerGuide(0, u"309"_s);
    ventana->buscar();
    ASSERT_EQ(notas.value(u"FOLIO"_s).toInt(), 309);
    // Customer 7500 lies outside 7001 to 7300, so its name cannot have been read when the window
    // opened.
    s_db->cata().execute(u"Insert Into Clientes (CLAVE, NOMBRE) Values (7500, 'CLIENTE NUEVO')"_s);
    // 7299 is the customer of folio 308, as 6991 + 308 = 7299, the note just below the one made
    // current.
    s_db->cata().execute(u"Update Clientes Set NOMBRE = 'OTRO NOMBRE' Where CLAVE = 7299"_s);
    datos().execute(u"Update CXC Set CVE_CLI = 7500 Where FOLIO = 309"_s);
    ventana->refrescar();
    ASSERT_EQ(notas.value(u"FOLIO"_s).toInt(), 309);
    EXPECT_EQ(celda(cxc, notas.recNo(), 2), u"CLIENTE NUEVO"_s);
    // Makes sure that the next row really is folio 308 before its name is compared.
    ASSERT_EQ(notas.valueAt(notas.recNo() + 1, u"FOLIO"_s).toInt(), 308);
    EXPECT_EQ(celda(cxc, notas.recNo() + 1, 2), u"OTRO NOMBRE"_s);

    // With the catalog watched, a refresh reads no names until one changes, then shows it.
    const QString aviso = NombresPorClave::aviso(u"Clientes"_s);
    // Listening starts before the second window opens, so that no change made after its names are
    // read goes unnoticed.
    const std::unique_ptr<Fb::EventWatch> vigia = ::Test::listeningWatch(s_db->cataDatabase(), { aviso });
    ASSERT_TRUE(vigia);
    const Fb::EventWatch &avisos = *vigia;
    // Set before the window is built, as abreVentana hands it the services at that point.
    m_services.avisosCatalogo = &avisos;
    const auto vigilada = abreVentana();
    auto *vista = vigilada->findChild<QTableView *>(u"cxcView"_s);
    // Counts the readings of names so far; the refresh that follows must leave it as it is.
    const int leidas = vigilada->clientes().lecturas();
    vigilada->refrescar();
    EXPECT_EQ(vigilada->clientes().lecturas(), leidas);
    EXPECT_EQ(celda(vista, 0, 2), u"CLIENTE NUEVO"_s);
    // Taken before the update. Read afterwards, it might already include the event, and the wait
    // would then look for a change that never comes.
    const std::optional<std::uint64_t> antes = avisos.generation(aviso);
    s_db->cata().execute(u"Update Clientes Set NOMBRE = 'NUEVO RENOMBRADO' Where CLAVE = 7500"_s);
    // Events arrive some time after the change is written, so refreshing at once could still find
    // the old name.
    ASSERT_TRUE(::Test::waitUntil([&] { return avisos.generation(aviso) != antes; }));
    vigilada->refrescar();
    EXPECT_EQ(celda(vista, 0, 2), u"NUEVO RENOMBRADO"_s);
    // The watch ends with this test body, and the services must not keep pointing at it.
    m_services.avisosCatalogo = nullptr;

    // The customers live in the catalog database, which these steps clean themselves; the range
    // also covers 7500 and 7999.
    s_db->cata().execute(u"Delete From Clientes Where CLAVE Between 7001 And 7999"_s);
}

TEST_F(CobranzaVentana, APageLostWithTheConnectionIsToldOnceAndReintentarReadsTheListAgain)
{
    // Folios 10 to 1209, enough to leave pages unread when the connection goes.
    datos().execute(u"Execute Block As Declare I Integer = 10; Begin While (I < 1210) Do Begin "
                    "Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL) Values (:I, '2026-12-01', 2, 50); "
                    "I = I + 1; End End"_s);
    // Whatever happens below, the suite's connection is open again afterwards.
    const std::unique_ptr<void, void (*)(void *)> reabre(
        &s_db, [](void *) { s_db->datos().open(s_db->datosDatabase()); });
    // What the window calls to get its connection back. It reopens the very connection the test
    // uses, so the datasets go on with the same object.
    m_services.reconecta = [] { s_db->datos().open(s_db->datosDatabase()); };
    const auto ventana = abreVentana();
    Fb::Dataset &notas = ventana->QryCxc();
    // The size of the first page, to tell later whether reading on works again.
    const int primera = notas.recordCount();
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);

    // As the owner: the programs' login has no right to end attachments.
    const Fb::Value propia = datos().selectValue(u"Select CURRENT_CONNECTION From RDB$DATABASE"_s);
    // In Firebird, deleting a row of MON$ATTACHMENTS ends that connection. It is done from a
    // second one, and the window finds out only when it next reads.
    s_db->connectDatosAsOwner()->execute(
        u"Delete From MON$ATTACHMENTS Where MON$ATTACHMENT_ID = :A"_s, { { u"A"_s, propia } });
    // Set beforehand, because the question comes up while the events of the scroll are being
    // handled.
    m_mensajes.answer(Gui::Button::TryAgain);
    cxc->scrollToBottom();
    QTest::qWait(50);
    // Goes to the end once more, so that a message repeated at each attempt would appear in the
    // list checked next.
    cxc->scrollToBottom();
    QTest::qWait(50);
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"No se pudieron leer más cuentas por cobrar: se perdió la conexión con el servidor de la base "
                      u"de datos o no responde."_s });
    EXPECT_EQ(m_mensajes.last().buttons, Gui::Buttons({ Gui::Button::TryAgain, Gui::Button::Ok }));
    // Retrying starts over from the first page, so the current note is the newest and not the one
    // where the reading broke off.
    EXPECT_EQ(notas.value(u"FOLIO"_s).toInt(), 1209) << "read again from the newest note";

    cxc->scrollToBottom();
    QTest::qWait(50);
    // Without this the list could look right while holding only its first page.
    EXPECT_GT(notas.recordCount(), primera) << "pages read again after reconnecting";
    EXPECT_EQ(m_mensajes.entries().size(), 1);
}

/// "Cobranza [Modificar]" on movement `fila` of the current note, driven by `pasos`.
static void conModificar(TFCobranza &ventana, int fila, const std::function<void(QDialog &)> &pasos)
{
    auto *mov = ventana.findChild<QTableView *>(u"movimientosView"_s);
    mov->setFocus();
    // Walks up or down until the row is current. The limit of 8 keys turns a row that cannot be
    // reached into a failure instead of an endless loop.
    for (int i = 0; i < 8 && ventana.QryCobranza().recNo() != fila; ++i)
        QTest::keyClick(mov, ventana.QryCobranza().recNo() < fila ? Qt::Key_Down : Qt::Key_Up);
    // Ends only this helper on failure; the caller goes on with its own checks.
    ASSERT_EQ(ventana.QryCobranza().recNo(), fila);
    // Set from inside the dialog, so a button that opened nothing is reported at the end.
    bool visto = false;
    // Queued before the key press, since opening a modal dialog does not return until it is
    // closed: the steps have to run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "no dialog on screen";
            return;
        }
        visto = true;
        d->activateWindow();
        // Waits up to about a second, 100 times 10 ms, for the dialog to take the focus that the
        // typed keys need.
        for (int i = 0; i < 100 && QApplication::activeWindow() != d; ++i)
            QTest::qWait(10);
        EXPECT_EQ(d->windowTitle(), u"Cobranza [Modificar]"_s);
        pasos(*d);
        // A dialog left open by a refusal, or by steps that failed, would keep the key press below
        // from ever returning.
        if (d->isVisible())
            d->reject();
    });
    auto *boton = ventana.findChild<QPushButton *>(u"modificarButton"_s);
    boton->setFocus();
    QTest::keyClick(boton, Qt::Key_Space);
    EXPECT_TRUE(visto);
}

// Reaches the amount by Tab from wherever the focus is and replaces what it holds. Like a user, it
// gets there only if the amount panel is enabled; otherwise it fails after 8 tabs.
static void tecleaImporte(QDialog &d, const QString &importe)
{
    auto *edit = d.findChild<Gui::MoneyEdit *>(u"importeEdit"_s);
    for (int i = 0; i < 8 && QApplication::focusWidget() != edit; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    // Selects the old amount so that the typed one takes its place.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, importe);
}

TEST_F(CobranzaVentana, KeyboardChangesAMovementOnceAFieldChanged)
{
    const auto ventana = abreVentana();
    // Row 1 is the cash payment, after the charge in row 0.
    conModificar(*ventana, 1, [&](QDialog &d) {
        // Filled from the cash payment of note 2.
        auto *modificar = d.findChild<QPushButton *>(u"modificarButton"_s);
        EXPECT_EQ(modificar->text(), u"&Modificar"_s);
        EXPECT_TRUE(d.findChild<QRadioButton *>(u"movimiento6Radio"_s)->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), d.findChild<QRadioButton *>(u"movimiento6Radio"_s));
        EXPECT_EQ(d.findChild<QLineEdit *>(u"documentoEdit"_s)->text(), u"E1"_s);
        EXPECT_EQ(d.findChild<QDateEdit *>(u"fechaEdit"_s)->date(), QDate(2026, 12, 2));
        EXPECT_EQ(d.findChild<Gui::MoneyEdit *>(u"importeEdit"_s)->value(), Fb::money(5000));
        EXPECT_TRUE(d.findChild<QWidget *>(u"importePanel"_s)->isEnabled());
        EXPECT_FALSE(modificar->isEnabled()) << "nothing changed yet";
        // The shortcut must do nothing while the button is disabled, so the dialog is expected to
        // stay.
        alt(Qt::Key_M);
        EXPECT_TRUE(d.isVisible());

        tecleaImporte(d, u"80"_s);
        EXPECT_TRUE(modificar->isEnabled());
        // One Tab from the amount leads to the remarks, which were empty.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"corregido"_s);
        alt(Qt::Key_M);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    const Fb::RowSet r = datos().select(u"Select IMPORTE, OBS, FECHA From COBRANZA Where FOLIO = 2 And MOVIMIENTO = 6"
                                        " And DOCUMENTO = 'E1'"_s);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, u"IMPORTE"_s).toMoney(), Fb::money(8000));
    EXPECT_EQ(r.value(0, u"OBS"_s).toString(), u"corregido"_s);
    // The date was not touched, so it must still be the one the payment was written with.
    EXPECT_EQ(r.value(0, u"FECHA"_s).toDate(), QDate(2026, 12, 2));
    // 250 - 80 = 170: the old 50 no longer counts.
    EXPECT_EQ(saldo(2), Fb::money(17000));
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    auto *mov = ventana->findChild<QTableView *>(u"movimientosView"_s);
    EXPECT_EQ(celda(cxc, 0, 4), dinero(17000)) << "the balance the database keeps, at once";
    EXPECT_EQ(celda(mov, 1, 4), dinero(8000));
    // The movements were read again after the change, and the one just changed must still be the
    // current one.
    EXPECT_EQ(ventana->QryCobranza().recNo(), 1);

    // The kind and the document: the movement moves to its new key and stays current.
    conModificar(*ventana, 1, [&](QDialog &d) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // "Abono en nota de crédito"
        EXPECT_TRUE(d.findChild<QPushButton *>(u"modificarButton"_s)->isEnabled());
        auto *doc = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        tabHasta(doc);
        QTest::keyClick(doc, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(doc, u"NC-1"_s);
        alt(Qt::Key_M);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(datos()
                  .selectValue(u"Select Count(*) From COBRANZA Where FOLIO = 2 And MOVIMIENTO = 7"
                               " And DOCUMENTO = 'NC-1' And IMPORTE = 80"_s)
                  .toInt(),
        1);
    // Still two, so the movement was given a new key and not written a second time beside the old
    // one.
    EXPECT_EQ(movimientos(2), 2);
    EXPECT_EQ(ventana->QryCobranza().value(u"DOCUMENTO"_s).toString(), u"NC-1"_s);
    // Read at the current row, wherever the movement stands in the list after its kind changed.
    EXPECT_EQ(celda(mov, ventana->QryCobranza().recNo(), 0), u"Abono En Nota De Credito"_s);
}

TEST_F(CobranzaVentana, ChangingIsRefusedWithTheReasonAndNothingWritten)
{
    // The balance becomes 250 - 50 - 10 = 190, which each refused case must leave as it is.
    mueve(2, 5, u"CH"_s, 1000); // note 2: V2 (charge), CH (cheque), E1 (cash)
    // What to alter in the dialog, starting from the movement in row fila. Anything not given
    // stays as read, so each case is refused for a single reason.
    struct Caso
    {
        const char *nombre;
        int fila;
        std::vector<Qt::Key> teclas; // on the kinds, from the movement's own
        const char16_t *documento; // nullptr keeps it
        const char16_t *importe; // nullptr keeps it
        const char16_t *mensaje;
    };
    // Row 2 is the cash payment: Up takes it from kind 6 to 5, and Left from there to 1. With 10
    // paid by cheque, the cash can be at most 240, so 240.01 is refused.
    const Caso casos[] = {
        { "key taken", 2, { Qt::Key_Up }, u"CH", nullptr, u"Ya existe un documento CH con movimiento Abono en cheque" },
        { "balance would go below zero", 2, {}, nullptr, u"240.01",
            u"No es posible modificar el movimiento, el saldo del folio 2 quedaría por debajo de cero" },
        { "negative payment", 2, {}, nullptr, u"-1", u"El importe del cobro no puede ser negativo" },
        { "amount 0", 2, {}, nullptr, u"0", u"Introduzca el importe del cobro" },
        { "empty document", 2, {}, u" ", nullptr, u"Introduzca el documento del cobro" },
        { "a payment into the note's charge without the right", 2, { Qt::Key_Up, Qt::Key_Left }, u"E1", nullptr,
            u"Usted no esta autorizado a duplicar el cargo de la nota de venta" },
        { "the note's charge into another charge without the right", 0, { Qt::Key_Down }, nullptr, nullptr,
            u"Usted no esta autorizado a borrar el cargo de la nota de venta" },
    };
    const auto ventana = abreVentana();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_mensajes.clearEntries();
        conModificar(*ventana, c.fila, [&](QDialog &d) {
            for (Qt::Key tecla : c.teclas)
                QTest::keyClick(QApplication::focusWidget(), tecla);
            if (c.documento) {
                auto *doc = d.findChild<QLineEdit *>(u"documentoEdit"_s);
                tabHasta(doc);
                QTest::keyClick(doc, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(doc, QString::fromUtf16(c.documento));
            }
            if (c.importe)
                tecleaImporte(d, QString::fromUtf16(c.importe));
            alt(Qt::Key_M);
            // Each refusal leaves the dialog open with what was typed; conModificar then closes it
            // before the next case.
            EXPECT_TRUE(d.isVisible());
        });
        EXPECT_EQ(m_mensajes.texts(), QStringList { QString::fromUtf16(c.mensaje) });
        // Counts the three movements with their original kind, document and amount; And binds
        // tighter than Or in SQL, so each group describes one row. Anything but 3 means that one
        // was altered.
        EXPECT_EQ(datos()
                      .selectValue(u"Select Count(*) From COBRANZA Where FOLIO = 2 And (MOVIMIENTO = 1"
                                   " And DOCUMENTO = 'V2' And IMPORTE = 250 Or MOVIMIENTO = 5 And DOCUMENTO = 'CH'"
                                   " And IMPORTE = 10 Or MOVIMIENTO = 6 And DOCUMENTO = 'E1' And IMPORTE = 50)"_s)
                      .toInt(),
            3);
        // The query above would not notice an extra movement, and this count does.
        EXPECT_EQ(movimientos(2), 3);
        EXPECT_EQ(saldo(2), Fb::money(19000));
    }
}

TEST_F(CobranzaVentana, TheNotesChargeChangesKindWithTheRightAndAChangeElsewhereIsSaid)
{
    // Taking the sale note's charge out of its kind needs the right, as the cases of the test
    // before show.
    m_autorizado = true;
    const auto ventana = abreVentana();
    conModificar(*ventana, 0, [&](QDialog &d) {
        // Three Downs go from kind 1 to kind 4, still among the charges.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // "Cargo en otros"
        alt(Qt::Key_M);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
    EXPECT_EQ(
        datos().selectValue(u"Select MOVIMIENTO From COBRANZA Where FOLIO = 2 And DOCUMENTO = 'V2'"_s).toInt(), 4);
    // One kind of charge became another for the same amount, so the balance does not move.
    EXPECT_EQ(saldo(2), Fb::money(20000));

    // Another station changes the cash payment while the dialog is open: nothing is written here.
    const int fila
        = ventana->QryCobranza().locate(u"DOCUMENTO"_s, { Fb::Value(u"E1"_s) }) ? ventana->QryCobranza().recNo() : -1;
    // The row was looked up by document, because the charge's new kind may change the order; if it
    // is not found, -1 makes the helper fail.
    conModificar(*ventana, fila, [&](QDialog &d) {
        // Runs with the dialog already filled, so it still believes the amount to be 50 when Alt+M
        // sends the change.
        datos().execute(u"Update COBRANZA Set IMPORTE = 60 Where FOLIO = 2 And DOCUMENTO = 'E1'"_s);
        tecleaImporte(d, u"70"_s);
        alt(Qt::Key_M);
        // Unlike the refusals that the user can correct, this one closes the dialog, as the values
        // it was filled with no longer hold.
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"Otra estación ya borró o cambió el movimiento con documento E1 del folio 2"_s });
    // 250 - 60 = 190, the other station's amount; had the 70 typed here been written it would be
    // 180.
    EXPECT_EQ(saldo(2), Fb::money(19000));
    auto *cxc = ventana->findChild<QTableView *>(u"cxcView"_s);
    EXPECT_EQ(celda(cxc, 0, 4), dinero(19000)) << "the list shows what the other station wrote";
}

} // namespace
