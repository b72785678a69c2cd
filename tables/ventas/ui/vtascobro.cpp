/*
 * Shows the sales waiting to be charged and runs the cashier's actions on the selected one. The
 * grid and the actions share one dataset, QryVentas2: muestra opens it before the dialog exists
 * and closes it after the dialog is gone, and its current record decides which sale an action
 * works on. Actions that change a sale first pass through venta, which asks the database again,
 * then check rights where needed, call the dialog or function that does the work, and reload
 * through refresca. When a reload finds no sales left, the dialog closes itself.
 */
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
#include "tables/ventas/ui/juntavta.h"
#include "tables/ventas/ventas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;
// tieneDerechos reads entries 0 and 1 of such a list, so a list of rights needs at least two.
const QStringList DERECHOS_REABRIR { u"Especiales"_s, u"Re-Abrir Folios"_s };

} // namespace

// Builds the column list in display order and hands it to VistaLista over the live dataset. The
// grid refers to that dataset and to `datos`, so both must outlive the returned view.
QTableView *VistaVentas(QWidget *parent, DatosMesas &datos, DatosMesas::Ventas lista, bool personas)
{
    const Services &services = datos.services();
    Fb::Dataset &registros = datos.ventas(lista);
    const auto dinero = FormatoDinero(services);
    // The "Total" formatter runs long after this function returned, so it captures this pointer by
    // value instead of the reference parameter.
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
            // The column is bound to FOLIO only to obtain the key; the amount shown comes from
            // Tot. With TOTAL 100 and PROPINA 15, the cell shows 115 in money format. A null folio
            // becomes 0, and a folio that tieneVenta does not find in this list gives an empty
            // cell.
            const int f = static_cast<int>(folio.toIntOr(0));
            return d->tieneVenta(f, lista) ? dinero(Fb::Value(d->Tot(f, lista))) : QString();
        },
        DERECHA });
    QTableView *vista = VistaLista(parent, &registros, std::move(columnas), services);
    RefrescaAlTocar(vista, &registros, services);
    return vista;
}

// The default approval asks for a supervisor through AutorizaUsuario with this dialog as parent;
// setAutorizacion can replace it later.
TFVtascobro::TFVtascobro(QWidget *parent, DatosMesas &datos, PantallaVentas pantalla)
    : QDialog(parent)
    , m_datos(datos)
    , m_services(datos.services())
    , m_pantalla(std::move(pantalla))
    , m_autoriza(
          [this](const QStringList &derechos) { return AutorizaUsuario(m_services, derechos, this).has_value(); })
    , m_vista(VistaVentas(this, datos, DatosMesas::Ventas::PorCobrar, true))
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
        // In a QDialog push buttons are auto-default, so Enter could press one of them, such as
        // "Cobrar", without a click.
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
    // Starts true, but the value counts only after a successful read: a failed one returns before
    // it is looked at.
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
        // The inner scope destroys the dialog and its grid before the dataset under them is
        // closed.
        TFVtascobro dialogo(parent, datos, std::move(pantalla));
        dialogo.exec();
    }
    datos.QryVentas2.close();
}

int TFVtascobro::folioActual() const
{
    // 0 stands for "no current sale": dataset closed, empty, without a current record, or with a
    // null FOLIO. Callers test for 0 before doing anything.
    const Fb::Dataset &ventas = m_datos.QryVentas2;
    if (!ventas.isOpen() || ventas.isEmpty() || ventas.recNo() < 0)
        return 0;
    return static_cast<int>(ventas.value(u"FOLIO"_s).toIntOr(0));
}

void TFVtascobro::refresca()
{
    // Starts false, so a failed read leaves the dialog open instead of being taken for an empty
    // list.
    bool vacia = false;
    EjecutaAccion(m_services, u"No se pudieron leer las ventas por cobrar"_s, [&] {
        Fb::Dataset &ventas = m_datos.QryVentas2;
        if (ventas.isEditing())
            ventas.cancel();
        // QryVentas2 belongs to the shared DatosMesas and may hold another select by now; it is
        // closed before the text changes and then opened anew below instead of requeried.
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
        // Ends the modal exec in muestra, which then closes the dataset.
        reject();
    }
}

// The grid may be out of date, so the test is a query for a VENTAS row with this folio and FLG 1.
// A failed query gives nullopt with no refresh; a sale that no longer matches gives the message
// and a refresh, which may close the dialog. Callers must therefore return at once on nullopt.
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
    // The user's own rights tree comes first and must grant both entries; having just one leads to
    // the approval prompt, as does a missing tree. The refusal message appears only when neither
    // way succeeds.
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
    // Reloads whatever the outcome, because the charge dialog's result is not used here.
    refresca();
}

void TFVtascobro::aplicaDescuento()
{
    const std::optional<int> folio = venta();
    if (!folio)
        return;
    // The constructor fills m_autoriza, so PuedeAplicarDescuento is reached only after
    // setAutorizacion received an empty function.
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
    // A screen that gave no `mesero` callback is treated like one with no waiter chosen: nothing
    // is written.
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
    // An empty order name means ReabreFolio did not re-open the sale, so the user is told it was
    // charged. Otherwise the screen gets the new order before the reload, which may close this
    // dialog if that was the last sale.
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
    // Checked before the datasets are touched, so without a ticket printer nothing is prepared.
    if (!HayImpresoraTicket(m_services, TICKET_CLIENTE))
        return;
    if (EjecutaAccion(m_services, u"No se pudo preparar el ticket del folio "_s + QString::number(folio), [&] {
            // General and Datos are shared through DatosMesas, so both are reopened before the
            // ticket is built in them. Printing reads the same two datasets and happens only if
            // the whole preparation succeeded.
            m_datos.General.close();
            m_datos.General.open();
            m_datos.Datos.close();
            m_datos.Datos.open();
            ConstruyeTicketCliente(m_services, variante, folio, m_datos.General, m_datos.Datos);
        }))
        ImprimeTicket(m_services, TICKET_CLIENTE, m_datos.General, &m_datos.Datos, this);
}
