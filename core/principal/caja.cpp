/*
 * Queries the cash flag on the catalog connection, keeping a missing parameter row apart from a
 * row whose flag is unset.
 */
#include "core/principal/caja.h"

#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

std::optional<bool> CajaAbierta(Fb::Connection &cataFIB)
{
    const Fb::RowSet rows = cataFIB.select(u"Select CAJA_ABIERTA From Parametros Where Clave = '1'"_s);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.value(0, u"CAJA_ABIERTA"_s).isFlagSet();
}
