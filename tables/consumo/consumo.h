#pragma once

#include <optional>

#include <QChar>
#include <QDateTime>
#include <QString>

#include "core/ventas/lineasventa.h"
#include "platform/fb/decimal.h"

class ServicioTiempo;
namespace Fb {
class Connection;
class MemTable;
class RecordSet;
} // namespace Fb

// The consumption screen's work on the database, without widgets: the sale as it is now, its
// close, the bar ticket's and the grouped view's rows.

/// The sale a consumption screen shows, read afresh.
struct EstadoVenta
{
    bool abierta = false; ///< exists with FLG 0
    Fb::Decimal total = Fb::money(0);
    QDateTime fecHora;
    QDateTime fechaHora;
    std::optional<int> mesa;
    QString orden;
};

/// Reads sale `folio` (a missing sale reads as not open). Throws Fb::Error.
EstadoVenta LeeEstadoVenta(Fb::Connection &datosFIB, int folio);

/// What a close found.
enum class Cierre
{
    Cerrada, ///< this station closed it (FLG 1)
    YaCerrada ///< it was no longer open: nothing written
};

/// Closes sale `folio` in one transaction, only while it is still open: with `tiempo` (a
/// billiard table) the time line up to now is written first (CalculaTiempo, InsertaLineaTiempo of
/// table `mesa` of kind `tipo`, ending `ahora`), then FLG = 1. Another station's lock is waited out.
Cierre CierraVenta(Fb::Connection &datosFIB, int folio, ServicioTiempo *tiempo, int mesa, QChar tipo,
    const QDateTime &ahora, const ReintentosBloqueo &reintentos = {});

/// The bar ticket's data: `general` one row (FOLIO, FEC_HORA = `ahora`, MESA, ORDEN of the sale),
/// `datos` one row from the current record of `lineas` (CANTIDAD, DES_PROD cut to 20, PRECIO).
void LlenaTicketBarra(Fb::MemTable &general, Fb::MemTable &datos, int folio, const EstadoVenta &venta,
    const Fb::RecordSet &lineas, const QDateTime &ahora);

/// The grouped view: `datos` emptied and filled with the lines of `lineas` grouped by product,
/// start and discount percentage (AgrupaLineas), in the ticket's rows (LlenaLineasTicket).
void LlenaAgrupado(Fb::MemTable &datos, const Fb::RecordSet &lineas);
