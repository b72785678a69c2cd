/*
 * Runs the bar table screen, where a table is taken for a number of people, holds consumption
 * without running time, and is closed and charged or moved to a billiard table. The behaviour
 * shared with the billiard screen comes from `TFMesasBase`; this class supplies the menu, the
 * round pictures and the answer to a click. `clicMesaLado` leaves the table and its folio in
 * `m_mesa` and `m_folio`, and the menu actions work on those, so a click must come first.
 */
#include "tables/mesas/ui/mesasbar.h"

#include <QListWidget>
#include <QMenu>
#include <QPainter>

#include "core/principal/caja.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/input/keylistener.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/consumo/consumo.h"
#include "tables/mesas/ui/mesadestino.h"
#include "tables/mesas/ui/pantallamesas.h"

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int LADO_ICONO = 128;
} // namespace

QIcon IconoMesaBar(bool ocupada, int personas)
{
    QPixmap imagen(LADO_ICONO, LADO_ICONO);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    // A round bar table seen from above: wood when occupied, grey when free.
    const QRectF mesa(18, 18, LADO_ICONO - 36, LADO_ICONO - 36);
    p.setPen(QPen(ocupada ? QColor(0xd3, 0x1f, 0x1f) : QColor(0x70, 0x70, 0x70), ocupada ? 8 : 5));
    p.setBrush(ocupada ? QColor(0xb0, 0x7a, 0x2a) : QColor(0xb8, 0xb8, 0xb8));
    p.drawEllipse(mesa);
    // An occupied table with 0 people keeps the wooden top without any text.
    if (ocupada && personas > 0) {
        QFont letra = p.font();
        letra.setBold(true);
        letra.setPixelSize(44);
        p.setFont(letra);
        p.setPen(Qt::white);
        // The top spans 18 to 110, centre 64. Moving the whole box up 12 centres the number on 52;
        // lowering only the top edge by 40 centres the word below on 84, so the two do not
        // overlap.
        p.drawText(mesa.adjusted(0, -12, 0, -12), Qt::AlignCenter, QString::number(personas));
        letra.setPixelSize(13);
        p.setFont(letra);
        p.drawText(mesa.adjusted(0, 40, 0, 0), Qt::AlignCenter, personas == 1 ? u"persona"_s : u"personas"_s);
    }
    return QIcon(imagen);
}

TFMesasbar::TFMesasbar(QWidget *parent, const Services &services)
    : TFMesasBase(parent, services, DatosMesas::Lado::Bar)
{
    setObjectName(u"TFMesasbar"_s);
    setWindowTitle(u"Mesas bar/Ordenes"_s);
    QMenu *menu = nuevoMenuMesa();
    QMenu *personas = menu->addMenu(u"Asignar mesa"_s);
    personas->setFont(menu->font());
    // The submenu stands in the table menu as this single action, so enabling or disabling it
    // governs all ten choices.
    personas->menuAction()->setObjectName(u"AbrirTiempo1"_s);
    // `n` is captured by value: each item keeps its own count after the loop has ended.
    for (int n = 1; n <= 10; ++n) {
        personas->addAction(
            QString::number(n) + (n == 1 ? u" Persona"_s : u" Personas"_s), this, [this, n] { asignaMesaBar(n); });
    }
    menu->addAction(u"Cerrar mesa"_s, this, &TFMesasbar::cerrarMesa)->setObjectName(u"CerrarTiempo1"_s);
    menu->addAction(u"Consumo"_s, this, &TFMesasbar::consumoMesa);
    menu->addAction(u"Cuentas Separadas"_s, this, &TFMesasbar::cuentasSeparadasMesa);
    menu->addAction(u"Asignar mesa zorvel"_s, this, &TFMesasbar::asignarMesaZorvel)
        ->setObjectName(u"Asignarmesazorvel1"_s);
    menu->addAction(u"Imprimir ticket"_s, this, &TFMesasbar::imprimirTicketMesa);
    construyeMenuOrden();
}

void TFMesasbar::muestraAbiertas(const VentasPantalla &ventas, int)
{
    // Bar tables have no light; the serial map read on loading serves the moves onto billiard tables.
    for (const VentaAbierta &v : ventas.mesasBar)
        muestraMesa(v.mesa, true, v.personas);
}

QIcon TFMesasbar::icono(int, bool corriendo, int personas) const
{
    return IconoMesaBar(corriendo, personas);
}

std::optional<ClicMesa> TFMesasbar::clicMesaLado(int mesa, bool conMenu)
{
    m_mesa = mesa;
    // Stays 0 when the read fails, and `cerrarMesa` then closes nothing.
    m_folio = 0;
    std::optional<ClicMesa> clic;
    int personas = 0;
    EjecutaAccion(m_services, u"No se pudo leer el estado de la mesa "_s + QString::number(mesa), [&] {
        m_datos->QryParametros.reopen();
        if (!CajaAbierta(*m_services.cataFIB).value_or(false)) {
            m_services.messages->information(MensajeCajaCerrada());
            return;
        }
        const VentasPantalla ventas = leeVentas();
        // A free table has no sale in the list, so the count stays 0 and the picture carries no
        // number.
        if (const VentaAbierta *v = ventas.mesaBar(mesa))
            personas = v->personas;
        clic = ProcesaClicMesaBar(m_services, ventas, mesa, muestraCorriendo(mesa));
    });
    if (!clic)
        return std::nullopt;
    m_folio = clic->folio;
    m_fecHora = clic->fecHora;
    // Drawn before the message is looked at, so the picture is corrected even when the click ends
    // there.
    muestraMesa(mesa, clic->resultado == ClicMesa::Resultado::Corriendo, personas);
    if (!clic->mensaje.isEmpty()) {
        m_services.messages->information(clic->mensaje);
        return clic;
    }
    const bool ocupada = clic->resultado == ClicMesa::Resultado::Corriendo;
    // The loop sets "Asignar mesa" too, so its own line must come after: an occupied table offers
    // everything but that, a free one only that.
    for (QAction *a : m_menuMesa->actions())
        a->setEnabled(ocupada);
    accion(u"Cerrar mesa"_s)->setText(clic->textoCerrar);
    accion(u"Asignar mesa"_s)->setEnabled(!ocupada);
    if (conMenu) {
        Input::CaptureGuard nada(m_services.teclado);
        m_muestraMenu(*m_menuMesa);
    }
    return clic;
}

void TFMesasbar::muestraMovimiento(const MovimientoMesa &movimiento)
{
    // The table taken is a billiard table, not one of this screen's.
    if (movimiento.movida && movimiento.mesaLibre > 0)
        muestraMesa(movimiento.mesaLibre, false);
    releeVentas();
}

void TFMesasbar::asignaMesaBar(int personas)
{
    const int mesa = m_mesa;
    const QString numero = QString::number(mesa);
    std::optional<AperturaMesa> apertura;
    const QDateTime ahora = m_services.clock->now();
    EjecutaAccion(m_services, u"No se pudo asignar la mesa "_s + numero,
        [&] { apertura = AbreMesaBar(m_services, mesa, personas, ahora); });
    if (!apertura)
        return;
    switch (apertura->resultado) {
    case AperturaMesa::Resultado::CajaCerrada: m_services.messages->information(MensajeCajaCerrada()); return;
    // Goes on to the reading below instead of returning, so the picture shows the sale found on
    // the table.
    case AperturaMesa::Resultado::YaCorriendo:
        avisaYaAbierta(mesa);
        break;
    case AperturaMesa::Resultado::Abierta: m_folio = apertura->folio; break;
    }
    // The people come from the sale read back, not from the choice: if 4 was chosen but the table
    // was already open with 6, it shows 6.
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [&] {
        const VentasPantalla ventas = leeVentas();
        const VentaAbierta *v = ventas.mesaBar(mesa);
        muestraMesa(mesa, v != nullptr, v ? v->personas : 0);
    });
}

void TFMesasbar::cerrarMesa()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QString numero = QString::number(mesa);
    if (!confirma(u"Desea cerrar la mesa "_s + numero))
        return;
    // Keeps the main window disabled until the charge ends; as a local object it gives the window
    // back on each return.
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    // The consumption screen's close without time: FLG 1 only while the sale is still open.
    EjecutaAccion(m_services, u"No se pudo cerrar la mesa "_s + numero, [&] {
        // Folio 0 never reaches the database. The null and the empty kind stand where a billiard
        // table would pass its time service and kind, as there is no time to charge.
        cerrada = folio != 0
            && CierraVenta(*m_services.datosFIB, folio, nullptr, mesa, QChar(), m_services.clock->now())
                == Cierre::Cerrada;
    });
    muestraMesa(mesa, false);
    // Only the call that closed the sale goes on to charge it, so a sale found already closed is
    // not charged from here.
    if (!cerrada)
        return;
    cobraCerrada(folio);
}

void TFMesasbar::asignarMesaZorvel()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    // The sale may have been closed or moved since the click, so it is checked before the dialog
    // opens.
    if (!mesaSigueAbierta(mesa, folio))
        return;
    // The lights go along because the destination is a billiard table, whose light is switched on
    // once the sale has moved.
    muestraMovimiento(mueveVenta(u"No se pudo asignar la mesa "_s + QString::number(mesa),
        [&] { return TFMesaDestino::asignaMesaBar(this, *m_datos, folio, m_luces.get()); }));
}
