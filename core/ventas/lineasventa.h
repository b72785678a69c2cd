#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include <QDateTime>
#include <QString>

#include "platform/fb/decimal.h"
#include "platform/fb/error.h"
#include "platform/fb/rowset.h"

namespace Fb {
class Connection;
class Transaction;
} // namespace Fb

/// How long a write waits out another station's lock: tries in all, and the pause before the
/// first retry (doubled before each further one up to 16 times, plus up to as much again at
/// random so that stations that met do not meet again in step). The defaults wait about one
/// second at most: two stations writing one sale in a loop can take the lock from each other
/// several times in a row on a loaded server.
struct ReintentosBloqueo
{
    int intentos = 12;
    std::chrono::milliseconds pausa { 5 };
};

/// The pause before retry `n` (1 for the first retry).
std::chrono::milliseconds PausaReintento(const ReintentosBloqueo &reintentos, int n);

/// Runs `accion` and runs it again while it fails with a lock conflict (another station is
/// writing the same rows), up to `reintentos.intentos` times in all; then the conflict is
/// rethrown. `accion` must be safe to repeat: one statement (a failed statement leaves the
/// transaction as it was before it), or a whole transaction of its own.
template <typename Accion> auto ReintentaBloqueo(Accion &&accion, const ReintentosBloqueo &reintentos = {})
{
    for (int intento = 1;; ++intento) {
        try {
            return accion();
        } catch (const Fb::Error &e) {
            if (!e.isLockConflict() || intento >= reintentos.intentos)
                throw;
        }
        std::this_thread::sleep_for(PausaReintento(reintentos, intento));
    }
}

/// A sale line to add: every column of PART_VENTAS but FOLIO and CONSE. Empty values (no
/// decimal, an invalid timestamp, an empty text) are written as NULL.
struct LineaVenta
{
    int folio = 0;
    QString cveProd;
    std::optional<Fb::Decimal> cantidad;
    std::optional<Fb::Decimal> precio;
    std::optional<Fb::Decimal> total;
    std::optional<Fb::Decimal> dtos;
    std::optional<Fb::Decimal> porcDtos;
    QDateTime fecIni;
    QDateTime fecFin;
    QString horaFeliz;
};

/// The sale a line write accepts: any sale that exists, any open sale, or only an express sale
/// still being filled at the counter (open, on no table, under no order name).
enum class VentaLineas
{
    Cualquiera,
    Abierta,
    Express
};

/// What a line insert left: the row as the table keeps it (every column of PART_VENTAS, the
/// money rounded by its columns), the sale's TOTAL with it, and the sale as the insert found it
/// under its lock (a window showing those lines and that total shows the sale as it was).
struct LineaEscrita
{
    Fb::RowSet fila;
    Fb::Decimal totalVenta = Fb::money(0);
    Fb::Decimal totalAntes = Fb::money(0);
    int lineasAntes = 0;
};

/// Adds a line to sale `linea.folio` inside `transaction` (read committed, as every station
/// writes) and returns its CONSE: the sale's last CONSE + 1, 1 for a sale without lines. The
/// sale's header row is locked first; every writer of the sale's lines holds that row until it
/// commits (the header totals are kept by trigger), so the number read under the lock cannot be
/// taken by another station, and a station writing the same sale is waited out
/// (`ReintentaBloqueo`). nullopt when the sale does not exist or is not the kind `venta` asks
/// for: nothing is written. A lock still held after the retries, or any other server failure, is
/// thrown; the caller rolls back. With `escrita` the written row and the new total are given back
/// without reading them again.
std::optional<int> InsertaLineaVenta(Fb::Transaction &transaction, const LineaVenta &linea,
    const ReintentosBloqueo &reintentos = {}, VentaLineas venta = VentaLineas::Cualquiera,
    LineaEscrita *escrita = nullptr);

/// The same in a transaction of its own, committed here.
std::optional<int> InsertaLineaVenta(
    Fb::Connection &datosFIB, const LineaVenta &linea, const ReintentosBloqueo &reintentos = {});
