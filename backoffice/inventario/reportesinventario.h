#pragma once

#include <memory>
#include <optional>

#include <QDate>
#include <QString>

#include "platform/fb/decimal.h"
#include "platform/fb/rowset.h"
#include "platform/print/report.h"

namespace Fb {
class Connection;
}

// The stock reports and the lists they print, read from both databases (descriptions from the
// catalog, stock from the operations database).

/// The stock report of a key range and day range: one row per stock row with its description,
/// the real balance (movements and sales), and the entries, exits and balance of the range from
/// movements alone, followed by the range's entries beside its exits.
struct ReporteInventario
{
    std::unique_ptr<Print::Report> reporte;
    Print::RowSource renglones;
};
/// nullopt with `mensaje` set when no stock row is in the key range.
std::optional<ReporteInventario> ReporteInventarioProductos(Fb::Connection &cata, Fb::Connection &datos,
    const QString &primero, const QString &ultimo, const QDate &fechaInicial, const QDate &fechaFinal,
    QString *mensaje);

/// The low-stock list: stock rows whose balance is at or below `umbral`, by key, with the
/// product's description. Columns CLAVE, DESCRIPCION, SALDO, ENTRADAS, SALIDAS.
Fb::RowSet ExistenciasHasta(Fb::Connection &cata, Fb::Connection &datos, const Fb::Decimal &umbral);
/// Its report over the rows shown.
std::unique_ptr<Print::Report> ReporteExistencias(const Fb::Decimal &umbral);

/// The report of one physical inventory: its header in the title band, then its lines.
std::unique_ptr<Print::Report> ReporteInvFisico(Fb::Connection &datos, int conse);
/// The lines of an inventory with their descriptions (CLAVE, DESCRIPCION, CANTIDAD, INVENTARIO, SALDO).
Fb::RowSet LineasInvFisico(Fb::Connection &cata, Fb::Connection &datos, int conse);
