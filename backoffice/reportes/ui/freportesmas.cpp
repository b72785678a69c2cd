/*
 * Builds the filter dialogs of the cash and receivables reports in code and turns what their
 * controls hold into print jobs. TFFiltroSimple lays out the window first, the derived initialiser
 * lists then add their rows to its form, and the constructor bodies register the controls with the
 * base dialog. When the user prints, the base calls trabajo(), which reads the controls at that
 * moment and passes plain values on with a fresh ContextoDe(). Dialogs with a starting choice of
 * their own set it in showEvent(), after the base has done its part.
 */
#include "freportesmas.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "platform/ui/edicionfecha.h"
#include "core/catalogos/ui/combolookup.h"
#include "platform/fb/dataset.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

// Called anew for each job, so the decimals in force at the time of printing are the ones used.
// When services.values is null the money texts fall back to two decimals.
ContextoReporte ContextoDe(const Services &services)
{
    const LocaleFormat formato = LocaleFormat::system();
    const QString decimales = services.values ? services.values->gDecimales : QString();
    const int numDecimales = services.values ? services.values->gNumDecimales : 2;
    return { services.datosFIB, services.cataFIB, TextosDinero(decimales, numDecimales, formato), formato, QLocale() };
}

// Creates m_form before any derived member is initialised, which the derived dialogs depend on:
// their initialiser lists already add rows to it.
TFFiltroSimple::TFFiltroSimple(QWidget *parent, const Services &services, FamiliaReporte familia, const QString &titulo)
    : TFFiltroReporte(parent, services, familia)
{
    setWindowTitle(titulo);
    auto *principal = new QVBoxLayout(this);
    auto *arriba = new QHBoxLayout;
    auto *figura = new QLabel(this);
    figura->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    figura->setAlignment(Qt::AlignTop);
    arriba->addWidget(figura);
    m_form = new QFormLayout;
    arriba->addLayout(m_form);
    principal->addLayout(arriba);
    imprimir = new QPushButton(u"&Imprimir"_s, this);
    imprimir->setObjectName(u"imprimirButton"_s);
    imprimir->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(imprimir);
    principal->addLayout(abajo);
    // Only connects the click. The pure virtual trabajo() is reached later, when the derived
    // dialog is fully built.
    usaImprimir(imprimir);
}

namespace {

// Creates a control and appends its captioned row in one step, so it can be used in an initialiser
// list. Rows therefore appear in the order the members are declared in the class, not the order
// written in the list: moving a member in the header moves its row on screen. The type needs a
// constructor that takes the parent widget.
template <class T> T *control(QWidget *padre, QFormLayout *form, const QString &etiqueta, const QString &nombre)
{
    auto *c = new T(padre);
    c->setObjectName(nombre);
    form->addRow(etiqueta, c);
    return c;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TFRepofp::TFRepofp(QWidget *parent, const Services &services)
    : TFFiltroSimple(parent, services, FamiliaReporte::Ventas, u"Reporte por formas de pago"_s)
    , fechaInicial(control<QDateEdit>(this, m_form, u"Fecha inicial"_s, u"fechaInicialEdit"_s))
    , fechaFinal(control<QDateEdit>(this, m_form, u"Fecha final"_s, u"fechaFinalEdit"_s))
    , horaInicial(control<QTimeEdit>(this, m_form, u"Hora inicial"_s, u"horaInicialEdit"_s))
    , horaFinal(control<QTimeEdit>(this, m_form, u"Hora final"_s, u"horaFinalEdit"_s))
    , formaPago(control<ComboLookup>(this, m_form, u"Forma de pago"_s, u"formaPagoCombo"_s))
    , m_formas(new Fb::Dataset(*services.cataFIB, this))
{
    setObjectName(u"FRepofp"_s);
    m_formas->setObjectName(u"QryFormas_Pago"_s);
    // Only the text is set here; the query is opened by the base when the dialog is first shown.
    // CLAVE becomes the key that trabajo() reads and FORMA_DE_PAGO the text the user sees.
    m_formas->setSelectSql(u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago Order By Forma_De_Pago"_s);
    formaPago->setLista(m_formas, u"CLAVE"_s, u"FORMA_DE_PAGO"_s);
    formaPago->setMinimumWidth(200);
    usaFechas(fechaInicial, fechaFinal);
    usaHoras(horaInicial, horaFinal);
    usaCombo(formaPago);
}

TFRepofp::~TFRepofp() = default;

std::optional<TrabajoReporte> TFRepofp::trabajo()
{
    // The optional keeps "nothing chosen" apart from a key of 0, which is also what a key that
    // cannot be read as an integer becomes. The name is passed only together with a key.
    std::optional<int> forma;
    if (!formaPago->vacio())
        forma = int(formaPago->keyValue().toIntOr(0));
    return TrabajoFormasPago(ContextoDe(m_services), fechaInicial->date(), horaInicial->time(), fechaFinal->date(),
        horaFinal->time(), forma, forma ? formaPago->currentText() : QString());
}

// ---------------------------------------------------------------------------------------------

TFRepogastosing::TFRepogastosing(QWidget *parent, const Services &services)
    : TFFiltroSimple(parent, services, FamiliaReporte::Ventas, u"Reporte de gastos/ingresos"_s)
    , fechaInicial(control<QDateEdit>(this, m_form, u"Fecha inicial"_s, u"fechaInicialEdit"_s))
    , fechaFinal(control<QDateEdit>(this, m_form, u"Fecha final"_s, u"fechaFinalEdit"_s))
    , horaInicial(control<QTimeEdit>(this, m_form, u"Hora inicial"_s, u"horaInicialEdit"_s))
    , horaFinal(control<QTimeEdit>(this, m_form, u"Hora final"_s, u"horaFinalEdit"_s))
    , tipo(control<QComboBox>(this, m_form, u"Tipo"_s, u"tipoCombo"_s))
{
    setObjectName(u"FRepogastosing"_s);
    // Each item carries its enum value as data, and trabajo() reads that rather than the position,
    // so the items can be reordered without changing what is printed.
    for (TipoGastos t : { TipoGastos::Gastos, TipoGastos::Ingresos, TipoGastos::Ambos })
        tipo->addItem(TextoTipoGastos(t), int(t));
    usaFechas(fechaInicial, fechaFinal);
    usaHoras(horaInicial, horaFinal);
}

void TFRepogastosing::showEvent(QShowEvent *event)
{
    TFFiltroSimple::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and must not discard the user's choice. A show made by the program starts again at
    // the first item, Gastos.
    if (!event->spontaneous())
        tipo->setCurrentIndex(0);
}

std::optional<TrabajoReporte> TFRepogastosing::trabajo()
{
    return TrabajoGastosIngresos(ContextoDe(m_services), fechaInicial->date(), horaInicial->time(), fechaFinal->date(),
        horaFinal->time(), TipoGastos(tipo->currentData().toInt()));
}

// ---------------------------------------------------------------------------------------------

TFRepoCorte::TFRepoCorte(QWidget *parent, const Services &services, const QString &titulo)
    : TFFiltroSimple(parent, services, FamiliaReporte::CuentasPorCobrar, titulo)
    , fechaCorte(control<QDateEdit>(this, m_form, u"Fecha de corte"_s, u"fechaCorteEdit"_s))
    , clienteInicial(control<QSpinBox>(this, m_form, u"Cliente inicial"_s, u"clienteInicialEdit"_s))
    , clienteFinal(control<QSpinBox>(this, m_form, u"Cliente final"_s, u"clienteFinalEdit"_s))
{
    // A lone date has no end to keep in step, so it does not go through usaFechas(). It gets its
    // pop-up and editing set-up here and its value in showEvent().
    fechaCorte->setCalendarPopup(true);
    Gui::preparaEdicionFecha(fechaCorte);
    // Must run before the loop below, because it sets a range that starts at 1. In the reverse
    // order customer 0 could not be entered. The link between the two ends still works: leaving
    // the start at 5 raises an end of 0 to 5.
    usaClaves(clienteInicial, clienteFinal);
    // Customer 0 is the general public, which also buys on credit.
    for (QSpinBox *s : { clienteInicial, clienteFinal }) {
        s->setRange(0, 999999);
        s->setValue(0);
    }
}

void TFRepoCorte::showEvent(QShowEvent *event)
{
    TFFiltroSimple::showEvent(event);
    // Unlike the period pickers, which the base fills once, the cut date returns to today each
    // time the program shows the dialog.
    if (!event->spontaneous())
        fechaCorte->setDate(m_services.clock->now().date());
}

TFRepoedocta::TFRepoedocta(QWidget *parent, const Services &services)
    : TFRepoCorte(parent, services, u"Reporte de estado de cuenta"_s)
{
    setObjectName(u"FRepoedocta"_s);
}

std::optional<TrabajoReporte> TFRepoedocta::trabajo()
{
    return TrabajoEstadoCuenta(
        ContextoDe(m_services), fechaCorte->date(), clienteInicial->value(), clienteFinal->value());
}

TFRepoant::TFRepoant(QWidget *parent, const Services &services)
    : TFRepoCorte(parent, services, u"Reporte de antiguedad de saldos"_s)
{
    setObjectName(u"FRepoant"_s);
}

std::optional<TrabajoReporte> TFRepoant::trabajo()
{
    return TrabajoAntiguedad(
        ContextoDe(m_services), fechaCorte->date(), clienteInicial->value(), clienteFinal->value());
}

// ---------------------------------------------------------------------------------------------

TFRepomov::TFRepomov(QWidget *parent, const Services &services)
    : TFFiltroSimple(parent, services, FamiliaReporte::CuentasPorCobrar, u"Reporte de movimientos x folio"_s)
    , folioInicial(control<QSpinBox>(this, m_form, u"Folio inicial"_s, u"folioInicialEdit"_s))
    , folioFinal(control<QSpinBox>(this, m_form, u"Folio final"_s, u"folioFinalEdit"_s))
{
    setObjectName(u"FRepomov"_s);
    // Folios keep the limits set by this call, from 1 upwards, and both ends begin at 1. Leaving
    // the start at 120 raises the end to 120, so a single folio needs only one entry.
    usaClaves(folioInicial, folioFinal);
}

std::optional<TrabajoReporte> TFRepomov::trabajo()
{
    return TrabajoMovimientosFolio(ContextoDe(m_services), folioInicial->value(), folioFinal->value());
}

// ---------------------------------------------------------------------------------------------

TFRepotipo::TFRepotipo(QWidget *parent, const Services &services)
    : TFFiltroSimple(parent, services, FamiliaReporte::CuentasPorCobrar, u"Reporte de movimientos x tipo"_s)
    , movimiento(control<QComboBox>(this, m_form, u"Movimiento"_s, u"movimientoCombo"_s))
    , fechaInicial(control<QDateEdit>(this, m_form, u"Fecha inicial"_s, u"fechaInicialEdit"_s))
    , fechaFinal(control<QDateEdit>(this, m_form, u"Fecha final"_s, u"fechaFinalEdit"_s))
{
    setObjectName(u"FRepotipo"_s);
    // The position in this list is what trabajo() passes on, so the order of ItemsMovimiento()
    // must agree with the numbers TrabajoMovimientosTipo() expects.
    movimiento->addItems(ItemsMovimiento());
    usaFechas(fechaInicial, fechaFinal);
}

void TFRepotipo::showEvent(QShowEvent *event)
{
    TFFiltroSimple::showEvent(event);
    if (!event->spontaneous())
        movimiento->setCurrentIndex(0);
}

std::optional<TrabajoReporte> TFRepotipo::trabajo()
{
    // Only dates are passed, since this dialog has no time pickers. The index would be -1 with
    // nothing selected; showEvent() selects the first item beforehand.
    return TrabajoMovimientosTipo(
        ContextoDe(m_services), fechaInicial->date(), fechaFinal->date(), movimiento->currentIndex());
}
