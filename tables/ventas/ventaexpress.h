#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/rutinas/rutinas.h"
#include "core/services.h"
#include "platform/fb/decimal.h"

/// The express sale's writes, without widgets. While the cashier fills it the sale is the
/// counter's own: open (FLG 0), on no table and under no order name, so no screen lists it and no
/// other station can charge it; the line writes take it only in that state
/// (VentaLineas::Express). "Cobrar" hands it to the charge (FLG 1, ORDEN "Venta Express"); a
/// charge left undone takes it back. Each step is guarded on the state it expects, so a sale
/// charged, cancelled or re-opened elsewhere is never written over.

/// The order name an express sale carries while it waits to be charged.
inline constexpr char16_t ORDEN_VENTA_EXPRESS[] = u"Venta Express";

/// This station's name as express sales record it: the machine's host name.
QString NombreEstacion();

/// Inserts the express sale (FOLIO_VTA, FLG 0, FEC_HORA = now, ESTACION, nothing else); returns
/// its folio.
int AbreVentaExpress(const Services &services, const QString &estacion = NombreEstacion());

/// What the add button did.
struct LineaExpress
{
    std::optional<int> conse; ///< the line written
    QString rechazo; ///< a refused quantity: what to say; nothing was written
    bool yaNoEsPropia = false; ///< charged, cancelled or taken meanwhile: nothing was written
};
/// The add button: product `clave` with the quantity as typed, read with `locale` through the
/// quantity check of every sale line (nothing or 0 typed is one unit), priced at the clock's now
/// (catalog price or promotion) by PrecioExpress, as a scanned unit is. Throws
/// Fb::Error for server failures.
LineaExpress AgregaLineaExpress(
    const Services &services, int folio, const QString &clave, const QString &cantidad, const LocaleFormat &locale);

/// A line of an express sale left open, as it is offered back.
struct LineaPendiente
{
    QString producto; ///< the description, or the key of a product no longer in the catalog
    Fb::Decimal cantidad;
    Fb::Decimal total;
};

/// An express sale still being filled at the counter (open, on no table, under no order name).
struct VentaExpressPendiente
{
    int folio = 0;
    QDateTime fecHora;
    QString estacion;
    Fb::Decimal total;
    std::vector<LineaPendiente> lineas;
};

/// The express sales `estacion` left open (its program ended while one was being filled),
/// oldest first, with their lines.
std::vector<VentaExpressPendiente> VentasExpressPendientes(const Services &services, const QString &estacion);
/// The express sales of every station still being filled, oldest first (lines not read).
std::vector<VentaExpressPendiente> VentasExpressAbiertas(Fb::Connection &datosFIB);
/// The question that offers sale `venta` back: its folio, time, lines and total.
QString PreguntaVentaPendiente(const VentaExpressPendiente &venta, int decimales, const LocaleFormat &locale);
/// What the final cut's refusal adds when express sales are still being filled: their folios
/// and stations, and how to finish them. Empty without any.
QString MensajeExpressAbiertas(const std::vector<VentaExpressPendiente> &ventas);
/// Cancels an express sale left open, in one transaction and only while it is still the
/// counter's own: its lines are deleted with their raw materials given back, then FLG 2. False
/// when it was charged, cancelled or taken meanwhile (nothing written).
bool CancelaVentaExpress(const Services &services, int folio);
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
