/*
 * Applies discounts to the lines of an open sale and sets its tip, both only while the sale has
 * FLG 1. CalculaDescuento works out the new line values without touching the database, and
 * AplicaDescuento feeds it lines read under a lock and writes the results in the same transaction.
 * Percentages and shares go through mulDiv, so each amount is rounded once, half up.
 */
#include "tables/cobro/descuento.h"

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "core/ventas/reglaslinea.h"
#include "tables/cobro/cobro.h"
#include "tables/tiempo/calculatiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Fb::Decimal CIEN = Fb::Decimal::fromInt(100);

std::vector<LineaDescuento> leeLineas(Fb::RowSet filas)
{
    std::vector<LineaDescuento> lineas;
    for (int i = 0; i < filas.size(); ++i) {
        lineas.push_back({ static_cast<int>(filas.value(i, u"CONSE"_s).toInt()),
            filas.value(i, u"CVE_PROD"_s).toString(), filas.value(i, u"TOTAL"_s).toMoneyOr(Fb::money(0)),
            filas.value(i, u"DTOS"_s).toMoneyOr(Fb::money(0)) });
    }
    return lineas;
}

const QString SELECT_LINEAS
    = u"Select CONSE, CVE_PROD, TOTAL, DTOS From PART_VENTAS Where FOLIO = :FOLIO Order By CONSE"_s;

} // namespace

// The conditional yields a reference to one of the two sums, so each line is added to exactly one
// of them.
BrutoVenta BrutoDe(const std::vector<LineaDescuento> &lineas)
{
    BrutoVenta b { Fb::money(0), Fb::money(0) };
    for (const LineaDescuento &l : lineas)
        (isTimeKey(l.cveProd) ? b.tiempo : b.consumo) += l.bruto();
    return b;
}

Fb::Decimal DescuentoDe(const Fb::Decimal &bruto, const Fb::Decimal &porcentaje)
{
    // At 15 percent, 85.50 gives 12.825, stored as 12.83.
    return Fb::Decimal::mulDiv(bruto, porcentaje, CIEN, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
}

std::vector<LineaDescontada> CalculaDescuento(
    const std::vector<LineaDescuento> &lineas, TipoDescuento tipo, const Fb::Decimal &valor)
{
    std::vector<LineaDescontada> cambios;
    const Fb::Decimal gTiempo = BrutoDe(lineas).tiempo;
    // A fixed amount is shared out in proportion to the time lines, so with no time gross there is
    // nothing to divide by and no line changes.
    if (tipo == TipoDescuento::TiempoImporte && gTiempo.isZero())
        return cambios;
    for (const LineaDescuento &l : lineas) {
        if (tipo != TipoDescuento::General && !isTimeKey(l.cveProd))
            continue;
        const Fb::Decimal bruto = l.bruto();
        LineaDescontada d { l.conse, {}, {}, {} };
        if (tipo == TipoDescuento::TiempoImporte) {
            // The line's discount comes from the amount itself, not from the rounded percentage.
            // Sharing 1000 over time lines of 2000 and 1000 stores 33.33 percent on both, with
            // discounts of 666.67 and 333.33; applying 33.33 percent to the first would give only
            // 666.60.
            d.porcDtos = Fb::Decimal::mulDiv(valor, CIEN, gTiempo, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
            d.dtos = Fb::Decimal::mulDiv(bruto, valor, gTiempo, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
        } else {
            d.porcDtos = valor.rescaled(Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
            d.dtos = DescuentoDe(bruto, valor);
        }
        // Deriving the total from the rounded discount keeps the two adding up to the line's
        // gross.
        d.total = bruto - d.dtos;
        cambios.push_back(d);
    }
    return cambios;
}

std::vector<LineaDescuento> LineasDeVenta(Fb::Connection &datosFIB, int folio)
{
    return leeLineas(datosFIB.select(SELECT_LINEAS, { { u"FOLIO"_s, folio } }));
}

ResultadoEscritura AplicaDescuento(const Services &services, int folio, TipoDescuento tipo, const Fb::Decimal &valor)
{
    Fb::Transaction t(*services.datosFIB);
    // Holding the sale keeps it open and its lines as read until the commit.
    if (t.select(u"Select FOLIO From VENTAS Where FOLIO = :FOLIO And FLG = 1 With Lock"_s, { { u"FOLIO"_s, folio } })
            .size()
        == 0)
        return ResultadoEscritura::YaCobrado;
    // Read after the lock, so the discount is computed from current lines and not from an earlier
    // LineasDeVenta result. If no line qualifies, nothing is updated and the result is still
    // Hecho.
    const std::vector<LineaDescuento> lineas = leeLineas(t.select(SELECT_LINEAS, { { u"FOLIO"_s, folio } }));
    for (const LineaDescontada &d : CalculaDescuento(lineas, tipo, valor)) {
        t.execute(u"Update PART_VENTAS Set PORC_DTOS = :PORC_DTOS, DTOS = :DTOS, TOTAL = :TOTAL "
                  u"Where FOLIO = :FOLIO And CONSE = :CONSE"_s,
            { { u"PORC_DTOS"_s, d.porcDtos }, { u"DTOS"_s, d.dtos }, { u"TOTAL"_s, d.total }, { u"FOLIO"_s, folio },
                { u"CONSE"_s, d.conse } });
    }
    t.commit();
    return ResultadoEscritura::Hecho;
}

Fb::Decimal PropinaDePorcentaje(const Fb::Decimal &total, const Fb::Decimal &porcentaje)
{
    // A zero or negative percentage gives no tip, so it cannot produce a negative one from a
    // positive total.
    if (porcentaje <= Fb::Decimal())
        return Fb::money(0);
    return Fb::Decimal::mulDiv(total, porcentaje, CIEN, Fb::MONEY_SCALE, Fb::Rounding::HalfUp);
}

ResultadoEscritura AplicaPropina(const Services &services, int folio, const Fb::Decimal &propina)
{
    if (propina.isNegative())
        return ResultadoEscritura::PropinaNegativa;
    // One statement both checks and writes, so no lock is taken beforehand. Zero rows means the
    // sale is no longer at FLG 1 or the folio does not exist.
    const int n = services.datosFIB->execute(u"Update VENTAS Set PROPINA = :PROPINA Where FOLIO = :FOLIO And FLG = 1"_s,
        { { u"PROPINA"_s, propina }, { u"FOLIO"_s, folio } });
    return n == 0 ? ResultadoEscritura::YaCobrado : ResultadoEscritura::Hecho;
}

QString MensajeEscritura(int folio, ResultadoEscritura r)
{
    switch (r) {
    case ResultadoEscritura::Hecho: return {};
    case ResultadoEscritura::YaCobrado: return MensajeFolioCobrado(folio);
    case ResultadoEscritura::PropinaNegativa: return QString::fromUtf16(MENSAJE_PROPINA_NEGATIVA);
    }
    return {};
}
