/*
 * Drives the shared report filter frame through a small sales dialog, using real key presses
 * against a pair of test databases. The dialog hands its controls to the frame, and pressing print
 * makes the frame ask `trabajo()` for the statement, its parameters and the report. A result with
 * rows goes to the presentation function the fixture installs, which lays it out into `m_paginas`,
 * while an empty one ends in a scripted message. The databases live for the whole suite, so sales
 * are wiped before each test, but waiters stay and a test that adds one has to delete it.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/catalogos/ui/combolookup.h"
#include "backoffice/reportes/ui/filtroreporte.h"
#include "platform/fb/dataset.h"
#include "platform/print/reportstore.h"
#include "platform/sys/clock.h"
#include "tests/support/scriptedmessages.h"
#include "tests/support/testdatabases.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands still at noon UTC on 10 March 2026, so the starting dates, the sales inserted and the
// dates in messages can be written as constants.
class RelojFijo final : public Sys::Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC); }
};

// A small sales list by waiter, built on the frame the way a report's dialog is.
class TFRepoPrueba final : public TFFiltroReporte
{
public:
    // The control pointers are initialised where they are declared, before this body runs, so they
    // can be laid out and registered here. `services.cataFIB` is dereferenced for the waiters'
    // dataset and must already be set.
    TFRepoPrueba(const Services &services, FamiliaReporte familia)
        : TFFiltroReporte(nullptr, services, familia)
        , meseros(*services.cataFIB)
    {
        setWindowTitle(u"Reporte de prueba"_s);
        auto *layout = new QVBoxLayout(this);
        for (QWidget *w :
            std::initializer_list<QWidget *> { fechaInicial, fechaFinal, horaInicial, horaFinal, mesero, imprimir })
            layout->addWidget(w);
        fechaInicial->setObjectName(u"fechaInicialEdit"_s);
        fechaFinal->setObjectName(u"fechaFinalEdit"_s);
        mesero->setObjectName(u"meseroCombo"_s);
        imprimir->setText(u"&Imprimir"_s);
        // Ordering by name puts ALONSO (key 2) before BEATRIZ (key 1), so list position and key
        // differ and the combo tests can tell one from the other.
        meseros.setSelectSql(u"Select CLAVE, NOMBRE From Meseros Order By NOMBRE"_s);
        mesero->setLista(&meseros, u"CLAVE"_s, u"NOMBRE"_s);
        // Hands the controls to the frame. The starting values, the lower limits of the end
        // controls and the default button that the tests check are set nowhere in this class.
        usaFechas(fechaInicial, fechaFinal);
        usaHoras(horaInicial, horaFinal);
        usaClaves(claveInicial, claveFinal);
        usaCombo(mesero);
        usaImprimir(imprimir);
    }

    std::optional<TrabajoReporte> trabajo() override
    {
        // The bounds feed a half-open range, `>= desde` and `< hasta`. With the default times
        // 00:00:01 and 23:59:59, the print test still expects sales at 00:00:00 and 23:59:59.500
        // to be inside and one at the next midnight to be outside, so the times typed are not used
        // as exact limits.
        const LimitesPeriodo limites
            = LimitesDias(fechaInicial->date(), horaInicial->time(), fechaFinal->date(), horaFinal->time());
        TrabajoReporte t;
        t.base = m_services.datosFIB;
        t.consulta = { u"Select FOLIO, MESERO, PROPINA From Ventas"_s,
            u"Where FEC_HORA >= :O_Fecini And FEC_HORA < :O_Fecfin And Flg <> 2"_s, u"Order By MESERO, FOLIO"_s };
        t.parametros = { { u"O_FECINI"_s, limites.desde }, { u"O_FECFIN"_s, limites.hasta } };
        // The condition and its parameter are added together or not at all, so the statement has
        // no unbound name. The text starts with `And` because the base `Where` already has terms,
        // and it has to come before the `Order By`.
        if (!mesero->vacio()) {
            t.condiciones << u"And MESERO = :O_Mesero"_s;
            t.parametros.push_back({ u"O_MESERO"_s, mesero->keyValue() });
        }
        t.mensajeVacio = u"No existen ventas del "_s + fechaInicial->date().toString(u"dd/MM/yyyy"_s);
        // Captures nothing from the dialog, so the report it builds doesn't depend on the controls
        // or on the dialog still existing.
        t.creaReporte = [] {
            auto reporte = std::make_unique<Print::Report>();
            reporte->title = u"Ventas por mesero"_s;
            reporte->columns = { { u"FOLIO"_s, 30, Print::Align::Left }, { u"MESERO"_s, 30, Print::Align::Left },
                { u"PROPINA"_s, 40, Print::Align::Right } };
            // Cells are filled by position: value `i` of the row goes to column `i`. The select
            // list, the three columns and the loop limit have to change together.
            reporte->detail.beforePrint = [](Print::BandContext &banda) {
                Print::Line linea;
                for (int i = 0; i < 3; ++i)
                    linea.cells.push_back(Print::textCell(i, banda.row->at(i).toString()));
                banda.add(linea);
            };
            return reporte;
        };
        return t;
    }

    Fb::Dataset meseros;
    // The controls are children of the dialog, which deletes them, so these plain pointers own
    // nothing.
    QDateEdit *fechaInicial = new QDateEdit(this);
    QDateEdit *fechaFinal = new QDateEdit(this);
    QTimeEdit *horaInicial = new QTimeEdit(this);
    QTimeEdit *horaFinal = new QTimeEdit(this);
    QSpinBox *claveInicial = new QSpinBox(this);
    QSpinBox *claveFinal = new QSpinBox(this);
    ComboLookup *mesero = new ComboLookup(this);
    QPushButton *imprimir = new QPushButton(this);
};

class TFFiltroReporteTest : public testing::Test
{
protected:
    // Runs once for the suite. The two waiters get names in the opposite order to their keys, and
    // the company name is the one the print test expects back in `reporte.company`.
    static void SetUpTestSuite()
    {
        s_db = std::make_unique<::Test::TestDatabases>();
        s_db->cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (1, 'BEATRIZ')"_s);
        s_db->cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (2, 'ALONSO')"_s);
        s_db->cata().execute(u"Update Parametros Set EMPRESA_SIS = 'Billares del Centro'"_s);
    }
    static void TearDownTestSuite() { s_db.reset(); }

    void SetUp() override
    {
        // Stops the test before the null pointer is used when the databases could not be made.
        ASSERT_TRUE(s_db) << "no test databases";
        s_db->datos().execute(u"Delete From Ventas"_s);
        m_services.cataFIB = &s_db->cata();
        m_services.datosFIB = &s_db->datos();
        m_services.messages = &m_mensajes;
        m_services.clock = &m_reloj;
        m_services.values = &m_valores;
    }

    // Adds a sale that passes the report's `Flg <> 2` condition. The tip is fixed at 10, which
    // prints as `10.00`, so folio and waiter are what tell the lines apart.
    void venta(int folio, int mesero, QDateTime cuando)
    {
        s_db->datos().execute(
            u"Insert Into Ventas (FOLIO, FLG, FEC_HORA, MESERO, PROPINA) Values (:F, 1, :T, :M, 10)"_s,
            { { u"F"_s, folio }, { u"T"_s, cuando }, { u"M"_s, mesero } });
    }

    // The dialog shown with its report captured instead of previewed.
    std::unique_ptr<TFRepoPrueba> dialogo(FamiliaReporte familia)
    {
        auto d = std::make_unique<TFRepoPrueba>(m_services, familia);
        // Takes the place of the preview. The company is read after the run, and a new page store
        // replaces the old one, so `m_paginas` stays null for as long as no report has been
        // presented.
        d->setPresentacion([this](Print::Report &reporte, const Print::RowSource &renglones) {
            m_empresa = QString();
            m_paginas = std::make_unique<Print::PageStore>();
            Print::runReport(reporte, renglones, *m_paginas);
            m_empresa = reporte.company;
        });
        d->show();
        d->activateWindow();
        // Key presses, focus changes and the default button depend on an active window. It is an
        // EXPECT because an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }

    // The texts of the detail lines printed.
    QStringList detalle() const
    {
        QStringList lineas;
        // Without a captured report the loop doesn't start and the list is empty. The body and
        // detail test below leaves out headings and footers.
        for (int p = 0; m_paginas && p < m_paginas->count(); ++p) {
            for (const Print::PlacedLine &l : m_paginas->at(p).lines) {
                if (l.part == Print::Part::Body && l.line.style == Print::Style::Detail) {
                    QStringList celdas;
                    for (const Print::Cell &c : l.line.cells)
                        celdas << c.text;
                    lineas << celdas.join(u' ');
                }
            }
        }
        return lineas;
    }

    static std::unique_ptr<::Test::TestDatabases> s_db;
    ::Test::ScriptedMessages m_mensajes;
    RelojFijo m_reloj;
    ProgramValues m_valores;
    Services m_services;
    std::unique_ptr<Print::PageStore> m_paginas;
    QString m_empresa;
};

std::unique_ptr<::Test::TestDatabases> TFFiltroReporteTest::s_db;

} // namespace

TEST_F(TFFiltroReporteTest, DatesStartTodayAndTheEndCannotGoBeforeTheStartOnceItIsLeft)
{
    auto d = dialogo(FamiliaReporte::Ventas);
    const QDate hoy(2026, 3, 10);
    EXPECT_EQ(d->fechaInicial->date(), hoy);
    EXPECT_EQ(d->fechaFinal->date(), hoy);
    EXPECT_EQ(d->fechaFinal->minimumDate(), hoy);
    EXPECT_EQ(d->horaInicial->time(), QTime(0, 0, 1));
    EXPECT_EQ(d->horaFinal->time(), QTime(23, 59, 59));
    EXPECT_TRUE(d->imprimir->isDefault());

    d->fechaInicial->setFocus();
    // Down steps the section that is current, so the day is chosen first: three presses go from 10
    // to 7 and leave month and year alone.
    d->fechaInicial->setCurrentSection(QDateTimeEdit::DaySection);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(d->fechaInicial, Qt::Key_Down);
    EXPECT_EQ(d->fechaInicial->date(), QDate(2026, 3, 7));
    EXPECT_EQ(d->fechaFinal->minimumDate(), hoy) << "the end follows the start only once it is left";
    // Tab goes through the day, month and year first, then to the next control.
    for (int i = 0; i < 5 && QApplication::focusWidget() == d->fechaInicial; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d->fechaFinal);
    EXPECT_EQ(d->fechaFinal->minimumDate(), QDate(2026, 3, 7));
    d->fechaFinal->setFocus();
    d->fechaFinal->setCurrentSection(QDateTimeEdit::DaySection);
    // Five steps down from the 10th would reach the 5th, but the new minimum holds the date at the
    // 7th.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(d->fechaFinal, Qt::Key_Down);
    EXPECT_EQ(d->fechaFinal->date(), QDate(2026, 3, 7));
}

TEST_F(TFFiltroReporteTest, TheEndKeyCannotGoBelowTheStartKeyOnceItIsLeft)
{
    auto d = dialogo(FamiliaReporte::CuentasPorCobrar);
    EXPECT_EQ(d->claveInicial->value(), 1);
    EXPECT_EQ(d->claveFinal->value(), 1);
    EXPECT_EQ(d->claveInicial->minimum(), 1);
    d->claveInicial->setFocus();
    // Selecting the text makes the typed digits replace the initial 1 instead of joining it.
    d->claveInicial->selectAll();
    QTest::keyClicks(d->claveInicial, u"25"_s);
    EXPECT_EQ(d->claveInicial->value(), 25);
    // The start is already 25 while the end still accepts 1, because the limit moves when the
    // start loses focus and not while it is being typed.
    EXPECT_EQ(d->claveFinal->minimum(), 1);
    QTest::keyClick(d->claveInicial, Qt::Key_Tab);
    EXPECT_EQ(d->claveFinal->minimum(), 25);
    // Raising the minimum to 25 also pulls the value up from 1, since a spin box keeps its value
    // inside its range.
    EXPECT_EQ(d->claveFinal->value(), 25);
    QTest::keyClick(d->claveFinal, Qt::Key_Down);
    EXPECT_EQ(d->claveFinal->value(), 25);
}

TEST_F(TFFiltroReporteTest, ComboKeysChooseAndDeleteRemovesTheFilter)
{
    auto d = dialogo(FamiliaReporte::Ventas);
    ASSERT_EQ(d->mesero->count(), 2);
    EXPECT_TRUE(d->mesero->vacio());
    d->mesero->setFocus();
    // With nothing chosen the index is -1, so the first Down lands on the first name, ALONSO, and
    // the next one on BEATRIZ.
    QTest::keyClick(d->mesero, Qt::Key_Down);
    EXPECT_EQ(d->mesero->currentText(), u"ALONSO"_s);
    EXPECT_EQ(d->mesero->keyValue().toInt(), 2);
    QTest::keyClick(d->mesero, Qt::Key_Down);
    EXPECT_EQ(d->mesero->keyValue().toInt(), 1);
    QTest::keyClick(d->mesero, Qt::Key_Delete);
    EXPECT_TRUE(d->mesero->vacio());
    EXPECT_EQ(d->mesero->currentIndex(), -1);

    // A waiter added meanwhile appears when the list drops down again.
    s_db->cata().execute(u"Insert Into Meseros (CLAVE, NOMBRE) Values (3, 'CARMEN')"_s);
    d->mesero->showPopup();
    d->mesero->hidePopup();
    EXPECT_EQ(d->mesero->count(), 3);
    // The waiters are shared by the suite, and a third one left here would break the count of two
    // expected at the start of this test.
    s_db->cata().execute(u"Delete From Meseros Where CLAVE = 3"_s);
}

TEST_F(TFFiltroReporteTest, EnterPrintsTheDefaultDayWithAFreshStatementEachTime)
{
    venta(1, 1, QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC)); // midnight of the day: inside
    venta(2, 2, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 500), Qt::UTC));
    venta(3, 1, QDateTime(QDate(2026, 3, 11), QTime(0, 0), Qt::UTC)); // next day: outside

    auto d = dialogo(FamiliaReporte::Ventas);
    d->mesero->setFocus();
    QTest::keyClick(d->mesero, Qt::Key_Down); // ALONSO, key 2
    QTest::keyClick(d->mesero, Qt::Key_Down); // BEATRIZ, key 1
    // Return on the combo reaches the default print button. Of the three sales, 2 is dropped by
    // the waiter and 3 by the date, which leaves folio 1.
    QTest::keyClick(d->mesero, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible()) << "closed after the preview";
    EXPECT_EQ(detalle(), (QStringList { u"1 1 10.00"_s }));
    EXPECT_EQ(m_empresa, u"Billares del Centro"_s);

    // A new dialog without the waiter prints every waiter of the day: nothing left of the filter.
    auto otro = dialogo(FamiliaReporte::Ventas);
    otro->imprimir->setFocus();
    QTest::keyClick(otro->imprimir, Qt::Key_Return);
    EXPECT_EQ(detalle(), (QStringList { u"1 1 10.00"_s, u"2 2 10.00"_s }));
    EXPECT_TRUE(m_mensajes.entries().isEmpty());
}

TEST_F(TFFiltroReporteTest, AnEmptyResultShowsTheMessageAndKeepsOrClosesTheDialogByFamily)
{
    struct Caso
    {
        const char *nombre;
        FamiliaReporte familia;
        // Whether the dialog is still visible after the message: the sales family stays open for
        // another try, the receivables one closes.
        bool sigueAbierto;
    };
    const Caso casos[] = {
        { "ventas", FamiliaReporte::Ventas, true },
        { "cuentas por cobrar", FamiliaReporte::CuentasPorCobrar, false },
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_mensajes.clearEntries();
        // Clears the pages of the previous case, so a null pointer afterwards proves that this
        // case presented nothing.
        m_paginas.reset();
        auto d = dialogo(caso.familia);
        QTest::keyClick(d->fechaInicial, Qt::Key_Return);
        EXPECT_EQ(m_mensajes.texts(), QStringList { u"No existen ventas del 10/03/2026"_s });
        // Through the assistant like every other message, not the plain system box.
        EXPECT_EQ(m_mensajes.last().kind, ::Test::ScriptedMessages::Kind::Message);
        EXPECT_EQ(m_mensajes.last().icon, Gui::Icon::Information);
        EXPECT_FALSE(m_paginas) << "no preview";
        EXPECT_EQ(d->isVisible(), caso.sigueAbierto);
    }
}
