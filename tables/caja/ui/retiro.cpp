/*
 * Runs a modal dialog in which counted money becomes a stored withdrawal, with an optional ticket
 * afterwards. Control enters through abre, which checks permission before any dialog exists; the
 * constructor then loads the counting grid and opens the ticket's header table. The button runs
 * retira, which stores the grid's rows first and fills the ticket only from the result that
 * GuardaRetiro returned, so the ticket describes what was saved.
 */
#include "tables/caja/ui/retiro.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/fb/connection.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/conteo.h"
#include "tables/ticket/ui/imprimeticket.h"

using namespace Qt::Literals::StringLiterals;

TFRetiro::TFRetiro(QWidget *parent, const Services &services, OrigenCaja origen)
    : QDialog(parent)
    , m_services(services)
    , m_origen(origen)
    , m_grid(
          new GridConteo(services, origen == OrigenCaja::CortesCaja ? 50 : 40, origen != OrigenCaja::CortesCaja, this))
    , m_retirar(new QPushButton(this))
    , m_general(CamposGeneralCaja(), this)
{
    const bool cortes = origen == OrigenCaja::CortesCaja;
    setWindowTitle(cortes ? u"Retiro de dinero [Corte]"_s : u"Mesas/Consumos [Retiro de dinero]"_s);
    m_retirar->setText(cortes ? u"&Retirar Dinero"_s : u"&Retiro De Dinero"_s);
    m_retirar->setDefault(true);
    m_retirar->setAutoDefault(false);
    resize(780, 420);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(m_retirar);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(m_grid, 1);
    caja->addLayout(botones);
    connect(m_retirar, &QPushButton::clicked, this, &TFRetiro::retira);
    // The result is ignored on purpose of flow: after a failed read the constructor still opens
    // the header table and the dialog still appears.
    EjecutaAccion(m_services, u"No se pudieron leer las formas de pago"_s, [this] { m_grid->abre(); });
    m_general.open();
    m_grid->setFocus();
}

TFRetiro::~TFRetiro() = default;

void TFRetiro::abre(QWidget *parent, const Services &services, OrigenCaja origen)
{
    if (!PuedeUsarCaja(services, QString::fromUtf16(DERECHO_CORTES), u"Usted no esta autorizado a retirar dinero"_s, parent))
        return;
    TFRetiro dialogo(parent, services, origen);
    dialogo.exec();
}

void TFRetiro::retira()
{
    Gui::MessageService &mensajes = *m_services.messages;
    std::optional<Retiro> retiro;
    // The optional is filled inside the action, so it may be dereferenced only after EjecutaAccion
    // has returned true.
    if (!EjecutaAccion(m_services, u"No se pudo guardar el retiro de dinero"_s, [&] {
            retiro = GuardaRetiro(*m_services.cataFIB, *m_services.datosFIB, *m_services.clock, m_grid->filas());
        }))
        return;
    // An empty count leaves the dialog open for typing. A closed cash desk ends it through
    // QDialog::reject() directly, because the override would first ask the grid about dropping the
    // count.
    switch (retiro->resultado) {
    case ResultadoRetiro::SinFilas:
        mensajes.information(u"Introduzca cantidades del corte Z"_s);
        m_grid->setFocus();
        return;
    case ResultadoRetiro::CajaCerrada:
        mensajes.information(MensajeCajaCerrada());
        QDialog::reject();
        return;
    case ResultadoRetiro::Hecho: break;
    }
    if (HayImpresoraTicket(m_services, TICKET_RETIRO)
        && mensajes.message(
               u"Desea imprimir el ticket"_s, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            == Gui::Button::Ok) {
        // The withdrawal is stored: a failure here only loses the ticket.
        if (EjecutaAccion(
                m_services, u"No se pudo preparar el ticket del retiro"_s, [&] { llenaDatosTicket(*retiro); }))
            ImprimeTicket(m_services, TICKET_RETIRO, m_general, &m_grid->FP(), window());
    }
    // Reached whether the ticket was printed, declined or failed, since the withdrawal is already
    // stored by then.
    accept();
}

void TFRetiro::llenaDatosTicket(const Retiro &retiro)
{
    Fb::Connection &cata = *m_services.cataFIB;
    // A null CAJERO is passed on as nullopt rather than as cashier number 0.
    const Fb::Value cajero = cata.selectValue(u"Select CAJERO From Parametros Where Clave = '1'"_s);
    LlenaGeneralRetiro(m_general, retiro,
        NombreCajero(cata, cajero.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(cajero.toInt()))));
}

void TFRetiro::reject()
{
    if (m_grid->descartaConteo())
        QDialog::reject();
}
