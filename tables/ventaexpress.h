#pragma once

#include "core/services.h"

/// The express sale's writes, without widgets. While the cashier fills it the sale is the
/// counter's own: open (FLG 0), on no table and under no order name, so no screen lists it and no
/// other station can charge it; the line writes take it only in that state
/// (VentaLineas::Express). "Cobrar" hands it to the charge (FLG 1, ORDEN "Venta Express"); a
/// charge left undone takes it back. Each step is guarded on the state it expects, so a sale
/// charged, cancelled or re-opened elsewhere is never written over.

/// The order name an express sale carries while it waits to be charged.
inline constexpr char16_t ORDEN_VENTA_EXPRESS[] = u"Venta Express";

/// Inserts the express sale (FOLIO_VTA, FLG 0, FEC_HORA = now, nothing else); returns its folio.
int AbreVentaExpress(const Services &services);
/// "Cobrar": FLG 1 and ORDEN "Venta Express", only while the sale is still the counter's own.
bool PasaACobro(const Services &services, int folio);
/// A charge left undone: back to the counter, only while it still waits as it was handed over.
bool RegresaDeCobro(const Services &services, int folio);

/// What closing the window found.
enum class CierreExpress
{
    Cancelada, ///< the counter's own and without lines: FLG 2 written
    TieneLineas, ///< the counter's own with lines: nothing written, the window stays
    YaNoEsPropia ///< charged, cancelled, re-opened or gone meanwhile: nothing written
};
/// Closing the window: one transaction, the sale locked as it is now, then the outcome above.
CierreExpress CierraVentaExpress(const Services &services, int folio);
