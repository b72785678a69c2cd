#pragma once

#include <optional>
#include <vector>

#include <QChar>
#include <QDateTime>

#include "tables/tiempo/bandasprecio.h"
#include "tables/tiempo/calculatiempo.h"
#include "tables/tiempo/cortetiempo.h"

namespace Fb {
class Connection;
class Dataset;
class Transaction;
} // namespace Fb
namespace Sys {
class Clock;
}

/// The time rule of the billiard-side tables against the databases: kinds, band lookup, the
/// time amount, the time lines and the splitting at band changes. Holds no widget; the table
/// screen owns one and refreshes its parameters on every click.
class ServicioTiempo
{
public:
    ServicioTiempo(Fb::Connection &cataFIB, Fb::Connection &datosFIB, Sys::Clock &clock);

    /// The parameters the rule works with, and the `Mesas` table rebuilt from their lists.
    void setParametros(const ParametrosTiempo &parametros);
    const ParametrosTiempo &parametros() const { return m_parametros; }
    /// Reads the parameter row (CLAVE '1') again; a missing row reads as all empty.
    void leeParametros();
    const std::vector<MesaTipo> &mesas() const { return m_mesas; }

    /// Kind code '1' to '4' of a table.
    QChar TipoMesa(int mesa) const;
    /// RedondeaImporte with REDONDEO_ALZA of the parameters.
    Fb::Decimal RedondeaImporte(const Fb::Decimal &importe) const;
    std::int64_t RedondeaImporte(std::int64_t numerador, std::int64_t denominador) const;

    /// The band that prices time starting at `hhmm`; nullopt when none holds that hour.
    std::optional<BandaPrecio> BuscaBanda(QChar tipo, int mesa, int hhmm);

    /// The time of a running table at the clock's now: band of the hour of `fecHora`, minutes
    /// since `fecHora`, minimum of the kind counted from the opening `fechaHora`.
    ResultadoTiempo CalculaTiempo(QChar tipo, int mesa, const QDateTime &fecHora, const QDateTime &fechaHora);

    /// One time line to write.
    struct LineaTiempo
    {
        int folio = 0;
        QChar tipo = QChar(TIPO_BILLAR);
        std::int64_t horas = 0;
        int minutos = 0;
        Fb::Decimal precio = Fb::money(0);
        Fb::Decimal importe = Fb::Decimal::fromInt(0);
        QDateTime inicio;
        QDateTime fin;
    };
    /// Writes a time line as the sale's next line (`InsertaLineaVenta`) and returns its CONSE;
    /// nullopt when the sale does not exist. Inside `transaction` when given (the caller
    /// commits); otherwise in its own, committed here.
    [[nodiscard]] std::optional<int> InsertaLineaTiempo(
        const LineaTiempo &linea, Fb::Transaction *transaction = nullptr);

    /// Outcome of one splitting pass.
    struct Corte
    {
        bool otraVez = false; ///< FEC_HORA moved to a later day: run another pass
        int lineas = 0; ///< time lines written
        bool interrumpido = false; ///< another station moved FEC_HORA first (or holds the sale)
        QDateTime fecHora; ///< FEC_HORA after the pass
    };
    /// One pass of the splitting over the sale `folio` whose FEC_HORA was read as `fecHora`.
    /// Each stretch (its line and the move of FEC_HORA) is one transaction, written only while the
    /// sale is still open with that FEC_HORA, so two stations never charge a stretch twice. A
    /// station holding the sale is waited out for a moment (`ReintentaBloqueo`); one that keeps
    /// it interrupts the pass.
    Corte Corta_Tiempo(int folio, int mesa, QChar tipo, const QDateTime &fecHora);

    /// The caller's loop: with CORTE_TIEMPO on, reads FEC_HORA of the open sale and runs passes
    /// until nothing more is to be cut now. `lineas`, when open, is reopened after each written
    /// stretch (the consumption screen's lines). Returns the time lines written.
    int CortaTiempoPendiente(int folio, int mesa, QChar tipo, Fb::Dataset *lineas = nullptr);

private:
    Fb::Connection &m_cata;
    Fb::Connection &m_datos;
    Sys::Clock &m_clock;
    BandasPrecio m_bandas;
    ParametrosTiempo m_parametros;
    std::vector<MesaTipo> m_mesas;
};
