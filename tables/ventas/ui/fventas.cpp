/*
 * Shows the sales in a master grid with the current sale's lines and payments in tabs below, and
 * runs cancellation and ticket reprint on the current row. A move or reset of QryVentas reaches
 * cargaDetalle, which reads the lines and the products they name, and leaves the payments to
 * cargaPagos until their tab shows. m_folioCargado remembers whose details were last asked for, so
 * that a refresh of the same row costs nothing; recarga clears it to force a new read.
 */
#include "tables/ventas/ui/fventas.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/catalogos/llaves.h"
#include "core/derechos/rightstree.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/readscope.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/cobro/cobro.h"
#include "tables/ticket/ui/imprimeticket.h"
#include "tables/ventas/ventas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;
// autorizado tests the two entries by position against the user's own rights and passes the whole
// list to the approval, so an entry added here also needs its own test there.
const QStringList DERECHOS_CANCELAR { u"Especiales"_s, u"Cancelar Ventas"_s };
/// Sales read at a time: a few screens of the grid.
constexpr int PAGINA_VENTAS = 100;

/// The sales lists: each grid reads its current row again when touched.
QTableView *vistaDe(
    QWidget *parent, Fb::Dataset *registros, std::vector<Fb::TableModel::ColumnSpec> columnas, const Services &services)
{
    QTableView *vista = VistaLista(parent, registros, std::move(columnas), services);
    RefrescaAlTocar(vista, registros, services);
    return vista;
}

QPushButton *boton(const QString &texto, QWidget *padre, QBoxLayout *barra)
{
    auto *b = new QPushButton(texto, padre);
    barra->addWidget(b);
    return b;
}

} // namespace

// The datasets are declared before the name readers in the class, so QryVentas already exists when
// m_clientes and m_meseros receive it. Moving those members above it would hand them an object not
// yet constructed.
TFVentas::TFVentas(QWidget *parent, const Services &services)
    : QWidget(parent)
    , QryVentas(*services.datosFIB, this)
    , QryPart_Ventas(*services.datosFIB, this)
    , QryFp_Ventas(*services.datosFIB, this)
    , QryProductos(*services.cataFIB, this)
    , QryFormas_Pago(*services.cataFIB, this)
    , General(CamposGeneral(), this)
    , Datos(CamposDatos(), this)
    , m_services(services)
    // Only the names of the sales read: customers pile up over the years as sales do.
    , m_clientes(
          new NombresPorClave(*services.cataFIB, services.avisosCatalogo, u"Clientes"_s, QryVentas, u"CVE_CLI"_s, this))
    , m_meseros(
          new NombresPorClave(*services.cataFIB, services.avisosCatalogo, u"Meseros"_s, QryVentas, u"MESERO"_s, this))
    , m_autoriza([services, this](
                     const QStringList &derechos) { return AutorizaUsuario(services, derechos, this).has_value(); })
    , m_pestanas(new QTabWidget(this))
{
    setObjectName(u"FVentas"_s);
    setWindowTitle(u"Ventas"_s);
    // Read only: the cancellation writes through CancelaVenta, never through this list.
    const QString ventas = u"Select V.*, V.TOTAL + Coalesce(V.PROPINA, 0) As TOT From VENTAS V"_s;
    // Every sale ever: read a page at a time, newest first, down the descending folio index.
    QryVentas.setSelectSql(ventas);
    QryVentas.setPaging({ { u"FOLIO"_s, u"V.FOLIO"_s, true } }, PAGINA_VENTAS);
    // Built on the same select text as the list, so a row read again also brings its calculated
    // TOT. A null PROPINA counts as zero there: TOTAL 100 without a tip gives 100, where a plain
    // sum would give null.
    QryVentas.setRefreshSql(ventas + u" Where V.FOLIO = :OLD_FOLIO"_s);
    QryPart_Ventas.setSelectSql(u"Select * From Part_Ventas Where Folio = :O_Folio Order By Conse"_s);
    // CONSE numbers the lines within a sale, so a line is found again by folio and CONSE together.
    QryPart_Ventas.setRefreshSql(u"Select * From Part_Ventas Where Folio = :OLD_FOLIO And Conse = :OLD_CONSE"_s);
    QryFp_Ventas.setSelectSql(u"Select * From Fp_Ventas Where Folio = :O_Folio Order By Orden"_s);
    QryFp_Ventas.setRefreshSql(u"Select * From Fp_Ventas Where Folio = :OLD_FOLIO And Orden = :OLD_ORDEN"_s);
    QryFormas_Pago.setSelectSql(u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago"_s);

    const auto dinero = FormatoDinero(services);
    // The dataset is captured by reference and looked up when a cell is formatted, so the columns
    // can be built now although the products and payment forms are opened later.
    const auto nombre = [](const Fb::Dataset &lista, const QString &campo) {
        return [&lista, campo](const Fb::Value &v) { return NombreEnLista(lista, campo, v); };
    };
    const auto persona
        = [](const NombresPorClave *nombres) { return [nombres](const Fb::Value &v) { return nombres->nombre(v); }; };
    // Both name readers report failures by signal, outside any action of this form, so the notice
    // is tied to the form here and offers a full recarga as its retry.
    for (const NombresPorClave *nombres : { m_clientes, m_meseros }) {
        connect(nombres, &NombresPorClave::lecturaFallida, this, [this](const Fb::Error &error) {
            AvisaDespues(
                m_services, *this, u"No se pudieron leer los nombres de las ventas"_s, error, [this] { recarga(); });
        });
    }
    // Two decimals, rounded half up: 12.345 shows as 12.35%. A null discount leaves the cell
    // empty, which keeps it apart from 0.00%.
    const auto porcentaje = [](const Fb::Value &v) {
        return v.isNull() ? QString() : v.toDecimal().rescaled(2, Fb::Rounding::HalfUp).toString() + u"%"_s;
    };
    const auto estado = [](const Fb::Value &v) { return v.isNull() ? QString() : EstadoVenta(int(v.toIntOr(-1))); };
    // An S selects the first label; other values, an empty one included, show as Bar.
    const auto tipoMesa = [](const Fb::Value &v) { return v.toString() == u"S"_s ? u"Zorvel"_s : u"Bar"_s; };

    m_vistaVentas = vistaDe(this, &QryVentas,
        { { u"FOLIO"_s, u"Folio"_s, {}, DERECHA },
            { u"FEC_HORA"_s, u"Fecha/Hora"_s, FormatoFecha(u"dd/MM/yyyy HH:mm"_s) },
            { u"MESA"_s, u"Mesa"_s, {}, DERECHA }, { u"MESA_ZORVEL"_s, u"Tipo mesa"_s, tipoMesa },
            { u"PERSONAS"_s, u"Personas"_s, {}, DERECHA }, { u"ORDEN"_s, u"Orden"_s },
            { u"TOTAL"_s, u"Sub-Total"_s, dinero, DERECHA }, { u"PROPINA"_s, u"Propina"_s, dinero, DERECHA },
            { u"TOT"_s, u"Total"_s, dinero, DERECHA }, { u"DTOS"_s, u"Descuentos"_s, dinero, DERECHA },
            { u"CVE_CLI"_s, u"Cliente"_s, persona(m_clientes) }, { u"MESERO"_s, u"Mesero"_s, persona(m_meseros) },
            { u"PUNTOS"_s, u"Puntos"_s, {}, DERECHA }, { u"FLG"_s, u"Estado"_s, estado } },
        services);
    m_vistaVentas->setObjectName(u"vistaVentas"_s);
    // Widths from the rows on screen when the window first shows (showEvent), then kept through
    // refreshes and further pages: measuring the cells again on each refresh cost as much as
    // reading the page, and the columns no longer jump under the user.
    m_vistaVentas->horizontalHeader()->setResizeContentsPrecision(0);
    m_vistaVentas->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The cast relies on VistaLista installing an Fb::TableModel directly on the view. A proxy
    // model placed between them would make it invalid without any compile error.
    AvisaPaginaFallida(m_services, *static_cast<Fb::TableModel *>(m_vistaVentas->model()), *this,
        u"No se pudieron leer más ventas"_s, [this] { recarga(); });

    // "Partidas" with its refresh and search.
    auto *partidas = new QWidget(m_pestanas);
    auto *barraPartidas = new QHBoxLayout;
    // Reads the lines of the current sale again without touching the sales list.
    connect(boton(u"Actualizar"_s, partidas, barraPartidas), &QPushButton::clicked, this,
        [this] { releeDetalle(QryPart_Ventas); });
    connect(boton(u"Buscar"_s, partidas, barraPartidas), &QPushButton::clicked, this, &TFVentas::buscaProducto);
    barraPartidas->addStretch(1);
    m_vistaPartidas = vistaDe(partidas, &QryPart_Ventas,
        { { u"CVE_PROD"_s, u"Producto"_s, nombre(QryProductos, u"DESCRIPCION"_s) },
            { u"CANTIDAD"_s, u"Cantidad"_s, {}, DERECHA }, { u"PRECIO"_s, u"Precio"_s, dinero, DERECHA },
            { u"TOTAL"_s, u"Total"_s, dinero, DERECHA }, { u"PORC_DTOS"_s, u"% Desc."_s, porcentaje, DERECHA },
            { u"DTOS"_s, u"Descuento"_s, dinero, DERECHA },
            { u"FEC_INI"_s, u"Fecha/Hora Inicial"_s, FormatoFecha(u"dd/MM/yyyy HH:mm"_s) },
            { u"FEC_FIN"_s, u"Fecha/Hora Final"_s, FormatoFecha(u"dd/MM/yyyy HH:mm"_s) } },
        services);
    m_vistaPartidas->setObjectName(u"vistaPartidas"_s);
    auto *cajaPartidas = new QVBoxLayout(partidas);
    cajaPartidas->addLayout(barraPartidas);
    cajaPartidas->addWidget(m_vistaPartidas);
    m_pestanas->addTab(partidas, u"Partidas"_s);

    auto *pagos = new QWidget(m_pestanas);
    m_pagos = pagos;
    auto *barraPagos = new QHBoxLayout;
    connect(
        boton(u"Actualizar"_s, pagos, barraPagos), &QPushButton::clicked, this, [this] { releeDetalle(QryFp_Ventas); });
    barraPagos->addStretch(1);
    auto *cajaPagos = new QVBoxLayout(pagos);
    cajaPagos->addLayout(barraPagos);
    cajaPagos->addWidget(vistaDe(pagos, &QryFp_Ventas,
        { { u"FP"_s, u"Forma De Pago"_s, nombre(QryFormas_Pago, u"FORMA_DE_PAGO"_s) },
            { u"IMPORTE"_s, u"Importe"_s, dinero, DERECHA }, { u"OBS"_s, u"Observación"_s } },
        services));
    m_pestanas->addTab(pagos, u"Formas De Pago"_s);

    auto *barra = new QHBoxLayout;
    connect(boton(u"Buscar"_s, this, barra), &QPushButton::clicked, this, &TFVentas::buscaFolio);
    connect(boton(u"Cancelar"_s, this, barra), &QPushButton::clicked, this, &TFVentas::cancela);
    connect(boton(u"Actualizar"_s, this, barra), &QPushButton::clicked, this, [this] { recarga(); });
    connect(boton(u"Imprimir Ticket"_s, this, barra), &QPushButton::clicked, this, &TFVentas::imprimeTicket);
    barra->addStretch(1);

    auto *partes = new QSplitter(Qt::Vertical, this);
    partes->addWidget(m_vistaVentas);
    partes->addWidget(m_pestanas);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(barra);
    caja->addWidget(partes, 1);

    // Connected before the first open below, so that opening the list also loads the details of
    // its first sale. Both signals are needed: one follows a move within the list, the other a
    // list that was read anew.
    connect(&QryVentas, &Fb::RecordSet::currentChanged, this, &TFVentas::cargaDetalle);
    connect(&QryVentas, &Fb::RecordSet::reset, this, &TFVentas::cargaDetalle);
    connect(m_pestanas, &QTabWidget::currentChanged, this, &TFVentas::cargaPagos);

    // The ticket tables are opened once here, ahead of the reprint that hands them to
    // ConstruyeTicketCliente.
    General.open();
    Datos.open();
    EjecutaAccion(
        m_services, u"No se pudieron leer las ventas"_s,
        [this] {
            // One read transaction per database: the names of the page's customers and waiters
            // and the products on the catalog, the page and the current sale's lines on the
            // operations database.
            const Fb::ReadScope operaciones(*m_services.datosFIB);
            const Fb::ReadScope catalogo(*m_services.cataFIB);
            QryVentas.open();
        },
        [this] { recarga(); });
}

// A window can be shown many times, and the flag lets only the first showing set the widths.
// Without it, columns the user had resized would jump back after the window was hidden and shown
// again.
void TFVentas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_anchosMedidos)
        return;
    m_anchosMedidos = true;
    m_vistaVentas->resizeColumnsToContents();
}

TFVentas::~TFVentas()
{
    // The details follow the master: no reloads while the sets go.
    disconnect(&QryVentas, nullptr, this, nullptr);
    disconnect(m_pestanas, nullptr, this, nullptr);
}

// Brings the details in line with the current sale. The folio stays empty when the list is closed,
// has no rows or has no current record, and that case closes the lines and products.
void TFVentas::cargaDetalle()
{
    std::optional<int> folio;
    if (QryVentas.isOpen() && !QryVentas.isEmpty() && QryVentas.recNo() >= 0)
        folio = static_cast<int>(QryVentas.value(u"FOLIO"_s).toInt());
    // The same sale (a refresh of its row): the details stay as they are.
    if (folio == m_folioCargado && QryPart_Ventas.isOpen())
        return;
    // Noted before the read. If the read fails and the lines stay closed, a later call for the
    // same folio tries again, because the shortcut above also asks for open lines.
    m_folioCargado = folio;
    // cargaPagos takes an open set as already loaded, so payments of the previous sale must be
    // closed here or they would stay on screen under the new one.
    QryFp_Ventas.close();
    // No sale (an empty list, or one that could not be read): no details, and nothing to read.
    if (!folio) {
        QryPart_Ventas.close();
        QryProductos.close();
        return;
    }
    EjecutaAccion(m_services, u"No se pudo leer el detalle de la venta"_s, [&] {
        QryPart_Ventas.close();
        QryPart_Ventas.setParam(u"O_Folio"_s, *folio);
        QryPart_Ventas.open();
        // Follows the open, since the keys to look up come from the lines just read.
        leeProductos();
    });
    // Set even while the payments tab is hidden: when the user turns to it, cargaPagos opens the
    // set with whatever folio was left here.
    QryFp_Ventas.setParam(u"O_Folio"_s, *folio);
    cargaPagos();
}

// Called on a change of sale and on a change of tab; the payments are read once both the tab and a
// closed set ask for it.
void TFVentas::cargaPagos()
{
    // Most openings never look at the payments: their statements wait for their tab.
    if (m_pestanas->currentWidget() != m_pagos || QryFp_Ventas.isOpen())
        return;
    EjecutaAccion(m_services, u"No se pudo leer el detalle de la venta"_s, [&] {
        // The list of payment forms does not depend on the sale, so it stays open from one sale to
        // the next until recarga closes it.
        if (!QryFormas_Pago.isOpen())
            QryFormas_Pago.open();
        QryFp_Ventas.open();
    });
}

// Builds a parameterised In list from the distinct product keys of the lines. Lines with keys A,
// B, A give parameters P0 = A and P1 = B and the condition In (:P0, :P1).
void TFVentas::leeProductos()
{
    // Only the products of the sale's lines: the catalog may be far larger than a sale.
    QStringList marcas;
    QStringList claves;
    for (int fila = 0; QryPart_Ventas.isOpen() && fila < QryPart_Ventas.recordCount(); ++fila) {
        const QString clave = QryPart_Ventas.valueAt(fila, u"CVE_PROD"_s).toString();
        // A line without a key has nothing to look up, and a repeated key needs no second
        // parameter.
        if (clave.isEmpty() || claves.contains(clave))
            continue;
        // The size is taken before the key is appended, so the names run P0, P1, P2 without gaps
        // and match the markers in the statement.
        const QString nombre = u"P"_s + QString::number(claves.size());
        QryProductos.setParam(nombre, clave);
        marcas << u":"_s + nombre;
        claves << clave;
    }
    // Closed ahead of the early return as well, so a sale without lines does not keep the previous
    // sale's products.
    QryProductos.close();
    // No lines, no statement (a condition that is always false still scans the table).
    if (marcas.isEmpty())
        return;
    // The statement text changes with the number of distinct keys, which is why it is set again on
    // each call. The values travel as parameters and never become part of the text.
    QryProductos.setSelectSql(
        u"Select CLAVE, DESCRIPCION, ALMACENABLE From Productos Where CLAVE In ("_s + marcas.join(u", "_s) + u")"_s);
    QryProductos.open();
}

void TFVentas::releeDetalle(Fb::Dataset &detalle)
{
    EjecutaAccion(m_services, u"No se pudo leer el detalle de la venta"_s, [&] {
        if (detalle.isOpen())
            ReconsultaPosiciona(detalle);
        // A line added elsewhere may name a product not looked up so far, so the names are read
        // again after the lines. The payments need no such step.
        if (&detalle == &QryPart_Ventas)
            leeProductos();
    });
}

// Reads the whole list again and returns to one sale. The details are closed first so that none of
// them survives from before the reload.
void TFVentas::recarga(std::optional<int> folio)
{
    // Settled before the reset below, which would otherwise lose the sale to return to. The retry
    // captures this settled value for the same reason.
    if (!folio)
        folio = m_folioCargado;
    // With the loaded folio forgotten, cargaDetalle cannot take the old details for current ones.
    m_folioCargado.reset();
    EjecutaAccion(
        m_services, u"No se pudieron leer las ventas"_s,
        [&] {
            const Fb::ReadScope operaciones(*m_services.datosFIB);
            const Fb::ReadScope catalogo(*m_services.cataFIB);
            // Read again with the payments, when their tab shows.
            QryFormas_Pago.close();
            QryPart_Ventas.close();
            QryVentas.reopen();
            // A folio that locate does not find leaves the details to whatever row is current
            // after the reopen.
            if (folio)
                QryVentas.locate(u"FOLIO"_s, { Fb::Value(*folio) });
            // Called outright because the signals may not have fired for the final row; if they
            // already loaded it, the same-folio shortcut makes this call return at once.
            cargaDetalle();
        },
        // "Reintentar": connected again, the list read again on the same sale.
        [this, folio] { recarga(folio); });
}

void TFVentas::buscaFolio()
{
    BuscaFolioEn(m_services, QryVentas, u"Ventas [Buscar]"_s, u"Introduzca El Folio A Buscar"_s);
}

// Searches the descriptions as the grid shows them, from the first line down, with upper and lower
// case told apart. An empty text matches the first line, and without a match the current line
// stays.
void TFVentas::buscaProducto()
{
    if (!QryPart_Ventas.isOpen() || QryPart_Ventas.isEmpty())
        return;
    const std::optional<Gui::GuideAnswer> respuesta
        = m_services.messages->guide(u"Partidas de venta [Buscar]"_s, u"Introduzca el producto a buscar"_s, {});
    if (!respuesta)
        return;
    for (int fila = 0; fila < QryPart_Ventas.recordCount(); ++fila) {
        const QString descripcion
            = NombreEnLista(QryProductos, u"DESCRIPCION"_s, QryPart_Ventas.valueAt(fila, u"CVE_PROD"_s));
        if (descripcion.startsWith(respuesta->request, Qt::CaseSensitive)) {
            QryPart_Ventas.setRecNo(fila);
            return;
        }
    }
}

// A user who holds both rights passes without being asked. Otherwise m_autoriza decides, and the
// refusal message appears only when that fails too.
bool TFVentas::autorizado()
{
    if (m_services.treeUsu && TieneAcceso(*m_services.treeUsu, DERECHOS_CANCELAR[0])
        && TieneAcceso(*m_services.treeUsu, DERECHOS_CANCELAR[1]))
        return true;
    if (m_autoriza && m_autoriza(DERECHOS_CANCELAR))
        return true;
    m_services.messages->information(u"Usted no esta autorizado a cancelar ventas"_s);
    return false;
}

// Checks the state on screen, then the rights, then asks. The state goes along to CancelaVenta,
// which can answer that the sale has changed since it was read.
void TFVentas::cancela()
{
    if (!QryVentas.isOpen() || QryVentas.isEmpty() || QryVentas.recNo() < 0)
        return;
    const int folio = static_cast<int>(QryVentas.value(u"FOLIO"_s).toInt());
    // A null FLG becomes -1, so it is not taken for a cancelled sale.
    const int flg = static_cast<int>(QryVentas.value(u"FLG"_s).toIntOr(-1));
    if (flg == FLG_CANCELADA) {
        m_services.messages->information(MensajeYaCancelado(folio));
        return;
    }
    if (!autorizado())
        return;
    Gui::MessageService &mensajes = *m_services.messages;
    mensajes.setTitle(u"Ventas [Cancelar]"_s);
    // "Cancelar" is the button that goes on here: Escape and the close box mean "&No".
    mensajes.setEscapeButton(Gui::Button::No);
    const Gui::Button respuesta = mensajes.message(u"Desea cancelar el folio "_s + QString::number(folio),
        Gui::Icon::Confirmation, { Gui::Button::No, Gui::Button::Cancel });
    // The title and escape button belong to the shared message service, so they are cleared before
    // the early return below; otherwise the next message would inherit them.
    mensajes.clearEscapeButton();
    mensajes.clearTitle();
    if (respuesta != Gui::Button::Cancel)
        return;
    // Stays empty when the action fails, which keeps the message below from reading a result that
    // was never produced.
    std::optional<CancelacionHecha> hecho;
    EjecutaAccion(m_services, u"No se pudo cancelar el folio "_s + QString::number(folio),
        [&] { hecho = CancelaVenta(m_services, folio, flg); });
    if (hecho && hecho->resultado == ResultadoCancelacion::Cambiada)
        mensajes.information(MensajeFolioCobrado(folio));
    // Reached after a failure or a changed sale as well, so that the grid shows the state now
    // stored.
    recarga(folio);
}

// Only a charged sale has a ticket to reprint, judged by the FLG the grid last read; other states
// are named in the message.
void TFVentas::imprimeTicket()
{
    if (!QryVentas.isOpen() || QryVentas.isEmpty() || QryVentas.recNo() < 0)
        return;
    const int folio = static_cast<int>(QryVentas.value(u"FOLIO"_s).toInt());
    const int flg = static_cast<int>(QryVentas.value(u"FLG"_s).toIntOr(-1));
    if (flg != FLG_COBRADA) {
        m_services.messages->information(
            u"No es posible imprimir un ticket de una venta en estado "_s + EstadoVenta(flg));
        return;
    }
    // Asked before the ticket is built, so that no reading is done for a ticket that could not be
    // printed.
    if (!HayImpresoraTicket(m_services, TICKET_CLIENTE))
        return;
    // Printing depends on the build having succeeded; General and Datos could otherwise hold an
    // incomplete ticket or an earlier one.
    if (EjecutaAccion(m_services, u"No se pudo preparar el ticket del folio "_s + QString::number(folio),
            [&] { ConstruyeTicketCliente(m_services, TicketCliente::Reimpresion, folio, General, Datos); }))
        ImprimeTicket(m_services, TICKET_CLIENTE, General, &Datos, window());
}
