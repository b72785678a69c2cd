/*
 * Asks for a discount on one sale, previews it and has it written. The dialog reads the sale's
 * gross once on opening, and each change of kind or value recomputes the preview from that figure
 * without touching the database. aplicar passes the kind and value to AplicaDescuento, which does
 * the writing. Two free functions cover the user's rights before the dialog: one can ask for
 * another user's authorization, the other just offers the discount to those who already hold both
 * rights.
 */
#include "tables/cobro/ui/desc.h"

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/ui/messageservice.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"

#include "ui_desc.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Both entries are needed: the checks below test each one, and AutorizaUsuario gets the whole
// list.
const QStringList DERECHOS_DESCUENTO { u"Especiales"_s, u"Aplicar Descuentos"_s };

QString formatoMoneda(const Services &services)
{
    if (services.values && !services.values->gFormatoMoneda.isEmpty())
        return services.values->gFormatoMoneda;
    const int d = services.values ? services.values->gNumDecimales : 2;
    return MascaraMoneda(d > 0 ? u"S"_s : u"N"_s, LocaleFormat::system());
}

} // namespace

TFDesc::TFDesc(QWidget *parent, DatosMesas &datos, int folio)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFDesc>())
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
{
    m_ui->setupUi(this);
    const bool bar = datos.lado() == DatosMesas::Lado::Bar;
    // The order must stay that of TipoDescuento, because tipo() and setTipo() convert between
    // index and enum by plain cast.
    m_ui->tipoComboBox->addItems(
        { u"General"_s, u"Unicamente Tiempo De Zorvel (Porcentaje)"_s, u"Unicamente Tiempo De Zorvel (Importe)"_s });
    m_ui->tipoComboBox->setVisible(!bar);
    m_ui->tipoLabel->setVisible(!bar);
    m_ui->porcentajeEdit->setDecimals(2);
    m_ui->porcentajeEdit->setDisplayFormat(u",0.00 %"_s);
    m_ui->porcentajeEdit->setMaximum(Fb::Decimal::fromInt(100));
    m_ui->importeEdit->setDecimals(m_services.values ? m_services.values->gNumDecimales : 2);
    m_ui->importeEdit->setDisplayFormat(formatoMoneda(m_services));

    EjecutaAccion(m_services, u"No se pudieron leer las partidas de la venta"_s,
        [this] { m_bruto = BrutoDe(LineasDeVenta(*m_services.datosFIB, m_folio)); });
    // Caps the amount at the time gross, so the net shown cannot fall below zero. With no time
    // gross no cap is set, and an amount discount then changes no line.
    if (m_bruto.tiempo > Fb::money(0))
        m_ui->importeEdit->setMaximum(m_bruto.tiempo);

    connect(m_ui->tipoComboBox, &QComboBox::currentIndexChanged, this, [this] { tipoCambio(); });
    connect(m_ui->porcentajeEdit, &QLineEdit::textChanged, this, [this] { muestra(); });
    connect(m_ui->importeEdit, &QLineEdit::textChanged, this, [this] { muestra(); });
    connect(m_ui->aplicarButton, &QPushButton::clicked, this, &TFDesc::aplicar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);
    // The box chose its first entry before the signals were connected, so the first display has to
    // be started by hand.
    tipoCambio();
}

// Defined here because m_ui's deleter needs the complete Ui::TFDesc from ui_desc.h.
TFDesc::~TFDesc() = default;

bool TFDesc::aplica(QWidget *parent, DatosMesas &datos, int folio)
{
    TFDesc dialogo(parent, datos, folio);
    dialogo.exec();
    return dialogo.aplicado();
}

// The bar side is General whatever the hidden box holds. An index of -1, no choice, also counts as
// General.
TipoDescuento TFDesc::tipo() const
{
    if (m_datos.lado() == DatosMesas::Lado::Bar)
        return TipoDescuento::General;
    return static_cast<TipoDescuento>(std::max(0, m_ui->tipoComboBox->currentIndex()));
}

void TFDesc::setTipo(TipoDescuento tipo)
{
    m_ui->tipoComboBox->setCurrentIndex(static_cast<int>(tipo));
}

// Shows the edit that fits the kind and the gross it applies to. With 300 of time and 200 of other
// lines, General works on 500 and both time kinds on 300. The discount label is hidden for an
// amount, which is itself the discount.
void TFDesc::tipoCambio()
{
    const bool importe = tipo() == TipoDescuento::TiempoImporte;
    m_ui->importeEdit->setVisible(importe);
    m_ui->porcentajeEdit->setVisible(!importe);
    m_ui->descuentoLabel->setVisible(!importe);
    const Fb::Decimal base = tipo() == TipoDescuento::General ? m_bruto.total() : m_bruto.tiempo;
    m_ui->totalLabel->setText(m_datos.muestraImporte(base));
    muestra();
}

// With a base of 500, 10 % shows a discount of 50 and a net of 450; an amount of 100 on 300 of
// time shows 200. The percentage is rounded once on the sum, whereas the sale is rounded line by
// line, so the written total may differ by cents.
void TFDesc::muestra()
{
    const Fb::Decimal base = tipo() == TipoDescuento::General ? m_bruto.total() : m_bruto.tiempo;
    if (tipo() == TipoDescuento::TiempoImporte) {
        m_ui->netoLabel->setText(m_datos.muestraImporte(base - m_ui->importeEdit->value()));
        return;
    }
    const Fb::Decimal descuento = DescuentoDe(base, m_ui->porcentajeEdit->value());
    m_ui->descuentoLabel->setText(m_datos.muestraImporte(descuento));
    m_ui->netoLabel->setText(m_datos.muestraImporte(base - descuento));
}

// Invalid numbers or a failed write leave the dialog open for another try. Once AplicaDescuento
// has answered, the dialog closes even if nothing was written, and m_aplicado tells the caller
// which it was.
void TFDesc::aplicar()
{
    if (!NumerosTecleadosValidos(this, *m_services.messages))
        return;
    const Fb::Decimal valor
        = tipo() == TipoDescuento::TiempoImporte ? m_ui->importeEdit->value() : m_ui->porcentajeEdit->value();
    ResultadoEscritura r = ResultadoEscritura::Hecho;
    if (!EjecutaAccion(m_services, u"No se pudo aplicar el descuento"_s,
            [&] { r = AplicaDescuento(m_services, m_folio, tipo(), valor); }))
        return;
    if (ConcluyeEscritura(m_datos, m_folio, r))
        m_aplicado = true;
    accept();
}

// A user holding both rights passes without being asked. Otherwise, or with no rights tree loaded,
// an authorization is requested, and the refusal message appears when that fails too.
bool PuedeAplicarDescuento(const Services &services, QWidget *parent)
{
    if (services.treeUsu && TieneAcceso(*services.treeUsu, DERECHOS_DESCUENTO[0])
        && TieneAcceso(*services.treeUsu, DERECHOS_DESCUENTO[1]))
        return true;
    if (AutorizaUsuario(services, DERECHOS_DESCUENTO, parent))
        return true;
    services.messages->information(u"Usted no esta autorizado a aplicar descuentos"_s);
    return false;
}

// Unlike PuedeAplicarDescuento, a missing right returns false silently and asks for no
// authorization, since this is an offer and not something the user requested.
bool OfreceDescuento(const Services &services, int folio)
{
    if (!services.treeUsu || !TieneAcceso(*services.treeUsu, DERECHOS_DESCUENTO[0])
        || !TieneAcceso(*services.treeUsu, DERECHOS_DESCUENTO[1]))
        return false;
    return services.messages->message(u"Desea aplicar un descuento al folio "_s + QString::number(folio),
               Gui::Icon::Confirmation, { Gui::Button::Ok, Gui::Button::Cancel })
        == Gui::Button::Ok;
}
