/*
 * Keeps a counter sale in the VENTAS table from its first insert to its charge or cancellation. A
 * sale starts with FLG 0, no table and no order name; passing it to the charge sets FLG 1 and a
 * fixed order name, and taking it back undoes both. Each change names the expected state in its
 * Where clause or checks it on a locked row, so the caller learns from the result whether the sale
 * was still its own. Lines are priced here but written by the shared sale-line code, and the
 * pending-sale functions read open sales back and word the messages about them.
 */
#include "tables/ventas/ventaexpress.h"

#include <QSysInfo>

#include "core/rutinas/cantidades.h"
#include "core/ventas/lineasventa.h"
#include "core/ventas/reglaslinea.h"
#include "platform/fb/connection.h"
#include "platform/fb/rowset.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// Null and 0 both count as no table, and null and blanks both count as no order. Each Or pair
// keeps its own parentheses because the text is pasted after other And conditions; without them a
// row could match on the Or alone.
const QString SIN_MESA_NI_ORDEN = u"(MESA Is Null Or MESA = 0) And (ORDEN Is Null Or Trim(ORDEN) = '')"_s;
constexpr int LARGO_ESTACION = 64; // VENTAS.ESTACION

QString MensajeCantidadVacia()
{
    return u"Introduzca la cantidad de producto"_s;
}

// Shared by the one-station and the all-stations lists; the lines field stays empty here and the
// caller fills it if it needs it. A null station means no station filter, which is different from
// an empty name, since that would still be compared.
std::vector<VentaExpressPendiente> leeVentas(Fb::Connection &datosFIB, const std::optional<QString> &estacion)
{
    QString sql = u"Select FOLIO, FEC_HORA, ESTACION, TOTAL From Ventas Where FLG = 0 And "_s + SIN_MESA_NI_ORDEN;
    Fb::Params p;
    if (estacion) {
        sql += u" And ESTACION = :E"_s;
        // Cut to the same length as when the sale was inserted, otherwise a longer name would
        // never match its own stored value.
        p.emplace_back(u"E"_s, estacion->left(LARGO_ESTACION));
    }
    // FOLIO breaks ties between sales with the same time, so the order stays stable from one read
    // to the next.
    const Fb::RowSet r = datosFIB.select(sql + u" Order By FEC_HORA, FOLIO"_s, p);
    std::vector<VentaExpressPendiente> ventas;
    for (int i = 0; i < r.size(); ++i) {
        VentaExpressPendiente v;
        v.folio = static_cast<int>(r.value(i, u"FOLIO"_s).toInt());
        // A null time leaves fecHora invalid, which PreguntaVentaPendiente tests before it prints
        // the date.
        if (!r.value(i, u"FEC_HORA"_s).isNull())
            v.fecHora = r.value(i, u"FEC_HORA"_s).toDateTime();
        v.estacion = r.value(i, u"ESTACION"_s).toString();
        v.total = r.value(i, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        ventas.push_back(v);
    }
    return ventas;
}

} // namespace

QString NombreEstacion()
{
    return QSysInfo::machineHostName().left(LARGO_ESTACION);
}

// The folio comes from the sequence before the insert, so the number returned is the one written.
// MESA and ORDEN are left out of the insert; the row must have them null, zero or blank to satisfy
// the filter the other functions use.
int AbreVentaExpress(const Services &services, const QString &estacion)
{
    const int folio = static_cast<int>(services.datosFIB->nextValue(u"FOLIO_VTA"_s));
    services.datosFIB->execute(u"Insert Into Ventas (FOLIO, FLG, FEC_HORA, ESTACION) Values (:F, 0, :H, :E)"_s,
        { { u"F"_s, folio }, { u"H"_s, services.clock->now() }, { u"E"_s, estacion.left(LARGO_ESTACION) } });
    return folio;
}

// The Where clause checks the state and the Set changes it in one statement, so of two stations
// trying at once only one can update the row. True means exactly one row changed; zero rows means
// the sale had already left the counter.
bool PasaACobro(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        return services.datosFIB->execute(
                   u"Update Ventas Set FLG = 1, ORDEN = :O Where FOLIO = :F And FLG = 0 And "_s + SIN_MESA_NI_ORDEN,
                   { { u"O"_s, QString::fromUtf16(ORDEN_VENTA_EXPRESS) }, { u"F"_s, folio } })
            == 1;
    });
}

// The exact reverse of PasaACobro: it asks for FLG 1 together with the express order name, so a
// closed sale that came from a table or a named order is left alone. ORDEN goes back to null,
// which makes the sale match SIN_MESA_NI_ORDEN again.
bool RegresaDeCobro(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        return services.datosFIB->execute(u"Update Ventas Set FLG = 0, ORDEN = Null Where FOLIO = :F And FLG = 1 "
                                          u"And ORDEN = :O And (MESA Is Null Or MESA = 0)"_s,
                   { { u"O"_s, QString::fromUtf16(ORDEN_VENTA_EXPRESS) }, { u"F"_s, folio } })
            == 1;
    });
}

// The state is judged in code rather than in the Where clause because the caller needs three
// answers, not two. All reads and the update share one transaction, and a lock conflict repeats
// the whole block with fresh values.
CierreExpress CierraVentaExpress(const Services &services, int folio)
{
    return ReintentaBloqueo([&] {
        Fb::Transaction t(*services.datosFIB);
        // Locked: a charge or a line of another station waits for this close, or this close sees it.
        const Fb::RowSet venta
            = t.select(u"Select FLG, MESA, ORDEN From Ventas Where FOLIO = :F With Lock"_s, { { u"F"_s, folio } });
        if (venta.isEmpty())
            return CierreExpress::YaNoEsPropia;
        // A null FLG becomes -1, which fits neither accepted state, so such a sale is reported as
        // not the counter's own.
        const std::int64_t flg = venta.value(0, u"FLG"_s).toIntOr(-1);
        const bool sinMesa = venta.value(0, u"MESA"_s).toIntOr(0) == 0;
        const QString orden = venta.value(0, u"ORDEN"_s).toString().trimmed();
        // Both stages of an express sale are accepted: still being filled (FLG 0, blank order) or
        // handed to the charge (FLG 1, express order name). For example, FLG 1 with order "Orden
        // 3" is refused.
        const bool propia = sinMesa
            && ((flg == 0 && orden.isEmpty()) || (flg == 1 && orden == QString::fromUtf16(ORDEN_VENTA_EXPRESS)));
        if (!propia)
            return CierreExpress::YaNoEsPropia;
        // Counted after the sale row is locked; counting earlier could miss a line added just
        // before the lock, and the sale would be cancelled with that line in it.
        if (t.selectValue(u"Select Count(*) From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } }).toInt() > 0)
            return CierreExpress::TieneLineas;
        t.execute(u"Update Ventas Set FLG = 2 Where FOLIO = :F And FLG = :G"_s, { { u"F"_s, folio }, { u"G"_s, flg } });
        t.commit();
        return CierreExpress::Cancelada;
    });
}

// The quantity is checked twice: first without a price, so that a bad entry is refused before the
// catalog is read, then with the price in force. Either refusal returns its message with conse
// empty and yaNoEsPropia false, which is how a caller tells a refusal from a lost sale.
LineaExpress AgregaLineaExpress(
    const Services &services, int folio, const QString &clave, const QString &cantidad, const LocaleFormat &locale)
{
    LineaExpress hecho;
    const ReglaCantidad regla = ReglaCantidadVenta(MensajeCantidadVacia());
    CantidadRevisada tecleada = LeeCantidad(cantidad, regla, locale);
    // Nothing typed sells one unit.
    if (tecleada.motivo == MotivoCantidad::Vacia)
        tecleada = RevisaCantidad(Fb::Decimal::fromInt(1), regla, locale);
    if (!tecleada.aceptada()) {
        hecho.rechazo = tecleada.mensaje;
        return hecho;
    }
    const Fb::RowSet p
        = services.cataFIB->select(u"Select PRECIO From Productos Where CLAVE = :C"_s, { { u"C"_s, clave } });
    // A product not found, or one with a null price, is priced from 0 here and not refused at this
    // point.
    const Fb::Decimal catalogo = p.isEmpty() ? Fb::money(0) : p.value(0, u"PRECIO"_s).toMoneyOr(Fb::money(0));
    const Promocion promocion = BuscaPromocion(*services.cataFIB, clave, *services.clock);
    const Fb::Decimal precio = PrecioPromocion(catalogo, promocion);
    const CantidadRevisada revisada = RevisaCantidad(tecleada.cantidad, regla, locale, precio);
    if (!revisada.aceptada()) {
        hecho.rechazo = revisada.mensaje;
        return hecho;
    }
    // The percentage is passed on only for the discount type of promotion; for the other types it
    // is 0 and their effect must come through precio alone.
    const Fb::Decimal porcentaje = promocion.tipo == Promocion::Tipo::Descuento ? promocion.porcentaje : Fb::money(0);
    LineaProducto linea;
    linea.cveProd = clave;
    linea.cantidad = revisada.cantidad;
    linea.precio = PrecioExpress(precio, revisada.cantidad, porcentaje);
    hecho.conse = AgregaLineaProducto(
        *services.cataFIB, *services.datosFIB, folio, linea, services.clock->now().date(), {}, VentaLineas::Express);
    // No line number back means the line was not written because the sale was no longer in the
    // express state.
    hecho.yaNoEsPropia = !hecho.conse;
    return hecho;
}

// Adds the lines to each sale found by leeVentas. Descriptions are looked up one by one because
// products are read through the catalog connection and lines through the data connection, so one
// Select cannot join them here.
std::vector<VentaExpressPendiente> VentasExpressPendientes(const Services &services, const QString &estacion)
{
    std::vector<VentaExpressPendiente> ventas = leeVentas(*services.datosFIB, estacion);
    for (VentaExpressPendiente &v : ventas) {
        const Fb::RowSet r = services.datosFIB->select(
            u"Select CVE_PROD, CANTIDAD, TOTAL From Part_Ventas Where FOLIO = :F Order By CONSE"_s,
            { { u"F"_s, v.folio } });
        for (int i = 0; i < r.size(); ++i) {
            LineaPendiente l;
            const QString clave = r.value(i, u"CVE_PROD"_s).toString();
            const Fb::Value descripcion = services.cataFIB->selectValue(
                u"Select DESCRIPCION From Productos Where CLAVE = :C"_s, { { u"C"_s, clave } });
            // The key stands in when the lookup gives null, so the line still shows which product
            // it was.
            l.producto = descripcion.isNull() ? clave : descripcion.toString();
            l.cantidad = r.value(i, u"CANTIDAD"_s).toDecimalOr(Fb::money(0));
            l.total = r.value(i, u"TOTAL"_s).toMoneyOr(Fb::money(0));
            v.lineas.push_back(l);
        }
    }
    return ventas;
}

std::vector<VentaExpressPendiente> VentasExpressAbiertas(Fb::Connection &datosFIB)
{
    return leeVentas(datosFIB, std::nullopt);
}

// The closing sentence gives Si, No and Cancelar their meanings, so the caller's buttons must act
// accordingly: continue, cancel, leave open.
QString PreguntaVentaPendiente(const VentaExpressPendiente &venta, int decimales, const LocaleFormat &locale)
{
    QString texto = u"La venta express folio %1 quedó abierta en esta estación"_s.arg(venta.folio);
    if (venta.fecHora.isValid())
        texto += u" desde el "_s + venta.fecHora.toString(u"dd/MM/yyyy HH:mm"_s);
    texto += u":\n"_s;
    for (const LineaPendiente &l : venta.lineas)
        texto += u"\n  "_s + FormateaMascara(l.cantidad, u",0.##"_s, locale) + u" "_s + l.producto + u"   "_s
            + FormatoImporte(l.total, decimales, locale);
    if (venta.lineas.empty())
        texto += u"\n  (sin productos)"_s;
    texto += u"\n\nTotal "_s + FormatoImporte(venta.total, decimales, locale);
    texto += u"\n\n¿Desea continuarla? «Si» la continúa, «No» la cancela y «Cancelar» la deja como está."_s;
    return texto;
}

// Folios are joined in the order received, and a sale without a station shows only its number:
// folio 15 at CAJA1 and folio 18 with none give "folio 15 (estación CAJA1), folio 18". The
// singular opening is used for exactly one sale.
QString MensajeExpressAbiertas(const std::vector<VentaExpressPendiente> &ventas)
{
    if (ventas.empty())
        return {};
    QStringList folios;
    for (const VentaExpressPendiente &v : ventas)
        folios << (v.estacion.isEmpty() ? u"folio %1"_s.arg(v.folio)
                                        : u"folio %1 (estación %2)"_s.arg(v.folio).arg(v.estacion));
    return (ventas.size() == 1 ? u"Hay una venta express sin terminar: "_s : u"Hay ventas express sin terminar: "_s)
        + folios.join(u", "_s)
        + u". Abra «Venta express» en esa estación para continuarla y cobrarla o cancelarla, "
          u"o cancélela desde Ventas."_s;
}

// Locks the sale, returns materials, deletes the lines and then marks the sale cancelled, with a
// single commit at the end. A lock conflict repeats the whole block, so nothing may be carried
// from one attempt to the next; concepto can stay outside because it depends on the folio alone.
bool CancelaVentaExpress(const Services &services, int folio)
{
    const QString concepto = ConceptoMateriaPrima(folio);
    return ReintentaBloqueo([&] {
        Fb::Transaction t(*services.datosFIB);
        if (t.select(
                 u"Select FOLIO From Ventas Where FOLIO = :F And FLG = 0 And "_s + SIN_MESA_NI_ORDEN + u" With Lock"_s,
                 { { u"F"_s, folio } })
                .isEmpty())
            return false;
        // Must be read before the Delete below, since these rows are the only source here for what
        // has to be returned.
        const Fb::RowSet lineas = t.select(
            u"Select CVE_PROD, CANTIDAD From Part_Ventas Where FOLIO = :F Order By CONSE"_s, { { u"F"_s, folio } });
        // What each line took goes back, as deleting the lines one by one at the counter would.
        for (int i = 0; i < lineas.size(); ++i) {
            const Fb::Decimal cantidad = lineas.value(i, u"CANTIDAD"_s).toDecimalOr(Fb::money(0));
            for (const MaterialProducto &m :
                MaterialesDe(*services.cataFIB, lineas.value(i, u"CVE_PROD"_s).toString())) {
                // The stock row is ensured before the material is returned to it.
                AseguraInventario(t, m.material);
                DevuelveMaterial(t, m.material, concepto, CantidadMaterial(m, cantidad));
            }
        }
        t.execute(u"Delete From Part_Ventas Where FOLIO = :F"_s, { { u"F"_s, folio } });
        t.execute(u"Update Ventas Set FLG = 2 Where FOLIO = :F And FLG = 0"_s, { { u"F"_s, folio } });
        t.commit();
        return true;
    });
}
