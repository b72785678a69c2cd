#pragma once

#include <optional>

namespace Fb {
class Connection;
}

/// State of the cash in the parameter row: nullopt when the row (CLAVE '1') is missing.
std::optional<bool> CajaAbierta(Fb::Connection &cataFIB);
