/*
 * Records expenses and incomes of the drawer through a form, TFGtosing, and a list, TFGastosing.
 * The form compares an expense with the cash available, but only as a help while typing: the
 * service functions decide again on saving, and guarda turns each of their results into a message
 * and a field to correct. After a save, guardado gives the row's date, which the list joins with
 * the type to find the row again. Edits and deletions carry the row as it was listed, so that a
 * row changed meanwhile can be told apart.
 */
#include "tables/caja/ui/gastosing.h"
#include "tables/ticket/ui/imprimeticket.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/catalogos/ui/ventanacatalogo.h"
#include "core/utilerias/ui/ayudasventanas.h"
#include "core/principal/caja.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/moneyedit.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The numbers follow the order in which the combo is filled: 0 is the expense, 1 the income.
// Reordering those items would swap the stored types.
QString tipoDeIndice(int indice)
{
    return indice == 1 ? u"I"_s : u"G"_s;
}

} // namespace

// The presence of fechaHora decides the mode: with it the form edits that row and starts from
// leido, without it a new row is added and leido is not used.
TFGtosing::TFGtosing(QWidget *parent, const Services &services, OrigenCaja origen, std::optional<QDateTime> fechaHora,
    const GastoIng &leido)
    : QDialog(parent)
    , m_services(services)
    , m_fechaHora(std::move(fechaHora))
    , m_leido(leido)
    , m_disponible(Fb::money(0))
    , m_tipo(new QComboBox(this))
    , m_importe(new Gui::MoneyEdit(this))
    , m_entrega(new QLineEdit(this))
    , m_obs(new QLineEdit(this))
    , m_boton(new QPushButton(this))
    , m_general(CamposGeneralGasto(), this)
{
    const bool modifica = m_fechaHora.has_value();
    setWindowTitle(origen != OrigenCaja::CortesCaja ? u"Gastos/Ingresos"_s
            : modifica                              ? u"Gastos/Ingresos [Modificar]"_s
                                                    : u"Gastos/Ingresos [Añadir]"_s);
    m_tipo->addItems({ u"Gasto"_s, u"Ingreso"_s });
    m_importe->setDecimals(NumDecimales(services));
    // The configured money format wins when there is one. Otherwise a mask is built from the
    // system locale, with decimals only if the configuration uses them.
    m_importe->setDisplayFormat(services.values && !services.values->gFormatoMoneda.isEmpty()
            ? services.values->gFormatoMoneda
            : MascaraMoneda(NumDecimales(services) > 0 ? u"S"_s : u"N"_s, LocaleFormat::system()));
    m_importe->setValue(Fb::money(0));
    m_entrega->setMaxLength(75);
    m_obs->setMaxLength(75);
    m_boton->setText(modifica ? u"&Modificar"_s : u"&Añadir"_s);
    m_boton->setDefault(true);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    auto *forma = new QFormLayout;
    forma->addRow(u"Tipo"_s, m_tipo);
    forma->addRow(u"Importe"_s, m_importe);
    forma->addRow(u"A quien/de quien"_s, m_entrega);
    forma->addRow(u"Observaciones"_s, m_obs);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(m_boton);
    botones->addWidget(cancelar);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(forma);
    caja->addLayout(botones);
    // The last field is left out on purpose of the chain: Enter in "Observaciones" reaches the
    // default button and saves.
    for (QWidget *campo :
        { static_cast<QWidget *>(m_tipo), static_cast<QWidget *>(m_importe), static_cast<QWidget *>(m_entrega) })
        EnterPasaAlSiguiente(campo);
    connect(m_boton, &QPushButton::clicked, this, &TFGtosing::guarda);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    EjecutaAccion(m_services, u"No se pudo calcular el importe disponible"_s,
        [this] { m_disponible = EfectivoDisponible(*m_services.cataFIB, *m_services.datosFIB); });
    // With 500 available, editing an expense of 200 allows up to 700, since saving replaces the
    // old 200. Editing an income of 200 leaves 300, since turning it into an expense also takes
    // away the money it had brought in.
    if (modifica) {
        // The row's own amount is available again to itself.
        m_disponible = m_leido.tipo == u"G" ? m_disponible + m_leido.importe : m_disponible - m_leido.importe;
        m_tipo->setCurrentIndex(m_leido.tipo == u"I" ? 1 : 0);
        m_importe->setValue(m_leido.importe);
        m_entrega->setText(m_leido.entrega);
        m_obs->setText(m_leido.obs);
        // Starts disabled, after the fields were filled and before the handlers are connected, so
        // loading the row does not count as a change.
        m_boton->setEnabled(false);
        // Compares with the row as read instead of remembering that something was typed, so going
        // back to the original values disables the button again.
        const auto cambio = [this] {
            const GastoIng g = capturado();
            m_boton->setEnabled(g.tipo != m_leido.tipo || g.importe != m_leido.importe || g.entrega != m_leido.entrega
                || g.obs != m_leido.obs);
        };
        connect(m_importe, &QLineEdit::textChanged, this, cambio);
        connect(m_entrega, &QLineEdit::textChanged, this, cambio);
        connect(m_obs, &QLineEdit::textChanged, this, cambio);
        connect(m_tipo, &QComboBox::currentIndexChanged, this, cambio);
    }
    // Called once by hand because the initial index sends no signal to it, and only here because
    // m_disponible has its final value after the adjustment for an edited row.
    ponMaximo();
    connect(m_tipo, &QComboBox::currentIndexChanged, this, &TFGtosing::ponMaximo);
    m_general.open();
}

TFGtosing::~TFGtosing() = default;

// Entry for callers that have not checked anything yet: the right to record expenses is tested
// before the form is built. The list window builds the form directly and makes its own check of
// the drawer.
void TFGtosing::abre(QWidget *parent, const Services &services, OrigenCaja origen)
{
    if (!PuedeUsarCaja(services, QString::fromUtf16(DERECHO_GASTOS), u"Usted no esta autorizado a registrar gastos/ingresos"_s, parent))
        return;
    TFGtosing dialogo(parent, services, origen);
    dialogo.exec();
}

// Limits the amount for expenses only. With 300 available and 450 typed, choosing "Gasto" lowers
// the amount to 300; going back to "Ingreso" lifts the limit but does not bring the 450 back.
void TFGtosing::ponMaximo()
{
    const bool gasto = m_tipo->currentIndex() == 0;
    // A maximum of 0 is "no limit" for the edit: with nothing available the button refuses.
    m_importe->setMaximum(gasto && m_disponible > Fb::money(0) ? m_disponible : Fb::money(0));
    if (gasto && m_disponible > Fb::money(0) && m_importe->value() > m_disponible)
        m_importe->setValue(m_disponible);
}

// Used both by the change test and by guarda, so what enables the button is exactly what gets
// saved.
GastoIng TFGtosing::capturado() const
{
    return { tipoDeIndice(m_tipo->currentIndex()), m_importe->value(), m_entrega->text(), m_obs->text() };
}

// Saves and, if that worked, offers the ticket. The typed numbers are checked before capturado
// reads them, so a half-written amount is not sent on.
void TFGtosing::guarda()
{
    Gui::MessageService &mensajes = *m_services.messages;
    if (!NumerosTecleadosValidos(this, mensajes))
        return;
    const GastoIng g = capturado();
    std::optional<ResultadoGastoIng> r;
    // An edit passes the listed row along with the new values, and an addition passes the clock
    // instead, from which the new row gets its date.
    if (!EjecutaAccion(m_services, u"No se pudo guardar el gasto/ingreso"_s, [&] {
            r = m_fechaHora ? ModificaGastoIng(*m_services.cataFIB, *m_services.datosFIB, *m_fechaHora, m_leido, g)
                            : AgregaGastoIng(*m_services.cataFIB, *m_services.datosFIB, *m_services.clock, g);
        }))
        return;
    // Only Hecho leaves the switch and goes on to the ticket. The other results return before
    // m_guardado is set, so the caller does not take the row as saved; where a field is to blame,
    // the form stays open with the focus on it.
    switch (r->resultado) {
    case ResultadoGasto::Hecho: break;
    case ResultadoGasto::CajaCerrada: mensajes.information(MensajeCajaCerrada()); return;
    case ResultadoGasto::SinDisponible:
        mensajes.information(m_fechaHora
                ? u"No es posible modificar el gasto porque no hay importe disponible, puede dar "
                  u"de alta primero un ingreso ó hacer una venta"_s
                : u"No es posible añadir el gasto porque no hay importe disponible, puede dar de "
                  u"alta primero un ingreso ó hacer una venta"_s);
        m_tipo->setFocus();
        return;
    // The form's figure is out of date, so it is replaced before the message. If it said 800, 600
    // was typed and 450 is what remains, ponMaximo brings the amount down to 450 and the user has
    // to press the button again.
    case ResultadoGasto::ExcedeDisponible:
        // Another station spent or withdrew meanwhile.
        m_disponible = r->disponible;
        ponMaximo();
        mensajes.information(
            u"El importe del gasto es mayor que el importe disponible, "_s + TextoImporte(m_services, r->disponible));
        m_importe->setFocus();
        return;
    case ResultadoGasto::SinImporte:
        mensajes.information(u"Introduzca el importe del "_s + m_tipo->currentText());
        m_importe->setFocus();
        return;
    case ResultadoGasto::SinEntrega:
        mensajes.information(u"Introduzca a quien/de quien"_s);
        m_entrega->setFocus();
        return;
    case ResultadoGasto::IngresoComprometido:
        mensajes.information(u"No es posible reducir el ingreso porque los gastos serían mayores que el importe "
                             u"disponible"_s);
        m_importe->setFocus();
        return;
    // The row read at the start no longer holds, so another try from this form would be pointless:
    // it closes, and the list reads its rows again.
    case ResultadoGasto::Cambiado:
        mensajes.information(MensajeFalla(u"No se pudo guardar el gasto/ingreso"_s, CausaFalla::Cambiado));
        reject();
        return;
    }
    // An edited row keeps its date as key; a new one takes the date returned by the service. It is
    // stored before the ticket is dealt with, so a refused or failed print still counts as saved.
    const QDateTime clave = m_fechaHora ? *m_fechaHora : r->fechaHora;
    m_guardado = clave;
    // The order of the conditions matters: without a printer the question is not asked, and the
    // data is prepared only after the user says yes. Whatever happens here, the form is accepted,
    // because the row is already stored.
    if (HayImpresoraTicket(m_services, TICKET_GASTOS)
        && mensajes.message(
               u"Desea imprimir el ticket"_s, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            == Gui::Button::Ok
        && EjecutaAccion(
            m_services, u"No se pudo preparar el ticket del gasto/ingreso"_s, [&] { llenaDatosTicket(clave, g); }))
        ImprimeTicket(m_services, TICKET_GASTOS, m_general, nullptr, window());
    accept();
}

// The cashier is the one set in Parametros at this moment and is not taken from the saved row. A
// null there is passed on as no cashier.
void TFGtosing::llenaDatosTicket(const QDateTime &fechaHora, const GastoIng &gasto)
{
    Fb::Connection &cata = *m_services.cataFIB;
    const Fb::Value cajero = cata.selectValue(u"Select CAJERO From Parametros Where Clave = '1'"_s);
    LlenaGeneralGasto(m_general, fechaHora, gasto,
        NombreCajero(cata, cajero.isNull() ? std::nullopt : std::optional<int>(static_cast<int>(cajero.toInt()))));
}

// ---- The window ----------------------------------------------------------------------------

TFGastosing::TFGastosing(QWidget *parent, const Services &services)
    : QWidget(parent)
    , m_services(services)
    , m_qry(*services.datosFIB, this)
    , m_cajeros(*services.cataFIB, this)
    , m_vista(new QTableView(this))
{
    setWindowTitle(u"Gastos/Ingresos"_s);
    // Newest first, with the type as second key so that rows of the same moment keep a fixed
    // order.
    m_qry.setSelectSql(u"Select * From GASTOS_ING Order By Fecha_Hora Desc, Tipo"_s);
    m_cajeros.setSelectSql(u"Select CLAVE, NOMBRE From Cajeros"_s);
    // Walks the cashiers by index, without moving that set's cursor. A key that is not found gives
    // an empty cell.
    const auto nombreCajero = [this](const Fb::Value &v) {
        for (int i = 0; i < m_cajeros.recordCount(); ++i)
            if (m_cajeros.valueAt(i, u"CLAVE"_s) == v)
                return m_cajeros.valueAt(i, u"NOMBRE"_s).toString();
        return QString();
    };
    const auto fecha
        = [](const Fb::Value &v) { return v.isNull() ? QString() : v.toDateTime().toString(u"dd/MM/yyyy HH:mm:ss"_s); };
    m_modelo = new Fb::TableModel(&m_qry,
        { { u"FECHA_HORA"_s, u"Fecha/Hora"_s, fecha },
            { u"TIPO"_s, u"Tipo"_s, [](const Fb::Value &v) { return DescripcionGastoIng(v.toString()); } },
            { u"IMPORTE"_s, u"Importe"_s, FormatoDinero(services), Qt::AlignRight | Qt::AlignVCenter },
            { u"ENTREGA"_s, u"A Quien/De Quien"_s }, { u"OBS"_s, u"Observaciones"_s },
            { u"CAJERO"_s, u"Cajero"_s, nombreCajero } },
        this);
    m_vista->setModel(m_modelo);
    m_vista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vista->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    EnlazaVista(m_vista, &m_qry, m_services);
    RefrescaAlTocar(m_vista, &m_qry, m_services);

    auto *botones = new QHBoxLayout;
    const std::pair<QString, void (TFGastosing::*)()> acciones[]
        = { { u"Buscar"_s, &TFGastosing::busca }, { u"Modificar"_s, &TFGastosing::modifica },
              { u"Borrar"_s, &TFGastosing::borra }, { u"Añadir"_s, &TFGastosing::anade } };
    for (const auto &[texto, accion] : acciones) {
        auto *b = new QPushButton(texto, this);
        connect(b, &QPushButton::clicked, this, accion);
        botones->addWidget(b);
    }
    auto *refresca = new QPushButton(u"Actualizar"_s, this);
    connect(refresca, &QPushButton::clicked, this, [this] { recarga(); });
    botones->addWidget(refresca);
    botones->addStretch(1);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(botones);
    caja->addWidget(m_vista, 1);
    // The cashiers open first so that their names can be found when the rows are drawn.
    EjecutaAccion(
        m_services, u"No se pudieron leer los gastos/ingresos"_s,
        [this] {
            m_cajeros.open();
            m_qry.open();
        },
        [this] { recarga(); });
}

TFGastosing::~TFGastosing() = default;

// Copies the current row, with a null amount taken as 0. It needs a row to be current, which
// modifica and borra check before calling it.
GastoIng TFGastosing::leido() const
{
    return { m_qry.value(u"TIPO"_s).toString(), m_qry.value(u"IMPORTE"_s).toMoneyOr(Fb::money(0)),
        m_qry.value(u"ENTREGA"_s).toString(), m_qry.value(u"OBS"_s).toString() };
}

// A row is identified by date and type together, so an expense and an income of the same moment
// are not confused.
void TFGastosing::recarga(std::optional<std::pair<QDateTime, QString>> llave)
{
    // Taken before the reopen, which would lose the position. An empty list gives no key and
    // nothing is located.
    if (!llave && m_qry.isOpen() && !m_qry.isEmpty())
        llave = std::make_pair(m_qry.value(u"FECHA_HORA"_s).toDateTime(), m_qry.value(u"TIPO"_s).toString());
    EjecutaAccion(m_services, u"No se pudieron leer los gastos/ingresos"_s, [&] {
        m_cajeros.reopen();
        m_qry.reopen();
        if (llave)
            m_qry.locate(u"FECHA_HORA;TIPO"_s, { Fb::Value(llave->first), Fb::Value(llave->second) });
    });
}

// The drawer is checked first so that nobody fills in a form that cannot be saved. It may still
// close while the form is open, and guarda answers that case itself.
void TFGastosing::anade()
{
    std::optional<bool> abierta;
    if (!EjecutaAccion(
            m_services, u"No se pudo leer el estado de la caja"_s, [&] { abierta = CajaAbierta(*m_services.cataFIB); }))
        return;
    if (abierta != true) {
        m_services.messages->information(MensajeCajaCerrada());
        return;
    }
    TFGtosing dialogo(this, m_services, OrigenCaja::CortesCaja);
    dialogo.exec();
    // The form is a local object and still exists after exec, so the type can be read from its
    // combo to complete the key of the new row.
    if (dialogo.guardado())
        recarga(std::make_pair(*dialogo.guardado(), tipoDeIndice(dialogo.tipo()->currentIndex())));
    else
        recarga();
}

// Rows whose CORTE is not "S" cannot be edited; the button then does nothing and gives no message.
void TFGastosing::modifica()
{
    if (!m_qry.isOpen() || m_qry.isEmpty() || m_qry.value(u"CORTE"_s).toString() != u"S")
        return;
    const QDateTime fecha = m_qry.value(u"FECHA_HORA"_s).toDateTime();
    TFGtosing dialogo(this, m_services, OrigenCaja::CortesCaja, fecha, leido());
    dialogo.exec();
    // The date stays but the type may have been changed: an expense of 10:00 turned into an income
    // has to be looked for as 10:00 with "I".
    if (dialogo.guardado())
        recarga(std::make_pair(fecha, tipoDeIndice(dialogo.tipo()->currentIndex())));
    else
        recarga();
}

// Has the same condition on CORTE as modifica. The row is copied before the question, so what goes
// to BorraGastoIng is what the user was shown when agreeing.
void TFGastosing::borra()
{
    if (!m_qry.isOpen() || m_qry.isEmpty() || m_qry.value(u"CORTE"_s).toString() != u"S")
        return;
    Gui::MessageService &mensajes = *m_services.messages;
    const QDateTime fecha = m_qry.value(u"FECHA_HORA"_s).toDateTime();
    const GastoIng g = leido();
    // The title belongs to the shared message service, so it is cleared right after the question;
    // otherwise later messages would carry it too.
    mensajes.setTitle(u"Gastos/Ingresos [Borrar]"_s);
    const Gui::Button respuesta = mensajes.message(u"Desea borrar el "_s + DescripcionGastoIng(g.tipo) + u" del "_s
            + QLocale::system().toString(fecha, QLocale::ShortFormat),
        Gui::Icon::Confirmation, { Gui::Button::Cancel, Gui::Button::Abort });
    mensajes.clearTitle();
    // Abort is the button that confirms the deletion; any other answer keeps the row.
    if (respuesta != Gui::Button::Abort)
        return;
    std::optional<ResultadoGastoIng> r;
    if (!EjecutaAccion(m_services, u"No se pudo borrar el gasto/ingreso"_s,
            [&] { r = BorraGastoIng(*m_services.cataFIB, *m_services.datosFIB, fecha, g); }))
        return;
    if (r->resultado == ResultadoGasto::IngresoComprometido)
        mensajes.information(
            u"No es posible borrar el ingreso porque los gastos serían mayores que el importe disponible"_s);
    else if (r->resultado == ResultadoGasto::Cambiado)
        mensajes.information(MensajeFalla(u"No se pudo borrar el gasto/ingreso"_s, CausaFalla::Cambiado));
    // Also reached after a refusal, so that a row changed elsewhere is shown with its current
    // values.
    recarga();
}

// Searches by who received or gave the money. Cancelling the question gives no answer and leaves
// the current row alone.
void TFGastosing::busca()
{
    if (!m_qry.isOpen() || m_qry.isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta
        = m_services.messages->guide(u"Gastos/Ingresos [Buscar]"_s, u"Introduzca a quien/de quien a buscar"_s, {});
    if (!respuesta)
        return;
    EjecutaAccion(m_services, u"No se pudo buscar"_s,
        [&] { PosicionaBusqueda(m_qry, { {}, u"ENTREGA"_s }, respuesta->request); });
}
