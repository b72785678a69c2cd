/*
 * Opens the cash by one conditional update and, when that changes no row, asks CajaAbierta whether
 * the parameter row exists at all.
 */
#include "tables/caja/aperturacaja.h"

#include "core/principal/caja.h"
#include "platform/fb/connection.h"

using namespace Qt::Literals::StringLiterals;

ResultadoApertura AbreCaja(Fb::Connection &cataFIB, const Fb::Decimal &efectivo, int cajero)
{
    if (efectivo.isNegative())
        return ResultadoApertura::EfectivoNegativo;
    // The Is Null test is needed because NULL <> 'S' is not true in SQL, and a flag never set
    // would block the opening.
    const int cambiados = cataFIB.execute(u"Update Parametros Set EFECTIVO = :EFECTIVO, CAJERO = :CAJERO, "
                                          u"CAJA_ABIERTA = 'S' "
                                          u"Where CLAVE = '1' And (CAJA_ABIERTA Is Null Or CAJA_ABIERTA <> 'S')"_s,
        { { u"EFECTIVO"_s, efectivo.rescaled(Fb::MONEY_SCALE) }, { u"CAJERO"_s, cajero } });
    if (cambiados > 0)
        return ResultadoApertura::Abierta;
    return CajaAbierta(cataFIB) ? ResultadoApertura::YaAbierta : ResultadoApertura::SinParametros;
}
