#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "platform/fb/decimal.h"
#include "platform/fb/rowset.h"
#include "backoffice/inventario/inventario.h"

struct ReglaCantidad;

namespace Fb {
class Connection;
}

/// What the stock rows, the physical inventories and the stock reports share.
namespace InventarioDetalle {

inline constexpr Fb::Decimal CERO = Fb::Decimal::fromInt(0);

/// A typed stock quantity through the check of every typed quantity: the refusal, or the
/// quantity as the column keeps it.
std::variant<Fb::Decimal, Rechazo> revisa(const Fb::Decimal &cantidad, const ReglaCantidad &regla);

/// Another station changed or removed the row first (`que`: what was found).
[[noreturn]] void otraEstacion(const QString &que);

/// Changes the quantity (and `extra`) of the row `donde` finds by its old key (:OLD), and the key
/// column `columnaClave` only when `claveNueva` is given, so an unchanged key is never rewritten.
/// No row => another station removed or closed it first (`porque`).
void cambiaConClave(Fb::Connection &datos, const QString &tabla, const QString &extra, const QString &columnaClave,
    const std::optional<QString> &claveNueva, const QString &donde, Fb::Params p, const QString &porque);

} // namespace InventarioDetalle
