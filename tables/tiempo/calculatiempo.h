#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>
#include <QString>

#include "core/rutinas/mesastipo.h"
#include "platform/fb/decimal.h"

namespace Fb {
class Dataset;
class RowSet;
} // namespace Fb

// The time rule of the billiard-side tables: table kinds, rate bands, minimum minutes and
// rounding. Everything here is plain computation; the database side is ServicioTiempo.

/// The columns of PARAMETROS that the time rule reads.
struct ParametrosTiempo
{
    QString mesasCaram;
    QString mesasDomino;
    QString mesasPlus;
    int minutoMin = 0;
    int minutoMinCaram = 0;
    int minutoMinDomino = 0;
    int minutoMinPlus = 0;
    bool redondeoAlza = false;
    bool corteTiempo = false;

    /// From a row of "Select * From Parametros" (NULL flags read as "N", NULL minutes as 0).
    static ParametrosTiempo deRenglon(const Fb::RowSet &rows, int row);
    /// From the current record of a dataset on PARAMETROS.
    static ParametrosTiempo deDataset(const Fb::Dataset &parametros);

    /// Minimum minutes of a kind; 0 or less means none.
    int minutosMinimos(QChar tipo) const;

    friend bool operator==(const ParametrosTiempo &, const ParametrosTiempo &) = default;
};

/// The non-billiard tables of the parameter lists (see core/rutinas/mesastipo.h).
std::vector<MesaTipo> ListaMesas(const ParametrosTiempo &parametros);

/// Kind code '1' to '4' of a table; a table in no list is '1'.
QChar TipoMesa(const ParametrosTiempo &parametros, int mesa);

/// Product key of the time lines of a kind; an unknown code counts as billiard.
QString ProductoTiempo(QChar tipo);

/// An hourly rate band of PRECIO_HORA.
struct BandaPrecio
{
    int mesa = 0; ///< 0 = every table of the kind
    int horaIni = 0; ///< hhmm
    Fb::Decimal precio; ///< per hour
};

/// The hhmm of a moment (09:05:59 gives 905).
int HoraHHMM(const QDateTime &momento);
/// The time of day of an hhmm value (1800 gives 18:00).
QTime HoraDeHHMM(int hhmm);

/// Whole minutes between two moments: the absolute difference, remainder dropped. Both are
/// wall-clock values tagged Qt::UTC as the database and the clock give them, so the difference is
/// plain arithmetic on the wall clock, daylight-saving nights included.
std::int64_t MinutosEntre(const QDateTime &desde, const QDateTime &hasta);
/// Wall-clock arithmetic to match MinutosEntre.
QDateTime SumaSegundos(const QDateTime &momento, std::int64_t segundos);

/// `numerador / denominador` rounded to a whole number, halves to the even neighbour; then,
/// with `redondeoAlza`, raised to the next multiple of ten when its last digit is not 0.
std::int64_t RedondeaImporte(std::int64_t numerador, std::int64_t denominador, bool redondeoAlza);
/// The same for an exact amount. The result is a whole amount (scale 0). Overflow throws.
Fb::Decimal RedondeaImporte(const Fb::Decimal &importe, bool redondeoAlza);
/// The rounded amount of `minutos` at an hourly price: RedondeaImporte(minutos × precio / 60).
Fb::Decimal ImporteTiempo(std::int64_t minutos, const Fb::Decimal &precioHora, bool redondeoAlza);

/// H.MM as the quantity of a time line: hours before the point, two digits of minutes after it.
Fb::Decimal CantidadTiempo(std::int64_t horas, int minutos);
/// H:MM as shown on captions.
QString TextoTiempo(std::int64_t horas, int minutos);

/// What CalculaTiempo gives.
struct ResultadoTiempo
{
    std::int64_t minutos = 0; ///< l: whole minutes since FEC_HORA
    std::int64_t horas = 0; ///< H
    int minutosHora = 0; ///< M
    Fb::Decimal precio = Fb::money(0); ///< P: hourly price of the band (0 without a band)
    Fb::Decimal importe = Fb::Decimal::fromInt(0); ///< A: whole amount, minimum included
    std::optional<BandaPrecio> banda; ///< the band that priced the time

    Fb::Decimal cantidad() const { return CantidadTiempo(horas, minutosHora); }
    QString texto() const { return TextoTiempo(horas, minutosHora); }
};

/// The time rule with the band already looked up for the hour of `fecHora`: minutes since
/// `fecHora`, plus the shortfall of `minimo` minutes counted from the opening `fechaHora`, all
/// at the band's price, rounded once.
ResultadoTiempo CalculaTiempo(const std::optional<BandaPrecio> &banda, int minimo, const QDateTime &fecHora,
    const QDateTime &fechaHora, const QDateTime &ahora, bool redondeoAlza);
