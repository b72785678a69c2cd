#pragma once

#include "platform/fb/decimal.h"

namespace Fb {
class Connection;
}

enum class ResultadoApertura
{
    Abierta,
    YaAbierta, ///< open already, possibly by another station meanwhile
    SinParametros, ///< the parameter row is missing
    EfectivoNegativo
};

/// Opens the cash: the float, the cashier on duty and the open flag, in one statement that only
/// changes the row while the cash is still closed, so two stations cannot both open it.
ResultadoApertura AbreCaja(Fb::Connection &cataFIB, const Fb::Decimal &efectivo, int cajero);
