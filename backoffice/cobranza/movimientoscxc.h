#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "platform/fb/decimal.h"
#include "core/cobranza/cobranza.h"

namespace Fb {
class Connection;
}

/// A movement of a receivable as the window adds it.
struct MovimientoCxc
{
    int folio = 0;
    int movimiento = MOV_CARGO_NOTA; ///< 1 to 8
    QString documento;
    QDate fecha;
    Fb::Decimal importe;
    QString obs; ///< empty is stored as NULL
    /// As read: IMPORTE was NULL (shown as 0); the guard of a change then looks for NULL.
    bool importeVacio = false;
};

/// What a write of the receivables window came to.
struct ResultadoCxc
{
    enum class Estado
    {
        Hecho,
        DocumentoExiste, ///< the note already has that document under that kind
        SaldoNegativo, ///< the write would leave the note's balance below zero: nothing written
        ImporteNegativo, ///< a payment below zero
        NoExiste ///< the note (or the movement to delete or change) is gone or was changed by another station
    };
    Estado estado = Estado::Hecho;
    Fb::Decimal saldo; ///< the note's balance read under the lock, before the write
};

/// Whether a movement kind needs the right "Especiales" (or a supervisor) to be added or deleted:
/// the charge of the sale note, which the charging wrote and which must not be taken away or
/// counted twice.
inline bool RequiereEspeciales(int movimiento)
{
    return movimiento == MOV_CARGO_NOTA;
}
/// A change of kind into or out of the sale note's charge adds or takes away that charge, so it
/// needs the same right as adding or deleting it.
inline bool CambioRequiereEspeciales(int antes, int despues)
{
    return RequiereEspeciales(antes) != RequiereEspeciales(despues);
}

/// Adds a movement in one transaction: locks the note's CXC row, checks the key and the amount,
/// inserts, and reads the balance the database now keeps; a write that takes the balance below
/// zero is rolled back. Rights are the caller's (RequiereEspeciales).
ResultadoCxc AnadeMovimientoCxc(
    Fb::Connection &datosFIB, const MovimientoCxc &movimiento, const ReintentosBloqueo &reintentos = {});

/// Deletes the movement read as (folio, movimiento, documento, importe; nullopt for NULL) the same
/// way: guarded on the amount as read, so a movement changed or deleted by another station
/// meanwhile is left alone (NoExiste).
ResultadoCxc BorraMovimientoCxc(Fb::Connection &datosFIB, int folio, int movimiento, const QString &documento,
    const std::optional<Fb::Decimal> &importeLeido, const ReintentosBloqueo &reintentos = {});

/// Changes the movement read as `leido` into `nuevo` (same note) the same way: a changed key is
/// checked free under the lock, only the columns whose value differs from what was read are
/// written, guarded on the movement as read (key and amount), so one changed or deleted by another
/// station meanwhile is left alone (NoExiste). Rights are the caller's (CambioRequiereEspeciales).
ResultadoCxc ModificaMovimientoCxc(Fb::Connection &datosFIB, const MovimientoCxc &leido, const MovimientoCxc &nuevo,
    const ReintentosBloqueo &reintentos = {});
