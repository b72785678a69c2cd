/*
 * Makes the cash cut from a counted drawer. abre() asks RechazoCorte first and opens the dialog
 * only when nothing stands in the way; corte() then hands the counted rows to HazCorte, which can
 * still refuse, because the cash or the sales may have changed during the count. A cut that was
 * made leaves its date and time in m_hecho before the dialog is accepted, and abre() returns what
 * hecho() gives.
 */
#include "tables/caja/ui/corte.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/caja/ui/conteo.h"
#include "tables/caja/serviciocaja.h"
#include "tables/ventas/ventaexpress.h"

using namespace Qt::Literals::StringLiterals;

// The general sentence stands alone when no express sale is pending; otherwise a period, a blank
// line and the text of MensajeExpressAbiertas follow.
QString MensajeVentasAbiertas(const std::vector<VentaExpressPendiente> &express)
{
    const QString mensaje = u"No es posible hacer corte de caja, porque existen ventas abiertas ó x cobrar"_s;
    return express.empty() ? mensaje : mensaje + u".\n\n"_s + MensajeExpressAbiertas(express);
}

namespace {

/// The refusal for open sales, naming the express sales among them.
void muestraVentasAbiertas(const Services &services)
{
    std::vector<VentaExpressPendiente> express;
    // If this read fails the list stays empty, and the refusal is still shown in its general form.
    EjecutaAccion(services, u"No se pudieron leer las ventas express abiertas"_s,
        [&] { express = VentasExpressAbiertas(*services.datosFIB); });
    services.messages->information(MensajeVentasAbiertas(express));
}

} // namespace

TFCorte::TFCorte(QWidget *parent, const Services &services)
    : QDialog(parent)
    , m_services(services)
    , m_grid(new GridConteo(services, 50, false, this))
    , m_corte(new QPushButton(u"&Corte"_s, this))
{
    setWindowTitle(u"Cortes de caja [Corte]"_s);
    resize(780, 420);
    m_corte->setDefault(true);
    // Enter belongs to the grid while counting; the cut is Alt+C or the button.
    m_corte->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(m_corte);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(m_grid, 1);
    caja->addLayout(botones);
    connect(m_corte, &QPushButton::clicked, this, &TFCorte::corte);
    EjecutaAccion(m_services, u"No se pudieron leer las formas de pago"_s, [this] { m_grid->abre(); });
    m_grid->setFocus();
}

TFCorte::~TFCorte() = default;

void TFCorte::corte()
{
    EjecutaAccion(m_services, u"No se pudo hacer el corte de caja"_s, [this] {
        const Corte c = HazCorte(*m_services.cataFIB, *m_services.datosFIB, *m_services.clock, m_grid->filas());
        switch (c.resultado) {
        case ResultadoCorte::Hecho:
            m_hecho = c.fechaHora;
            accept();
            return;
        case ResultadoCorte::CajaCerrada:
            // Another station made the cut meanwhile.
            m_services.messages->information(MensajeCajaCerrada());
            // The base version skips the question in TFCorte::reject(), since this count can no
            // longer be stored.
            QDialog::reject();
            return;
        // The dialog stays open with its count, so the cut can be tried again once the sales are
        // settled.
        case ResultadoCorte::VentasAbiertas: muestraVentasAbiertas(m_services); return;
        }
    });
}

std::optional<QDateTime> TFCorte::abre(QWidget *parent, const Services &services)
{
    std::optional<ResultadoCorte> rechazo;
    if (!EjecutaAccion(services, u"No se pudo revisar la caja"_s,
            [&] { rechazo = RechazoCorte(*services.cataFIB, *services.datosFIB); }))
        return std::nullopt;
    // An empty optional means that no reason to refuse was found.
    if (rechazo) {
        if (*rechazo == ResultadoCorte::CajaCerrada)
            services.messages->information(MensajeCajaCerrada());
        else
            muestraVentasAbiertas(services);
        return std::nullopt;
    }
    TFCorte dialogo(parent, services);
    dialogo.exec();
    return dialogo.hecho();
}

// In QDialog, Esc and the window's close button also end up here, so they bring up the same
// question about the count.
void TFCorte::reject()
{
    if (m_grid->descartaConteo())
        QDialog::reject();
}
