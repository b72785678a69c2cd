/*
 * Builds and runs the part common to the billiard and bar screens: a list of table pictures above,
 * the chosen waiter's orders below, and the dialogs opened from both. The first showing loads
 * parameters, tables, waiters and open sales; later work starts from a click, which stores the
 * chosen table or order in members that the menu actions then read. Actions on a sale check in the
 * database that it is still open before changing it, since another station may have closed it, and
 * then bring the pictures, the order list and QryVentas up to date. Pictures and table clicks go
 * through virtual methods, so the side must have created both menus before any click.
 */
#include "tables/mesas/ui/mesasbase.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/usuarios/ui/accusu.h"
#include "core/principal/caja.h"
#include "core/acciones/ui/ejecutaaccion.h"
#include "platform/input/keylistener.h"
#include "platform/ui/messageservice.h"
#include "tables/luces/ui/avisosluces.h"
#include "tables/consumo/ui/consumesa.h"
#include "tables/consumo/consumo.h"
#include "tables/ticket/ui/imprimeticket.h"
#include "tables/luces/luces.h"
#include "tables/mesas/ui/mesadestino.h"
#include "tables/mesas/ui/momesas.h"
#include "tables/consumo/ui/ordenconsumo.h"
#include "tables/mesas/ui/pantallamesas.h"
#include "tables/mesas/ui/separacta.h"
#include "tables/ventas/ui/vtascobro.h"
#include "tables/ventas/ui/vtaexpress.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Side in pixels of the square the order picture is drawn on. It is larger than the 72 pixels the
// order list shows, so the picture is scaled down and stays sharp.
constexpr int LADO_ICONO = 128;
// Item role holding whether the table is running; muestraMesa() writes it and muestraCorriendo()
// reads it.
constexpr int ROL_CORRIENDO = Qt::UserRole + 1;

ServicioLuces::Opciones opcionesLuces(const Services &services, bool bar)
{
    ServicioLuces::Opciones opciones;
    opciones.bar = bar;
    return ConMensajes(opciones, services);
}

} // namespace

QIcon IconoOrden()
{
    // The picture is drawn in code on a transparent ground, so the list's own background and
    // selection colour show around the sheet.
    QPixmap imagen(LADO_ICONO, LADO_ICONO);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 5));
    p.setBrush(QColor(0xff, 0xe0, 0x8a));
    p.drawRoundedRect(QRectF(22, 10, LADO_ICONO - 44, LADO_ICONO - 20), 8, 8);
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 5));
    // Ruled lines inside the sheet: with a side of 128 the limit is 108, so y takes 38, 58, 78 and
    // 98, four lines from x 36 to x 92.
    for (int y = 38; y < LADO_ICONO - 20; y += 20)
        p.drawLine(QPointF(36, y), QPointF(LADO_ICONO - 36, y));
    return QIcon(imagen);
}

// The lights' options come from the parameter lado and not from esBar(): m_lado is declared after
// m_luces, so it is not set yet when m_luces is built. Nothing here may need the side's virtual
// methods, because the derived object does not exist yet; loading therefore waits for the first
// showing.
TFMesasBase::TFMesasBase(QWidget *parent, const Services &services, DatosMesas::Lado lado)
    : QWidget(parent)
    , m_services(services)
    , m_datos(std::make_unique<DatosMesas>(services, lado))
    , m_luces(std::make_unique<ServicioLuces>(services, opcionesLuces(services, lado == DatosMesas::Lado::Bar)))
    , m_lado(lado)
{
    construye();
    // The main window's activation does not always reach a child of its client area: the focus does.
    connect(qApp, &QApplication::focusChanged, this, &TFMesasBase::subventanaCambio, Qt::QueuedConnection);
    // Progress texts of the lights service go to the hint of the message service, so they ask for
    // no answer.
    connect(m_luces.get(), &ServicioLuces::cambiando, this,
        [this](const QString &texto) { m_services.messages->hint(texto); });
    // exec() returns only when the menu has closed, so whatever the caller holds around it, such
    // as a key capture guard, lasts while the menu is up.
    m_muestraMenu = [](QMenu &menu) { menu.exec(QCursor::pos()); };
    m_autoriza = [this](const QStringList &derechos) { return AutorizaUsuario(m_services, derechos, this); };
}

// Defined here because the header only forward-declares ServicioLuces, and unique_ptr needs the
// complete type to destroy it.
TFMesasBase::~TFMesasBase() = default;

// Creates and connects the widgets without reading any data. The two menus are not made here: they
// come from nuevoMenuMesa() and construyeMenuOrden().
void TFMesasBase::construye()
{
    auto *columna = new QVBoxLayout(this);
    m_barra = new BarraCaja(this, m_services, esBar() ? OrigenCaja::Bar : OrigenCaja::Billar);
    columna->addWidget(m_barra);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    m_mesas = new QListWidget(divisor);
    m_mesas->setObjectName(u"TeListView1"_s);
    m_mesas->setViewMode(QListView::IconMode);
    m_mesas->setResizeMode(QListView::Adjust);
    m_mesas->setMovement(QListView::Static);
    m_mesas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mesas->setSelectionMode(QAbstractItemView::SingleSelection);
    m_mesas->setIconSize(QSize(112, 112));
    m_mesas->setGridSize(QSize(150, 170));
    m_mesas->setMouseTracking(true);
    QFont grande = m_mesas->font();
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    grande.setBold(true);
    m_mesas->setFont(grande);
    // Rows count from 0 and tables from 1, so a click on row 0 is table 1.
    connect(
        m_mesas, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { clicMesa(m_mesas->row(item) + 1); });

    auto *abajo = new QWidget(divisor);
    auto *columnaOrdenes = new QVBoxLayout(abajo);
    columnaOrdenes->setContentsMargins(0, 0, 0, 0);
    auto *barraOrdenes = new QHBoxLayout;
    auto *anadir = new QToolButton(abajo);
    anadir->setText(u"Añadir"_s);
    anadir->setObjectName(u"Añadir"_s);
    auto *recargar = new QToolButton(abajo);
    recargar->setObjectName(u"RecargaOrdenes"_s);
    recargar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    recargar->setToolTip(u"Actualizar"_s);
    auto *express = new QToolButton(abajo);
    express->setText(u"Venta express"_s);
    express->setObjectName(u"Venta express"_s);
    for (QToolButton *b : { anadir, recargar, express }) {
        b->setAutoRaise(true);
        // The buttons take no focus when clicked, so it stays on the widget that had it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(m_barra->font());
        barraOrdenes->addWidget(b);
    }
    auto *etiqueta = new QLabel(u"Mesero"_s, abajo);
    m_mesero = new SelectorMesero(abajo, *m_datos);
    barraOrdenes->addWidget(etiqueta);
    barraOrdenes->addWidget(m_mesero);
    barraOrdenes->addStretch();
    columnaOrdenes->addLayout(barraOrdenes);
    m_ordenes = new ListaOrdenes(abajo, m_datos->Ordenes, IconoOrden());
    m_ordenes->setIconSize(QSize(72, 72));
    m_ordenes->setGridSize(QSize(150, 120));
    m_ordenes->setFont(grande);
    columnaOrdenes->addWidget(m_ordenes);
    divisor->addWidget(m_mesas);
    divisor->addWidget(abajo);
    // Extra height is shared 3 to 1 between tables and orders. The indexes follow the order of the
    // two addWidget() calls above.
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    columna->addWidget(divisor, 1);

    connect(
        m_ordenes, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { clicOrden(m_ordenes->row(item)); });
    connect(recargar, &QToolButton::clicked, this, &TFMesasBase::recargaOrdenes);
    // activated is emitted when the user picks an entry and not when code changes the selection,
    // so filling the selector does not by itself reload the orders.
    connect(m_mesero, &QComboBox::activated, this, &TFMesasBase::recargaOrdenes);
    connect(anadir, &QToolButton::clicked, this, &TFMesasBase::anadirOrden);
    m_barra->setVentasPorCobrar([this] { ventasPorCobrar(); });
    connect(express, &QToolButton::clicked, this, &TFMesasBase::ventaExpress);
}

// Must run before construyeMenuOrden(), which copies this menu's font. A base size of 10 points
// becomes 14.
QMenu *TFMesasBase::nuevoMenuMesa()
{
    m_menuMesa = new QMenu(this);
    m_menuMesa->setObjectName(u"PopupMenu1"_s);
    QFont letra = m_menuMesa->font();
    letra.setPointSizeF(letra.pointSizeF() * 1.4);
    m_menuMesa->setFont(letra);
    return m_menuMesa;
}

void TFMesasBase::construyeMenuOrden()
{
    QFont letra = m_menuMesa->font();
    m_menuOrden = new QMenu(this);
    m_menuOrden->setObjectName(u"PopupMenu2"_s);
    m_menuOrden->setFont(letra);
    m_menuOrden->addAction(u"Consumo"_s, this, &TFMesasBase::consumoOrden);
    // The object name is what identifies this item later: clicOrden() replaces its text with one
    // that carries the total, and accion() could no longer match the plain caption.
    m_menuOrden->addAction(u"Cerrar Consumo"_s, this, &TFMesasBase::cerrarConsumo)->setObjectName(u"CerrarConsumo1"_s);
    m_menuOrden->addAction(u"Asignar mesa zorvel"_s, this, &TFMesasBase::asignarMesa);
    m_menuOrden->addAction(u"Cuentas Separadas"_s, this, &TFMesasBase::cuentasSeparadasOrden);
    m_menuOrden->addAction(u"Modificar nombre"_s, this, &TFMesasBase::modificarNombre);
    m_menuOrden->addAction(u"Imprimir ticket"_s, this, &TFMesasBase::imprimirTicketOrden);
}

// Both menus must exist. The table menu is searched first, so a caption present in both gives the
// table's action. "Cerrar Tiempo" and "Cerrar mesa" both also match the object name CerrarTiempo1,
// whatever the item shows at the moment. Returns null when nothing matches.
QAction *TFMesasBase::accion(const QString &texto) const
{
    for (QMenu *menu : { m_menuMesa, m_menuOrden }) {
        for (QAction *a : menu->actions()) {
            if (a->text() == texto
                || ((texto == u"Cerrar Tiempo"_s || texto == u"Cerrar mesa"_s) && a->objectName() == u"CerrarTiempo1"_s)
                || (texto == u"Cerrar Consumo"_s && a->objectName() == u"CerrarConsumo1"_s))
                return a;
        }
    }
    return nullptr;
}

void TFMesasBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The parent is looked up on showing, not in the constructor, because the MDI area wraps the
    // widget in its subwindow only after it is built. Without such a parent the search is repeated
    // on the next showing.
    if (!m_subventana) {
        m_subventana = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (m_subventana) {
            // Looked at once the activation has settled (the area and the window report it in turn).
            connect(m_subventana, &QMdiSubWindow::windowStateChanged, this, &TFMesasBase::subventanaCambio,
                Qt::QueuedConnection);
            if (QMdiArea *area = m_subventana->mdiArea())
                connect(area, &QMdiArea::subWindowActivated, this, &TFMesasBase::subventanaCambio, Qt::QueuedConnection);
            m_subventana->showMaximized();
        }
    }
    if (!m_cargada) {
        // Set before loading, so a show event that arrives while carga() is running, for instance
        // behind a message, does not start a second load.
        m_cargada = true;
        carga();
    }
    subventanaCambio();
}

void TFMesasBase::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Queued so that isActiveWindow() and the active subwindow are asked once the change has gone
    // through.
    if (event->type() == QEvent::ActivationChange)
        QMetaObject::invokeMethod(this, &TFMesasBase::subventanaCambio, Qt::QueuedConnection);
}

void TFMesasBase::subventanaCambio()
{
    // Armed only while this screen is the active child of the active main window.
    const QMdiArea *area = m_subventana ? m_subventana->mdiArea() : nullptr;
    // A missing subwindow or area does not block the capture: then being visible in the active
    // window is enough. Otherwise this screen must also be the area's active child, so two open
    // screens are not armed together.
    const bool activa
        = isVisible() && isActiveWindow() && (!m_subventana || !area || area->activeSubWindow() == m_subventana);
    setCapturaActiva(activa);
}


// This class has no shortcut, so there is nothing to arm; a side that has one overrides it.
void TFMesasBase::setCapturaActiva(bool)
{
}

// The order matters: the parameters give the number of tables, each table is laid out as free, and
// only then can muestraAbiertas() mark the occupied ones. trasCarga() comes last, so the side
// finds tables and orders already shown.
void TFMesasBase::carga()
{
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] {
        m_datos->QryParametros.reopen();
        leeParametrosLado();
        m_mesero->recarga();
        // No parameters row, or a null count, gives 0 tables and an empty list. A count of 12
        // gives tables 1 to 12 on rows 0 to 11.
        const int total = m_datos->QryParametros.isEmpty()
            ? 0
            : static_cast<int>(m_datos->QryParametros.value(esBar() ? u"MESAS_BAR"_s : u"MESAS"_s).toIntOr(0));
        m_mesas->clear();
        for (int mesa = 1; mesa <= total; ++mesa) {
            auto *item = new QListWidgetItem(u"Mesa "_s + QString::number(mesa), m_mesas);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // The item is already in the list, as its constructor received m_mesas; muestraMesa()
            // finds it by row.
            muestraMesa(mesa, false);
        }
        m_luces->leeControlLuces();
        const VentasPantalla ventas = leeVentas();
        muestraAbiertas(ventas, total);
        // One reading of the sales serves both the tables and the orders, so the two lists agree
        // with each other.
        if (const std::optional<int> mesero = m_mesero->mesero())
            m_ordenes->carga(ventas.ordenesDe(*mesero));
        trasCarga(ventas, total);
    });
}

// The query stays open after the copy is returned; clicOrden() relies on this reading before it
// looks up a sale by folio in m_datos.
VentasPantalla TFMesasBase::leeVentas()
{
    m_datos->QryVentas.reopen();
    return LeeVentasPantalla(m_datos->QryVentas);
}

// The returned copy is dropped on purpose: what is wanted is the refreshed query.
void TFMesasBase::releeVentas()
{
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
}

int TFMesasBase::numeroMesas() const
{
    return m_mesas->count();
}

// A table out of range has no item and counts as not running; table 0 asks for row -1, which gives
// null.
bool TFMesasBase::muestraCorriendo(int mesa) const
{
    const QListWidgetItem *item = m_mesas->item(mesa - 1);
    return item != nullptr && item->data(ROL_CORRIENDO).toBool();
}

// State and picture are set together so they cannot disagree. A table that is not laid out is
// ignored.
void TFMesasBase::muestraMesa(int mesa, bool corriendo, int personas)
{
    QListWidgetItem *item = m_mesas->item(mesa - 1);
    if (item == nullptr)
        return;
    item->setData(ROL_CORRIENDO, corriendo);
    item->setIcon(icono(mesa, corriendo, personas));
}

std::optional<ClicMesa> TFMesasBase::clicMesa(int mesa, bool conMenu)
{
    // A number may also come from the keyboard shortcut: with 12 tables, 0 and 13 stop here, and
    // clicMesaLado() can count on a valid table.
    if (mesa < 1 || mesa > numeroMesas())
        return std::nullopt;
    return clicMesaLado(mesa, conMenu);
}

// Position and folio are stored before any check, and the menu actions use them later. Returns
// true only when the order is still open, whether or not the menu is shown.
bool TFMesasBase::clicOrden(int posicion, bool conMenu)
{
    m_orden = posicion;
    m_folioOrden = m_ordenes->folio(posicion);
    const QListWidgetItem *item = m_ordenes->item(posicion);
    if (item == nullptr || m_folioOrden == 0)
        return false;
    m_nombreOrden = item->text();
    bool abierta = false;
    bool cajaCerrada = false;
    const bool leida = EjecutaAccion(m_services, u"No se pudo leer el consumo "_s + m_nombreOrden, [&] {
        // A cash state that cannot be determined counts as closed.
        if (!CajaAbierta(*m_services.cataFIB).value_or(false)) {
            m_services.messages->information(MensajeCajaCerrada());
            cajaCerrada = true;
            return;
        }
        leeVentas();
        // Being open is not enough: the sale must still carry an order name. One whose ORDEN is
        // blank or only spaces is no longer an order, and is dropped from the list below.
        abierta = m_datos->tieneVenta(m_folioOrden)
            && !m_datos->venta(m_folioOrden, u"ORDEN"_s).toString().trimmed().isEmpty();
        if (abierta) {
            accion(u"Cerrar Consumo"_s)
                ->setText(u"Cerrar Consumo (TOTAL: "_s
                    + m_datos->muestraImporte(m_datos->venta(m_folioOrden, u"TOTAL"_s)) + u')');
        }
    });
    // A closed cash desk leaves the lambda without a failure, so it needs its own flag; without it
    // the order would be reported as nonexistent and removed.
    if (!leida || cajaCerrada)
        return false;
    if (!abierta) {
        m_services.messages->information(
            u"No existe información del consumo "_s + m_nombreOrden + u", verifique por favor"_s);
        m_ordenes->quita(posicion);
        return false;
    }
    if (conMenu) {
        // Held while the menu is open, so keys typed in it do not reach the table-number capture.
        Input::CaptureGuard nada(m_services.teclado);
        m_muestraMenu(*m_menuOrden);
    }
    return true;
}

void TFMesasBase::recargaOrdenes()
{
    m_ordenes->setEnabled(false);
    // Enables the list again on every way out, including a failed reading.
    const auto habilita = qScopeGuard([this] { m_ordenes->setEnabled(true); });
    EjecutaAccion(m_services, u"No se pudieron leer las órdenes"_s, [this] {
        const VentasPantalla ventas = leeVentas();
        const std::optional<int> mesero = m_mesero->mesero();
        // With no waiter chosen the list is emptied, so the orders of an earlier choice do not
        // remain.
        m_ordenes->carga(mesero ? ventas.ordenesDe(*mesero) : std::vector<VentaAbierta> {});
    });
}

// The user's own right is tried first, without asking anything. Otherwise someone else may
// approve: any value returned by m_autoriza means yes, and nullopt means refused.
bool TFMesasBase::autorizado(const QString &derecho)
{
    if (TieneDerechoMesas(m_services, derecho))
        return true;
    Input::CaptureGuard nada(m_services.teclado);
    return m_autoriza({ u"Especiales"_s, derecho }).has_value();
}

bool TFMesasBase::autorizadoAbrirCerrar()
{
    if (autorizado(QString::fromUtf16(DERECHO_ABRIR_CERRAR_MESAS)))
        return true;
    m_services.messages->information(u"Usted no esta autorizado a abrir o cerrar mesas"_s);
    return false;
}

bool TFMesasBase::confirma(const QString &pregunta)
{
    Input::CaptureGuard nada(m_services.teclado);
    // Any answer other than Ok, such as closing the box, counts as no.
    return m_services.messages->message(pregunta, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
        == Gui::Button::Ok;
}

void TFMesasBase::avisaYaAbierta(int mesa)
{
    m_services.messages->information(
        u"La mesa "_s + QString::number(mesa) + u" ya fue abierta en otra estación, verifique por favor"_s);
}

std::optional<int> TFMesasBase::meseroElegido()
{
    const std::optional<int> mesero = m_mesero->mesero();
    // A blank text counts as no choice even when the selector still gives a number.
    if (!mesero || m_mesero->currentText().trimmed().isEmpty()) {
        m_services.messages->information(u"Seleccione el mesero"_s);
        m_mesero->setFocus();
        return std::nullopt;
    }
    return mesero;
}

// Does not disable the main window itself; cerrarConsumo() does so before calling it.
void TFMesasBase::cobraCerrada(int folio)
{
    releeVentas();
    SecuenciaCobro(this, *m_datos, folio);
}

void TFMesasBase::imprimirTicketMesa()
{
    imprimePrecuenta(m_folio);
}

void TFMesasBase::imprimePrecuenta(int folio)
{
    EjecutaAccion(m_services, u"No se pudo imprimir el ticket del folio "_s + QString::number(folio),
        [&] { ImprimePrecuenta(m_services, *m_datos, folio, this); });
}

// Closes the order of the last click and goes on to charge it. Folio and position are copied
// first, so every step works on the same order even if the members change while the question is
// open.
void TFMesasBase::cerrarConsumo()
{
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    if (!confirma(u"Desea cerrar el consumo "_s + m_nombreOrden))
        return;
    // Lives until the method returns, so the main window stays disabled through the closing and
    // the whole charge.
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    EjecutaAccion(m_services, u"No se pudo cerrar el consumo "_s + m_nombreOrden,
        [&] { cerrada = SigueAbierta(m_services, folio) && CierraConsumo(m_services, folio); });
    // Closed elsewhere, refused or failed: nothing is charged here, and the list is read again to
    // show the real state.
    if (!cerrada) {
        recargaOrdenes();
        return;
    }
    m_ordenes->quita(posicion);
    cobraCerrada(folio);
}

void TFMesasBase::asignarMesa()
{
    if (!puedeAsignarOrden())
        return;
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    if (!sigueAbierta(folio, u"No se pudo leer el consumo "_s + m_nombreOrden)) {
        recargaOrdenes();
        return;
    }
    // The lights service goes along because the order is put on a billiard table.
    const MovimientoMesa movimiento = mueveVenta(u"No se pudo asignar la mesa al consumo "_s + m_nombreOrden,
        [&] { return TFMesaDestino::asignaOrden(this, *m_datos, folio, m_luces.get()); });
    // The row goes only if the sale really moved; a cancelled dialog leaves the order listed.
    // muestraMovimiento() is called in both cases.
    if (movimiento.movida)
        m_ordenes->quita(posicion);
    muestraMovimiento(movimiento);
}

void TFMesasBase::modificarNombre()
{
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    if (!sigueAbierta(folio, u"No se pudo leer el consumo "_s + m_nombreOrden)) {
        recargaOrdenes();
        return;
    }
    QStringList otras = ordenesListadas();
    // The order's own name is taken out, leaving only the names of the others: position 1 of A, B,
    // C leaves A and C. This needs ordenesListadas() to keep the order of the rows.
    otras.removeAt(posicion);
    Input::CaptureGuard nada(m_services.teclado);
    TFMoconsumesa dialogo(this, *m_datos, folio, m_nombreOrden, otras);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    if (dialogo.renombrada() && m_ordenes->item(posicion) != nullptr) {
        m_ordenes->item(posicion)->setText(dialogo.orden());
        m_nombreOrden = dialogo.orden();
    } else {
        // Closed or renamed at another station: the list shows what the database says.
        recargaOrdenes();
    }
}

void TFMesasBase::imprimirTicketOrden()
{
    imprimePrecuenta(m_folioOrden);
}

// A folio of 0 means no sale and is answered without asking the database. After a failed reading
// the result stays false, so callers treat the sale as closed.
bool TFMesasBase::sigueAbierta(int folio, const QString &que)
{
    bool abierta = false;
    EjecutaAccion(m_services, que, [&] { abierta = folio != 0 && SigueAbierta(m_services, folio); });
    return abierta;
}

QStringList TFMesasBase::ordenesListadas() const
{
    QStringList captions;
    for (int i = 0; i < m_ordenes->count(); ++i)
        captions << m_ordenes->item(i)->text();
    return captions;
}

// Handed to TFConsumesa as its charge callback. It does not read the sales again, because
// consumo() does so once the dialog has ended.
void TFMesasBase::cobro(int folio)
{
    DeshabilitaPrincipal principal(this);
    SecuenciaCobro(this, *m_datos, folio);
}

void TFMesasBase::consumoMesa()
{
    consumo(false);
}

void TFMesasBase::consumoOrden()
{
    consumo(true);
}

// Shared by table and order; for an order the table is 0. The values of the click are copied
// before the dialog opens, as they are needed again after it closes.
void TFMesasBase::consumo(bool orden)
{
    const int folio = orden ? m_folioOrden : m_folio;
    const int mesa = orden ? 0 : m_mesa;
    const int posicion = m_orden;
    const QString nombre = orden ? m_nombreOrden : QString();
    const QString que = orden ? u"el consumo "_s + nombre : u"la mesa "_s + QString::number(mesa);
    if (!sigueAbierta(folio, u"No se pudo leer "_s + que)) {
        ventaCerrada(orden, mesa);
        return;
    }
    std::optional<FinConsumo> fin;
    {
        Input::CaptureGuard nada(m_services.teclado);
        std::unique_ptr<TFConsumesa> pantalla;
        // Only building the dialog runs inside EjecutaAccion, so its message speaks of opening and
        // not of what happens during exec(). If building fails the pointer stays null and the
        // method ends.
        EjecutaAccion(m_services, u"No se pudo abrir el consumo de "_s + que, [&] {
            pantalla = std::make_unique<TFConsumesa>(this, *m_datos,
                AperturaConsumo { folio, orden, mesa, nombre },
                [this](int f) { cobro(f); });
        });
        if (!pantalla)
            return;
        pantalla->exec();
        // Read before the block ends, since the dialog is destroyed there together with the key
        // capture guard.
        fin = pantalla->fin();
    }
    if (*fin != FinConsumo::Abierta) {
        // Closed here (and the charge reached) or elsewhere: the table is free, the order gone.
        if (orden)
            m_ordenes->quita(posicion);
        else
            muestraMesa(mesa, false);
    }
    releeVentas();
}

bool TFMesasBase::mesaSigueAbierta(int mesa, int folio)
{
    if (sigueAbierta(folio, u"No se pudo leer la mesa "_s + QString::number(mesa)))
        return true;
    // The picture is corrected at once, so a caller that gets false needs only to stop.
    muestraMesa(mesa, false);
    return false;
}

// If the dialog fails, the caller receives a default-constructed MovimientoMesa.
MovimientoMesa TFMesasBase::mueveVenta(const QString &queFallo, const std::function<MovimientoMesa()> &dialogo)
{
    MovimientoMesa movimiento;
    Input::CaptureGuard nada(m_services.teclado);
    EjecutaAccion(m_services, queFallo, [&] { movimiento = dialogo(); });
    return movimiento;
}

void TFMesasBase::ventaCerrada(bool orden, int mesa)
{
    if (orden)
        recargaOrdenes();
    else
        muestraMesa(mesa, false);
}

void TFMesasBase::cuentasSeparadasMesa()
{
    cuentasSeparadas(false);
}

void TFMesasBase::cuentasSeparadasOrden()
{
    cuentasSeparadas(true);
}

// An empty cuenta means the dialog gave no outcome and the pictures stay as they are; abierta
// false means the sale is no longer open.
void TFMesasBase::cuentasSeparadas(bool orden)
{
    const int folio = orden ? m_folioOrden : m_folio;
    const int mesa = m_mesa;
    const QString que = orden ? u"el consumo "_s + m_nombreOrden : u"la mesa "_s + QString::number(mesa);
    std::optional<CuentaSeparada> cuenta;
    if (sigueAbierta(folio, u"No se pudo leer "_s + que)) {
        Input::CaptureGuard nada(m_services.teclado);
        EjecutaAccion(m_services, u"No se pudieron separar las cuentas de "_s + que,
            [&] { cuenta = TFSeparacta::separa(this, *m_datos, folio); });
    } else {
        // A sale already closed before the dialog gets the same result as one closed in it, so
        // both take the path below.
        cuenta = CuentaSeparada { false, std::nullopt };
    }
    if (cuenta && !cuenta->abierta)
        ventaCerrada(orden, mesa);
    releeVentas();
}

void TFMesasBase::anadirOrden()
{
    // Covers the whole method, so neither the messages nor the dialog's typing reach the key
    // capture.
    Input::CaptureGuard nada(m_services.teclado);
    bool cajaAbierta = false;
    if (!EjecutaAccion(m_services, u"No se pudo leer la caja"_s,
            [&] { cajaAbierta = CajaAbierta(*m_services.cataFIB).value_or(false); }))
        return;
    if (!cajaAbierta) {
        m_services.messages->information(MensajeCajaCerrada());
        return;
    }
    const std::optional<int> mesero = meseroElegido();
    if (!mesero)
        return;
    TFAlconsumesa dialogo(this, *m_datos, ordenesListadas(), *mesero);
    dialogo.exec();
    // Without a folio no order was created and the list stays as it is.
    if (dialogo.folio())
        m_ordenes->agrega(*dialogo.folio(), dialogo.orden());
}

void TFMesasBase::ventasPorCobrar()
{
    PantallaVentas pantalla;
    // The callbacks ask the selector at the moment they are called, so a waiter chosen while the
    // dialog is open is the one used.
    pantalla.mesero = [this] { return m_mesero->mesero(); };
    pantalla.enfocaMesero = [this] { m_mesero->setFocus(); };
    // The re-opened sale's row of `Ordenes` is written already: the list is read again whole.
    pantalla.ordenAgregada = [this](int, const QString &) { recargaOrdenes(); };
    EjecutaAccion(m_services, u"No se pudieron leer las ventas por cobrar"_s,
        [&] { TFVtascobro::muestra(this, *m_datos, pantalla); });
}


void TFMesasBase::ventaExpress()
{
    Input::CaptureGuard nada(m_services.teclado);
    TFVtaexpress::abre(this, *m_datos);
}
