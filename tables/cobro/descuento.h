#pragma once

#include <vector>

#include <QString>

#include "core/services.h"
#include "platform/fb/decimal.h"

/// The kinds of discount of the billiard side ("Tipo de desc."); the bar side knows General only.
enum class TipoDescuento
{
    General, ///< a percentage on every line
    TiempoPorcentaje, ///< a percentage on the time lines
    TiempoImporte ///< an amount taken off the time lines, spread in proportion to their gross
};

/// A line of a sale as the discount reads it: its gross is TOTAL + DTOS.
struct LineaDescuento
{
    int conse = 0;
    QString cveProd;
    Fb::Decimal total;
    Fb::Decimal dtos;
    Fb::Decimal bruto() const { return total + dtos; }
};

/// What a line becomes.
struct LineaDescontada
{
    int conse = 0;
    Fb::Decimal porcDtos;
    Fb::Decimal dtos;
    Fb::Decimal total;
};

/// Σ gross of the time lines (`gTiempo`) and of the other lines (`gCons`).
struct BrutoVenta
{
    Fb::Decimal tiempo;
    Fb::Decimal consumo;
    Fb::Decimal total() const { return tiempo + consumo; }
};
BrutoVenta BrutoDe(const std::vector<LineaDescuento> &lineas);

/// round(gross × p ÷ 100) to cents, halves away from zero.
Fb::Decimal DescuentoDe(const Fb::Decimal &bruto, const Fb::Decimal &porcentaje);

/// The lines the discount changes, each from its gross (so a new discount replaces an earlier
/// one): DTOS = round(gross × p ÷ 100), TOTAL = gross − DTOS. In the amount kind every time line
/// gets PORC_DTOS = amount × 100 ÷ gTiempo and DTOS = round(gross × amount ÷ gTiempo); with no
/// time gross nothing changes (no division by zero). Lines the kind does not touch are left out.
std::vector<LineaDescontada> CalculaDescuento(
    const std::vector<LineaDescuento> &lineas, TipoDescuento tipo, const Fb::Decimal &valor);

enum class ResultadoEscritura
{
    Hecho,
    /// The sale is no longer waiting to be charged (charged, cancelled or joined elsewhere):
    /// nothing written.
    YaCobrado,
    PropinaNegativa ///< a tip below zero was refused: nothing written
};

/// The lines of sale `folio`, in CONSE order.
std::vector<LineaDescuento> LineasDeVenta(Fb::Connection &datosFIB, int folio);

/// Applies the discount to sale `folio` in one transaction that first locks the sale while it
/// still has FLG 1, then writes only PORC_DTOS, DTOS and TOTAL of each line as it was read.
ResultadoEscritura AplicaDescuento(const Services &services, int folio, TipoDescuento tipo, const Fb::Decimal &valor);

/// Tip as a percentage of TOTAL: TOTAL × p ÷ 100 to cents, halves away from zero; 0 for p ≤ 0.
Fb::Decimal PropinaDePorcentaje(const Fb::Decimal &total, const Fb::Decimal &porcentaje);

/// Writes PROPINA of sale `folio` while it still has FLG 1. A negative tip is refused
/// (PropinaNegativa): it would take money off the sale without the discount right.
ResultadoEscritura AplicaPropina(const Services &services, int folio, const Fb::Decimal &propina);

/// What the discount or tip dialog tells the user after `r` on sale `folio`: the sale charged
/// meanwhile, the tip refused; empty when written.
QString MensajeEscritura(int folio, ResultadoEscritura r);
