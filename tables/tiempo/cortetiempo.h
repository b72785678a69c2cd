#pragma once

#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>

#include "tables/tiempo/calculatiempo.h"

/// Where the rate bands come from. The real one runs the statements on PRECIO_HORA; tests give
/// a list.
class FuenteBandas
{
public:
    virtual ~FuenteBandas() = default;

    /// The band that holds `hhmm` for the kind: a band of the table itself before the kind's
    /// band (MESA 0); among overlapping bands of the same MESA, the one with the latest HORA_INI.
    virtual std::optional<BandaPrecio> busca(QChar tipo, int mesa, int hhmm) = 0;
    /// Bands of exactly (kind, mesa) that start after `horaIni`, in ascending HORA_INI.
    virtual std::vector<BandaPrecio> siguientes(QChar tipo, int mesa, int horaIni) = 0;
    /// The earliest band start of exactly (kind, mesa).
    virtual std::optional<int> primera(QChar tipo, int mesa) = 0;
};

/// One finished stretch of running time: its time line (when `escribeLinea`) and the move of
/// FEC_HORA from `inicio` to `siguiente`.
struct TramoTiempo
{
    QDateTime inicio; ///< FEC_HORA before the stretch (FEC_INI of the line)
    QDateTime fin; ///< one minute before the boundary (FEC_FIN of the line)
    QDateTime siguiente; ///< the boundary: FEC_HORA after the stretch
    std::int64_t minutos = 0;
    Fb::Decimal precio = Fb::money(0);
    Fb::Decimal importe = Fb::Decimal::fromInt(0);
    bool escribeLinea = true; ///< false when the boundary leaves no time before it

    Fb::Decimal cantidad() const { return CantidadTiempo(minutos / 60, static_cast<int>(minutos % 60)); }
};

/// What one splitting pass would write.
struct PlanCorte
{
    std::vector<TramoTiempo> tramos;
    /// A day-change cut is among the stretches: FEC_HORA moves to a later day and the caller
    /// runs another pass.
    bool otraVez = false;
};

/// The cuts of one pass over the uncharged time that starts at `fecHora`, up to `ahora`: one
/// stretch per band boundary passed on the day of `fecHora`, then at most one day-change cut.
/// Each stretch is priced by the band it started in and rounded by itself; no minimum applies.
/// Nothing is cut when no band holds the starting hour, when its price is 0, or when `ahora` is
/// not later than `fecHora` (a station clock set back). Moments are wall-clock values tagged
/// Qt::UTC (see Fb::Value), so a boundary at an hour the local zone skips or repeats is cut too.
PlanCorte PlaneaCorte(
    FuenteBandas &bandas, QChar tipo, int mesa, const QDateTime &fecHora, const QDateTime &ahora, bool redondeoAlza);
