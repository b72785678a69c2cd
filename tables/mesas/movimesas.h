#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include "core/ventas/lineasventa.h"
#include "core/services.h"

namespace Fb {
class Transaction;
}

// Moves of a sale onto a billiard-side table and the change of a table's opening, without
// widgets. Each is one transaction that writes only while the sale is still as the dialog showed
// it (open, FLG 0, on the table or order shown), and that serializes on the target table: its row
// of BLOQUEO_MESAS is written first, then no open sale may be running there.

/// Locks billiard-side table `mesa` for the rest of `transaction` (BLOQUEO_MESAS; a row made by
/// another station at the same moment is a lock conflict, to be waited out). Anything
/// that puts a sale on a table takes this lock before it checks that the table is free.
void BloqueaMesa(Fb::Transaction &transaction, int mesa);

/// Whether an open sale is running on billiard-side table `mesa` (FLG 0, no order, MESA_ZORVEL 'S').
bool MesaOcupada(Fb::Transaction &transaction, int mesa);

enum class ResultadoMovimiento
{
    Hecho,
    TipoDiferente, ///< transfer to a table of another kind
    Ocupada, ///< a sale is running on the target table
    VentaCambiada, ///< the sale is no longer as shown: charged, cancelled, joined or moved elsewhere
    FechaFutura, ///< the new opening is later than now
    AntesDeLineas, ///< the new opening is earlier than the end of time already written
    MuyAntigua ///< the new opening is more than HORAS_APERTURA_ATRAS hours before now
};

/// How far back a table's opening may be moved: a forgotten table, not a day's hours charged again.
inline constexpr int HORAS_APERTURA_ATRAS = 24;

/// The sale as the dialog showed it: its table, order and MESA_ZORVEL as read.
struct VentaMostrada
{
    int folio = 0;
    int mesa = 0; ///< 0: no table
    QString orden; ///< empty: no order
    QString mesaZorvel; ///< "S" on a billiard-side table
};

/// Transfer of the running sale of billiard table `venta.mesa` to table `mesaNueva` of the
/// same kind (`tipoAnterior`, `tipoNueva` from the time rule). MESA only: the time goes on.
ResultadoMovimiento TransfiereMesa(const Services &services, const VentaMostrada &venta, QChar tipoAnterior,
    int mesaNueva, QChar tipoNueva, const ReintentosBloqueo &reintentos = {});

/// An order (billiard or bar screen) or an occupied bar table moved onto billiard table `mesa`:
/// MESA, FEC_HORA = FECHA_HORA = `ahora`, ORDEN null, MESA_ZORVEL 'S'; the table's time starts now.
ResultadoMovimiento AsignaMesa(const Services &services, const VentaMostrada &venta, int mesa, const QDateTime &ahora,
    const ReintentosBloqueo &reintentos = {});

/// The end of the time already charged for sale `folio`: its own time lines and the time split off
/// it (SEPARACIONES); invalid when none.
QDateTime FinTiempoEscrito(Fb::Transaction &transaction, int folio);

/// New opening `nueva` (FEC_HORA and FECHA_HORA) of the running sale `folio` whose FEC_HORA was
/// shown as `fecHoraMostrada`. Refused when later than `ahora`, more than HORAS_APERTURA_ATRAS
/// hours before it, or earlier than the end of the time already charged for the sale, on its own
/// lines or split off it (it would be charged twice); `finTiempo` gets that end. A refusal writes
/// nothing.
ResultadoMovimiento ModificaApertura(const Services &services, int folio, const QDateTime &fecHoraMostrada,
    const QDateTime &nueva, const QDateTime &ahora, QDateTime *finTiempo = nullptr,
    const ReintentosBloqueo &reintentos = {});

/// The user's message for a refusal (empty for Hecho).
QString MensajeMovimiento(
    ResultadoMovimiento resultado, int folio, int mesa, bool asignacion, const QDateTime &finTiempo = {});
