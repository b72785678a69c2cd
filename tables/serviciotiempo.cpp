/*
 * Bills the running time of an open sale in stretches: each one moves the sale's FEC_HORA forward
 * and may add a line to Part_Ventas. CortaTiempoPendiente reads FEC_HORA and passes it to
 * Corta_Tiempo, which gets the stretches from PlaneaCorte and commits each in its own transaction,
 * writing lines through InsertaLineaTiempo. FEC_HORA is the marker shared between stations, so a
 * cut that finds it moved stops there. Rounding, table types and minimum minutes come from the
 * stored parameters, so setParametros or leeParametros has to run before the calculations.
 */
#include "tables/serviciotiempo.h"

#include "platform/fb/connection.h"
#include "platform/fb/dataset.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SQL_ULTIMA_LINEA = u"Select max(Conse) From Part_Ventas Where Folio = :O_Folio"_s;
const QString SQL_EXISTE_LINEA = u"Select 1 From Part_Ventas Where Folio = :FOLIO And Conse = :CONSE"_s;
const QString SQL_INSERTA_LINEA
    = u"Insert Into Part_Ventas (FOLIO, CONSE, CVE_PROD, CANTIDAD, PRECIO, TOTAL, FEC_INI, FEC_FIN) "
      u"Values (:FOLIO, :CONSE, :CVE_PROD, :CANTIDAD, :PRECIO, :TOTAL, :FEC_INI, :FEC_FIN)"_s;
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
    // The table list is derived from the parameters, so both are replaced together; changing
    // m_parametros alone would leave TipoMesa answering from the old list.
    m_mesas = ListaMesas(parametros);
}

void ServicioTiempo::leeParametros()
{
    const Fb::RowSet rows = m_cata.select(u"Select * From Parametros Where Clave = '1'"_s);
    // Without a row for key '1', default-constructed parameters replace whatever was set before.
    setParametros(rows.isEmpty() ? ParametrosTiempo {} : ParametrosTiempo::deRenglon(rows, 0));
}

QChar ServicioTiempo::TipoMesa(int mesa) const
{
    // The leading :: is needed because the member of the same name hides the free function.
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
    const QDateTime ahora = m_clock.now();
    // The price band is looked up by the time of day of the start, not of now, and this one band
    // goes into the whole calculation.
    return ::CalculaTiempo(BuscaBanda(tipo, mesa, HoraHHMM(fecHora)), m_parametros.minutosMinimos(tipo), fecHora,
        fechaHora, ahora, m_parametros.redondeoAlza);
}

// With a caller's transaction the line joins it and stays uncommitted until the caller commits;
// without one, a transaction is opened and committed here. Returns the line's CONSE.
int ServicioTiempo::InsertaLineaTiempo(const LineaTiempo &linea, Fb::Transaction *transaction)
{
    std::optional<Fb::Transaction> propia;
    if (!transaction)
        transaction = &propia.emplace(m_datos);

    const Fb::Params folio { { u"O_Folio"_s, linea.folio } };
    // A folio without lines yet has max(Conse) NULL: its first line is 1.
    int conse = static_cast<int>(transaction->selectValue(SQL_ULTIMA_LINEA, folio).toIntOr(0)) + 1;
    // The query gives 1 for a taken number and null for a free one, so the loop steps past numbers
    // in use: after a maximum of 7 it tries 8, then 9 if 8 is taken.
    while (!transaction->selectValue(SQL_EXISTE_LINEA, { { u"FOLIO"_s, linea.folio }, { u"CONSE"_s, conse } }).isNull())
        ++conse;

    transaction->execute(SQL_INSERTA_LINEA,
        {
            { u"FOLIO"_s, linea.folio },
            { u"CONSE"_s, conse },
            { u"CVE_PROD"_s, ProductoTiempo(linea.tipo) },
            { u"CANTIDAD"_s, CantidadTiempo(linea.horas, linea.minutos) },
            { u"PRECIO"_s, linea.precio.rescaled(Fb::MONEY_SCALE) },
            { u"TOTAL"_s, linea.importe.rescaled(Fb::MONEY_SCALE) },
            { u"FEC_INI"_s, linea.inicio },
            { u"FEC_FIN"_s, linea.fin },
        });
    // Holds a value only when the transaction was opened here.
    if (propia)
        propia->commit();
    return conse;
}

ServicioTiempo::Corte ServicioTiempo::Corta_Tiempo(int folio, int mesa, QChar tipo, const QDateTime &fecHora)
{
    Corte corte;
    // Starts at the caller's time and advances after each commit, so an interrupted cut reports
    // the start of what is still unbilled.
    corte.fecHora = fecHora;
    const PlanCorte plan = PlaneaCorte(m_bandas, tipo, mesa, fecHora, m_clock.now(), m_parametros.redondeoAlza);

    for (const TramoTiempo &tramo : plan.tramos) {
        Fb::Transaction transaction(m_datos);
        try {
            // The move comes before the line and claims the stretch: it matches only while
            // FEC_HORA still equals the stretch's start. Both commit together, so no line exists
            // without its move. The next stretch must therefore start at the `siguiente` written
            // here.
            const int movidos = transaction.execute(SQL_MUEVE_FEC_HORA,
                { { u"NUEVA"_s, tramo.siguiente }, { u"FOLIO"_s, folio }, { u"ANTERIOR"_s, tramo.inicio } });
            if (movidos == 0) {
                transaction.rollback();
                corte.interrumpido = true;
                return corte;
            }
            // A stretch without a line still moves FEC_HORA. For one with a line, 135 minutes go
            // in as 2 hours and 15 minutes.
            if (tramo.escribeLinea) {
                InsertaLineaTiempo({ folio, tipo, tramo.minutos / 60, static_cast<int>(tramo.minutos % 60),
                                       tramo.precio, tramo.importe, tramo.inicio, tramo.fin },
                    &transaction);
            }
            transaction.commit();
        } catch (const Fb::Error &e) {
            // Another station is writing this very sale right now: its stretch wins.
            if (!e.isLockConflict())
                throw;
            // The failed statement or commit may already have ended the transaction.
            if (transaction.isActive())
                transaction.rollback();
            corte.interrumpido = true;
            return corte;
        }
        // Counted after the commit, so the total covers stored lines.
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
    // Each pass reads FEC_HORA again from the database instead of trusting the last result, since
    // another station may have moved it. A null ends the loop: the sale does not exist, its FLG is
    // no longer 0 or it has no FEC_HORA.
    for (;;) {
        const Fb::Value fecHora = m_datos.selectValue(SQL_FEC_HORA, { { u"O_Folio"_s, folio } });
        if (fecHora.isNull())
            break;
        const Corte corte = Corta_Tiempo(folio, mesa, tipo, fecHora.toDateTime());
        escritas += corte.lineas;
        // Reopened only when this pass stored lines, so the caller's open list shows them without
        // needless reloads.
        if (corte.lineas > 0 && lineas && lineas->isOpen())
            lineas->reopen();
        if (!corte.otraVez || corte.interrumpido)
            break;
    }
    return escritas;
}
