/*
 * Runs the billiard table screen: it draws each table as free or running and turns a click or a
 * typed number into opening, closing, moving or charging. `clicMesaLado` reads the open sales
 * again and leaves the table, kind, folio and start time in `m_mesa`, `m_tipo`, `m_folio` and
 * `m_fecHora`; the menu actions work on those, so a click must come first. The actions copy what
 * they need at the start, so a later click cannot change the table they act on. Opening and
 * closing switch the light only after the database call has succeeded.
 */
#include "tables/mesas/ui/mesas.h"

#include <QListWidget>
#include <QMenu>
#include <QPainter>

#include "core/principal/caja.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/input/keylistener.h"
#include "platform/input/tablenumbercapture.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/luces/ui/avisosluces.h"
#include "tables/mesas/datosmesas.h"
#include "tables/ticket/ui/imprimeticket.h"
#include "tables/luces/luces.h"
#include "tables/mesas/ui/mesadestino.h"
#include "tables/mesas/ui/momesas.h"
#include "tables/mesas/ui/pantallamesas.h"
#include "tables/tiempo/serviciotiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int LADO_ICONO = 128;
constexpr int ROL_CORRIENDO = Qt::UserRole + 1;

/// The felt colour of a kind.
QColor colorTipo(QChar tipo)
{
    // Kind '1' and any unknown kind fall to the default, so a table always gets a colour.
    switch (tipo.unicode()) {
    case u'2': return QColor(0x1f, 0x5f, 0xc8); // carambola: blue
    case u'3': return QColor(0xb0, 0x7a, 0x2a); // domino: wood
    case u'4': return QColor(0x7b, 0x2f, 0xa8); // plus: purple
    default: return QColor(0x1c, 0x8a, 0x3c); // billiard: green
    }
}

// Paints back to front on a transparent square: felt, pockets, letter of the kind and, when
// running, the clock. The colour tells the kind only on a running table; on a free one the letter
// alone does.
QPixmap dibujaMesa(QChar tipo, bool corriendo)
{
    QPixmap imagen(LADO_ICONO, LADO_ICONO);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor pano = corriendo ? colorTipo(tipo) : QColor(0xb8, 0xb8, 0xb8);
    const QColor borde = corriendo ? QColor(0xd3, 0x1f, 0x1f) : QColor(0x70, 0x70, 0x70);
    // A running table: a thick red frame, bright felt and a clock; a free one: grey and quiet.
    const QRectF mesa(8, 26, LADO_ICONO - 16, LADO_ICONO - 52);
    p.setPen(QPen(borde, corriendo ? 9 : 5));
    p.setBrush(pano);
    p.drawRoundedRect(mesa, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(corriendo ? QColor(0x20, 0x20, 0x20) : QColor(0x80, 0x80, 0x80));
    // Pockets on the four corners and the middles of the long sides. With a side of 128 the felt
    // runs from (8, 26) to (120, 102), so a radius of 6 reaches from 2 to 126 across and stays
    // inside the picture.
    for (const QPointF &bolsa : { mesa.topLeft(), mesa.topRight(), mesa.bottomLeft(), mesa.bottomRight(),
             QPointF(mesa.center().x(), mesa.top()), QPointF(mesa.center().x(), mesa.bottom()) })
        p.drawEllipse(bolsa, 6, 6);
    // The kind, large, in the middle of the felt.
    QFont letra = p.font();
    letra.setBold(true);
    letra.setPixelSize(30);
    p.setFont(letra);
    p.setPen(corriendo ? Qt::white : QColor(0x50, 0x50, 0x50));
    const QString marca = tipo == u'2' ? u"C"_s : tipo == u'3' ? u"D"_s : tipo == u'4' ? u"P"_s : u"B"_s;
    p.drawText(mesa, Qt::AlignCenter, marca);
    if (corriendo) {
        // Centred on (104, 24) with radius 20, the clock covers the top right pocket, so it has to
        // be drawn last. The long hand points up and the short one right: three o'clock.
        const QPointF centro(LADO_ICONO - 24, 24);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0xd3, 0x1f, 0x1f));
        p.drawEllipse(centro, 20, 20);
        p.drawLine(centro, centro + QPointF(0, -13));
        p.drawLine(centro, centro + QPointF(10, 0));
    }
    return imagen;
}

} // namespace

QIcon IconoMesa(QChar tipo, bool corriendo)
{
    return QIcon(dibujaMesa(tipo, corriendo));
}

// The number capture is only created and connected here; `setCapturaActiva` decides when it gets
// the keyboard.
TFMesas::TFMesas(QWidget *parent, const Services &services)
    : TFMesasBase(parent, services, DatosMesas::Lado::Billar)
    , m_tiempo(std::make_unique<ServicioTiempo>(*services.cataFIB, *services.datosFIB, *services.clock))
    , m_numero(std::make_unique<Input::TableNumberCapture>())
{
    setObjectName(u"TFMesas"_s);
    setWindowTitle(u"Mesas zorvel/Ordenes"_s);
    construyeMenus();
    connect(m_numero.get(), &Input::TableNumberCapture::tableNumberEntered, this, &TFMesas::numeroTecleado);
}

TFMesas::~TFMesas()
{
    // The guard was built on the keyboard service and on `m_numero`, so it is released while both
    // still exist.
    m_captura.reset();
}

void TFMesas::construyeMenus()
{
    // `clicMesaLado` finds items by these texts to enable or disable them, so a wording changed
    // here must change there too.
    QMenu *menu = nuevoMenuMesa();
    menu->addAction(u"Abrir Tiempo"_s, this, &TFMesas::abrirTiempo);
    menu->addAction(u"Cerrar Tiempo"_s, this, &TFMesas::cerrarTiempo)->setObjectName(u"CerrarTiempo1"_s);
    menu->addAction(u"Consumo"_s, this, &TFMesas::consumoMesa);
    menu->addAction(u"Transferir Mesa"_s, this, &TFMesas::transferirMesa);
    menu->addAction(u"Cerrar Tiempo Y Pasar Consumo"_s, this, &TFMesas::cerrarTiempoPasarConsumo);
    menu->addAction(u"Modificar Fecha/Hora"_s, this, &TFMesas::modificarFechaHora);
    menu->addAction(u"Cuentas Separadas"_s, this, &TFMesas::cuentasSeparadasMesa);
    menu->addAction(u"Imprimir ticket"_s, this, &TFMesas::imprimirTicketMesa);
    construyeMenuOrden();
}

// Can be called repeatedly: a second true keeps the guard already held, and false without a guard
// does nothing. The capture lasts as long as the guard exists.
void TFMesas::setCapturaActiva(bool activa)
{
    if (activa && !m_captura)
        m_captura = std::make_unique<Input::CaptureGuard>(m_services.teclado, m_numero.get());
    else if (!activa)
        m_captura.reset();
}

void TFMesas::leeParametrosLado()
{
    m_tiempo->leeParametros();
}

void TFMesas::muestraAbiertas(const VentasPantalla &ventas, int total)
{
    for (const VentaAbierta &v : ventas.mesas) {
        // A sale on a number above the table count has no item to draw: with 12 tables, one on
        // table 15 is passed over.
        if (v.mesa > total)
            continue;
        muestraMesa(v.mesa, true);
    }
}

void TFMesas::trasCarga(const VentasPantalla &ventas, int total)
{
    // The lights of the running tables again (a restart puts them back); a plug after asking.
    for (const VentaAbierta &v : ventas.mesas) {
        if (v.mesa > total)
            continue;
        // A WiFi plug is switched only on Yes; any other answer goes on to the next table and
        // leaves this light as it is. The other kinds of control are switched without asking.
        if (m_luces->controlDe(v.mesa).tipo == ControlLuz::Wifi) {
            // A guard without a receiver: digits typed while the question is open do not reach the
            // table-number capture, where they could open or close a table.
            Input::CaptureGuard nada(m_services.teclado);
            if (m_services.messages->message(
                    PreguntaEncenderLuz(v.mesa), Gui::Icon::Confirmation, { Gui::Button::Yes, Gui::Button::No })
                != Gui::Button::Yes)
                continue;
        }
        m_luces->CambiaLuz(v.mesa, true);
    }
}

QIcon TFMesas::icono(int mesa, bool corriendo, int) const
{
    return IconoMesa(m_tiempo->TipoMesa(mesa), corriendo);
}

// A light that fails is reported here and does not stop the caller, whose time is already opened
// or closed in the database.
void TFMesas::cambiaLuz(int mesa, bool encendido)
{
    EjecutaAccion(m_services, u"No se pudo cambiar la luz de la mesa "_s + QString::number(mesa),
        [&] { m_luces->CambiaLuz(mesa, encendido); });
}

// Gives nothing when the cash desk is closed or the state could not be read. A result with a
// message means the click has been answered and no menu was shown, so callers must test the
// message before acting.
std::optional<ClicMesa> TFMesas::clicMesaLado(int mesa, bool conMenu)
{
    m_mesa = mesa;
    // Cleared before reading, so after a failed click the closing actions find folio 0 and close
    // nothing, rather than the sale of the table clicked before.
    m_folio = 0;
    std::optional<ClicMesa> clic;
    EjecutaAccion(m_services, u"No se pudo leer el estado de la mesa "_s + QString::number(mesa), [&] {
        // Read at each click, so a change in the parameters counts without opening the screen
        // again.
        m_tiempo->leeParametros();
        // An unknown state of the cash desk counts as closed.
        if (!CajaAbierta(*m_services.cataFIB).value_or(false)) {
            m_services.messages->information(MensajeCajaCerrada());
            return;
        }
        const VentasPantalla ventas = leeVentas();
        clic = ProcesaClicMesa(m_services, *m_tiempo, ventas, mesa, muestraCorriendo(mesa));
    });
    if (!clic)
        return std::nullopt;
    m_tipo = clic->tipo;
    m_folio = clic->folio;
    m_fecHora = clic->fecHora;
    // Drawn before any message, so the picture is corrected even when the click goes no further. A
    // table without information is shown as free.
    muestraMesa(mesa, clic->corriendo() && clic->resultado != ClicMesa::Resultado::SinInformacion);
    if (!clic->mensaje.isEmpty()) {
        m_services.messages->information(clic->mensaje);
        return clic;
    }
    // The same menu serves every table, so what an earlier click disabled is enabled first.
    for (QAction *a : m_menuMesa->actions())
        a->setEnabled(true);
    QAction *cerrar = accion(u"Cerrar Tiempo"_s);
    cerrar->setText(clic->textoCerrar);
    // A free table has no sale, so all items built here but "Abrir Tiempo" go off, and that one
    // follows the click's result. On a running table only "Abrir Tiempo" goes off, and closing
    // follows the result.
    if (clic->resultado == ClicMesa::Resultado::Libre) {
        accion(u"Abrir Tiempo"_s)->setEnabled(clic->abrirTiempo);
        for (const QString &t : { u"Consumo"_s, u"Transferir Mesa"_s, u"Cerrar Tiempo Y Pasar Consumo"_s,
                 u"Modificar Fecha/Hora"_s, u"Imprimir ticket"_s }) {
            for (QAction *a : m_menuMesa->actions()) {
                if (a->text() == t)
                    a->setEnabled(false);
            }
        }
        cerrar->setEnabled(false);
        for (QAction *a : m_menuMesa->actions()) {
            if (a->text() == u"Cuentas Separadas"_s)
                a->setEnabled(false);
        }
    } else {
        accion(u"Abrir Tiempo"_s)->setEnabled(false);
        cerrar->setEnabled(clic->cerrarTiempo);
    }
    if (conMenu) {
        Input::CaptureGuard nada(m_services.teclado);
        m_muestraMenu(*m_menuMesa);
    }
    return clic;
}

// Does a click without the menu and then the one action the table's state allows. A closed cash
// desk, a message or an action not allowed ends it with nothing opened or closed.
void TFMesas::numeroTecleado(int mesa)
{
    if (mesa < 1 || mesa > numeroMesas())
        return;
    // Rows count from 0 and tables from 1: table 7 is row 6.
    m_mesas->setCurrentRow(mesa - 1);
    m_mesas->setFocus();
    const std::optional<ClicMesa> clic = clicMesa(mesa, false);
    if (!clic || !clic->mensaje.isEmpty())
        return;
    if (clic->resultado == ClicMesa::Resultado::Libre && clic->abrirTiempo)
        abrirTiempo();
    else if (clic->resultado == ClicMesa::Resultado::Corriendo && clic->cerrarTiempo)
        cerrarTiempo();
}

void TFMesas::abrirTiempo()
{
    const int mesa = m_mesa;
    const QString numero = QString::number(mesa);
    std::optional<AperturaMesa> apertura;
    // One reading of the clock serves the opening, `m_fecHora` and the initial ticket, so all
    // three carry the same time.
    const QDateTime ahora = m_services.clock->now();
    EjecutaAccion(m_services, u"No se pudo abrir el tiempo de la mesa "_s + numero,
        [&] { apertura = AbreTiempoMesa(m_services, mesa, ahora); });
    if (!apertura)
        return;
    switch (apertura->resultado) {
    case AperturaMesa::Resultado::CajaCerrada: m_services.messages->information(MensajeCajaCerrada()); return;
    // The table was opened after the click was read: the picture is put right, but no light is
    // switched and no ticket offered.
    case AperturaMesa::Resultado::YaCorriendo:
        muestraMesa(mesa, true);
        avisaYaAbierta(mesa);
        return;
    case AperturaMesa::Resultado::Abierta: break;
    }
    // Only now that the sale is written: the picture and the light follow the database.
    m_folio = apertura->folio;
    m_fecHora = ahora;
    muestraMesa(mesa, true);
    cambiaLuz(mesa, true);
    releeVentas();
    if (!HayImpresoraTicket(m_services, TICKET_INICIAL))
        return;
    if (!confirma(u"Desea imprimir el ticket inicial"_s))
        return;
    Fb::MemTable &general = m_datos->General;
    // The ticket takes its data from this memory table, which must be open and hold just the one
    // row for this opening.
    if (!general.isOpen())
        general.open();
    general.clear();
    general.append();
    general.setValue(u"Fec_hora"_s, ahora);
    general.setValue(u"Mesa"_s, mesa);
    general.post();
    ImprimeTicket(m_services, TICKET_INICIAL, general, nullptr, this);
}

void TFMesas::cerrarTiempo()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QChar tipo = m_tipo;
    const QString numero = QString::number(mesa);
    if (!confirma(u"Desea cerrar el tiempo de la mesa "_s + numero))
        return;
    // Nothing else is used from the close until its charge ends (the charge's dialogs are windows
    // of their own and stay usable); the guard gives the main window back on every path.
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    EjecutaAccion(m_services, u"No se pudo cerrar el tiempo de la mesa "_s + numero, [&] {
        // Folio 0 means the last click found no sale; otherwise the sale may have been closed
        // while the question was waiting. Either way nothing is charged.
        if (folio == 0 || !SigueAbierta(m_services, folio)) {
            muestraMesa(mesa, false);
            return;
        }
        cerrada = CierraTiempoMesa(m_services, *m_tiempo, folio, mesa, tipo).hecho;
        if (!cerrada)
            muestraMesa(mesa, false);
    });
    if (!cerrada)
        return;
    muestraMesa(mesa, false);
    cambiaLuz(mesa, false);
    // The charge comes last, so the table already shows free while its dialogs are open.
    cobraCerrada(folio);
}

// Ends the table's time and keeps its sale as an order instead of charging it. The right and the
// waiter are asked for first, so a refusal of either leaves everything unwritten.
void TFMesas::cerrarTiempoPasarConsumo()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QChar tipo = m_tipo;
    const QString numero = QString::number(mesa);
    if (!autorizadoAbrirCerrar())
        return;
    const std::optional<int> mesero = meseroElegido();
    if (!mesero)
        return;
    DeshabilitaPrincipal principal(this);
    // Named before `agrega` adds the order, because the name depends on the count of orders
    // listed.
    const QString orden = textoOrden();
    bool pasada = false;
    EjecutaAccion(m_services, u"No se pudo pasar el consumo de la mesa "_s + numero, [&] {
        if (folio == 0 || !SigueAbierta(m_services, folio)) {
            muestraMesa(mesa, false);
            return;
        }
        pasada = PasaTiempoAOrden(m_services, *m_tiempo, folio, mesa, tipo, orden, *mesero).hecho;
        if (!pasada)
            muestraMesa(mesa, false);
    });
    if (!pasada)
        return;
    m_ordenes->agrega(folio, orden);
    muestraMesa(mesa, false);
    cambiaLuz(mesa, false);
    releeVentas();
}

QString TFMesas::textoOrden() const
{
    // With 3 orders listed the next one is "Orden 4".
    return u"Orden "_s + QString::number(m_ordenes->count() + 1);
}

void TFMesas::modificarFechaHora()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    if (!mesaSigueAbierta(mesa, folio))
        return;
    {
        // The right (or a supervisor) and the dialog: TFMomesas.
        Input::CaptureGuard nada(m_services.teclado);
        TFMomesas::modifica(this, *m_datos, folio);
    }
    // Read again whether or not the dialog changed anything. The start time is taken only if the
    // table still holds the same sale, while the picture follows any sale open on it.
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [&] {
        const VentasPantalla ventas = leeVentas();
        if (const VentaAbierta *v = ventas.mesa(mesa); v != nullptr && v->folio == folio)
            m_fecHora = v->fecHora;
        muestraMesa(mesa, ventas.mesa(mesa) != nullptr);
    });
}

void TFMesas::transferirMesa()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    if (!mesaSigueAbierta(mesa, folio))
        return;
    muestraMovimiento(mueveVenta(u"No se pudo transferir la mesa "_s + QString::number(mesa),
        [&] { return TFMesaDestino::transfiere(this, *m_datos, folio, m_luces.get()); }));
}

void TFMesas::muestraMovimiento(const MovimientoMesa &movimiento)
{
    // Marked even when nothing was moved: the dialog found them running while this screen may
    // still show them free.
    for (int mesa : movimiento.ocupadasVistas)
        muestraMesa(mesa, true);
    if (movimiento.movida) {
        // 0 stands for no table, as when the sale came from an order.
        if (movimiento.mesaLibre > 0)
            muestraMesa(movimiento.mesaLibre, false);
        if (movimiento.mesaOcupada > 0)
            muestraMesa(movimiento.mesaOcupada, true);
    }
    releeVentas();
}

bool TFMesas::puedeAsignarOrden()
{
    // Putting an order on a table asks for the same right as `cerrarTiempoPasarConsumo`.
    return autorizadoAbrirCerrar();
}
