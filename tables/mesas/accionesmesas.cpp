/*
 * Decides what a click on a billiard or bar table finds and turns table sales from free to open,
 * to closed or to a named order. Rows of open sales are sorted into billiard tables, bar tables
 * and orders; a click looks its table up there and then reads the sale again, since that snapshot
 * may be old. The writes trust neither: they repeat their conditions inside the database, and a
 * sale that no longer fits gives an unsuccessful result. An open sale has FLG 0, and a blank ORDEN
 * is what separates a table's sale from an order.
 */
#include "tables/mesas/accionesmesas.h"

#include <QLoggingCategory>

#include "core/principal/caja.h"
#include "core/ventas/lineasventa.h"
#include "core/derechos/rightstree.h"
#include "platform/fb/connection.h"
#include "platform/fb/recordset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "core/rutinas/rutinas.h"
#include "platform/text/moneyformat.h"
#include "tables/mesas/movimesas.h"
#include "tables/tiempo/serviciotiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The conditions repeat what makes a sale a running billiard table, so a sale closed or turned
// into an order meanwhile yields no row. With Lock holds the row until the transaction ends, so
// two stations cannot both price and close it.
const QString SQL_VENTA_BLOQUEADA = u"Select FEC_HORA, FECHA_HORA From Ventas Where Folio = :F And Flg = 0 "
                                    u"And Mesa = :M And Mesa_Zorvel = 'S' And (Orden Is Null Or Trim(Orden) = '') "
                                    u"With Lock"_s;

/// Locks the running sale `folio` of table `mesa`, prices its time up to now and writes the time
/// line; `cambio` (its parameters `parametros`, :F the folio) then turns the sale into what the
/// action makes of it. One transaction.
CierreTiempo CierraConLinea(const Services &services, ServicioTiempo &tiempo, int folio, int mesa, QChar tipo,
    const QString &cambio, const Fb::Params &parametros)
{
    // Start, end and price are all obtained inside the lambda, so a repeated run works from fresh
    // values instead of those of an earlier attempt.
    return ReintentaBloqueo([&]() -> CierreTiempo {
        Fb::Transaction t(*services.datosFIB);
        const Fb::RowSet filas = t.select(SQL_VENTA_BLOQUEADA, { { u"F"_s, folio }, { u"M"_s, mesa } });
        if (filas.isEmpty())
            return {};
        CierreTiempo cierre;
        cierre.fecHora = filas.value(0, u"FEC_HORA"_s).toDateTime();
        const QDateTime fechaHora = filas.value(0, u"FECHA_HORA"_s).toDateTime();
        cierre.fin = services.clock->now();
        const ResultadoTiempo r = tiempo.CalculaTiempo(tipo, mesa, cierre.fecHora, fechaHora);
        (void)tiempo.InsertaLineaTiempo(
            { folio, tipo, r.horas, r.minutosHora, r.precio, r.importe, cierre.fecHora, cierre.fin }, &t);
        // The condition is appended here, so `cambio` must be an Update without a Where. Unless
        // exactly one row changes, the return comes before the commit and the time line written in
        // this transaction is not committed either.
        if (t.execute(cambio + u" Where Folio = :F And Flg = 0"_s, parametros) != 1)
            return {};
        t.commit();
        // Set after the commit, so a caller that sees `hecho` knows both the time line and the
        // change of the sale are stored.
        cierre.hecho = true;
        return cierre;
    });
}

} // namespace

// The user needs the group "Especiales" as well as the right itself; without a rights tree the
// answer is no.
bool TieneDerechoMesas(const Services &services, const QString &derecho)
{
    return services.treeUsu != nullptr && TieneAcceso(*services.treeUsu, u"Especiales"_s)
        && TieneAcceso(*services.treeUsu, derecho);
}

// Returns the first sale of the table, or null when it has none, which callers take as a free
// table. The pointer goes into `mesas`, so it must not outlive this object or a change of that
// vector.
const VentaAbierta *VentasPantalla::mesa(int numero) const
{
    for (const VentaAbierta &v : mesas) {
        if (v.mesa == numero)
            return &v;
    }
    return nullptr;
}

const VentaAbierta *VentasPantalla::mesaBar(int numero) const
{
    for (const VentaAbierta &v : mesasBar) {
        if (v.mesa == numero)
            return &v;
    }
    return nullptr;
}

std::vector<VentaAbierta> VentasPantalla::ordenesDe(int mesero) const
{
    std::vector<VentaAbierta> suyas;
    for (const VentaAbierta &v : ordenes) {
        if (v.mesero == mesero)
            suyas.push_back(v);
    }
    return suyas;
}

// Sorts the rows by table number, name and side. A name wins over a table: a sale with MESA 5 and
// ORDEN "Juan" goes to the orders, so table 5 counts as free. A row with neither a table of 1 or
// more nor a name is dropped.
VentasPantalla LeeVentasPantalla(const Fb::RecordSet &ventas)
{
    VentasPantalla pantalla;
    for (int i = 0; i < ventas.recordCount(); ++i) {
        VentaAbierta v;
        v.folio = static_cast<int>(ventas.valueAt(i, u"FOLIO"_s).toInt());
        v.mesa = static_cast<int>(ventas.valueAt(i, u"MESA"_s).toIntOr(0));
        // Trimmed so that a name of blanks counts as none, the same rule as Trim(Orden) = '' in
        // the queries.
        v.orden = ventas.valueAt(i, u"ORDEN"_s).toString().trimmed();
        v.mesero = static_cast<int>(ventas.valueAt(i, u"MESERO"_s).toIntOr(0));
        v.mesaZorvel = ventas.valueAt(i, u"MESA_ZORVEL"_s).isFlagSet();
        v.fecHora = ventas.valueAt(i, u"FEC_HORA"_s).toDateTime();
        v.fechaHora = ventas.valueAt(i, u"FECHA_HORA"_s).toDateTime();
        v.total = ventas.valueAt(i, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        v.personas = static_cast<int>(ventas.valueAt(i, u"PERSONAS"_s).toIntOr(0));
        if (v.mesa >= 1 && v.orden.isEmpty() && v.mesaZorvel)
            pantalla.mesas.push_back(v);
        else if (v.mesa >= 1 && v.orden.isEmpty())
            pantalla.mesasBar.push_back(v);
        else if (!v.orden.isEmpty())
            pantalla.ordenes.push_back(v);
    }
    return pantalla;
}

namespace {
// Falls back to two decimals when the configured values are absent.
QString textoImporte(const Services &services, const Fb::Decimal &valor)
{
    return FormatoImporte(valor, services.values ? services.values->gNumDecimales : 2, Text::LocaleFormat::system());
}
} // namespace

// Builds the menu caption with the minutes padded to two digits: 1 hour and 5 minutes read 1:05,
// and an amount of 50 with products of 30 gives a TOTAL of 80.
QString TextoCerrarTiempo(
    const Services &services, std::int64_t horas, int minutos, const Fb::Decimal &importe, const Fb::Decimal &productos)
{
    return u"Cerrar Tiempo (Tiempo "_s + QString::number(horas) + u':' + u"%1"_s.arg(minutos, 2, 10, QChar(u'0'))
        + u", Importe "_s + textoImporte(services, importe) + u", Productos "_s + textoImporte(services, productos)
        + u", TOTAL: "_s + textoImporte(services, importe + productos) + u')';
}

ClicMesa ProcesaClicMesa(
    const Services &services, ServicioTiempo &tiempo, const VentasPantalla &ventas, int mesa, bool mostrabaCorriendo)
{
    ClicMesa clic;
    clic.tipo = tiempo.TipoMesa(mesa);
    const bool derecho = TieneDerechoMesas(services, QString::fromUtf16(DERECHO_ABRIR_CERRAR_MESAS));
    const VentaAbierta *venta = ventas.mesa(mesa);
    // The picture shown is put right first: another station opened or closed the table.
    clic.reparada = mostrabaCorriendo != (venta != nullptr);
    if (venta == nullptr) {
        clic.resultado = ClicMesa::Resultado::Libre;
        clic.abrirTiempo = derecho;
        return clic;
    }
    clic.folio = venta->folio;
    const QDateTime ahora = services.clock->now();
    clic.fecHora = venta->fecHora;
    // An equal time is refused too: opened at 10:00:00 and clicked at 10:00:00 stops here. This
    // comes before the split below, so a clock that is behind writes no time lines.
    if (ahora <= venta->fecHora) {
        clic.resultado = ClicMesa::Resultado::RelojAtrasado;
        clic.mensaje = u"La fecha/hora de la PC no puede ser menor o igual a la fecha/hora ("_s
            + venta->fecHora.toString(u"dd/MM/yyyy hh:mm:ss"_s) + u") en que se abrio la mesa, verifique por favor"_s;
        return clic;
    }
    clic.resultado = ClicMesa::Resultado::Corriendo;
    // This may write to the sale, and it runs whatever the user's rights are; `derecho` decides
    // just whether closing is offered.
    clic.lineasCortadas = tiempo.CortaTiempoPendiente(venta->folio, mesa, clic.tipo);
    // The split moved FEC_HORA and added lines: the preview prices what is left and the lines.
    const Fb::RowSet actual = services.datosFIB->select(
        u"Select FEC_HORA, FECHA_HORA, TOTAL From Ventas Where Folio = :F And Flg = 0"_s, { { u"F"_s, venta->folio } });
    if (actual.isEmpty()) {
        // Closed or moved by another station since the list was read.
        clic.resultado = ClicMesa::Resultado::SinInformacion;
        clic.mensaje = u"No existe información de la mesa "_s + QString::number(mesa) + u", verifique por favor"_s;
        return clic;
    }
    const QDateTime fecHora = actual.value(0, u"FEC_HORA"_s).toDateTime();
    const QDateTime fechaHora = actual.value(0, u"FECHA_HORA"_s).toDateTime();
    const Fb::Decimal productos = actual.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
    // Replaces the start taken from the list, which is out of date once the split has moved it.
    clic.fecHora = fecHora;
    const ResultadoTiempo r = tiempo.CalculaTiempo(clic.tipo, mesa, fecHora, fechaHora);
    clic.textoCerrar = TextoCerrarTiempo(services, r.horas, r.minutosHora, r.importe, productos);
    clic.cerrarTiempo = derecho;
    return clic;
}

// The bar counterpart has no time to price and asks for no right: an open table can be closed as
// soon as its sale is confirmed, and the caption shows its total. A free table returns early with
// the plain caption.
ClicMesa ProcesaClicMesaBar(const Services &services, const VentasPantalla &ventas, int mesa, bool mostrabaOcupada)
{
    ClicMesa clic;
    clic.textoCerrar = u"Cerrar mesa"_s;
    const VentaAbierta *venta = ventas.mesaBar(mesa);
    clic.reparada = mostrabaOcupada != (venta != nullptr);
    if (venta == nullptr)
        return clic;
    clic.folio = venta->folio;
    clic.fecHora = venta->fecHora;
    const Fb::RowSet actual = services.datosFIB->select(
        u"Select TOTAL From Ventas Where Folio = :F And Flg = 0"_s, { { u"F"_s, venta->folio } });
    if (actual.isEmpty()) {
        clic.resultado = ClicMesa::Resultado::SinInformacion;
        clic.mensaje = u"No existe información de la mesa "_s + QString::number(mesa) + u", verifique por favor"_s;
        return clic;
    }
    clic.resultado = ClicMesa::Resultado::Corriendo;
    clic.textoCerrar = u"Cerrar mesa (TOTAL: "_s
        + textoImporte(services, actual.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0))) + u')';
    clic.cerrarTiempo = true;
    return clic;
}

namespace {

/// The opening of a billiard table (`personas` empty) or of a bar table: one transaction over
/// both databases, the cash row and the table's own lock held, then no open sale of that table
/// of that side, then the insert.
AperturaMesa AbreMesa(const Services &services, int mesa, std::optional<int> personas, const QDateTime &ahora)
{
    // The presence of `personas` picks the side, not its value, so 0 persons would still open a
    // bar table.
    const bool bar = personas.has_value();
    return ReintentaBloqueo([&]() -> AperturaMesa {
        // The sales' database first: BloqueaMesa writes on the transaction's first database.
        Fb::Transaction t(*services.datosFIB, *services.cataFIB);
        // The parameter row keeps the cash open until the sale is written (the cut holds it while
        // it closes the cash).
        const Fb::RowSet parametros
            = t.select(*services.cataFIB, u"Select CAJA_ABIERTA From Parametros Where Clave = '1' With Lock"_s);
        // A missing parameter row is treated like a closed cash.
        if (parametros.isEmpty() || !parametros.value(0, u"CAJA_ABIERTA"_s).isFlagSet())
            return { AperturaMesa::Resultado::CajaCerrada, 0 };
        // The table's own lock, as every move onto a table takes it: an opening and a transfer or
        // an assignment into the same free table exclude each other.
        BloqueaMesa(t, mesa);
        // The null test is needed because in SQL a comparison of NULL with 'S' is not true, and
        // such bar sales would go uncounted. The sides are counted apart: billiard table 5 and bar
        // table 5 can be open together.
        const QString lado = bar ? u"(Mesa_Zorvel Is Null Or Mesa_Zorvel <> 'S')"_s : u"Mesa_Zorvel = 'S'"_s;
        const std::int64_t abiertas = t.selectValue(*services.datosFIB,
                                           u"Select Count(*) From Ventas Where Flg = 0 And Mesa = :M And "_s + lado
                                               + u" And (Orden Is Null Or Trim(Orden) = '')"_s,
                                           { { u"M"_s, mesa } })
                                          .toInt();
        if (abiertas > 0)
            return { AperturaMesa::Resultado::YaCorriendo, 0 };
        // Requested after the checks, so a refused opening takes no folio.
        const int folio = static_cast<int>(services.datosFIB->nextValue(u"FOLIO_VTA"_s));
        if (bar) {
            t.execute(*services.datosFIB,
                u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, PERSONAS) "
                u"Values (:F, 0, :M, 'N', :H, :P)"_s,
                { { u"F"_s, folio }, { u"M"_s, mesa }, { u"H"_s, ahora }, { u"P"_s, *personas } });
        } else {
            // Both times start equal; splitting pending time later moves FEC_HORA. The bar insert
            // leaves FECHA_HORA out, as no time is charged there.
            t.execute(*services.datosFIB,
                u"Insert Into Ventas (FOLIO, FLG, MESA, MESA_ZORVEL, FEC_HORA, FECHA_HORA) "
                u"Values (:F, 0, :M, 'S', :H, :H)"_s,
                { { u"F"_s, folio }, { u"M"_s, mesa }, { u"H"_s, ahora } });
        }
        t.commit();
        return { AperturaMesa::Resultado::Abierta, folio };
    });
}

} // namespace

AperturaMesa AbreTiempoMesa(const Services &services, int mesa, const QDateTime &ahora)
{
    return AbreMesa(services, mesa, std::nullopt, ahora);
}

AperturaMesa AbreMesaBar(const Services &services, int mesa, int personas, const QDateTime &ahora)
{
    return AbreMesa(services, mesa, personas, ahora);
}

CierreTiempo CierraTiempoMesa(const Services &services, ServicioTiempo &tiempo, int folio, int mesa, QChar tipo)
{
    return CierraConLinea(services, tiempo, folio, mesa, tipo, u"Update Ventas Set FLG = 1"_s, { { u"F"_s, folio } });
}

// Leaves FLG at 0 and MESA as it is: the sale stays open, but its name makes the next reading list
// it under the waiter's orders and show the table free. `orden` must not be blank, or the sale
// would still be read as a running table.
CierreTiempo PasaTiempoAOrden(
    const Services &services, ServicioTiempo &tiempo, int folio, int mesa, QChar tipo, const QString &orden, int mesero)
{
    return CierraConLinea(services, tiempo, folio, mesa, tipo, u"Update Ventas Set ORDEN = :O, MESERO = :ME"_s,
        { { u"O"_s, orden }, { u"ME"_s, mesero }, { u"F"_s, folio } });
}

// Closes named orders alone. A table's sale or one already closed matches no row, so the result is
// false and nothing changes.
bool CierraConsumo(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        return services.datosFIB->execute(u"Update Ventas Set FLG = 1 Where Folio = :F And Flg = 0 "
                                          u"And Orden Is Not Null And Trim(Orden) <> ''"_s,
                   { { u"F"_s, folio } })
            == 1;
    });
}

// Reads without a lock, so the answer can be outdated at once; the closing updates therefore test
// Flg = 0 themselves.
bool SigueAbierta(const Services &services, int folio)
{
    return !services.datosFIB->select(u"Select FOLIO From Ventas Where Folio = :F And Flg = 0"_s, { { u"F"_s, folio } })
                .isEmpty();
}
