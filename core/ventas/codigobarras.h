#pragma once

#include <optional>

#include <QString>

#include "platform/fb/decimal.h"

namespace Fb {
class Connection;
}

/// Characters of `PRODUCTOS.CODIGO`.
inline constexpr int LARGO_CODIGO = 13;

/// Which products a bar code may find: the sale windows take any product, the stock windows
/// only the storable ones.
enum class BusquedaCodigo
{
    CualquierProducto,
    SoloAlmacenables
};

/// The product a bar code found.
struct ProductoCodigo
{
    QString clave; ///< PRODUCTOS.CLAVE
    QString almacenable; ///< 'S' when it is stocked
    Fb::Decimal precio = Fb::money(0); ///< its price; NULL reads as 0
};

/// What a lookup gave: the product, or the message to show for a code nobody has.
struct ResultadoCodigo
{
    std::optional<ProductoCodigo> producto;
    QString mensaje; ///< empty when found
};

/// "No existe el codigo de barras " followed by the code.
QString MensajeCodigoInexistente(const QString &codigo);

/// Looks the code up in `PRODUCTOS.CODIGO` of the catalog database. When several products share
/// the code, the one with the lowest `CLAVE` is taken. An empty code or one longer than
/// LARGO_CODIGO finds nothing. Throws Fb::Error when the database fails.
ResultadoCodigo BuscaCodigoBarras(Fb::Connection &cataFIB, const QString &codigo, BusquedaCodigo busqueda);
