/*
 * Corrects the opening date and time of one open sale for a user who has the right to do it.
 * Control enters through modifica, which checks the right, builds the dialog and runs it only if
 * the constructor could read a FEC_HORA. That first reading stays unchanged in m_fecHora and goes
 * to ModificaApertura beside the new moment, so the write can tell whether the sale changed while
 * the dialog was open. The outcome is carried by m_modificado and not by the dialog's exit code.
 */
#include "tables/mesas/ui/momesas.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"
#include "platform/sys/clock.h"
#include "platform/ui/edicionfecha.h"
#include "platform/ui/messageservice.h"
#include "tables/mesas/datosmesas.h"
#include "tables/mesas/movimesas.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QStringList DERECHOS_APERTURA { u"Especiales"_s, u"Modificar Fecha/Hora Mesas"_s };
}

bool PuedeModificarApertura(const Services &services, QWidget *parent)
{
    // Both rights are needed to pass without a prompt. With no rights tree loaded the test fails
    // and the decision falls to AutorizaUsuario.
    if (services.treeUsu && TieneAcceso(*services.treeUsu, DERECHOS_APERTURA[0])
        && TieneAcceso(*services.treeUsu, DERECHOS_APERTURA[1]))
        return true;
    if (AutorizaUsuario(services, DERECHOS_APERTURA, parent))
        return true;
    services.messages->information(u"Usted no esta autorizado a modificar Fecha/Hora"_s);
    return false;
}

TFMomesas::TFMomesas(QWidget *parent, DatosMesas &datos, int folio)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_folio(folio)
    , m_fecha(new QDateEdit(this))
    , m_hora(new QTimeEdit(this))
    , m_modificar(new QPushButton(u"&Modificar"_s, this))
{
    setWindowTitle(u"Mesas [Modificar]"_s);
    setObjectName(u"TFMomesas"_s);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    auto *forma = new QFormLayout;
    forma->addRow(u"Fecha"_s, m_fecha);
    forma->addRow(u"Hora"_s, m_hora);
    auto *botones = new QDialogButtonBox(this);
    botones->addButton(m_modificar, QDialogButtonBox::AcceptRole);
    botones->addButton(cancelar, QDialogButtonBox::RejectRole);
    auto *capas = new QVBoxLayout(this);
    capas->addLayout(forma);
    capas->addWidget(botones);
    m_modificar->setDefault(true);
    m_fecha->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fecha);
    Gui::preparaEdicionFecha(m_hora, QString::fromUtf16(Gui::FORMATO_HORA_SEGUNDOS));

    // The sale's FEC_HORA as it is now: the write is guarded on it.
    EjecutaAccion(m_services, u"No se pudo leer la venta"_s, [this] {
        // When no row with FLG 0 matches, the value is null and m_fecHora stays invalid, which is
        // what valido() reports to modifica.
        const Fb::Value v = m_services.datosFIB->selectValue(
            u"Select FEC_HORA From VENTAS Where FOLIO = :FOLIO And FLG = 0"_s, { { u"FOLIO"_s, m_folio } });
        if (!v.isNull())
            m_fecHora = v.toDateTime();
    });
    // Only the dates the rule accepts can be picked or typed (never a year 0000); the opening
    // shown stays visible even when it is older than that.
    const QDateTime ahora = m_services.clock->now();
    // Whole days are compared, not hours: if the limit were 24 hours, at 10:00 on the 15th the
    // earliest day would be the 14th, from 00:00. The exact moment is left for ModificaApertura to
    // judge.
    QDate desde = ahora.addSecs(-3600LL * HORAS_APERTURA_ATRAS).date();
    if (m_fecHora.isValid() && m_fecHora.date() < desde)
        desde = m_fecHora.date();
    m_fecha->setDateRange(desde, ahora.date());
    if (m_fecHora.isValid()) {
        m_fecha->setDate(m_fecHora.date());
        m_hora->setTime(m_fecHora.time());
    }
    m_modificar->setEnabled(false);
    // Connected after the fields are filled, so loading the current opening does not enable the
    // button; only a later change does.
    connect(m_fecha, &QDateEdit::dateChanged, this, [this] { m_modificar->setEnabled(true); });
    connect(m_hora, &QTimeEdit::timeChanged, this, [this] { m_modificar->setEnabled(true); });
    connect(m_modificar, &QPushButton::clicked, this, &TFMomesas::modificar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // What is corrected is nearly always the hour: the digits typed first go into it.
    m_hora->setCurrentSection(QDateTimeEdit::HourSection);
    m_hora->setFocus();
}

TFMomesas::~TFMomesas() = default;

bool TFMomesas::modifica(QWidget *parent, DatosMesas &datos, int folio)
{
    if (!PuedeModificarApertura(datos.services(), parent))
        return false;
    TFMomesas d(parent, datos, folio);
    if (!d.valido()) {
        datos.services().messages->information(MensajeMovimiento(ResultadoMovimiento::VentaCambiada, folio, 0, false));
        return false;
    }
    d.exec();
    return d.modificado();
}

void TFMomesas::modificar()
{
    // This method is public and can be called without a click, so the disabled button is checked
    // here too.
    if (!m_modificar->isEnabled())
        return;
    const QTime t = m_hora->time();
    // Milliseconds are dropped and the fields are taken as UTC without conversion: 21:30:15 typed
    // is 21:30:15 stored.
    const QDateTime nueva(m_fecha->date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
    ResultadoMovimiento r = ResultadoMovimiento::VentaCambiada;
    QDateTime fin;
    if (!EjecutaAccion(m_services, u"No se pudo modificar la fecha/hora de la mesa"_s,
            [&] { r = ModificaApertura(m_services, m_folio, m_fecHora, nueva, m_services.clock->now(), &fin); }))
        return;
    if (r != ResultadoMovimiento::Hecho) {
        m_services.messages->information(MensajeMovimiento(r, m_folio, 0, false, fin));
        // A changed sale makes m_fecHora useless for another try, so the dialog closes. Other
        // refusals keep it open for a new date or hour.
        if (r == ResultadoMovimiento::VentaCambiada) {
            reject();
            return;
        }
        m_fecha->setFocus();
        return;
    }
    // Set before the list is refreshed: the write is already done, so a failed refresh must not
    // make modifica report that nothing changed.
    m_modificado = true;
    EjecutaAccion(m_services, u"No se pudo actualizar la lista de ventas"_s, [this] {
        if (m_datos.tieneVenta(m_folio))
            m_datos.refrescaVenta(m_folio);
    });
    accept();
}
