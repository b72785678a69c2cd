/*
 * Dialog that captures one receivable movement of a note, either to add it or to change one
 * already read. Whether m_leido holds a movement decides the mode at run time. When adding, the
 * amount panel stays disabled until the date field is entered and the kind and document are found
 * free; going back to either disables it again. Both modes then run the same path: validate the
 * fields, ask for the right if the sale note's charge is involved, write in a transaction, and
 * turn the result into a message or a closed dialog.
 */
#include "alcob.h"

#include <QButtonGroup>
#include <QDateEdit>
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
#include "platform/ui/edicionfecha.h"
#include "platform/ui/focuswatcher.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "core/cobranza/cobranza.h"
#include "core/rutinas/rutinas.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "backoffice/cobranza/movimientoscxc.h"

using namespace Qt::Literals::StringLiterals;

// Builds the widgets for both modes; the other two constructors delegate here and then fill in
// values. The focus callbacks consult m_leido when they run, so it may be set after this returns.
TFAlcob::TFAlcob(
    QWidget *parent, const Services &services, int folio, std::function<bool()> autorizaCargo, bool modifica)
    : QDialog(parent)
    , m_services(services)
    , m_folio(folio)
    , m_autorizaCargo(std::move(autorizaCargo))
{
    setObjectName(modifica ? u"TFMocob"_s : u"TFAlcob"_s);
    setWindowTitle(modifica ? u"Cobranza [Modificar]"_s : u"Cobranza [Añadir]"_s);

    auto *grupo = new QGroupBox(u"Movimientos"_s, this);
    grupo->setObjectName(u"movimientosGroup"_s);
    auto *grupoLayout = new QGridLayout(grupo);
    m_movimientos = new QButtonGroup(this);
    for (int mov = MOV_CARGO_NOTA; mov <= MOV_ULTIMO; ++mov) {
        auto *opcion = new QRadioButton(OpcionMovimiento(mov), grupo);
        opcion->setObjectName(u"movimiento%1Radio"_s.arg(mov));
        Gui::FocusWatcher::watch(opcion, [this] { entraLlave(); }, {});
        // The button's id is the movement kind itself, so the checked id can be used directly as
        // the kind. Kind 6, for instance, goes to row 1 of column 1.
        m_movimientos->addButton(opcion, mov);
        // Charges in the first column, payments in the second.
        grupoLayout->addWidget(opcion, (mov - 1) % 4, (mov - 1) / 4);
    }
    // One kind is checked from the start and the group is exclusive, so the code that focuses the
    // checked button can rely on there being one.
    m_movimientos->button(MOV_CARGO_NOTA)->setChecked(true);

    m_documento = new QLineEdit(this);
    m_documento->setObjectName(u"documentoEdit"_s);
    m_documento->setMaxLength(15);
    Gui::FocusWatcher::watch(m_documento, [this] { entraLlave(); }, {});
    m_fecha = new QDateEdit(this);
    m_fecha->setObjectName(u"fechaEdit"_s);
    m_fecha->setCalendarPopup(true);
    Gui::preparaEdicionFecha(m_fecha);
    // Entering the date checks the key; only a move between the fields does, never the focus
    // coming back from the dialog's own message.
    Gui::FocusWatcher::watch(m_fecha, [this] {
        if (!m_leido)
            revisaLlave();
    }, {});

    m_panel = new QWidget(this);
    m_panel->setObjectName(u"importePanel"_s);
    // The configured values may be absent; two decimals and a mask built from the system locale
    // stand in for them.
    const int decimales = services.values ? services.values->gNumDecimales : 2;
    m_importe = new Gui::MoneyEdit(m_panel);
    m_importe->setObjectName(u"importeEdit"_s);
    m_importe->setDecimals(decimales);
    m_importe->setDisplayFormat(services.values && !services.values->gFormatoMoneda.isEmpty()
            ? services.values->gFormatoMoneda
            : MascaraMoneda(decimales > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_obs = new QLineEdit(m_panel);
    m_obs->setObjectName(u"obsEdit"_s);
    m_obs->setMaxLength(50);
    m_aceptar = new QPushButton(modifica ? u"&Modificar"_s : u"&Añadir"_s, m_panel);
    m_aceptar->setObjectName(modifica ? u"modificarButton"_s : u"anadirButton"_s);
    // Without this, Enter in a field of the dialog could press the button and write the movement.
    m_aceptar->setAutoDefault(false);
    auto *panelLayout = new QFormLayout(m_panel);
    panelLayout->addRow(u"Importe"_s, m_importe);
    panelLayout->addRow(u"Observaciones"_s, m_obs);
    panelLayout->addRow(QString(), m_aceptar);
    // The accept button lives inside the panel, so a disabled panel blocks the write as well as
    // the amount.
    m_panel->setEnabled(modifica);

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

    connect(m_aceptar, &QPushButton::clicked, this, modifica ? &TFAlcob::modificar : &TFAlcob::anadir);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFAlcob::TFAlcob(
    QWidget *parent, const Services &services, int folio, const Fb::Decimal &saldo, std::function<bool()> autorizaCargo)
    : TFAlcob(parent, services, folio, std::move(autorizaCargo), false)
{
    // Proposes the whole outstanding balance, so settling the note in full needs no typing.
    m_importe->setValue(saldo);
}

TFAlcob::TFAlcob(
    QWidget *parent, const Services &services, const MovimientoCxc &leido, std::function<bool()> autorizaCargo)
    : TFAlcob(parent, services, leido.folio, std::move(autorizaCargo), true)
{
    m_leido = leido;
    // A stored kind without a button leaves the default choice checked instead of dereferencing
    // null.
    if (QAbstractButton *opcion = m_movimientos->button(leido.movimiento))
        opcion->setChecked(true);
    m_documento->setText(leido.documento);
    // A movement without a date shows today's. It then differs from what was read, so saving any
    // other change writes this date too.
    m_fecha->setDate(leido.fecha.isValid() ? leido.fecha
            : m_services.clock             ? m_services.clock->now().date()
                                           : QDate::currentDate());
    m_importe->setValue(leido.importe);
    m_obs->setText(leido.obs);
    // Filled: from here on any change of a field enables "&Modificar".
    m_aceptar->setEnabled(false);
    const auto cambio = [this] { m_aceptar->setEnabled(true); };
    connect(m_movimientos, &QButtonGroup::idToggled, this, cambio);
    // textEdited reports typing and not values set by code, so filling the fields does not count
    // as a change.
    for (QLineEdit *campo : { m_documento, static_cast<QLineEdit *>(m_importe), m_obs })
        connect(campo, &QLineEdit::textEdited, this, cambio);
    // The date has no such signal, so this connection has to come after the date was filled in
    // above.
    connect(m_fecha, &QDateEdit::dateChanged, this, cambio);
}

TFAlcob::~TFAlcob() = default;

void TFAlcob::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_leido)
        m_fecha->setDate(Sys::nowOf(m_services.clock).date());
    m_movimientos->checkedButton()->setFocus();
}

// Forces a new key check after the kind or document is revisited. When modifying, the panel stays
// enabled, because a changed key is checked during the write.
void TFAlcob::entraLlave()
{
    if (!m_leido)
        m_panel->setEnabled(false);
}

int TFAlcob::movimiento() const
{
    return m_movimientos->checkedId();
}

void TFAlcob::enfocaMovimientos()
{
    m_movimientos->checkedButton()->setFocus();
}

// Serves both the early check and a refusal from the write itself. When adding, focusing the kind
// also disables the panel again through its focus callback.
void TFAlcob::yaExiste()
{
    m_services.messages->information(
        u"Ya existe un documento "_s + m_documento->text() + u" con movimiento "_s + OpcionMovimiento(movimiento()));
    enfocaMovimientos();
}

// An early warning for the user that takes no lock: another station may still take the key
// afterwards, which the check inside the write catches.
void TFAlcob::revisaLlave()
{
    bool existe = false;
    const bool leida = EjecutaAccion(m_services, u"No se pudo revisar el documento"_s, [&] {
        Fb::Transaction t(*m_services.datosFIB, Fb::Transaction::Isolation::ReadOnly);
        existe = ExisteMovimiento(t, m_folio, movimiento(), m_documento->text());
    });
    // After a failed read the flag is still false, which would look like a free key, so the panel
    // is left disabled.
    if (!leida)
        return;
    if (existe)
        yaExiste();
    else
        m_panel->setEnabled(true);
}

// Returns nothing after telling the user what is missing, with no write attempted. Trimming serves
// the emptiness test alone; the document is passed on as typed.
std::optional<MovimientoCxc> TFAlcob::captura()
{
    if (m_documento->text().trimmed().isEmpty()) {
        m_services.messages->information(u"Introduzca el documento del cobro"_s);
        m_documento->setFocus();
        return std::nullopt;
    }
    if (!NumerosTecleadosValidos(this, *m_services.messages))
        return std::nullopt;
    MovimientoCxc m;
    m.folio = m_folio;
    m.movimiento = movimiento();
    m.documento = m_documento->text();
    m.fecha = m_fecha->date();
    m.importe = m_importe->value();
    m.obs = m_obs->text();
    // Zero has to be stopped here, since the write functions accept it.
    if (m.importe.isZero()) {
        m_services.messages->information(u"Introduzca el importe del cobro"_s);
        m_importe->setFocus();
        return std::nullopt;
    }
    // The sign matters for payments alone: -50 is refused as a payment but goes through as a
    // charge.
    if (EsAbono(m.movimiento) && m.importe < Fb::money(0)) {
        m_services.messages->information(u"El importe del cobro no puede ser negativo"_s);
        m_importe->setFocus();
        return std::nullopt;
    }
    return m;
}

void TFAlcob::anadir()
{
    const std::optional<MovimientoCxc> m = captura();
    if (!m)
        return;
    // The callback runs just for the kind that needs the right, and an empty callback counts as a
    // refusal.
    if (RequiereEspeciales(m->movimiento) && !(m_autorizaCargo && m_autorizaCargo())) {
        m_services.messages->information(u"Usted no esta autorizado a duplicar el cargo de la nota de venta"_s);
        return;
    }
    ResultadoCxc r;
    // If the action fails, the result still holds its default state, which means done, so it must
    // not reach concluye.
    if (!EjecutaAccion(m_services, u"No se pudo añadir el movimiento"_s,
            [&] { r = AnadeMovimientoCxc(*m_services.datosFIB, *m); }))
        return;
    concluye(r, *m);
}

void TFAlcob::modificar()
{
    // The button starts disabled and a field change enables it, so an untouched movement is not
    // written even if this is called directly.
    if (!m_leido || !m_aceptar->isEnabled())
        return;
    const std::optional<MovimientoCxc> m = captura();
    if (!m)
        return;
    // Into the sale note's charge is adding one, out of it taking it away.
    if (CambioRequiereEspeciales(m_leido->movimiento, m->movimiento) && !(m_autorizaCargo && m_autorizaCargo())) {
        // The new kind tells the direction: if it needs the right, a charge would be added;
        // otherwise the existing one would be taken away.
        m_services.messages->information(RequiereEspeciales(m->movimiento)
                ? u"Usted no esta autorizado a duplicar el cargo de la nota de venta"_s
                : u"Usted no esta autorizado a borrar el cargo de la nota de venta"_s);
        return;
    }
    ResultadoCxc r;
    if (!EjecutaAccion(m_services, u"No se pudo modificar el movimiento"_s,
            [&] { r = ModificaMovimientoCxc(*m_services.datosFIB, *m_leido, *m); }))
        return;
    concluye(r, *m);
}

// Success and a vanished note or movement close the dialog; the other outcomes leave it open with
// the fields as typed, so the user can correct them.
void TFAlcob::concluye(const ResultadoCxc &r, const MovimientoCxc &m)
{
    const int decimales = m_services.values ? m_services.values->gNumDecimales : 2;
    const QString folio = QString::number(m_folio);
    switch (r.estado) {
    case ResultadoCxc::Estado::Hecho:
        // Stored before accepting, so the written movement is in place by the time the dialog
        // closes.
        m_escrito = m;
        accept();
        return;
    case ResultadoCxc::Estado::DocumentoExiste: yaExiste(); return;
    // When adding, the amount can be set against the balance, as in 150 over 100. When modifying,
    // the new amount alone does not explain the refusal, so the message names just the note.
    case ResultadoCxc::Estado::SaldoNegativo:
        if (m_leido)
            m_services.messages->information(u"No es posible modificar el movimiento, el saldo del folio "_s + folio
                + u" quedaría por debajo de cero"_s);
        else
            m_services.messages->information(u"El importe de "_s
                + FormatoImporte(m.importe, decimales, LocaleFormat::system()) + u" es mayor al saldo de "_s
                + FormatoImporte(r.saldo, decimales, LocaleFormat::system()) + u" del folio "_s + folio);
        m_importe->setFocus();
        return;
    case ResultadoCxc::Estado::ImporteNegativo:
        m_services.messages->information(u"El importe del cobro no puede ser negativo"_s);
        return;
    case ResultadoCxc::Estado::NoExiste:
        if (m_leido)
            m_services.messages->information(u"Otra estación ya borró o cambió el movimiento con documento "_s
                + m_leido->documento + u" del folio "_s + folio);
        else
            m_services.messages->information(u"El folio "_s + folio + u" ya no existe en cuentas por cobrar"_s);
        // Trying again cannot succeed once the note or movement as read is gone, so the dialog
        // closes as cancelled.
        reject();
        return;
    }
}
