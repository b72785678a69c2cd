/*
 * Charges a sale: it checks the payments against the amount due, then writes sale, payments,
 * credit and points in one transaction over two databases. Cobra rounds the tip once and uses that
 * copy for both the check and the write, and cobraUnaVez is repeated whole when a lock gets in the
 * way. The amount rules (ImporteDebido, PagadoCuadra, EfectivoDebido, Cambio) are pure functions
 * that share one rounding, so a screen using them agrees with the charge. Refusals come back as a
 * ResultadoCobro, which MensajeCobro turns into text; database failures are thrown.
 */
#include "tables/cobro/cobro.h"

#include <algorithm>

#include <QLoggingCategory>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/fb/memtable.h"

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcCobro, "zorvel.cobro")

namespace {

QDate hoy(const Services &services)
{
    return Sys::nowOf(services.clock).date();
}

/// One try of the whole charge; YaCobrado (rolled back) when the sale was no longer as shown.
CobroHecho cobraUnaVez(const Services &services, const Cobro &cobro)
{
    Fb::Connection &cata = *services.cataFIB;
    Fb::Connection &datos = *services.datosFIB;
    CobroHecho hecho;
    Fb::Transaction t(cata, datos);

    // A missing PARAMETROS row or a null MONTO_PUNTO becomes 0, which PuntosDeVenta turns into no
    // points.
    const Fb::RowSet parametros = t.select(cata, u"Select MONTO_PUNTO From PARAMETROS"_s);
    const Fb::Decimal montoPunto
        = parametros.size() > 0 ? parametros.value(0, u"MONTO_PUNTO"_s).toMoneyOr(Fb::money(0)) : Fb::money(0);
    hecho.puntos = PuntosDeVenta(cobro.totalMostrado, montoPunto);

    // The sale first: it decides whether anything else is written.
    const int cambiadas = t.execute(datos,
        u"Update VENTAS Set FLG = 3, MESERO = :MESERO, CVE_CLI = :CVE_CLI, CORTE = 'S', PROPINA = :PROPINA, "
        u"PUNTOS = :PUNTOS, PERSONAS = :PERSONAS Where FOLIO = :FOLIO And FLG = 1 And TOTAL = :TOTAL"_s,
        { { u"MESERO"_s, cobro.mesero }, { u"CVE_CLI"_s, cobro.cliente }, { u"PROPINA"_s, cobro.propina },
            { u"PUNTOS"_s, hecho.puntos }, { u"PERSONAS"_s, cobro.personas }, { u"FOLIO"_s, cobro.folio },
            { u"TOTAL"_s, cobro.totalMostrado } });
    // The Where clause is the concurrency check: no row changes if FLG or TOTAL differs from what
    // was shown, or if the folio does not exist. The second read tells a changed total from the
    // other cases, and a missing folio ends as YaCobrado.
    if (cambiadas == 0) {
        // Still waiting to be charged, only with another total: lines changed elsewhere.
        const Fb::RowSet ahora
            = t.select(datos, u"Select FLG, TOTAL From VENTAS Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, cobro.folio } });
        t.rollback();
        // The points were computed before the update, so they are cleared here; otherwise a
        // refused charge would report points nobody received.
        hecho.puntos = Fb::money(0);
        if (ahora.size() > 0 && ahora.value(0, u"FLG"_s).toIntOr(0) == 1) {
            hecho.resultado = ResultadoCobro::TotalCambiado;
            hecho.totalActual = ahora.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0));
        } else {
            hecho.resultado = ResultadoCobro::YaCobrado;
        }
        return hecho;
    }

    // Counts only the payments written, so ORDEN has no gaps: amounts 100, 0 and 50 are stored as
    // ORDEN 1 and 2, and pagosEscritos ends at 2.
    int orden = 0;
    hecho.credito = Fb::money(0);
    for (const PagoCobro &p : cobro.pagos) {
        if (p.importe <= Fb::money(0))
            continue;
        t.execute(datos,
            u"Insert Into FP_VENTAS (FOLIO, ORDEN, FP, IMPORTE, OBS) Values (:FOLIO, :ORDEN, :FP, :IMPORTE, :OBS)"_s,
            { { u"FOLIO"_s, cobro.folio }, { u"ORDEN"_s, ++orden }, { u"FP"_s, p.fp }, { u"IMPORTE"_s, p.importe },
                { u"OBS"_s, p.obs } });
        // Several credit rows add up to a single receivable for the folio, written after the loop.
        if (p.fp == FP_CREDITO)
            hecho.credito += p.importe;
    }
    hecho.pagosEscritos = orden;

    const Fb::RowSet cliente = t.select(cata, u"Select DIAS_CREDITO, ANFITRION From CLIENTES Where CLAVE = :CLAVE"_s,
        { { u"CLAVE"_s, cobro.cliente } });
    // The due date is today plus DIAS_CREDITO. A missing customer, a null or a negative number of
    // days counts as 0, so the debt falls due on the day of the charge.
    if (hecho.credito > Fb::money(0)) {
        const QDate fecha = hoy(services);
        const int dias = cliente.size() > 0 ? static_cast<int>(cliente.value(0, u"DIAS_CREDITO"_s).toIntOr(0)) : 0;
        if (t.select(datos, u"Select 1 From CXC Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, cobro.folio } }).size() == 0) {
            t.execute(datos,
                u"Insert Into CXC (FOLIO, FECHA, CVE_CLI, TOTAL, FEC_VENC) "
                u"Values (:FOLIO, :FECHA, :CVE_CLI, :TOTAL, :FEC_VENC)"_s,
                { { u"FOLIO"_s, cobro.folio }, { u"FECHA"_s, fecha }, { u"CVE_CLI"_s, cobro.cliente },
                    { u"TOTAL"_s, hecho.credito }, { u"FEC_VENC"_s, fecha.addDays(std::max(dias, 0)) } });
        }
        // Tested separately from CXC, so a folio that already has one of the two records still
        // gets the other.
        if (t.select(datos, u"Select 1 From COBRANZA Where FOLIO = :FOLIO And MOVIMIENTO = 1"_s,
                 { { u"FOLIO"_s, cobro.folio } })
                .size()
            == 0) {
            t.execute(datos,
                u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE) "
                u"Values (:FOLIO, 1, :DOCUMENTO, :FECHA, :IMPORTE)"_s,
                { { u"FOLIO"_s, cobro.folio }, { u"DOCUMENTO"_s, QString::number(cobro.folio) }, { u"FECHA"_s, fecha },
                    { u"IMPORTE"_s, hecho.credito } });
        }
    }

    // Added where they are stored, so two stations charging one customer both count.
    if (hecho.puntos > Fb::money(0)) {
        // Coalesce is needed because in SQL null plus a number is null, and a customer without
        // points yet would never gain any. The same statement serves customer and host.
        const QString suma = u"Update CLIENTES Set PUNTOS = Coalesce(PUNTOS, 0) + :PUNTOS Where CLAVE = :CLAVE"_s;
        t.execute(cata, suma, { { u"PUNTOS"_s, hecho.puntos }, { u"CLAVE"_s, cobro.cliente } });
        // A null or 0 ANFITRION means there is no host. A host receives the full points as well;
        // they are not split with the customer.
        const int anfitrion = cliente.size() > 0 ? static_cast<int>(cliente.value(0, u"ANFITRION"_s).toIntOr(0)) : 0;
        if (anfitrion > 0)
            t.execute(cata, suma, { { u"PUNTOS"_s, hecho.puntos }, { u"CLAVE"_s, anfitrion } });
    }
    t.commit();
    return hecho;
}

} // namespace

QString MensajeFolioCobrado(int folio)
{
    return u"El folio %1 ya fue cobrado ó cancelado, verifique por favor"_s.arg(folio);
}

QString MensajeCobro(const Cobro &cobro, const CobroHecho &hecho)
{
    switch (hecho.resultado) {
    case ResultadoCobro::Cobrado: return {};
    case ResultadoCobro::YaCobrado: return MensajeFolioCobrado(cobro.folio);
    case ResultadoCobro::TotalCambiado:
        return u"La venta del folio %1 cambió en otra estación, verifique el nuevo total"_s.arg(cobro.folio);
    case ResultadoCobro::ImporteNegativo: return u"El importe de un pago no puede ser negativo"_s;
    case ResultadoCobro::PropinaNegativa: return QString::fromUtf16(MENSAJE_PROPINA_NEGATIVA);
    case ResultadoCobro::NoCuadra: return u"Los pagos no cubren el total a cobrar"_s;
    }
    return {};
}

Fb::Decimal PuntosDeVenta(const Fb::Decimal &total, const Fb::Decimal &montoPunto)
{
    // Guards the division below. With a total of 250.00 and a MONTO_PUNTO of 20.00 the result is
    // 12.50 points.
    if (montoPunto.isZero())
        return Fb::money(0);
    return Fb::Decimal::mulDiv(total, Fb::Decimal::fromInt(1), montoPunto, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
}

Fb::Decimal ImporteDebido(const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales)
{
    // The sum is rounded, not its parts. Without decimals, 100.30 plus a tip of 10.20 gives
    // 110.50, which becomes 111 and is then brought back to money scale as 111.00.
    const Fb::Decimal debido = total + propina;
    return conDecimales ? debido.rescaled(Fb::MONEY_SCALE, Fb::Rounding::HalfUp)
                        : debido.rescaled(0, Fb::Rounding::HalfUp).rescaled(Fb::MONEY_SCALE);
}

bool PagadoCuadra(const Fb::Decimal &pagado, const Fb::Decimal &total, const Fb::Decimal &propina, bool conDecimales)
{
    // Without decimals the payment is rounded like the amount due: 110.60 paid becomes 111 and
    // matches a due amount of 111.00. With decimals it is compared as given.
    const Fb::Decimal comparado = conDecimales ? pagado : pagado.rescaled(0, Fb::Rounding::HalfUp);
    return comparado == ImporteDebido(total, propina, conDecimales);
}

Fb::Decimal EfectivoDebido(
    const Fb::Decimal &total, const Fb::Decimal &propina, const std::vector<PagoCobro> &pagos, bool conDecimales)
{
    Fb::Decimal otras = Fb::money(0);
    for (const PagoCobro &p : pagos) {
        if (p.fp != FP_EFECTIVO)
            otras += p.importe;
    }
    // Passing the tip less the other payments as the tip makes ImporteDebido round only the final
    // cash part. Without decimals, 100.30 plus 10.20 less 50.00 by card leaves 60.50, so 61.00 is
    // due in cash. Other forms that pay more than the amount due give a negative value, returned
    // as 0.
    const Fb::Decimal enEfectivo = ImporteDebido(total, propina - otras, conDecimales);
    return enEfectivo.isNegative() ? Fb::money(0) : enEfectivo;
}

Fb::Decimal Cambio(const Fb::Decimal &entregado, const Fb::Decimal &efectivoDebido)
{
    // What is still missing is no change: the cashier would hand it out.
    const Fb::Decimal cambio = entregado - efectivoDebido;
    return cambio.isNegative() ? Fb::money(0) : cambio.rescaled(Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
}

std::vector<PagoCobro> PagosDe(const Fb::MemTable &fp)
{
    std::vector<PagoCobro> pagos;
    // Rows with no amount are kept as 0, so an index in the result equals the table's row. The
    // `fila` of a refused payment relies on this.
    for (int i = 0; i < fp.recordCount(); ++i) {
        pagos.push_back({ static_cast<int>(fp.valueAt(i, u"FP"_s).toIntOr(0)),
            fp.valueAt(i, u"Importe"_s).toDecimalOr(Fb::money(0)), fp.valueAt(i, u"Obs"_s).toString() });
    }
    return pagos;
}

namespace {

/// The tip as it is checked and written: money scale, half a cent up, as every money amount
/// the cash desk rounds (the bind would otherwise round it half-even on its own).
Cobro conPropinaRedondeada(const Cobro &cobro)
{
    Cobro redondeado = cobro;
    redondeado.propina = cobro.propina.rescaled(Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
    return redondeado;
}

// Expects a tip already rounded by conPropinaRedondeada. Negative amounts are refused before the
// sum is compared, since 150 and -50 would otherwise pass for a due amount of 100. The first
// offending row is the one reported.
CobroHecho revisaRedondeado(const Cobro &cobro, bool conDecimales)
{
    CobroHecho hecho;
    if (cobro.propina.isNegative()) {
        hecho.resultado = ResultadoCobro::PropinaNegativa;
        return hecho;
    }
    Fb::Decimal pagado = Fb::money(0);
    for (int i = 0; i < static_cast<int>(cobro.pagos.size()); ++i) {
        const PagoCobro &p = cobro.pagos[static_cast<size_t>(i)];
        if (p.importe.isNegative()) {
            hecho.resultado = ResultadoCobro::ImporteNegativo;
            hecho.fila = i;
            return hecho;
        }
        pagado += p.importe;
    }
    // Equality is required, so paying too much is refused as well as too little. When everything
    // agrees, the result keeps its default, Cobrado, which here means only that the checks passed.
    if (!PagadoCuadra(pagado, cobro.totalMostrado, cobro.propina, conDecimales))
        hecho.resultado = ResultadoCobro::NoCuadra;
    return hecho;
}

} // namespace

CobroHecho RevisaCobro(const Cobro &cobro, bool conDecimales)
{
    return revisaRedondeado(conPropinaRedondeada(cobro), conDecimales);
}

CobroHecho Cobra(const Services &services, const Cobro &cobro, const ReintentosBloqueo &reintentos)
{
    // cobraUnaVez dereferences both connections without testing them, so they must be checked
    // before it is called.
    if (!services.cataFIB || !services.datosFIB)
        throw Fb::Error(Fb::Error::Kind::Other, u"El cobro necesita las dos bases de datos"_s);
    // Without session values the charge works in whole units, as if decimals were off.
    const bool conDecimales = services.values && services.values->gDecimales == u"S";
    const Cobro redondeado = conPropinaRedondeada(cobro);
    CobroHecho revisado = revisaRedondeado(redondeado, conDecimales);
    if (revisado.resultado != ResultadoCobro::Cobrado)
        return revisado;
    // Each attempt builds its own CobroHecho and transaction, so no count or sum from a failed
    // attempt carries over.
    CobroHecho hecho = ReintentaBloqueo([&] { return cobraUnaVez(services, redondeado); }, reintentos);
    if (hecho.resultado == ResultadoCobro::Cobrado)
        qCInfo(lcCobro) << "folio" << cobro.folio << "cobrado," << hecho.pagosEscritos << "pagos, crédito"
                        << hecho.credito.toString() << ", puntos" << hecho.puntos.toString();
    else
        qCInfo(lcCobro) << "folio" << cobro.folio << "no cobrado: ya no estaba por cobrar con el total mostrado";
    return hecho;
}
