/*
 * Drives the global payment dialog for sales notes through the keyboard and checks the rows it
 * leaves in COBRANZA and the messages it shows. The base fixture writes the notes straight to the
 * database before the dialog opens, because the dialog lists what has a balance at that moment.
 * Each scenario then goes through AbrePagoNotas, works on the modal dialog inside a callback, and
 * reads the table back once the dialog has closed. Messages are collected in m_mensajes, so a
 * scenario clears them between steps when it wants to see what one key press produced.
 */
#include "core/cobranza/ui/pagonotas.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "platform/ui/moneyedit.h"
#include "core/rutinas/rutinas.h"
#include "tests/core/cobranza/ui/notasprueba.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// Keeps every key it is told about.
class Anotador final : public Input::KeyCapture
{
public:
    // A key without text still adds an empty entry, so an empty list proves that no key at all was
    // reported, not just no letter.
    void keyReleased(const QKeyEvent &event) override { teclas << event.text(); }
    QStringList teclas;
};

// Adds to the base fixture the three things these scenarios share: the query for written payments,
// the amount as messages print it, and the opening of the dialog.
class PagoNotasDialogo : public NotasPrueba
{
protected:
    // The charge of a note is movement 1, so asking for movements from 5 up leaves the payments.
    // Document OTRA is left out because a scenario uses it for a payment made elsewhere. The order
    // by folio gives the rows fixed positions, provided a note has one payment.
    static Fb::RowSet pagos()
    {
        return datos().select(u"Select FOLIO, MOVIMIENTO, DOCUMENTO, IMPORTE From COBRANZA"
                              " Where MOVIMIENTO >= 5 And DOCUMENTO <> 'OTRA' Order By FOLIO"_s);
    }
    // Goes through the system locale, as the expected texts must match on a machine with other
    // separators.
    static QString importe(std::int64_t centavos)
    {
        return FormatoImporte(Fb::money(centavos), 2, LocaleFormat::system());
    }

    /// Opens the dialog through AbrePagoNotas and runs `pasos` on it once it is on screen.
    bool abre(UsoPagoNotas uso, const std::function<void(QDialog &)> &pasos)
    {
        // enDialogo returns whether a dialog showed, so the result of AbrePagoNotas has to come
        // out through this captured variable. It stays false if the call never ran.
        bool escrito = false;
        EXPECT_TRUE(enDialogo([&] { escrito = AbrePagoNotas(m_services, uso, nullptr); }, pasos));
        return escrito;
    }
};

// A charge of 5000 and a payment of 5000 leave a balance of 0, so there is nothing to list.
// AbrePagoNotas is called directly because the helper abre expects a dialog to appear.
TEST_F(PagoNotasDialogo, WithoutANoteWithBalanceOnlyTheMessageShows)
{
    nota(1, 5000);
    mueve(1, 6, u"E"_s, 5000);
    EXPECT_FALSE(AbrePagoNotas(m_services, UsoPagoNotas::Mesas, nullptr));
    EXPECT_EQ(m_mensajes.texts(), QStringList { u"No existen notas de venta con saldo disponible para cobrar"_s });
}

// Follows one payment from selection to table: notes 3 and 2 are selected for 10000 + 25000 =
// 35000, note 3 then loses 3000, and the rows written are 25000 and 7000. Note 1 is never selected
// and must get no row.
TEST_F(PagoNotasDialogo, KeyboardPaysTheSelectedNotesTheirBalanceAsItIsWhenWritten)
{
    nota(1, 8000);
    nota(2, 25000);
    nota(3, 10000);
    const bool escrito = abre(UsoPagoNotas::Cobranza, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Pagos globales [Cobranza]"_s);
        auto *vista = d.findChild<QTableView *>(u"notasView"_s);
        ASSERT_TRUE(vista);
        ASSERT_EQ(vista->model()->rowCount(), 3);
        EXPECT_EQ(vista->model()->index(0, 0).data().toString(), u"3"_s) << "newest first";
        EXPECT_EQ(vista->model()->index(0, 2).data().toString(), u"CARLOS RUIZ"_s);
        EXPECT_EQ(vista->model()->index(1, 3).data().toString(),
            FormateaMascara(Fb::money(25000), MascaraMoneda(u"S"_s, LocaleFormat::system()), LocaleFormat::system()));
        EXPECT_EQ(QApplication::focusWidget(), vista);

        // The two newest notes, the cash payment, a document; the amount stays 0.
        QTest::keyClick(vista, Qt::Key_Home);
        // Home put the selection on note 3, the first row; Shift extends it to note 2 instead of
        // moving it there.
        QTest::keyClick(vista, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(vista, Qt::Key_Tab);
        auto *cheque = d.findChild<QRadioButton *>(u"movimiento5Radio"_s);
        EXPECT_EQ(QApplication::focusWidget(), cheque);
        // An arrow key inside a group of radio buttons both moves the focus and checks the next
        // button, here from movement 5 to movement 6.
        QTest::keyClick(cheque, Qt::Key_Down);
        EXPECT_TRUE(d.findChild<QRadioButton *>(u"movimiento6Radio"_s)->isChecked());

        // Confirming without a document must keep the dialog open and put the focus on the missing
        // field, which is where the next keys are typed.
        alt(Qt::Key_C);
        EXPECT_EQ(m_mensajes.texts(), QStringList { u"Introduzca el documento del cobro"_s });
        auto *documento = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        EXPECT_EQ(QApplication::focusWidget(), documento);
        QTest::keyClicks(documento, u"R-77"_s);

        m_mensajes.clearEntries();
        alt(Qt::Key_I);
        // With the amount at 0 each note counts with its own balance, so the total is the sum of
        // the two listed balances.
        EXPECT_EQ(m_mensajes.texts(),
            QStringList { u"El importe total es de "_s + importe(35000) + u", para 2 notas de venta"_s });

        // Another station takes 30 off note 3 after the list was read.
        mueve(3, 5, u"OTRA"_s, 3000);
        m_mensajes.clearEntries();
        alt(Qt::Key_C);
        EXPECT_TRUE(m_mensajes.texts().isEmpty()) << m_mensajes.texts().join(u'\n').toStdString();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_TRUE(escrito);
    const Fb::RowSet p = pagos();
    // Two rows, for notes 2 and 3. The 3000 of document OTRA is in the table too, but pagos
    // filters it out.
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p.value(0, u"FOLIO"_s).toInt(), 2);
    EXPECT_EQ(p.value(0, u"IMPORTE"_s).toMoney(), Fb::money(25000));
    EXPECT_EQ(p.value(1, u"FOLIO"_s).toInt(), 3);
    EXPECT_EQ(p.value(1, u"MOVIMIENTO"_s).toInt(), 6);
    EXPECT_EQ(p.value(1, u"DOCUMENTO"_s).toString(), u"R-77"_s);
    EXPECT_EQ(p.value(1, u"IMPORTE"_s).toMoney(), Fb::money(7000)) << "the balance when written, not as listed";
}

// All three notes are selected with an amount of 5000 each, and each ends differently: note 3 is
// paid, note 2 is skipped for its repeated document, note 1 for its balance of 3000. One written
// note is enough for a true result.
TEST_F(PagoNotasDialogo, TheTablesUseSkipsNotesWithTheirOwnMessagesAndKeepsKeysFromTheScreen)
{
    Input::KeyListener teclado;
    Anotador pantalla;
    // The capture is in place before the dialog opens, so keys typed in the dialog would reach it
    // if the dialog let them through.
    const Input::CaptureGuard guarda(teclado, pantalla);
    m_services.teclado = &teclado;
    nota(1, 3000); // balance below the amount
    nota(2, 10000); // already has the document
    nota(3, 10000);
    mueve(2, 5, u"R1"_s, 1000);
    const bool escrito = abre(UsoPagoNotas::Mesas, [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Mesas/Ordenes [CxC]"_s);
        auto *vista = d.findChild<QTableView *>(u"notasView"_s);
        QTest::keyClick(vista, Qt::Key_Home);
        QTest::keyClick(vista, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(vista, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(vista, Qt::Key_Tab);
        auto *documento = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        // Focus is set directly, without passing through the radio buttons, so the movement stays
        // at 5, the one note 2 already has with R1.
        documento->setFocus();
        QTest::keyClicks(documento, u"R1"_s);
        auto *monto = d.findChild<Gui::MoneyEdit *>(u"importeEdit"_s);
        tabHasta(monto);
        // Selects the amount already in the field, so that the typed 50 replaces it instead of
        // being added to it.
        QTest::keyClick(monto, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(monto, u"50"_s);
        alt(Qt::Key_I);
        alt(Qt::Key_C);
    });
    EXPECT_TRUE(escrito);
    // The total is 3 x 5000 = 15000 because it is asked for before any note is refused. The
    // refusals come in list order, newest first, hence folio 2 before folio 1.
    EXPECT_EQ(m_mensajes.texts(),
        (QStringList { u"El importe total es de "_s + importe(15000) + u", Para 3 Notas De Venta"_s,
            u"Ya existe un documento R1 con movimiento Abono en cheque en el folio 2"_s,
            u"El importe de "_s + importe(5000) + u" es mayor al saldo de "_s + importe(3000)
                + u" del folio 1, no se registró el cobro en ese folio"_s }))
        << m_mensajes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(pantalla.teclas.isEmpty()) << "the screen saw " << pantalla.teclas.join(u' ').toStdString();
    const Fb::RowSet p = pagos();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p.value(0, u"IMPORTE"_s).toMoney(), Fb::money(1000)) << "note 2 kept its earlier payment only";
    EXPECT_EQ(p.value(1, u"FOLIO"_s).toInt(), 3);
    EXPECT_EQ(p.value(1, u"IMPORTE"_s).toMoney(), Fb::money(5000));
}

// The same clash of movement and document as in the tables use, but here the message is worded
// with other capitals, so the two expected texts can't be shared.
TEST_F(PagoNotasDialogo, KeyClashOfTheReceivablesWindowAndNoSelection)
{
    nota(1, 10000);
    mueve(1, 5, u"R1"_s, 1000);
    abre(UsoPagoNotas::Cobranza, [&](QDialog &d) {
        auto *documento = d.findChild<QLineEdit *>(u"documentoEdit"_s);
        QTest::keyClicks(documento, u"R1"_s);
        d.findChild<QTableView *>(u"notasView"_s)->clearSelection();
        alt(Qt::Key_C);
        EXPECT_EQ(m_mensajes.texts(), QStringList { u"Seleccione al menos una nota de venta"_s });
        // A refusal leaves the dialog open, so the selection can be corrected and confirmed again
        // below.
        EXPECT_TRUE(d.isVisible());
        m_mensajes.clearEntries();
        // Ctrl+A in the list selects its one note again; the document typed earlier is still
        // there, so this time the clash is what stops the payment.
        QTest::keyClick(d.findChild<QTableView *>(u"notasView"_s), Qt::Key_A, Qt::ControlModifier);
        alt(Qt::Key_C);
    });
    EXPECT_EQ(m_mensajes.texts(),
        QStringList { u"Ya existe un documento R1 con movimiento Abono en cheque En El Folio 1"_s });
}

} // namespace
