/*
 * Splits part of an open sale (time, lines or both) off into a new sale. The rows marked in the
 * memory table become a list of lines, the amount to split is checked, and one transaction then
 * creates the new sale, moves the time and the lines, shares out the material exits and records
 * the split. The source sale's row is locked first, and each line is compared with what the dialog
 * read before it is touched. Whatever has changed ends the attempt before the commit, so a split
 * is written whole or not at all.
 */
#include "tables/mesas/separacion.h"

#include <map>

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "core/ventas/reglaslinea.h"
#include "tables/tiempo/calculatiempo.h"
#include "platform/fb/memtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The separated share of a line's discount: by minutes for a time line, by quantity otherwise.
Fb::Decimal descuentoSeparado(const LineaSeparada &l)
{
    if (l.dtos.isZero())
        return Fb::money(0);
    if (isTimeKey(l.cveProd)) {
        // Copies, because MinutosDeCantidad may rewrite its argument. Minutes are needed since the
        // quantity is hours.minutes: for a discount of 20.00 on 1.30 with 0.45 separated, 45 of 90
        // minutes give 10.00, while dividing the raw quantities would give 6.92.
        Fb::Decimal c = l.cantidad;
        Fb::Decimal s = l.cantSep;
        const std::int64_t total = MinutosDeCantidad(&c);
        return total == 0 ? Fb::money(0)
                          : Fb::Decimal::mulDiv(l.dtos, Fb::Decimal::fromInt(MinutosDeCantidad(&s)),
                              Fb::Decimal::fromInt(total), Fb::MONEY_SCALE, Fb::Rounding::HalfEven);
    }
    // One of three pieces with a discount of 10.00 takes 3.33; the caller leaves the other 6.67 on
    // the source line.
    return l.cantidad.isZero()
        ? Fb::money(0)
        : Fb::Decimal::mulDiv(l.dtos, l.cantSep, l.cantidad, Fb::MONEY_SCALE, Fb::Rounding::HalfEven);
}

/// Lines of the split that move something (the same test as the writes below).
bool seSepara(const LineaSeparada &l)
{
    // A positive cantidad is required as well, which keeps the divisor of the discount share above
    // zero. The total in importe uses this test too, so it counts the same lines that are written.
    return l.cantSep > Fb::Decimal() && l.cantidad > Fb::Decimal();
}

/// What a line of `cantidad` consumes of a material, as a weight; a recipe that cannot be
/// divided counts the line's quantity.
Fb::Decimal pesoMaterial(const MaterialProducto &m, const Fb::Decimal &cantidad)
{
    try {
        return CantidadMaterial(m, cantidad);
    } catch (const FactorInvalido &) {
        // The same fallback applies to the whole line and to its separated part, so 1 separated
        // out of 4 still weighs a quarter.
        return cantidad;
    }
}

/// The source's material exits follow the separated lines into the new sale, so that cancelling
/// either sale gives back what its own lines took. The exits are kept per material, not per line:
/// each one is shared in proportion to what the lines consume of it by the recipes (all of it when
/// every line that uses it goes).
void mueveMateriales(Fb::Transaction &t, Fb::Connection &cata, int folio, int nuevo, const Fb::RowSet &lineasAntes,
    const std::vector<LineaSeparada> &separadas)
{
    // Keeps each product's recipe after its first read, so several lines of one product query the
    // catalog once. Returning a reference is sound because std::map does not move its elements on
    // insertion.
    std::map<QString, std::vector<MaterialProducto>> recetas;
    auto receta = [&](const QString &producto) -> const std::vector<MaterialProducto> & {
        auto it = recetas.find(producto);
        if (it == recetas.end())
            it = recetas.emplace(producto, MaterialesDe(cata, producto)).first;
        return it->second;
    };
    const Fb::Decimal cero(0, 4);
    std::map<QString, Fb::Decimal> todo;
    std::map<QString, Fb::Decimal> parte;
    // The weight of each material over the whole sale as it stood before the split. Lines already
    // reduced or deleted would make the total too small and move too much of each exit. Time lines
    // are left out on both sides.
    for (int i = 0; i < lineasAntes.size(); ++i) {
        const QString producto = lineasAntes.value(i, u"CVE_PROD"_s).toString();
        if (producto.isEmpty() || isTimeKey(producto))
            continue;
        const Fb::Decimal cantidad = lineasAntes.value(i, u"CANTIDAD"_s).toDecimalOr(cero);
        for (const MaterialProducto &m : receta(producto))
            todo.try_emplace(m.material, cero).first->second += pesoMaterial(m, cantidad);
    }
    for (const LineaSeparada &l : separadas) {
        if (!seSepara(l) || l.cveProd.isEmpty() || isTimeKey(l.cveProd))
            continue;
        for (const MaterialProducto &m : receta(l.cveProd))
            parte.try_emplace(m.material, cero).first->second += pesoMaterial(m, l.cantSep);
    }
    const QString de = ConceptoMateriaPrima(folio);
    const QString a = ConceptoMateriaPrima(nuevo);
    for (const auto &[material, peso] : parte) {
        const Fb::Decimal total = todo.try_emplace(material, cero).first->second;
        if (peso <= cero)
            continue;
        // When all the use of a material goes, the exit moves undivided and no rounding remainder
        // stays with the source.
        if (peso >= total) {
            MueveSalidaMaterial(t, material, de, a);
            continue;
        }
        const Fb::Value salida
            = t.selectValue(u"Select CANTIDAD From MOV_INVENTARIO Where CLAVE = :C And MOV = '2' And CONCEPTO = :K"_s,
                { { u"C"_s, material }, { u"K"_s, de } });
        // The source has no exit recorded for this material, so there is nothing to share.
        if (salida.isNull())
            continue;
        // An exit of 6.0000 whose separated lines weigh 2 out of 8 moves 1.5000 to the new sale.
        MueveSalidaMaterial(
            t, material, de, a, Fb::Decimal::mulDiv(salida.toDecimal(), peso, total, 4, Fb::Rounding::HalfEven));
    }
}

// One attempt, which may be run again from the start, so whatever it changes must go through its
// own transaction. Each refusal returns folio 0 without a commit, which also undoes the new sale
// and the lines already moved.
SeparacionHecha separaUnaVez(const Services &services, const Separacion &sep)
{
    Fb::Transaction t(*services.datosFIB);
    const Fb::RowSet fuente
        = t.select(u"Select FLG, FEC_HORA From VENTAS Where FOLIO = :FOLIO With Lock"_s, { { u"FOLIO"_s, sep.folio } });
    // A NULL FLG reads as -1 and is refused like a sale that is no longer open.
    if (fuente.isEmpty() || fuente.value(0, u"FLG"_s).toIntOr(-1) != 0)
        return { ResultadoSeparacion::VentaCambiada, 0 };
    const Fb::Value fecHora = fuente.value(0, u"FEC_HORA"_s);
    const bool conTiempo = sep.tiempo && sep.tiempo->aSeparar();
    // The opening matters only when time is split; a split of lines alone goes on even if FEC_HORA
    // has moved or is NULL.
    if (conTiempo && (fecHora.isNull() || fecHora.toDateTime() != sep.fecHora))
        return { ResultadoSeparacion::VentaCambiada, 0 }; // its time was split or changed meanwhile

    // The lines as they stand before the split: the material exits are shared by them.
    const Fb::RowSet lineasAntes
        = t.select(u"Select CVE_PROD, CANTIDAD From PART_VENTAS Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, sep.folio } });

    // Firebird sequences are not rolled back, so a refused or repeated attempt leaves a gap in the
    // folios.
    const int nuevo = static_cast<int>(t.selectValue(u"Select Next Value For FOLIO_VTA From RDB$DATABASE"_s).toInt());
    // FLG is 1, not the 0 of an open sale, so the new sale does not make its table count as
    // occupied. It carries either the order or the table: MESA stays NULL when there is an order.
    t.execute(u"Insert Into VENTAS (FOLIO, FLG, FEC_HORA, MESA, ORDEN) Values (:FOLIO, 1, :FEC_HORA, :MESA, :ORDEN)"_s,
        { { u"FOLIO"_s, nuevo }, { u"FEC_HORA"_s, fecHora },
            { u"MESA"_s, sep.orden.isEmpty() && sep.mesa > 0 ? Fb::Value(sep.mesa) : Fb::Value() },
            { u"ORDEN"_s, sep.orden } });

    QDateTime finTiempo;
    if (conTiempo) {
        const TiempoSeparado &ts = *sep.tiempo;
        // The separated time is taken from the start of the stretch: 90 minutes of a sale opened
        // at 18:00 end at 19:30.
        const QDateTime fin = SumaSegundos(sep.fecHora, ts.minutos * 60);
        finTiempo = fin;
        LineaVenta l;
        l.folio = nuevo;
        l.cveProd = ProductoTiempo(ts.tipo);
        l.cantidad = CantidadTiempo(ts.minutos / 60, static_cast<int>(ts.minutos % 60));
        l.precio = ts.precio;
        l.total = ts.importe;
        l.fecIni = sep.fecHora;
        l.fecFin = fin;
        InsertaLineaVenta(t, l);
        // The source's time now starts where the separated stretch ends, so those minutes are not
        // charged again on it.
        if (t.execute(
                u"Update VENTAS Set FEC_HORA = :NUEVA Where FOLIO = :FOLIO And FLG = 0 And FEC_HORA = :ANTERIOR"_s,
                { { u"NUEVA"_s, fin }, { u"FOLIO"_s, sep.folio }, { u"ANTERIOR"_s, sep.fecHora } })
            != 1)
            return { ResultadoSeparacion::VentaCambiada, 0 };
    }

    for (const LineaSeparada &ls : sep.lineas) {
        if (!seSepara(ls))
            continue;
        const Fb::RowSet origen = t.select(u"Select CANTIDAD, TOTAL, DTOS, FEC_INI, FEC_FIN, HORA_FELIZ "
                                           u"From PART_VENTAS Where FOLIO = :FOLIO And CONSE = :CONSE"_s,
            { { u"FOLIO"_s, sep.folio }, { u"CONSE"_s, ls.conse } });
        // NULLs read as zero here just as in LineasSeparadas, so a NULL discount does not look
        // like a change.
        if (origen.isEmpty() || origen.value(0, u"CANTIDAD"_s).toDecimalOr(Fb::Decimal()) != ls.cantidad
            || origen.value(0, u"TOTAL"_s).toMoneyOr(Fb::money(0)) != ls.total
            || origen.value(0, u"DTOS"_s).toMoneyOr(Fb::money(0)) != ls.dtos)
            return { ResultadoSeparacion::VentaCambiada, 0 }; // the line changed at another station

        // Rounded once and used for both sales, so the two discounts add up exactly to the
        // original.
        const Fb::Decimal d = descuentoSeparado(ls);
        LineaVenta l;
        l.folio = nuevo;
        l.cveProd = ls.cveProd;
        l.cantidad = ls.cantSep;
        l.precio = ls.precio;
        l.total = ls.totSep;
        l.dtos = d;
        l.porcDtos = ls.porcDtos;
        // Time lines keep their stretch, so a ticket never takes them for one another.
        const Fb::Value ini = origen.value(0, u"FEC_INI"_s);
        const Fb::Value fin = origen.value(0, u"FEC_FIN"_s);
        if (!ini.isNull())
            l.fecIni = ini.toDateTime();
        if (!fin.isNull())
            l.fecFin = fin.toDateTime();
        l.horaFeliz
            = origen.value(0, u"HORA_FELIZ"_s).isNull() ? QString() : origen.value(0, u"HORA_FELIZ"_s).toString();
        InsertaLineaVenta(t, l);

        const Fb::Params llave { { u"FOLIO"_s, sep.folio }, { u"CONSE"_s, ls.conse } };
        // A line separated whole is deleted rather than left behind with quantity zero.
        if (ls.cantSep == ls.cantidad) {
            t.execute(u"Delete From PART_VENTAS Where FOLIO = :FOLIO And CONSE = :CONSE"_s, llave);
        } else {
            Fb::Params p = llave;
            p.emplace_back(u"CANTIDAD"_s, CantidadRestante(ls.cveProd, ls.cantidad, ls.cantSep));
            // The remainder comes from subtraction, not from a second proportion, so no cent is
            // lost or gained: 10.00 with 3.33 separated leaves 6.67.
            p.emplace_back(u"TOTAL"_s, ls.total - ls.totSep);
            p.emplace_back(u"DTOS"_s, ls.dtos - d);
            t.execute(u"Update PART_VENTAS Set CANTIDAD = :CANTIDAD, TOTAL = :TOTAL, DTOS = :DTOS "
                      u"Where FOLIO = :FOLIO And CONSE = :CONSE"_s,
                p);
        }
    }
    // Needs the quantities read before the loop above, since the source's lines have changed by
    // now.
    mueveMateriales(t, *services.cataFIB, sep.folio, nuevo, lineasAntes, sep.lineas);
    // The separated time line belongs to the new folio, so this row is how FinTiempoEscrito
    // learns, from the source folio, until when time was charged. FIN_TIEMPO is NULL when no time
    // was split, and Max ignores it.
    t.execute(u"Insert Into SEPARACIONES (FOLIO_NUEVO, FOLIO, FIN_TIEMPO) Values (:NUEVO, :FOLIO, :FIN)"_s,
        { { u"NUEVO"_s, nuevo }, { u"FOLIO"_s, sep.folio },
            { u"FIN"_s, finTiempo.isValid() ? Fb::Value(finTiempo) : Fb::Value() } });
    t.commit();
    return { ResultadoSeparacion::Separado, nuevo };
}

} // namespace

// Reads the two decimals as minutes, not hundredths: 1.30 is 90. Minutes of 60 or more are cut to
// 59 and the corrected quantity is written back, so 1.75 becomes 1.59 and returns 119. Without
// that cut the argument is left as it was, even if rounding was needed to read it.
std::int64_t MinutosDeCantidad(Fb::Decimal *valor)
{
    const Fb::Decimal v = valor->rescaled(2, Fb::Rounding::HalfEven);
    const std::int64_t horas = v.raw() / 100;
    std::int64_t minutos = v.raw() % 100;
    if (minutos >= 60) {
        minutos = 59;
        *valor = Fb::Decimal(horas * 100 + minutos, 2);
    }
    return horas * 60 + minutos;
}

// Charges no more than the time that has passed: 90 minutes asked for when 60 have elapsed are
// priced as 60.
Fb::Decimal ImporteTiempoSeparado(
    std::int64_t minutos, std::int64_t transcurridos, const Fb::Decimal &precioHora, bool redondeoAlza)
{
    if (minutos <= 0 || transcurridos <= 0)
        return Fb::Decimal::fromInt(0);
    return ImporteTiempo(std::min(minutos, transcurridos), precioHora, redondeoAlza);
}

std::vector<LineaSeparada> LineasSeparadas(const Fb::MemTable &datos)
{
    std::vector<LineaSeparada> lineas;
    for (int i = 0; i < datos.recordCount(); ++i) {
        LineaSeparada l;
        l.cantSep = datos.valueAt(i, u"Cant_Sep"_s).toDecimalOr(Fb::Decimal());
        // A NULL Cant_Sep reads as zero, so rows the user left alone drop out here.
        if (l.cantSep <= Fb::Decimal())
            continue;
        l.conse = static_cast<int>(datos.valueAt(i, u"Conse"_s).toIntOr(0));
        l.cveProd = datos.valueAt(i, u"Cve_Prod"_s).isNull() ? QString() : datos.valueAt(i, u"Cve_Prod"_s).toString();
        l.cantidad = datos.valueAt(i, u"Cantidad"_s).toDecimalOr(Fb::Decimal());
        l.precio = datos.valueAt(i, u"Precio"_s).toMoneyOr(Fb::money(0));
        l.total = datos.valueAt(i, u"Total"_s).toMoneyOr(Fb::money(0));
        l.dtos = datos.valueAt(i, u"Dtos"_s).toMoneyOr(Fb::money(0));
        l.porcDtos = datos.valueAt(i, u"Porc_Dtos"_s).toDecimalOr(Fb::Decimal());
        l.totSep = datos.valueAt(i, u"Tot_Sep"_s).toMoneyOr(Fb::money(0));
        lineas.push_back(l);
    }
    return lineas;
}

Fb::Decimal Separacion::importe() const
{
    Fb::Decimal suma = Fb::money(0);
    if (tiempo && tiempo->aSeparar())
        suma += tiempo->importe;
    for (const LineaSeparada &l : lineas)
        if (seSepara(l))
            suma += l.totSep;
    return suma;
}

// Time is subtracted in minutes: 2.00 less 0.45 is 120 - 45 = 75 minutes, or 1 hour 15, where
// plain subtraction would give 1.55. A time remainder stops at zero; other products are simply
// subtracted.
Fb::Decimal CantidadRestante(const QString &cveProd, const Fb::Decimal &cantidad, const Fb::Decimal &separada)
{
    if (!isTimeKey(cveProd))
        return cantidad - separada;
    Fb::Decimal c = cantidad;
    Fb::Decimal s = separada;
    const std::int64_t resto = std::max<std::int64_t>(0, MinutosDeCantidad(&c) - MinutosDeCantidad(&s));
    return CantidadTiempo(resto / 60, static_cast<int>(resto % 60));
}

// The amount and both connections are checked once, outside the retry. The test is on the amount,
// so lines that come to 0.00 count as nothing to split. The catalog is needed for the recipes that
// share out the materials.
SeparacionHecha Separa(const Services &services, const Separacion &separacion, const ReintentosBloqueo &reintentos)
{
    // Nothing of a time of 0:00 nor of a line of nothing: no share is divided by zero.
    if (separacion.importe().isZero())
        return { ResultadoSeparacion::NadaQueSeparar, 0 };
    if (!services.cataFIB || !services.datosFIB)
        throw Fb::Error(Fb::Error::Kind::Other, u"Separar cuentas necesita las dos bases de datos"_s);
    return ReintentaBloqueo([&] { return separaUnaVez(services, separacion); }, reintentos);
}

// The folio argument is the source sale, named when it has changed; folioNuevo holds a real folio
// only for Separado.
QString MensajeSeparacion(const SeparacionHecha &hecha, int folio)
{
    switch (hecha.resultado) {
    case ResultadoSeparacion::Separado:
        return u"El folio de la cuenta separada es "_s + QString::number(hecha.folioNuevo);
    case ResultadoSeparacion::NadaQueSeparar: return u"No existen productos a separar"_s;
    case ResultadoSeparacion::VentaCambiada:
        return u"El folio "_s + QString::number(folio)
            + u" ya fue cobrado, cancelado o cambiado en otra estación, no se separó nada"_s;
    }
    return {};
}
