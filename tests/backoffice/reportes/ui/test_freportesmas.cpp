/*
 * Drives the cash and receivables filter dialogs by keyboard over the rows of the shared report
 * fixture. `dialogo()` builds and shows a dialog whose presentation keeps the title, the company
 * and the laid out pages, and the tests compare these with what was chosen on screen. The day is
 * set through `hoy()` before a dialog is made, because the starting dates come from the clock. The
 * last test moves that day to one without rows and checks the message and whether the dialog stays
 * open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/catalogos/ui/combolookup.h"
#include "backoffice/reportes/ui/freportesmas.h"
#include "platform/sys/clock.h"
#include "tests/backoffice/reportes/ui/fixturereportesmas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A clock whose time the test sets. `ahora` is an invalid date until `hoy()` gives it a value,
// which `SetUp` does for every test here.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return ahora; }
    QDateTime ahora;
};

// The filter dialogs over the report fixture, with the report captured instead of previewed.
class FiltrosReportesTest : public Test::ReportesMasTest
{
protected:
    // The base runs first, so the clock assigned here is the one that stays in `m_services`. The
    // default locale belongs to the whole process, so the previous one is kept for `TearDown` to
    // put back, or later tests would inherit Mexican Spanish.
    void SetUp() override
    {
        ReportesMasTest::SetUp();
        m_localeAnterior = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
        m_services.clock = &m_reloj;
        hoy(QDate(2026, 3, 10));
    }
    void TearDown() override { QLocale::setDefault(m_localeAnterior); }

    void hoy(const QDate &fecha) { m_reloj.ahora = QDateTime(fecha, QTime(12, 0), Qt::UTC); }

    // Works for any dialog built from a parent and the services. The presentation captures the
    // fixture, and `m_paginas` is the base fixture's member, null until a report is presented.
    template <class D> std::unique_ptr<D> dialogo()
    {
        auto d = std::make_unique<D>(nullptr, m_services);
        d->setPresentacion([this](Print::Report &reporte, const Print::RowSource &renglones) {
            m_titulo = reporte.title;
            m_paginas = std::make_unique<Print::PageStore>();
            Print::runReport(reporte, renglones, *m_paginas);
            m_empresa = reporte.company;
        });
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }

    // The first cell of each detail line printed.
    QStringList primeras() const
    {
        QStringList r;
        for (int p = 0; m_paginas && p < m_paginas->count(); ++p) {
            for (const Print::PlacedLine &l : m_paginas->at(p).lines) {
                // The check for empty cells comes before `front()`, which is undefined on an empty
                // list.
                if (l.part == Print::Part::Body && l.line.style == Print::Style::Detail && !l.line.cells.empty())
                    r << l.line.cells.front().text;
            }
        }
        return r;
    }

    QLocale m_localeAnterior;
    RelojFijo m_reloj;
    QString m_titulo;
    QString m_empresa;
};

} // namespace

TEST_F(FiltrosReportesTest, ExpensesDialogDrivenByKeyboard)
{
    auto d = dialogo<TFRepogastosing>();
    EXPECT_EQ(d->windowTitle(), u"Reporte de gastos/ingresos"_s);
    EXPECT_EQ(d->tipo->currentText(), u"Gastos"_s);
    EXPECT_TRUE(d->imprimir->isDefault());
    // The start a day back, then Tab on to the end.
    d->fechaInicial->setFocus();
    d->fechaInicial->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(d->fechaInicial, Qt::Key_Down);
    EXPECT_EQ(d->fechaInicial->date(), QDate(2026, 3, 9));
    // Tab may walk through the sections of the date before leaving it, so it is pressed until the
    // focus moves, five times at most to keep a failure from looping forever.
    for (int i = 0; i < 5 && QApplication::focusWidget() == d->fechaInicial; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d->fechaFinal->minimumDate(), QDate(2026, 3, 9));
    d->tipo->setFocus();
    QTest::keyClick(d->tipo, Qt::Key_Down);
    EXPECT_EQ(d->tipo->currentText(), u"Ingresos"_s);
    QTest::keyClick(d->tipo, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible()) << "closed after the preview";
    // The title carries both changes made by keyboard: the start went from the 10th to the 9th,
    // and the type from Gastos to Ingresos. The end kept its default day.
    EXPECT_EQ(m_titulo, u"Reporte De Ingresos Del 09/03/26 00:00:01 Al 10/03/26 23:59:59"_s);
    EXPECT_EQ(m_empresa, u"Billares del Centro"_s);
    EXPECT_EQ(primeras(), QStringList { u"10/03/26 10:00:00"_s });
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

TEST_F(FiltrosReportesTest, PaymentFormChosenInTheComboFiltersTheSales)
{
    auto d = dialogo<TFRepofp>();
    // Moves only the start, so the range covers the 9th and the 10th, as the title below shows.
    d->fechaInicial->setDate(QDate(2026, 3, 9));
    d->formaPago->setFocus();
    QTest::keyClick(d->formaPago, Qt::Key_Down); // EFECTIVO
    QTest::keyClick(d->formaPago, Qt::Key_Down); // TARJETA
    EXPECT_EQ(d->formaPago->currentText(), u"TARJETA"_s);
    QTest::keyClick(d->formaPago, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(m_titulo, u"Reporte Por Formas De Pago TARJETA Del 09/03/26 00:00:01 Al 10/03/26 23:59:59"_s);
    EXPECT_EQ(primeras(), QStringList { u"101"_s });
}

TEST_F(FiltrosReportesTest, CustomerRangesStartAtTheGeneralPublic)
{
    auto d = dialogo<TFRepoedocta>();
    EXPECT_EQ(d->fechaCorte->date(), QDate(2026, 3, 10));
    // Customer 0 is a valid key, so these ranges start at 0 and not at 1. Printing without
    // touching them asks for customer 0 alone.
    for (QSpinBox *s : { d->clienteInicial, d->clienteFinal }) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->value(), 0);
        EXPECT_EQ(s->maximum(), 999999);
    }
    d->imprimir->setFocus();
    QTest::keyClick(d->imprimir, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(m_titulo, u"Reporte de estado de cuenta con fecha de corte 10/03/26"_s);
    // Both detail lines begin with 201, so the repeated value is expected and must not be
    // collapsed.
    EXPECT_EQ(primeras(), (QStringList { u"201"_s, u"201"_s }));
}

TEST_F(FiltrosReportesTest, AnEmptyResultKeepsTheCashDialogsOpenAndClosesTheReceivablesOnes)
{
    // A day for which the dated reports find no rows. The report by folio is empty for another
    // reason: its default range, 1 to 1, matches nothing.
    hoy(QDate(2026, 1, 20));
    struct Caso
    {
        const char *nombre;
        // Holds a way to build the dialog and not the dialog itself, so each one is made inside
        // its own turn of the loop, after the messages and pages are cleared. The common base type
        // is enough to reach `imprimir` and the visibility.
        std::function<std::unique_ptr<TFFiltroSimple>()> crea;
        QString mensaje;
        bool sigueAbierto;
    };
    const Caso casos[] = {
        { "formas de pago", [this] { return dialogo<TFRepofp>(); },
            u"No existen ventas del 20/01/26 00:00:01 al 20/01/26 23:59:59"_s, true },
        { "gastos", [this] { return dialogo<TFRepogastosing>(); },
            u"No existen Gastos del 20/01/26 00:00:01 al 20/01/26 23:59:59"_s, true },
        { "estado de cuenta", [this] { return dialogo<TFRepoedocta>(); },
            u"No hay movimientos de cobranza a la fecha de corte 20/01/26"_s, false },
        { "por folio", [this] { return dialogo<TFRepomov>(); },
            u"No hay movimientos de cobranza del folio 1 al folio 1"_s, false },
        { "por tipo", [this] { return dialogo<TFRepotipo>(); },
            u"No hay movimientos de cobranza del 20/01/26 al 20/01/26 y movimiento(s) 1 Cargo En Nota De Venta"_s,
            false },
        { "antigüedad", [this] { return dialogo<TFRepoant>(); },
            u"No hay notas de venta con antiguedad de saldos a la fecha de corte 20/01/26"_s, false },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_mensajes.clearEntries();
        m_paginas.reset();
        auto d = caso.crea();
        d->imprimir->setFocus();
        QTest::keyClick(d->imprimir, Qt::Key_Return);
        EXPECT_EQ(m_mensajes.texts(), QStringList { caso.mensaje });
        EXPECT_FALSE(m_paginas) << "no preview";
        EXPECT_EQ(d->isVisible(), caso.sigueAbierto);
    }
}
