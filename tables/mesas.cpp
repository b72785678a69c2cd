/*
 * Draws the table and order pictures and runs the screen that opens, moves, closes and charges
 * their sales, in a billiard and a bar variant chosen by one flag at construction. A click stores
 * the chosen table or order and its folio in members, reads the open sales again, repaints the
 * tile and sets up the popup menu. The menu actions then copy those members into locals before any
 * dialog, write to the database, and only afterwards change pictures, lights and lists. Failures
 * go through EjecutaAccion, so later steps test a flag or an optional set inside the action. Typed
 * table numbers take the same path without the menu, and are listened for only while the billiard
 * screen is the active one.
 */
#include "tables/mesas.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ejecutaaccion.h"
#include "core/accusu.h"
#include "core/caja.h"
#include "platform/fb/connection.h"
#include "platform/input/keylistener.h"
#include "platform/input/tablenumbercapture.h"
#include "platform/sys/clock.h"
#include "platform/ui/messageservice.h"
#include "tables/avisosluces.h"
#include "tables/consumesa.h"
#include "tables/consumo.h"
#include "tables/datosmesas.h"
#include "tables/luces.h"
#include "tables/mesadestino.h"
#include "tables/momesas.h"
#include "tables/ordenconsumo.h"
#include "tables/pantallamesas.h"
#include "tables/separacta.h"
#include "tables/serviciotiempo.h"
#include "tables/imprimeticket.h"
#include "tables/vtascobro.h"
#include "tables/vtaexpress.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Side in pixels of the square canvas shared by the drawings below. Most coordinates are plain
// numbers chosen for 128, so changing this value alone would shift the shapes against each other.
constexpr int LADO_ICONO = 128;
// Item role holding the running flag that muestraMesa writes and muestraCorriendo reads back. It
// records what the tile last showed, which can lag behind the database.
constexpr int ROL_CORRIENDO = Qt::UserRole + 1;

/// The felt colour of a kind.
QColor colorTipo(QChar tipo)
{
    // An unlisted code, a null QChar included, gets the green of the default branch, so there is a
    // colour for whatever kind comes in.
    switch (tipo.unicode()) {
    case u'2': return QColor(0x1f, 0x5f, 0xc8); // carambola: blue
    case u'3': return QColor(0xb0, 0x7a, 0x2a); // domino: wood
    case u'4': return QColor(0x7b, 0x2f, 0xa8); // plus: purple
    default: return QColor(0x1c, 0x8a, 0x3c); // billiard: green
    }
}

// Paints back to front: table, pockets, letter, and last the clock, which overlaps the upper right
// corner. A free table keeps its letter, so its kind can still be read when the felt is grey.
QPixmap dibujaMesa(QChar tipo, bool corriendo)
{
    QPixmap imagen(LADO_ICONO, LADO_ICONO);
    // A new QPixmap has undefined contents, so it is cleared first; what the shapes leave
    // uncovered then stays transparent on the list.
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
    // The table rectangle runs from x 8 to 120 and from y 26 to 102, so the six pockets sit at x
    // 8, 64 and 120 on its upper and lower edges. With radius 6 the outer ones reach x 2 and 126,
    // still inside the canvas.
    for (const QPointF &bolsa : { mesa.topLeft(), mesa.topRight(), mesa.bottomLeft(), mesa.bottomRight(),
             QPointF(mesa.center().x(), mesa.top()), QPointF(mesa.center().x(), mesa.bottom()) })
        p.drawEllipse(bolsa, 6, 6);
    // The kind, large, in the middle of the felt.
    QFont letra = p.font();
    letra.setBold(true);
    letra.setPixelSize(30);
    p.setFont(letra);
    p.setPen(corriendo ? Qt::white : QColor(0x50, 0x50, 0x50));
    // These letters follow the same codes as colorTipo and share its fallback: whatever is green
    // there is marked B here. A new kind has to be added in both places.
    const QString marca = tipo == u'2' ? u"C"_s : tipo == u'3' ? u"D"_s : tipo == u'4' ? u"P"_s : u"B"_s;
    p.drawText(mesa, Qt::AlignCenter, marca);
    if (corriendo) {
        // The centre is (104, 24) and the radius 20, so the disc ends at x 124 and y 4 and its
        // outline is not cut by the canvas. The hands point up and right, at three o'clock.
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

QIcon IconoOrden()
{
    QPixmap imagen(LADO_ICONO, LADO_ICONO);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 5));
    p.setBrush(QColor(0xff, 0xe0, 0x8a));
    p.drawRoundedRect(QRectF(22, 10, LADO_ICONO - 44, LADO_ICONO - 20), 8, 8);
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 5));
    // Draws four lines, at y 38, 58, 78 and 98. The next would be 118, which is past the limit of
    // 108 and exactly on the lower edge of the sheet.
    for (int y = 38; y < LADO_ICONO - 20; y += 20)
        p.drawLine(QPointF(36, y), QPointF(LADO_ICONO - 36, y));
    return QIcon(imagen);
}

namespace {
// Building the options in a function lets the constructor pass them complete inside its member
// initialiser list, where no statements can run.
ServicioLuces::Opciones opcionesLuces(const Services &services, bool bar)
{
    ServicioLuces::Opciones opciones;
    opciones.bar = bar;
    return ConMensajes(opciones, services);
}
} // namespace

// The head count is drawn only for an occupied table with more than zero people; an occupied table
// with a count of 0 gets the coloured disc and no text.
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
    if (ocupada && personas > 0) {
        QFont letra = p.font();
        letra.setBold(true);
        letra.setPixelSize(44);
        p.setFont(letra);
        p.setPen(Qt::white);
        // Moving both vertical edges up by 12 shifts the centre of the number from y 64 to 52.
        // Below, only the top edge moves, by 40, so the centre of the word drops by half of that,
        // to y 84.
        p.drawText(mesa.adjusted(0, -12, 0, -12), Qt::AlignCenter, QString::number(personas));
        letra.setPixelSize(13);
        p.setFont(letra);
        p.drawText(mesa.adjusted(0, 40, 0, 0), Qt::AlignCenter, personas == 1 ? u"persona"_s : u"personas"_s);
    }
    return QIcon(imagen);
}

// The constructor without the flag builds the billiard screen.
TFMesas::TFMesas(QWidget *parent, const Services &services)
    : TFMesas(parent, services, false)
{
}

// The data, time and light services are made in the initialiser list because construye() already
// hands m_datos to the waiter selector and the order list. Just one of the two table menus is
// built, so m_menuMesa has different entries on each screen.
TFMesas::TFMesas(QWidget *parent, const Services &services, bool bar)
    : QWidget(parent)
    , m_services(services)
    , m_bar(bar)
    , m_datos(std::make_unique<DatosMesas>(services, bar ? DatosMesas::Lado::Bar : DatosMesas::Lado::Billar))
    , m_tiempo(std::make_unique<ServicioTiempo>(*services.cataFIB, *services.datosFIB, *services.clock))
    , m_luces(std::make_unique<ServicioLuces>(services, opcionesLuces(services, bar)))
    , m_numero(std::make_unique<Input::TableNumberCapture>())
{
    setObjectName(bar ? u"TFMesasbar"_s : u"TFMesas"_s);
    setWindowTitle(bar ? u"Mesas bar/Ordenes"_s : u"Mesas zorvel/Ordenes"_s);
    construye();
    if (bar)
        construyeMenuBar();
    else
        construyeMenus();
    connect(m_numero.get(), &Input::TableNumberCapture::tableNumberEntered, this, &TFMesas::numeroTecleado);
    // The main window's activation does not always reach a child of its client area: the focus does.
    connect(qApp, &QApplication::focusChanged, this, &TFMesas::subventanaCambio, Qt::QueuedConnection);
    connect(m_luces.get(), &ServicioLuces::cambiando, this,
        [this](const QString &texto) { m_services.messages->hint(texto); });
    // Showing a menu and asking for authorisation are held as replaceable functions. QMenu::exec
    // blocks until the menu closes, and the slot of the chosen action runs before it returns, so
    // whatever the caller holds around m_muestraMenu is still held during that action.
    m_muestraMenu = [](QMenu &menu) { menu.exec(QCursor::pos()); };
    m_autoriza = [this](const QStringList &derechos) { return AutorizaUsuario(m_services, derechos, this); };
}

TFMesas::~TFMesas()
{
    // The guard was given the raw pointer of m_numero, so it is released here, before member
    // destruction starts, and does not depend on the order in which the members are declared.
    m_captura.reset();
}

// Builds the cash bar on top and, under it, a splitter with the tables above the orders. It runs
// once, from the constructor, and loads no tables or orders; carga does that at the first show.
void TFMesas::construye()
{
    auto *columna = new QVBoxLayout(this);
    m_barra = new BarraCaja(this, m_services, m_bar ? OrigenCaja::Bar : OrigenCaja::Billar);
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
    // Tables are numbered from 1 and rows from 0, so row 0 is table 1. The rest of the class
    // converts the same way, which works because carga adds the items in number order and nothing
    // here sorts or removes them.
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
        // Without a focus policy a click on these buttons leaves the keyboard focus where it was.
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
    // Both widgets are already children of the splitter; adding them again fixes their order as
    // tables 0 and orders 1, the indexes that the 3 to 1 stretch factors below refer to.
    divisor->addWidget(m_mesas);
    divisor->addWidget(abajo);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    columna->addWidget(divisor, 1);

    connect(
        m_ordenes, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { clicOrden(m_ordenes->row(item)); });
    connect(recargar, &QToolButton::clicked, this, &TFMesas::recargaOrdenes);
    // The activated signal comes from a choice by the user and not from changes made in code, so
    // refilling the selector in carga does not trigger a reload. Choosing the same waiter again
    // does, and serves as a refresh.
    connect(m_mesero, &QComboBox::activated, this, &TFMesas::recargaOrdenes);
    connect(anadir, &QToolButton::clicked, this, &TFMesas::anadirOrden);
    m_barra->setVentasPorCobrar([this] { ventasPorCobrar(); });
    connect(express, &QToolButton::clicked, this, &TFMesas::ventaExpress);
}

void TFMesas::construyeMenus()
{
    m_menuMesa = new QMenu(this);
    m_menuMesa->setObjectName(u"PopupMenu1"_s);
    QFont letra = m_menuMesa->font();
    letra.setPointSizeF(letra.pointSizeF() * 1.4);
    m_menuMesa->setFont(letra);
    m_menuMesa->addAction(u"Abrir Tiempo"_s, this, &TFMesas::abrirTiempo);
    // Its caption is replaced at each successful click by the text that comes with the result, so
    // the object name is what accion() can rely on to find it.
    m_menuMesa->addAction(u"Cerrar Tiempo"_s, this, &TFMesas::cerrarTiempo)->setObjectName(u"CerrarTiempo1"_s);
    m_menuMesa->addAction(u"Consumo"_s, this, &TFMesas::consumoMesa);
    m_menuMesa->addAction(u"Transferir Mesa"_s, this, &TFMesas::transferirMesa);
    m_menuMesa->addAction(u"Cerrar Tiempo Y Pasar Consumo"_s, this, &TFMesas::cerrarTiempoPasarConsumo);
    m_menuMesa->addAction(u"Modificar Fecha/Hora"_s, this, &TFMesas::modificarFechaHora);
    m_menuMesa->addAction(u"Cuentas Separadas"_s, this, &TFMesas::cuentasSeparadasMesa);
    m_menuMesa->addAction(u"Imprimir ticket"_s, this, &TFMesas::imprimirTicketMesa);
    construyeMenuOrden();
}

void TFMesas::construyeMenuBar()
{
    m_menuMesa = new QMenu(this);
    m_menuMesa->setObjectName(u"PopupMenu1"_s);
    QFont letra = m_menuMesa->font();
    letra.setPointSizeF(letra.pointSizeF() * 1.4);
    m_menuMesa->setFont(letra);
    QMenu *personas = m_menuMesa->addMenu(u"Asignar mesa"_s);
    personas->setFont(letra);
    personas->menuAction()->setObjectName(u"AbrirTiempo1"_s);
    // The lambda copies n, so each of the ten entries keeps its own head count after the loop has
    // ended.
    for (int n = 1; n <= 10; ++n) {
        personas->addAction(
            QString::number(n) + (n == 1 ? u" Persona"_s : u" Personas"_s), this, [this, n] { asignaMesaBar(n); });
    }
    m_menuMesa->addAction(u"Cerrar mesa"_s, this, &TFMesas::cerrarMesa)->setObjectName(u"CerrarTiempo1"_s);
    m_menuMesa->addAction(u"Consumo"_s, this, &TFMesas::consumoMesa);
    m_menuMesa->addAction(u"Cuentas Separadas"_s, this, &TFMesas::cuentasSeparadasMesa);
    m_menuMesa->addAction(u"Asignar mesa zorvel"_s, this, &TFMesas::asignarMesaZorvel)
        ->setObjectName(u"Asignarmesazorvel1"_s);
    m_menuMesa->addAction(u"Imprimir ticket"_s, this, &TFMesas::imprimirTicketMesa);
    construyeMenuOrden();
}

void TFMesas::construyeMenuOrden()
{
    // The font is taken from the table menu, so m_menuMesa must exist before this is called; both
    // menu builders call it as their last step.
    QFont letra = m_menuMesa->font();
    m_menuOrden = new QMenu(this);
    m_menuOrden->setObjectName(u"PopupMenu2"_s);
    m_menuOrden->setFont(letra);
    m_menuOrden->addAction(u"Consumo"_s, this, &TFMesas::consumoOrden);
    m_menuOrden->addAction(u"Cerrar Consumo"_s, this, &TFMesas::cerrarConsumo)->setObjectName(u"CerrarConsumo1"_s);
    m_menuOrden->addAction(u"Asignar mesa zorvel"_s, this, &TFMesas::asignarMesa);
    m_menuOrden->addAction(u"Cuentas Separadas"_s, this, &TFMesas::cuentasSeparadasOrden);
    m_menuOrden->addAction(u"Modificar nombre"_s, this, &TFMesas::modificarNombre);
    m_menuOrden->addAction(u"Imprimir ticket"_s, this, &TFMesas::imprimirTicketOrden);
}

// Finds an entry by caption, or by object name for the closing entries, whose captions change:
// "Cerrar Consumo" still matches once the entry reads "Cerrar Consumo (TOTAL: ...)". The table
// menu is searched first, so a caption present in both, such as "Consumo", gives the table's
// entry. The result is null when nothing matches, and the click handlers use it unchecked, so they
// may ask only for entries that their own screen has.
QAction *TFMesas::accion(const QString &texto) const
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

void TFMesas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The MDI window is looked up when shown, since it is the parent by then; the test keeps later
    // shows from connecting the signals twice or maximising again. Without such a parent
    // m_subventana stays null and the widget works as a plain window.
    if (!m_subventana) {
        m_subventana = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (m_subventana) {
            // Looked at once the activation has settled (the area and the window report it in turn).
            connect(m_subventana, &QMdiSubWindow::windowStateChanged, this, &TFMesas::subventanaCambio,
                Qt::QueuedConnection);
            if (QMdiArea *area = m_subventana->mdiArea())
                connect(area, &QMdiArea::subWindowActivated, this, &TFMesas::subventanaCambio, Qt::QueuedConnection);
            m_subventana->showMaximized();
        }
    }
    if (!m_cargada) {
        // The flag is set before loading because carga can stop to ask about a light, and a show
        // event arriving meanwhile must not start a second load.
        m_cargada = true;
        carga();
    }
    subventanaCambio();
}

void TFMesas::changeEvent(QEvent *event)
{
    // The check is queued so that it runs after the activation change has been fully handled, when
    // isActiveWindow and the active child of the area agree.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        QMetaObject::invokeMethod(this, &TFMesas::subventanaCambio, Qt::QueuedConnection);
}

void TFMesas::subventanaCambio()
{
    // Armed only while this screen is the active child of the active main window.
    const QMdiArea *area = m_subventana ? m_subventana->mdiArea() : nullptr;
    // Outside an MDI area there is no sibling to compare with, so being visible in the active
    // window is enough.
    const bool activa
        = isVisible() && isActiveWindow() && (!m_subventana || !area || area->activeSubWindow() == m_subventana);
    setCapturaActiva(activa);
}

// Can be called again with the same value at no cost: an existing guard is kept and resetting an
// empty pointer does nothing. That matters because several signals lead here for one change of
// window.
void TFMesas::setCapturaActiva(bool activa)
{
    if (m_bar)
        return; // the bar screen has no table-number shortcut
    if (activa && !m_captura)
        m_captura = std::make_unique<Input::CaptureGuard>(m_services.teclado, m_numero.get());
    else if (!activa)
        m_captura.reset();
}

// First load of the screen: settings, waiters, free tiles, then the open sales painted over them,
// and the lights last. It is a single action, so a failure partway leaves what had been painted up
// to then.
void TFMesas::carga()
{
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] {
        m_datos->QryParametros.reopen();
        // Read before any tile is drawn, because muestraMesa asks m_tiempo for the kind of each
        // billiard table. Bar tiles do not use it.
        if (!m_bar)
            m_tiempo->leeParametros();
        m_mesero->recarga();
        // No settings row, or a null count, gives 0 and therefore an empty list; every table
        // number is then refused by the range tests of the click handlers.
        const int total = m_datos->QryParametros.isEmpty()
            ? 0
            : static_cast<int>(m_datos->QryParametros.value(m_bar ? u"MESAS_BAR"_s : u"MESAS"_s).toIntOr(0));
        m_mesas->clear();
        for (int mesa = 1; mesa <= total; ++mesa) {
            // Passing the list as parent appends the item, which puts table n at row n - 1.
            // muestraMesa looks it up by that row, so it can be called only after this line.
            auto *item = new QListWidgetItem(u"Mesa "_s + QString::number(mesa), m_mesas);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            muestraMesa(mesa, false);
        }
        m_luces->leeControlLuces();
        const VentasPantalla ventas = leeVentas();
        if (m_bar) {
            // Bar tables have no light; the serial map serves the moves onto billiard tables.
            for (const VentaAbierta &v : ventas.mesasBar)
                muestraMesa(v.mesa, true, v.personas);
            if (const std::optional<int> mesero = m_mesero->mesero())
                m_ordenes->carga(ventas.ordenesDe(*mesero));
            return;
        }
        for (const VentaAbierta &v : ventas.mesas) {
            // A sale can name a table above the configured number, for instance table 12 when 10
            // are set up. It has no tile, and the same test below keeps its light from being
            // switched.
            if (v.mesa > total)
                continue;
            muestraMesa(v.mesa, true);
        }
        // With no waiter chosen the order list is left as it is.
        if (const std::optional<int> mesero = m_mesero->mesero())
            m_ordenes->carga(ventas.ordenesDe(*mesero));
        // The lights of the running tables again (a restart puts them back); a plug after asking.
        for (const VentaAbierta &v : ventas.mesas) {
            if (v.mesa > total)
                continue;
            if (m_luces->controlDe(v.mesa).tipo == ControlLuz::Wifi) {
                // This guard names no receiver, unlike the one in setCapturaActiva, and lasts as
                // long as the question. The same pattern surrounds the other dialogs and menus,
                // where typed digits are not meant as table numbers.
                Input::CaptureGuard nada(m_services.teclado);
                if (m_services.messages->message(
                        PreguntaEncenderLuz(v.mesa), Gui::Icon::Confirmation, { Gui::Button::Yes, Gui::Button::No })
                    != Gui::Button::Yes)
                    continue;
            }
            m_luces->CambiaLuz(v.mesa, true);
        }
    });
}

// Reopens the query, so the result is a fresh reading and not the one from the last click. Many
// callers drop the result after a change and want only the query brought up to date.
VentasPantalla TFMesas::leeVentas()
{
    m_datos->QryVentas.reopen();
    return LeeVentasPantalla(m_datos->QryVentas);
}

int TFMesas::numeroMesas() const
{
    return m_mesas->count();
}

// What the tile shows, not what the database says; a number without a tile gives false.
bool TFMesas::muestraCorriendo(int mesa) const
{
    const QListWidgetItem *item = m_mesas->item(mesa - 1);
    return item != nullptr && item->data(ROL_CORRIENDO).toBool();
}

// The one place that changes a tile, which keeps the stored flag and the picture in step. It
// touches neither the sale nor the light, and ignores numbers without a tile. The head count
// matters on the bar screen only.
void TFMesas::muestraMesa(int mesa, bool corriendo, int personas)
{
    QListWidgetItem *item = m_mesas->item(mesa - 1);
    if (item == nullptr)
        return;
    item->setData(ROL_CORRIENDO, corriendo);
    item->setIcon(m_bar ? IconoMesaBar(corriendo, personas) : IconoMesa(m_tiempo->TipoMesa(mesa), corriendo));
}

// Switching a light is an action of its own, apart from the database work: callers come here when
// the sale is already written, and a light that fails does not undo it.
void TFMesas::cambiaLuz(int mesa, bool encendido)
{
    EjecutaAccion(m_services, u"No se pudo cambiar la luz de la mesa "_s + QString::number(mesa),
        [&] { m_luces->CambiaLuz(mesa, encendido); });
}

// Selects a table and works out what can be done with it. The result is empty for a number out of
// range, a failed read or a closed cash register. A result that carries a message has been shown
// already and offers no actions, so callers must test mensaje before going on, as numeroTecleado
// does.
std::optional<ClicMesa> TFMesas::clicMesa(int mesa, bool conMenu)
{
    if (mesa < 1 || mesa > numeroMesas())
        return std::nullopt;
    if (m_bar)
        return clicMesaBar(mesa, conMenu);
    m_mesa = mesa;
    // Cleared before reading, so that a click that fails does not leave the folio of the previous
    // table paired with this number. The actions that check the sale take folio 0 as no sale.
    m_folio = 0;
    std::optional<ClicMesa> clic;
    EjecutaAccion(m_services, u"No se pudo leer el estado de la mesa "_s + QString::number(mesa), [&] {
        m_tiempo->leeParametros();
        // An unknown state counts as closed. Returning here leaves clic empty, which ends the
        // click after the message.
        if (!CajaAbierta(*m_services.cataFIB).value_or(false)) {
            m_services.messages->information(MensajeCajaCerrada());
            return;
        }
        const VentasPantalla ventas = leeVentas();
        // The database reading and what the tile was showing go in together, so the two can be
        // compared; a table may have been opened or closed at another station since it was
        // painted.
        clic = ProcesaClicMesa(m_services, *m_tiempo, ventas, mesa, muestraCorriendo(mesa));
    });
    if (!clic)
        return std::nullopt;
    m_tipo = clic->tipo;
    m_folio = clic->folio;
    m_fecHora = clic->fecHora;
    // A table without information is painted as free, even when corriendo() holds for it.
    muestraMesa(mesa, clic->corriendo() && clic->resultado != ClicMesa::Resultado::SinInformacion);
    if (!clic->mensaje.isEmpty()) {
        m_services.messages->information(clic->mensaje);
        return clic;
    }
    // Menu actions keep their state from one click to the next, so all are enabled first and the
    // branches below switch off what does not apply. Without this, a free table clicked earlier
    // would leave entries grey for a running one.
    for (QAction *a : m_menuMesa->actions())
        a->setEnabled(true);
    QAction *cerrar = accion(u"Cerrar Tiempo"_s);
    cerrar->setText(clic->textoCerrar);
    // On a free table everything ends up disabled except "Abrir Tiempo", and that one only if the
    // click allows it. On a running table just the opening entry is off, while closing depends on
    // cerrarTiempo.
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

// The bar form of clicMesa, with the same contract for its result. It leaves m_tipo alone, since
// bar tables have no kind, and reads the head count from the sale because the tile has to show it.
std::optional<ClicMesa> TFMesas::clicMesaBar(int mesa, bool conMenu)
{
    m_mesa = mesa;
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
        if (const VentaAbierta *v = ventas.mesaBar(mesa))
            personas = v->personas;
        clic = ProcesaClicMesaBar(m_services, ventas, mesa, muestraCorriendo(mesa));
    });
    if (!clic)
        return std::nullopt;
    m_folio = clic->folio;
    m_fecHora = clic->fecHora;
    muestraMesa(mesa, clic->resultado == ClicMesa::Resultado::Corriendo, personas);
    if (!clic->mensaje.isEmpty()) {
        m_services.messages->information(clic->mensaje);
        return clic;
    }
    const bool ocupada = clic->resultado == ClicMesa::Resultado::Corriendo;
    // One flag decides the whole menu: an occupied table allows everything but assigning, a free
    // one only assigning. The assigning entry is set afterwards because the loop has just given it
    // the opposite value.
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

// Selects an order and shows its menu; true only if the order is still open. The position and
// folio are stored even when it returns false, so the order actions check the sale again for
// themselves.
bool TFMesas::clicOrden(int posicion, bool conMenu)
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
        if (!CajaAbierta(*m_services.cataFIB).value_or(false)) {
            m_services.messages->information(MensajeCajaCerrada());
            cajaCerrada = true;
            return;
        }
        leeVentas();
        // A sale counts as an order only while its ORDEN has text. One that is still open but
        // blank there is treated as gone from this list.
        abierta = m_datos->tieneVenta(m_folioOrden)
            && !m_datos->venta(m_folioOrden, u"ORDEN"_s).toString().trimmed().isEmpty();
        if (abierta) {
            accion(u"Cerrar Consumo"_s)
                ->setText(u"Cerrar Consumo (TOTAL: "_s
                    + m_datos->muestraImporte(m_datos->venta(m_folioOrden, u"TOTAL"_s)) + u')');
        }
    });
    // The flag keeps a closed cash register apart from a missing order: without it, that case
    // would reach the next branch and take a live order off the list.
    if (!leida || cajaCerrada)
        return false;
    if (!abierta) {
        m_services.messages->information(
            u"No existe información del consumo "_s + m_nombreOrden + u", verifique por favor"_s);
        m_ordenes->quita(posicion);
        return false;
    }
    if (conMenu) {
        Input::CaptureGuard nada(m_services.teclado);
        m_muestraMenu(*m_menuOrden);
    }
    return true;
}

void TFMesas::recargaOrdenes()
{
    m_ordenes->setEnabled(false);
    // The list is enabled again however the function ends, so a failed read cannot leave it
    // locked.
    const auto habilita = qScopeGuard([this] { m_ordenes->setEnabled(true); });
    EjecutaAccion(m_services, u"No se pudieron leer las órdenes"_s, [this] {
        const VentasPantalla ventas = leeVentas();
        const std::optional<int> mesero = m_mesero->mesero();
        // Here no waiter means an empty list, unlike in carga, so orders of an earlier choice do
        // not stay on screen.
        m_ordenes->carga(mesero ? ventas.ordenesDe(*mesero) : std::vector<VentaAbierta> {});
    });
}

// A typed number toggles the table: typing 7 selects row 6 and opens table 7 if it is free or asks
// to close it if it is running. clicMesa goes first because the two actions take the table, folio
// and kind from the members it fills. Numbers without a tile are ignored silently.
void TFMesas::numeroTecleado(int mesa)
{
    if (mesa < 1 || mesa > numeroMesas())
        return;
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

// The user's own right is tried first, and only without it is someone asked to authorise. The
// question passes both names, the general right and the one needed.
bool TFMesas::autorizado(const QString &derecho)
{
    if (TieneDerechoMesas(m_services, derecho))
        return true;
    Input::CaptureGuard nada(m_services.teclado);
    return m_autoriza({ u"Especiales"_s, derecho }).has_value();
}

void TFMesas::abrirTiempo()
{
    // Copied because dialogs run below, and the member may point to another table by the time they
    // close.
    const int mesa = m_mesa;
    const QString numero = QString::number(mesa);
    std::optional<AperturaMesa> apertura;
    // The clock is read once, so the sale, m_fecHora and the initial ticket carry the same time.
    const QDateTime ahora = m_services.clock->now();
    EjecutaAccion(m_services, u"No se pudo abrir el tiempo de la mesa "_s + numero,
        [&] { apertura = AbreTiempoMesa(m_services, mesa, ahora); });
    // Still empty when the action failed before giving a result, so neither tile nor light is
    // changed.
    if (!apertura)
        return;
    switch (apertura->resultado) {
    case AperturaMesa::Resultado::CajaCerrada: m_services.messages->information(MensajeCajaCerrada()); return;
    case AperturaMesa::Resultado::YaCorriendo:
        muestraMesa(mesa, true);
        m_services.messages->information(
            u"La mesa "_s + numero + u" ya fue abierta en otra estación, verifique por favor"_s);
        return;
    case AperturaMesa::Resultado::Abierta: break;
    }
    // Only now that the sale is written: the picture and the light follow the database.
    m_folio = apertura->folio;
    m_fecHora = ahora;
    muestraMesa(mesa, true);
    cambiaLuz(mesa, true);
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
    // From here on it is only about the ticket: the table is open already, and having no printer
    // or declining leaves it so.
    if (!HayImpresoraTicket(m_services, TICKET_INICIAL))
        return;
    {
        Input::CaptureGuard nada(m_services.teclado);
        if (m_services.messages->message(
                u"Desea imprimir el ticket inicial"_s, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
            return;
    }
    MemTable &general = m_datos->General;
    if (!general.isOpen())
        general.open();
    // Emptied and given a single new row, so the ticket has exactly one record to print. The
    // values go to the edit buffer and reach the row only with post().
    general.clear();
    general.append();
    general.setValue(u"Fec_hora"_s, ahora);
    general.setValue(u"Mesa"_s, mesa);
    general.post();
    ImprimeTicket(m_services, TICKET_INICIAL, general, nullptr, this);
}

// Closes the time and goes on to charge the sale. The confirmation comes before anything is locked
// or written, so cancelling leaves no trace. If the action itself fails before finishing, the tile
// keeps showing the table as running and the light stays on.
void TFMesas::cerrarTiempo()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QChar tipo = m_tipo;
    const QString numero = QString::number(mesa);
    {
        Input::CaptureGuard nada(m_services.teclado);
        if (m_services.messages->message(u"Desea cerrar el tiempo de la mesa "_s + numero, Gui::Icon::Information,
                { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
            return;
    }
    // Nothing else is used from the close until its charge ends (the charge's dialogs are windows
    // of their own and stay usable); the guard gives the main window back on every path.
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    EjecutaAccion(m_services, u"No se pudo cerrar el tiempo de la mesa "_s + numero, [&] {
        // Folio 0 is settled without asking the database. A sale closed elsewhere since the click
        // only frees the tile here: no light is switched and no charge starts.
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
    // The sales are read again before the charge, which then starts with the closed sale already
    // out of the open ones.
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
    SecuenciaCobro(this, *m_datos, folio);
}

// Ends the time like cerrarTiempo, but the sale lives on as an order of the chosen waiter, so
// nothing is charged. The right and the waiter are checked before the main window is disabled,
// which lets the focus go to the selector.
void TFMesas::cerrarTiempoPasarConsumo()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QChar tipo = m_tipo;
    const QString numero = QString::number(mesa);
    if (!autorizado(QString::fromUtf16(DERECHO_ABRIR_CERRAR_MESAS))) {
        m_services.messages->information(u"Usted no esta autorizado a abrir o cerrar mesas"_s);
        return;
    }
    const std::optional<int> mesero = m_mesero->mesero();
    if (!mesero || m_mesero->currentText().trimmed().isEmpty()) {
        m_services.messages->information(u"Seleccione el mesero"_s);
        m_mesero->setFocus();
        return;
    }
    DeshabilitaPrincipal principal(this);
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
    // The order keeps the folio of the table's sale, so it is added to the list directly without
    // reading it again.
    m_ordenes->agrega(folio, orden);
    muestraMesa(mesa, false);
    cambiaLuz(mesa, false);
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
}

// The number is one more than the orders now listed: with three on the list the new one is "Orden
// 4". It must be taken before the order is added.
QString TFMesas::textoOrden() const
{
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
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [&] {
        const VentasPantalla ventas = leeVentas();
        // The new time is taken only if the table still holds the same sale; while the dialog was
        // open it may have been closed and the table opened again under another folio.
        if (const VentaAbierta *v = ventas.mesa(mesa); v != nullptr && v->folio == folio)
            m_fecHora = v->fecHora;
        muestraMesa(mesa, ventas.mesa(mesa) != nullptr);
    });
}

void TFMesas::imprimirTicketMesa()
{
    const int folio = m_folio;
    EjecutaAccion(m_services, u"No se pudo imprimir el ticket del folio "_s + QString::number(folio),
        [&] { ImprimePrecuenta(m_services, *m_datos, folio, this); });
}

// Closes an order and charges it. Folio and position are copied before the question, because both
// are needed after it.
void TFMesas::cerrarConsumo()
{
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    {
        Input::CaptureGuard nada(m_services.teclado);
        if (m_services.messages->message(u"Desea cerrar el consumo "_s + m_nombreOrden, Gui::Icon::Information,
                { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
            return;
    }
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    EjecutaAccion(m_services, u"No se pudo cerrar el consumo "_s + m_nombreOrden,
        [&] { cerrada = SigueAbierta(m_services, folio) && CierraConsumo(m_services, folio); });
    if (!cerrada) {
        // The cause may be a change at another station, so the whole list is read again instead of
        // dropping one row.
        recargaOrdenes();
        return;
    }
    m_ordenes->quita(posicion);
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
    SecuenciaCobro(this, *m_datos, folio);
}

void TFMesas::asignarMesa()
{
    // Only the billiard screen asks for the right to open and close tables; from the bar the move
    // goes ahead without it.
    if (!m_bar && !autorizado(QString::fromUtf16(DERECHO_ABRIR_CERRAR_MESAS))) {
        m_services.messages->information(u"Usted no esta autorizado a abrir o cerrar mesas"_s);
        return;
    }
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    if (!sigueAbierta(folio, u"No se pudo leer el consumo "_s + m_nombreOrden)) {
        recargaOrdenes();
        return;
    }
    const MovimientoMesa movimiento = mueveVenta(u"No se pudo asignar la mesa al consumo "_s + m_nombreOrden,
        [&] { return TFMesaDestino::asignaOrden(this, *m_datos, folio, m_luces.get()); });
    // An order that now has a table leaves the list; if the dialog was cancelled or failed it
    // stays where it was.
    if (movimiento.movida)
        m_ordenes->quita(posicion);
    muestraMovimiento(movimiento);
}

void TFMesas::modificarNombre()
{
    const int folio = m_folioOrden;
    const int posicion = m_orden;
    if (!sigueAbierta(folio, u"No se pudo leer el consumo "_s + m_nombreOrden)) {
        recargaOrdenes();
        return;
    }
    QStringList otras = ordenesListadas();
    // ordenesListadas follows the row order, so the position in the list is also the index here.
    // The order's own name is taken out and the dialog receives only the others.
    otras.removeAt(posicion);
    Input::CaptureGuard nada(m_services.teclado);
    TFMoconsumesa dialogo(this, *m_datos, folio, m_nombreOrden, otras);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // The row is tested again because the list may have changed while the dialog was open.
    if (dialogo.renombrada() && m_ordenes->item(posicion) != nullptr) {
        m_ordenes->item(posicion)->setText(dialogo.orden());
        m_nombreOrden = dialogo.orden();
    } else {
        // Closed or renamed at another station: the list shows what the database says.
        recargaOrdenes();
    }
}

void TFMesas::imprimirTicketOrden()
{
    const int folio = m_folioOrden;
    EjecutaAccion(m_services, u"No se pudo imprimir el ticket del folio "_s + QString::number(folio),
        [&] { ImprimePrecuenta(m_services, *m_datos, folio, this); });
}

// False covers three cases: no folio, a closed sale, and a check that could not be completed.
// Callers treat them alike and repaint the table as free or reload the orders.
bool TFMesas::sigueAbierta(int folio, const QString &que)
{
    bool abierta = false;
    EjecutaAccion(m_services, que, [&] { abierta = folio != 0 && SigueAbierta(m_services, folio); });
    return abierta;
}

QStringList TFMesas::ordenesListadas() const
{
    QStringList captions;
    for (int i = 0; i < m_ordenes->count(); ++i)
        captions << m_ordenes->item(i)->text();
    return captions;
}

// Passed as a callback to the consumption screen so that a charge started from there also has the
// main window disabled until it ends.
void TFMesas::cobro(int folio)
{
    DeshabilitaPrincipal principal(this);
    SecuenciaCobro(this, *m_datos, folio);
}

void TFMesas::consumoMesa()
{
    consumo(false);
}

void TFMesas::consumoOrden()
{
    consumo(true);
}

// Shared by tables and orders. The flag picks which selection is used, and an order goes in with
// table 0 because it has none.
void TFMesas::consumo(bool orden)
{
    const int folio = orden ? m_folioOrden : m_folio;
    const int mesa = orden ? 0 : m_mesa;
    const int posicion = m_orden;
    const QString nombre = orden ? m_nombreOrden : QString();
    const QString que = orden ? u"el consumo "_s + nombre : u"la mesa "_s + QString::number(mesa);
    if (!sigueAbierta(folio, u"No se pudo leer "_s + que)) {
        if (orden)
            recargaOrdenes();
        else
            muestraMesa(mesa, false);
        return;
    }
    std::optional<FinConsumo> fin;
    {
        // The block ends the guard and destroys the screen before tiles and lists are updated;
        // only the way it ended is carried out of it.
        Input::CaptureGuard nada(m_services.teclado);
        std::unique_ptr<TFConsumesa> pantalla;
        EjecutaAccion(m_services, u"No se pudo abrir el consumo de "_s + que, [&] {
            // The bar screen passes no light service, as its tables have no light.
            pantalla = std::make_unique<TFConsumesa>(this, *m_datos,
                AperturaConsumo { folio, orden, mesa, nombre, m_bar ? nullptr : m_luces.get() },
                [this](int f) { cobro(f); });
        });
        if (!pantalla)
            return;
        pantalla->exec();
        fin = pantalla->fin();
    }
    // A sale left open needs no change on screen. Any other ending removes it, with no light
    // switched from here.
    if (*fin != FinConsumo::Abierta) {
        // Closed here (and the charge reached) or elsewhere: the table is free, the order gone.
        if (orden)
            m_ordenes->quita(posicion);
        else
            muestraMesa(mesa, false);
    }
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
}

void TFMesas::transferirMesa()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    if (!mesaSigueAbierta(mesa, folio))
        return;
    // The dialog runs inside mueveVenta first, and its result is then painted.
    muestraMovimiento(mueveVenta(u"No se pudo transferir la mesa "_s + QString::number(mesa),
        [&] { return TFMesaDestino::transfiere(this, *m_datos, folio, m_luces.get()); }));
}

// Besides answering, it paints the table as free when the answer is no, so callers can simply
// return.
bool TFMesas::mesaSigueAbierta(int mesa, int folio)
{
    if (sigueAbierta(folio, u"No se pudo leer la mesa "_s + QString::number(mesa)))
        return true;
    muestraMesa(mesa, false);
    return false;
}

// Runs a move dialog with its guard and error message. If the dialog fails, the caller gets a
// default-constructed movement and passes it on as usual.
MovimientoMesa TFMesas::mueveVenta(const QString &queFallo, const std::function<MovimientoMesa()> &dialogo)
{
    MovimientoMesa movimiento;
    Input::CaptureGuard nada(m_services.teclado);
    EjecutaAccion(m_services, queFallo, [&] { movimiento = dialogo(); });
    return movimiento;
}

void TFMesas::muestraMovimiento(const MovimientoMesa &movimiento)
{
    if (m_bar) {
        // The table taken is a billiard table, not one of this screen's.
        if (movimiento.movida && movimiento.mesaLibre > 0)
            muestraMesa(movimiento.mesaLibre, false);
        EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
        return;
    }
    // Tables the dialog found occupied are painted first so that the move has the last word: if
    // table 5 was seen busy and is the one vacated, it ends up free. A table number of 0 means
    // there is none on that side.
    for (int mesa : movimiento.ocupadasVistas)
        muestraMesa(mesa, true);
    if (movimiento.movida) {
        if (movimiento.mesaLibre > 0)
            muestraMesa(movimiento.mesaLibre, false);
        if (movimiento.mesaOcupada > 0)
            muestraMesa(movimiento.mesaOcupada, true);
    }
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
}

void TFMesas::cuentasSeparadasMesa()
{
    cuentasSeparadas(false);
}

void TFMesas::cuentasSeparadasOrden()
{
    cuentasSeparadas(true);
}

void TFMesas::cuentasSeparadas(bool orden)
{
    const int folio = orden ? m_folioOrden : m_folio;
    const int mesa = m_mesa;
    const QString que = orden ? u"el consumo "_s + m_nombreOrden : u"la mesa "_s + QString::number(mesa);
    // Has three outcomes: empty if the action failed, which leaves the screen as it was; open,
    // which needs no repaint; and not open, which frees the table or reloads the orders.
    std::optional<CuentaSeparada> cuenta;
    if (sigueAbierta(folio, u"No se pudo leer "_s + que)) {
        Input::CaptureGuard nada(m_services.teclado);
        EjecutaAccion(m_services, u"No se pudieron separar las cuentas de "_s + que,
            [&] { cuenta = TFSeparacta::separa(this, *m_datos, folio); });
    } else {
        // The sale was gone before the dialog could open; a result marked as not open sends it
        // through the same repaint below.
        cuenta = CuentaSeparada { false, std::nullopt };
    }
    if (cuenta && !cuenta->abierta) {
        if (orden)
            recargaOrdenes();
        else
            muestraMesa(mesa, false);
    }
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
}

void TFMesas::anadirOrden()
{
    Input::CaptureGuard nada(m_services.teclado);
    bool cajaAbierta = false;
    // A failed read ends here, apart from the closed cash register, which has its own message
    // below.
    if (!EjecutaAccion(m_services, u"No se pudo leer la caja"_s,
            [&] { cajaAbierta = CajaAbierta(*m_services.cataFIB).value_or(false); }))
        return;
    if (!cajaAbierta) {
        m_services.messages->information(MensajeCajaCerrada());
        return;
    }
    const std::optional<int> mesero = m_mesero->mesero();
    if (!mesero || m_mesero->currentText().trimmed().isEmpty()) {
        m_services.messages->information(u"Seleccione el mesero"_s);
        m_mesero->setFocus();
        return;
    }
    TFAlconsumesa dialogo(this, *m_datos, ordenesListadas(), *mesero);
    dialogo.exec();
    // The folio decides, not the dialog's return code: an order is listed only if a sale was
    // created for it.
    if (dialogo.folio())
        m_ordenes->agrega(*dialogo.folio(), dialogo.orden());
}

// The pending-sales screen receives functions instead of this widget: it can ask for the waiter,
// put the focus on the selector and report a new order without knowing who called it.
void TFMesas::ventasPorCobrar()
{
    PantallaVentas pantalla;
    pantalla.mesero = [this] { return m_mesero->mesero(); };
    pantalla.enfocaMesero = [this] { m_mesero->setFocus(); };
    // The re-opened sale's row of `Ordenes` is written already: the list is read again whole.
    pantalla.ordenAgregada = [this](int, const QString &) { recargaOrdenes(); };
    EjecutaAccion(m_services, u"No se pudieron leer las ventas por cobrar"_s,
        [&] { TFVtascobro::muestra(this, *m_datos, pantalla); });
}

void TFMesas::asignaMesaBar(int personas)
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
    case AperturaMesa::Resultado::YaCorriendo:
        // Unlike the other early exit, this case goes on to the reading below, so the tile shows
        // the head count that the other station gave.
        m_services.messages->information(
            u"La mesa "_s + numero + u" ya fue abierta en otra estación, verifique por favor"_s);
        break;
    case AperturaMesa::Resultado::Abierta: m_folio = apertura->folio; break;
    }
    // The tile is painted from the sale just read and not from the argument, so both outcomes show
    // what the database holds.
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [&] {
        const VentasPantalla ventas = leeVentas();
        const VentaAbierta *v = ventas.mesaBar(mesa);
        muestraMesa(mesa, v != nullptr, v ? v->personas : 0);
    });
}

void TFMesas::cerrarMesa()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    const QString numero = QString::number(mesa);
    {
        Input::CaptureGuard nada(m_services.teclado);
        if (m_services.messages->message(
                u"Desea cerrar la mesa "_s + numero, Gui::Icon::Information, { Gui::Button::Ok, Gui::Button::Cancel })
            != Gui::Button::Ok)
            return;
    }
    DeshabilitaPrincipal principal(this);
    bool cerrada = false;
    // The consumption screen's close without time: FLG 1 only while the sale is still open.
    EjecutaAccion(m_services, u"No se pudo cerrar la mesa "_s + numero, [&] {
        // Folio 0 ends the test before any write. A null time service and an empty kind are passed
        // because a bar table has no time to work out.
        cerrada = folio != 0
            && CierraVenta(*m_services.datosFIB, folio, nullptr, mesa, QChar(), m_services.clock->now())
                == Cierre::Cerrada;
    });
    // The tile is freed whether or not this station did the closing, but only the one that did
    // goes on to the charge.
    muestraMesa(mesa, false);
    if (!cerrada)
        return;
    EjecutaAccion(m_services, u"No se pudieron leer las mesas"_s, [this] { leeVentas(); });
    SecuenciaCobro(this, *m_datos, folio);
}

// Moves the sale of a bar table to a billiard table. The light service is passed here, though bar
// tables have none, because the destination does have a light.
void TFMesas::asignarMesaZorvel()
{
    const int mesa = m_mesa;
    const int folio = m_folio;
    if (!mesaSigueAbierta(mesa, folio))
        return;
    muestraMovimiento(mueveVenta(u"No se pudo asignar la mesa "_s + QString::number(mesa),
        [&] { return TFMesaDestino::asignaMesaBar(this, *m_datos, folio, m_luces.get()); }));
}

void TFMesas::ventaExpress()
{
    Input::CaptureGuard nada(m_services.teclado);
    TFVtaexpress::abre(this, *m_datos);
}
