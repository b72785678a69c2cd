/*
 * Runs the small dialog that sets the tip of one sale. The constructor reads the sale's TOTAL and
 * present PROPINA, a typed percentage is turned into an amount, and aplicar() sends the amount
 * field to the write. The outcome is kept in m_aplicado, which aplica() returns once the dialog
 * ends.
 */
#include "tables/cobro/ui/propina.h"

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/ui/messageservice.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/descuento.h"

#include "ui_propina.h"

using namespace Qt::Literals::StringLiterals;

TFPropina::TFPropina(QWidget *parent, DatosMesas &datos, int folio)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFPropina>())
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
{
    m_ui->setupUi(this);
    const int decimales = m_services.values ? m_services.values->gNumDecimales : 2;
    m_ui->propinaEdit->setDecimals(decimales);
    m_ui->propinaEdit->setDisplayFormat(m_services.values && !m_services.values->gFormatoMoneda.isEmpty()
            ? m_services.values->gFormatoMoneda
            : MascaraMoneda(decimales > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_ui->porcentajeEdit->setDecimals(2);
    m_ui->porcentajeEdit->setDisplayFormat(u",0.00 %"_s);
    m_ui->porcentajeEdit->setMaximum(Fb::Decimal::fromInt(100));
    m_ui->porcentajeEdit->setAllowNegative(false);
    m_ui->propinaEdit->setAllowNegative(false);
    EjecutaAccion(m_services, u"No se pudo leer la venta por cobrar"_s, [this] {
        const Fb::RowSet venta = m_services.datosFIB->select(
            u"Select TOTAL, PROPINA From VENTAS Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, m_folio } });
        // With no such sale the total keeps its initial value and the tip field is left as it was.
        if (venta.size() == 0)
            return;
        m_total = venta.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        m_ui->propinaEdit->setValue(venta.value(0, u"PROPINA"_s).toMoneyOr(Fb::money(0)));
    });
    m_ui->totalLabel->setText(m_datos.muestraImporte(m_total));
    // textEdited comes from typing, not from setValue, so the conversion runs one way: the
    // percentage overwrites the amount, while an amount typed by hand leaves the percentage as it
    // stands and is what gets saved.
    connect(m_ui->porcentajeEdit, &QLineEdit::textEdited, this,
        [this] { m_ui->propinaEdit->setValue(PropinaDePorcentaje(m_total, m_ui->porcentajeEdit->value())); });
    connect(m_ui->aplicarButton, &QPushButton::clicked, this, &TFPropina::aplicar);
    connect(m_ui->cancelarButton, &QPushButton::clicked, this, &QDialog::reject);
}

TFPropina::~TFPropina() = default;

bool TFPropina::aplica(QWidget *parent, DatosMesas &datos, int folio)
{
    TFPropina dialogo(parent, datos, folio);
    dialogo.exec();
    return dialogo.aplicado();
}

void TFPropina::aplicar()
{
    if (!NumerosTecleadosValidos(this, *m_services.messages))
        return;
    ResultadoEscritura r = ResultadoEscritura::Hecho;
    if (!EjecutaAccion(m_services, u"No se pudo guardar la propina"_s,
            [&] { r = AplicaPropina(m_services, m_folio, m_ui->propinaEdit->value()); }))
        return;
    // The write can run without error and still be refused, so m_aplicado depends on the result
    // and not on EjecutaAccion alone.
    if (ConcluyeEscritura(m_datos, m_folio, r))
        m_aplicado = true;
    if (r == ResultadoEscritura::PropinaNegativa) {
        // Refused, not written: the tip is corrected here.
        m_ui->propinaEdit->setFocus();
        return;
    }
    // Reached also when the sale was not written for another reason than a negative tip: the
    // dialog closes, and aplica() still returns false.
    accept();
}
