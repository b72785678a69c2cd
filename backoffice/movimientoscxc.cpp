/*
 * Adds and deletes COBRANZA rows, each call in a transaction of its own. Both calls read the
 * balance through BloqueaSaldoNota, write, then read it again, and commit only if the write has
 * not pushed it below zero. Any earlier return leaves the transaction uncommitted, and `saldo` in
 * the result is the balance before the write.
 */
#include "movimientoscxc.h"

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Estado = ResultadoCxc::Estado;

/// The balance after the write, compared with the one read before it: a balance that went
/// below zero (and lower than it was) is refused.
bool quedaNegativo(Fb::Transaction &transaction, int folio, const Fb::Decimal &antes)
{
    const Fb::Decimal despues = SaldoNota(transaction, folio);
    // From 100 to -20 is refused, but from -50 to -30 passes: a note already below zero can still
    // be brought nearer to it.
    return despues < Fb::money(0) && despues < antes;
}

} // namespace

ResultadoCxc AnadeMovimientoCxc(Fb::Connection &datosFIB, const MovimientoCxc &m, const ReintentosBloqueo &reintentos)
{
    ResultadoCxc r;
    // Needs no database, so it runs before the transaction starts; an amount of zero passes.
    if (EsAbono(m.movimiento) && m.importe < Fb::money(0)) {
        r.estado = Estado::ImporteNegativo;
        return r;
    }
    Fb::Transaction transaction(datosFIB);
    const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, m.folio, reintentos);
    if (!saldo) {
        r.estado = Estado::NoExiste;
        return r;
    }
    r.saldo = *saldo;
    // A duplicate is the same folio, movement and document together.
    if (ExisteMovimiento(transaction, m.folio, m.movimiento, m.documento)) {
        r.estado = Estado::DocumentoExiste;
        return r;
    }
    transaction.execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE, OBS)"
                        " Values (:FOLIO, :MOVIMIENTO, :DOCUMENTO, :FECHA, :IMPORTE, :OBS)"_s,
        { { u"FOLIO"_s, m.folio }, { u"MOVIMIENTO"_s, m.movimiento }, { u"DOCUMENTO"_s, m.documento },
            { u"FECHA"_s, m.fecha }, { u"IMPORTE"_s, m.importe }, { u"OBS"_s, m.obs } });
    if (quedaNegativo(transaction, m.folio, *saldo)) {
        r.estado = Estado::SaldoNegativo;
        return r; // rolled back
    }
    transaction.commit();
    return r;
}

ResultadoCxc BorraMovimientoCxc(Fb::Connection &datosFIB, int folio, int movimiento, const QString &documento,
    const Fb::Decimal &importeLeido, const ReintentosBloqueo &reintentos)
{
    ResultadoCxc r;
    Fb::Transaction transaction(datosFIB);
    const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, folio, reintentos);
    if (!saldo) {
        r.estado = Estado::NoExiste;
        return r;
    }
    r.saldo = *saldo;
    // The amount must still be the one the caller read: if 100 has since become 120, no row
    // matches. Is Not Distinct From also lets a null amount match a null, which a plain equals
    // would not.
    const int borrados = transaction.execute(
        u"Delete From COBRANZA Where FOLIO = :FOLIO And MOVIMIENTO = :MOVIMIENTO And DOCUMENTO = :DOCUMENTO"
        " And IMPORTE Is Not Distinct From :IMPORTE"_s,
        { { u"FOLIO"_s, folio }, { u"MOVIMIENTO"_s, movimiento }, { u"DOCUMENTO"_s, documento },
            { u"IMPORTE"_s, importeLeido } });
    if (borrados == 0) {
        r.estado = Estado::NoExiste;
        return r;
    }
    // Deleting a row can lower the balance too: a drop from 30 to -20 is undone.
    if (quedaNegativo(transaction, folio, *saldo)) {
        r.estado = Estado::SaldoNegativo;
        return r;
    }
    transaction.commit();
    return r;
}
