/*
 * Reads the open shift's statement once, when the dialog is built, and keeps it in m_resumen. The
 * labels and the ticket are both made from that copy, so the printed amounts match the screen even
 * if a sale is made meanwhile. Rights and drawer state are checked in abre and not in the
 * constructor; a caller that builds the dialog directly has to check first.
 */
#include "tables/caja/ui/dinero.h"
#include "tables/ticket/ui/imprimeticket.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"

using namespace Qt::Literals::StringLiterals;

TFDinero::TFDinero(QWidget *parent, const Services &services, OrigenCaja origen)
    : QDialog(parent)
    , m_services(services)
    , m_general(CamposGeneralCaja(), this)
{
    setWindowTitle(
        origen == OrigenCaja::CortesCaja ? u"Cortes de caja [Dinero en caja]"_s : u"Mesas/Ordenes [Dinero en caja]"_s);
    EjecutaAccion(m_services, u"No se pudo calcular el dinero en caja"_s,
        [this] { m_resumen = LeeResumen(*m_services.cataFIB, *m_services.datosFIB); });
    const std::pair<QString, Fb::Decimal> filas[] = { { u"Fondo inicial"_s, m_resumen.inicial },
        { u"Total vendido (+)"_s, m_resumen.vendido }, { u"Propinas (+)"_s, m_resumen.propinas },
        { u"Retiros de dinero (-)"_s, m_resumen.retiros }, { u"Gastos (-)"_s, m_resumen.gastos },
        { u"Ingresos (+)"_s, m_resumen.ingresos }, { u"Total (=)"_s, DineroEnCaja(m_resumen) },
        { u"Vendido (Pendiente de cobro)"_s, m_resumen.pendienteCobro } };
    auto *rejilla = new QGridLayout(this);
    int fila = 0;
    // Captions act as keys here: they select the separator and the bold total, and importe finds
    // amounts by them. Rewording one means changing it in each of those places.
    for (const auto &[etiqueta, importe] : filas) {
        if (etiqueta == u"Vendido (Pendiente de cobro)") {
            auto *linea = new QFrame(this);
            linea->setFrameShape(QFrame::HLine);
            rejilla->addWidget(linea, fila++, 0, 1, 2);
        }
        auto *texto = new QLabel(etiqueta, this);
        auto *valor = new QLabel(TextoImporte(m_services, importe), this);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (etiqueta == u"Total (=)") {
            QFont f = valor->font();
            f.setBold(true);
            valor->setFont(f);
            texto->setFont(f);
        }
        rejilla->addWidget(texto, fila, 0);
        // The row advances only after its second cell. The statement fills rows 0 to 6, the
        // separator takes 7, the pending sales 8, the note 9 and the button 10.
        rejilla->addWidget(valor, fila++, 1);
        m_importes.emplace_back(etiqueta, valor);
    }
    rejilla->addWidget(new QLabel(u"No incluye tiempos de zorvel"_s, this), fila++, 0, 1, 2);
    auto *imprimir = new QPushButton(u"&Imprimir"_s, this);
    imprimir->setDefault(true);
    rejilla->addWidget(imprimir, fila, 1);
    rejilla->setColumnMinimumWidth(1, 160);
    connect(imprimir, &QPushButton::clicked, this, &TFDinero::imprime);
    m_general.open();
}

TFDinero::~TFDinero() = default;

void TFDinero::abre(QWidget *parent, const Services &services, OrigenCaja origen)
{
    if (!PuedeUsarCaja(services, QString::fromUtf16(DERECHO_CORTES), u"Usted no esta autorizado a ver el dinero en caja"_s, parent))
        return;
    TFDinero dialogo(parent, services, origen);
    dialogo.exec();
}

// The caption must match exactly, sign included; an unknown one gives an empty string.
QString TFDinero::importe(const QString &etiqueta) const
{
    for (const auto &[texto, valor] : m_importes)
        if (texto == etiqueta)
            return valor->text();
    return {};
}

// Closes the dialog only after the ticket was prepared and handed over; without a printer or after
// a failure it stays open.
void TFDinero::imprime()
{
    if (!HayImpresoraTicket(m_services, TICKET_DINERO))
        return;
    if (EjecutaAccion(
            m_services, u"No se pudo preparar el ticket del dinero en caja"_s, [this] { llenaDatosTicket(); })) {
        ImprimeTicket(m_services, TICKET_DINERO, m_general, nullptr, window());
        accept();
    }
}

// The time passed is that of printing, while the amounts are those read when the dialog opened.
void TFDinero::llenaDatosTicket()
{
    LlenaGeneralDinero(m_general, m_services.clock->now(), m_resumen, NumDecimales(m_services));
}
