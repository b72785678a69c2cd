#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "core/ventas/codigobarras.h"
#include "core/ventas/lineasventa.h"
#include "platform/fb/decimal.h"

namespace Fb {
class Connection;
class Transaction;
} // namespace Fb
namespace Sys {
class Clock;
}

// The rules every writer of product lines shares (consumption screens, express sales, bar-code
// captures): promotions, line numbers, stock rows, raw materials and pricing. No widgets.

/// The four product keys of time lines (compared without regard to case).
bool isTimeKey(const QString &cveProd);

/// H.MM (hours, two digits of minutes after the point) as minutes: 1.05 is 65. Digits beyond the
/// second decimal are dropped.
std::int64_t MinutosDeHMM(const Fb::Decimal &hmm);
/// Minutes as H.MM: 65 is 1.05 (scale 2).
Fb::Decimal HMMDeMinutos(std::int64_t minutos);

// Promotions.

/// A row of PROMOCIONES whose hour window holds the moment.
struct FilaPromocion
{
    std::optional<Fb::Decimal> precio;
    std::optional<Fb::Decimal> descuento;
    QString diasAplica; ///< weekday digits, "1" Monday to "7" Sunday
};

struct Promocion
{
    enum class Tipo
    {
        Ninguna,
        Descuento, ///< `porcentaje` off the price
        Precio ///< the line is priced at `precio`
    };
    Tipo tipo = Tipo::Ninguna;
    Fb::Decimal porcentaje = Fb::money(0);
    Fb::Decimal precio = Fb::money(0);
};

/// The rule on the rows found (in start order): the first whose DIAS_APLICA holds today's weekday
/// digit (1 Monday … 7 Sunday) counts; a DESCUENTO above 0 is a discount, otherwise the row's
/// PRECIO is the price.
Promocion PromocionDeFilas(const std::vector<FilaPromocion> &filas, int diaSemana);
/// The hhmm integer the promotion windows are compared with (14:05 gives 1405).
int HoraPromocion(const QDateTime &momento);
/// The promotion of product `clave` at the clock's now. Throws Fb::Error.
Promocion BuscaPromocion(Fb::Connection &cataFIB, const QString &clave, const Sys::Clock &reloj);

// Pricing.

/// A line's money columns.
struct PrecioLinea
{
    Fb::Decimal precio = Fb::money(0);
    Fb::Decimal total = Fb::money(0);
    Fb::Decimal dtos = Fb::money(0);
    Fb::Decimal porcDtos = Fb::money(0);
};

/// The unit price a line dialog shows: the catalog price, or the promotion's price.
Fb::Decimal PrecioPromocion(const Fb::Decimal &precioCatalogo, const Promocion &promocion);
/// A line of the add and modify dialogs, "as displayed": the price rounded to the money decimals
/// (`decimales`, halves away from zero as the display does), total = quantity × price, the
/// discount percentage of it taken off; price, total and discount kept as they are shown.
PrecioLinea PrecioMostrado(
    const Fb::Decimal &precio, const Fb::Decimal &cantidad, const Fb::Decimal &porcentaje, int decimales);
/// An express-sale line, typed or scanned alike: the unit price as the catalog or the promotion
/// has it, total = quantity × price and the discount percentage of it taken off, all to four
/// places; nothing is rounded to the money decimals (the charge rounds the sale's amount once).
/// 3 × 12.50 is 37.50 whatever the money decimals.
PrecioLinea PrecioExpress(const Fb::Decimal &precio, const Fb::Decimal &cantidad, const Fb::Decimal &porcentaje);
/// One unit read by a bar-code reader: PrecioExpress of one unit at the promotion's price or
/// discount.
PrecioLinea PrecioEscaneado(const Fb::Decimal &precioProducto, const Promocion &promocion);

// Line numbers (the write itself is always InsertaLineaVenta, which numbers under the sale's lock).

/// The consumption screen's variant: the first number from `ultimo` + 1 that `existe` says is free.
int ConseLibre(int ultimo, const std::function<bool(int)> &existe);
/// The express sale's variant: `ultimo` + 1.
int ConseSiguiente(int ultimo);

// Raw materials.

/// A row of MAT_PROD: a material consumed by a product.
struct MaterialProducto
{
    QString material; ///< CLAVE_PROD
    std::optional<Fb::Decimal> cantidad;
    bool factor = false; ///< FACTOR 'S': one unit of material serves `cantidad` products
};

/// A FACTOR 'S' row whose CANTIDAD is 0 (or empty): nothing can be divided by it.
class FactorInvalido : public std::runtime_error
{
public:
    explicit FactorInvalido(const QString &clave);
    QString material; ///< the MAT_PROD material with the zero divisor
};

/// The materials of a product, in key order. Throws Fb::Error.
std::vector<MaterialProducto> MaterialesDe(Fb::Connection &cataFIB, const QString &producto);
/// The material a line of `cantidadLinea` consumes: CANTIDAD × quantity, or with FACTOR 'S'
/// quantity ÷ CANTIDAD; exact to four places (NUMERIC(18,4)), halves to even. FactorInvalido for
/// a divisor of 0.
Fb::Decimal CantidadMaterial(const MaterialProducto &fila, const Fb::Decimal &cantidadLinea);
/// "Mat. Prima. Folio " + folio: the concept of a sale's material exits.
QString ConceptoMateriaPrima(int folio);

/// Makes sure `clave` has an INVENTARIO row (one made by another station meanwhile counts).
void AseguraInventario(Fb::Transaction &transaction, const QString &clave);
/// Adds `cantidad` to the exit row (MOV '2', `concepto`) of `material`, made when missing.
void SalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &concepto,
    const Fb::Decimal &cantidad, const QDate &fecha);
/// Gives `cantidad` back: the exit row holding exactly that much goes, otherwise it is lowered;
/// without an exit row nothing happens.
void DevuelveMaterial(
    Fb::Transaction &transaction, const QString &material, const QString &concepto, const Fb::Decimal &cantidad);
/// The modify rule: without an exit row one of `nueva` is made; with one, `cambio` is added and the
/// row goes when that leaves 0 or less.
void CambiaSalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &concepto,
    const Fb::Decimal &cambio, const Fb::Decimal &nueva, const QDate &fecha);
/// Moves `cantidad` of the exit of `material` under concept `de` to concept `a` (all of it when
/// nullopt, never more than the exit holds), keeping the date the material left; the row under
/// `de` goes when it is emptied. Lines moved to another sale take what they consumed with them.
/// Returns what moved.
Fb::Decimal MueveSalidaMaterial(Fb::Transaction &transaction, const QString &material, const QString &de,
    const QString &a, const std::optional<Fb::Decimal> &cantidad = std::nullopt);

// Line writes of an open sale. Each is one transaction on the operations database: the sale is
// locked while still open (FLG 0), then the line, the product's stock row and the material exits
// or returns, committed together. A sale no longer open gets nothing (nullopt / false). Another
// station writing the same sale is waited out (ReintentaBloqueo over the whole transaction);
// a lock that outlasts it is thrown. FactorInvalido writes nothing.

/// A product line to write.
struct LineaProducto
{
    QString cveProd;
    Fb::Decimal cantidad = Fb::Decimal::fromInt(1);
    PrecioLinea precio;
};

/// "El folio N ya fue cobrado ó cancelado, verifique por favor".
QString MensajeFolioCerrado(int folio);

/// Adds a line; returns its CONSE.
std::optional<int> AgregaLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio,
    const LineaProducto &linea, const QDate &fecha, const ReintentosBloqueo &reintentos = {},
    VentaLineas venta = VentaLineas::Abierta);
/// Changes line (`folio`, `conse`): product, quantity and money columns; the old product's
/// materials given back and the new one's taken. Fb::Error(ChangedElsewhere) when the line is gone.
bool ModificaLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio, int conse,
    const LineaProducto &linea, const QDate &fecha, const ReintentosBloqueo &reintentos = {});
/// Deletes line (`folio`, `conse`) and gives its materials back. Fb::Error(ChangedElsewhere) when
/// the line is gone.
bool BorraLineaProducto(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio, int conse,
    const ReintentosBloqueo &reintentos = {}, VentaLineas venta = VentaLineas::Abierta);
/// One unit of a product found by its bar code: priced by PrecioEscaneado with the promotion at
/// the clock's now, dated by it.
std::optional<int> AgregaUnidadEscaneada(Fb::Connection &cataFIB, Fb::Connection &datosFIB, int folio,
    const ProductoCodigo &producto, const Sys::Clock &reloj, const ReintentosBloqueo &reintentos = {},
    VentaLineas venta = VentaLineas::Abierta);

// A unit read by the bar-code reader of a sale window, with as few round trips as the two
// databases allow: one catalog statement, one write transaction, nothing read again.

/// Everything a scanned unit needs from the catalog, read at one moment.
struct ProductoEscaneado
{
    ProductoCodigo producto;
    QString descripcion;
    Promocion promocion; ///< at the moment of the read
    std::vector<MaterialProducto> materiales; ///< in key order
    QDateTime momento; ///< the clock's now the promotion was chosen at; the line is dated by it
};

/// What the lookup gave: the product, or the message to show for a code nobody has.
struct ResultadoEscaneo
{
    std::optional<ProductoEscaneado> producto;
    QString mensaje; ///< empty when found
};

/// The product of a bar code (any product; the lowest CLAVE among those sharing the code) with
/// its promotion at the clock's now (the same rule as BuscaPromocion), its stock flag and its
/// materials, in one statement. Throws Fb::Error.
ResultadoEscaneo LeeProductoEscaneado(Fb::Connection &cataFIB, const QString &codigo, const Sys::Clock &reloj);

/// Writes one unit of `producto` (priced by PrecioEscaneado) as AgregaLineaProducto does, without
/// reading the catalog again; `escrita` gets the row as stored and the sale's new total.
std::optional<int> AgregaProductoEscaneado(Fb::Connection &datosFIB, int folio, const ProductoEscaneado &producto,
    LineaEscrita &escrita, const ReintentosBloqueo &reintentos = {}, VentaLineas venta = VentaLineas::Abierta);
