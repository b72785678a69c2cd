/*
 * Applies the time rule to open sales, taking parameters and bands from the catalog connection and
 * writing lines and FEC_HORA through the data connection. CortaTiempoPendiente reads the stored
 * FEC_HORA and hands it to Corta_Tiempo, which gets a plan of stretches and commits them one by
 * one. Each update matches the FEC_HORA its stretch started from, and this is how stations sharing
 * a sale detect each other. Parameters must be loaded first: with the defaults, cutting is off and
 * there are no minimums.
 */
#include "tables/tiempo/serviciotiempo.h"

#include "core/ventas/lineasventa.h"
#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The stretch is written only when no other station has moved FEC_HORA since it was read, and
// never after the time was closed.
const QString SQL_MUEVE_FEC_HORA = u"Update Ventas Set FEC_HORA = :NUEVA "
                                   u"Where FOLIO = :FOLIO And FEC_HORA = :ANTERIOR And FLG = 0"_s;
const QString SQL_FEC_HORA = u"Select FEC_HORA From Ventas Where Folio = :O_Folio And Flg = 0"_s;

} // namespace

ServicioTiempo::ServicioTiempo(Fb::Connection &cataFIB, Fb::Connection &datosFIB, Sys::Clock &clock)
    : m_cata(cataFIB)
    , m_datos(datosFIB)
    , m_clock(clock)
    , m_bandas(cataFIB)
{
}

void ServicioTiempo::setParametros(const ParametrosTiempo &parametros)
{
    m_parametros = parametros;
    // The table list is derived from the parameters and kept, so both must change together here or
    // TipoMesa would answer from old lists.
    m_mesas = ListaMesas(parametros);
}

void ServicioTiempo::leeParametros()
{
    const Fb::RowSet rows = m_cata.select(u"Select * From Parametros Where Clave = '1'"_s);
    setParametros(rows.isEmpty() ? ParametrosTiempo {} : ParametrosTiempo::deRenglon(rows, 0));
}

QChar ServicioTiempo::TipoMesa(int mesa) const
{
    // The leading :: reaches the free function; without it the member of the same name would hide
    // it.
    return ::TipoMesa(m_mesas, mesa);
}

Fb::Decimal ServicioTiempo::RedondeaImporte(const Fb::Decimal &importe) const
{
    return ::RedondeaImporte(importe, m_parametros.redondeoAlza);
}

std::int64_t ServicioTiempo::RedondeaImporte(std::int64_t numerador, std::int64_t denominador) const
{
    return ::RedondeaImporte(numerador, denominador, m_parametros.redondeoAlza);
}

std::optional<BandaPrecio> ServicioTiempo::BuscaBanda(QChar tipo, int mesa, int hhmm)
{
    return m_bandas.busca(tipo, mesa, hhmm);
}

ResultadoTiempo ServicioTiempo::CalculaTiempo(
    QChar tipo, int mesa, const QDateTime &fecHora, const QDateTime &fechaHora)
{
    // The clock is read once, so the minutes charged and the minimum's shortfall are measured to
    // the same moment.
    const QDateTime ahora = m_clock.now();
    return ::CalculaTiempo(BuscaBanda(tipo, mesa, HoraHHMM(fecHora)), m_parametros.minutosMinimos(tipo), fecHora,
        fechaHora, ahora, m_parametros.redondeoAlza);
}

std::optional<int> ServicioTiempo::InsertaLineaTiempo(const LineaTiempo &linea, Fb::Transaction *transaction)
{
    LineaVenta nueva;
    nueva.folio = linea.folio;
    nueva.cveProd = ProductoTiempo(linea.tipo);
    nueva.cantidad = CantidadTiempo(linea.horas, linea.minutos);
    nueva.precio = linea.precio.rescaled(Fb::MONEY_SCALE);
    nueva.total = linea.importe.rescaled(Fb::MONEY_SCALE);
    nueva.fecIni = linea.inicio;
    nueva.fecFin = linea.fin;
    return transaction ? InsertaLineaVenta(*transaction, nueva) : InsertaLineaVenta(m_datos, nueva);
}

ServicioTiempo::Corte ServicioTiempo::Corta_Tiempo(int folio, int mesa, QChar tipo, const QDateTime &fecHora)
{
    Corte corte;
    corte.fecHora = fecHora;
    const PlanCorte plan = PlaneaCorte(m_bandas, tipo, mesa, fecHora, m_clock.now(), m_parametros.redondeoAlza);

    for (const TramoTiempo &tramo : plan.tramos) {
        // One transaction per stretch means that an interruption loses only the current one; those
        // already committed stay charged.
        Fb::Transaction transaction(m_datos);
        try {
            // A station adding a line to this sale holds it for a moment: wait that out.
            const int movidos = ReintentaBloqueo([&] {
                // Stretches form a chain: each one's inicio is the siguiente of the one before, so
                // the condition on ANTERIOR holds only if the earlier moves were made in order.
                return transaction.execute(SQL_MUEVE_FEC_HORA,
                    { { u"NUEVA"_s, tramo.siguiente }, { u"FOLIO"_s, folio }, { u"ANTERIOR"_s, tramo.inicio } });
            });
            // No row matched: FEC_HORA has changed or the sale is no longer open, so the remaining
            // stretches of the plan no longer apply.
            if (movidos == 0) {
                transaction.rollback();
                corte.interrumpido = true;
                return corte;
            }
            // The sale was just moved in this transaction, so it exists and is held here.
            if (tramo.escribeLinea) {
                (void)InsertaLineaTiempo({ folio, tipo, tramo.minutos / 60, static_cast<int>(tramo.minutos % 60),
                                             tramo.precio, tramo.importe, tramo.inicio, tramo.fin },
                    &transaction);
            }
            transaction.commit();
        } catch (const Fb::Error &e) {
            // Another station kept this very sale through every retry: its stretch wins.
            if (!e.isLockConflict())
                throw;
            if (transaction.isActive())
                transaction.rollback();
            corte.interrumpido = true;
            return corte;
        }
        // Counted only after the commit, so lineas and fecHora describe what is stored even when a
        // later stretch is interrupted.
        if (tramo.escribeLinea)
            ++corte.lineas;
        corte.fecHora = tramo.siguiente;
    }
    corte.otraVez = plan.otraVez;
    return corte;
}

int ServicioTiempo::CortaTiempoPendiente(int folio, int mesa, QChar tipo, Fb::Dataset *lineas)
{
    if (!m_parametros.corteTiempo)
        return 0;
    int escritas = 0;
    for (;;) {
        // Read again on every pass, since another station may have moved FEC_HORA or closed the
        // sale; a null result ends the loop.
        const Fb::Value fecHora = m_datos.selectValue(SQL_FEC_HORA, { { u"O_Folio"_s, folio } });
        if (fecHora.isNull())
            break;
        const Corte corte = Corta_Tiempo(folio, mesa, tipo, fecHora.toDateTime());
        escritas += corte.lineas;
        // The dataset is reopened at most once per pass, and only when the pass wrote a line.
        if (corte.lineas > 0 && lineas && lineas->isOpen())
            lineas->reopen();
        // Each pass crosses at most one day change. With a single band from 800 to 2359, a sale
        // running since Monday 22:00 and seen on Wednesday at 12:00 is cut at Tuesday 08:00, then
        // at Wednesday 08:00, and the third pass finds nothing and ends the loop.
        if (!corte.otraVez || corte.interrumpido)
            break;
    }
    return escritas;
}
