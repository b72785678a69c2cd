#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>
#include <QString>

#include "core/ventas/lineasventa.h"
#include "core/services.h"
#include "platform/fb/decimal.h"

namespace Fb {
class MemTable;
}

// The split account without widgets: part of an open sale (quantities of its lines and, on a
// billiard table, part of the running time) moved into a new sale waiting to be charged.

/// Minutes of an hours.minutes quantity, its fraction held to .59 (written back into `valor`).
std::int64_t MinutosDeCantidad(Fb::Decimal *valor);

/// The running time to separate, as the dialog showed it.
struct TiempoSeparado
{
    QChar tipo; ///< kind of the table ('1' to '4')
    std::int64_t minutos = 0; ///< s: minutes separated
    std::int64_t transcurridos = 0; ///< e: minutes since FEC_HORA
    Fb::Decimal precio = Fb::money(0); ///< hourly price of the band
    Fb::Decimal importe = Fb::Decimal::fromInt(0); ///< what the separated minutes cost

    /// Some time to separate, no more than has elapsed (nothing at 0:00 elapsed).
    bool aSeparar() const { return minutos > 0 && transcurridos > 0 && minutos <= transcurridos; }
};

/// What the separated minutes cost: their own minutes at the band's price, rounded as time is.
/// The shortfall to the kind's minimum is not shared: it stays on the source sale, which keeps
/// counting it from its opening, so it is charged once. 0 when nothing has elapsed.
Fb::Decimal ImporteTiempoSeparado(
    std::int64_t minutos, std::int64_t transcurridos, const Fb::Decimal &precioHora, bool redondeoAlza);

/// A line of the source sale as the dialog showed it, with the quantity to separate.
struct LineaSeparada
{
    int conse = 0;
    QString cveProd;
    Fb::Decimal cantidad;
    Fb::Decimal precio;
    Fb::Decimal total;
    Fb::Decimal dtos;
    Fb::Decimal porcDtos;
    Fb::Decimal cantSep;
    Fb::Decimal totSep;
};

/// The rows of the table screen's `Datos` with a quantity to separate (time lines read as time on
/// both sides).
std::vector<LineaSeparada> LineasSeparadas(const Fb::MemTable &datos);

/// Everything a split writes. `fecHora` is the source sale's FEC_HORA as shown.
struct Separacion
{
    int folio = 0;
    int mesa = 0; ///< for a table
    QString orden; ///< for an order
    QDateTime fecHora;
    std::optional<TiempoSeparado> tiempo;
    std::vector<LineaSeparada> lineas;

    /// Amount separated: the time's share plus the lines' Tot_Sep.
    Fb::Decimal importe() const;
};

enum class ResultadoSeparacion
{
    Separado,
    NadaQueSeparar, ///< "No existen productos a separar"
    VentaCambiada ///< the sale or one of its lines is no longer as shown: nothing written
};

struct SeparacionHecha
{
    ResultadoSeparacion resultado = ResultadoSeparacion::Separado;
    int folioNuevo = 0;
};

/// The quantity left on a line after separating `separada` of `cantidad`: hours.minutes by
/// minutes for a time line, a plain difference otherwise.
Fb::Decimal CantidadRestante(const QString &cveProd, const Fb::Decimal &cantidad, const Fb::Decimal &separada);

/// The split, one transaction committed once: the source sale is locked and must still be open
/// (FLG 0, with the FEC_HORA shown when time is separated), each source line must still hold the
/// quantity, total and discount shown; else nothing is written. The new sale (FOLIO_VTA, FLG 1,
/// the source's FEC_HORA, its table or order) gets the separated time (start and end of the
/// stretch) and lines (numbered by InsertaLineaVenta, time lines keeping their start and end);
/// the source's FEC_HORA moves on by the separated minutes, its lines are reduced or deleted, and
/// the material exits of the separated lines move with them (shared in proportion to the recipes
/// where the source keeps lines that use the same material); SEPARACIONES records the split and
/// the end of the time separated.
SeparacionHecha Separa(
    const Services &services, const Separacion &separacion, const ReintentosBloqueo &reintentos = {});

/// "El folio de la cuenta separada es N" and the refusals.
QString MensajeSeparacion(const SeparacionHecha &hecha, int folio);
