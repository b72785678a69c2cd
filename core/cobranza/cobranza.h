#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "platform/fb/decimal.h"
#include "core/ventas/lineasventa.h"

namespace Fb {
class Connection;
class Transaction;
} // namespace Fb

// Receivables: the movement kinds of COBRANZA and the payment of several notes at once, shared by
// the receivables window and the table screens' "CxC". CXC.CARGOS/ABONOS/SALDO are kept by the
// database (trigger on COBRANZA); every write here locks the note's CXC row first, so the balance
// it reads cannot move until it commits, and no write leaves a balance below zero.

/// COBRANZA.MOVIMIENTO: 1 to 4 are charges, 5 to 8 payments.
inline constexpr int MOV_CARGO_NOTA = 1; ///< the charge of the sale note itself
inline constexpr int MOV_PRIMER_ABONO = 5;
inline constexpr int MOV_ULTIMO = 8;

/// Whether the movement kind is a payment (5 to 8).
inline bool EsAbono(int movimiento)
{
    return movimiento >= MOV_PRIMER_ABONO;
}
/// The kind as the movements list shows it ("Abono En Efectivo"); empty outside 1 to 8.
QString DescripcionMovimiento(int movimiento);
/// The kind as the dialogs offer it ("Abono en efectivo"); empty outside 1 to 8.
QString OpcionMovimiento(int movimiento);

/// Locks the note's CXC row inside `transaction` (waiting out another station's lock) and returns
/// its balance; nullopt when there is no such note.
std::optional<Fb::Decimal> BloqueaSaldoNota(
    Fb::Transaction &transaction, int folio, const ReintentosBloqueo &reintentos = {});
/// The note's balance as the database keeps it now, inside `transaction`.
Fb::Decimal SaldoNota(Fb::Transaction &transaction, int folio);
/// Whether the note has a movement of that kind with that document.
bool ExisteMovimiento(Fb::Transaction &transaction, int folio, int movimiento, const QString &documento);

/// One payment under one document on several notes ("Pagos globales", "CxC" of the tables).
struct PagoNotas
{
    std::vector<int> folios; ///< the selected notes, in list order
    int movimiento = MOV_PRIMER_ABONO + 1; ///< 5 to 8
    QString documento;
    QDate fecha;
    Fb::Decimal importe; ///< for each note; 0 pays each note's balance as it is when written
};

/// Why a payment cannot start at all.
enum class FaltaPago
{
    Documento, ///< empty after trimming
    Notas, ///< no note selected
    ImporteNegativo,
    Movimiento ///< not a payment kind
};
std::optional<FaltaPago> RevisaPagoNotas(const PagoNotas &pago);

/// What became of one note of a payment.
struct ResultadoNota
{
    enum class Estado
    {
        Registrado,
        DocumentoExiste, ///< the note already has that document under that kind: skipped
        ExcedeSaldo, ///< the amount is above the note's balance: skipped
        SinSaldo, ///< amount 0 and the note has no balance left: skipped
        NoExiste ///< the note is no longer in CXC: skipped
    };
    int folio = 0;
    Estado estado = Estado::Registrado;
    Fb::Decimal importe; ///< written (Registrado) or asked for
    Fb::Decimal saldo; ///< the balance read under the lock, before the payment
};

/// Records the payment: in one transaction, for each note in the order given, locks its CXC row,
/// reads its balance, and writes one COBRANZA row (OBS empty) unless the note is skipped. The rows
/// written commit together; a lock that outlasts the retries, or any other failure, is thrown and
/// nothing is written. Throws std::invalid_argument for a payment RevisaPagoNotas refuses.
std::vector<ResultadoNota> AplicaPagoNotas(
    Fb::Connection &datosFIB, const PagoNotas &pago, const ReintentosBloqueo &reintentos = {});

/// "&Importe Total": the amount × the number of notes, or with amount 0 the sum of their balances.
Fb::Decimal ImporteTotalNotas(const Fb::Decimal &importe, const std::vector<Fb::Decimal> &saldos);
