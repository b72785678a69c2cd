/*
 * Drives the table dialogs by keyboard: moving or assigning a table, changing an opening time and
 * splitting a bill. Each test writes a sale, opens the dialog over the billiard or bar DatosMesas,
 * types, and compares what the user sees (title, labels, messages, focus) with what the sale holds
 * in the database. A refused entry must give its message and write nothing, so several wrong
 * values can go into one dialog before the right one. Keys follow the focus, so a dialog has to be
 * shown and exposed or active first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "core/derechos/rightstree.h"
#include "platform/ui/moneyedit.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/ui/mesadestino.h"
#include "tables/mesas/ui/momesas.h"
#include "tables/mesas/ui/separacta.h"
#include "tests/tables/mesasprueba.h"

using namespace Qt::Literals::StringLiterals;
using namespace MesasPrueba;

namespace {

// Holds one DatosMesas for the billiard side and one for the bar. SetUp() replaces both, and some
// tests call it again for each case, so a reference to either has to be taken after that call.
class DialogosMesa : public MesasEnCurso
{
protected:
    void SetUp() override
    {
        MesasEnCurso::SetUp();
        m_billar = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Billar);
        m_bar = std::make_unique<DatosMesas>(m_services, DatosMesas::Lado::Bar);
    }
    void TearDown() override
    {
        m_billar.reset();
        m_bar.reset();
    }
    /// The number typed over whatever the edit holds, then Enter (the default button).
    static void teclea(QDialog &d, QAbstractSpinBox *edit, const QString &texto)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, texto);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        (void)d;
    }
    // The texts collected since the last clearEntries(); tests clear before an action to see only
    // its own messages.
    QStringList mensajes() const { return m_mensajes.texts(); }
    /// Types a quantity into "Cant. Sep." of grid row `fila`: the first key opens the editor, the
    /// rest go into it, Enter posts the row.
    static void tecleaCantidad(QTableView *grid, int fila, const QString &texto)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(fila, 6));
        QTest::keyClick(grid, texto.at(0).toLatin1());
        QLineEdit *editor = grid->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, texto.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The closed editor goes by a deferred delete. It is forced here, or the next findChild()
        // could return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    /// A mnemonic typed wherever the focus is; its button clicks after its short animation.
    static void alt(Qt::Key tecla)
    {
        QTest::keyClick(QApplication::focusWidget(), tecla, Qt::AltModifier);
        QTest::qWait(150);
    }
    // Waits for activation, not just exposure, because alt() and the focus checks rely on
    // QApplication::focusWidget().
    static void muestra(QDialog &d)
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    std::unique_ptr<DatosMesas> m_billar;
    std::unique_ptr<DatosMesas> m_bar;
};

TEST_F(DialogosMesa, TransferByKeyboardRefusesThenMovesAndSwitchesLightsOnlyThen)
{
    const int folio = abreMesa(1, 40);
    abreMesa(5, 10);
    TFMesaDestino d(nullptr, *m_billar, TFMesaDestino::Uso::Transferir, folio);
    std::vector<std::pair<int, bool>> luces;
    d.setCambiaLuz([&](int mesa, bool encendido) { luces.emplace_back(mesa, encendido); });
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), u"Mesa [Transferir]"_s);
    EXPECT_EQ(d.numero()->maximum(), 20);

    struct Paso
    {
        const char *tecleado;
        const char16_t *mensaje; ///< nullptr: moved
    };
    // All steps go to the same open dialog: table 5 is occupied, table 3 is of another type than
    // table 1, table 4 is free and alike. After each refusal the number must have the focus again,
    // ready to be typed over.
    const Paso pasos[] = {
        { "5", u"La mesa 5 ya se encuentra ocupada, no es posible hacer la transferencia" },
        { "3", u"La mesa 3 es de tipo diferente a la mesa original, no es posible hacer la transferencia" },
        { "4", nullptr },
    };
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.tecleado);
        m_mensajes.clearEntries();
        teclea(d, d.numero(), QString::fromLatin1(p.tecleado));
        if (p.mensaje) {
            EXPECT_EQ(mensajes(), QStringList { QString::fromUtf16(p.mensaje) });
            EXPECT_TRUE(d.isVisible());
            EXPECT_TRUE(d.numero()->hasFocus());
            EXPECT_TRUE(luces.empty()) << "nothing moved, no light switched";
        }
    }
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(col(folio, "MESA").toInt(), 4);
    // The order counts: the old table goes dark before the new one is lit.
    EXPECT_EQ(luces, (std::vector<std::pair<int, bool>> { { 1, false }, { 4, true } }));
    EXPECT_TRUE(d.movimiento().movida);
    EXPECT_EQ(d.movimiento().mesaLibre, 1);
    EXPECT_EQ(d.movimiento().mesaOcupada, 4);
    // Table 5 was met in the first, refused attempt and is still reported after the move to 4.
    EXPECT_EQ(d.movimiento().ocupadasVistas, std::vector<int> { 5 });
}

TEST_F(DialogosMesa, TheTableNumberStaysBetweenOneAndTheNumberOfTables)
{
    struct Caso
    {
        const char *tecleado;
        int valor;
    };
    // 0 is brought up to 1 when the edit is left; a keystroke that would pass 20 is refused.
    for (const Caso &c : { Caso { "0", 1 }, Caso { "99", 9 }, Caso { "25", 2 }, Caso { "20", 20 } }) {
        // With "99" the first 9 is taken and the second, which would make 99, is dropped; "25"
        // likewise stays at 2. "20" shows that the limit itself is allowed.
        SCOPED_TRACE(c.tecleado);
        TFMesaDestino d(nullptr, *m_billar, TFMesaDestino::Uso::AsignaOrden, 0);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.numero()->setFocus();
        d.numero()->selectAll();
        QTest::keyClicks(d.numero(), QString::fromLatin1(c.tecleado));
        // Tab leaves the edit without accepting the dialog, and leaving is what turns 0 into 1.
        QTest::keyClick(d.numero(), Qt::Key_Tab);
        EXPECT_EQ(d.numero()->value(), c.valor);
    }
}

TEST_F(DialogosMesa, AssignDialogsOfBothScreensStartTheTableNow)
{
    // uso picks the dialog's task and bar the data it works on; mesaBar tells a sale that sat at
    // bar table 2 from an order with no table.
    struct Caso
    {
        const char *nombre;
        bool bar;
        TFMesaDestino::Uso uso;
        const char16_t *titulo;
        bool mesaBar;
    };
    const Caso casos[] = {
        { "an order, billiard screen", false, TFMesaDestino::Uso::AsignaOrden, u"Consumo [Asignar mesa]", false },
        { "an order, bar screen", true, TFMesaDestino::Uso::AsignaOrden, u"Consumo [Asignar mesa zorvel]", false },
        { "a bar table", true, TFMesaDestino::Uso::AsignaMesaBar, u"Mesas bar [Asignar mesa zorvel]", true },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        abreMesa(5, 10);
        const int folio = c.mesaBar ? abreMesaBar(2, 4) : abreOrden("MARTA");
        DatosMesas &datos = c.bar ? *m_bar : *m_billar;
        // The list of orders is given a row for this sale, so the test can see whether assigning a
        // table takes it off.
        datos.Ordenes.open();
        datos.Ordenes.append();
        datos.Ordenes.setValue(u"Item"_s, 1);
        datos.Ordenes.setValue(u"Folio"_s, folio);
        datos.Ordenes.post();
        TFMesaDestino d(nullptr, datos, c.uso, folio);
        std::vector<std::pair<int, bool>> luces;
        d.setCambiaLuz([&](int mesa, bool encendido) { luces.emplace_back(mesa, encendido); });
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.windowTitle(), QString::fromUtf16(c.titulo));
        m_mensajes.clearEntries();
        teclea(d, d.numero(), u"5"_s);
        EXPECT_EQ(mensajes(), QStringList { u"La mesa 5 ya se encuentra ocupada, no es posible asignarla"_s });
        teclea(d, d.numero(), u"6"_s);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(col(folio, "MESA").toInt(), 6);
        // Time starts at the moment of assignment, however long the sale has been open.
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), m_reloj.ahora);
        EXPECT_EQ(col(folio, "MESA_ZORVEL").toString(), u"S"_s);
        // Only one switch: freeing bar table 2 turns no light off. The table freed is 2 there and
        // 0 for an order, which had none.
        EXPECT_EQ(luces, (std::vector<std::pair<int, bool>> { { 6, true } }));
        EXPECT_EQ(d.movimiento().mesaLibre, c.mesaBar ? 2 : 0);
        // An assigned order leaves the list; for a bar table the row stays.
        EXPECT_EQ(datos.Ordenes.recordCount(), c.uso == TFMesaDestino::Uso::AsignaOrden ? 0 : 1);
    }
}

TEST_F(DialogosMesa, TheOpeningChangedByKeyboard)
{
    const int folio = abreMesa(2, 90);
    const QDateTime inicio = col(folio, "FEC_HORA").toDateTime();
    // A time line up to 21:00 is written already.
    const QDateTime finLinea = m_reloj.ahora.addSecs(-30 * 60);
    // Now is 21:30, so the table opened at 20:00. This line covers 20:00 to 21:00, and FEC_HORA is
    // then moved to 21:00, which leaves half an hour still to be charged.
    linea(folio, 1, "TIEMPODEZORVEL", "1.00", "60", "0", inicio, finLinea);
    s_db->datos().execute(
        u"Update VENTAS Set FEC_HORA = :H Where FOLIO = :F"_s, { { u"H"_s, finLinea }, { u"F"_s, folio } });
    TFMomesas d(nullptr, *m_billar, folio);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), u"Mesas [Modificar]"_s);
    EXPECT_EQ(d.fecha()->date(), finLinea.date());
    EXPECT_EQ(d.hora()->time(), finLinea.time());
    EXPECT_EQ(d.fecha()->maximumDate(), m_reloj.ahora.date());

    struct Paso
    {
        const char *hora; ///< typed over the time edit's hour, minute and second
        const char16_t *mensaje; ///< nullptr: written
    };
    // 21:31 is a minute past the clock and 20:59 a minute inside the time already charged; 21:15
    // lies between the two limits and is written.
    const Paso pasos[] = {
        { "213100", u"La fecha/hora no puede ser mayor a la actual" },
        { "205900",
            u"La fecha/hora no puede ser menor a 01/03/2026 21:00:00, el tiempo hasta ese momento ya fue cobrado" },
        { "211500", nullptr },
    };
    for (const Paso &p : pasos) {
        SCOPED_TRACE(p.hora);
        m_mensajes.clearEntries();
        d.hora()->setFocus();
        // Typing starts at the hour and runs on into minutes and seconds, so six digits fill the
        // whole edit.
        d.hora()->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(d.hora(), QString::fromLatin1(p.hora));
        QTest::keyClick(d.hora(), Qt::Key_Return);
        QCoreApplication::processEvents();
        if (p.mensaje) {
            EXPECT_EQ(mensajes(), QStringList { QString::fromUtf16(p.mensaje) });
            EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), finLinea);
        }
    }
    EXPECT_TRUE(d.modificado());
    const QDateTime nueva(m_reloj.ahora.date(), QTime(21, 15), Qt::UTC);
    EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), nueva);
    // The opening moves along with the start of the uncharged time, so both columns end at 21:15.
    EXPECT_EQ(col(folio, "FECHA_HORA").toDateTime(), nueva);
}

TEST_F(DialogosMesa, TheOpeningTakesTheHourAsTypedAndRefusesWhatWouldChargeTooMuch)
{
    // Now is 02/03/2026 21:30; the table opened at 20:00.
    m_reloj.ahora = QDateTime(QDate(2026, 3, 2), QTime(21, 30), Qt::UTC);
    // escrita also tells the outcome: an invalid date means a refusal, so FEC_HORA must keep its
    // old value and modificado() stay false.
    struct Caso
    {
        const char *nombre;
        const char *fecha; ///< typed over the date first (ddMMyyyy); nullptr: the date stays
        const char *hora; ///< typed where the focus is, or into the hour after the date
        QDateTime escrita; ///< invalid: nothing written
        const char16_t *mensaje;
    };
    const QDate hoy = m_reloj.ahora.date();
    const QDate ayer = hoy.addDays(-1);
    // The limit is 24 hours to the second: from 21:30 today, 22:00 yesterday is 23 and a half
    // hours back and is accepted, while 21:29:59 is 24 hours and one second back and is refused.
    const Caso casos[] = {
        { "an hour typed at once", nullptr, "211500", QDateTime(hoy, QTime(21, 15), Qt::UTC), nullptr },
        { "the early hours, as typed", nullptr, "003905", QDateTime(hoy, QTime(0, 39, 5), Qt::UTC), nullptr },
        { "later than now", nullptr, "213100", {}, u"La fecha/hora no puede ser mayor a la actual" },
        { "yesterday within 24 hours", "01032026", "220000", QDateTime(ayer, QTime(22, 0), Qt::UTC), nullptr },
        { "yesterday, more than 24 hours back", "01032026", "212959", {},
            u"La fecha/hora no puede ser de más de 24 horas antes de la actual" },
        // The picker holds no other date: only the day is taken, and yesterday at 20:05 is too far.
        { "months back", "01122025", "200500", {},
            u"La fecha/hora no puede ser de más de 24 horas antes de la actual" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        m_mensajes.clearEntries();
        const int folio = abreMesa(2, 90);
        const QDateTime antes = col(folio, "FEC_HORA").toDateTime();
        TFMomesas d(nullptr, *m_billar, folio);
        muestra(d);
        EXPECT_EQ(d.fecha()->minimumDate(), ayer);
        EXPECT_EQ(d.fecha()->maximumDate(), hoy);
        // The dialog opens with the focus on the hour, so a time can be typed at once without
        // touching the date.
        EXPECT_EQ(QApplication::focusWidget(), d.hora());
        if (c.fecha) {
            d.fecha()->setFocus();
            d.fecha()->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(d.fecha(), QString::fromLatin1(c.fecha));
            d.hora()->setFocus();
            d.hora()->setSelectedSection(QDateTimeEdit::HourSection);
        }
        EXPECT_GE(d.fecha()->date(), ayer) << d.fecha()->text().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.hora));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(mensajes(), c.mensaje ? QStringList { QString::fromUtf16(c.mensaje) } : QStringList {});
        EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), c.escrita.isValid() ? c.escrita : antes);
        EXPECT_EQ(d.modificado(), c.escrita.isValid());
    }
}

TEST_F(DialogosMesa, TheOpeningAsksForItsRightOrASupervisor)
{
    const int folio = abreMesa(2, 30);
    RightsTree arbol;
    arbol.append(0, u"Especiales"_s, 2);
    arbol.append(1, u"Modificar Fecha/Hora Mesas"_s, 2);
    m_services.treeUsu = &arbol;
    EXPECT_TRUE(PuedeModificarApertura(m_services, nullptr));
    EXPECT_TRUE(mensajes().isEmpty());

    // Without the right the supervisor prompt comes up; cancelled, nothing opens.
    RightsTree sinDerecho;
    sinDerecho.append(0, u"Especiales"_s, 2);
    m_services.treeUsu = &sinDerecho;
    DatosMesas datos(m_services, DatosMesas::Lado::Billar);
    bool preguntado = false;
    // Queued before the call because modifica() blocks while the prompt is up; the timer fires
    // inside the prompt's event loop and presses Escape. Should no prompt come up, preguntado
    // stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            preguntado = true;
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    EXPECT_FALSE(TFMomesas::modifica(nullptr, datos, folio));
    EXPECT_TRUE(preguntado);
    EXPECT_EQ(mensajes(), QStringList { u"Usted no esta autorizado a modificar Fecha/Hora"_s });
}

TEST_F(DialogosMesa, SplitByKeyboardWithTimeAndAProduct)
{
    const int folio = abreMesa(4, 90);
    linea(folio, 1, "REFRESCO", "4", "100", "20");
    TFSeparacta d(nullptr, *m_billar, folio);
    ASSERT_TRUE(d.abierta());
    ASSERT_TRUE(d.conTiempo());
    muestra(d);
    EXPECT_EQ(d.windowTitle(), u"Consumo De La Mesa 4 [Cuentas Separadas]"_s);
    EXPECT_TRUE(m_billar->gAlta);
    // 90 minutes at 60 an hour make 90, the product adds 100, and the whole comes to 190; the
    // discount of 20 is not taken off.
    EXPECT_EQ(d.texto("Label10"), u"1:30"_s);
    EXPECT_EQ(d.texto("Label12"), m_billar->muestraImporte(dec("90")));
    EXPECT_EQ(d.texto("Label14"), m_billar->muestraImporte(dec("100")));
    EXPECT_EQ(d.texto("Label16"), m_billar->muestraImporte(dec("190")));

    struct Paso
    {
        const char *tecleado;
        const char *queda; ///< what the edit holds afterwards
        const char *importe;
    };
    // The decimals are minutes, so 0.75 can't stand and is brought down to 0.59, worth 59 at one a
    // minute; 0.45 costs 45.
    for (const Paso &p : { Paso { "0.75", "0.59", "59" }, Paso { "0.45", "0.45", "45" } }) {
        SCOPED_TRACE(p.tecleado);
        d.tiempoSeparado()->setFocus();
        d.tiempoSeparado()->selectAll();
        QTest::keyClicks(d.tiempoSeparado(), QString::fromLatin1(p.tecleado));
        EXPECT_EQ(d.tiempoSeparado()->value(), dec(p.queda));
        EXPECT_EQ(d.texto("Label2"), m_billar->muestraImporte(dec(p.importe)));
    }
    // One unit of four in the grid: typed, then Enter posts it.
    tecleaCantidad(d.grid(), 0, u"1"_s);
    EXPECT_EQ(d.texto("Label5"), m_billar->muestraImporte(dec("25")));
    // 45 of time plus 25 for one unit of four.
    EXPECT_EQ(d.texto("Label7"), m_billar->muestraImporte(dec("70")));

    m_mensajes.clearEntries();
    alt(Qt::Key_S);
    ASSERT_TRUE(d.folioNuevo());
    EXPECT_EQ(mensajes(), QStringList { u"El folio de la cuenta separada es "_s + QString::number(*d.folioNuevo()) });
    EXPECT_EQ(col(*d.folioNuevo(), "TOTAL").toMoney(), dec("70"));
    // The table keeps 100 − 25 = 75 and 45 of its 90 minutes, so its time now starts 45 minutes
    // before the clock.
    EXPECT_EQ(col(folio, "TOTAL").toMoney(), dec("75"));
    EXPECT_EQ(col(folio, "FEC_HORA").toDateTime(), m_reloj.ahora.addSecs(-45 * 60));
    const Fb::RowSet nuevas = lineas(*d.folioNuevo());
    ASSERT_EQ(nuevas.size(), 2);
    // The time line comes first and the product after it, with 20 × 1 ÷ 4 = 5 of the discount.
    EXPECT_EQ(nuevas.value(0, u"CVE_PROD"_s).toString(), u"TIEMPODEZORVEL"_s);
    EXPECT_EQ(nuevas.value(1, u"DTOS"_s).toMoney(), dec("5"));
}

TEST_F(DialogosMesa, TheSplitShowsEveryLineOfTheSaleWithoutScrolling)
{
    const int folio = abreMesa(5, 30);
    for (int i = 1; i <= 6; ++i)
        linea(folio, i, "REFRESCO", "1", "100", "0");
    TFSeparacta d(nullptr, *m_billar, folio);
    ASSERT_TRUE(d.abierta());
    muestra(d);
    QApplication::processEvents();
    ASSERT_EQ(d.grid()->model()->rowCount(), 6);
    // A scroll bar maximum of 0 means that all six rows fit in the view. The height check that
    // follows keeps the dialog from getting there by outgrowing the screen.
    EXPECT_EQ(d.grid()->verticalScrollBar()->maximum(), 0)
        << "grid " << d.grid()->height() << " px high, a row is " << d.grid()->rowHeight(0);
    EXPECT_LE(d.frameGeometry().height(), d.screen()->availableGeometry().height());
}

TEST_F(DialogosMesa, SplitOfTheBarAndOfOrdersHasNoTimePart)
{
    struct Caso
    {
        const char *nombre;
        bool bar;
        bool orden;
        const char16_t *titulo;
    };
    const Caso casos[] = {
        { "a billiard order", false, true, u"Consumo De La Orden PEDRO [Cuentas Separadas]" },
        { "a bar table", true, false, u"Consumo De La Mesa 2 [Cuentas Separadas]" },
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        const int folio = c.orden ? abreOrden("PEDRO") : abreMesaBar(2, 3);
        linea(folio, 1, "REFRESCO", "2", "50");
        // An order that was a billiard table keeps its time line as time on the bar too.
        linea(folio, 2, "TIEMPODEZORVEL", "1.30", "45");
        DatosMesas &datos = c.bar ? *m_bar : *m_billar;
        TFSeparacta d(nullptr, datos, folio);
        muestra(d);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf16(c.titulo));
        EXPECT_FALSE(d.conTiempo());
        EXPECT_FALSE(d.tiempoSeparado()->isVisible());
        m_mensajes.clearEntries();
        // With no quantity typed the split is refused and the dialog stays open, so the same
        // dialog can then be used for a real one.
        alt(Qt::Key_S);
        EXPECT_EQ(mensajes(), QStringList { u"No existen productos a separar"_s });
        EXPECT_TRUE(d.isVisible());

        // Row 1 is the time line, so 0.45 means 45 of its 90 minutes. Half of 45 is 22.50; 22
        // moves and 23 stays, which adds up to 45 again.
        tecleaCantidad(d.grid(), 1, u"0.45"_s);
        EXPECT_EQ(d.texto("Label5"), datos.muestraImporte(dec("22")));
        alt(Qt::Key_S);
        ASSERT_TRUE(d.folioNuevo());
        const Fb::RowSet quedan = lineas(folio);
        EXPECT_EQ(quedan.value(1, u"CANTIDAD"_s).toDecimal(), dec("0.45"));
        EXPECT_EQ(quedan.value(1, u"TOTAL"_s).toMoney(), dec("23"));
        // The order's name goes along to the new sale, which has no table to be known by.
        if (c.orden) {
            EXPECT_EQ(col(*d.folioNuevo(), "ORDEN").toString(), u"PEDRO"_s);
        }
    }
}

TEST_F(DialogosMesa, SplitOfAnOrderWithoutLinesOrOfASaleGoneOpensNothing)
{
    const int orden = abreOrden("ROSA");
    // abierta does not tell whether a dialog came up: it is true for the order without lines,
    // which only gets a message, and false for the sale already closed at FLG 1.
    EXPECT_TRUE(TFSeparacta::separa(nullptr, *m_bar, orden).abierta);
    EXPECT_EQ(mensajes(), QStringList { u"No existen consumos en la orden ROSA, no es posible separar cuentas"_s });
    const int mesa = abreMesa(4, 10);
    s_db->datos().execute(u"Update VENTAS Set FLG = 1 Where FOLIO = :F"_s, { { u"F"_s, mesa } });
    EXPECT_FALSE(TFSeparacta::separa(nullptr, *m_billar, mesa).abierta);
    // gAlta is true while a split dialog is up, so it must not be left set when none opened.
    EXPECT_FALSE(m_billar->gAlta);
}

} // namespace
