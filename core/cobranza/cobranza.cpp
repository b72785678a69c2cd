/*
 * Names the movement kinds of COBRANZA and records one payment on several notes. AplicaPagoNotas
 * drives the work: RevisaPagoNotas first refuses an unusable payment, then one transaction takes
 * the notes in turn, locking with BloqueaSaldoNota, looking for a duplicate with ExisteMovimiento
 * and inserting a row where nothing stands in the way. The lock has to come before the checks,
 * since they count on a balance that cannot move. ImporteTotalNotas follows the same rule that
 * amount 0 means the whole balance.
 */
#include "core/cobranza/cobranza.h"

#include <stdexcept>

#include "platform/fb/connection.h"
#include "platform/fb/transaction.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct TextosMovimiento
{
    const char16_t *lista;
    const char16_t *opcion;
};

// The position is the key: movement n is entry n - 1, so 6 reads index 5, "Abono en efectivo". A
// new kind needs its entry here and a higher MOV_ULTIMO together.
constexpr TextosMovimiento TEXTOS[] = {
    { u"Cargo En Nota De Venta", u"Cargo en nota de venta" },
    { u"Cargo En Devolucion", u"Cargo en devolución" },
    { u"Cargo En Cheque Devuelto", u"Cargo en cheque devuelto" },
    { u"Cargo En Otros", u"Cargo en otros" },
    { u"Abono En Cheque", u"Abono en cheque" },
    { u"Abono En Efectivo", u"Abono en efectivo" },
    { u"Abono En Nota De Credito", u"Abono en nota de crédito" },
    { u"Abono En Otros", u"Abono en otros" },
};

// Guards the index into TEXTOS: 0 would read entry -1 and 9 would read past the eighth.
bool valido(int movimiento)
{
    return movimiento >= MOV_CARGO_NOTA && movimiento <= MOV_ULTIMO;
}

} // namespace

QString DescripcionMovimiento(int movimiento)
{
    return valido(movimiento) ? QString::fromUtf16(TEXTOS[movimiento - 1].lista) : QString();
}

QString OpcionMovimiento(int movimiento)
{
    return valido(movimiento) ? QString::fromUtf16(TEXTOS[movimiento - 1].opcion) : QString();
}

std::optional<Fb::Decimal> BloqueaSaldoNota(
    Fb::Transaction &transaction, int folio, const ReintentosBloqueo &reintentos)
{
    // The select is passed as a lambda so that it can be run again. With Lock holds the row until
    // the transaction ends.
    const Fb::RowSet fila = ReintentaBloqueo(
        [&] {
            return transaction.select(
                u"Select SALDO From CXC Where FOLIO = :FOLIO With Lock"_s, { { u"FOLIO"_s, folio } });
        },
        reintentos);
    if (fila.isEmpty())
        return std::nullopt;
    return fila.value(0, u"SALDO"_s).toMoneyOr(Fb::money(0));
}

// Takes no lock, so another transaction may change the balance right after; a decision to write
// belongs after BloqueaSaldoNota.
Fb::Decimal SaldoNota(Fb::Transaction &transaction, int folio)
{
    return transaction.selectValue(u"Select SALDO From CXC Where FOLIO = :FOLIO"_s, { { u"FOLIO"_s, folio } })
        .toMoneyOr(Fb::money(0));
}

bool ExisteMovimiento(Fb::Transaction &transaction, int folio, int movimiento, const QString &documento)
{
    return !transaction
                .select(u"Select 1 From COBRANZA Where FOLIO = :FOLIO And MOVIMIENTO = :MOVIMIENTO"
                        " And DOCUMENTO = :DOCUMENTO"_s,
                    { { u"FOLIO"_s, folio }, { u"MOVIMIENTO"_s, movimiento }, { u"DOCUMENTO"_s, documento } })
                .isEmpty();
}

std::optional<FaltaPago> RevisaPagoNotas(const PagoNotas &pago)
{
    if (pago.documento.trimmed().isEmpty())
        return FaltaPago::Documento;
    if (pago.folios.empty())
        return FaltaPago::Notas;
    // Zero passes, because it asks for each note's whole balance.
    if (pago.importe < Fb::money(0))
        return FaltaPago::ImporteNegativo;
    // EsAbono tests only the lower bound, so the upper one is tested here.
    if (!EsAbono(pago.movimiento) || pago.movimiento > MOV_ULTIMO)
        return FaltaPago::Movimiento;
    return std::nullopt;
}

std::vector<ResultadoNota> AplicaPagoNotas(
    Fb::Connection &datosFIB, const PagoNotas &pago, const ReintentosBloqueo &reintentos)
{
    if (RevisaPagoNotas(pago))
        throw std::invalid_argument("pago de notas incompleto");
    using Estado = ResultadoNota::Estado;
    std::vector<ResultadoNota> resultados;
    Fb::Transaction transaction(datosFIB);
    for (const int folio : pago.folios) {
        ResultadoNota r;
        r.folio = folio;
        r.importe = pago.importe;
        // A folio listed twice is skipped the second time: the transaction sees its own first
        // insert and the note ends as DocumentoExiste.
        const std::optional<Fb::Decimal> saldo = BloqueaSaldoNota(transaction, folio, reintentos);
        if (!saldo) {
            r.estado = Estado::NoExiste;
        } else {
            r.saldo = *saldo;
            if (pago.importe.isZero())
                r.importe = *saldo;
            // The first match wins. With a negative amount already refused, SinSaldo arises only
            // from amount 0 on a note without balance; asking 500 of a balance of 0 gives
            // ExcedeSaldo. An amount equal to the balance is accepted and leaves 0.
            if (ExisteMovimiento(transaction, folio, pago.movimiento, pago.documento))
                r.estado = Estado::DocumentoExiste;
            else if (r.importe <= Fb::money(0))
                r.estado = Estado::SinSaldo;
            else if (r.importe > *saldo)
                r.estado = Estado::ExcedeSaldo;
        }
        if (r.estado == Estado::Registrado) {
            // Under the lock of the note's row no other movement of it can be written, so the
            // key checked above is still free.
            transaction.execute(u"Insert Into COBRANZA (FOLIO, MOVIMIENTO, DOCUMENTO, FECHA, IMPORTE)"
                                " Values (:FOLIO, :MOVIMIENTO, :DOCUMENTO, :FECHA, :IMPORTE)"_s,
                { { u"FOLIO"_s, folio }, { u"MOVIMIENTO"_s, pago.movimiento }, { u"DOCUMENTO"_s, pago.documento },
                    { u"FECHA"_s, pago.fecha }, { u"IMPORTE"_s, r.importe } });
        }
        resultados.push_back(r);
    }
    // Runs even when every note was skipped, which also releases the row locks.
    transaction.commit();
    return resultados;
}

// Amount 100 with three balances gives 300, even if one balance is only 50; amount 0 with balances
// 100 and 250 gives 350.
Fb::Decimal ImporteTotalNotas(const Fb::Decimal &importe, const std::vector<Fb::Decimal> &saldos)
{
    if (!importe.isZero())
        return importe * Fb::Decimal::fromInt(static_cast<std::int64_t>(saldos.size()));
    Fb::Decimal total = Fb::money(0);
    for (const Fb::Decimal &saldo : saldos)
        total += saldo;
    return total;
}
