/*
 * Moves an open sale to another table or changes when its table's time began, and refuses when the
 * sale is no longer as the dialog read it. Both kinds of move go through one helper that locks the
 * target table, checks that no sale runs there and then updates the sale under a guard on its old
 * table, order and side. The change of opening locks the sale's own row instead and compares the
 * new time with the time already charged. A refusal returns before the commit, so nothing of it
 * stays.
 */
#include "tables/mesas/movimesas.h"

#include "platform/fb/connection.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "tables/tiempo/calculatiempo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

/// The sale's guard as shown: open, and on the table, order and side it was read on.
const QString GUARDA_VENTA = u"FOLIO = :FOLIO And FLG = 0 And MESA Is Not Distinct From :O_MESA "
                             u"And ORDEN Is Not Distinct From :O_ORDEN "
                             u"And MESA_ZORVEL Is Not Distinct From :O_MESA_ZORVEL"_s;

// The old values are bound under O_ names, so one statement can test the old table as :O_MESA and
// write the new one as :MESA. Table 0 is bound as NULL, which Is Not Distinct From matches where a
// plain = would not.
Fb::Params guardaVenta(const VentaMostrada &v)
{
    return { { u"FOLIO"_s, v.folio }, { u"O_MESA"_s, v.mesa > 0 ? Fb::Value(v.mesa) : Fb::Value() },
        { u"O_ORDEN"_s, v.orden }, { u"O_MESA_ZORVEL"_s, v.mesaZorvel } };
}

/// Locks the target, refuses it when occupied, then runs the guarded update of the sale.
ResultadoMovimiento mueve(const Services &services, const VentaMostrada &venta, int mesa, const QString &asignaciones,
    Fb::Params valores, const ReintentosBloqueo &reintentos)
{
    return ReintentaBloqueo(
        [&] {
            // Opened inside the lambda, so a repeated attempt starts a new transaction and checks
            // table and sale again.
            Fb::Transaction t(*services.datosFIB);
            BloqueaMesa(t, mesa);
            // Checked only after the lock: two stations testing first could both find the table
            // free and both put a sale on it. The sale being moved is not excepted, so a running
            // sale sent to its own table gets Ocupada.
            if (MesaOcupada(t, mesa))
                return ResultadoMovimiento::Ocupada;
            Fb::Params p = guardaVenta(venta);
            for (auto &[nombre, valor] : valores)
                p.emplace_back(nombre, valor);
            if (t.execute(u"Update VENTAS Set "_s + asignaciones + u" Where "_s + GUARDA_VENTA, p) != 1)
                return ResultadoMovimiento::VentaCambiada; // rolled back: nothing written
            t.commit();
            return ResultadoMovimiento::Hecho;
        },
        reintentos);
}

} // namespace

void BloqueaMesa(Fb::Transaction &transaction, int mesa)
{
    const Fb::Params p { { u"MESA"_s, mesa } };
    // Writing MESA to itself changes no data but makes the transaction hold the row until it ends.
    // A count of 0 means the table has no row yet, and the insert below makes it.
    if (transaction.execute(u"Update BLOQUEO_MESAS Set MESA = MESA Where MESA = :MESA"_s, p) == 1)
        return;
    try {
        transaction.execute(u"Insert Into BLOQUEO_MESAS (MESA) Values (:MESA)"_s, p);
    } catch (const Fb::Error &e) {
        // Another station is making the same table's row: wait for it as for any lock.
        if (!e.isDuplicateKey())
            throw;
        // Recast as a lock conflict so that the callers' retry repeats the attempt; once the other
        // station has committed, the Update above finds its row.
        throw Fb::Error(Fb::Error::Kind::LockConflict, e.message(), e.sqlCode(), e.codes());
    }
}

bool MesaOcupada(Fb::Transaction &transaction, int mesa)
{
    return !transaction
                .select(u"Select 1 From VENTAS Where FLG = 0 And MESA = :MESA And ORDEN Is Null "
                        u"And MESA_ZORVEL = 'S' Rows 1"_s,
                    { { u"MESA"_s, mesa } })
                .isEmpty();
}

ResultadoMovimiento TransfiereMesa(const Services &services, const VentaMostrada &venta, QChar tipoAnterior,
    int mesaNueva, QChar tipoNueva, const ReintentosBloqueo &reintentos)
{
    if (tipoAnterior != tipoNueva)
        return ResultadoMovimiento::TipoDiferente;
    return mueve(services, venta, mesaNueva, u"MESA = :MESA"_s, { { u"MESA"_s, mesaNueva } }, reintentos);
}

ResultadoMovimiento AsignaMesa(const Services &services, const VentaMostrada &venta, int mesa, const QDateTime &ahora,
    const ReintentosBloqueo &reintentos)
{
    // These are the values MesaOcupada looks for, so from the commit on the table counts as taken.
    return mueve(services, venta, mesa,
        u"MESA = :MESA, FEC_HORA = :AHORA, FECHA_HORA = :AHORA, ORDEN = Null, MESA_ZORVEL = 'S'"_s,
        { { u"MESA"_s, mesa }, { u"AHORA"_s, ahora } }, reintentos);
}

QDateTime FinTiempoEscrito(Fb::Transaction &transaction, int folio)
{
    // Max over no rows gives NULL, which becomes an invalid date below.
    const Fb::Value fin = transaction.selectValue(u"Select Max(FEC_FIN) From PART_VENTAS Where FOLIO = :FOLIO "
                                                  u"And Upper(CVE_PROD) In ('TIEMPODEZORVEL', 'TIEMPODEDOMINO', "
                                                  u"'TIEMPODECARAMBO', 'TIEMPOMESAPLUS')"_s,
        { { u"FOLIO"_s, folio } });
    const Fb::Value separado = transaction.selectValue(
        u"Select Max(FIN_TIEMPO) From SEPARACIONES Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, folio } });
    const QDateTime a = fin.isNull() ? QDateTime() : fin.toDateTime();
    const QDateTime b = separado.isNull() ? QDateTime() : separado.toDateTime();
    if (!a.isValid())
        return b;
    // The later end wins: 20:00 on the sale's own lines and 21:00 split off it give 21:00.
    return b.isValid() && b > a ? b : a;
}

ResultadoMovimiento ModificaApertura(const Services &services, int folio, const QDateTime &fecHoraMostrada,
    const QDateTime &nueva, const QDateTime &ahora, QDateTime *finTiempo, const ReintentosBloqueo &reintentos)
{
    if (nueva > ahora)
        return ResultadoMovimiento::FechaFutura;
    // With ahora at 20:00, 20:00 of the day before is still accepted. An invalid date that reaches
    // this test is reported as MuyAntigua too.
    if (!nueva.isValid() || nueva < ahora.addSecs(-3600LL * HORAS_APERTURA_ATRAS))
        return ResultadoMovimiento::MuyAntigua;
    return ReintentaBloqueo(
        [&] {
            Fb::Transaction t(*services.datosFIB);
            // The sale's row first: the time splitting writes its lines under the same lock.
            const Fb::RowSet venta = t.select(u"Select FEC_HORA From VENTAS Where FOLIO = :FOLIO And FLG = 0 "
                                              u"And FEC_HORA = :O_FEC_HORA With Lock"_s,
                { { u"FOLIO"_s, folio }, { u"O_FEC_HORA"_s, fecHoraMostrada } });
            if (venta.isEmpty())
                return ResultadoMovimiento::VentaCambiada;
            const QDateTime fin = FinTiempoEscrito(t, folio);
            if (finTiempo)
                *finTiempo = fin;
            // An opening equal to fin is accepted: time charged until 19:30 can go on from 19:30,
            // while 19:29 would charge one minute twice.
            if (fin.isValid() && nueva < fin)
                return ResultadoMovimiento::AntesDeLineas;
            // Needs no guard on FEC_HORA, because the row has been locked since the select that
            // compared it.
            t.execute(u"Update VENTAS Set FEC_HORA = :NUEVA, FECHA_HORA = :NUEVA Where FOLIO = :FOLIO"_s,
                { { u"NUEVA"_s, nueva }, { u"FOLIO"_s, folio } });
            t.commit();
            return ResultadoMovimiento::Hecho;
        },
        reintentos);
}

// The table named is the target of the move. The asignacion flag changes only the wording of
// Ocupada, and finTiempo is used only for AntesDeLineas.
QString MensajeMovimiento(
    ResultadoMovimiento resultado, int folio, int mesa, bool asignacion, const QDateTime &finTiempo)
{
    const QString laMesa = u"La mesa "_s + QString::number(mesa);
    switch (resultado) {
    case ResultadoMovimiento::Hecho: return {};
    case ResultadoMovimiento::TipoDiferente:
        return laMesa + u" es de tipo diferente a la mesa original, no es posible hacer la transferencia"_s;
    case ResultadoMovimiento::Ocupada:
        return laMesa
            + (asignacion ? u" ya se encuentra ocupada, no es posible asignarla"_s
                          : u" ya se encuentra ocupada, no es posible hacer la transferencia"_s);
    case ResultadoMovimiento::VentaCambiada:
        return u"El folio "_s + QString::number(folio)
            + u" ya fue cobrado, cancelado o cambiado en otra estación, no se hizo ningún cambio"_s;
    case ResultadoMovimiento::FechaFutura: return u"La fecha/hora no puede ser mayor a la actual"_s;
    case ResultadoMovimiento::AntesDeLineas:
        return u"La fecha/hora no puede ser menor a "_s + finTiempo.toString(u"dd/MM/yyyy hh:mm:ss"_s)
            + u", el tiempo hasta ese momento ya fue cobrado"_s;
    case ResultadoMovimiento::MuyAntigua:
        return u"La fecha/hora no puede ser de más de "_s + QString::number(HORAS_APERTURA_ATRAS)
            + u" horas antes de la actual"_s;
    }
    return {};
}
