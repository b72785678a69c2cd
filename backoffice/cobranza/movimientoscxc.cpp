/*
 * Writes receivable movements to COBRANZA: adding, deleting and changing one, each in a
 * transaction of its own. The functions share one path: lock the note and read its balance, run
 * the guarded write, read the balance again, and commit if it did not fall below zero. A refusal
 * returns before the commit with its reason in the result's state, so the database keeps what it
 * had. Callers have to look at that state, since a refusal is not raised as an error.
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
    // Read through the transaction that made the write, so the uncommitted change counts. With 100
    // before and a payment of 150, the balance is -50 and the write is refused. A note already at
    // -20 that moves to -10 passes, so an overdrawn note can still be corrected step by step.
    const Fb::Decimal despues = SaldoNota(transaction, folio);
    return despues < Fb::money(0) && despues < antes;
}

} // namespace

ResultadoCxc AnadeMovimientoCxc(Fb::Connection &datosFIB, const MovimientoCxc &m, const ReintentosBloqueo &reintentos)
{
    ResultadoCxc r;
    // Needs no database, so it is settled before a transaction opens. Zero passes here, and so
    // does a negative charge.
    if (EsAbono(m.movimiento) && m.importe < Fb::money(0)) {
        r.estado = Estado::ImporteNegativo;
        return r;
    }
    Fb::Transaction transaction(datosFIB);
    // The lock comes before the key check and the insert, so a second station adding through this
    // function waits here or fails, and cannot slip the same key in between.
    const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, m.folio, reintentos);
    if (!saldo) {
        r.estado = Estado::NoExiste;
        return r;
    }
    // Filled before the later checks so that a refusal can still tell the user the balance it was
    // measured against.
    r.saldo = *saldo;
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
    const std::optional<Fb::Decimal> &importeLeido, const ReintentosBloqueo &reintentos)
{
    ResultadoCxc r;
    Fb::Transaction transaction(datosFIB);
    const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, folio, reintentos);
    if (!saldo) {
        r.estado = Estado::NoExiste;
        return r;
    }
    r.saldo = *saldo;
    // The amount is part of the guard. Is Not Distinct From matches NULL with NULL, where a plain
    // equals would find no row for a movement whose amount was empty.
    const int borrados = transaction.execute(
        u"Delete From COBRANZA Where FOLIO = :FOLIO And MOVIMIENTO = :MOVIMIENTO And DOCUMENTO = :DOCUMENTO"
        " And IMPORTE Is Not Distinct From :IMPORTE"_s,
        { { u"FOLIO"_s, folio }, { u"MOVIMIENTO"_s, movimiento }, { u"DOCUMENTO"_s, documento },
            { u"IMPORTE"_s, importeLeido ? Fb::Value(*importeLeido) : Fb::Value() } });
    if (borrados == 0) {
        r.estado = Estado::NoExiste;
        return r;
    }
    // Taking away a charge lowers the balance: with a charge of 500 and payments of 300 the
    // balance is 200, and deleting the charge would leave -300, so it is refused.
    if (quedaNegativo(transaction, folio, *saldo)) {
        r.estado = Estado::SaldoNegativo;
        return r;
    }
    transaction.commit();
    return r;
}

ResultadoCxc ModificaMovimientoCxc(Fb::Connection &datosFIB, const MovimientoCxc &leido, const MovimientoCxc &nuevo,
    const ReintentosBloqueo &reintentos)
{
    ResultadoCxc r;
    if (EsAbono(nuevo.movimiento) && nuevo.importe < Fb::money(0)) {
        r.estado = Estado::ImporteNegativo;
        return r;
    }
    Fb::Transaction transaction(datosFIB);
    const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, leido.folio, reintentos);
    if (!saldo) {
        r.estado = Estado::NoExiste;
        return r;
    }
    r.saldo = *saldo;
    // The guard's parameters carry the OLD_ prefix because the update may set the same columns,
    // and both values travel in one parameter list.
    const QString guarda = u" Where FOLIO = :OLD_FOLIO And MOVIMIENTO = :OLD_MOVIMIENTO And DOCUMENTO = :OLD_DOCUMENTO"
                           " And IMPORTE Is Not Distinct From :OLD_IMPORTE"_s;
    Fb::Params params { { u"OLD_FOLIO"_s, leido.folio }, { u"OLD_MOVIMIENTO"_s, leido.movimiento },
        { u"OLD_DOCUMENTO"_s, leido.documento },
        { u"OLD_IMPORTE"_s, leido.importeVacio ? Fb::Value() : Fb::Value(leido.importe) } };
    // An unchanged key skips this query. The note is taken from the movement as read throughout,
    // so the folio in the new values has no effect.
    if (nuevo.movimiento != leido.movimiento || nuevo.documento != leido.documento) {
        // The row itself does not count: a document that differs only in what the database
        // ignores (trailing blanks) is still this movement's key.
        const bool ocupada
            = !transaction
                   .select(u"Select 1 From COBRANZA Where FOLIO = :FOLIO And MOVIMIENTO = :MOVIMIENTO"
                           " And DOCUMENTO = :DOCUMENTO"
                           " And Not (MOVIMIENTO = :OLD_MOVIMIENTO And DOCUMENTO = :OLD_DOCUMENTO)"_s,
                       { { u"FOLIO"_s, leido.folio }, { u"MOVIMIENTO"_s, nuevo.movimiento },
                           { u"DOCUMENTO"_s, nuevo.documento }, { u"OLD_MOVIMIENTO"_s, leido.movimiento },
                           { u"OLD_DOCUMENTO"_s, leido.documento } })
                   .isEmpty();
        if (ocupada) {
            r.estado = Estado::DocumentoExiste;
            return r;
        }
    }
    QStringList columnas;
    // Adds the assignment and its parameter together, so the Set list and the bound values cannot
    // drift apart. The column name doubles as the parameter name.
    const auto cambia = [&](const QString &columna, bool distinto, const Fb::Value &valor) {
        if (!distinto)
            return;
        columnas << columna + u" = :"_s + columna;
        params.emplace_back(columna, valor);
    };
    cambia(u"MOVIMIENTO"_s, nuevo.movimiento != leido.movimiento, nuevo.movimiento);
    cambia(u"DOCUMENTO"_s, nuevo.documento != leido.documento, nuevo.documento);
    cambia(u"FECHA"_s, nuevo.fecha != leido.fecha, nuevo.fecha);
    // An amount read as NULL is shown as 0, so a new amount of 0 would compare as equal; the flag
    // forces the write that replaces NULL with 0.
    cambia(u"IMPORTE"_s, leido.importeVacio || nuevo.importe != leido.importe, nuevo.importe);
    cambia(u"OBS"_s, nuevo.obs != leido.obs, nuevo.obs);
    // With no column changed there is no valid Update to build, so a select with the same guard
    // tells whether the movement is still as it was read.
    const int cambiados = columnas.isEmpty()
        ? transaction.select(u"Select 1 From COBRANZA"_s + guarda, params).size()
        : transaction.execute(u"Update COBRANZA Set "_s + columnas.join(u", "_s) + guarda, params);
    if (cambiados == 0) {
        r.estado = Estado::NoExiste;
        return r;
    }
    // Raising a payment from 100 to 150 on a note with a balance of 30 would leave -20, which ends
    // here without a commit.
    if (quedaNegativo(transaction, leido.folio, *saldo)) {
        r.estado = Estado::SaldoNegativo;
        return r;
    }
    transaction.commit();
    return r;
}
