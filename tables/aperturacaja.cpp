/*
 * Reads whether the cash is open and opens it with its starting money and cashier, all kept in the
 * single Parametros row with Clave '1'.
 */
#include "tables/aperturacaja.h"

#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

std::optional<bool> CajaAbierta(Fb::Connection &cataFIB)
{
    // No value means that the row is missing, which callers can tell apart from a cash that is
    // closed.
    const Fb::RowSet rows = cataFIB.select(u"Select CAJA_ABIERTA From Parametros Where Clave = '1'"_s);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.value(0, u"CAJA_ABIERTA"_s).isFlagSet();
}

ResultadoApertura AbreCaja(Fb::Connection &cataFIB, const Fb::Decimal &efectivo, int cajero)
{
    if (efectivo.isNegative())
        return ResultadoApertura::EfectivoNegativo;
    const int cambiados = cataFIB.execute(u"Update Parametros Set EFECTIVO = :EFECTIVO, CAJERO = :CAJERO, "
                                          u"CAJA_ABIERTA = 'S' "
                                          u"Where CLAVE = '1' And (CAJA_ABIERTA Is Null Or CAJA_ABIERTA <> 'S')"_s,
        { { u"EFECTIVO"_s, efectivo.rescaled(Fb::MONEY_SCALE) }, { u"CAJERO"_s, cajero } });
    if (cambiados > 0)
        return ResultadoApertura::Abierta;
    // Tests whether a row was found, not its flag: an update that changed nothing on an existing
    // row means already open.
    return CajaAbierta(cataFIB) ? ResultadoApertura::YaAbierta : ResultadoApertura::SinParametros;
}
