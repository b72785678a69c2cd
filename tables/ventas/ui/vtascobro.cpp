#include "tables/ventas/ui/vtascobro.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/usuarios/ui/accusu.h"
#include "core/catalogos/llaves.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/cobro/ui/cobrar.h"
#include "tables/cobro/cobro.h"
#include "tables/mesas/datosmesas.h"
#include "tables/cobro/ui/desc.h"
#include "tables/cobro/ui/propina.h"
#include "tables/ticket/ui/imprimeticket.h"
#include "tables/ventas/ventas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;
const QStringList DERECHOS_REABRIR { u"Especiales"_s, u"Re-Abrir Folios"_s };

/// The grid of a list of sales: Folio, Mesa, [Personas], Orden, Sub-Total, Propina, Total.
QTableView *vistaVentas(QWidget *parent, DatosMesas &datos, DatosMesas::Ventas lista, bool personas)
{
    const Services &services = datos.services();
    Fb::Dataset &registros = datos.ventas(lista);
    const auto dinero = FormatoDinero(services);
    DatosMesas *d = &datos;
    std::vector<Fb::TableModel::ColumnSpec> columnas { { u"FOLIO"_s, u"Folio"_s, {}, DERECHA },
        { u"MESA"_s, u"Mesa"_s, {}, DERECHA } };
    if (personas)
        columnas.push_back({ u"PERSONAS"_s, u"Personas"_s, {}, DERECHA });
    columnas.push_back({ u"ORDEN"_s, u"Orden"_s });
    columnas.push_back({ u"TOTAL"_s, u"Sub-Total"_s, dinero, DERECHA });
    columnas.push_back({ u"PROPINA"_s, u"Propina"_s, dinero, DERECHA });
    // "Total" is TOTAL + PROPINA of the row's sale.
    columnas.push_back({ u"FOLIO"_s, u"Total"_s,
        [d, dinero, lista](const Fb::Value &folio) {
            const int f = static_cast<int>(folio.toIntOr(0));
            return d->tieneVenta(f, lista) ? dinero(Fb::Value(d->Tot(f, lista))) : QString();
        },
        DERECHA });
    QTableView *vista = VistaLista(parent, &registros, std::move(columnas), services);
    RefrescaAlTocar(vista, &registros, services);
    return vista;
}

} // namespace

TFVtascobro::TFVtascobro(QWidget *parent, DatosMesas &datos, PantallaVentas pantalla)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_pantalla(std::move(pantalla))
    , m_autoriza(
          [this](const QStringList &derechos) { return AutorizaUsuario(m_services, derechos, this).has_value(); })
    , m_vista(vistaVentas(this, datos, DatosMesas::Ventas::PorCobrar, true))
{
    setObjectName(datos.lado() == DatosMesas::Lado::Bar ? u"FVtascobrobar"_s : u"FVtascobro"_s);
    setWindowTitle(u"Mesas/Consumos [Ventas x cobrar]"_s);
    m_vista->setObjectName(u"vistaVentas"_s);
    // The list was opened before the grid: show the sale the actions work on.
    if (datos.QryVentas2.isOpen() && datos.QryVentas2.recNo() >= 0)
        m_vista->selectRow(datos.QryVentas2.recNo());
    auto *barra = new QHBoxLayout;
    const std::pair<QString, void (TFVtascobro::*)()> acciones[] = { { u"Cobrar"_s, &TFVtascobro::cobrar },
        { u"Actualizar"_s, &TFVtascobro::refresca }, { u"Imprimir Ticket"_s, &TFVtascobro::imprimeTicket },
        { u"Re-Abrir Folio"_s, &TFVtascobro::reabre }, { u"Aplicar Descuento"_s, &TFVtascobro::aplicaDescuento },
        { u"Propina"_s, &TFVtascobro::propina }, { u"Juntar Ventas"_s, &TFVtascobro::juntar } };
    for (const auto &[texto, accion] : acciones) {
        auto *b = new QPushButton(texto, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, accion);
        barra->addWidget(b);
    }
    barra->addStretch(1);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(barra);
    caja->addWidget(m_vista, 1);
    resize(760, 420);
}

TFVtascobro::~TFVtascobro() = default;

void TFVtascobro::muestra(QWidget *parent, DatosMesas &datos, PantallaVentas pantalla)
{
    const Services &services = datos.services();
    bool vacia = true;
    if (!EjecutaAccion(services, u"No se pudieron leer las ventas por cobrar"_s, [&] {
            Fb::Dataset &ventas = datos.QryVentas2;
            ventas.close();
            ventas.setSelectSql(DatosMesas::VENTAS2_POR_COBRAR);
            ventas.open();
            vacia = ventas.isEmpty();
        }))
        return;
    if (vacia) {
        services.messages->information(u"No existen ventas para cobrar"_s);
    } else {
        TFVtascobro dialogo(parent, datos, std::move(pantalla));
        dialogo.exec();
    }
    datos.QryVentas2.close();
}

int TFVtascobro::folioActual() const
{
    const Fb::Dataset &ventas = m_datos.QryVentas2;
    if (!ventas.isOpen() || ventas.isEmpty() || ventas.recNo() < 0)
        return 0;
    return static_cast<int>(ventas.value(u"FOLIO"_s).toIntOr(0));
}

void TFVtascobro::refresca()
{
    bool vacia = false;
    EjecutaAccion(m_services, u"No se pudieron leer las ventas por cobrar"_s, [&] {
        Fb::Dataset &ventas = m_datos.QryVentas2;
        if (ventas.isEditing())
            ventas.cancel();
        if (ventas.selectSql() != DatosMesas::VENTAS2_POR_COBRAR) {
            ventas.close();
            ventas.setSelectSql(DatosMesas::VENTAS2_POR_COBRAR);
        }
        if (ventas.isOpen())
            ReconsultaPosiciona(ventas);
        else
            ventas.open();
        vacia = ventas.isEmpty();
    });
    if (vacia) {
        m_services.messages->information(u"No existen ventas para cobrar"_s);
        reject();
    }
}

std::optional<int> TFVtascobro::venta()
{
    const int folio = folioActual();
    if (folio == 0)
        return std::nullopt;
    bool espera = false;
    if (!EjecutaAccion(m_services, u"No se pudo leer la venta "_s + QString::number(folio), [&] {
            espera = ExisteRegistro(
                *m_services.datosFIB, u"VENTAS"_s, { u"FOLIO"_s, u"FLG"_s }, { Fb::Value(folio), Fb::Value(1) });
        }))
        return std::nullopt;
    if (!espera) {
        m_services.messages->information(MensajeFolioCobrado(folio));
        refresca();
        return std::nullopt;
    }
    return folio;
}

bool TFVtascobro::tieneDerechos(const QStringList &derechos, const QString &negado)
{
    if (m_services.treeUsu && TieneAcceso(*m_services.treeUsu, derechos[0])
        && TieneAcceso(*m_services.treeUsu, derechos[1]))
        return true;
    if (m_autoriza && m_autoriza(derechos))
        return true;
    m_services.messages->information(negado);
    return false;
}

void TFVtascobro::cobrar()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    TFCobrar::cobra(this, m_datos, *folio, m_pantalla.muestraCatalogos);
    refresca();
}

void TFVtascobro::aplicaDescuento()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    if (!(m_autoriza ? tieneDerechos(
              { u"Especiales"_s, u"Aplicar Descuentos"_s }, u"Usted no esta autorizado a aplicar descuentos"_s)
                     : PuedeAplicarDescuento(m_services, this)))
        return;
    if (TFDesc::aplica(this, m_datos, *folio))
        refresca();
}

void TFVtascobro::propina()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    if (TFPropina::aplica(this, m_datos, *folio))
        refresca();
}

void TFVtascobro::juntar()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    TFJuntavta::junta(this, m_datos, *folio);
    refresca();
}

void TFVtascobro::reabre()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    if (!tieneDerechos(DERECHOS_REABRIR, u"Usted no esta autorizado a re-abrir folios"_s))
        return;
    const std::optional<int> mesero = m_pantalla.mesero ? m_pantalla.mesero() : std::nullopt;
    if (!mesero) {
        m_services.messages->information(u"Seleccione el mesero"_s);
        if (m_pantalla.enfocaMesero)
            m_pantalla.enfocaMesero();
        return;
    }
    QString orden;
    // A failure (a lock still held after the retries) was said already: nothing more to say.
    if (!EjecutaAccion(m_services, u"No se pudo re-abrir el folio "_s + QString::number(*folio),
            [&] { orden = ReabreFolio(m_datos, *folio, *mesero); })) {
        refresca();
        return;
    }
    if (orden.isEmpty())
        m_services.messages->information(MensajeFolioCobrado(*folio));
    else if (m_pantalla.ordenAgregada)
        m_pantalla.ordenAgregada(*folio, orden);
    refresca();
}

void TFVtascobro::imprimeTicket()
{
    const int folio = folioActual();
    if (folio == 0)
        return;
    const TicketCliente variante = m_datos.lado() == DatosMesas::Lado::Bar ? TicketCliente::PrecuentaPorCobrarBar
                                                                           : TicketCliente::PrecuentaPorCobrar;
    if (!HayImpresoraTicket(m_services, TICKET_CLIENTE))
        return;
    if (EjecutaAccion(m_services, u"No se pudo preparar el ticket del folio "_s + QString::number(folio), [&] {
            m_datos.General.close();
            m_datos.General.open();
            m_datos.Datos.close();
            m_datos.Datos.open();
            ConstruyeTicketCliente(m_services, variante, folio, m_datos.General, m_datos.Datos);
        }))
        ImprimeTicket(m_services, TICKET_CLIENTE, m_datos.General, &m_datos.Datos, this);
}

// The join dialog.

TFJuntavta::TFJuntavta(QWidget *parent, DatosMesas &datos, int destino)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_destino(destino)
    , m_vista(vistaVentas(this, datos, DatosMesas::Ventas::Otras, false))
{
    setObjectName(datos.lado() == DatosMesas::Lado::Bar ? u"FJuntavtabar"_s : u"FJuntavta"_s);
    setWindowTitle(u"Ventas x cobrar [Juntar ventas]"_s);
    m_vista->setObjectName(u"vistaCandidatos"_s);
    m_vista->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(u"Folio"_s, this));
    auto *folio = new QLabel(QString::number(destino), this);
    folio->setObjectName(u"folioDestino"_s);
    arriba->addWidget(folio);
    arriba->addStretch(1);
    auto *relee = new QPushButton(u"Actualizar"_s, this);
    relee->setAutoDefault(false);
    arriba->addWidget(relee);
    auto *juntar = new QPushButton(u"&Juntar"_s, this);
    juntar->setObjectName(u"juntarButton"_s);
    juntar->setDefault(true);
    auto *cancelar = new QPushButton(u"&Cancelar"_s, this);
    cancelar->setAutoDefault(false);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(juntar);
    abajo->addWidget(cancelar);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(arriba);
    caja->addWidget(m_vista, 1);
    caja->addLayout(abajo);
    connect(relee, &QPushButton::clicked, this, &TFJuntavta::relee);
    connect(juntar, &QPushButton::clicked, this, &TFJuntavta::juntar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(600, 360);
}

TFJuntavta::~TFJuntavta() = default;

bool TFJuntavta::junta(QWidget *parent, DatosMesas &datos, int destino)
{
    const Services &services = datos.services();
    bool vacia = true;
    if (!EjecutaAccion(services, u"No se pudieron leer las ventas para juntar"_s, [&] {
            Fb::Dataset &otras = datos.QryVentas4;
            otras.close();
            otras.setParam(u"O_Folio"_s, destino);
            otras.open();
            vacia = otras.isEmpty();
        }))
        return false;
    bool juntada = false;
    if (vacia) {
        services.messages->information(u"No existen ventas disponibles para juntar"_s);
    } else {
        TFJuntavta dialogo(parent, datos, destino);
        dialogo.exec();
        juntada = dialogo.juntada();
    }
    datos.QryVentas4.close();
    return juntada;
}

void TFJuntavta::relee()
{
    bool vacia = false;
    EjecutaAccion(m_services, u"No se pudieron leer las ventas para juntar"_s, [&] {
        ReconsultaPosiciona(m_datos.QryVentas4);
        vacia = m_datos.QryVentas4.isEmpty();
    });
    if (vacia) {
        m_services.messages->information(u"No existen ventas para juntar"_s);
        reject();
    }
}

void TFJuntavta::juntar()
{
    std::vector<int> folios;
    const Fb::Dataset &otras = m_datos.QryVentas4;
    for (const QModelIndex &fila : m_vista->selectionModel()->selectedRows()) {
        if (fila.row() < otras.recordCount())
            folios.push_back(static_cast<int>(otras.valueAt(fila.row(), u"FOLIO"_s).toInt()));
    }
    if (folios.empty()) {
        m_services.messages->information(u"Seleccione al menos una venta"_s);
        m_vista->setFocus();
        return;
    }
    std::optional<JuntaHecha> hecho;
    if (!EjecutaAccion(m_services, u"No se pudieron juntar las ventas"_s,
            [&] { hecho = JuntaVentas(m_services, m_destino, folios); }))
        return;
    switch (hecho->resultado) {
    case ResultadoJunta::Juntada:
        m_juntada = true;
        accept();
        return;
    case ResultadoJunta::DestinoCambiado:
        m_services.messages->information(MensajeFolioCobrado(m_destino));
        reject();
        return;
    case ResultadoJunta::VentaCambiada:
        // Nothing was joined: the list without the sale another station took.
        m_services.messages->information(MensajeFolioCobrado(hecho->folioRechazado));
        relee();
        return;
    case ResultadoJunta::SinSeleccion: m_services.messages->information(u"Seleccione al menos una venta"_s); return;
    }
}
