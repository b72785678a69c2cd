/*
 * Shows the cuts as a master list whose current row drives everything below it. When QryCortes
 * moves or resets, cargaDetalle rereads the four sets tied to that cut. One of them, QryCortes_Z2,
 * is in turn the master of the withdrawal lines read by cargaLineasRetiro. m_corteCargado and
 * m_retiroCargado hold the keys last loaded, so repeated signals for one row cost no query, and
 * recarga clears both to force a fresh read. For printing, TFImpcortes calls back into
 * llenaDatosTicket and then sends General with the payment sums to the ticket.
 */
#include "tables/caja/ui/cortescaja.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/acciones/ui/ejecutaaccion.h"
#include "core/principal/caja.h"
#include "core/rutinas/rutinas.h"
#include "platform/fb/connection.h"
#include "platform/fb/tablemodel.h"
#include "platform/ui/messageservice.h"
#include "tables/caja/ui/ayudascaja.h"
#include "tables/caja/ui/corte.h"
#include "tables/caja/ui/dinero.h"
#include "tables/caja/ui/retiro.h"
#include "tables/caja/serviciocaja.h"
#include "tables/ticket/ui/imprimeticket.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Qt::Alignment DERECHA = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// The sets are split over two connections: cuts, sales and withdrawals read from datosFIB, the
// name lists from cataFIB. Since one query cannot join across them here, the views look names up
// in the catalog sets.
TFCortescaja::TFCortescaja(QWidget *parent, const Services &services)
    : QWidget(parent)
    , QryCortes(*services.datosFIB, this)
    , QryFp_Cortes(*services.datosFIB, this)
    , QryVentas3(*services.datosFIB, this)
    , QryCortes_Z2(*services.datosFIB, this)
    , QryFp_Cortes_Z(*services.datosFIB, this)
    , QryFp_Ventas(*services.datosFIB, this)
    , QryCajeros(*services.cataFIB, this)
    , QryMeseros(*services.cataFIB, this)
    , QryFormas_Pago(*services.cataFIB, this)
    , General(CamposGeneralCaja(), this)
    , m_services(services)
    , m_pestanas(new QTabWidget(this))
{
    setWindowTitle(u"Cortes de caja"_s);
    QryCortes.setSelectSql(u"Select * From CORTES Order By Fecha_Hora Desc"_s);
    QryFp_Cortes.setSelectSql(u"Select * From FP_CORTES Where Fecha_Hora = :O_Fecha_Hora Order By Fp"_s);
    QryVentas3.setSelectSql(u"Select FOLIO, FEC_HORA, MESA, ORDEN, MESERO, TOTAL, DTOS, PROPINA From Ventas "
                            u"Where Fecha_Hora = :O_Fecha_Hora Order By Folio Desc"_s);
    QryCortes_Z2.setSelectSql(u"Select * From CORTES_Z Where Fecha_Hora = :O_Fecha_Hora Order By Fecha_Hora_Z Desc"_s);
    QryFp_Cortes_Z.setSelectSql(u"Select * From FP_CORTES_Z Where Fecha_Hora = :O_Fecha_Hora "
                                u"And Fecha_Hora_Z = :O_Fecha_Hora_Z Order By Fp"_s);
    // One row per payment form over all the sales of the cut: two sales paying 100.00 and 50.50 in
    // the same form give a single line of 150.50. The cast fixes the sum at two decimals.
    QryFp_Ventas.setSelectSql(
        u"Select F.FP, cast(sum(F.IMPORTE) as decimal(18,2)) Importe From Fp_Ventas F, Ventas V "
        u"Where V.Folio = F.Folio And V.Fecha_Hora = :O_Fecha_Hora Group By F.Fp Order By F.Fp"_s);
    QryCajeros.setSelectSql(u"Select CLAVE, NOMBRE From Cajeros"_s);
    QryMeseros.setSelectSql(u"Select CLAVE, NOMBRE From Meseros"_s);
    QryFormas_Pago.setSelectSql(u"Select CLAVE, FORMA_DE_PAGO From Formas_Pago"_s);
    // The cut ticket's lines name each form (the forms live in the other database).
    QryFp_Ventas.addLookup({ u"FORMA_DE_PAGO"_s, &QryFormas_Pago, u"FP"_s, u"CLAVE"_s, u"FORMA_DE_PAGO"_s });

    const auto dinero = FormatoDinero(services);
    // These three run for each cell shown and read the catalog sets in memory, so a renamed
    // cashier, waiter or form shows up once recarga has reopened those sets.
    const auto cajero = [this](const Fb::Value &v) { return NombreEnLista(QryCajeros, u"NOMBRE"_s, v); };
    const auto mesero = [this](const Fb::Value &v) { return NombreEnLista(QryMeseros, u"NOMBRE"_s, v); };
    const auto forma = [this](const Fb::Value &v) { return NombreEnLista(QryFormas_Pago, u"FORMA_DE_PAGO"_s, v); };
    // A null percentage leaves the cell blank instead of showing zero. Otherwise it is rounded
    // half up to two decimals, so 12.345 is shown as 12.35 with the sign after it.
    const auto porcentaje = [](const Fb::Value &v) {
        return v.isNull() ? QString() : v.toDecimal().rescaled(2, Fb::Rounding::HalfUp).toString() + u" %"_s;
    };

    m_vistaCortes = VistaListaRefrescada(this, &QryCortes,
        { { u"FECHA_HORA"_s, u"Fecha/Hora"_s, FormatoFecha(u"dd/MM/yyyy HH:mm:ss"_s) },
            { u"INICIAL"_s, u"Fondo Inicial"_s, dinero, DERECHA },
            { u"VENDIDO"_s, u"Total Vendido (+)"_s, dinero, DERECHA },
            { u"PROPINAS"_s, u"Propinas (+)"_s, dinero, DERECHA }, { u"GASTOS"_s, u"Gastos (-)"_s, dinero, DERECHA },
            { u"INGRESO"_s, u"Ingresos (+)"_s, dinero, DERECHA }, { u"TOTAL"_s, u"Total (=)"_s, dinero, DERECHA },
            { u"CONTEO"_s, u"Conteo"_s, dinero, DERECHA }, { u"CORTES_Z"_s, u"Retiros De Dinero"_s, dinero, DERECHA },
            { u"SALDO"_s, u"Saldo"_s, dinero, DERECHA }, { u"TOT_FOLIOS"_s, u"Total De Folios"_s, {}, DERECHA },
            { u"DTOS"_s, u"Descuentos"_s, dinero, DERECHA }, { u"PORC_DTOS"_s, u"% Descuentos"_s, porcentaje, DERECHA },
            { u"CAJERO"_s, u"Cajero"_s, cajero } },
        services);

    // "Folios De Venta" with its search.
    auto *folios = new QWidget(m_pestanas);
    auto *buscar = new QPushButton(u"Buscar"_s, folios);
    auto *cajaFolios = new QVBoxLayout(folios);
    auto *barraFolios = new QHBoxLayout;
    barraFolios->addWidget(buscar);
    barraFolios->addStretch(1);
    cajaFolios->addLayout(barraFolios);
    cajaFolios->addWidget(VistaListaRefrescada(folios, &QryVentas3,
        { { u"FOLIO"_s, u"Folio"_s, {}, DERECHA },
            { u"FEC_HORA"_s, u"Fecha/Hora"_s, FormatoFecha(u"dd/MM/yyyy HH:mm"_s) },
            { u"MESA"_s, u"Mesa"_s, {}, DERECHA }, { u"ORDEN"_s, u"Orden"_s },
            { u"TOTAL"_s, u"Total"_s, dinero, DERECHA }, { u"DTOS"_s, u"Descuentos"_s, dinero, DERECHA },
            { u"PROPINA"_s, u"Propina"_s, dinero, DERECHA }, { u"MESERO"_s, u"Mesero"_s, mesero } },
        services));
    connect(buscar, &QPushButton::clicked, this, &TFCortescaja::buscaFolio);
    m_pestanas->addTab(folios, u"Folios De Venta"_s);

    m_pestanas->addTab(VistaListaRefrescada(m_pestanas, &QryFp_Cortes,
                           { { u"FP"_s, u"Forma De Pago"_s, forma }, { u"IMPORTE"_s, u"Importe"_s, dinero, DERECHA },
                               { u"OBS"_s, u"Observaciones"_s } },
                           services),
        u"Formas De Pago"_s);

    auto *retiros = new QSplitter(Qt::Vertical, m_pestanas);
    retiros->addWidget(VistaListaRefrescada(retiros, &QryCortes_Z2,
        { { u"FECHA_HORA_Z"_s, u"Fecha/Hora"_s, FormatoFecha(u"dd/MM/yyyy HH:mm:ss"_s) },
            { u"TOTAL"_s, u"Total"_s, dinero, DERECHA } },
        services));
    retiros->addWidget(VistaListaRefrescada(retiros, &QryFp_Cortes_Z,
        { { u"FP"_s, u"Forma De Pago"_s, forma }, { u"IMPORTE"_s, u"Importe"_s, dinero, DERECHA },
            { u"OBS"_s, u"Observaciones"_s } },
        services));
    m_pestanas->addTab(retiros, u"Retiro De Dinero"_s);

    m_pestanas->addTab(
        VistaListaRefrescada(m_pestanas, &QryFp_Ventas,
            { { u"FP"_s, u"Forma De Pago"_s, forma }, { u"IMPORTE"_s, u"Importe"_s, dinero, DERECHA } }, services),
        u"Formas De Pago (Ventas)"_s);

    auto *barra = new QHBoxLayout;
    // Caption and handler are paired here, and the buttons are laid out in this order. A new
    // action needs only another pair, but the fixed position used for "Actualizar" below counts on
    // "Corte" staying first.
    const std::pair<QString, void (TFCortescaja::*)()> acciones[]
        = { { u"Corte"_s, &TFCortescaja::corte }, { u"Imprimir"_s, &TFCortescaja::imprime },
              { u"Retiro de dinero"_s, &TFCortescaja::retiro }, { u"Dinero en caja"_s, &TFCortescaja::dinero } };
    for (const auto &[texto, accion] : acciones) {
        auto *b = new QPushButton(texto, this);
        connect(b, &QPushButton::clicked, this, accion);
        barra->addWidget(b);
    }
    auto *actualiza = new QPushButton(u"Actualizar"_s, this);
    connect(actualiza, &QPushButton::clicked, this, [this] { recarga(); });
    // Position 1 is the second place, so the bar reads Corte, Actualizar, Imprimir, Retiro de
    // dinero, Dinero en caja.
    barra->insertWidget(1, actualiza);
    barra->addStretch(1);

    auto *partes = new QSplitter(Qt::Vertical, this);
    partes->addWidget(m_vistaCortes);
    partes->addWidget(m_pestanas);
    auto *caja = new QVBoxLayout(this);
    caja->addLayout(barra);
    caja->addWidget(partes, 1);

    // Both signals are needed: currentChanged follows the user from row to row, reset covers a
    // list that was read again. When both arrive for the same row, the key comparison in the
    // handlers drops the second.
    connect(&QryCortes, &Fb::RecordSet::currentChanged, this, &TFCortescaja::cargaDetalle);
    connect(&QryCortes, &Fb::RecordSet::reset, this, &TFCortescaja::cargaDetalle);
    connect(&QryCortes_Z2, &Fb::RecordSet::currentChanged, this, &TFCortescaja::cargaLineasRetiro);
    connect(&QryCortes_Z2, &Fb::RecordSet::reset, this, &TFCortescaja::cargaLineasRetiro);

    General.open();
    // The name lists open before the cuts, so that cashier names can already be found when the
    // first rows are drawn.
    EjecutaAccion(
        m_services, u"No se pudieron leer los cortes de caja"_s,
        [this] {
            QryCajeros.open();
            QryMeseros.open();
            QryFormas_Pago.open();
            QryCortes.open();
        },
        [this] { recarga(); });
}

// Members are destroyed after this body, in reverse order of declaration, so the detail sets are
// gone before QryCortes is. QObject would drop the connections only later still, and a signal sent
// in between would run cargaDetalle on destroyed sets.
TFCortescaja::~TFCortescaja()
{
    // The details follow the master: no reloads while the sets go.
    disconnect(&QryCortes, nullptr, this, nullptr);
    disconnect(&QryCortes_Z2, nullptr, this, nullptr);
}

// Loads the details of the current cut. The key stays empty when the list is closed, has no rows
// or has no current row.
void TFCortescaja::cargaDetalle()
{
    std::optional<QDateTime> llave;
    if (QryCortes.isOpen() && !QryCortes.isEmpty() && QryCortes.recNo() >= 0)
        llave = QryCortes.value(u"FECHA_HORA"_s).toDateTime();
    // Two empty keys compare equal, so a list without cuts is also loaded just once. QryVentas3
    // being open is the sign that the details were read; recarga closes it to get past this test.
    if (llave == m_corteCargado && QryVentas3.isOpen())
        return;
    // Has to be set before QryCortes_Z2 opens below, because cargaLineasRetiro takes the cut's key
    // from this member and not from QryCortes.
    m_corteCargado = llave;
    // Without cuts the details look for a moment no cut has.
    const Fb::Value clave = llave ? Fb::Value(*llave) : Fb::Value(QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));
    EjecutaAccion(m_services, u"No se pudo leer el detalle del corte"_s, [&] {
        // All four sets are closed and given the new key before the first one opens, so no old
        // detail stays open beside the new cut's. QryCortes_Z2 opens last, when the cut's other
        // details are already in place.
        for (Fb::Dataset *d : { &QryFp_Cortes, &QryVentas3, &QryFp_Ventas, &QryCortes_Z2 }) {
            d->close();
            d->setParam(u"O_Fecha_Hora"_s, clave);
        }
        m_retiroCargado.reset();
        QryFp_Cortes.open();
        QryVentas3.open();
        QryFp_Ventas.open();
        QryCortes_Z2.open();
    });
}

// Second level of the chain: the lines belong to a cut and to one withdrawal within it, so both
// keys are bound. Whichever is missing is replaced by the year 1900, which lets the query run and
// leaves the grid empty.
void TFCortescaja::cargaLineasRetiro()
{
    std::optional<QDateTime> llave;
    if (QryCortes_Z2.isOpen() && !QryCortes_Z2.isEmpty() && QryCortes_Z2.recNo() >= 0)
        llave = QryCortes_Z2.value(u"FECHA_HORA_Z"_s).toDateTime();
    if (llave == m_retiroCargado && QryFp_Cortes_Z.isOpen())
        return;
    m_retiroCargado = llave;
    const QDateTime nada(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    EjecutaAccion(m_services, u"No se pudo leer el retiro de dinero"_s, [&] {
        QryFp_Cortes_Z.close();
        QryFp_Cortes_Z.setParam(u"O_Fecha_Hora"_s, m_corteCargado ? Fb::Value(*m_corteCargado) : Fb::Value(nada));
        QryFp_Cortes_Z.setParam(u"O_Fecha_Hora_Z"_s, llave ? Fb::Value(*llave) : Fb::Value(nada));
        QryFp_Cortes_Z.open();
    });
}

// The key to return to is settled first, since the next steps erase it. With cut B current and no
// argument, B is remembered, the marks are cleared, the list is read again, B is located and its
// details are reread even though the key has not changed.
void TFCortescaja::recarga(std::optional<QDateTime> llave)
{
    if (!llave)
        llave = m_corteCargado;
    m_corteCargado.reset();
    m_retiroCargado.reset();
    EjecutaAccion(m_services, u"No se pudieron leer los cortes de caja"_s, [&] {
        QryCajeros.reopen();
        QryMeseros.reopen();
        QryFormas_Pago.reopen();
        // Clearing m_corteCargado is not enough when there are no cuts, as the empty mark would
        // equal the empty key. A closed QryVentas3 makes cargaDetalle read in that case too.
        QryVentas3.close();
        QryCortes.reopen();
        if (llave)
            QryCortes.locate(u"FECHA_HORA"_s, { Fb::Value(*llave) });
        // Called directly in case the cursor ended on the right row without a signal. If a signal
        // has already loaded this cut, the call returns at once.
        cargaDetalle();
    });
}

// Returns false both for a closed drawer and for a failed read, but the "closed" message is given
// only when the state was really read.
bool TFCortescaja::cajaAbierta()
{
    std::optional<bool> abierta;
    if (!EjecutaAccion(
            m_services, u"No se pudo leer el estado de la caja"_s, [&] { abierta = CajaAbierta(*m_services.cataFIB); }))
        return false;
    if (abierta != true)
        m_services.messages->information(MensajeCajaCerrada());
    return abierta == true;
}

// Does not call cajaAbierta, because TFCorte::abre makes that check itself. A finished cut returns
// its key and becomes the current row; without one the key is empty and the list stays where it
// was.
void TFCortescaja::corte()
{
    const std::optional<QDateTime> hecho = TFCorte::abre(this, m_services);
    recarga(hecho);
}

// The list is read again however the dialog ends, so a cancelled withdrawal costs a reread and
// nothing else.
void TFCortescaja::retiro()
{
    if (!cajaAbierta())
        return;
    TFRetiro dialogo(this, m_services, OrigenCaja::CortesCaja);
    dialogo.exec();
    recarga();
}

// No recarga afterwards: the dialog reads and prints the statement and leaves the cuts as they
// were.
void TFCortescaja::dinero()
{
    if (!cajaAbierta())
        return;
    TFDinero dialogo(this, m_services, OrigenCaja::CortesCaja);
    dialogo.exec();
}

// This guard also serves llenaDatosTicket, which reads the current row without checking that there
// is one.
void TFCortescaja::imprime()
{
    if (!QryCortes.isOpen() || QryCortes.isEmpty())
        return;
    TFImpcortes dialogo(this, m_services);
    dialogo.exec();
}

// The search is given QryVentas3, which holds only the sales of the current cut, so a folio of
// another cut is not among its rows.
void TFCortescaja::buscaFolio()
{
    BuscaFolioEn(m_services, QryVentas3, u"Folios de venta [Buscar]"_s, u"Introduzca el folio a buscar"_s);
}

// Needs a current cut, which imprime has checked before opening the dialog.
void TFCortescaja::llenaDatosTicket(bool impFp)
{
    const QDateTime llave = QryCortes.value(u"FECHA_HORA"_s).toDateTime();
    LlenaGeneralCorte(General, *m_services.datosFIB, llave,
        NombreEnLista(QryCajeros, u"NOMBRE"_s, QryCortes.value(u"CAJERO"_s)), impFp);
    // General has just been filled from the current row, and the ticket's lines must come from the
    // same cut. An empty mark also counts as different and leads to a read.
    if (m_corteCargado != llave)
        cargaDetalle();
}

// Keeps a pointer to the cuts window, which is also its parent, and prints from that window's
// sets; it holds no cut data of its own.
TFImpcortes::TFImpcortes(TFCortescaja *cortes, const Services &services)
    : QDialog(cortes)
    , m_cortes(cortes)
    , m_services(services)
    , m_formasPago(new QCheckBox(u"Imprimir Formas De Pago (Ventas)"_s, this))
    , m_detalleRetiro(new QCheckBox(u"Imprimir Detalle De Retiro De Dinero"_s, this))
{
    setWindowTitle(u"Cortes De Caja [Imprimir]"_s);
    auto *imprimir = new QPushButton(u"&Imprimir"_s, this);
    imprimir->setDefault(true);
    auto *caja = new QVBoxLayout(this);
    caja->addWidget(m_formasPago);
    caja->addWidget(m_detalleRetiro);
    caja->addWidget(imprimir, 0, Qt::AlignRight);
    connect(imprimir, &QPushButton::clicked, this, &TFImpcortes::imprime);
}

TFImpcortes::~TFImpcortes() = default;

// The printer is checked before any data is read. If preparing the ticket fails, nothing is
// printed and the dialog stays open for another try.
void TFImpcortes::imprime()
{
    if (!HayImpresoraTicket(m_services, TICKET_CORTE))
        return;
    if (EjecutaAccion(m_services, u"No se pudo preparar el ticket del corte"_s,
            [this] { m_cortes->llenaDatosTicket(m_formasPago->isChecked()); })) {
        // The payment lines are passed whether or not the box is ticked; the choice has already
        // gone to LlenaGeneralCorte as impFp.
        ImprimeTicket(m_services, TICKET_CORTE, m_cortes->General, &m_cortes->QryFp_Ventas, window());
        accept();
    }
}
