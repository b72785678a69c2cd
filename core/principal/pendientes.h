#pragma once

#include <optional>

#include <QString>

namespace Fb {
class Connection;
}

/// The text the user sees when a transaction of another station could not be completed.
inline constexpr char16_t PENDIENTES_SIN_RESOLVER[]
    = u"Una operación de otra estación quedó a medias en la base de datos y no fue posible completarla. "
      u"Algunos registros no se podrán consultar hasta que se resuelva: avise al administrador del sistema.";

/// Completes (or undoes) the two-database transactions a station left half committed when it
/// ended between the two commits, in the catalog and the operations database, so that no table
/// stays blocked. nullopt when nothing is left pending; otherwise the message for the user.
std::optional<QString> ResuelvePendientes(Fb::Connection &cata, Fb::Connection &datos);
