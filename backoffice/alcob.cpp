/*
 * Adds one movement to a receivable in two stages: first its key (kind and document), then its
 * amount and notes. The lower panel starts disabled; the event filter looks the key up when focus
 * reaches the date and enables the panel if the key is free, and disables it again when focus goes
 * back to the kind or the document. The add button then validates the fields, asks for
 * authorisation where the kind needs it and runs the write, whose outcome closes the dialog or
 * leaves it open for a correction.
 */
#include "alcob.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/accion.h"
#include "core/cobranza.h"
#include "core/rutinas.h"
#include "backoffice/movimientoscxc.h"

using namespace Qt::Literals::StringLiterals;

TFAlcob::TFAlcob(
    QWidget *parent, const Services &services, int folio, const Fb::Decimal &saldo, std::function<bool()> autorizaCargo)
    : QDialog(parent)
    , m_services(services)
    , m_folio(folio)
    , m_autorizaCargo(std::move(autorizaCargo))
{
    setObjectName(u"TFAlcob"_s);
    setWindowTitle(u"Cobranza [Añadir]"_s);

    auto *grupo = new QGroupBox(u"Movimientos"_s, this);
    grupo->setObjectName(u"movimientosGroup"_s);
    auto *grupoLayout = new QGridLayout(grupo);
    m_movimientos = new QButtonGroup(this);
    // The kind is also the button's id, so checkedId() gives it back without a table. The grid
    // fills by columns of four: kind 5 goes to row (5 - 1) % 4 = 0, column (5 - 1) / 4 = 1.
    for (int mov = MOV_CARGO_NOTA; mov <= MOV_ULTIMO; ++mov) {
        auto *opcion = new QRadioButton(OpcionMovimiento(mov), grupo);
        opcion->setObjectName(u"movimiento%1Radio"_s.arg(mov));
        opcion->installEventFilter(this);
        m_movimientos->addButton(opcion, mov);
        // Charges in the first column, payments in the second.
        grupoLayout->addWidget(opcion, (mov - 1) % 4, (mov - 1) / 4);
    }
    // The group is exclusive, so from here on one button stays checked; showEvent and
    // enfocaMovimientos use checkedButton() without a null test and depend on this.
    m_movimientos->button(MOV_CARGO_NOTA)->setChecked(true);

    m_documento = new QLineEdit(this);
    m_documento->setObjectName(u"documentoEdit"_s);
    m_documento->setMaxLength(15);
    m_documento->installEventFilter(this);
    m_fecha = new QDateEdit(this);
    m_fecha->setObjectName(u"fechaEdit"_s);
    m_fecha->setCalendarPopup(true);
    m_fecha->setDisplayFormat(u"dd/MM/yyyy"_s);
    m_fecha->installEventFilter(this);

    m_panel = new QWidget(this);
    m_panel->setObjectName(u"importePanel"_s);
    const int decimales = services.values ? services.values->gNumDecimales : 2;
    m_importe = new Gui::MoneyEdit(m_panel);
    m_importe->setObjectName(u"importeEdit"_s);
    m_importe->setDecimals(decimales);
    m_importe->setDisplayFormat(services.values && !services.values->gFormatoMoneda.isEmpty()
            ? services.values->gFormatoMoneda
            : MascaraMoneda(decimales > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_importe->setValue(saldo);
    m_obs = new QLineEdit(m_panel);
    m_obs->setObjectName(u"obsEdit"_s);
    m_obs->setMaxLength(50);
    auto *anadir = new QPushButton(u"&Añadir"_s, m_panel);
    anadir->setObjectName(u"anadirButton"_s);
    anadir->setAutoDefault(false);
    auto *panelLayout = new QFormLayout(m_panel);
    panelLayout->addRow(u"Importe"_s, m_importe);
    panelLayout->addRow(u"Observaciones"_s, m_obs);
    panelLayout->addRow(QString(), anadir);
    m_panel->setEnabled(false);

    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    cancelar->setObjectName(u"cancelarButton"_s);
    cancelar->setAutoDefault(false);

    auto *campos = new QFormLayout;
    campos->addRow(u"Documento"_s, m_documento);
    campos->addRow(u"Fecha"_s, m_fecha);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grupo);
    layout->addLayout(campos);
    layout->addWidget(m_panel);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cancelar);
    layout->addLayout(botones);

    connect(anadir, &QPushButton::clicked, this, &TFAlcob::anadir);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFAlcob::~TFAlcob() = default;

void TFAlcob::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_fecha->setDate(m_services.clock ? m_services.clock->now().date() : QDate::currentDate());
    m_movimientos->checkedButton()->setFocus();
}

// Watches without consuming: the event goes on to the base class, so the widget still gets its
// focus. Disabling the panel on the way back to the key keeps an amount from being added under a
// key edited after its check.
bool TFAlcob::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_fecha)
            revisaLlave();
        else if (watched == m_documento || m_movimientos->buttons().contains(watched))
            m_panel->setEnabled(false);
    }
    return QDialog::eventFilter(watched, event);
}

int TFAlcob::movimiento() const
{
    return m_movimientos->checkedId();
}

void TFAlcob::enfocaMovimientos()
{
    m_movimientos->checkedButton()->setFocus();
}

// Reached from the early check and from the write. Moving focus to the checked movement raises
// FocusIn, which makes eventFilter disable the panel, so the key has to be checked again before
// another try.
void TFAlcob::yaExiste()
{
    m_services.messages->information(
        u"Ya existe un documento "_s + m_documento->text() + u" con movimiento "_s + OpcionMovimiento(movimiento()));
    enfocaMovimientos();
}

void TFAlcob::revisaLlave()
{
    bool existe = false;
    const bool leida = EjecutaAccion(m_services, u"No se pudo revisar el documento"_s, [&] {
        Fb::Transaction t(*m_services.datosFIB, Fb::Transaction::Isolation::ReadOnly);
        existe = ExisteMovimiento(t, m_folio, movimiento(), m_documento->text());
    });
    // A failed lookup says nothing about the key, so the panel is left as it was.
    if (!leida)
        return;
    if (existe)
        yaExiste();
    else
        m_panel->setEnabled(true);
}

// The field checks come before the authorisation, so a supervisor is not asked about a movement
// with a missing document or a zero amount.
void TFAlcob::anadir()
{
    // Trimmed for this test alone: a document of three blanks is refused, while other text is
    // passed on as typed, the same form revisaLlave looked up.
    if (m_documento->text().trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca el documento del cobro"_s);
        m_documento->setFocus();
        return;
    }
    MovimientoCxc m;
    m.folio = m_folio;
    m.movimiento = movimiento();
    m.documento = m_documento->text();
    m.fecha = m_fecha->date();
    m.importe = m_importe->value();
    m.obs = m_obs->text();
    if (m.importe.isZero()) {
        m_services.messages->information(u"Introduzca el importe del cobro"_s);
        m_importe->setFocus();
        return;
    }
    // The sign is tested here just for payments: a payment of -50 stops, a charge of -50 goes on.
    if (EsAbono(m.movimiento) && m.importe < Fb::money(0)) {
        m_services.messages->information(u"El importe del cobro no puede ser negativo"_s);
        m_importe->setFocus();
        return;
    }
    // An empty function counts as a refusal; testing it first also avoids the exception that
    // calling an empty std::function throws.
    if (RequiereEspeciales(m.movimiento) && !(m_autorizaCargo && m_autorizaCargo())) {
        m_services.messages->information(u"Usted no esta autorizado a duplicar el cargo de la nota de venta"_s);
        return;
    }
    ResultadoCxc r;
    if (!EjecutaAccion(
            m_services, u"No se pudo añadir el movimiento"_s, [&] { r = AnadeMovimientoCxc(*m_services.datosFIB, m); }))
        return;
    const int decimales = m_services.values ? m_services.values->gNumDecimales : 2;
    const QString folio = QString::number(m_folio);
    // The key was checked in an earlier transaction, so DocumentoExiste is still possible when
    // another station adds the same one in between.
    switch (r.estado) {
    case ResultadoCxc::Estado::Hecho: accept(); return;
    case ResultadoCxc::Estado::DocumentoExiste: yaExiste(); return;
    case ResultadoCxc::Estado::SaldoNegativo:
        // The balance shown is the one the write returned, not the `saldo` given at opening, which
        // may have changed since.
        m_services.messages->information(u"El importe de "_s
            + FormatoImporte(m.importe, decimales, LocaleFormat::system()) + u" es mayor al saldo de "_s
            + FormatoImporte(r.saldo, decimales, LocaleFormat::system()) + u" del folio "_s + folio);
        m_importe->setFocus();
        return;
    case ResultadoCxc::Estado::ImporteNegativo:
        m_services.messages->information(u"El importe del cobro no puede ser negativo"_s);
        return;
    // Without the receivable no correction can help, so the dialog closes as rejected.
    case ResultadoCxc::Estado::NoExiste:
        m_services.messages->information(u"El folio "_s + folio + u" ya no existe en cuentas por cobrar"_s);
        reject();
        return;
    }
}
