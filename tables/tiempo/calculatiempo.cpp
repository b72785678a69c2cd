/*
 * Turns elapsed minutes and an hourly price into the amount, quantity and caption of a table's
 * time. The parameters come from a row or a dataset through one shared reader and supply the table
 * lists, minimums and rounding flag. CalculaTiempo joins the pieces: it measures the minutes, adds
 * any shortfall against the minimum and passes the sum to ImporteTiempo, which ends in the Decimal
 * form of RedondeaImporte.
 */
#include "tables/tiempo/calculatiempo.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

#include <QStringList>

#include "core/rutinas/rutinas.h"
#include "platform/fb/dataset.h"
#include "platform/fb/rowset.h"

using namespace Qt::Literals::StringLiterals;

namespace {

template <typename ValueOf> ParametrosTiempo leeParametros(ValueOf valor)
{
    ParametrosTiempo p;
    p.mesasCaram = valor(u"MESAS_CARAM"_s).toString();
    p.mesasDomino = valor(u"MESAS_DOMINO"_s).toString();
    p.mesasPlus = valor(u"MESAS_PLUS"_s).toString();
    // A minimum left empty is no minimum.
    p.minutoMin = static_cast<int>(valor(u"MINUTO_MIN"_s).toIntOr(0));
    p.minutoMinCaram = static_cast<int>(valor(u"MINUTO_MIN_CARAM"_s).toIntOr(0));
    p.minutoMinDomino = static_cast<int>(valor(u"MINUTO_MIN_DOMINO"_s).toIntOr(0));
    p.minutoMinPlus = static_cast<int>(valor(u"MINUTO_MIN_PLUS"_s).toIntOr(0));
    p.redondeoAlza = valor(u"REDONDEO_ALZA"_s).isFlagSet();
    p.corteTiempo = valor(u"CORTE_TIEMPO"_s).isFlagSet();
    return p;
}

} // namespace

ParametrosTiempo ParametrosTiempo::deRenglon(const Fb::RowSet &rows, int row)
{
    return leeParametros([&](const QString &columna) { return rows.value(row, columna); });
}

ParametrosTiempo ParametrosTiempo::deDataset(const Fb::Dataset &parametros)
{
    return leeParametros([&](const QString &columna) { return parametros.value(columna); });
}

int ParametrosTiempo::minutosMinimos(QChar tipo) const
{
    switch (tipo.unicode()) {
    case TIPO_CARAMBOLA: return minutoMinCaram;
    case TIPO_DOMINO: return minutoMinDomino;
    case TIPO_PLUS: return minutoMinPlus;
    // Billiard and any unknown kind share the general minimum, matching the fallback in
    // ProductoTiempo.
    default: return minutoMin;
    }
}

std::vector<MesaTipo> ListaMesas(const ParametrosTiempo &parametros)
{
    return ListaMesas(parametros.mesasCaram, parametros.mesasDomino, parametros.mesasPlus);
}

QChar TipoMesa(const ParametrosTiempo &parametros, int mesa)
{
    return TipoMesa(ListaMesas(parametros), mesa);
}

QString ProductoTiempo(QChar tipo)
{
    switch (tipo.unicode()) {
    case TIPO_CARAMBOLA: return u"TIEMPODECARAMBO"_s;
    case TIPO_DOMINO: return u"TIEMPODEDOMINO"_s;
    case TIPO_PLUS: return u"TIEMPOMESAPLUS"_s;
    default: return u"TIEMPODEZORVEL"_s;
    }
}

int HoraHHMM(const QDateTime &momento)
{
    const QTime hora = momento.time();
    // The result orders correctly within a day but is not a count of minutes: 18:05 gives 1805,
    // and 1900 - 1859 is 41 although one minute passes.
    return hora.hour() * 100 + hora.minute();
}

QTime HoraDeHHMM(int hhmm)
{
    // 1830 splits into 18 and 30. A value outside the clock, such as 2400, gives an invalid QTime.
    return QTime(hhmm / 100, hhmm % 100);
}

std::int64_t MinutosEntre(const QDateTime &desde, const QDateTime &hasta)
{
    return std::llabs(desde.msecsTo(hasta)) / 60000;
}

QDateTime SumaSegundos(const QDateTime &momento, std::int64_t segundos)
{
    return momento.addSecs(segundos);
}

std::int64_t RedondeaImporte(std::int64_t numerador, std::int64_t denominador, bool redondeoAlza)
{
    if (denominador == 0)
        throw std::invalid_argument("RedondeaImporte: denominador 0");
    // The quotient is rounded to scale 0 here, so the overload has no fraction left to round
    // again. With the flag on, 125 / 2 = 62.5 goes to 62 and then to 70; at scale 0 the raw value
    // is the amount itself.
    return RedondeaImporte(Fb::Decimal::mulDiv(Fb::Decimal::fromInt(numerador), Fb::Decimal::fromInt(1),
                               Fb::Decimal::fromInt(denominador), 0, Fb::Rounding::HalfEven),
        redondeoAlza)
        .raw();
}

Fb::Decimal RedondeaImporte(const Fb::Decimal &importe, bool redondeoAlza)
{
    // The fraction goes first, so 60.4 becomes 60 and stays there instead of rising to 70. For -62
    // the remainder is -2 and the correction -8, giving -70.
    const Fb::Decimal r = importe.rescaled(0, Fb::Rounding::HalfEven);
    const std::int64_t d = r.raw() % 10; // same sign as the amount
    if (!redondeoAlza || d == 0)
        return r;
    // Away from zero to the next multiple of ten; checked, as every Decimal sum is.
    return r + Fb::Decimal::fromInt(d > 0 ? 10 - d : -10 - d);
}

Fb::Decimal ImporteTiempo(std::int64_t minutos, const Fb::Decimal &precioHora, bool redondeoAlza)
{
    // Multiplying before dividing in one call leaves a single rounding: 50 minutes at 75.00 are
    // 62.5, hence 62, or 70 with the flag.
    return RedondeaImporte(Fb::Decimal::mulDiv(Fb::Decimal::fromInt(minutos), precioHora, Fb::Decimal::fromInt(60), 0,
                               Fb::Rounding::HalfEven),
        redondeoAlza);
}

Fb::Decimal CantidadTiempo(std::int64_t horas, int minutos)
{
    // Two hours and five minutes give raw 205 at scale 2, that is 2.05. This is not a decimal
    // fraction of an hour, so such quantities cannot be summed or multiplied by the price.
    return Fb::Decimal(horas * 100 + minutos, 2);
}

QString TextoTiempo(std::int64_t horas, int minutos)
{
    return QString::number(horas) + u':' + QString::number(minutos).rightJustified(2, u'0');
}

ResultadoTiempo CalculaTiempo(const std::optional<BandaPrecio> &banda, int minimo, const QDateTime &fecHora,
    const QDateTime &fechaHora, const QDateTime &ahora, bool redondeoAlza)
{
    ResultadoTiempo r;
    r.banda = banda;
    r.precio = banda ? banda->precio : Fb::money(0);
    r.minutos = MinutosEntre(fecHora, ahora);
    r.horas = r.minutos / 60;
    r.minutosHora = static_cast<int>(r.minutos % 60);

    // The minimum counts from the opening of the table, not from the last cut, and is priced
    // at the band of the time being charged.
    std::int64_t faltante = 0;
    if (minimo > 0) {
        const std::int64_t desdeApertura = MinutosEntre(fechaHora, ahora);
        if (minimo - desdeApertura > 0)
            faltante = minimo - desdeApertura;
    }
    // The shortfall enters only the amount; the minutes, quantity and caption keep the real time.
    // With a minimum of 30 and a table opened 20 minutes ago, 10 are added. Without a band the
    // price is 0, so the minimum charges nothing either.
    r.importe = ImporteTiempo(r.minutos + faltante, r.precio, redondeoAlza);
    return r;
}
