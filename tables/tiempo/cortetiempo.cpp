#include "tables/tiempo/cortetiempo.h"

namespace {

TramoTiempo tramoHasta(const QDateTime &inicio, const QDateTime &limite, const Fb::Decimal &precio, bool redondeoAlza)
{
    TramoTiempo t;
    t.inicio = inicio;
    t.siguiente = limite;
    t.fin = SumaSegundos(limite, -60);
    t.precio = precio;
    t.minutos = MinutosEntre(inicio, t.fin);
    t.importe = ImporteTiempo(t.minutos, precio, redondeoAlza);
    return t;
}

} // namespace

PlanCorte PlaneaCorte(
    FuenteBandas &bandas, QChar tipo, int mesa, const QDateTime &fecHora, const QDateTime &ahora, bool redondeoAlza)
{
    PlanCorte plan;
    if (!(fecHora < ahora))
        return plan;

    const std::optional<BandaPrecio> banda = bandas.busca(tipo, mesa, HoraHHMM(fecHora));
    if (!banda || banda->precio.isZero())
        return plan;
    const int mesaBandas = banda->mesa;
    Fb::Decimal precio = banda->precio;
    QDateTime inicio = fecHora;

    const bool mismoDia = fecHora.date() == ahora.date();
    const int limite = mismoDia ? HoraHHMM(ahora) : 2359;

    for (const BandaPrecio &b : bandas.siguientes(tipo, mesaBandas, banda->horaIni)) {
        if (b.horaIni > limite)
            continue;
        const QDateTime frontera(inicio.date(), HoraDeHHMM(b.horaIni), Qt::UTC);
        if (!(SumaSegundos(frontera, -60) > inicio))
            continue; // the band starts within a minute of the uncharged time: no line, same price
        plan.tramos.push_back(tramoHasta(inicio, frontera, precio, redondeoAlza));
        inicio = frontera;
        precio = b.precio;
    }
    if (mismoDia)
        return plan;

    const std::optional<int> primera = bandas.primera(tipo, mesaBandas);
    if (!primera)
        return plan;
    // The night runs on at the last price until the first band of the next day starts.
    if (inicio.date().addDays(1) == ahora.date() && HoraHHMM(ahora) < *primera)
        return plan;
    const QDateTime frontera(inicio.date().addDays(1), HoraDeHHMM(*primera), Qt::UTC);
    TramoTiempo t = tramoHasta(inicio, frontera, precio, redondeoAlza);
    // A first band at 00:00 can leave less than a minute before midnight: move FEC_HORA without
    // a line rather than write a line that ends before it starts.
    t.escribeLinea = t.fin > inicio;
    if (!t.escribeLinea) {
        t.minutos = 0;
        t.importe = Fb::Decimal::fromInt(0);
    }
    plan.tramos.push_back(t);
    plan.otraVez = true;
    return plan;
}
